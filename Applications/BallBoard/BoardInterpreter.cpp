#include "BoardInterpreter.h"

#include "BoardBox.h"
#include "BoardScreen.h"
#include "BoardSettings.h"
#include "clsDataAccess.h"

#include <Spokewire/BoardLink.h>
#include <core/Timing.h>

#include <clock/Clock.h>
#include <vb/Conversions.h>

#include <algorithm>
#include <ctime>
#include <optional>
#include <stdexcept>

namespace ballboard {

namespace {

// Ends the text being interpreted; what was done stays done.
struct TextFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const char *what) { throw TextFailure(what); }

// The games a board remembers having left: the last completed one and the one before it.
constexpr std::size_t kGamesLeftKept = 2;

// VB's Split: an empty text gives no parts at all.
std::vector<std::string> split(std::string_view text, char separator, int limit = -1)
{
    std::vector<std::string> parts;
    if (text.empty() || limit == 0)
        return parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos || (limit > 0 && static_cast<int>(parts.size()) == limit - 1)) {
            parts.emplace_back(text.substr(start));
            return parts;
        }
        parts.emplace_back(text.substr(start, at - start));
        start = at + 1;
    }
}

const std::string &field(const std::vector<std::string> &fields, std::size_t k)
{
    if (k >= fields.size())
        fail("missing field");
    return fields[k];
}

// A numeric field: "~" is 0, else the leading number rounded (beyond 16 bits raises Overflow).
std::int16_t value(const std::vector<std::string> &fields, std::size_t k)
{
    const std::string &text = field(fields, k);
    return text == "~" ? std::int16_t{0} : vb::CInt(vb::Val(text));
}

const std::string &entry(const std::vector<std::string> &list, int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= list.size())
        fail("no such list entry");
    return list[static_cast<std::size_t>(index)];
}

std::int16_t checkedStep(std::int16_t count, int by)
{
    return vb::CInt(static_cast<double>(count + by));
}

// Whether every message of the text leaves the drawn balls, the count and the game alone, so that
// it may run while a ball is on show: the clock, the keno-board frame, the no-read window's close.
// The game number is not among them: the balls still to be shown were drawn for the game shown.
bool leavesTheBallsAlone(const std::string &text)
{
    const auto parts = split(text, '!');
    for (std::size_t i = 0; i < parts.size() && i < 2; ++i) {
        const std::string code = parts[i].substr(0, parts[i].find(';'));
        if (code != "TM" && code != "SM" && code != "KB" && code != "RN" && !(i == 1 && code.empty()))
            return false;
    }
    return true;
}

// Whether two draws as texts hold the same balls in the same order.
bool sameBalls(const std::vector<std::string> &a, const std::vector<std::string> &b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (vb::Val(a[i]) != vb::Val(b[i]))
            return false;
    return true;
}

} // namespace

// Marks a text that changes the balls or the state under way for as long as it runs, however it ends.
class TextUnderWay {
public:
    explicit TextUnderWay(BoardInterpreter &board) : m_board(board) { ++m_board.m_textsUnderWay; }
    ~TextUnderWay() { --m_board.m_textsUnderWay; }
    TextUnderWay(const TextUnderWay &) = delete;
    TextUnderWay &operator=(const TextUnderWay &) = delete;

private:
    BoardInterpreter &m_board;
};

PictureTables PictureTables::fromThemeList(const std::string &list)
{
    PictureTables tables;
    std::array<std::string, 81> *order[] = {&tables.strPrimaryPictures, &tables.strSecondaryPictures,
                                            &tables.strXPictures, &tables.strLastPictures};
    const auto files = split(list, ',');
    for (std::size_t i = 0; i < files.size() && i < 320; ++i)
        (*order[i / 80])[i % 80 + 1] = vb::Trim(files[i]);
    return tables;
}

