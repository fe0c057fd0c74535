/*
 * Writes the draw board's content to the drawhall database: pictures, themes, marquee lines and
 * the DEPLOY control value. Most members bind their arguments and hand one statement to run, which
 * raises a ComError when ExecuteSQL reports a failure. Members that need a result or the database
 * dialect hold their own ADOUtility. The class is registered with a required transaction, so a
 * raised error undoes all that the call has written, which the members with several statements
 * rely on.
 */
#include "BoardContent.h"

#include <component/ComError.h>
#include <component/ComponentRegistry.h>
#include <component/TypedCall.h>
#include <core/data/ADOUtility.h>
#include <vb/Conversions.h>

#include <optional>

namespace administration {

namespace {

// Stands in when a statement fails but the utility holds error number 0, so that the raised error
// always carries a nonzero number.
constexpr long kCommandError = -2147217900;
constexpr long kInvalidArgument = 5;
constexpr long kPermissionDenied = 70;
constexpr const char *kSource = "clsBlobLoad";
constexpr const char *kSystem = "SYSTEM";

// The failure ExecuteSQL kept, raised as the console's content class reported it: the call is then
// rolled back whole.
[[noreturn]] void raiseRefused(const core::ADOUtility &ado, const std::string &source)
{
    throw platform::ComError(ado.LastErrorNumber() ? ado.LastErrorNumber() : kCommandError, source,
                             ado.LastErrorDescription());
}

void run(const std::string &statement, const platform::VariantList &params, const std::string &source = kSource)
{
    // A fresh utility for each statement: what ties several run calls together is the transaction
    // of the member call, not this object.
    core::ADOUtility ado(core::Deliverable::drawhall);
    if (ado.ExecuteSQL(statement, params))
        raiseRefused(ado, source);
}

// The picture's hex digits in lower case, checked to be nothing else: they go into the statement's
// text, as a bound value is text, which cannot carry every byte.
std::string checkedHex(const std::string &imageHex)
{
    // Digits and a to f are kept, A to F are lowered, so "0aFF" gives "0aff". Any other character,
    // a blank or a quote included, raises before a statement is built, which is what allows
    // LoadBlob to join the result into its SQL text.
    std::string hex;
    hex.reserve(imageHex.size());
    for (const char c : imageHex) {
        if (c >= '0' && c <= '9')
            hex += c;
        else if (c >= 'a' && c <= 'f')
            hex += c;
        else if (c >= 'A' && c <= 'F')
            hex += static_cast<char>(c - 'A' + 'a');
        else
            throw platform::ComError(kInvalidArgument, "Keno.BoardContent.LoadBlob",
                                     "Invalid procedure call or argument");
    }
    // Two digits make one byte, so "abc" is refused. An empty string passes and yields an empty
    // picture literal.
    if (hex.size() % 2 != 0)
        throw platform::ComError(kInvalidArgument, "Keno.BoardContent.LoadBlob", "Invalid procedure call or argument");
    return hex;
}

// Called first by InsertMarquee and UpdateMarquee, so a refused line raises before anything is
// written. UpdateSystemMarquee is the way to change those lines.
void refuseSystemLine(const std::string &location, const char *member)
{
    if (location == kSystem)
        throw platform::ComError(kPermissionDenied, std::string("Keno.BoardContent.") + member,
                                 "Permission denied: the SYSTEM marquee lines are only updated, and only from a "
                                 "master station.");
}

} // namespace

void BoardContent::LoadBlob(const std::string &id, const std::string &groupId, const std::string &imageHex,
                            const std::string &description, const std::string &, const std::string &)
{
    // Checked before the database is touched, so a malformed picture costs no query.
    const std::string hex = checkedHex(imageHex);
    const std::string key = vb::Trim(id), group = vb::Trim(groupId);
    core::ADOUtility ado(core::Deliverable::drawhall);
    // The byte literal depends on the dialect: "ff00" becomes decode('ff00', 'hex') on PostgreSQL
    // and X'ff00' elsewhere. Only the checked hex may be joined in here; the other values stay
    // bound.
    const std::string image =
        ado.dialect() == core::Dialect::PostgreSQL ? "decode('" + hex + "', 'hex')" : "X'" + hex + "'";
    const platform::Recordset found =
        ado.OpenClientRecordSet("SELECT ID FROM keno_Images WHERE ID = ? AND GroupID = ?", {key, group});
    // A picture is identified by ID and GroupID together: a new pair is inserted, a known one has
    // its image and description replaced. The two parameter lists differ in order because each
    // follows the placeholders of its own statement.
    const bool refused =
        found.RecordCount() == 0
            ? ado.ExecuteSQL("INSERT INTO keno_Images (ID, GroupID, Image, Description) VALUES (?, ?, " + image + ", ?)",
                             {key, group, vb::Trim(description)})
            : ado.ExecuteSQL("UPDATE keno_Images SET Image = " + image + ", Description = ? WHERE ID = ? AND GroupID = ?",
                             {vb::Trim(description), key, group});
    if (refused)
        raiseRefused(ado, kSource);
}

void BoardContent::UpdateTheme(double topBk, double bottomBk, double scrollBk, double topLeftBk, double bottomLeftBk,
                               const std::string &scrollFont, double scrollFontSize, const std::string &scrollFontBold,
                               const std::string &scrollFontItalic, const std::string &active, long themeId,
                               const std::string &pGroupId, const std::string &sGroupId, const std::string &,
                               const std::string &)
{
    // Values are bound by position, so the list must keep the order of the columns, with themeId
    // last for the WHERE. Active is written for this row alone; SetActiveTheme is the member that
    // clears the others.
    run("UPDATE Ball_BoardProperties SET TopBk = ?, BottomBk = ?, ScrollBk = ?, TopLeftBk = ?, "
        "BottomLeftBk = ?, ScrollFont = ?, ScrollFontSize = ?, ScrollFontBold = ?, ScrollFontItalic = ?, "
        "Active = ?, PGroupID = ?, SGroupID = ? WHERE ThemeID = ?",
        {topBk, bottomBk, scrollBk, topLeftBk, bottomLeftBk, scrollFont, scrollFontSize, scrollFontBold,
         scrollFontItalic, active, pGroupId, sGroupId, themeId});
}

std::int16_t BoardContent::InsertTheme(double topBk, double bottomBk, double scrollBk, double topLeftBk,
                                       double bottomLeftBk, const std::string &scrollFont, double scrollFontSize,
                                       const std::string &scrollFontBold, const std::string &scrollFontItalic,
                                       const std::string &active, const std::string &pGroupId,
                                       const std::string &sGroupId, const std::string &, const std::string &)
{
    core::ADOUtility ado(core::Deliverable::drawhall);
    // The key of this insert, not the largest one: another station may insert a theme meanwhile.
    const std::optional<std::int64_t> key = ado.InsertReturningKey(
        "INSERT INTO Ball_BoardProperties (TopBk, BottomBk, ScrollBk, TopLeftBk, BottomLeftBk, ScrollFont, "
        "ScrollFontSize, ScrollFontBold, ScrollFontItalic, Active, PGroupID, SGroupID) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {topBk, bottomBk, scrollBk, topLeftBk, bottomLeftBk, scrollFont, scrollFontSize, scrollFontBold,
         scrollFontItalic, active, pGroupId, sGroupId},
        "ThemeID");
    // No key means that the insert failed, and the utility still holds the reason.
    if (!key)
        raiseRefused(ado, "clsBlobLoad.InsertTheme");
    // The key comes back as a 64-bit number but is returned in 16 bits, whose largest value is
    // 32767.
    return vb::CInt(static_cast<double>(*key));
}

