/*
 * Common behaviour for the administration screens, with free helpers that read and set their Qt
 * controls. A derived screen passes a handler's work to trapped, which turns a raised ComError
 * into a message box and a false result, leaving the number and text in the two error fields.
 * Navigation opens the next screen before closing this one.
 */
#include "AdminScreen.h"

#include <core/ConsoleSession.h>
#include <core/Globals.h>
#include <core/StrictNumber.h>
#include <core/frmMainMenu.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace administration {

namespace {
// Twips of the two-monitor placement, at 15 twips to a pixel.
constexpr int kTwoMonitorWidth = 12085 / 15;
} // namespace

void AdminScreen::placeWindow()
{
    if (core::g_intNumOfMonitors == 2) {
        setWindowState(Qt::WindowNoState);
        // 12085 / 15 is an integer division, so the width is 805 pixels.
        setGeometry(0, 0, kTwoMonitorWidth, 768);
    } else {
        setWindowState(Qt::WindowMaximized);
    }
}

bool AdminScreen::trapped(const std::function<void()> &work)
{
    // Cleared on each run, so that an earlier failure is not still in the fields after a success.
    lngErrNumber = 0;
    strErrDescription.clear();
    try {
        work();
        return true;
    } catch (const platform::ComError &error) {
        lngErrNumber = error.number();
        strErrDescription = error.description();
    }
    // Reached only after a catch; an error numbered 0 shows no box, yet the result is still false.
    if (lngErrNumber != 0)
        platform::MsgBox(vb::Str(static_cast<long long>(lngErrNumber)) + " " + strErrDescription);
    return false;
}

bool AdminScreen::numericId(const std::string &text, QWidget *focus)
{
    const auto number = core::strictNumber(text);
    if (number && number->type() == platform::Variant::Type::Integer)
        return true;
    platform::MsgBox("The id must be numeric.");
    if (focus && focus->isVisible())
        focus->setFocus();
    return false;
}

void AdminScreen::goGameManager()
{
    core::ShowGameManager();
    close();
}

void AdminScreen::goWriterStation()
{
    core::ReturnToWriterStation();
    close();
}

void AdminScreen::exitProgram()
{
    // The screen closes only when LogOutAndEnd returns true; a false result or a raised error
    // leaves it open.
    trapped([this] {
        if (core::LogOutAndEnd())
            close();
    });
}

QPushButton *AdminScreen::touchButton(const char *name, const char *caption)
{
    auto *button = new QPushButton(QString::fromUtf8(caption), this);
    button->setObjectName(name);
    button->setMinimumSize(120, 56);
    return button;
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
    return box->checkState() == Qt::Checked;
}

void selectByCode(QComboBox *box, const std::string &code)
{
    box->setCurrentIndex(-1);
    if (code.empty())
        return;
    for (int i = 0; i < box->count(); ++i) {
        const std::string item = box->itemText(i).toStdString();
        // The blank belongs to the prefix: code "1" matches "1 Main" but not "10 Main". The first
        // match wins.
        if (item == code || item.rfind(code + " ", 0) == 0) {
            box->setCurrentIndex(i);
            return;
        }
    }
}

} // namespace administration
