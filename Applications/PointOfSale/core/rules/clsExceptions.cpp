#include "clsExceptions.h"

#include <core/data/ADOUtility.h>
#include "DailyWagerRollUp.h"
#include "SiteClock.h"

#include <component/ComError.h>
#include <component/ObjectContext.h>
#include <vb/Conversions.h>

#include <charconv>
#include <optional>

namespace core {

namespace {

// Terminal numbers and log ids arrive as the text the forms hold; the columns are numbers. A text
// that is not a whole number (no station row was found) is stored as no value.
platform::Variant numberOrNull(const std::string &text)
{
    const std::string trimmed = vb::Trim(text);
    long long value = 0;
    const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
    if (trimmed.empty() || error != std::errc() || end != trimmed.data() + trimmed.size())
        return {};
    return value;
}

// keno_shift.Shift of the location, or the code of a missing or doubled row.
struct Shift {
    platform::Variant value;
    std::string code; // empty when value holds the shift
};

Shift readShift(ADOUtility &ado, const std::string &gameLocation)
{
    platform::Recordset rows = ado.OpenClientRecordSet("select Shift from keno_shift where GameLocation = ?",
                                                       {gameLocation});
    if (rows.RecordCount() > 1)
        return {{}, "-2"};
    if (rows.RecordCount() < 1)
        return {{}, "-3"};
    return {static_cast<long long>(vb::CLng(rows.field("Shift"))), {}};
}

// Inserts one event row; true when the insert failed.
bool insertEvent(ADOUtility &ado, const std::string &terminalNum, const std::string &transCode,
                 const std::string &gameLocation, const std::string &logId, const platform::Variant &shift,
                 const std::optional<std::string> &notes)
{
    // By the site's clock, as the server stamps the sales around a log-on.
    const SiteStamp stamp = siteStamp();
    platform::VariantList params{numberOrNull(terminalNum), stamp.date, transCode, gameLocation, stamp.time,
                                 numberOrNull(logId), shift, stamp.offsetMinutes};
    std::string statement = "insert into keno_trans_log (TerminalNum, T_stamp_date, Trans_Type, GameLocation, "
                            "t_stamp_time, logid, shift, t_stamp_offset";
    if (notes) {
        statement += ", notes) values (?, ?, ?, ?, ?, ?, ?, ?, ?)";
        params.emplace_back(*notes);
    } else {
        statement += ") values (?, ?, ?, ?, ?, ?, ?, ?)";
    }
    return ado.ExecuteSQL(statement, params);
}

// Every method raises its unexpected errors again under its own name.
template <typename Work> std::string withSource(const char *method, Work &&work)
{
    try {
        return work();
    } catch (const platform::ComError &error) {
        throw platform::ComError(error.number(), std::string("clsExceptions.") + method, error.description());
    }
}

std::string writeSimpleEvent(const char *method, const char *transCode, const std::string &terminalNum,
                             const std::string &logId, const std::string &gameLocation)
{
    return withSource(method, [&]() -> std::string {
        ADOUtility ado(Deliverable::drawhall);
        const Shift shift = readShift(ado, gameLocation);
        if (!shift.code.empty())
            return shift.code;
        if (insertEvent(ado, terminalNum, transCode, gameLocation, logId, shift.value, std::nullopt))
            return "-1";
        return "0";
    });
}

} // namespace

std::string clsExceptions::WriteLogout(const std::string &terminalNum, const std::string &logId,
                                       const std::string &gameLocation)
{
    return withSource("WriteLogout", [&]() -> std::string {
        ADOUtility ado(Deliverable::drawhall);
        if (!m_dsn.empty())
            ado.DSN(m_dsn);
        const Shift shift = readShift(ado, gameLocation);
        if (!shift.code.empty())
            return shift.code;
        if (insertEvent(ado, terminalNum, "LO", gameLocation, logId, shift.value, std::nullopt))
            return "-1";
        // Only from the station the account is logged on at: a log-out elsewhere (a station the
        // account was taken from, or one that only names it) leaves the account where it is.
        if (ado.ExecuteSQL(
                "update keno_writer set TerminalNum = 0 where LogId = ? and GameLocation = ? and TerminalNum = ?",
                {numberOrNull(logId), gameLocation, numberOrNull(terminalNum)}))
            return "-4";
        return "0";
    });
}

std::string clsExceptions::WriteDayEndLogout(const std::string &terminalNum, const std::string &logId,
                                             const std::string &gameLocation)
{
    return withSource("WriteDayEndLogout", [&]() -> std::string {
        ADOUtility ado(Deliverable::drawhall);
        const Shift shift = readShift(ado, gameLocation);
        if (!shift.code.empty())
            return shift.code;
        if (insertEvent(ado, terminalNum, "LO", gameLocation, logId, shift.value, std::nullopt))
            return "-1";
        // Each other account still logged on at the location is logged out at its own station.
        platform::Recordset others = ado.OpenClientRecordSet(
            "select LogId, TerminalNum from keno_writer where GameLocation = ? and TerminalNum <> 0 and LogId <> ? "
            "order by LogId",
            {gameLocation, numberOrNull(logId)});
        for (; !others.eof(); others.MoveNext())
            if (insertEvent(ado, vb::CStr(others.field("TerminalNum")), "LO", gameLocation,
                            vb::CStr(others.field("LogId")), shift.value, std::nullopt))
                return "-1";
        if (ado.ExecuteSQL("update keno_writer set TerminalNum = 0 where GameLocation = ? and TerminalNum <> 0",
                           {gameLocation}))
            return "-4";
        return "0";
    });
}

std::string clsExceptions::PasswordChange(const std::string &terminalNum, const std::string &logId,
                                          const std::string &gameLocation)
{
    return writeSimpleEvent("PasswordChange", "PC", terminalNum, logId, gameLocation);
}

std::string clsExceptions::WriteDrawerReport(const std::string &terminalNum, const std::string &logId,
                                             const std::string &gameLocation)
{
    return writeSimpleEvent("WriteDrawerReport", "DR", terminalNum, logId, gameLocation);
}

std::string clsExceptions::WriteIn(const std::string &terminalNum, const std::string &logId, const std::string &notes,
                                   const std::string &gameLocation, const std::string &failureAddress,
                                   bool takeStation, const std::string &transCode)
{
    return withSource("WriteIn", [&]() -> std::string {
        ADOUtility ado(Deliverable::drawhall);
        if (failureAddress.empty()) {
            platform::Recordset writer = ado.OpenClientRecordSet(
                "select TerminalNum from keno_writer where GameLocation = ? and LogId = ?",
                {gameLocation, numberOrNull(logId)});
            if (writer.RecordCount() < 1)
                return "-6";
            if (writer.RecordCount() > 1)
                return "-7";
            const platform::Variant &current = writer.field("TerminalNum");
            // No value counts as logged in nowhere, like 0.
            const std::string otherTerminal = current.isNull() ? "0" : vb::Trim(vb::CStr(current));
            if (otherTerminal != "0" && otherTerminal != vb::Trim(terminalNum)) {
                // Logged in at another station: the row records the attempt, in the current shift
                // like every other log-on row, and the account stays where it is.
                const Shift shift = readShift(ado, gameLocation);
                if (!shift.code.empty())
                    return shift.code;
                const bool failed =
                    transCode == "LI"
                        ? insertEvent(ado, terminalNum, "LF", gameLocation, logId, shift.value,
                                      notes + " Writer logged into terminal " + otherTerminal + ".")
                        : insertEvent(ado, terminalNum, transCode, gameLocation, logId, shift.value, notes);
                return failed ? "-1" : otherTerminal;
            }
        }

        const Shift shift = readShift(ado, gameLocation);
        if (!shift.code.empty())
            return shift.code;
        const bool refused = !failureAddress.empty();
        if (insertEvent(ado, terminalNum, refused ? "LF" : transCode, gameLocation, logId, shift.value,
                        refused ? notes + " IP Address = " + failureAddress : notes))
            return "-1";

        if (takeStation) {
            // One account per terminal: whoever was logged in here is logged out first.
            if (ado.ExecuteSQL("update keno_writer set TerminalNum = 0 where GameLocation = ? and TerminalNum = ?",
                               {gameLocation, numberOrNull(terminalNum)}))
                return "-4";
            if (ado.ExecuteSQL("update keno_writer set TerminalNum = ? where LogId = ? and GameLocation = ?",
                               {numberOrNull(terminalNum), numberOrNull(logId), gameLocation}))
                return "-4";
        }
        return "0";
    });
}

std::string clsExceptions::BuildKeno_RolledUp_DailyWagers(const std::string &gameLocation)
{
    return withSource("BuildKeno_RolledUp_DailyWagers", [&]() -> std::string {
        // The deletes and the inserts stand or fall together: a failed step, or a day without
        // sales, leaves the previous roll-up in place instead of an emptied one.
        const platform::Variant result = platform::runInContext(platform::TransactionAttribute::Required, [&] {
            const auto fail = [](const std::string &code) {
                platform::ObjectContext::current()->SetAbort();
                return platform::Variant(code);
            };
            ADOUtility ado(Deliverable::drawhall);
            const std::string code = rollUpDailyWagers(ado, gameLocation, RollUpRules{false, true});
            if (code != "0")
                return fail(code);
            return platform::Variant("0");
        });
        return result.text();
    });
}

} // namespace core