std::string BoardContent::SetActiveTheme(long themeId, const std::string &, const std::string &)
{
    // Both updates and the read back in the call's one transaction: a theme that is not there raises
    // at the read, and the active theme stays as it was, not none at all.
    run("UPDATE Ball_BoardProperties SET Active = 'NO'", {}, "clsBlobLoad.SetActiveTheme");
    // Runs after the clearing update, as the reverse order would wipe the mark just set.
    run("UPDATE Ball_BoardProperties SET Active = 'ACTIVE' WHERE ThemeID = ?", {themeId},
        "clsBlobLoad.SetActiveTheme");
    core::ADOUtility ado(core::Deliverable::drawhall);
    platform::Recordset check =
        ado.OpenClientRecordSet("SELECT Active FROM Ball_BoardProperties WHERE ThemeID = ?", {themeId});
    check.MoveFirst();
    // Read back from the row instead of assumed, so the caller gets the stored value, "ACTIVE"
    // after a normal change.
    return vb::CStr(check.field("Active"));
}

void BoardContent::InsertMarquee(std::int16_t line, const std::string &text, const std::string &active,
                                 const std::string &location, const std::string &, const std::string &,
                                 const std::string &)
{
    refuseSystemLine(location, "InsertMarquee");
    run("INSERT INTO keno_Marquee (MarqueeID, Value, Active, Location) VALUES (?, ?, ?, ?)",
        {static_cast<long>(line), text, active, location});
}

