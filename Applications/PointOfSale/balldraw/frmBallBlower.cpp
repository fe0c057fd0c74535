/*
 * Puts up the blower's command panel and turns each button into one frame written to the panel's
 * own serial port. One panel at a time is kept in a slot: instance() creates it and runs
 * Form_Load, which builds the frames and tries to open the port, and cmdClose_Click lets go of the
 * port and empties the slot. The buttons go through send(), which needs the frames from Form_Load.
 * PollBlowerDraw uses the same port for a whole draw, reading replies in a loop until the last
 * position arrives or the port fails.
 */
#include "frmBallBlower.h"

#include "StationDevices.h"

#include <core/screens/Globals.h>
#include <core/Timing.h>
#include <core/screens/frmMainMenu.h>

#include <clock/Clock.h>
#include <component/ComError.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace balldraw {

namespace {

// The pointer is a QPointer, so it reads as null once the panel is destroyed, whoever destroyed
// it.
QPointer<frmBallBlower> &panelSlot()
{
    static QPointer<frmBallBlower> slot;
    return slot;
}

QPushButton *button(const char *caption, const char *name, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setMinimumSize(380, 90);
    return b;
}

} // namespace

// Builds and wires the controls only; the port stays untouched until Form_Load, so a panel built
// directly has no frames to send.
frmBallBlower::frmBallBlower(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("frmBallBlower");
    setWindowTitle("AVK 2100PC");
    setStyleSheet("QWidget { font-size: 16pt; } QLabel#lblDisplay { font-size: 20pt; font-weight: bold; }");
    auto *layout = new QVBoxLayout(this);
    lblDisplay = new QLabel("Display", this);
    lblDisplay->setObjectName("lblDisplay");
    lblDisplay->setAlignment(Qt::AlignCenter);
    lblDisplay->setMinimumHeight(60);
    layout->addWidget(lblDisplay);

    auto *commands = new QGroupBox("AKV 2100PC Commands", this);
    auto *grid = new QGridLayout(commands);
    cmdDraw20 = button("Draw 20 Balls", "cmdDraw20", commands);
    cmdMoveAhead = button("Move Wheel Ahead 1 Position", "cmdMoveAhead", commands);
    cmdMoveBack = button("Move Wheel Back 1 Position", "cmdMoveBack", commands);
    cmdDumpWheel = button("Dump Wheel", "cmdDumpWheel", commands);
    cmdBlowerOn = button("Turn Blower On", "cmdBlowerOn", commands);
    cmdBlowerOff = button("Turn Blower Off", "cmdBlowerOff", commands);
    grid->addWidget(cmdDraw20, 0, 0);
    grid->addWidget(cmdMoveAhead, 1, 0);
    grid->addWidget(cmdMoveBack, 2, 0);
    grid->addWidget(cmdDumpWheel, 0, 1);
    grid->addWidget(cmdBlowerOn, 1, 1);
    grid->addWidget(cmdBlowerOff, 2, 1);
    cmdDraw20->setVisible(false);
    layout->addWidget(commands);

    auto *closing = new QGroupBox(this);
    auto *closingLayout = new QVBoxLayout(closing);
    cmdClose = button("Close", "cmdClose", closing);
    Command1 = button("Turn Blower Off", "Command1", closing);
    Command1->setVisible(false);
    closingLayout->addWidget(cmdClose, 0, Qt::AlignCenter);
    layout->addWidget(closing);

    connect(cmdDraw20, &QPushButton::clicked, this, &frmBallBlower::cmdDraw20_Click);
    connect(cmdMoveAhead, &QPushButton::clicked, this, &frmBallBlower::cmdMoveAhead_Click);
    connect(cmdMoveBack, &QPushButton::clicked, this, &frmBallBlower::cmdMoveBack_Click);
    connect(cmdDumpWheel, &QPushButton::clicked, this, &frmBallBlower::cmdDumpWheel_Click);
    connect(cmdBlowerOn, &QPushButton::clicked, this, &frmBallBlower::cmdBlowerOn_Click);
    connect(cmdBlowerOff, &QPushButton::clicked, this, &frmBallBlower::cmdBlowerOff_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmBallBlower::cmdClose_Click);
}

frmBallBlower::~frmBallBlower() = default;

frmBallBlower &frmBallBlower::instance()
{
    QPointer<frmBallBlower> &slot = panelSlot();
    if (!slot) {
        // The slot is filled before Form_Load runs, so loaded() already answers this panel while
        // its port is being opened.
        slot = new frmBallBlower;
        slot->setAttribute(Qt::WA_DeleteOnClose, false);
        slot->Form_Load();
    }
    return *slot;
}

frmBallBlower *frmBallBlower::loaded()
{
    return panelSlot().data();
}

void frmBallBlower::showModal()
{
    platform::ShowModal(instance());
}

