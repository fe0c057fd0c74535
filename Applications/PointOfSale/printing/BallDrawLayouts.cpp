/*
 * Reads a stored ball draw from keno_ball_draw, marks each drawn ball on a board with its place in
 * the draw, and prints that board with a footer as an EPL2 or DPL job. printBallDraw ties the
 * steps together: it fetches into a fresh array, stops on a nonzero result, and otherwise hands
 * the array to the layout for the station's language. Both the fetch and the layouts can refuse
 * because of the game clock, and a forcePrint of "Y" lifts those refusals. Messages gather in the
 * order they arise and go back to the caller.
 */
#include "BallDrawLayouts.h"

#include "Layout_p.h"

#include <component/ComError.h>
#include <component/Recordset.h>
#include <core/data/Query.h>
#include <core/rules/StampOffset.h>
#include <core/Timing.h>
#include <vb/Conversions.h>

#include <cmath>

namespace printing {

namespace {

constexpr long kInvalidUseOfNull = 94;

// The clock shows "0m:ss". Refused in its last ten seconds; an empty clock (no clock message yet)
// is unknown, not the end of a game, and refuses nothing.
bool clockRefuses(const std::string &clockText, const std::string &forcePrint, Messages &messages)
{
    // A text of blanks counts as an empty clock here, before any digit is looked at.
    if (forcePrint == "Y" || vb::Trim(clockText).empty())
        return false;
    const auto part = [&](std::size_t from, std::size_t length) {
        // substr() throws when the start lies past the end, so a clock text that is too short
        // yields an empty part. Empty or non-numeric parts count as 0, which leans towards
        // refusing.
        const std::string text = from < clockText.size() ? clockText.substr(from, length) : std::string();
        return vb::IsNumeric(text) ? vb::Val(text) : 0.0;
    };
    // In "04:59" index 1 holds the minute, 4, and indexes 3 and 4 the seconds, 59. "00:09" gives 0
    // and 9 and is refused; "00:10" passes.
    const double minutes = part(1, 1);
    const double seconds = part(3, 2);
    if (minutes != 0 || seconds >= 10)
        return false;
    messages.push_back("Cannot generate a ball draw under a minute to game time.");
    return true;
}

// The game-status answers that forbid a ball draw, with their messages; 0 when none does.
int statusRefuses(const BallDrawContext &context, Messages &messages)
{
    // Calling an empty std::function would throw, so a context without a status source counts as
    // status 0 and refuses nothing.
    const int status = context.gameStatus ? context.gameStatus() : 0;
    switch (status) {
    case -3: messages.push_back("Unknown error - call system administrator"); break;
    case -2:
        messages.push_back("There is no record in the KENO_BDRAWPARAM2 table for location " + context.gameLocation +
                           ".");
        break;
    case -1:
        messages.push_back("There is more than one record in the KENO_BDRAWPARAM2 table for location " +
                           context.gameLocation + ".");
        break;
    case 1:
        messages.push_back("There is a game in progress.  Cannot generate a ball draw, while a game is in progress.");
        break;
    // Answers not listed above permit the draw and come back as 0, so callers need only test for
    // nonzero.
    default: return 0;
    }
    return status;
}

// Shared by both array types, which differ in what must happen before the marks are written. That
// difference comes in as prepare, run only after the clock and status checks, so a refused fetch
// leaves the caller's array untouched.
template <typename Array>
int fetch(Array &array, const std::string &gameNumber, const std::string &forcePrint, const BallDrawContext &context,
          Messages &messages, const std::function<void()> &prepare)
{
    if (clockRefuses(context.clockText, forcePrint, messages))
        return kBallDrawClockRefused;
    try {
        if (forcePrint != "Y") {
            if (const int status = statusRefuses(context, messages))
                return status;
        }
        prepare();
        // The keypad's text is a game number and nothing else: bound, never pasted into the query.
        // A number with a fraction names no game; rounding it would print another game's draw.
        const platform::Variant typed(vb::Trim(gameNumber));
        const double exact = vb::CDbl(typed);
        if (exact != std::trunc(exact))
            return kBallDrawNoDraw;
        const long game = vb::CLng(typed);
        // A number the game range gave twice: the game finished last, by the moment its finish
        // names (the hour the change back from daylight saving repeats by its offset); a game not
        // finished yet after those.
        core::Query query;
        const std::string finished =
            core::utcDateTimeSql(query.dialect(), "t_stamp_finish", "t_stamp_finish_offset");
        // "is null" sorts as 0 before 1, so finished games come first, the latest at the top, and
        // only the first row is read. With one number finished at 10:00 and 14:00 and once still
        // open, the 14:00 draw is used.
        auto draws = query.QryGenericSQL("select BallDrawString from keno_ball_draw "
                                         "where GameLocation = ? and GameNumber = ? "
                                         "order by (" + finished + " is null), " + finished + " desc, "
                                         "t_stamp_finish desc",
                                         {vb::Trim(context.gameLocation), game});
        // No message is added here, which tells this result apart from game status -1: that has
        // the same value but comes with its text.
        if (draws.RecordCount() == 0)
            return kBallDrawNoDraw;
        draws.MoveFirst();
        const platform::Variant drawString = draws.field("BallDrawString");
        // Thrown inside the try, so the caller sees the message " 94 Invalid use of Null" and the
        // result kBallDrawFailed, not an exception.
        if (drawString.isNull())
            throw platform::ComError(kInvalidUseOfNull, "frmWriter", "Invalid use of Null");
        // Wipes the marks of an earlier draw so that they cannot mix with the new ones. From here
        // on a failure can leave the board partly marked, so an array must not be printed after a
        // nonzero result.
        for (int i = 0; i < context.numberOfBalls && i < int(array.size()); ++i)
            array[std::size_t(i)].Mark.clear();
        const auto balls = composition::splitLimited(vb::CStr(drawString), ',', context.ballsDrawnPerGame);
        // The mark is the place in the draw, the index is the ball: "17,3,80" puts "1" at index
        // 16, "2" at index 2 and "3" at index 79.
        for (std::size_t k = 0; k < balls.size() && int(k) < context.ballsDrawnPerGame; ++k) {
            const int ball = int(vb::Val(balls[k]));
            // An empty or non-numeric piece reads as 0 and is rejected here. The test against the
            // array's size keeps ball - 1 a valid index whatever the context says.
            if (ball < 1 || ball > context.numberOfBalls + 1 || ball > int(array.size()))
                throw platform::ComError(detail::kSubscriptOutOfRange, "frmWriter", "Subscript out of range");
            array[std::size_t(ball - 1)].Mark = plainInteger(long(k) + 1);
        }
        return 0;
    } catch (const platform::ComError &e) {
        // Only ComError becomes a message and a result code; other exceptions pass through to the
        // caller.
        messages.push_back(vb::Str(e.number()) + " " + e.description());
        return kBallDrawFailed;
    }
}

} // namespace

int PopulateEltronArrayBallDraw(EltronArray &array, const std::string &gameNumber, const std::string &forcePrint,
                                const BallDrawContext &context, Messages &messages)
{
    // Nothing is prepared for this language, so the caller must pass an array that already holds
    // its grid, as printBallDraw does with refresh_EltronArray.
    return fetch(array, gameNumber, forcePrint, context, messages, [] {});
}

int PopulateDataMaxArrayBallDraw(DataMaxArray &array, const std::string &gameNumber,
                                 const std::string &forcePrint, const BallDrawContext &context, Messages &messages)
{
    return fetch(array, gameNumber, forcePrint, context, messages,
                 [&] { array = refresh_DataMaxArraySpecial(context.numberOfBalls); });
}

PrintOutcome EltronPrintBallDraw(const StationSetup &station, const EltronArray &board, long gameNumber,
                                 const std::string &forcePrint, const BallDrawContext &context)
{
    PrintOutcome outcome;
    // Within printBallDraw the fetch has already accepted this same clock text, so the check
    // counts for callers that print a board directly.
    if (clockRefuses(context.clockText, forcePrint, outcome.messages))
        return outcome;
    Epl2Writer job;
    // The marks are printed just as the fetch wrote them; the callback passes each one through
    // unchanged.
    detail::eltronBoard(job, board, station.numberOfBalls, [](int, const std::string &mark) { return mark; });
    const Values values{{"game", plainInteger(gameNumber)}, {"stamp", currentDate() + " " + currentTime()}};
    // Neighbouring boxes share their edges (140, 280 and 420 across, 930 and 1110 down), so moving
    // one means moving the next. Names in braces must match the keys of values exactly, or the
    // field prints empty.
    static constexpr Epl2Record kFooter[] = {
        {"X0,840,1,140,930"},
        {"X140,840,1,280,930"},
        {"X280,840,1,420,930"},
        {"X420,840,1,700,930"},
        {"X0,930,1,700,1110"},
        {"X0,1110,1,280,1200"},
        {"X280,1110,1,700,1200"},
        {"A150,850,0,2,1,1,N,", "Game Number"},
        {"A190,910,0,3,1,1,N,", "{game}"},
        {"A430,850,0,3,1,1,N,", "Date & Time"},
        {"A430,910,0,3,1,1,N,", "{stamp}"},
        {"A530,1150,0,4,1,1,N,", "Ball Draw"},
    };
    job.write(kFooter, values);
    sendToTicketPrinter(job.finish());
    // Reached only when the job was submitted, since sendToTicketPrinter raises on failure.
    outcome.printed = true;
    return outcome;
}

PrintOutcome DataMaxPrintBallDraw(const StationSetup &station, const DataMaxArray &board, long gameNumber,
                                  const std::string &forcePrint, const BallDrawContext &context,
                                  int printerPaidDelayMs)
{
    PrintOutcome outcome;
    if (clockRefuses(context.clockText, forcePrint, outcome.messages))
        return outcome;
    // The verification of a game prints its draw whatever the engine's state, as on an Eltron station.
    if (forcePrint != "Y" && statusRefuses(context, outcome.messages) != 0)
        return outcome;
    DplWriter job;
    job.system("d");
    job.system("c0800");
    job.system("f000");
    // The settings before this go out ahead of the label; the records that follow are plain lines
    // without STX until the closing "G".
    job.system("L");
    job.line("PS");
    detail::dataMaxInverseBoard(job, board, station.numberOfBalls);
    // Base row of the footer. Its rows are offsets from it, except the casino name at 730, so
    // changing it shifts the block together. "Game " lands on 207 + 43 = 250 and is sent as
    // "1111000" + "0250" + "0010" + "Game ".
    constexpr int Y = 207;
    const Values values{{"game", plainInteger(gameNumber)},
                        {"date", currentDate()},
                        {"time", currentTime()},
                        {"casino", station.casinoName}};
    static constexpr DplRecord kFooter[] = {
        {"1X11000", Y, 6, "B070060001001"},
        {"H30"},
        {"1111000", Y + 43, 10, "Game "},
        {"1111000", Y + 28, 10, "Number "},
        {"1111000", Y + 5, 10, "{game}"},
        {"1X11000", Y, 75, "B140060001001"},
        {"1111000", Y + 43, 80, "Date & Time "},
        {"1111000", Y + 23, 80, "{date}"},
        {"1111000", Y + 5, 80, "{time}"},
        {"1X11000", Y, 215, "B140060001001"},
        {"1111000", Y + 43, 220, "Ball Draw "},
        {"1311000", 730, 90, "{casino}"},
        {"X"},
    };
    job.write(kFooter, values);
    job.system("G");
    sendToTicketPrinter(job.job());
    outcome.printed = true;
    // The pause follows the submission, so a refused or failed print does not wait. Zero or a
    // negative delay skips it.
    if (printerPaidDelayMs > 0)
        core::PauseMs(printerPaidDelayMs);
    return outcome;
}

PrintOutcome printBallDraw(Language language, const StationSetup &station, const BallDrawContext &context,
                           const std::string &gameNumber, const std::string &forcePrint, int printerPaidDelayMs)
{
    PrintOutcome outcome;
    const long game = long(vb::Val(gameNumber));
    if (language == Language::EPL2) {
        EltronArray board = refresh_EltronArray(station.numberOfBalls);
        // On a refusal the outcome goes back with printed still false and the fetch's messages
        // inside.
        if (PopulateEltronArrayBallDraw(board, gameNumber, forcePrint, context, outcome.messages) != 0)
            return outcome;
        PrintOutcome printed = EltronPrintBallDraw(station, board, game, forcePrint, context);
        // Inserted at the front so that the fetch's messages stay ahead of the layout's.
        printed.messages.insert(printed.messages.begin(), outcome.messages.begin(), outcome.messages.end());
        return printed;
    }
    // Needs no grid of its own: the fetch replaces the whole array before it writes the marks.
    DataMaxArray board;
    if (PopulateDataMaxArrayBallDraw(board, gameNumber, forcePrint, context, outcome.messages) != 0)
        return outcome;
    PrintOutcome printed = DataMaxPrintBallDraw(station, board, game, forcePrint, context, printerPaidDelayMs);
    printed.messages.insert(printed.messages.begin(), outcome.messages.begin(), outcome.messages.end());
    return printed;
}

} // namespace printing
