#include "clsBlobLoad.h"

#include <clock/Clock.h>
#include <component/ComError.h>
#include <core/data/DatabaseConnection.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

#include <fstream>
#include <iterator>

namespace gamemanager {

namespace {

constexpr long kCommandError = -2147217900;

std::string hexOf(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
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

} // namespace

clsBlobLoad::clsBlobLoad()
{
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

bool clsBlobLoad::run(const std::string &statement, const platform::VariantList &params)
{
    if (!m_ado.ExecuteSQL(statement, params, &m_connection))
        return true;
    // ExecuteSQL keeps what refused the statement; the box says it as a raised error would.
    showError(platform::ComError(m_ado.LastErrorNumber() ? m_ado.LastErrorNumber() : kCommandError,
                                 "clsBlobLoad", m_ado.LastErrorDescription()));
    return false;
}

bool clsBlobLoad::LoadBlob(const std::string &id, const std::string &groupId, const std::string &path,
                           const std::string &description)
{
    try {
        std::ifstream file(path, std::ios::binary);
        if (!file)
            return false;
        const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        const std::string key = vb::Trim(id), group = vb::Trim(groupId);
        // The picture goes as hex digits of our own making, turned back into bytes by the database:
        // values are bound as text, which cannot carry every byte.
        const std::string image = m_connection.isOpen() && m_connection.dialect() == core::Dialect::PostgreSQL
                                      ? "decode('" + hexOf(bytes) + "', 'hex')"
                                      : "X'" + hexOf(bytes) + "'";
        const platform::Recordset found = m_ado.OpenClientRecordSet(
            "SELECT ID FROM keno_Images WHERE ID = ? AND GroupID = ?", {key, group}, &m_connection);
        const bool stored =
            found.RecordCount() == 0
                ? !m_ado.ExecuteSQL("INSERT INTO keno_Images (ID, GroupID, Image, Description) VALUES (?, ?, " + image
                                        + ", ?)",
                                    {key, group, vb::Trim(description)}, &m_connection)
                : !m_ado.ExecuteSQL("UPDATE keno_Images SET Image = " + image
                                        + ", Description = ? WHERE ID = ? AND GroupID = ?",
                                    {vb::Trim(description), key, group}, &m_connection);
        return stored;
    } catch (const platform::ComError &) {
        return false;
    }
}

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
    return run("UPDATE Ball_BoardProperties SET TopBk = ?, BottomBk = ?, ScrollBk = ?, TopLeftBk = ?, "
               "BottomLeftBk = ?, ScrollFont = ?, ScrollFontSize = ?, ScrollFontBold = ?, ScrollFontItalic = ?, "
               "Active = ?, PGroupID = ?, SGroupID = ? WHERE ThemeID = ?",
               {topBk, bottomBk, scrollBk, topLeftBk, bottomLeftBk, scrollFont, scrollFontSize, scrollFontBold,
                scrollFontItalic, active, pGroupId, sGroupId, themeId});
}

std::int16_t clsBlobLoad::InsertTheme(double topBk, double bottomBk, double scrollBk, double topLeftBk,
                                      double bottomLeftBk, const std::string &scrollFont, double scrollFontSize,
                                      const std::string &scrollFontBold, const std::string &scrollFontItalic,
                                      const std::string &active, const std::string &pGroupId,
                                      const std::string &sGroupId)
{
    try {
        // The key of this insert, not the largest one: another station may insert a theme meanwhile.
        const auto key = m_ado.InsertReturningKey(
            "INSERT INTO Ball_BoardProperties (TopBk, BottomBk, ScrollBk, TopLeftBk, BottomLeftBk, ScrollFont, "
            "ScrollFontSize, ScrollFontBold, ScrollFontItalic, Active, PGroupID, SGroupID) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {topBk, bottomBk, scrollBk, topLeftBk, bottomLeftBk, scrollFont, scrollFontSize, scrollFontBold,
             scrollFontItalic, active, pGroupId, sGroupId},
            "ThemeID", &m_connection);
        if (!key) {
            showError(platform::ComError(m_ado.LastErrorNumber(), "clsBlobLoad.InsertTheme",
                                         m_ado.LastErrorDescription()));
            return -1;
        }
        return vb::CInt(static_cast<double>(*key));
    } catch (const platform::ComError &error) {
        showError(error);
        return -1;
    }
}

std::string clsBlobLoad::SetActiveTheme(long themeId)
{
    // One transaction: a theme that is not there leaves the active one as it was, not none at all.
    if (!m_connection.isOpen()) {
        showError(platform::ComError(-2147467259, "clsBlobLoad.SetActiveTheme", core::ADOUtility::kNetworkDownText));
        return "NO";
    }
    core::DatabaseConnection &odbc = m_connection.database();
    try {
        odbc.setAutocommit(false);
        odbc.execute("UPDATE Ball_BoardProperties SET Active = 'NO'");
        odbc.execute("UPDATE Ball_BoardProperties SET Active = 'ACTIVE' WHERE ThemeID = ?", {themeId});
        platform::Recordset check =
            odbc.query("SELECT Active FROM Ball_BoardProperties WHERE ThemeID = ?", {themeId});
        check.MoveFirst();
        const std::string active = vb::CStr(check.field("Active"));
        odbc.endTransaction(true);
        odbc.setAutocommit(true);
        return active;
    } catch (const platform::ComError &error) {
        try {
            odbc.endTransaction(false);
            odbc.setAutocommit(true);
        } catch (const platform::ComError &) {
            m_connection.Close(); // a connection left mid-transaction is not used again
        }
        showError(error);
        return "NO";
    }
}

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
    return run("INSERT INTO keno_Marquee (MarqueeID, Value, Active, Location) VALUES (?, ?, ?, ?)",
               {static_cast<long>(line), text, active, location});
}

bool clsBlobLoad::UpdateMarquee(std::int16_t line, const std::string &text, const std::string &active,
                                const std::string &location)
{
    return run("UPDATE keno_Marquee SET Value = ?, Active = ?, Location = ? WHERE MarqueeID = ? AND Location = ?",
               {text, active, location, static_cast<long>(line), location});
}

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

bool clsBlobLoad::checkMarqueeLoc(const std::string &location)
{
    try {
        platform::Recordset locations =
            m_ado.OpenClientRecordSet("SELECT DISTINCT(Location) AS Loc FROM keno_Marquee", {}, &m_connection);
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
    return run("UPDATE KENO_CTRL SET Value = ?, Date = ? WHERE Name = 'DEPLOY'", {value, date});
}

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
    return run("INSERT INTO KENO_SENT_DATA (TerminalLocation, Action, Data, ActionTime) VALUES (?, ?, ?, ?)",
               {terminalLocation, action, data, actionTime});
}

} // namespace gamemanager
