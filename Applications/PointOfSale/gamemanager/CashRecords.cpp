/*
 * Looks up writers in the database and sends cash transactions to the ticket server, then turns
 * the server's text answers into messages. The lookups query keno_writer for the current location
 * only. The writes share one helper and return the raw answer, which the caller passes to the
 * matching success test and message function. Coupon, check and fill answers use one code table
 * and hand tickets another, so the two pairs of functions must not be mixed.
 */
#include "CashRecords.h"

#include <component/CreateObject.h>
#include <core/screens/WriterGlobals.h>
#include <core/screens/ConsoleSession.h>
#include <core/screens/Globals.h>
#include <core/data/Query.h>
#include <vb/Conversions.h>

#include <algorithm>
#include <cctype>
#include <map>

namespace gamemanager {

namespace {

constexpr const char *kTicketServer = "Quillmark.clsTicketCreate";

// The same code differs between the two tables: "-1" is a failed insert here but multiple shift
// records in handMessages. The "-1" entry must stay, because cashResultMessage falls back to it
// with at(), which throws when the key is absent.
const std::map<std::string, std::string> &cashMessages()
{
    static const std::map<std::string, std::string> messages{
        {"-1", "Insert to Keno_trans_log failed."},
        {"-2", "There are multiple shift records in the keno_shift table for this location."},
        {"-3", "There is no record in the keno_shift table for this location."},
        {"-4", "Writer is logged into multiple terminals.  Cannot write the transaction."},
        {"-5", "Writer is not logged in.  Cannot write the transaction.  "
               " If this is a writer working at a remote location, the writer "
               "must log in at the remote location."},
        {"-6", "Two writers are logged into the station, where writer is currently logged in.  "
               "Cannot write transaction."},
    };
    return messages;
}

// The "-3" entry is the fallback of handResultMessage and must stay in the table.
const std::map<std::string, std::string> &handMessages()
{
    static const std::map<std::string, std::string> messages{
        {"-1", "There are multiple shift records in the keno_shift Table."},
        {"-2", "There is no record in the keno_shift table."},
        {"-3", "Write to keno trans log failed."},
    };
    return messages;
}

// The server object is created anew for each call and released on return. Errors from creating it
// or from the call are not caught here; they pass to the caller.
std::string callTicketServer(const std::string &member, const platform::VariantList &args)
{
    const auto server = platform::CreateObjectChecked(kTicketServer, core::g_strMTSServer);
    // Each writes money: a lost answer is settled by what the server kept, never written twice.
    return server->callOnce(member, args).text();
}

} // namespace

bool isWholeNumber(const std::string &text)
{
    // The 18-digit limit keeps std::stoll in WriterExists from overflowing: the largest value let
    // through, 999999999999999999, is below the long long maximum of 9223372036854775807. The
    // lambda takes unsigned char because std::isdigit is undefined for negative char values.
    return !text.empty() && text.size() <= 18
           && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

std::string writerNotFound(const std::string &trimmedId)
{
    return "Could not find Log ID " + trimmedId + " in keno_writer table.";
}

bool cashSucceeded(const std::string &result)
{
    return result == "0";
}

std::string cashResultMessage(const std::string &result, const std::string &success)
{
    if (cashSucceeded(result))
        return success;
    const auto found = cashMessages().find(result);
    // A code outside the table, such as "-7", or an empty answer gives the "-1" text.
    return found != cashMessages().end() ? found->second : cashMessages().at("-1");
}

bool handSucceeded(const std::string &result)
{
    // "date|time": a text of its own, never one of the negative codes.
    const auto bar = result.find('|');
    // Both sides of the bar must hold text. For "date|time" the bar is at 4 and 5 is less than the
    // size 9, so it passes; "|time" fails on bar > 0, "date|" fails because 5 equals its size, and
    // "-3" has no bar.
    return bar != std::string::npos && bar > 0 && bar + 1 < result.size() && result.front() != '-';
}

std::string handResultMessage(const std::string &result, const std::string &success)
{
    if (handSucceeded(result))
        return success;
    const auto found = handMessages().find(result);
    return found != handMessages().end() ? found->second : handMessages().at("-3");
}

std::vector<WriterEntry> CashRecords::Writers()
{
    platform::Recordset rows = core::Query().QryGenericSQL(
        "SELECT LogId, UserName FROM keno_writer WHERE GameLocation = ? ORDER BY LogId", {core::g_strGameLocation});
    std::vector<WriterEntry> writers;
    // With no rows the loop body is skipped and the list comes back empty, which is not an error.
    for (rows.MoveFirst(); !rows.eof(); rows.MoveNext())
        writers.push_back({vb::Trim(vb::CStr(rows.field("LogId"))), vb::Trim(vb::CStr(rows.field("UserName")))});
    return writers;
}

bool CashRecords::WriterExists(const std::string &trimmedId)
{
    // Must come before std::stoll, which throws on text without digits.
    if (!isWholeNumber(trimmedId))
        return false;
    // The id is compared as a number, so "0012" looks for writer 12.
    const platform::Recordset rows = core::Query().QryGenericSQL(
        "SELECT LogId FROM keno_writer WHERE GameLocation = ? AND LogId = ?",
        {core::g_strGameLocation, static_cast<long long>(std::stoll(trimmedId))});
    // Duplicate rows count as not found, the same as none, so an ambiguous id cannot be charged.
    return rows.RecordCount() == 1;
}

std::string CashRecords::WriteAdjustment(double signedAmount, const std::string &code, const std::string &writerId)
{
    // The arguments go by position, and the order differs between the three server calls, so a
    // list cannot be copied from one to another. The acting manager is read at the time of the
    // call.
    return callTicketServer("WriteAdjustment", {vb::CStr(signedAmount), code, core::g_strTerminalNum, writerId,
                                                core::g_strInkrolling, core::g_strGameLocation,
                                                core::actingManagerId()});
}

std::string CashRecords::WriteCheck(double amount, const std::string &writerId)
{
    return callTicketServer("WriteCheck", {vb::CStr(amount), core::g_strTerminalNum, writerId, core::g_strInkrolling,
                                           core::g_strGameLocation, core::actingManagerId()});
}

std::string CashRecords::WriteHandTicket(const std::string &writerId, const std::string &amountText,
                                         const std::string &kind)
{
    // The amount is passed on as the text received, without the number conversion the other two
    // writes make.
    return callTicketServer("write_hand_ticket", {writerId, core::actingManagerId(), amountText, kind,
                                                  core::g_strInkrolling, core::g_strGameLocation,
                                                  core::g_strTerminalNum});
}

} // namespace gamemanager
