#pragma once

#include <QDialog>

#include <array>
#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace gamemanager {

// The fifteen marquee lines the display boards scroll. On a master station lines 1 to 5 are the
// SYSTEM lines every location shows; lines 6 to 15 (every line elsewhere) are the display location's
// own, the location this station's BallBoard.ini names under [Marquee] TerminalLocation.
class frmMarquis : public QDialog {
    Q_OBJECT
public:
    static constexpr int kLines = 15;
    static constexpr int kSystemLines = 5;

    explicit frmMarquis(QWidget *parent = nullptr);

    static void Show();
    static frmMarquis *loaded();

    QLabel *lblMarquee;
    QGroupBox *fraMarquee, *Frame1, *Frame2;
    std::array<QLineEdit *, kLines> txtMarquee1{};
    std::array<QCheckBox *, kLines> chkActive{};
    std::array<QLabel *, kLines> lblMarqueeTxt{};
    QPushButton *cmdMarquee, *cmdGameManager, *cmdExit;

    const std::string &displayLocation() const { return m_location; }

public slots:
    void Form_Load();
    void cmdMarquee_Click();
    void cmdGameManager_Click();
    void cmdExit_Click();

private:
    bool master() const;
    // Where line i (1 to 15) is stored.
    std::string locationOf(int line) const;

    std::string m_location;
};

} // namespace gamemanager
