/*
 * Builds the outside keno board's frames and sends each one twice over: as bytes on the serial
 * port and as a KB message through the callback. Each Send or Resend call goes through build,
 * which reads the game, fills m_frame and hands it to SendKBToSerialBoard. writeRuns processes
 * events between repeats, so another build can start while a frame is still going out. m_sending
 * and m_waiting keep the two from mixing their bytes.
 */
#include "KenoBoardFrames.h"

#include "ConsoleState.h"

#include <core/data/ADOUtility.h>
#include <engine/GameRules.h>

#include <component/ComError.h>
#include <serial/SerialPort.h>
#include <vb/Conversions.h>

#include <QCoreApplication>

#include <cmath>

namespace balldraw {

namespace {

// Times each frame is written in a row.
constexpr int kRuns = 4;

std::string text(long long value)
{
    return vb::CStr(value);
}

} // namespace

std::string joinFrame(const KenoBoardFrame &frame)
{
    std::string joined;
    for (std::size_t i = 0; i < frame.size(); ++i) {
        if (i > 0)
            joined += ',';
        joined += frame[i];
    }
    return vb::Trim(joined);
}

std::array<int, 10> columnMasks(const std::string &drawString, int ballsPerGame)
{
    std::array<int, 10> masks{};
    // Balls become one mask per column, with a bit per row. Balls 1, 11 and 21 all fall in column
    // 0 and give 1 + 2 + 4 = 7; ball 80 is column 9, bit 7, or 128.
    const std::vector<std::string> pieces = engine::splitLimited(drawString, ',', ballsPerGame);
    const int last = static_cast<int>(pieces.size()) - 1;
    // With 20 balls a game, a string of two pieces has its second piece skipped whatever it holds,
    // so a partial draw must end in a comma to keep its last ball.
    for (int i = 0; i <= last; ++i) {
        // The piece after the final "," of a partly drawn game is empty, not a ball; a full draw's
        // last piece is its last ball.
        if (i == last && i != ballsPerGame - 1)
            continue;
        const double value = vb::Val(vb::Trim(pieces[static_cast<std::size_t>(i)]));
        // Anything but a whole number from 1 to 80 is dropped before it can index outside the ten
        // columns or shift past bit 7.
        if (value < 1 || value > 80 || value != std::floor(value))
            continue;
        const int ball = static_cast<int>(value);
        masks[static_cast<std::size_t>((ball - 1) % 10)] |= 1 << ((ball - 1) / 10);
    }
    return masks;
}

// gameLocation is called anew for each frame, so a frame uses the location that holds when it is
// built.
KenoBoardFrames::KenoBoardFrames(const ConsoleState &state, platform::SerialPort &board,
                                 std::function<std::string()> gameLocation,
                                 std::function<void(const std::string &)> sendBoardMessage)
    : m_state(state)
    , m_board(board)
    , m_gameLocation(std::move(gameLocation))
    , m_sendBoardMessage(std::move(sendBoardMessage))
{
}

void KenoBoardFrames::SendClosedGameNumberToBoard() { build(Variant::Closed); }
void KenoBoardFrames::SendNextGameNumberToBoard() { build(Variant::Next); }
void KenoBoardFrames::SendOpenGameNumberToBoard() { build(Variant::Open); }
void KenoBoardFrames::SendLastGameToBoard() { build(Variant::Last); }
void KenoBoardFrames::ResendLastGameToBoard() { build(Variant::Resend); }

// The variant picks the game, whether its draw is shown, and the values of slots 15 and 16.
// Leaving early sends nothing, though m_frame may already be partly overwritten.
void KenoBoardFrames::build(Variant variant)
{
    try {
        core::ADOUtility ado;
        const std::string location = m_gameLocation();
        m_frame[0] = "27";
        m_frame[1] = "11";
        // Only Open looks for an open game. Next also starts from the highest closed game and adds
        // one.
        const char *status = variant == Variant::Open ? "O" : "C";
        const platform::Recordset game = ado.OpenClientRecordSet(
            "SELECT MAX(ABSGAMENUMBER) AS X FROM KENO_BALL_DRAW where gamestatus = ? and gamelocation = ?",
            {std::string(status), location});
        // MAX gives one row holding null when no game matches, so the null test is the one that
        // catches an empty location.
        if (game.RecordCount() == 0 || game.field("x").isNull())
            return; // no such game at the location: nothing to show
        long absGame = vb::CLng(game.field("x"));
        if (variant == Variant::Next)
            absGame += 1;

        std::array<int, 10> masks{};
        if (variant == Variant::Last || variant == Variant::Resend) {
            const platform::Recordset draw = ado.OpenClientRecordSet(
                "SELECT BALLDRAWSTRING FROM KENO_BALL_DRAW WHERE ABSGAMENUMBER = ? and gamelocation = ?",
                {static_cast<long long>(absGame), location});
            if (draw.RecordCount() == 0 || draw.field("BALLDRAWSTRING").isNull())
                return;
            masks = columnMasks(vb::CStr(draw.field("BALLDRAWSTRING")), m_state.m_intBallsDrawnPerGame);
        }
        // Closed, Next and Open write ten zeros here, which removes the masks an earlier Last
        // frame left in m_frame.
        for (std::size_t k = 0; k < masks.size(); ++k)
            m_frame[2 + k] = text(masks[k]);

        long shown = engine::displayedNumber(absGame, m_state.m_intGameRange);
        // Next shows 1 where the displayed number comes out as 0; the other variants show the 0.
        if (variant == Variant::Next && shown == 0)
            shown = 1;
        const std::string digits = vb::Trim(text(shown));
        auto segment = [&](char c) {
            const int digit = c - '0';
            return text(digit >= 0 && digit <= 9 ? m_state.m_intSegmentCode[static_cast<std::size_t>(digit)] : 0);
        };
        // The number is placed from the left: first digit at 14, second at 13, third at 12.
        m_frame[14] = segment(digits[0]);
        // For 47, slot 14 holds the code of 4, slot 13 the code of 7 and slot 12 "0".
        m_frame[13] = digits.size() == 2 || digits.size() == 3 ? segment(digits[1]) : "0";
        m_frame[12] = digits.size() == 3 ? segment(digits[2]) : "0";

        m_frame[15] = variant == Variant::Resend ? "255" : "0";
        m_frame[16] = variant == Variant::Open || variant == Variant::Resend ? "0" : "255";
        m_frame[17] = "0";
        m_frame[18] = "31";

        // The text is taken before the serial write, because events handled during that write can
        // run build again and overwrite m_frame.
        const std::string joined = joinFrame(m_frame);
        SendKBToSerialBoard();
        m_sendBoardMessage(engine::boardMessage("KB", joined));
    } catch (const platform::ComError &) {
        // A builder ends quietly: the next frame (one per ball, one per clock step) follows soon.
    }
}

void KenoBoardFrames::SendKBToSerialBoard()
{
    // A call from inside a running send parks its frame and returns. There is room for one: if B
    // and then C arrive while A is going out, C replaces B and follows A.
    if (m_sending) {
        m_waiting = m_frame;
        return;
    }
    m_sending = true;
    // Sends from a copy, since a nested build may change m_frame while writeRuns is still reading.
    KenoBoardFrame current = m_frame;
    for (;;) {
        writeRuns(current);
        if (!m_waiting)
            break;
        // Copied out before the reset, which frees the place for a frame arriving during the next
        // write.
        current = *m_waiting;
        m_waiting.reset();
    }
    m_sending = false;
}

void KenoBoardFrames::writeRuns(const KenoBoardFrame &frame)
{
    for (int run = 0; run < kRuns; ++run) {
        for (const std::string &value : frame) {
            try {
                // A column mask is at most 255, so the cut to one byte loses nothing of it. The
                // try covers a single byte, so the rest are still attempted after a failure.
                m_board.writeByte(static_cast<unsigned char>(static_cast<int>(vb::Val(value)) & 0xFF));
            } catch (const platform::ComError &) {
                // A station without a keno board has this port closed: the byte is skipped.
            }
        }
        // Keeps the console responsive between runs; this is where a new frame can come in and be
        // parked.
        QCoreApplication::processEvents();
    }
}

} // namespace balldraw
