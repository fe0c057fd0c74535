#pragma once

#include "BoardPictures.h"
#include "Marquee.h"

#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <array>

namespace ballboard {

class clsDataAccess;

// The post-game screen: the last game's twenty balls in draw order, the game number over
// "Official Results", the site's marquee typed out across the middle, and the clock over "Until
// Next Game". Shown, it covers the board's main window: the screen the board fills, whichever
// monitor that is and whatever its size.
class frmFinalBalls : public QWidget {
    Q_OBJECT

public:
    static constexpr int kBoxes = 20;

    // mainGame is the main window's game label, copied at each marquee line.
    explicit frmFinalBalls(const QLabel *mainGame = nullptr, QWidget *parent = nullptr);

    // Applies the active theme and reads the marquee lines of 'SYSTEM' and the location, once;
    // what cannot be read leaves the design as it is (the data access has shown its box).
    void Form_Load(clsDataAccess &access, const std::string &marqueeLocation);
    bool isLoaded() const { return m_loaded; }

    void DoMessages();
    void Timer1_Timer();
    // The game whose balls the strip holds, as the board shows its number: the label says it from
    // now on, whatever the main window says by then (the next game, once the board is cleared).
    // Empty: the label copies the main window's game, as before any draw was loaded.
    void setResultsGame(const std::string &game);

    std::array<QLabel *, kBoxes> Picture1{};
    QLabel *lblGame;
    QLabel *lblClosed;
    QLabel *lblScroll;
    QWidget *picClock;
    QLabel *lblClock;
    QLabel *lblNxtGm;
    QTimer *Timer1;
    Marquee marquee;

    void setVisible(bool visible) override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyTheme(clsDataAccess &access);
    void showMarquee();

    void showGame();

    const QLabel *m_mainGame;
    std::string m_resultsGame;
    bool m_loaded = false;
    ScaledLayout m_layout;
};

} // namespace ballboard
