#pragma once

// What each text argument of each member of clsTicketCreate may hold, in one place. Every member
// checks its arguments against its table below before it reads or writes anything; a refused
// argument answers the member's own code (the table's refusal), enciphered where the member
// enciphers its answers, with nothing written. The numbers a station passes as Integer or Double
// arrive typed. The rows an argument must name are checked by the member with the statements it
// runs anyway, and are named beside each rule. A refused location cannot encipher a code (the
// cipher keys on it): the enciphered members answer their code in plain text then.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "QuillmarkCodes.h"

namespace quillmark::arguments {

enum class Kind {
    Location,   // 1 to 20 letters, digits, '-' or '_', as kenosetup names a location
    Terminal,   // a station number: digits (blanks around them allowed), 1 to 9999, the four places a
                // ticket number gives it
    LogId,      // an account number: digits (blanks around them allowed), 1 to 2147483646
    Money,      // an amount: an optional '-', digits, at most two decimals, at most 13 characters
    Enciphered, // cipher text: printable characters, at most maxLength of them
    Customer,   // a customer's number or name: at most 50 characters, each a blank or one the cipher
                // carries (letters, digits and its punctuation)
    Host,       // the log printing server's host: empty, or a host name or address (letters, digits,
                // '.', '-', '_', ':', '[', ']'), at most 253 characters
    WagerType,  // a wager type: 1 or 2 letters or digits, as the wager-type editor keeps them
    Choice,     // exactly one of the values listed
    Ignored,    // read from the database instead: any printable text of at most 64 characters
};

struct Rule {
    Rule(std::string_view ruleName, Kind ruleKind, std::size_t longest = 0, std::vector<std::string_view> choices = {})
        : name(ruleName), kind(ruleKind), maxLength(longest), values(std::move(choices))
    {
    }
    std::string_view name;
    Kind kind;
    std::size_t maxLength;                // Enciphered
    std::vector<std::string_view> values; // Choice: every value allowed, "" when it may be empty
};

// The member's code for a refused argument as the member answers it: enciphered under the
// location, or plain where the location itself cannot key the cipher.
std::string refusedAnswer(const char *code, const std::string &location);

// True when the value is one the rule allows. No value holding a NUL byte or any other control
// character passes any rule.
bool allowed(const Rule &rule, std::string_view value);

// One member's rules, its arguments in the order of the interface (typed ones left out), and the
// code it answers for a refused one.
struct MemberRules {
    std::string_view member;
    const char *refusal;
    std::vector<Rule> rules;
};

// The name of the first argument its rule refuses, or an empty view when all pass. The values come
// in the order of the rules.
std::string_view firstRefused(const MemberRules &member, std::initializer_list<std::string_view> values);

// The lengths of the enciphered arrays: a ticket's wager rows and groups are short, its exploded
// ways as many as the location's maximum wager allows.
inline constexpr std::size_t kMaxGCArray = 4000;
inline constexpr std::size_t kMaxOGArray = 4000;
inline constexpr std::size_t kMaxEGArray = 2000000;
inline constexpr std::size_t kMaxTicketNumber = 64;

// The location names the rows of every statement; a terminal must be an active station of it and
// a log id an active account of it, logged on at that station where the member charges its drawer.
inline const Rule kLocation{"GameLocation", Kind::Location};
inline const Rule kTerminal{"TerminalNum", Kind::Terminal};
inline const Rule kLogId{"LogId", Kind::LogId};
inline const Rule kInkrolling{"Inkrolling", Kind::Choice, 0, {"Y", "N", ""}};
// A live or archived ticket; deciphered, a serial and nothing else (core::isTicketSerial), or the
// member answers its code for an unknown ticket.
inline const Rule kTicketInfo{"TicketInfo", Kind::Enciphered, kMaxTicketNumber};
inline const Rule kHost{"MTSServer", Kind::Host};
inline const Rule kMoney{"Amount", Kind::Money};
inline const Rule kIgnored{"Ignored", Kind::Ignored}; // the database's value is used instead

// The ticket's wager types must be active at the location, of the ticket's type, each with a
// pay-table row for every spot count it plays; the special type "P" only where every wager type
// played is itself of special type "P", a region letter only with its region's wager type.
inline const MemberRules kWriteTicket{
    "write_ticket",
    codes::sale::BadTicketDetail,
    {{"GCArray", Kind::Enciphered, kMaxGCArray},
     {"OGArray", Kind::Enciphered, kMaxOGArray},
     {"EGArray", Kind::Enciphered, kMaxEGArray},
     kTerminal,
     kInkrolling,
     kLocation,
     kLogId,
     {"TicketType", Kind::Choice, 0, {"S", "P", "D", "L"}},
     {"CustomerID", Kind::Customer},
     {"SpecialType", Kind::Choice, 0, {"", "N", "P", "G", "B", "T", "R", "L", "E"}},
     {"Progressive", Kind::Choice, 0, {"", "Y", "N"}},
     kHost,
     {"QuickPick", Kind::Choice, 0, {"", "Y", "N"}}}};

// The replayed ticket's wager types as the sale's, on sale today.
inline const MemberRules kReplayTicket{
    "replay_ticket",
    codes::replay::NoParent,
    {kTicketInfo, kInkrolling, kLocation, kTerminal, kLogId, {"GameRange", Kind::Ignored}, {"CustomerID", Kind::Customer}}};

inline const MemberRules kSaveTicket{
    "save_ticket",
    codes::save::ParentNotWritten,
    {{"GCArray", Kind::Enciphered, kMaxGCArray},
     {"OGArray", Kind::Enciphered, kMaxOGArray},
     kInkrolling,
     kLocation,
     kTerminal,
     kLogId,
     {"TicketType", Kind::Choice, 0, {"S", "P", "D", "L"}}}};

// Without a copy ("P") only the ticket and the location are read.
inline const MemberRules kRecallTicket{"recall_ticket",
                                       codes::recall::NoParent,
                                       {kTicketInfo, kLocation, {"PrintCopy", Kind::Choice, 0, {"", "P", "N"}}}};
// The copy's row: an active station of the location and an active account of it.
inline const MemberRules kRecallCopy{"recall_ticket",
                                     codes::recall::CopyNotWritten,
                                     {kInkrolling, kTerminal, kLogId, kHost}};

inline const MemberRules kRecallSaved{"recall_preprogram_ticket",
                                      codes::recallSaved::NoWays,
                                      {{"TicketNumber", Kind::Enciphered, kMaxTicketNumber}, kLocation}};

// The charged account active at the location, the manager one of its managers, the terminal an
// active station of it.
inline const MemberRules kHandTicket{"write_hand_ticket",
                                     codes::hand::RowNotWritten,
                                     {{"LogIdToBeCharged", Kind::LogId},
                                      {"LogIdManager", Kind::LogId},
                                      {"Value", Kind::Money},
                                      {"HandPayOrVoid", Kind::Choice, 0, {"HP", "HV"}},
                                      kInkrolling,
                                      kLocation,
                                      {"TerminalNumber", Kind::Terminal}}};

// The coupon's writer logged on at the station.
inline const MemberRules kCoupon{"WriteCoupon",
                                 codes::cash::RowNotWritten,
                                 {{"CouponValue", Kind::Money}, {"TerminalNumber", Kind::Terminal}, kInkrolling, kLocation}};
// The writer's log id of a coupon, check or adjustment: an active account logged on somewhere.
inline const MemberRules kCashWriter{"cash", codes::cash::WriterNotLoggedOn, {kLogId}};
// The manager one of the location's managers (a coupon's writer itself), the terminal an active
// station of the location.
inline const MemberRules kCheck{"WriteCheck",
                                codes::cash::RowNotWritten,
                                {{"Amount", Kind::Money}, {"TerminalNumber", Kind::Terminal}, kInkrolling, kLocation,
                                 {"ManagerId", Kind::LogId}}};
inline const MemberRules kAdjustment{"WriteAdjustment",
                                     codes::cash::RowNotWritten,
                                     {{"CouponValue", Kind::Money},
                                      {"TransCode", Kind::Choice, 0, {"CO", "FI", "FO"}},
                                      {"TerminalNumber", Kind::Terminal},
                                      kInkrolling,
                                      kLocation,
                                      {"ManagerId", Kind::LogId}}};

// The settling station active at the location and its writer logged on there; the limits, the
// late-pay rule and the terminal type they pass are read from the database instead.
inline const MemberRules kPaidTicket{"paid_ticket",
                                     codes::pay::UnknownTicket,
                                     {kTicketInfo, kLogId, {"TerminalNumber", Kind::Terminal},
                                      {"LatePayAuthRequired", Kind::Ignored}, kInkrolling, kLocation,
                                      {"TerminalType", Kind::Ignored}, {"HandPay", Kind::Ignored}}};
inline const MemberRules kVoidTicket{"void_ticket",
                                     codes::voiding::NotUnsettled,
                                     {kTicketInfo, kLogId, {"TerminalNumber", Kind::Terminal}, kInkrolling,
                                      {"TerminalType", Kind::Ignored}, kLocation}};
// The approver an active manager of the location.
inline const MemberRules kAuthorize{"gmauthorize_ticket",
                                    codes::approve::NoTicket,
                                    {kTicketInfo, kLogId, {"TerminalNumber", Kind::Ignored}, kLocation}};

} // namespace quillmark::arguments
