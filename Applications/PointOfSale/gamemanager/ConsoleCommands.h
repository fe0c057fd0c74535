#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The console's rules and commands without its widgets: which buttons a manager may use, the
// wagering switch with its messages, and the two commands of the hidden buttons.
namespace gamemanager {

// Automatic Ball Blower Controls, Game Configuration, Pay Tables and Terminal Configuration need a
// manager of level 400 or more.
bool seniorButtonsEnabled(std::int16_t securityLevel);
// Only the master station draws the balls.
bool ballDrawEnabled(const std::string &terminalType);

class ConsoleCommands {
public:
    // Wagering off (disable) or on through clsConfigOptions.Game_On_Off under the acting manager;
    // answers the messages to show in turn. Raises the configuration class's errors.
    std::vector<std::string> SwitchWagering(bool disable);

    // Every ball draw of the location replaced by game 1, terminal 1, started today, closed ("C"),
    // through Keno.GameRecords under the acting manager. Raises its errors.
    void InitializeBallDraw();

    // The monthly summary on the day-end server; its answer is not looked at.
    void MonthlySummary();
};

} // namespace gamemanager