void BoardContent::UpdateMarquee(std::int16_t line, const std::string &text, const std::string &active,
                                 const std::string &location, const std::string &, const std::string &,
                                 const std::string &)
{
    refuseSystemLine(location, "UpdateMarquee");
    // The location is bound twice, as the new value and as part of the key, so an update never
    // moves a line to another location. The same line number can therefore be used separately in
    // each location.
    run("UPDATE keno_Marquee SET Value = ?, Active = ?, Location = ? WHERE MarqueeID = ? AND Location = ?",
        {text, active, location, static_cast<long>(line), location});
}

void BoardContent::UpdateSystemMarquee(std::int16_t line, const std::string &text, const std::string &active,
                                       const std::string &, const std::string &, const std::string &)
{
    // SYSTEM is fixed in the statement and the location is not a parameter, so this member cannot
    // reach the lines of other locations.
    run("UPDATE keno_Marquee SET Value = ?, Active = ? WHERE MarqueeID = ? AND Location = 'SYSTEM'",
        {text, active, static_cast<long>(line)});
}

void BoardContent::UpdateCrtl(const std::string &value, const std::string &date, const std::string &,
                              const std::string &)
{
    // Changes the existing DEPLOY row and does not create one. The date is bound as the text
    // received, with no conversion here.
    run("UPDATE KENO_CTRL SET Value = ?, Date = ? WHERE Name = 'DEPLOY'", {value, date});
}

void registerBoardContent()
{
    // Required: each member is one transaction, joined by a caller in this process that runs one.
    platform::registerClass<BoardContent>(kBoardContentProgId, platform::TransactionAttribute::Required)
        .member("LoadBlob", &BoardContent::LoadBlob)
        .member("UpdateTheme", &BoardContent::UpdateTheme)
        .member("InsertTheme", &BoardContent::InsertTheme)
        .member("SetActiveTheme", &BoardContent::SetActiveTheme)
        .member("InsertMarquee", &BoardContent::InsertMarquee)
        .member("UpdateMarquee", &BoardContent::UpdateMarquee)
        .member("UpdateSystemMarquee", &BoardContent::UpdateSystemMarquee)
        .member("UpdateCrtl", &BoardContent::UpdateCrtl);
}

std::shared_ptr<platform::ComObject> boardContentAt(const std::string &server)
{
    // Registration is handed over as a function, so the class can be registered when the object is
    // to run in this process.
    return platform::CreateObjectServedHere(kBoardContentProgId, server, registerBoardContent);
}

} // namespace administration
