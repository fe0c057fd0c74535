/*
 * Reads, adds, rewrites and retires rows of keno_terminal_config, and words the changes that need
 * an administrator's approval. For a create or an update the screen's texts are gathered in
 * Settings, turned into a list of named values, bound as a whole, and only then sent as one
 * statement built from that same list, so columns and values stay in step. An update compares the
 * stored row with the new values before it writes, because the audit text needs the old ones. The
 * approval text is made by the same comparison, so both describe a change in the same words. The
 * public members run inside trappedIn, open their own database connection and share no state.
 */
#include "clsTerminalConfig.h"

#include "StoreSupport_p.h"

#include <core/data/ADOUtility.h>
#include <core/rules/AuditRow.h>
#include <core/KenoHome.h>
#include <core/KenoCodes.h>
#include <core/security/StationCertificates.h>
#include <vb/Conversions.h>

#include <filesystem>
#include <optional>
#include <fstream>
#include <map>
#include <vector>
#include <spool/SiteFile.h>

namespace administration {

namespace {

using detail::Value;
using Kind = detail::Value::Kind;

// Given both to the errors raised here and to trappedIn, so they name the same source.
constexpr const char *kClass = "clsTerminalConfig";

// The settings columns of a station row, in the order of the insert, from the screen's texts.
struct Settings {
    // These are references, so a Settings must not outlive the strings it was built from. It is
    // filled by position and every member has the same type, so the compiler cannot notice two
    // swapped entries; a new member has to be added at the same place in all three initialisers.
    const std::string &ipAddress, &gateway, &subNetMask, &kenoType, &terminalType, &parentIPAddress,
        &secondsBetweenBalls, &defaultKenoType, &terminalLocation, &active, &allowWriterDrawerReports, &rng,
        &rngWhere, &gameLocation, &prodMTSServer, &devMTSServer, &prodReportServer, &devReportServer,
        &postGameScreenFlag, &postGameScreenStart, &postGameScreenShowTime, &numOfAnimations, &printerParameter,
        &kenoBoard, &vcr, &topTenWinners, &hostName, &numOfMonitors, &enableScreen, &printerSpeed, &printerHeat,
        &sideBarCode, &standAlone;