std::string ordinalWord(int position)
{
    static const char *const words[] = {"First",      "Second",     "Third",      "Fourth",     "Fifth",
                                        "Sixth",      "Seventh",    "Eighth",     "Nineth",     "Tenth",
                                        "Eleventh",   "Twelveth",   "Thirteenth", "Fourteenth", "Fifteenth",
                                        "Sixteenth",  "Seventeenth", "Eighteenth", "Nineteenth", "Twentieth"};
    return position >= 1 && position <= 20 ? words[position - 1] : "";
}

BoardInterpreter::BoardInterpreter(const BoardSettings &settings, const PictureTables &pictures,
                                   BoardScreen &screen, clsDataAccess &dataAccess)
    : m_settings(settings), m_pictures(pictures), m_screen(screen), m_dataAccess(dataAccess)
{
}

void BoardInterpreter::receive(const std::string &received, Road road)
{
    std::string text = received;
    if (road == Road::Socket) {
        try {
            text = spokewire::decipherBoardText(received);
        } catch (const std::exception &error) {
            logLine(std::string("board text dropped, it does not decipher: ") + error.what());
            return;
        }
    }
    m_dataAccess.logReceivedData(m_settings.strTerminalLocation, "RECEIVE", text, logTimeNow());
    // Behind texts still waiting, too: one that came while a waiting text lets events run (a game
    // state) would otherwise overtake them, and a ball ahead of its game's clear is counted against
    // the game before and lost.
    if ((m_textsUnderWay > 0 || !m_waiting.empty()) && !leavesTheBallsAlone(text)) {
        m_waiting.emplace_back(text, road);
        return;
    }
    try {
        interpretText(text, road);
    } catch (const std::exception &) {
        // A failing message ends its text silently; the board stays as far as it got.
    }
    runWaitingTexts();
}

void BoardInterpreter::logRefused(const std::string &what)
{
    m_dataAccess.logReceivedData(m_settings.strTerminalLocation, "REFUSED", what, logTimeNow());
}

void BoardInterpreter::runWaitingTexts()
{
    // Only once no text is under way: a waiting text may let events run itself, and the next ones
    // wait behind it.
    while (m_textsUnderWay == 0 && !m_waiting.empty()) {
        const auto [text, road] = m_waiting.front();
        m_waiting.pop_front();
        try {
            interpretText(text, road);
        } catch (const std::exception &) {
        }
    }
}

void BoardInterpreter::interpretText(const std::string &text, Road road)
{
    if (text.size() > kLongestText)
        fail("text too long");
    const auto parts = split(text, '!');
    if (parts.empty())
        return;
    const bool second = text.size() > parts[0].size() + 1;
    std::optional<TextUnderWay> underWay;
    if (!leavesTheBallsAlone(text))
        underWay.emplace(*this);
    interpretMessage(parts[0], road);
    if (second)
        interpretMessage(field(parts, 1), road);
}

void BoardInterpreter::interpretMessage(std::string_view message, Road road)
{
    const auto fields = split(message, ';');
    const std::string &code = field(fields, 0);
    if (code == "CL") {
        clearBoard();
    } else if (code == "GS") {
        gameState(value(fields, 1), road);
    } else if (code == "XX") {
        markWithdrawn(fields);
    } else if (code == "LT") {
        lastBall(fields);
    } else if (code == "LB") {
        lastBalls(fields);
    } else if (code == "BD") {
        ballDrawn(fields);
    } else if (code == "UD") {
        withdrawn(fields);
    } else if (code == "GM") {
        gameNumber(value(fields, 1));
    } else if (code == "TM") {
        gameClock(field(fields, 1));
    } else if (code == "SM") {
        value(fields, 1);
    } else if (code == "KB") {
        if (state.fVexaBoard)
            m_screen.sendKeyboardFrame(field(fields, 1));
    } else if (code == "NR") {
        noRead(fields);
    } else if (code == "RN") {
        m_screen.hideNoRead();
    } else if (code == "PG") {
        postGame(value(fields, 1));
    }
}

void BoardInterpreter::clearBoard()
{
    m_screen.hideNoRead();
    for (int i = 1; i <= 80; ++i)
        setNumber(i, m_pictures.strPrimaryPictures);
    state.intFinalBallSlot = 0;
    if (!state.fEditing) {
        state.fResults = false;
        state.fOpen = true;
        state.fClosed = false;
        showState();
    }
    state.g_intBallsDrawn = 0;
}

