/*
 * Decides whether what was typed on the keypad is acceptable and turns it into the numbers its
 * modes need. checkEntry sorts the entry by mode and applies the ticket, optional-number or plain
 * numeric test; the other checks apply the limits of one kind of entry. A check answers nothing
 * for an accepted entry, or a refusal with its message and whether the entry is emptied. The
 * functions keep no state and take limits as arguments, so callers pass in the current globals.
 */
#include "KeypadRules.h"

#include <core/data/ArgumentText.h>

#include <vb/Conversions.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace core {
namespace {

const char kNotNumeric[] = "The input is not a numeric value.  Please enter a numeric value.";

// The modes whose entry is a ticket serial; checkEntry sends these to checkTicketNumber instead of
// the plain numeric test. A new ticket mode has to be added here.
bool takesTicketNumber(int mode)
{
    switch (mode) {
    case kModeReplay:
    case kModeRecall:
    case kModeVoid:
    case kModeTicketCopy:
    case kModePay:
    case kModeAuthorize:
        return true;
    default:
        return false;
    }
}

template <typename Int>
std::optional<Int> fitting(double value)
{
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
    // The test must precede the cast, since converting a double that the integer type cannot hold
    // is undefined.
    if (!(value >= double(std::numeric_limits<Int>::min()) && value <= double(std::numeric_limits<Int>::max())))
        return std::nullopt;
    return static_cast<Int>(value);
}

} // namespace

int keypadMode(double calcMode)
{
    // The upper bound keeps the cast below in range, and the floor comparison refuses fractions:
    // 18 gives 18, while 18.5, -3 and NaN give -1.
    if (!(calcMode >= 0 && calcMode <= 1000) || std::floor(calcMode) != calcMode)
        return -1;
    return static_cast<int>(calcMode);
}

KeypadCheck checkTicketNumber(const std::string &input)
{
    // Also makes the substr(5) below valid and never empty.
    if (input.size() < 6)
        return KeypadRefusal{"The length of the ticket number must be at least 6 characters.  The first four must be "
                             "the terminal number, which should be followed by a space.  The sequence number should "
                             "immediately follow the space.",
                             false};
    // The character between the two parts is not looked at here: "0012-345" gets past this test as
    // "0012" and "345", and is refused below because its fifth character is no blank.
    if (!vb::IsNumeric(input.substr(0, 4)) || !vb::IsNumeric(input.substr(5)))
        return KeypadRefusal{kNotNumeric, true};
    const std::string trimmed = vb::Trim(input);
    const KeypadRefusal noBlank{"There must be one space between the terminal number and the ticket number.", false};
    // The length is tested again because trimming may have shortened the text, and trimmed[4]
    // needs five characters.
    if (trimmed.size() < 5 || trimmed[4] != ' ')
        return noBlank;
    // The servers take nothing but a serial's own form ("+12", "1.5" and a second blank pass the
    // numeric test above): refused here, with the message of what is wrong, rather than by the server.
    if (!isTicketSerial(trimmed)) {
        // Chooses the message: with digits and blanks alone the spacing is at fault, as in "0012
        // 12", and the entry stays for correction; any other character, as in "0012 +12", gives
        // the numeric message and empties the entry.
        const bool digitsAndBlanks = trimmed.find_first_not_of("0123456789 ") == std::string::npos;
        return digitsAndBlanks ? noBlank : KeypadRefusal{kNotNumeric, true};
    }
    return std::nullopt;
}

KeypadCheck checkEntry(double calcMode, const std::string &input)
{
    const int mode = keypadMode(calcMode);
    if (takesTicketNumber(mode))
        return checkTicketNumber(input);
    // Has to come before the numeric test, which would otherwise decide about the empty entry.
    if (mode == kModeQuickPickGroups && input.empty())
        return std::nullopt; // one group
    if (!vb::IsNumeric(input))
        return KeypadRefusal{kNotNumeric, true};
    return std::nullopt;
}

std::optional<std::int16_t> wholePart(std::string_view text)
{
    // Rounds down, not towards zero: "2.9" gives 2 and "-0.5" gives -1. "40000" does not fit and
    // gives nothing.
    return fitting<std::int16_t>(std::floor(vb::Val(text)));
}

std::optional<std::int16_t> roundedInteger(double value)
{
    // Rounds first and tests the range afterwards: 2.5 gives 2, 3.5 gives 4, and 32767.5 becomes
    // 32768 and gives nothing. The half-to-even result relies on the default floating-point
    // rounding mode.
    return fitting<std::int16_t>(std::nearbyint(value));
}

std::optional<std::int32_t> roundedLong(double value)
{
    return fitting<std::int32_t>(std::nearbyint(value));
}

KeypadRefusal numberOutOfRange(const std::string &input, long long lowest, long long highest)
{
    return {"The number " + input + " is out of range.  Please enter a number between " + vb::CStr(lowest) +
                " and " + vb::CStr(highest) + ".",
            true};
}

KeypadRefusal integerOutOfRange(const std::string &input)
{
    return numberOutOfRange(input, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max());
}

KeypadCheck checkNumberOfGames(int games, int maxGamesOnTicket)
{
    // A count equal to the limit is accepted.
    if (games > maxGamesOnTicket)
        return KeypadRefusal{"Number of games cannot exceed " + vb::CStr(maxGamesOnTicket) + ".", false};
    return std::nullopt;
}

KeypadCheck checkQuickPickCount(int count, int maxNumsInGroup)
{
    if (count > maxNumsInGroup)
        return KeypadRefusal{"You cannot select more than " + vb::CStr(maxNumsInGroup) + " numbers.", false};
    return std::nullopt;
}

KeypadCheck checkAutoDrawGames(const std::string &input)
{
    const double games = vb::Val(input);
    if (games == 1)
        return KeypadRefusal{"Cannot auto ball draw for one game.", false};
    if (!roundedInteger(games))
        return integerOutOfRange(vb::Trim(input));
    return std::nullopt;
}

KeypadCheck checkNoReadBall(const std::string &input, const std::array<int, 21> &blowerBalls, int noReadPosition,
                            int numberOfBalls)
{
    const double ball = vb::Val(input);
    // Stops after 20 entries because the array has 21 and the last one belongs to no blower
    // position.
    if (std::any_of(blowerBalls.begin(), blowerBalls.begin() + 20, [&](int reported) { return reported == ball; }))
        return KeypadRefusal{"Number " + input + " was already selected.  Please enter the correct ball for position " +
                                 vb::CStr(noReadPosition) + ".",
                             true};
    if (!(ball >= 1 && ball <= numberOfBalls))
        return KeypadRefusal{input + " is not a valid number.", true};
    return std::nullopt;
}

std::vector<int> ballDrawRange(int firstGame, int lastGame)
{
    std::vector<int> games;
    // With games 100 to 500 this yields 100 to 119; a last game below the first yields an empty
    // list.
    for (int game = firstGame; game <= lastGame && int(games.size()) < kMaxBallDrawsPerRange; ++game)
        games.push_back(game);
    return games;
}

std::string repeatedEntryPrompt(int mode)
{
    switch (mode) {
    case kModeReplay: return "Enter Serial Number of Ticket to be Replayed";
    case kModeVoid: return "Enter Serial Number of Ticket to be Voided";
    case kModePay: return "Enter Serial Number of Ticket to be Paid";
    default: return {};
    }
}

} // namespace core
