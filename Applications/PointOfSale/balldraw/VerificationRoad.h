#pragma once

namespace balldraw {

// The three roads to a game's verification and where they differ. The sequence itself is one; each
// step that not every road takes asks its road here.
struct VerificationRoad {
    const char *name;
    bool disablesBallsFirst;         // the draw itself left the buttons enabled
    bool authorisedLogId;            // verify as the user who authorised, else as the console's operator
    bool resendsLastBall;            // after the reconnection; else the keno-board frame
    bool writesVcrEditMenuAndSocket; // VCR "N", the edit menu, the renewed board connections
    bool topTenAtEnd;                // else right after the big-win notices
    bool clearsAuthorisation;        // authorisation and edit cleared after the verification
    bool vgBeforeTimers;             // VG sent before the clock starts, else after
    bool clearEnabledAtEnd;          // a finished draw still on the board for the clock's clear
    bool memoryCheck;
};

// The operator's or the blower's draw (Ball_Draw), the random draw after a close, the random draw
// that completes a game at start-up.
inline constexpr VerificationRoad kRoadManual{"M", false, true, true, true, true, true, true, true, false};
inline constexpr VerificationRoad kRoadRandom{"R", true, false, true, false, false, false, false, false, true};
inline constexpr VerificationRoad kRoadOnLoad{"L", false, false, false, false, false, false, false, true, false};

} // namespace balldraw
