/*
 * Reads the board's themes, marquee lines and deploy flag over one database connection, opened in
 * the constructor, and sends changes to them through the board content component, adding the
 * terminal number and the acting manager to each call. A ComError from a read or a change does not
 * reach the caller: it is turned into a fallback result such as false, -1, "NO" or a default
 * Recordset, in most methods after a message box. The log of received data is the exception among
 * the writes, as it goes over the object's own connection.
 */
#include "clsBlobLoad.h"

#include <administration/BoardContent.h>
#include <clock/Clock.h>
#include <component/ComError.h>
#include <component/TypedCall.h>
#include <core/screens/ConsoleSession.h>
#include <core/screens/Globals.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

#include <fstream>
#include <iterator>

namespace gamemanager {

namespace {

// Stands in when the data layer reports a failure without a number, so that the box does not show
// 0.
constexpr long kCommandError = -2147217900;

std::string hexOf(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    // Each byte gives two lower-case digits, high half first: 0x4A becomes "4a". The byte must be
    // unsigned, since a signed char from 0x80 up would turn negative and index outside the digits.
    for (const unsigned char byte : bytes) {
        hex += digits[byte >> 4];
        hex += digits[byte & 0x0f];
    }
    return hex;
}

std::string nowText()
{
    return platform::localDateTimeText();
}

// The board's content is written by the site's server (this process on a site without one), under
// the station and the manager holding its console: no station's database account may change it.
std::shared_ptr<platform::ComObject> boardContent()
{
    return administration::boardContentAt(core::g_strMTSServer);
}

std::string gameLocation()
{
    return vb::Trim(core::g_strGameLocation);
}

} // namespace

clsBlobLoad::clsBlobLoad()
{
    // A failed open is shown and not thrown, so construction completes and the box is the only
    // sign of it.
    try {
        m_connection.Open();
    } catch (const platform::ComError &error) {
        showError(error);
    }
}

void clsBlobLoad::showError(const platform::ComError &error) const
{
    platform::MsgBox(vb::Str(error.number()) + " " + error.description());
}

// ExecuteSQL answers true when the statement failed, hence the reversed test: this method returns
// true for success.
bool clsBlobLoad::run(const std::string &statement, const platform::VariantList &params)
{
    if (!m_ado.ExecuteSQL(statement, params, &m_connection))
        return true;
    // ExecuteSQL keeps what refused the statement; the box says it as a raised error would.
    showError(platform::ComError(m_ado.LastErrorNumber() ? m_ado.LastErrorNumber() : kCommandError,
                                 "clsBlobLoad", m_ado.LastErrorDescription()));
    return false;
}

// Reduces a server call to true when it returned, or false once its ComError has been shown. A
// result of the call itself is dropped, which is why InsertTheme and SetActiveTheme catch their
// errors themselves.
bool clsBlobLoad::write(const std::function<void()> &call) const
{
    try {
        call();
        return true;
    } catch (const platform::ComError &error) {
        showError(error);
        return false;
    }
}

// Shows no box: a file that cannot be opened and a ComError from the server both answer plain
// false, and the caller cannot tell them apart.
bool clsBlobLoad::LoadBlob(const std::string &id, const std::string &groupId, const std::string &path,
                           const std::string &description)
{
    try {
        // Binary mode keeps the bytes as they are; text mode on Windows would alter line ends.
        std::ifstream file(path, std::ios::binary);
        if (!file)
            return false;
        // The stream-buffer iterators skip no whitespace, so every byte counts. The whole file is
        // held in memory and then doubled as hex: 10,000 bytes travel as 20,000 characters.
        const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        platform::callMember(*boardContent(), "LoadBlob", &administration::BoardContent::LoadBlob, id, groupId,
                             hexOf(bytes), description, core::g_strTerminalNum, core::actingManagerId());
        return true;
    } catch (const platform::ComError &) {
        return false;
    }
}

// After a failure the caller gets a default-constructed Recordset, the same as from the other
// queries here that return one.
platform::Recordset clsBlobLoad::getOptions()
{
    try {
        return m_ado.OpenClientRecordSet("SELECT * FROM Ball_BoardProperties ORDER BY Active", {}, &m_connection);
    } catch (const platform::ComError &error) {
        showError(error);
        return {};
    }
}

platform::Recordset clsBlobLoad::getActiveOptions()
{
    try {
        return m_ado.OpenClientRecordSet("SELECT * FROM Ball_BoardProperties WHERE Active = 'ACTIVE'", {},
                                         &m_connection);
    } catch (const platform::ComError &error) {
        showError(error);
        return {};
    }
}

bool clsBlobLoad::UpdateTheme(double topBk, double bottomBk, double scrollBk, double topLeftBk, double bottomLeftBk,
                              const std::string &scrollFont, double scrollFontSize, const std::string &scrollFontBold,
                              const std::string &scrollFontItalic, const std::string &active, long themeId,
                              const std::string &pGroupId, const std::string &sGroupId)
{
    return write([&] {
        platform::callMember(*boardContent(), "UpdateTheme", &administration::BoardContent::UpdateTheme, topBk,
                             bottomBk, scrollBk, topLeftBk, bottomLeftBk, scrollFont, scrollFontSize, scrollFontBold,
                             scrollFontItalic, active, themeId, pGroupId, sGroupId, core::g_strTerminalNum,
                             core::actingManagerId());
    });
}

std::int16_t clsBlobLoad::InsertTheme(double topBk, double bottomBk, double scrollBk, double topLeftBk,
                                      double bottomLeftBk, const std::string &scrollFont, double scrollFontSize,
                                      const std::string &scrollFontBold, const std::string &scrollFontItalic,
                                      const std::string &active, const std::string &pGroupId,
                                      const std::string &sGroupId)
{
    // The server's answer is returned unchanged; -1 is what this method itself gives after a
    // ComError.
    try {
        return platform::callMember(*boardContent(), "InsertTheme", &administration::BoardContent::InsertTheme,
                                    topBk, bottomBk, scrollBk, topLeftBk, bottomLeftBk, scrollFont, scrollFontSize,
                                    scrollFontBold, scrollFontItalic, active, pGroupId, sGroupId,
                                    core::g_strTerminalNum, core::actingManagerId());
    } catch (const platform::ComError &error) {
        showError(error);
        return -1;
    }
}

std::string clsBlobLoad::SetActiveTheme(long themeId)
{
    // As in InsertTheme, the server's text comes back as it is, and "NO" replaces it after a
    // ComError.
    try {
        return platform::callMember(*boardContent(), "SetActiveTheme", &administration::BoardContent::SetActiveTheme,
                                    themeId, core::g_strTerminalNum, core::actingManagerId());
    } catch (const platform::ComError &error) {
        showError(error);
        return "NO";
    }
}

// Next means the id one higher, not the next row present: from theme 4 it asks for 5, and if there
// is no 5 the result is empty even where a 6 exists.
platform::Recordset clsBlobLoad::ViewNextTheme(long themeId)
{
    try {
        return m_ado.OpenClientRecordSet("SELECT * FROM Ball_BoardProperties WHERE ThemeID = ?", {themeId + 1},
                                         &m_connection);
    } catch (const platform::ComError &error) {
        showError(error);
        return {};
    }
}

// Steps by id in the same way: from theme 4 it asks for 3. An id without a row gives an empty
// result and no error box.
platform::Recordset clsBlobLoad::ViewPreviousTheme(long themeId)
{
    try {
        return m_ado.OpenClientRecordSet("SELECT * FROM Ball_BoardProperties WHERE ThemeID = ?", {themeId - 1},
                                         &m_connection);
    } catch (const platform::ComError &error) {
        showError(error);
        return {};
    }
}

bool clsBlobLoad::InsertMarquee(std::int16_t line, const std::string &text, const std::string &active,
                                const std::string &location)
{
    // Two locations travel: the one the line belongs to, as the caller gave it, and this station's
    // own, trimmed.
    return write([&] {
        platform::callMember(*boardContent(), "InsertMarquee", &administration::BoardContent::InsertMarquee, line,
                             text, active, location, gameLocation(), core::g_strTerminalNum, core::actingManagerId());
    });
}

bool clsBlobLoad::UpdateMarquee(std::int16_t line, const std::string &text, const std::string &active,
                                const std::string &location)
{
    return write([&] {
        // The SYSTEM lines every location shows are the master station's alone, which the server
        // checks for them.
        if (location == "SYSTEM")
            platform::callMember(*boardContent(), "UpdateSystemMarquee",
                                 &administration::BoardContent::UpdateSystemMarquee, line, text, active,
                                 gameLocation(), core::g_strTerminalNum, core::actingManagerId());
        else
            platform::callMember(*boardContent(), "UpdateMarquee", &administration::BoardContent::UpdateMarquee, line,
                                 text, active, location, gameLocation(), core::g_strTerminalNum,
                                 core::actingManagerId());
    });
}

// The SYSTEM lines come along with the location's own. The query asks for no order, so callers
// cannot rely on rows arriving by line.
platform::Recordset clsBlobLoad::getMarquee(const std::string &location)
{
    try {
        return m_ado.OpenClientRecordSet("SELECT * FROM keno_Marquee WHERE Location = 'SYSTEM' OR Location = ?",
                                         {location}, &m_connection);
    } catch (const platform::ComError &error) {
        showError(error);
        return {};
    }
}

// False means either that no marquee row has the location or that the query failed; only the box
// tells the two apart.
bool clsBlobLoad::checkMarqueeLoc(const std::string &location)
{
    try {
        platform::Recordset locations =
            m_ado.OpenClientRecordSet("SELECT DISTINCT(Location) AS Loc FROM keno_Marquee", {}, &m_connection);
        // The comparison is made here and not in the SQL, so it is exact: letter case and trailing
        // blanks count, whatever the database's collation would treat as equal.
        for (locations.MoveFirst(); !locations.eof(); locations.MoveNext())
            if (vb::CStr(locations.field("Loc")) == location)
                return true;
        return false;
    } catch (const platform::ComError &error) {
        showError(error);
        return false;
    }
}

bool clsBlobLoad::UpdateCrtl(const std::string &value, const std::string &date)
{
    return write([&] {
        platform::callMember(*boardContent(), "UpdateCrtl", &administration::BoardContent::UpdateCrtl, value, date,
                             core::g_strTerminalNum, core::actingManagerId());
    });
}

// True needs three things: a DEPLOY row, the exact value "TRUE" and a moment strictly in the past
// by this machine's local clock. With 06:00:00 today stored, the answer is still false at 06:00:00
// and true at 06:00:01. A failed query also answers false, after its box.
bool clsBlobLoad::getDeployValue()
{
    try {
        platform::Recordset deploy =
            m_ado.OpenClientRecordSet("SELECT * FROM KENO_CTRL WHERE Name = 'DEPLOY'", {}, &m_connection);
        deploy.MoveFirst();
        if (deploy.eof() || vb::CStr(deploy.field("Value")) != "TRUE")
            return false;
        // ISO date and time compare as text; the flag counts once its moment has passed.
        return nowText() > vb::Trim(vb::CStr(deploy.field("Date")));
    } catch (const platform::ComError &error) {
        showError(error);
        return false;
    }
}

bool clsBlobLoad::logReceivedData(const std::string &terminalLocation, const std::string &action,
                                  const std::string &data, const std::string &actionTime)
{
    // The values are bound in the order of the column list, so the two must be changed together.
    return run("INSERT INTO KENO_SENT_DATA (TerminalLocation, Action, Data, ActionTime) VALUES (?, ?, ?, ?)",
               {terminalLocation, action, data, actionTime});
}

} // namespace gamemanager
