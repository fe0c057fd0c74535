#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

// The automation settings of a location as a game manager types them: the seconds before a game
// starts by itself, before the close sign, before the board clears, and whether the automated ball
// blower draws. The seconds go into 16-bit settings of the console, so they are whole seconds 0 to
// 32767.
namespace balldraw {

struct AutomationEntry {
    bool autoBoardClear = false;
    std::string boardClearSeconds;
    bool autoCloseBoard = false;
    std::string closeBoardSeconds;
    bool closeBoardShown = false; // the close row is hidden: its value is saved as 0
    bool autoStartGame = false;
    std::string startGameSeconds;
    bool autoBlower = false;
    int minGameTimeOpen = 0;      // the location's minimum seconds between games
};

// What is saved, as the configuration keeps it (seconds as text, "0" for a step switched off).
struct AutomationValues {
    std::string boardClear;
    std::string closeBoard;
    std::string startGame;
    std::string autoGame;        // "1" the automated blower draws, "2" it does not
    std::int16_t boardClearSeconds = 0;
    std::int16_t closeBoardSeconds = 0;
    std::int16_t startGameSeconds = 0;
};

enum class AutomationField { BoardClear, CloseBoard, StartGame };

struct AutomationRefusal {
    AutomationField field; // the box the focus goes to
    std::string message;
};

// The values to save, or the first refusal in the screen's order (clear, close, start).
std::variant<AutomationValues, AutomationRefusal> validateAutomation(const AutomationEntry &entry);

// The text of the save's result code: "Update Failed" (-1), ... "Configuration Options have been
// updated." for any other code.
std::string automationSaveMessage(std::int16_t result);

// The location's settings as stored: the seconds as their columns hold them, and whether the
// blower draws.
struct StoredAutomation {
    std::string boardClear;
    std::string closeBoard;
    std::string startGame;
    bool blower = false;
};

// Whether saving the values would store what is stored already (the seconds compared as numbers).
bool automationUnchanged(const AutomationValues &values, const StoredAutomation &stored);

// What the screen says when a save would change nothing, and so is not made.
inline constexpr const char *kAutomationUnchanged = "The settings are unchanged: nothing was saved.";

// Whether the save stored the settings, so the console may take them (0, and -2: stored, only its
// audit row failed).
bool automationSaved(std::int16_t result);

} // namespace balldraw
