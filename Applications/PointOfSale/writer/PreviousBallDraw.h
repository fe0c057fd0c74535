#pragma once

#include <optional>
#include <string>

// The checks before the writer prints an earlier game's ball draw, and the game it offers. No widgets.
namespace writer {

// The game clock "MM:SS" in its last ten seconds refuses; an empty clock (no clock message yet) is
// unknown and refuses nothing.
std::optional<std::string> ballDrawClockRefusal(const std::string &clockText);

// GetGameStatus's refusals (-1, -2, -3, 1 a draw in progress); 0 and any other value go on.
std::optional<std::string> gameStatusRefusal(int status, const std::string &gameLocation);

// GetGameNumber's refusals (-2 no open game, -1 two of them).
std::optional<std::string> openGameRefusal(long openGame, const std::string &gameLocation);

// The displayed number of the game before the open one (absolute number), skipping the number shown
// as 0, which is never played; 999 before game 1.
std::string previousGamePrefill(long openGame, int gameRange);

} // namespace writer