void BoardInterpreter::gameState(std::int16_t v, Road road)
{
    if (road == Road::Socket)
        m_screen.letEventsRun();
    switch (v) {
    case 1:
        if (!state.fResults) {
            state.fOpen = true;
            state.fEditing = false;
            state.fClosed = false;
            showState();
        }
        break;
    case 2:
        if (!state.fEditing && !state.fClosed) {
            state.fResults = false;
            state.fOpen = false;
            state.fClosed = true;
            // The closed game's draw starts from no ball, whether or not the board was cleared
            // since the last draw: its count and strip start again with the numbers.
            state.g_intBallsDrawn = 0;
            state.intFinalBallSlot = 0;
            for (int i = 1; i <= 80; ++i)
                setNumber(i, m_pictures.strPrimaryPictures);
            m_screen.hideFinalBalls();
            showState();
            m_screen.letEventsRun();
        }
        break;
    case 3:
        state.fResults = false;
        state.fOpen = false;
        state.fClosed = false;
        state.fEditing = true;
        showState();
        break;
    case 4:
        if (!state.fEditing) {
            state.fResults = true;
            state.fOpen = false;
            state.fClosed = false;
            showState();
            state.intFinalBallSlot = 0;
        }
        break;
    default:
        showBox("Error");
    }
}

void BoardInterpreter::gameNumber(std::int16_t v)
{
    const std::string number = std::to_string(v);
    if (number == state.strGameNumber)
        return;
    const bool knowsAGame = !state.strGameNumber.empty() && state.strGameNumber != "0";
    if ((state.fOpen || state.fClosed) && knowsAGame && hasLeft(number)) {
        // A board selling or drawing a game keeps it when told the number of a game it has left:
        // the console names the last completed game again after its verification (with the
        // repeats of its draw) also once the boards were cleared for the next game, and a board
        // connected again hears it again from the relay; the game on sale or being drawn would
        // otherwise give way to a game already drawn.
        logLine("game " + number + " passed over: the board has left it, it sells game " + state.strGameNumber);
        return;
    }
    if (knowsAGame) {
        std::erase(m_gamesLeft, state.strGameNumber);
        m_gamesLeft.push_back(state.strGameNumber);
        if (m_gamesLeft.size() > kGamesLeftKept)
            m_gamesLeft.pop_front();
    }
    std::erase(m_gamesLeft, number);
    state.strGameNumber = number;
    // A board selling a game shows its new number at once (a board started again, told the game by
    // the relay); a board drawing or showing results keeps the number of those balls until its
    // next state says otherwise.
    if (state.fOpen && !state.fClosed && !state.fEditing && !state.fResults)
        showState();
}

bool BoardInterpreter::hasLeft(const std::string &game) const
{
    return std::find(m_gamesLeft.begin(), m_gamesLeft.end(), game) != m_gamesLeft.end();
}

void BoardInterpreter::startAtGame(const std::string &game, const std::string &lastCompleted)
{
    state.strGameNumber = game;
    m_gamesLeft.clear();
    if (!lastCompleted.empty() && lastCompleted != game)
        m_gamesLeft.push_back(lastCompleted);
}

void BoardInterpreter::gameClock(const std::string &field1)
{
    // Balls still to be shown belong to the game closed before this clock: the board stays on their
    // draw until they are shown, and leaves the state to a text under way that has not acted yet.
    const bool ballsToShow = m_textsUnderWay > 0 || !m_waiting.empty();
    if (!state.fResults && !state.fOpen && !ballsToShow) {
        state.fOpen = true;
        state.fClosed = false;
        state.fEditing = false;
        showState();
    }
    const std::string clock = field1 == "~" ? "" : field1;
    if (clock == kDayEndedCaption)
        logState(clock);
    m_screen.setClockCaption(clock);
    m_screen.setClockAlignment(ClockAlignment::Centre);
    m_screen.setFinalClockCaption(clock);
    m_screen.letEventsRun();
}

