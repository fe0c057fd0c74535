#pragma once

#include <core/data/ADOUtility.h>
#include <core/data/Connection.h>

#include <component/Recordset.h>

#include <cstdint>
#include <functional>
#include <string>

// What the display boards show: the themes of Ball_BoardProperties, pictures in keno_Images, the
// marquee lines of keno_Marquee, the DEPLOY flag of KENO_CTRL and the log of board messages in
// KENO_SENT_DATA. An instance reads on a connection of its own for as long as it lives; its queries
// hand back recordsets read in full. The themes, pictures, marquee lines and the DEPLOY row are the
// casino's configuration and are written by the site's server (Keno.BoardContent, this process on a
// site without one) under this station and the manager holding its console, who must have logged on
// at the console through that server. Every member reports its own failure in a box (the number and
// the description, a refusal of the server's as well) and answers its failure value; none raises.
namespace gamemanager {

class clsBlobLoad {
public:
    clsBlobLoad();

    // The picture file's bytes under (id, group id), replacing a picture stored under that pair.
    // False, without a box, when the file cannot be read or the row not written.
    bool LoadBlob(const std::string &id, const std::string &groupId, const std::string &path,
                  const std::string &description);

    platform::Recordset getOptions();       // every theme, the active one first
    platform::Recordset getActiveOptions(); // the theme marked ACTIVE
    bool UpdateTheme(double topBk, double bottomBk, double scrollBk, double topLeftBk, double bottomLeftBk,
                     const std::string &scrollFont, double scrollFontSize, const std::string &scrollFontBold,
                     const std::string &scrollFontItalic, const std::string &active, long themeId,
                     const std::string &pGroupId, const std::string &sGroupId);
    // The new theme's number, -1 on failure.
    std::int16_t InsertTheme(double topBk, double bottomBk, double scrollBk, double topLeftBk, double bottomLeftBk,
                             const std::string &scrollFont, double scrollFontSize, const std::string &scrollFontBold,
                             const std::string &scrollFontItalic, const std::string &active,
                             const std::string &pGroupId, const std::string &sGroupId);
    // Makes the theme the only ACTIVE one and answers "ACTIVE"; "NO" on failure, with the themes as
    // they were.
    std::string SetActiveTheme(long themeId);
    platform::Recordset ViewNextTheme(long themeId);
    platform::Recordset ViewPreviousTheme(long themeId);

    bool InsertMarquee(std::int16_t line, const std::string &text, const std::string &active,
                       const std::string &location);
    bool UpdateMarquee(std::int16_t line, const std::string &text, const std::string &active,
                       const std::string &location);
    // The SYSTEM lines and the location's own, in the database's order.
    platform::Recordset getMarquee(const std::string &location);
    // Whether keno_Marquee holds lines of exactly this location (case and blanks count).
    bool checkMarqueeLoc(const std::string &location);

    bool UpdateCrtl(const std::string &value, const std::string &date);
    // The DEPLOY flag is "TRUE" and its moment has passed.
    bool getDeployValue();
    bool logReceivedData(const std::string &terminalLocation, const std::string &action, const std::string &data,
                         const std::string &actionTime);

private:
    void showError(const platform::ComError &error) const;
    // True when the statement ran; a refusal is shown like a raised error.
    bool run(const std::string &statement, const platform::VariantList &params);
    // True when the server's member answered; its error is shown.
    bool write(const std::function<void()> &call) const;

    core::Connection m_connection;
    core::ADOUtility m_ado{core::Deliverable::drawhall};
};

} // namespace gamemanager
