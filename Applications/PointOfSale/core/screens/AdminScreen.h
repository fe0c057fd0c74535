#pragma once

#include <QWidget>

#include <functional>
#include <string>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace platform {
class ComError;
}

namespace core {

// What the screens the game manager's console opens share (station and account administration,
// pay tables, wager types, locations, customers): where the window goes, the three navigation
// buttons (Game Manager, Writer Station, Exit) and the box that shows a trapped failure. A screen
// lays out its own controls and puts the navigation buttons where its layout wants them.
class AdminScreen : public QWidget {
    Q_OBJECT
public:
    // Where the window goes on a station with two monitors; with any other count it is maximised.
    enum class TwoMonitorPlacement {
        LeftColumn,   // left 0, 12085 twips wide: the station and account screens
        SecondScreen, // left 0, top 12085 twips, on the second screen: the master-data screens
    };

    explicit AdminScreen(TwoMonitorPlacement placement, QWidget *parent = nullptr);

    // Made by addNavigation.
    QPushButton *cmdGameManager = nullptr, *cmdWriterStation = nullptr, *cmdExit = nullptr;

    void placeWindow();

    // A finger-sized tick box: its box as large as Automate Game's, its row as tall as a touch
    // button, so that a finger on the box or its caption ticks it. Open to the console's dialogs,
    // which are no administration screens but are tapped on the same station.
    static QCheckBox *touchCheckBox(QWidget *parent, const char *name, const char *caption);
    // An option button of the same size, for a screen's choice of one of several modes.
    static QRadioButton *touchOptionButton(QWidget *parent, const char *name, const char *caption);

public slots:
    // The console, the writer station, or log-out and the end of the program. The first two and a
    // log-out that ends the program close the screen.
    void cmdGameManager_Click();
    void cmdWriterStation_Click();
    void cmdExit_Click();

protected:
    // Makes the three navigation buttons at the end of row.
    void addNavigation(QBoxLayout *row);
    // A finger-sized button; addButton also puts it at the end of row.
    QPushButton *touchButton(const char *name, const char *caption);
    QPushButton *addButton(QBoxLayout *row, const char *name, const char *caption);

    // Runs a handler; a raised error is kept and shown by showError. False when it raised.
    bool trapped(const std::function<void()> &work);
    // Keeps the error and shows its number (a blank before one that is not negative), a blank and
    // its description; an error numbered 0 is kept but not shown.
    void showError(const platform::ComError &error);
    // A typed id must be a whole number before any call; otherwise the box says so. The focus goes
    // to the control.
    bool numericId(const std::string &text, QWidget *focus);

    long lngErrNumber = 0;
    std::string strErrDescription;

private:
    TwoMonitorPlacement m_placement;
};

// Text helpers for the controls.
std::string textOf(const QLineEdit *box);
std::string textOf(const QComboBox *box);
bool checked(const QCheckBox *box);
// Selects the item that is the code or starts with it and a blank (nothing when empty or not listed).
void selectByCode(QComboBox *box, const std::string &code);

} // namespace core
