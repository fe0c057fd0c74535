#pragma once

#include "BoardInterpreter.h"
#include "BoardPictures.h"
#include "BoardLink.h"
#include "BoardScreen.h"
#include "BoardSettings.h"
#include "VexaSender.h"
#include "clsDataAccess.h"

#include <process/Process.h>

#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <array>
#include <memory>
#include <vector>

class QLockFile;

namespace ballboard {

class frmFinalBalls;
class frmNoRead;
class frmOptions;
class frmShowBall;

// The display board's main window: the 80 numbers, the game, its state and the clock. It is the
// screen the interpreter draws on; the rules live in the interpreter.
class frmKenoMain : public QWidget, public BoardScreen {
    Q_OBJECT

public:
    static constexpr int kTwipsPerPixel = 15;

    explicit frmKenoMain(QWidget *parent = nullptr);
    ~frmKenoMain() override;

    // Start-up; false when another copy runs (the program ends after the box).
    bool Form_Load();
    void Form_KeyPress(int &keyAscii);
    void Form_Unload();
    void ShowBoardState();
    void LoadFinalBallPictures();
    // The two diagnostics: the window's left and top edge in twips, in a box.
    void ShowLeftPosition();
    void ShowTopPosition();

    // The screen-mate, an outside animation program in ScreenMatePath, and its stop through the
    // killer beside it, given the screen-mate's process id. Nothing in the board calls them.
    static constexpr const char *kScreenMateProgram = "dinosm";
    static constexpr const char *kKillerProgram = "kill";
    void StartScreenMate();
    void StopScreenMate();
    platform::ProcessHandle screenMate() const { return m_screenMate; }

    // The post-game screen on timers (below): nothing arms them and they have no interval of
    // their own; a timer without an interval never fires.
    void tmrPostGameScreenStart_Timer();
    void tmrPostGameScreenShow_Timer();

    // The post-game screen, loaded (theme and marquee read) the first time it is used.
    frmFinalBalls &finalBallsForm();

    // BoardScreen.
    bool setNumberPicture(int number, const std::string &file) override;
    bool setStripPicture(int slot, const std::string &file) override;
    void showBoardState() override { ShowBoardState(); }
    void setClockCaption(const std::string &caption) override;
    void setClockAlignment(ClockAlignment alignment) override;
    void setFinalClockCaption(const std::string &caption) override;
    void showNoRead(const std::string &ballNumber, const std::string &ordinal) override;
    void hideNoRead() override;
    void showFinalBalls() override;
    void hideFinalBalls() override;
    bool loadFinalBallPictures() override;
    bool displayBall(const std::string &picture) override;
    void hideBall() override;
    void animateBall(const std::string &picture) override;
    void sendKeyboardFrame(const std::string &frame) override;
    void letEventsRun() override;

    std::array<QLabel *, 81> imgNumber{}; // 1 to 80
    QWidget *picTop;
    QWidget *picBottom;
    QLabel *lblGame;
    QLabel *lblClosed;
    QLabel *lblClock;
    QLabel *Picture1; // the animation viewport
    QTimer *tmrAnimationTimer;
    QTimer *tmrPostGameScreenStart;
    QTimer *tmrPostGameScreenShow;

    std::unique_ptr<frmShowBall> showBall;
    std::unique_ptr<frmFinalBalls> finalBalls;
    std::unique_ptr<frmNoRead> noRead;
    std::unique_ptr<frmOptions> options;

    BoardSettings settings;
    PictureTables pictures;
    std::unique_ptr<clsDataAccess> oDataAccess;
    std::unique_ptr<BoardInterpreter> interpreter;
    std::unique_ptr<BoardLink> link;
    VexaSender vexa;

public slots:
    void tmrAnimationTimer_Timer();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refuseSecondCopy();
    void loadAnimationStrips();
    void applyTheme(clsDataAccess &access);

    std::unique_ptr<QLockFile> m_instanceLock;
    platform::ProcessHandle m_screenMate;
    std::vector<std::vector<QPixmap>> m_strips; // Picture2 to Picture8: frames of each strip
    int intAnimationFrame = 0;
    int intAnimationStrip = 0;
    std::string m_animatedBall;
    bool m_unloaded = false;
    ScaledLayout m_layout;
};

} // namespace ballboard
