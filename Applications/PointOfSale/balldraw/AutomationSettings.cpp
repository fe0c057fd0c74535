/*
 * Checks the seconds and switches entered for automatic clearing, closing and starting, and turns
 * them into the values to save or into the first refusal, with the box it belongs to. The
 * functions share no state: the values from validateAutomation can be passed to
 * automationUnchanged, and the result code of a save to automationSaveMessage and automationSaved.
 */
#include "AutomationSettings.h"

#include <vb/Conversions.h>

#include <cmath>

namespace balldraw {

namespace {

// The largest std::int16_t, which keeps the cast in typedSeconds within range.
constexpr double kMaxSeconds = 32767;

std::string numericMessage(const char *what)
{
    return std::string("The seconds related to Automatic ") + what + " must be numeric and "
           + "must greater than or equal to zero.";
}

std::string minimumText(int minGameTimeOpen)
{
    return " minimum time between games.  The minimum seconds between games is " + vb::CStr(minGameTimeOpen) + ".";
}

// Whole seconds 0 to 32767 of a typed text (rounded half to even), or nothing.
std::optional<std::pair<double, std::int16_t>> typedSeconds(const std::string &text)
{
    // Checked before Val, which in Visual Basic reads a leading number and ignores what follows,
    // so "12a" would pass as 12.
    if (!vb::IsNumeric(text))
        return std::nullopt;
    const double value = vb::Val(vb::Trim(text));
    // Tested before rounding, so -0.4 is refused although it would round to zero.
    if (value < 0 || !std::isfinite(value))
        return std::nullopt;
    const double rounded = std::nearbyint(value); // the default rounding mode: half to even
    // Tested after rounding: 32767.4 becomes 32767 and passes, while 32767.5 becomes 32768 and is
    // refused.
    if (rounded > kMaxSeconds)
        return std::nullopt;
    // The unrounded value goes along for the limit checks. With a minimum of 20, a clear time of
    // 20.4 is refused although it would be saved as 20, and so is a start time of 19.6.
    return std::make_pair(value, static_cast<std::int16_t>(rounded));
}

} // namespace

std::variant<AutomationValues, AutomationRefusal> validateAutomation(const AutomationEntry &entry)
{
    // A step that is switched off keeps "0" and its text is not looked at, so unreadable text
    // there causes no refusal.
    AutomationValues values{"0", "0", "0", entry.autoBlower ? "1" : "2"};

    if (entry.autoBoardClear) {
        const auto clear = typedSeconds(entry.boardClearSeconds);
        if (!clear)
            return AutomationRefusal{AutomationField::BoardClear, numericMessage("Clearing of the Board")};
        if (clear->first > entry.minGameTimeOpen)
            return AutomationRefusal{AutomationField::BoardClear,
                                     "The Auto Clear time cannot be set to a value greater than the "
                                         + minimumText(entry.minGameTimeOpen)};
        values.boardClearSeconds = clear->second;
        values.boardClear = vb::CStr(clear->second);
    }
    // The close time is not compared with the minimum between games, unlike the clear time (at
    // most the minimum) and the start time (at least the minimum).
    if (entry.autoCloseBoard) {
        const auto close = typedSeconds(entry.closeBoardSeconds);
        if (!close)
            return AutomationRefusal{AutomationField::CloseBoard, numericMessage("Closing of the Board")};
        values.closeBoardSeconds = close->second;
        values.closeBoard = vb::CStr(close->second);
    }
    if (entry.autoStartGame) {
        const auto start = typedSeconds(entry.startGameSeconds);
        if (!start)
            return AutomationRefusal{AutomationField::StartGame, numericMessage("Starting of the Game")};
        if (start->first < entry.minGameTimeOpen)
            return AutomationRefusal{AutomationField::StartGame,
                                     "The Auto Start time cannot be set to a value less than the "
                                         + minimumText(entry.minGameTimeOpen)};
        values.startGameSeconds = start->second;
        values.startGame = vb::CStr(start->second);
    }
    // Comes after the close step so that it overrides a time accepted there.
    if (!entry.closeBoardShown) {
        // Nothing shows the close row, so nothing may keep a close time the manager cannot see.
        values.closeBoard = "0";
        values.closeBoardSeconds = 0;
    }
    return values;
}

std::string automationSaveMessage(std::int16_t result)
{
    switch (result) {
    case -1: return "Update Failed";
    case -2: return "Update successful.  Write to trans log failed.";
    case -3: return "No records for game found in database.";
    case -4: return "More than one record for location found in database.";
    default: return "Configuration Options have been updated.";
    }
}

bool automationUnchanged(const AutomationValues &values, const StoredAutomation &stored)
{
    // Only the stored text needs the numeric check, as the other side was made from numbers.
    // Stored text that is not a number counts as different, so the save goes ahead; "05" and "5"
    // count as the same.
    const auto same = [](const std::string &saved, const std::string &kept) {
        return vb::IsNumeric(kept) && vb::Val(saved) == vb::Val(kept);
    };
    return same(values.boardClear, stored.boardClear) && same(values.closeBoard, stored.closeBoard) &&
           same(values.startGame, stored.startGame) && (values.autoGame == "1") == stored.blower;
}

bool automationSaved(std::int16_t result)
{
    return result == 0 || result == -2;
}

} // namespace balldraw
