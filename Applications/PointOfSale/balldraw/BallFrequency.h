#pragma once

#include <component/CreateObject.h>

#include <array>
#include <memory>
#include <optional>
#include <string>

// How often each ball was drawn in the last N games of a location, and the scratch table
// keno_ball_frequency the printed report reads.
namespace balldraw {

inline constexpr const char *kBallFrequencyProgId = "Keno.BallFrequency";

struct BallCounts {
    std::array<long, 80> counts{}; // counts[b - 1]: full draws of the range holding ball b
    long games = 0;                // full draws counted
};

class BallFrequency {
public:
    // The number of games typed, when the text reads as a number.
    static std::optional<double> gamesAsked(const std::string &text);

    // The draw counts when it is a full draw: exactly 20 numbers 1 to 80 separated by ",". A draw
    // still under way, or one with an edit's hole (0) in it, is no draw to count.
    static bool countDraw(const std::string &drawString, std::array<long, 80> &counts);

    // Counts the location's full draws after its newest game less 1 less N (N rounded half to
    // even, as the station always has): the closed games of keno_ball_draw and the archived ones of
    // keno_ball_draw_hist. Nothing when the location has no game, or no game in that range.
    // Database failures raise ComError.
    static std::optional<BallCounts> count(const std::string &gameLocation, double gamesAsked);

    // Replaces the rows of keno_ball_frequency: balls 1 to 80 with their counts, row 81 with N. One
    // transaction (the caller's, where it runs one): the report never reads half a run. Database
    // failures raise ComError.
    static void writeTable(const BallCounts &counts, double gamesAsked);

    // The screen's Submit: counts the location's last N games and writes the table, in one
    // transaction. False when there was no game to count: the table stays as it was and nothing is
    // to be printed. On a site with a server the component host runs it for the writer logged on at
    // the station, so that no station's database account writes the table the report prints; a site
    // without one runs it in the station's own process.
    bool WriteBallFrequency(const std::string &pstrGameLocation, double gamesAsked,
                            const std::string &pstrTerminalNum, const std::string &pstrLogID);
};

void registerBallFrequency();

// The class on the station's server (g_strMTSServer): an empty name, or this machine's, makes it in
// this process.
std::shared_ptr<platform::ComObject> ballFrequencyAt(const std::string &server);

} // namespace balldraw
