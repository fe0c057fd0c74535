#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What the writer station makes of the ticket server's answers to a recall, a ticket copy, a saved
// ticket's recall and a replay. No widgets.
namespace writer {

// What a recall of a serial that no ticket stands under says (not sold, or its sale not kept).
inline constexpr const char *kNoSuchTicketToRecall =
    "This ticket does not stand: it was never sold, or its sale was not kept.  There is nothing to recall.";

// The box of a recall_ticket code ("-1", "-1.5", "-2", "-2.5", "-3", "-5"), or nothing.
std::optional<std::string> recallCodeMessage(const std::string &result);

// A recalled ticket: nine fields joined by "+".
struct RecalledTicketAnswer {
    std::int16_t numOfGames = 0;
    std::string ticketType;
    std::string customerId;
    std::string ogArray;
    std::string gcArray;
    std::int16_t largestGrouping = 0;
    std::int32_t firstGame = 0;
    std::string specialType;
    std::string archiveFlag; // "Y": found only in the archive
};
// Raises ComError 9 or 13 for an answer that is neither a code nor a ticket (the server's -4 of a
// copy whose row could not be written).
RecalledTicketAnswer readRecalledTicket(const std::string &result);

// Region and card tickets cannot be put back on the grid: the message for their special type.
std::optional<std::string> recallRefusal(const std::string &specialType);

// The box of a recall_preprogram_ticket code ("-1" to "-3"), or nothing.
std::optional<std::string> savedRecallCodeMessage(const std::string &result);

struct SavedTicketAnswer {
    std::int16_t numOfGames = 0;
    std::string ticketType;
    std::string ogArray;
    std::string gcArray;
    std::int16_t largestGrouping = 0;
};
SavedTicketAnswer readSavedTicket(const std::string &result);

// The box of a replay_ticket code ("-1" to "-30"), or nothing. maxWager is the location's legal
// limit the "-28" message names.
std::optional<std::string> replayCodeMessage(const std::string &result, const std::string &gameLocation,
                                              int maxWager);

// The new ticket of a replay: eleven fields joined by "|".
struct ReplayedTicketAnswer {
    double price = 0;
    std::string serialNumber; // the terminal number directly followed by the sequence number's Str form
    std::string replayDate;
    std::string replayTime;
    std::int32_t firstGame = 0; // absolute number of the open game
    std::int16_t numOfGames = 0;
    std::string gcArray;
    std::string ogArray;
    std::string ticketType;
    std::string specialType;
    std::string archiveFlag;
};
ReplayedTicketAnswer readReplayedTicket(const std::string &result, const std::string &terminalNum);

} // namespace writer
