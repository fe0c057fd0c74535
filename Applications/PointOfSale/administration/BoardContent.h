#pragma once

#include <component/CreateObject.h>

#include <cstdint>
#include <memory>
#include <string>

namespace administration {

inline constexpr const char *kBoardContentProgId = "Keno.BoardContent";

// What the display boards show the players, as the game manager console changes it: the themes of
// Ball_BoardProperties, the pictures of keno_Images, the marquee lines of keno_Marquee and the DEPLOY
// row of KENO_CTRL that tells the boards to load them again. It is the casino's configuration: on a
// site with a server the component host serves these writes and believes the station and the
// console's manager a call names only where the station's certificate and the manager's log-on there
// say so, so that no station's database account may change what the boards show; a site without one
// makes the class in the station's own process. Each member takes the console's arguments, then the
// station's game location where the table keeps a location, the station and the manager; each is one
// transaction. A failure raises ComError (the statement's number and text), and the call is rolled back.
class BoardContent {
public:
    // The picture's bytes as hex digits, two a byte (the wire carries text only, and not every byte
    // is text), stored under (id, group id) or replacing the picture stored there; id, group id and
    // description are stored without their outer blanks.
    void LoadBlob(const std::string &id, const std::string &groupId, const std::string &imageHex,
                  const std::string &description, const std::string &pstrTerminalNum, const std::string &pstrLogID);
    void UpdateTheme(double topBk, double bottomBk, double scrollBk, double topLeftBk, double bottomLeftBk,
                     const std::string &scrollFont, double scrollFontSize, const std::string &scrollFontBold,
                     const std::string &scrollFontItalic, const std::string &active, long themeId,
                     const std::string &pGroupId, const std::string &sGroupId, const std::string &pstrTerminalNum,
                     const std::string &pstrLogID);
    // The new theme's number.
    std::int16_t InsertTheme(double topBk, double bottomBk, double scrollBk, double topLeftBk, double bottomLeftBk,
                             const std::string &scrollFont, double scrollFontSize, const std::string &scrollFontBold,
                             const std::string &scrollFontItalic, const std::string &active,
                             const std::string &pGroupId, const std::string &sGroupId,
                             const std::string &pstrTerminalNum, const std::string &pstrLogID);
    // Makes the theme the only ACTIVE one and answers its Active value; a theme that is not there
    // raises the failed read's error and leaves the themes as they were.
    std::string SetActiveTheme(long themeId, const std::string &pstrTerminalNum, const std::string &pstrLogID);

    // A line of a display location's own (the name a station's BallBoard.ini gives its boards, which
    // is not the game location). The SYSTEM lines every location shows are refused here: they are
    // UpdateSystemMarquee's.
    void InsertMarquee(std::int16_t line, const std::string &text, const std::string &active,
                       const std::string &location, const std::string &pstrGameLocation,
                       const std::string &pstrTerminalNum, const std::string &pstrLogID);
    void UpdateMarquee(std::int16_t line, const std::string &text, const std::string &active,
                       const std::string &location, const std::string &pstrGameLocation,
                       const std::string &pstrTerminalNum, const std::string &pstrLogID);
    // A SYSTEM line: changed only from a master station, and only ever updated (a site's database
    // comes with its five).
    void UpdateSystemMarquee(std::int16_t line, const std::string &text, const std::string &active,
                             const std::string &pstrGameLocation, const std::string &pstrTerminalNum,
                             const std::string &pstrLogID);

    // The DEPLOY row's value and moment.
    void UpdateCrtl(const std::string &value, const std::string &date, const std::string &pstrTerminalNum,
                    const std::string &pstrLogID);
};

void registerBoardContent();

// The class on the station's server (g_strMTSServer): an empty name, or this machine's, makes it in
// this process.
std::shared_ptr<platform::ComObject> boardContentAt(const std::string &server);

} // namespace administration