void BoardInterpreter::showDrawUnderWay(const std::string &draw)
{
    state.fOpen = false;
    state.fClosed = true;
    state.fEditing = false;
    state.fResults = false;
    try {
        for (const std::string &ball : split(draw, ',', m_settings.intBallsDrawnPerGame)) {
            const int n = vb::CInt(vb::Val(ball));
            setNumber(n, m_pictures.strSecondaryPictures);
            setStrip(n);
            state.g_intBallsDrawn = checkedStep(state.g_intBallsDrawn, 1);
            logShownBall(ball);
        }
    } catch (const std::exception &) {
        // A ball that cannot be shown ends the marking; the balls before it stand, as a text's would.
    }
    showState();
}

void BoardInterpreter::postGame(std::int16_t v)
{
    if (v != 1) {
        m_screen.hideFinalBalls();
        return;
    }
    if (!state.fPostGameScreen)
        return;
    if (!m_screen.loadFinalBallPictures())
        fail("post-game pictures");
    m_screen.showFinalBalls();
}

void BoardInterpreter::closedStep()
{
    if (!state.fEditing && !state.fClosed) {
        state.fResults = false;
        state.fOpen = false;
        state.fClosed = true;
        showState();
    }
}

void BoardInterpreter::roundWindowStep(const std::string &ball, int place)
{
    if (m_settings.intAnimeCount != 0) {
        m_screen.animateBall(state.g_strBallPicture);
        state.g_intBallsDrawn = checkedStep(state.g_intBallsDrawn, 1);
        logShownBall(ball, place);
    } else {
        state.fBallShown = m_screen.displayBall(state.g_strBallPicture);
        if (state.fBallShown) {
            state.g_intBallsDrawn = checkedStep(state.g_intBallsDrawn, 1);
            logShownBall(ball, place);
        }
    }
    state.fBallShown = false;
    m_screen.hideBall();
    m_screen.setClockCaption("Balls Drawn: " + std::to_string(state.g_intBallsDrawn));
}

void BoardInterpreter::showState()
{
    m_screen.showBoardState();
    // The captions as ShowBoardState leaves them: a later state's words overwrite an earlier one's.
    const char *word = state.fResults ? "Results" : state.fEditing ? "Editing Game" : state.fClosed ? "Closed" : "Open";
    logState("Game " + state.strGameNumber + " " + word);
}

void BoardInterpreter::logState(std::string shows)
{
    if (shows == m_stateLogged)
        return;
    m_dataAccess.logReceivedData(m_settings.strTerminalLocation, "STATE", shows, logTimeNow());
    m_stateLogged = std::move(shows);
}

void BoardInterpreter::logShownBall(const std::string &ball, int place)
{
    m_dataAccess.logReceivedData(m_settings.strTerminalLocation, "SHOWN",
                                 "Game " + state.strGameNumber + " ball " +
                                     std::to_string(place > 0 ? place : state.g_intBallsDrawn) + ": " + vb::Trim(ball),
                                 logTimeNow());
}

void BoardInterpreter::setNumber(int number, const std::array<std::string, 81> &table)
{
    if (number < 1 || number > 80)
        fail("ball outside the board");
    if (!m_screen.setNumberPicture(number, table[static_cast<std::size_t>(number)]))
        fail("picture not loaded");
}

void BoardInterpreter::setStrip(int ball)
{
    if (state.intFinalBallSlot < 0 || state.intFinalBallSlot > 19)
        fail("no such strip box");
    if (!m_screen.setStripPicture(state.intFinalBallSlot, stripPicture(std::to_string(ball))))
        fail("picture not loaded");
    state.intFinalBallSlot = checkedStep(state.intFinalBallSlot, 1);
}

std::string BoardInterpreter::splashPicture(const std::string &ball) const
{
    return m_settings.strSplashPath + vb::Trim(ball) + vb::Trim(m_settings.strFileType);
}

