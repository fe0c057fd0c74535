/*
 * Builds the messages for disabled wagering and for a game configuration with two rows or none,
 * each naming the game location exactly as it is passed in.
 */
#include "SettlementMessages.h"

namespace writer {

std::string wageringDisabledMessage(const std::string &gameLocation)
{
    return "Wagering has been disabled for game location " + gameLocation + " .";
}

std::string gameConfigTwoRowsMessage(const std::string &gameLocation)
{
    return "There are two records in keno_game_config with the game location identifier of " + gameLocation + ".";
}

std::string gameConfigNoRowMessage(const std::string &gameLocation)
{
    return "There are no records in keno_game_config with the  game location identifier of " + gameLocation + ".";
}

} // namespace writer