    // GameLocation is the row's key: written by the insert, never by the update.
    std::vector<Value> values(bool withLocation) const
    {
        // The order here is also the order in which changes are listed in the audit and approval
        // texts. The kind decides how a text is bound and compared: a Number may be stored as no
        // value, and "3.0" equals "3" for it, while for a Text column those two differ.
        std::vector<Value> list{
            {"IPAddress", ipAddress, Kind::Text},
            {"Gateway", gateway, Kind::Text},
            {"SubNetMask", subNetMask, Kind::Text},
            {"KenoType", kenoType, Kind::Text},
            {"TerminalType", terminalType, Kind::Text},
            {"ParentIPAddress", parentIPAddress, Kind::Text},
            {"NumOfSecondsBetweenBalls", secondsBetweenBalls, Kind::Number},
            {"DefaultKenoType", defaultKenoType, Kind::Text},
            {"TerminalLocation", terminalLocation, Kind::Text},
            {"Active", active, Kind::Text},
            {"AllowWriterDrawerReports", allowWriterDrawerReports, Kind::Text},
            {"rng", rng, Kind::Text},
            {"rngWhere", rngWhere, Kind::Text},
        };
        // The list is split in two so that GameLocation can stand in the middle of it. With it
        // there are 13 + 1 + 19 = 33 values, without it 32.
        if (withLocation)
            list.push_back({"GameLocation", gameLocation, Kind::Text});
        // PrinterSpeed is a text column although PrinterHeat beside it is a number, so a speed is
        // compared and bound exactly as a text.
        const std::vector<Value> rest{
            {"prodmtsserver", prodMTSServer, Kind::Text},
            {"devmtsserver", devMTSServer, Kind::Text},
            {"prodreportsserver", prodReportServer, Kind::Text},
            {"devreportsserver", devReportServer, Kind::Text},
            {"postgamescreenflag", postGameScreenFlag, Kind::Text},
            {"postgamescreenstart", postGameScreenStart, Kind::Number},
            {"postgamescreenshowtime", postGameScreenShowTime, Kind::Number},
            {"numberofanimations", numOfAnimations, Kind::Number},
            {"PrinterParameter", printerParameter, Kind::Text},
            {"vexaBoard", kenoBoard, Kind::Text},
            {"vcr", vcr, Kind::Text},
            {"TopTenWinnersDisplay", topTenWinners, Kind::Text},
            {"HostName", hostName, Kind::Text},
            {"NumOfMonitors", numOfMonitors, Kind::Number},
            {"EnableScreen", enableScreen, Kind::Text},
            {"PrinterSpeed", printerSpeed, Kind::Text},
            {"PrinterHeat", printerHeat, Kind::Number},
            {"SideBarCode", sideBarCode, Kind::Text},
            {"standalone", standAlone, Kind::Text},
        };
        for (const Value &value : rest)
            list.push_back(value);
        return list;
    }
};

// The insert as an administrator reads it in insert.txt: the values written in, texts quoted with
// their quotes doubled, numbers bare, no value as NULL. The statement that runs is bound.
std::string statementWithValues(const std::vector<Value> &values, const platform::VariantList &bound)
{
    // Only the column names come from values; what is written after them comes from bound, which
    // must hold one entry for each column in the same order.
    std::string text = "insert into keno_terminal_config (" + detail::columnList(values) + ") Values (";
    for (std::size_t i = 0; i < bound.size(); ++i) {
        if (i)
            text += ", ";
        const platform::Variant &value = bound[i];
        if (value.isNull()) {
            text += "NULL";
        } else if (value.type() == platform::Variant::Type::Text) {
            // A text such as O'Brien comes out as 'O''Brien', which SQL reads back as the same
            // text.
            text += "'";
            for (const char c : value.text())
                text += c == '\'' ? std::string("''") : std::string(1, c);
            text += "'";
        } else {
            text += vb::CStr(value);
        }
    }
    return text + ")";
}

// Each call replaces the file, so it holds just the latest insert. A write that fails raises an
// error, and since create_terminal calls this before its insert, no row is added in that case.
void writeInsertFile(const std::string &statement)
{
    // The station's debug folder, the same setting its start-up reads.
    const std::string folder = core::siteFolderSetting("DebugPath", "debug");
    // An error in making the folder is not reported here: if the folder is really absent the open
    // below fails, and the stream check at the end raises the error.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    // The name is joined on without a separator, so the folder's text has to end in one.
    const std::string path = folder + "insert.txt";
    platform::prepareSiteFile(path);
    // Binary mode keeps the line end as the two characters written, with no translation by the
    // platform.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << statement << "\r\n";
    if (!file)
        throw platform::ComError(75, kClass, "Path/File access error: " + path);
}

// Looks for a row of type M at the location whatever its Active value. An update passes its own
// terminal number as except, so that a master can be saved again without colliding with itself; a
// create has no row yet and passes none.
bool masterExists(core::ADOUtility &ado, const std::string &location, const std::optional<long long> &except)
{
    std::string query = "SELECT TerminalNum FROM keno_terminal_config WHERE GameLocation = ? AND TerminalType = 'M'";
    platform::VariantList params{location};
    if (except) {
        // The extra condition and its parameter are added together, which keeps the placeholders
        // and the parameters equal in number and order.
        query += " AND TerminalNum <> ?";
        params.emplace_back(*except);
    }
    return ado.OpenClientRecordSet(query, params).RecordCount() > 0;
}

// What the change of a station's rng flag means for the location's ball-draw source.
std::string rngMessage(core::ADOUtility &ado, const std::string &storedRng, const std::string &newRng,
                       const std::string &location)
{
    // Just the stored side is trimmed, as a column may read back with blanks: a stored "1 " and a
    // given "1" are no change. This has to run before the update, since afterwards the stored flag
    // would already be the new one.
    if (vb::Trim(storedRng) == newRng)
        return "RNG did not Change.";
    platform::Recordset config =
        ado.OpenClientRecordSet("SELECT AutoGame FROM keno_game_config WHERE GameLocation = ?", {location});
    // A location with no keno_game_config row counts as having no blower.
    const bool blower = config.RecordCount() > 0 && core::blowerDraws(vb::CStr(config.field("AutoGame")));
    if (blower)
        return newRng == "1" ? "RNG turned on Ball Draw Source still = Auto Blower"
                             : "RNG turned off Ball Draw Source still = Auto Blower";
    // Any new value other than "1" is worded as off. With no blower, a stored "0" and a given "1"
    // give "Ball Draw Source = RNG (was Manual)".
    return newRng == "1" ? "Ball Draw Source = RNG (was Manual)" : "Ball Draw Source = Manual (was RNG)";
}

// Runs a member's whole body under detail::trapped with the class and member name, and passes its
// result through. The number and description are there because trapped takes them; nothing here
// reads them afterwards.
template <typename Work> auto trappedIn(const char *member, Work &&work)
{
    long number = 0;
    std::string description;
    return detail::trapped(kClass, member, number, description, std::forward<Work>(work));
}

// A station retired everywhere (no active row left at any location) loses its certificate at once:
// the host refuses its next call, a log-on too, until kenosetup issues it one again. Only where this
// process keeps the site's table of the stations' certificates (the host's site folder).
void revokeIfRetired(core::ADOUtility &ado, long terminal)
{
    // The table is looked for beside the ini file. Where it does not exist, nothing is revoked and
    // the database is not asked.
    const std::filesystem::path table = core::iniFile().parent_path() / core::kStationCertificatesFile;
    if (!std::filesystem::exists(table))
        return;
    // The count covers all locations, since the certificate belongs to the terminal number and not
    // to one row. A blank or NULL Active counts as active, and " n " counts as retired. A station
    // with "N" at one location and "A" at another counts 1 and keeps its certificate.
    platform::Recordset active = ado.OpenClientRecordSet(
        "SELECT count(*) FROM keno_terminal_config "
        "WHERE TerminalNum = ? AND UPPER(TRIM(COALESCE(Active, ''))) <> 'N'",
        {static_cast<std::int64_t>(terminal)});
    if (vb::CLng(active.field(std::size_t{0})) > 0)
        return;
    // The callback tells whether an entry was really removed, so a station that held no
    // certificate is reported as no change to the table.
    core::changeStationCertificates(table, [&](std::map<long, std::string> &held) { return held.erase(terminal) != 0; });
}

// A stored or given value as the change's text says it: blanks around it dropped, a number as its
// value (a NUMERIC column reads back "3.0" where "3" was written).
std::string comparable(const std::string &text, Kind kind)
{
    // A number that is empty or does not read as one falls through to the trimmed text, so it can
    // still be compared and shown.
    const std::string trimmed = vb::Trim(text);
    if ((kind == Kind::Number || kind == Kind::RequiredNumber) && !trimmed.empty() && vb::IsNumeric(trimmed))
        return vb::CStr(vb::Val(trimmed));
    return trimmed;
}

// Each field the values change of the station's one row at the location, in the row's order: "Active
// from A to N". None: the row is not there once.
std::optional<std::vector<std::string>> fieldChanges(core::ADOUtility &ado, long long terminal,
                                                     const std::string &location, const std::vector<Value> &values)
{
    // No result and an empty list mean different things: the first says there was not exactly one
    // row to compare with, the second that the row already holds these values.
    platform::Recordset stored = ado.OpenClientRecordSet(
        "SELECT * FROM keno_terminal_config WHERE TerminalNum = ? AND GameLocation = ?", {terminal, location});
    if (stored.RecordCount() != 1)
        return std::nullopt;
    stored.MoveFirst();
    std::vector<std::string> changes;
    for (const Value &value : values) {
        const platform::Variant &field = stored.field(value.column);
        // NULL is read as an empty text, so a NULL column and an empty field on the screen are no
        // change. In the wording an empty side becomes "none", as in "HostName from none to K2".
        // Texts are compared with their case, so "a" to "A" is listed.
        const std::string before = comparable(field.isNull() ? std::string() : vb::CStr(field), value.kind);
        const std::string after = comparable(value.text, value.kind);
        if (before != after)
            changes.push_back(std::string(value.column) + " from " + (before.empty() ? "none" : before) + " to " +
                              (after.empty() ? "none" : after));
    }
    return changes;
}

// Two changes come out as "Active from A to N; rng from 0 to 1". The wording for an empty list
// serves the audit row of an update that altered nothing.
std::string joined(const std::vector<std::string> &changes)
{
    std::string text;
    for (const std::string &change : changes)
        text += (text.empty() ? "" : "; ") + change;
    return text.empty() ? std::string("nothing changed") : text;
}

// Whether an update of the row is an administrator's to approve: any change of the master's row, a
// row made the master or given another type, retired, or its random-number draw switched.
bool administratorsUpdate(const std::string &storedType, const std::string &type, const std::string &active,
                          const std::string &storedRng, const std::string &rng)
{
    // The active test looks at the new value alone, so saving a row that is already retired with
    // "N" again also counts. The rng flags are first reduced to on or not on, so a change between
    // two values that both mean not on is no switch, though fieldChanges may still list it.
    return vb::Trim(storedType) == core::kTerminalMaster || vb::Trim(type) == core::kTerminalMaster ||
           vb::Trim(storedType) != vb::Trim(type) || vb::UCase(vb::Trim(active)) == "N" ||
           (vb::Trim(storedRng) == core::kRngOn) != (vb::Trim(rng) == core::kRngOn);
}

} // namespace

// Only reads, so it can be asked before the update is run. It decides from the stored row and the
// arguments whether approval is needed, then words the full list of changes, not just the ones
// that called for approval.
std::optional<std::string> terminalAdministratorChange(const std::vector<std::string> &args)
{
    // Update_terminal takes 38 arguments and the highest index used below is 37, so this check
    // covers every access that follows.
    if (args.size() < 38)
        return std::nullopt;
    const auto terminal = detail::wholeNumber(args[13]);
    if (!terminal)
        return std::nullopt;
    // Index 13 is the terminal number and 15 the location, as in Update_terminal's parameter list.
    const std::string &location = args[15];
    core::ADOUtility ado(core::Deliverable::drawhall);
    platform::Recordset stored = ado.OpenClientRecordSet(
        "SELECT TerminalType, rng FROM keno_terminal_config WHERE TerminalNum = ? AND GameLocation = ?",
        {*terminal, location});
    if (stored.RecordCount() != 1)
        return std::nullopt;
    // A NULL column is taken as an empty text, which then compares as neither the master type nor
    // an rng that is on.
    const auto text = [&](const char *column) {
        const platform::Variant &value = stored.field(column);
        return value.isNull() ? std::string() : vb::CStr(value);
    };
    if (!administratorsUpdate(text("TerminalType"), args[4], args[9], text("rng"), args[11]))
        return std::nullopt;
    // The indexes follow the order of Settings, not of the arguments, hence 31, 32, 36 and 37
    // before 24 to 30. Left out are 13, 14, 33, 34 and 35, which are not settings columns:
    // terminal number, inkrolling, log id, the user's station and the print server. A change to
    // Update_terminal's parameters has to be carried over here.
    const Settings settings{args[0],  args[1],  args[2],  args[3],  args[4],  args[5],  args[6],  args[7],  args[8],
                            args[9],  args[10], args[11], args[12], args[15], args[16], args[17], args[18], args[19],
                            args[20], args[21], args[22], args[23], args[31], args[32], args[36], args[37], args[24],
                            args[25], args[26], args[27], args[28], args[29], args[30]};
    // GameLocation is left out, as the row was found by it and an update does not write it.
    const auto changes = fieldChanges(ado, *terminal, location, settings.values(false));
    if (!changes || changes->empty())
        return std::nullopt;
    return "station " + std::to_string(*terminal) + ": " + joined(*changes);
}

std::string terminalRetirement(long long terminal)
{
    return "station " + std::to_string(terminal) + ": retired";
}

std::int32_t clsTerminalConfig::delete_terminal(const std::string &pstrTerminalNum,
                                                const std::string &pstrGameLocation, const std::string &pstrLogID,
                                                const std::string &pstrTerminalNumUser)
{
    return trappedIn("delete_terminal", [&]() -> std::int32_t {
        // The number is checked before a connection is opened, so a refused call touches nothing.
        const auto terminal = detail::wholeNumber(pstrTerminalNum);
        if (!terminal)
            return -1;
        core::ADOUtility ado(core::Deliverable::drawhall);
        long changed = 0;
        // A true result is the failure, and changed is filled with the number of rows hit. Both
        // keys are needed in the condition, because the same terminal number may have rows at
        // other locations, which stay as they are.
        if (ado.ExecuteSQL("UPDATE keno_terminal_config SET Active = 'N' WHERE TerminalNum = ? AND GameLocation = ?",
                           {*terminal, pstrGameLocation}, nullptr, changed))
            return -1;
        // Has to follow the update, otherwise the row just retired would still count as active and
        // the certificate would stay. It also runs when no row was hit, as it goes by what the
        // table holds now.
        revokeIfRetired(ado, *terminal);
        // No row means nothing was retired, so no audit row is written, yet the result is 0 as for
        // success.
        if (changed == 0)
            return 0;
        core::AuditRow row{"UT", pstrTerminalNumUser, pstrLogID, pstrGameLocation,
                           "Retired Terminal = " + std::to_string(*terminal), "", ""};
        return core::writeAuditRow(ado, row) ? 0 : -2;
    });
}

std::int32_t clsTerminalConfig::Update_terminal(
    const std::string &pstrIPAddress, const std::string &pstrGateway, const std::string &pstrSubNetMask,
    const std::string &pstrKenoType, const std::string &pstrTerminalType, const std::string &pstrParentIPAddress,
    const std::string &pstrSecondsBetweenBallDraw, const std::string &pstrDefaultKenoType,
    const std::string &pstrTerminalLocation, const std::string &pstrActive,
    const std::string &pstrAllowWriterDrawerReports, const std::string &pstrRNG, const std::string &pstrRNGWhere,
    const std::string &pstrTerminalNum, const std::string &pstrInkrolling, const std::string &pstrGameLocation,
    const std::string &pstrProdMTSServer, const std::string &pstrDevMTSServer, const std::string &pstrProdReportServer,
    const std::string &pstrDevReportServer, const std::string &pstrPostGameScreenFlag,
    const std::string &pstrPostGameScreenStart, const std::string &pstrPostGameScreenShowTime,
    const std::string &pstrNumOfAnimations, const std::string &pstrHostName, const std::string &pstrNumOfMonitors,
    const std::string &pstrEnableScreen, const std::string &pstrPrinterSpeed, const std::string &pstrPrinterHeat,
    const std::string &pstrSideBarCode, const std::string &pstrStandAlone, const std::string &pstrPrinterParameter,
    const std::string &pstrKenoBoard, const std::string &pstrLogID, const std::string &pstrTerminalNumUser,
    const std::string &pstrMTSServer, const std::string &pstrVCR, const std::string &pstrTopTenWinners)
{
    return trappedIn("Update_terminal", [&]() -> std::int32_t {
        const auto printer = detail::logPrinter(pstrMTSServer);
        const auto terminal = detail::wholeNumber(pstrTerminalNum);
        if (!terminal)
            return -1;
        core::ADOUtility ado(core::Deliverable::drawhall);
        // Checked ahead of the row's own existence, so -3 wins over -4 when both would apply.
        if (pstrTerminalType == "M" && masterExists(ado, pstrGameLocation, terminal))
            return -3;
        // The row count separates a missing row from a doubled one; neither is updated.
        platform::Recordset stored = ado.OpenClientRecordSet(
            "SELECT rng FROM keno_terminal_config WHERE GameLocation = ? AND TerminalNum = ?",
            {pstrGameLocation, *terminal});
        if (stored.RecordCount() == 0)
            return -4;
        if (stored.RecordCount() > 1)
            return -5;
        // Worded now, while the stored flag is still the old one, and used after the update for
        // both the audit row and the printout.
        const std::string message = rngMessage(ado, vb::CStr(stored.field("rng")), pstrRNG, pstrGameLocation);

        const Settings settings{pstrIPAddress,         pstrGateway,          pstrSubNetMask,
                                pstrKenoType,          pstrTerminalType,     pstrParentIPAddress,
                                pstrSecondsBetweenBallDraw, pstrDefaultKenoType, pstrTerminalLocation,
                                pstrActive,            pstrAllowWriterDrawerReports, pstrRNG,
                                pstrRNGWhere,          pstrGameLocation,     pstrProdMTSServer,
                                pstrDevMTSServer,      pstrProdReportServer, pstrDevReportServer,
                                pstrPostGameScreenFlag, pstrPostGameScreenStart, pstrPostGameScreenShowTime,
                                pstrNumOfAnimations,   pstrPrinterParameter, pstrKenoBoard,
                                pstrVCR,               pstrTopTenWinners,    pstrHostName,
                                pstrNumOfMonitors,     pstrEnableScreen,     pstrPrinterSpeed,
                                pstrPrinterHeat,       pstrSideBarCode,      pstrStandAlone};
        // Without GameLocation, which serves as a key in the condition instead.
        const std::vector<Value> values = settings.values(false);
        auto bound = detail::boundValues(values);
        if (!bound)
            return -1;
        // What the update changes, read before it: the row says each field from what to what.
        const auto changes = fieldChanges(ado, *terminal, pstrGameLocation, values);
        // The two keys go behind the column values because the placeholders of the WHERE clause
        // come after those of the SET clause; swapping these two lines would swap the keys.
        bound->emplace_back(*terminal);
        bound->emplace_back(pstrGameLocation);
        long changed = 0;
        if (ado.ExecuteSQL("UPDATE keno_terminal_config SET " + detail::assignments(values) +
                               " WHERE TerminalNum = ? AND GameLocation = ?",
                           *bound, nullptr, changed)) {
            // Another station made a master here since the check: the one-master index refused it.
            if (pstrTerminalType == "M" && masterExists(ado, pstrGameLocation, terminal))
                return -3;
            return -1;
        }
        // The row was there when it was read above, so this is reached when it no longer matches
        // by the time of the update.
        if (changed == 0)
            return -4;
        // The notes hold the terminal number, the field changes and then the rng message. Had the
        // comparison not found exactly one row, an empty list stands in and the text says "nothing
        // changed".
        core::AuditRow row{"UT", pstrTerminalNumUser, pstrLogID, pstrGameLocation,
                           "Updated Terminal = " + vb::Str(static_cast<long long>(*terminal)) + "  " +
                               joined(changes.value_or(std::vector<std::string>())) + ". " + message,
                           "", ""};
        if (!core::writeAuditRow(ado, row))
            return -2;
        // An update can retire the station too, by giving Active "N". It is called for every
        // successful update, since it counts the active rows itself and does nothing while one is
        // left.
        revokeIfRetired(ado, *terminal);
        detail::printWithNotes(*printer, row, pstrInkrolling, message);
        return static_cast<std::int32_t>(*terminal);
    });
}

std::int32_t clsTerminalConfig::create_terminal(
    const std::string &pstrIPAddress, const std::string &pstrGateway, const std::string &pstrSubNetMask,
    const std::string &pstrKenoType, const std::string &pstrTerminalType, const std::string &pstrParentIPAddress,
    const std::string &pstrSecondsBetweenBallDraw, const std::string &pstrDefaultKenoType,
    const std::string &pstrTerminalLocation, const std::string &pstrActive,
    const std::string &pstrAllowWriterDrawerReports, const std::string &pstrRNG, const std::string &pstrRNGWhere,
    const std::string &pstrInkrolling, const std::string &pstrGameLocation, const std::string &pstrProdMTSServer,
    const std::string &pstrDevMTSServer, const std::string &pstrProdReportServer,
    const std::string &pstrDevReportServer, const std::string &pstrPostGameScreenFlag,
    const std::string &pstrPostGameScreenStart, const std::string &pstrPostGameScreenShowTime,
    const std::string &pstrNumOfAnimations, const std::string &pstrHostName, const std::string &pstrNumOfMonitors,
    const std::string &pstrEnableScreen, const std::string &pstrPrinterSpeed, const std::string &pstrPrinterHeat,
    const std::string &pstrSideBarCode, const std::string &pstrStandAlone, const std::string &pstrPrinterParameter,
    const std::string &pstrKenoBoard, const std::string &pstrLogID, const std::string &pstrTerminalNum,
    const std::string &pstrMTSServer, const std::string &pstrVCR, const std::string &pstrTopTenWinners)
{
    return trappedIn("create_terminal", [&]() -> std::int32_t {
        const auto printer = detail::logPrinter(pstrMTSServer);
        core::ADOUtility ado(core::Deliverable::drawhall);
        const bool master = pstrTerminalType == "M";
        // There is no own row to leave out yet, so any master at the location stops the create.
        if (master && masterExists(ado, pstrGameLocation, std::nullopt))
            return -3;
        const Settings settings{pstrIPAddress,         pstrGateway,          pstrSubNetMask,
                                pstrKenoType,          pstrTerminalType,     pstrParentIPAddress,
                                pstrSecondsBetweenBallDraw, pstrDefaultKenoType, pstrTerminalLocation,
                                pstrActive,            pstrAllowWriterDrawerReports, pstrRNG,
                                pstrRNGWhere,          pstrGameLocation,     pstrProdMTSServer,
                                pstrDevMTSServer,      pstrProdReportServer, pstrDevReportServer,
                                pstrPostGameScreenFlag, pstrPostGameScreenStart, pstrPostGameScreenShowTime,
                                pstrNumOfAnimations,   pstrPrinterParameter, pstrKenoBoard,
                                pstrVCR,               pstrTopTenWinners,    pstrHostName,
                                pstrNumOfMonitors,     pstrEnableScreen,     pstrPrinterSpeed,
                                pstrPrinterHeat,       pstrSideBarCode,      pstrStandAlone};
        const std::vector<Value> values = settings.values(true);
        // The values are bound once, and both the text file and the insert use that result, so the
        // file shows the values the statement is given.
        const auto bound = detail::boundValues(values);
        if (!bound)
            return -1;
        writeInsertFile(statementWithValues(values, *bound));
        // The database gives out the terminal number, which comes back as the key; pstrTerminalNum
        // plays no part in it and goes only into the audit row.
        const auto terminal = ado.InsertReturningKey("INSERT INTO keno_terminal_config (" +
                                                         detail::columnList(values) + ") VALUES (" +
                                                         detail::placeholders(values.size()) + ")",
                                                     *bound, "TerminalNum");
        // No key means the insert failed. Asking for a master again tells a lost race, -3, from
        // any other failure, -1.
        if (!terminal) {
            // Two stations adding a master at once: the one-master index refused the later one.
            if (master && masterExists(ado, pstrGameLocation, std::nullopt))
                return -3;
            return -1;
        }
        // The new number is the whole note of an NT row, as there are no old values to compare
        // with.
        core::AuditRow row{"NT", pstrTerminalNum, pstrLogID, pstrGameLocation,
                           vb::Str(static_cast<long long>(*terminal)), "", ""};
        if (!core::writeAuditRow(ado, row))
            return -2;
        core::printAuditRow(*printer, row, pstrInkrolling);
        return static_cast<std::int32_t>(*terminal);
    });
}

platform::Recordset clsTerminalConfig::find_terminal(const std::string &pstrTerminalNum,
                                                     const std::string &pstrGameLocation)
{
    return trappedIn("find_terminal", [&] {
        const auto terminal = detail::wholeNumber(pstrTerminalNum);
        // The result is a recordset and has no room for a code such as -1, so a bad number is
        // raised as an error.
        if (!terminal)
            throw platform::ComError(13, kClass, "Type mismatch: the terminal number must be a whole number.");
        core::ADOUtility ado(core::Deliverable::drawhall);
        // The recordset is handed back after ado has gone out of scope, so callers depend on it
        // keeping its rows without the connection object.
        return ado.OpenClientRecordSet("SELECT * FROM keno_terminal_config WHERE TerminalNum = ? AND GameLocation = ?",
                                       {*terminal, pstrGameLocation});
    });
}

} // namespace administration