std::string BoardInterpreter::stripPicture(const std::string &ball) const
{
    return m_settings.strFinalPath + ball + ".gif";
}

void BoardInterpreter::ballDrawn(const std::vector<std::string> &fields)
{
    std::int16_t a = 0;
    std::vector<std::string> list;
    if (field(fields, 1) != "~") {
        a = value(fields, 1);
        list = split(field(fields, 3), ',', m_settings.intBallsDrawnPerGame);
    }
    // Outside an edit the text's count says how far the draw is. A board that has shown that many
    // balls already (the text came again: the relay's catch-up after its connection came back)
    // changes nothing, so its count never goes back nor a ball shows twice.
    const std::int16_t drawn = value(fields, 2);
    const int upTo = drawn > 0 ? drawn : state.g_intBallsDrawn + 1;
    if (!state.fEditing && upTo <= state.g_intBallsDrawn)
        return;
    closedStep();
    if (!state.fEditing)
        markMissedBalls(list, upTo - 1);
    // Outside an edit the ball comes from the list by this board's own count, now one short of the
    // text's, so the newest ball is the one that opens in the round window.
    const std::string ball = state.fEditing ? std::to_string(a) : entry(list, state.g_intBallsDrawn);
    state.g_strBallPicture = splashPicture(ball);
    roundWindowStep(ball);
    m_screen.setClockAlignment(ClockAlignment::Left);
    const int b = vb::CInt(vb::Val(entry(list, state.g_intBallsDrawn - 1)));
    setNumber(b, m_pictures.strSecondaryPictures);
    setStrip(b);
    core::PauseMs(m_settings.paced(250));
}

void BoardInterpreter::markMissedBalls(const std::vector<std::string> &list, int count)
{
    // A board behind the draw (started again during it, or a text lost) marks the balls it missed
    // at once, each in its strip box and its record, instead of opening each in the round window
    // one per new ball, which would leave it behind the draw to its end and into the next game.
    entry(list, count); // a count the list does not hold changes nothing
    while (state.g_intBallsDrawn < count) {
        const std::string &missed = entry(list, state.g_intBallsDrawn);
        const int n = vb::CInt(vb::Val(missed));
        setNumber(n, m_pictures.strSecondaryPictures);
        setStrip(n);
        state.g_intBallsDrawn = checkedStep(state.g_intBallsDrawn, 1);
        logShownBall(missed);
    }
}

void BoardInterpreter::noRead(const std::vector<std::string> &fields)
{
    const std::int16_t a = value(fields, 1);
    const std::int16_t p = value(fields, 2);
    const auto list = fields.size() > 3 ? split(fields[3], ',', m_settings.intBallsDrawnPerGame)
                                        : std::vector<std::string>{};
    // The draw so far, this ball in it: a board that has shown as many balls (the relay's catch-up
    // after the board started during the draw) changes nothing, so no ball is counted twice.
    if (!state.fEditing && !list.empty() && static_cast<int>(list.size()) <= state.g_intBallsDrawn)
        return;
    closedStep();
    // A position the blower could not read is typed after the balls read behind it: the ball takes
    // its own place in the strip and the record, and the balls behind it move along one box.
    const bool earlierPlace = p >= 1 && p <= state.g_intBallsDrawn && p <= static_cast<int>(list.size()) &&
                              vb::Val(list[static_cast<std::size_t>(p - 1)]) == a;
    state.g_strBallPicture = splashPicture(std::to_string(a));
    roundWindowStep(std::to_string(a), earlierPlace ? p : 0);
    setNumber(a, m_pictures.strSecondaryPictures);
    if (earlierPlace) {
        state.intFinalBallSlot = static_cast<std::int16_t>(p - 1);
        for (std::size_t i = static_cast<std::size_t>(p - 1); i < list.size(); ++i)
            setStrip(vb::CInt(vb::Val(list[i])));
    } else {
        setStrip(a);
    }
    core::PauseMs(m_settings.paced(250));
    m_screen.showNoRead(std::to_string(a), ordinalWord(p));
    m_screen.letEventsRun();
}

