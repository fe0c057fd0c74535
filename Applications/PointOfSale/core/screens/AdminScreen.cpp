/*
 * Gives administration screens their window placement, touch-sized controls, navigation and error
 * display. The navigation slots hand over to the session functions and then close the screen; Exit
 * runs through trapped, which turns a raised ComError into a message box and keeps its number and
 * text in the members. The free functions at the end read controls as std::string or bool and
 * select a combo box item by its leading code.
 */
#include "AdminScreen.h"

#include "ConsoleSession.h"
#include "Globals.h"
#include <core/data/StrictNumber.h>
#include "frmMainMenu.h"

#include <component/ComError.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace core {

namespace {
// The two-monitor placement's 12085 twips, at 15 twips to a pixel.
constexpr int kTwoMonitorTwips = 12085 / 15;

// The box and the row of a tick box or option button, as large as a touch button's finger needs;
// the gap keeps the caption clear of the box.
template <typename Box>
Box *touchBox(QWidget *parent, const char *name, const char *caption, const char *type)
{
    // The type text must be the Qt class name of Box: it becomes the style sheet's selector, and
    // under another name the 40-pixel indicator and the spacing would not apply.
    auto *box = new Box(QString::fromUtf8(caption), parent);
    box->setObjectName(name);
    box->setStyleSheet(QString("%1 { spacing: 12px; } %1::indicator { width: 40px; height: 40px; }").arg(type));
    box->setMinimumHeight(56);
    return box;
}
} // namespace

AdminScreen::AdminScreen(TwoMonitorPlacement placement, QWidget *parent)
    : QWidget(parent)
    , m_placement(placement)
{
}

void AdminScreen::placeWindow()
{
    if (g_intNumOfMonitors != 2) {
        setWindowState(Qt::WindowMaximized);
        return;
    }
    setWindowState(Qt::WindowNoState);
    // The integer division gives 805 pixels: the left column is 805 by 768, while the other
    // placement moves the window to y = 805 and leaves its size alone.
    if (m_placement == TwoMonitorPlacement::LeftColumn)
        setGeometry(0, 0, kTwoMonitorTwips, 768);
    else
        move(0, kTwoMonitorTwips);
}

void AdminScreen::addNavigation(QBoxLayout *row)
{
    cmdGameManager = addButton(row, "cmdGameManager", "Game Manager");
    cmdWriterStation = addButton(row, "cmdWriterStation", "Writer Station");
    cmdExit = addButton(row, "cmdExit", "Exit");
    connect(cmdGameManager, &QPushButton::clicked, this, &AdminScreen::cmdGameManager_Click);
    connect(cmdWriterStation, &QPushButton::clicked, this, &AdminScreen::cmdWriterStation_Click);
    connect(cmdExit, &QPushButton::clicked, this, &AdminScreen::cmdExit_Click);
}

QPushButton *AdminScreen::touchButton(const char *name, const char *caption)
{
    auto *button = new QPushButton(QString::fromUtf8(caption), this);
    button->setObjectName(name);
    button->setMinimumSize(120, 56);
    return button;
}

QPushButton *AdminScreen::addButton(QBoxLayout *row, const char *name, const char *caption)
{
    QPushButton *button = touchButton(name, caption);
    row->addWidget(button);
    return button;
}

QCheckBox *AdminScreen::touchCheckBox(QWidget *parent, const char *name, const char *caption)
{
    return touchBox<QCheckBox>(parent, name, caption, "QCheckBox");
}

QRadioButton *AdminScreen::touchOptionButton(QWidget *parent, const char *name, const char *caption)
{
    return touchBox<QRadioButton>(parent, name, caption, "QRadioButton");
}

void AdminScreen::cmdGameManager_Click()
{
    ShowGameManager();
    close();
}

void AdminScreen::cmdWriterStation_Click()
{
    // Unlike the way to the game manager, this ends the console session, which puts back the
    // security level it started from.
    ReturnToWriterStation();
    close();
}

void AdminScreen::cmdExit_Click()
{
    // The screen stays open both when the log-out answers false and when it raises a ComError.
    trapped([this] {
        if (LogOutAndEnd())
            close();
    });
}

bool AdminScreen::trapped(const std::function<void()> &work)
{
    // Cleared first, so that an earlier failure is not taken for this one's. Exceptions other than
    // ComError pass through to the caller.
    lngErrNumber = 0;
    strErrDescription.clear();
    try {
        work();
        return true;
    } catch (const platform::ComError &error) {
        showError(error);
    }
    return false;
}

void AdminScreen::showError(const platform::ComError &error)
{
    lngErrNumber = error.number();
    strErrDescription = error.description();
    if (lngErrNumber != 0)
        platform::MsgBox(vb::Str(lngErrNumber) + " " + strErrDescription);
}

bool AdminScreen::numericId(const std::string &text, QWidget *focus)
{
    if (wholeNumber(text))
        return true;
    platform::MsgBox("The id must be numeric.");
    if (focus && focus->isVisible())
        focus->setFocus();
    return false;
}

std::string textOf(const QLineEdit *box)
{
    return box->text().toStdString();
}

std::string textOf(const QComboBox *box)
{
    return box->currentText().toStdString();
}

bool checked(const QCheckBox *box)
{
    // A partially checked box counts as not checked.
    return box->checkState() == Qt::Checked;
}

void selectByCode(QComboBox *box, const std::string &code)
{
    box->setCurrentIndex(-1);
    if (code.empty())
        return;
    for (int i = 0; i < box->count(); ++i) {
        const std::string item = box->itemText(i).toStdString();
        // The added blank keeps code "1" from picking "12 Main" while "1 Main" matches; the first
        // match wins.
        if (item == code || item.rfind(code + " ", 0) == 0) {
            box->setCurrentIndex(i);
            return;
        }
    }
}

} // namespace core