// The frames come first because the power-up frame written below, and every button later, is taken
// from m_commands.
void frmBallBlower::Form_Load()
{
    // Every step runs whatever the one before did: a blower that is missing, or a port the
    // console's draw holds, must not keep the panel from opening.
    m_commands = BuildBlowerCommands();
    try {
        MSComm1.setCommPort(blowerPortSetting());
    } catch (const platform::ComError &) {
    }
    try {
        MSComm1.setSettings("9600,N,8,1");
    } catch (const platform::ComError &) {
    }
    try {
        MSComm1.setPortOpen(true);
    } catch (const platform::ComError &) {
    }
    try {
        MSComm1.write(QByteArray::fromStdString(m_commands.cPowerUpAcknowledgment));
    } catch (const platform::ComError &) {
    }
    // The name is shown even when the write failed, so after loading it does not prove that a
    // blower answered.
    lblDisplay->setText("cPowerUpAcknowledgment");
}

// The label changes only after the write went through, so on a failure it still names the last
// frame sent. The read drops whatever has arrived so far; nothing here looks at the reply.
void frmBallBlower::send(const std::string &frame, const char *name)
{
    try {
        MSComm1.write(QByteArray::fromStdString(frame));
        lblDisplay->setText(name);
        MSComm1.readAll();
    } catch (const platform::ComError &error) {
        // The port is closed (no blower, or the console's draw holds it): say so, the panel stays.
        core::showFailure(error.number(), error.description());
    }
}

void frmBallBlower::cmdMoveAhead_Click()
{
    send(m_commands.cMove_Wheel_To_Next_Position, "cMove_Wheel_To_Next_Position");
}

void frmBallBlower::cmdMoveBack_Click()
{
    send(m_commands.cReverse_Wheel_One_Position, "cReverse_Wheel_One_Position");
}

void frmBallBlower::cmdDumpWheel_Click()
{
    send(m_commands.cDump_Wheel, "cDump_Wheel");
}

void frmBallBlower::cmdBlowerOn_Click()
{
    send(m_commands.cStart_Blower_Motor, "cStart_Blower_Motor");
}

void frmBallBlower::cmdBlowerOff_Click()
{
    send(m_commands.cStop_Blower_Motor, "cStop_Blower_Motor");
}

void frmBallBlower::cmdClose_Click()
{
    try {
        MSComm1.setPortOpen(false);
    } catch (const platform::ComError &) {
        // Not open: nothing to close.
    }
    // deleteLater leaves the object alive until the event loop runs, so the slot is emptied by
    // hand; otherwise instance() could hand out the closing panel. A panel that is not the one in
    // the slot leaves it alone.
    if (panelSlot() == this)
        panelSlot() = nullptr;
    done(QDialog::Accepted);
    hide();
    // Deletion waits because this runs inside a click signal of a button that the panel owns.
    deleteLater();
}

// Blocks until the last position was read, the port is closed or a read or acknowledgement fails.
// If the opening send fails on a closed port, the first pass finds it closed and returns. Results
// stay in m_intBall by position, from 1; entry 0 is unused.
void frmBallBlower::PollBlowerDraw()
{
    m_intBall.fill(0);
    m_fNoReadLast = false;
    send(m_commands.cDraw_Identify_20_Balls, "cDraw_Identify_20_Balls");
    for (;;) {
        core::PauseMs(m_pollIntervalMs);
        std::string read;
        try {
            if (!MSComm1.portOpen())
                return; // closed under the draw: nothing more will come
            read = MSComm1.readAll().toStdString();
        } catch (const platform::ComError &) {
            return;
        }
        if (read.size() < 3)
            continue;
        const int position = static_cast<unsigned char>(read[2]);
        // Byte 2 holds the position and the balls follow from byte 3, so the newest ball is at
        // position + 2. Position 5 needs at least 8 bytes and its ball is byte 7. A shorter or
        // out-of-range reply is dropped, not kept for joining to the next read.
        if (position == 0 || position > kBlowerPositions || read.size() < static_cast<std::size_t>(position + 3))
            continue;
        // The reply after an unread ball gets no acknowledgement; the flag is cleared here, so the
        // skip lasts for one reply.
        if (m_fNoReadLast) {
            m_fNoReadLast = false;
        } else {
            try {
                MSComm1.write(QByteArray::fromStdString(blowerAcknowledgement(position)));
            } catch (const platform::ComError &) {
                return;
            }
            lblDisplay->setText(QString::fromStdString("g_cBallsDrawnAck " + vb::Str(position)));
        }
        const int ball = static_cast<unsigned char>(read[static_cast<std::size_t>(position + 2)]);
        m_intBall[static_cast<std::size_t>(position)] = static_cast<std::int16_t>(ball);
        // 99 marks a ball that was not read. The entry holds 99 while the message is up and 0
        // afterwards, so 0 in the result means no ball known for that position.
        if (ball == 99) {
            m_fNoReadLast = true;
            platform::MsgBox("No Read Position = " + vb::Str(position));
            m_intBall[static_cast<std::size_t>(position)] = 0;
        }
        if (position == kBlowerPositions) {
            platform::processEvents();
            return;
        }
    }
}

} // namespace balldraw