void BoardInterpreter::lastBalls(const std::vector<std::string> &fields)
{
    field(fields, 2);
    std::string game;
    const auto list = split(m_dataAccess.getFinalBallDraw(&game), ',');
    // A text that carries the draw it is about, and finds another as the last game's in the
    // database, came before the location moved on (a board a game behind runs it late): it is
    // passed over rather than shown as the draw of the game that has since closed.
    if (fields.size() > 3 && fields[3] != "~" && !sameBalls(split(fields[3], ','), list)) {
        logLine("last game's draw passed over: the text's draw is no longer the last game's");
        return;
    }
    // The text is about the last completed game. A board that has been cleared for a later game
    // (the game number it shows is another) passes it over: the last game's balls are not shown
    // again as if they were being drawn, nor its results under the next game's number. A board
    // that knows no game yet (just started) shows it under its own number.
    if (!game.empty()) {
        if (state.strGameNumber.empty() || state.strGameNumber == "0") {
            state.strGameNumber = game;
        } else if (state.strGameNumber != game) {
            logLine("last game's draw passed over: it is game " + game + ", the board shows game " +
                    state.strGameNumber);
            return;
        }
    }
    // The round window catches up the balls of a draw the board was showing. A board between two
    // games (cleared, or just started) shows the draw as results: its numbers, not its balls one by
    // one as if they were being drawn.
    const bool betweenGames = !state.fClosed && !state.fEditing && state.g_intBallsDrawn == 0;
    for (int i = 0; i < static_cast<int>(list.size()); ++i) {
        if (m_settings.replaysDrawSlowly())
            core::WaitSecs(vb::CLng(m_settings.dblBallDrawDelaySecs));
        const int n = vb::CInt(vb::Val(list[static_cast<std::size_t>(i)]));
        setNumber(n, i == 19 ? m_pictures.strLastPictures : m_pictures.strSecondaryPictures);
        if (betweenGames) {
            setStrip(n);
            continue;
        }
        if (i == state.g_intBallsDrawn) {
            state.g_strBallPicture = splashPicture(list[static_cast<std::size_t>(i)]);
            state.fBallShown = m_screen.displayBall(state.g_strBallPicture);
            core::PauseMs(m_settings.paced(500));
            if (state.fBallShown) {
                state.g_intBallsDrawn = static_cast<std::int16_t>(i + 1);
                logShownBall(list[static_cast<std::size_t>(i)]);
                setStrip(n);
                core::PauseMs(m_settings.paced(500));
            }
        }
    }
    if (betweenGames)
        state.g_intBallsDrawn = static_cast<std::int16_t>(list.size());
    m_screen.setClockCaption("Balls Drawn " + std::to_string(state.g_intBallsDrawn));
    m_screen.setClockAlignment(ClockAlignment::Left);
    setNumber(vb::CInt(vb::Val(entry(list, 19))), m_pictures.strLastPictures);
    if (!state.fEditing) {
        state.fResults = true;
        state.fOpen = false;
        state.fClosed = false;
        showState();
        state.intFinalBallSlot = 0;
    }
}

void BoardInterpreter::markWithdrawn(const std::vector<std::string> &fields)
{
    const std::int16_t a = value(fields, 1);
    field(fields, 2);
    setNumber(a, m_pictures.strXPictures);
    state.g_intBallsDrawn = checkedStep(state.g_intBallsDrawn, -1);
}

void BoardInterpreter::lastBall(const std::vector<std::string> &fields)
{
    const std::int16_t a = value(fields, 1);
    field(fields, 2);
    setNumber(a, m_pictures.strLastPictures);
}

void BoardInterpreter::withdrawn(const std::vector<std::string> &fields)
{
    closedStep();
    state.intFinalBallSlot = checkedStep(state.intFinalBallSlot, -1);
    value(fields, 1);
    value(fields, 2);
    field(fields, 3);
    m_screen.setClockCaption("Drawn: " + field(fields, 2));
    m_screen.setClockAlignment(ClockAlignment::Left);
}

} // namespace ballboard
