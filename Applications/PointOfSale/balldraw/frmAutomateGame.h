#pragma once

#include <QWidget>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace balldraw {

// The location's automation settings ("Automate Game"): the seconds before a game starts by itself
// and before the board clears, and whether the automated ball blower draws. Opened from the game
// manager console; the console takes the saved values at its next clock start, close and start-up.
class frmAutomateGame : public QWidget {
    Q_OBJECT
public:
    explicit frmAutomateGame(QWidget *parent = nullptr);

    static void Show();
    static frmAutomateGame *loaded();

    QLabel *lblTitle;
    QCheckBox *chkAutoStartGame;
    QLineEdit *txtAutoStartGame;
    QLabel *lblAutoStartGame;
    QCheckBox *chkAutoCloseBoard;   // the close row is hidden
    QLineEdit *txtAutoCloseBoard;
    QLabel *lblAutoCloseBoard;
    QCheckBox *chkAutoBoardClear;
    QLineEdit *txtAutoBoardClear;
    QLabel *lblAutoBoardClear;
    QCheckBox *chkAutoBlower;
    QLabel *lblAutoStartGameMessage;
    QLabel *lblAutoCloseBoardMessage;
    QLabel *lblAutoClearBoardMessager;
    QLabel *lblAutoBlowerMessage;
    QPushButton *cmdModify;
    QPushButton *cmdGameManager;
    QPushButton *cmdWriterStation;
    QPushButton *cmdExit;
    QFrame *Line1;

public slots:
    void Form_Load();
    void cmdModify_Click();
    void cmdGameManager_Click();
    void cmdWriterStation_Click();
    void cmdExit_Click();

private:
    void LoadAutomationSettings();
    void ClearSettingFields();
};

} // namespace balldraw
