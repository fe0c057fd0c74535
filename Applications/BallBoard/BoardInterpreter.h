#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace ballboard {

// The clock's caption once the location's day has ended (the console's "TM;Day Ended" text, or a
// board started after the day end).
inline constexpr const char *kDayEndedCaption = "Day Ended";

class BoardScreen;
class clsDataAccess;
struct BoardSettings;

// What the board shows of the game. The four flags are independent; every transition leaves exactly
// one set. Start-up: Open, slot 0, fBallShown true.
struct BoardState {
    bool fOpen = true;
    bool fClosed = false;
    bool fEditing = false;
    bool fResults = false;
    std::int16_t g_intBallsDrawn = 0;
    std::int16_t intFinalBallSlot = 0;
    bool fBallShown = true;
    std::string g_strBallPicture;
    std::string strGameNumber;
    bool fVexaBoard = false;
    bool fPostGameScreen = false;
};

// The four picture tables of the active theme, one file per board number 1 to 80.
struct PictureTables {
    std::array<std::string, 81> strPrimaryPictures;
    std::array<std::string, 81> strSecondaryPictures;
    std::array<std::string, 81> strXPictures;
    std::array<std::string, 81> strLastPictures;

    // From the theme list: 320 files, each followed by ",", in the order Primary, Secondary, X, Last.
    // Entries the list lacks stay empty (and fail to load).
    static PictureTables fromThemeList(const std::string &list);
};

// The ordinal word of a no-read position, as the window has always spelled it; "" outside 1-20.
std::string ordinalWord(int position);

// Which road a text came by: over TCP from the relay (enciphered) or over the local link from the
// writer on the same PC (plain).
enum class Road { Socket, LocalLink };

// Takes in board texts and runs their messages on the screen. A text is logged once, cut into at
// most two messages, and each message's code runs its handler. Any failure ends the text silently;
// what was done stays done. Handlers let events run (pauses, the round window, a game state from
// the relay before it acts), so a text that arrives meanwhile is interpreted inside the unfinished
// one, on the same state: the clock keeps moving while a ball opens. A text that changes the drawn
// balls or the game's state (a ball, a close, a clear, a game number) waits instead until the one
// under way is done, and such texts then run in the order they came: run inside a ball, a second
// ball would take the first one's place in the count and one of them would never be marked; run
// inside a close that has not acted yet, the draw, its results and the next game's clear would go
// first and the close would then shut the game on sale. While texts wait, a new one of that kind
// waits behind them.
class BoardInterpreter {
public:
    static constexpr std::size_t kLongestText = 32767;

    BoardInterpreter(const BoardSettings &settings, const PictureTables &pictures, BoardScreen &screen,
                     clsDataAccess &dataAccess);

    // A text as it arrived, without its line feed. A socket text is deciphered first; one that does
    // not decipher is dropped before it is logged.
    void receive(const std::string &text, Road road);
    // A row of KENO_SENT_DATA with the action "REFUSED": what the board's link turned away.
    void logRefused(const std::string &what);
    // Redraws the captions from the state and, when the game or its state word changed, records
    // what they now say: a row of KENO_SENT_DATA with the action "STATE" and the data
    // "Game <game> <word>", the word one of Open, Closed, Editing Game, Results.
    void showState();
    // The clock's caption as a TM message sets it ("04:59", "Day Ended"); the board opens for it
    // unless a close or results hold the screen. The day's end is recorded as a state of its own:
    // a "STATE" row "Day Ended".
    void gameClock(const std::string &field1);
    // A board started while its location's game is closed and being drawn: the game closed with
    // the balls drawn so far (the draw as stored, "" before its first ball) marked, in the strip,
    // counted and recorded, and the state shown and logged once, as the board stands before any
    // text comes.
    void showDrawUnderWay(const std::string &draw);
    // A board started during the day: the game its location is at and the last completed game, as
    // the database had them at the start. A text that names that completed game afterwards is one
    // sent before the location moved on (the relay's catch-up, a repeat of its draw).
    void startAtGame(const std::string &game, const std::string &lastCompleted);

    BoardState state;

private:
    void interpretText(const std::string &text, Road road);
    void runWaitingTexts();
    friend class TextUnderWay;
    void interpretMessage(std::string_view message, Road road);

    void clearBoard();
    void gameState(std::int16_t value, Road road);
    void gameNumber(std::int16_t value);
    void ballDrawn(const std::vector<std::string> &fields);
    void noRead(const std::vector<std::string> &fields);
    void lastBalls(const std::vector<std::string> &fields);
    void withdrawn(const std::vector<std::string> &fields);
    void markWithdrawn(const std::vector<std::string> &fields);
    void lastBall(const std::vector<std::string> &fields);
    void postGame(std::int16_t value);

    void closedStep();
    // Whether the board has moved on from this game to the one it shows.
    bool hasLeft(const std::string &game) const;
    // Marks the balls of the list up to the count that the board has not shown yet.
    void markMissedBalls(const std::vector<std::string> &list, int count);
    // Opens the round window on the ball's picture and counts the ball once it showed. place: the
    // ball's place in the draw when it is not the count (a ball typed for an earlier position).
    void roundWindowStep(const std::string &ball, int place = 0);
    // The board's own record of each ball it showed, beside the texts it received: a row of
    // KENO_SENT_DATA with the action "SHOWN" and the data "Game <game> ball <place>: <ball>", the
    // game as the board shows it and the ball's place in the draw (the count as it stood once the
    // ball was shown, unless the place is given). It says what the players saw, whatever the texts said.
    void logShownBall(const std::string &ball, int place = 0);
    // A "STATE" row saying what the board shows, unless the last one said the same.
    void logState(std::string shows);

    void setNumber(int number, const std::array<std::string, 81> &table);
    void setStrip(int ball);
    std::string splashPicture(const std::string &ball) const;
    std::string stripPicture(const std::string &ball) const;

    const BoardSettings &m_settings;
    const PictureTables &m_pictures;
    BoardScreen &m_screen;
    clsDataAccess &m_dataAccess;
    int m_textsUnderWay = 0; // texts that change the balls or the state, under way (nested or not)
    std::string m_stateLogged; // what the last STATE row said
    std::deque<std::pair<std::string, Road>> m_waiting;
    // The games the board moved on from, the latest last (a few: the numbers come round again).
    // Texts reach a board in the order they were sent but may run long after, once its balls are
    // shown, so a game named again is judged by what the board has shown, not by the database of
    // the moment, which may already have closed the game the text announces.
    std::deque<std::string> m_gamesLeft;
};

} // namespace ballboard
