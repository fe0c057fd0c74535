/*
 * Builds the common frame of the master-data screens and carries out their three navigation
 * buttons. The constructor stacks title, body and navigation row; a derived screen fills the body.
 * Each navigation handler calls into core first and then closes the screen, which also deletes it.
 */
#include "AdminScreen.h"

#include <component/ComError.h>
#include <core/ConsoleSession.h>
#include <core/Globals.h>
#include <core/frmMainMenu.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace masterdata {

namespace {

// Twips of the two-monitor placement, at 15 twips to a pixel.
constexpr int kSecondScreenTop = 12085 / 15;

} // namespace

AdminScreen::AdminScreen(const char *objectName, const char *caption, const char *title, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    // Makes close() delete the screen as well, so a pointer to it must not be kept past Unload().
    setAttribute(Qt::WA_DeleteOnClose);
    setStyleSheet("QPushButton { font-size: 14pt; min-width: 150px; min-height: 56px; }"
                  "QLineEdit, QComboBox { font-size: 14pt; min-height: 40px; }"
                  "QLabel, QCheckBox, QRadioButton { font-size: 13pt; }"
                  "QCheckBox::indicator, QRadioButton::indicator { width: 28px; height: 28px; }");
    auto *layout = new QVBoxLayout(this);
    auto *lblTitle = new QLabel(title, this);
    lblTitle->setObjectName("lblTitle");
    lblTitle->setAlignment(Qt::AlignCenter);
    lblTitle->setStyleSheet("font-family: 'MS Sans Serif'; font-size: 24pt; font-weight: bold;");
    layout->addWidget(lblTitle);
    m_body = new QVBoxLayout;
    // The stretch of 1 gives the body the spare height and keeps the navigation row at the foot.
    layout->addLayout(m_body, 1);
    auto *navigation = new QHBoxLayout;
    layout->addLayout(navigation);
    cmdGameManager = addButton(navigation, "cmdGameManager", "Game Manager");
    cmdWriterStation = addButton(navigation, "cmdWriterStation", "Writer Station");
    cmdExit = addButton(navigation, "cmdExit", "Exit");
    connect(cmdGameManager, &QPushButton::clicked, this, &AdminScreen::cmdGameManager_Click);
    connect(cmdWriterStation, &QPushButton::clicked, this, &AdminScreen::cmdWriterStation_Click);
    connect(cmdExit, &QPushButton::clicked, this, &AdminScreen::cmdExit_Click);
}

QPushButton *AdminScreen::addButton(QBoxLayout *row, const char *name, const char *caption)
{
    // The screen owns the button; the row only positions it, in the order of the calls.
    auto *button = new QPushButton(caption, this);
    button->setObjectName(name);
    row->addWidget(button);
    return button;
}

void AdminScreen::placeWindow()
{
    if (core::g_intNumOfMonitors == 2) {
        // Leaves the maximised state first, so that move() sets the position. The top is 805
        // pixels: 12085 / 15 is integer division and drops the fraction.
        setWindowState(Qt::WindowNoState);
        move(0, kSecondScreenTop);
    } else {
        setWindowState(Qt::WindowMaximized);
    }
}

void AdminScreen::showError(const platform::ComError &error)
{
    // Both fields are stored even for number 0, which shows no box.
    lngErrNumber = error.number();
    strErrDescription = error.description();
    if (lngErrNumber != 0)
        platform::MsgBox(vb::Str(lngErrNumber) + " " + strErrDescription);
}

void AdminScreen::Unload()
{
    close();
}

void AdminScreen::cmdGameManager_Click()
{
    core::ShowGameManager();
    Unload();
}

void AdminScreen::cmdWriterStation_Click()
{
    core::ReturnToWriterStation();
    Unload();
}

void AdminScreen::cmdExit_Click()
{
    // A false result keeps the screen open, so the operator can go on working.
    if (core::LogOutAndEnd())
        Unload();
}

} // namespace masterdata
