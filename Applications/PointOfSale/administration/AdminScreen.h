#pragma once

#include <component/ComError.h>

#include <QWidget>

#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace administration {

// What the administration screens share: window placement, the error box of a trapped handler, the
// three navigation buttons and the reading of typed ids.
class AdminScreen : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    // Left 0 and the two-monitor width when the station has two monitors, else maximised.
    void placeWindow();
    // Runs a handler; a raised error is kept and shown as its number (a blank before one that is
    // not negative), a blank and its description. False when it raised.
    bool trapped(const std::function<void()> &work);
    // A typed id must be a whole number before any call; otherwise the box says so. The focus goes
    // to the control.
    bool numericId(const std::string &text, QWidget *focus);

    // Navigation: the console, the writer station, or log-out and the end of the program.
    void goGameManager();
    void goWriterStation();
    void exitProgram();

    QPushButton *touchButton(const char *name, const char *caption);

    long lngErrNumber = 0;
    std::string strErrDescription;
};

// Text helpers for the controls.
std::string textOf(const QLineEdit *box);
std::string textOf(const QComboBox *box);
bool checked(const QCheckBox *box);
// Selects the item that is the code or starts with it and a blank (nothing when empty or not listed).
void selectByCode(QComboBox *box, const std::string &code);

} // namespace administration
