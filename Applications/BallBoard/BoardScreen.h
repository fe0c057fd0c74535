#pragma once

#include <string>

namespace ballboard {

enum class ClockAlignment { Left, Centre };

// What the message interpreter asks of the board's screen and its windows. The program's main
// form answers; tests answer with a recording screen. A picture that cannot be loaded answers
// false, which ends the text being interpreted.
class BoardScreen {
public:
    virtual ~BoardScreen() = default;

    // imgNumber(number), 1 to 80.
    virtual bool setNumberPicture(int number, const std::string &file) = 0;
    // frmFinalBalls.Picture1(slot), 0 to 19.
    virtual bool setStripPicture(int slot, const std::string &file) = 0;
    // Redraws the state labels and the game number from the board state.
    virtual void showBoardState() = 0;
    virtual void setClockCaption(const std::string &caption) = 0;
    virtual void setClockAlignment(ClockAlignment alignment) = 0;
    // frmFinalBalls.lblClock.
    virtual void setFinalClockCaption(const std::string &caption) = 0;

    virtual void showNoRead(const std::string &ballNumber, const std::string &ordinal) = 0;
    virtual void hideNoRead() = 0;
    virtual void showFinalBalls() = 0;
    virtual void hideFinalBalls() = 0;
    // Fills the post-game strip with the last completed game's balls; false on failure.
    virtual bool loadFinalBallPictures() = 0;

    // frmShowBall.DisplayImage: opens the round window on the picture; true once it was shown.
    virtual bool displayBall(const std::string &picture) = 0;
    virtual void hideBall() = 0;
    // Plays the draw animation, then shows the picture in the round window; returns when done.
    virtual void animateBall(const std::string &picture) = 0;

    // Hands a keno-board frame to the Vexa board.
    virtual void sendKeyboardFrame(const std::string &frame) = 0;
    // Lets pending events run once (texts, timers, connections may be handled inside).
    virtual void letEventsRun() = 0;
};

} // namespace ballboard
