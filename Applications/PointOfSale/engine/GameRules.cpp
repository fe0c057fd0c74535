/*
 * Helpers of the game engine that work from their arguments alone: they step game numbers modulo
 * GameRange + 1, build and split comma-separated draws, and pack a draw into the board's 19
 * values. The number functions share one modulo, which raises error 11 where the divisor would be
 * zero. kenoBoardFrame reads its draw through splitLimited and relies on the trailing comma that
 * drawString leaves on a partial draw.
 */
#include <engine/GameRules.h>

#include <core/rules/GameHours.h>

#include <vb/Conversions.h>

#include <component/ComError.h>

namespace engine {

namespace {

long modulo(long value, long gameRange, const char *source)
{
    if (gameRange + 1 == 0)
        throw platform::ComError(11, source, "Division by zero");
    return value % (gameRange + 1);
}

} // namespace

long displayedNumber(long absGameNumber, long gameRange)
{
    return modulo(absGameNumber, gameRange, "clsMain");
}

long nextGameNumber(long absGameNumber, long gameRange)
{
    // With a range of 999, game 999 is followed by 1001, because 1000 would show as 0.
    return modulo(absGameNumber, gameRange, "clsMain") == gameRange ? absGameNumber + 2 : absGameNumber + 1;
}

long previousGameNumber(long absGameNumber, long gameRange)
{
    // With a range of 999, game 1001 shows as 1 and steps back to 999.
    return modulo(absGameNumber, gameRange, "clsMain") == 1 ? absGameNumber - 2 : absGameNumber - 1;
}

std::string drawString(const std::vector<int> &balls, int lastSlot, int maxBallsDrawn)
{
    std::string text;
    for (int slot = 0; slot <= lastSlot && slot < static_cast<int>(balls.size()); ++slot) {
        // With maxBallsDrawn 3, the balls 5, 0, 7 give "5,0,7"; stopping at lastSlot 1 gives
        // "5,0,".
        if (slot < maxBallsDrawn - 1)
            text += vb::CStr(balls[slot]) + ",";
        else if (slot == maxBallsDrawn - 1 && balls[slot] != 0)
            text += vb::CStr(balls[slot]);
    }
    return text;
}

std::vector<std::string> splitLimited(const std::string &text, char separator, int limit)
{
    std::vector<std::string> pieces;
    if (text.empty())
        return pieces;
    std::size_t start = 0;
    while (true) {
        // The last allowed piece takes the rest unsplit: "1,2,3" with limit 2 gives "1" and "2,3".
        if (limit > 0 && static_cast<int>(pieces.size()) == limit - 1) {
            pieces.push_back(text.substr(start));
            break;
        }
        const std::size_t at = text.find(separator, start);
        if (at == std::string::npos) {
            pieces.push_back(text.substr(start));
            break;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    return pieces;
}

int minuteOfDay(const std::string &timeText)
{
    return core::gameHourMinute(timeText).value_or(-1);
}


std::array<int, 19> kenoBoardFrame(const std::string &draw, int ballsPerGame, long displayedGame)
{
    // Segment patterns of the digits 0 to 9 (bit 0 = segment a ... bit 6 = segment g).
    static constexpr int kSegments[10] = {63, 6, 91, 79, 102, 109, 124, 7, 127, 103};

    bool grid[8][10] = {};
    const auto parts = splitLimited(draw, ',', ballsPerGame);
    const int lastIndex = static_cast<int>(parts.size()) - 1;
    for (int i = 0; i <= lastIndex; ++i) {
        if (i >= lastIndex && i != ballsPerGame - 1)
            continue; // the empty piece after a partial draw's trailing ","
        const std::string piece = vb::Trim(parts[i]);
        if (piece.empty() || !vb::IsNumeric(piece))
            continue;
        // Comparing the number's text with the piece turns away forms such as "07" or "7.5".
        const int ball = static_cast<int>(vb::Val(piece));
        // A hole of an edit reads 0; it must not light ball 10's lamp.
        if (ball < 1 || ball > 80 || vb::CStr(ball) != piece)
            continue;
        // Ball 11 goes to row 1, column 1; ball 80 to row 7, column 0.
        grid[(ball - 1) / 10][ball % 10] = true;
    }

    std::array<int, 19> frame{};
    frame[0] = 18;
    frame[1] = 27;
    frame[2] = 11;
    for (int c = 0; c < 10; ++c) {
        // Columns are rotated so that balls ending in 1 come first, in frame[3], and those ending
        // in 0 last, in frame[12].
        const int column = (c + 1) % 10;
        int mask = 0;
        for (int row = 0; row < 8; ++row)
            if (grid[row][column])
                mask |= 1 << row;
        frame[c + 3] = mask;
    }
    std::string digits = vb::CStr(displayedGame < 0 ? -displayedGame : displayedGame);
    // Game 1234 shows as 234, with the 2 in frame[15] and the 4 in frame[13].
    if (digits.size() > 3)
        digits = digits.substr(digits.size() - 3);
    // Left-aligned from index 15; unused places stay blank (all segments off).
    for (std::size_t k = 0; k < digits.size(); ++k)
        frame[15 - k] = kSegments[digits[k] - '0'];
    frame[16] = 0;
    frame[17] = 255;
    frame[18] = 31;
    return frame;
}

std::string boardMessage(const std::string &code, const std::string &f1, const std::string &f2,
                         const std::string &f3)
{
    return code + ";" + f1 + ";" + f2 + ";" + f3 + "!";
}

} // namespace engine
