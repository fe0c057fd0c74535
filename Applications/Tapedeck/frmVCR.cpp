#include "frmVCR.h"

#include <clock/Clock.h>
#include <component/ComError.h>
#include <core/data/ADOUtility.h>
#include <core/KenoHome.h>
#include <core/StationAddress.h>
#include <core/Timing.h>
#include <core/data/clsVCR.h>
#include <core/modINIRdWr.h>
#include <serial/SerialPort.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

#include <QCloseEvent>
#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <chrono>

namespace tapedeck {

namespace {

// The deck's commands: one byte each.
constexpr unsigned char kStartByte = 246;
constexpr unsigned char kStopByte = 247;
constexpr unsigned char kRecordFirst = 250;
constexpr unsigned char kRecordSecond = 202;
constexpr unsigned char kIdleByte = 63;
constexpr unsigned char kStatusQuery = 215;

constexpr int kLoadPauseMs = 750;
constexpr int kButtonPauseMs = 500;
constexpr int kReplyPauseMs = 750;
constexpr int kStatusGapMs = 650;
constexpr int kStatusAttempts = 3;
constexpr int kMaxStatusLines = 20;

std::string statusTime()
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(platform::now().time_since_epoch()).count();
    return QDateTime::fromSecsSinceEpoch(seconds).toString("M/d/yyyy h:mm:ss AP").toStdString();
}

} // namespace

frmVCR::frmVCR(QWidget *parent) : QWidget(parent)
{
    setObjectName("frmVCR");
    setWindowTitle("VCR");
    setStyleSheet("QWidget { font-size: 20pt; } QListWidget { font-size: 16pt; }");

    lblGL = new QLabel(this);
    lblDisplay = new QLabel("lblDisplay", this);
    lblDisplay->setWordWrap(true);
    lstStatus = new QListWidget(this);
    cmdStart = new QPushButton("Start", this);
    cmdStop = new QPushButton("Stop", this);
    cmdClose = new QPushButton("Close", this);
    for (QPushButton *button : {cmdStart, cmdStop, cmdClose})
        button->setMinimumSize(180, 90);
    MSComm1 = new platform::SerialPort(this);
    Timer1 = new QTimer(this);
    Timer1->setInterval(2000);
    Timer2 = new QTimer(this);
    Timer2->setInterval(3000);

    auto *layout = new QGridLayout(this);
    layout->addWidget(lblGL, 0, 0, 1, 3);
    layout->addWidget(lblDisplay, 1, 0, 1, 3);
    layout->addWidget(lstStatus, 2, 0, 1, 3);
    layout->addWidget(cmdStart, 3, 0);
    layout->addWidget(cmdStop, 3, 1);
    layout->addWidget(cmdClose, 3, 2);
    layout->setRowStretch(2, 1);
    resize(800, 600);

    connect(cmdStart, &QPushButton::clicked, this, &frmVCR::cmdStart_Click);
    connect(cmdStop, &QPushButton::clicked, this, &frmVCR::cmdStop_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmVCR::cmdClose_Click);
    connect(Timer1, &QTimer::timeout, this, &frmVCR::Timer1_Timer);
    connect(Timer2, &QTimer::timeout, this, &frmVCR::Timer2_Timer);
}

frmVCR::~frmVCR() = default;

void frmVCR::Form_Load()
{
    cmdStop->setEnabled(false);
    Timer2->start();
    // Any failure ends the start-up where it happens; the window still opens, and the operator
    // sees why the deck is not driven.
    try {
        m_location = GetGameLocation();
        lblGL->setText(QString::fromStdString(m_location));

        // A device path is used as it stands; otherwise the port is a number (its leading digits).
        const std::string port = core::ReadIniValue(core::iniFile().string(), "General", "VCRPort", "1");
        if (port.find('/') != std::string::npos)
            MSComm1->setCommPort(port);
        else
            MSComm1->setCommPort(vb::CInt(vb::Val(port)));
        MSComm1->setSettings("19200,N,8,1");
        MSComm1->setPortOpen(true);

        core::PauseMs(kLoadPauseMs);
        MSComm1->writeByte(kStartByte);
        core::PauseMs(kLoadPauseMs);
        m_replies.append(readWaiting());
        showReplies();
        m_vcr = std::make_unique<core::clsVCR>(core::Deliverable::Tapedeck, [server = m_server] { return server; });
    } catch (const platform::ComError &error) {
        platform::MsgBox(error.description());
    }
}

std::string frmVCR::GetGameLocation()
{
    const std::string address = core::stationAddress();
    core::ADOUtility ado(core::Deliverable::Tapedeck);
    platform::Recordset rows =
        ado.OpenClientRecordSet("SELECT * FROM keno_terminal_config WHERE IPAddress = ?", {address});
    if (rows.RecordCount() == 0) {
        platform::MsgBox("Terminal Configuration not found for IP " + address + " Closing Ports");
        // The program goes on without a location: no keno_vcr row matches, so it never records.
        if (MSComm1->portOpen())
            MSComm1->setPortOpen(false);
        return {};
    }
    rows.MoveFirst();
    // Whether the deck records is written by the server the station's row names, which takes it only
    // from the location's master station; a site without one writes it here.
    const platform::Variant &server = rows.field("ProdMTSServer");
    m_server = server.isNull() ? std::string() : vb::Trim(vb::CStr(server));
    return vb::Trim(vb::CStr(rows.field("GameLocation")));
}

void frmVCR::cmdStart_Click()
{
    try {
        MSComm1->writeByte(kStartByte);
    } catch (const platform::ComError &) {
        // A port that did not open: the buttons still work, the deck hears nothing.
    }
    core::PauseMs(kButtonPauseMs);
    if (m_closing)
        return;
    try {
        m_replies.append(readWaiting());
    } catch (const platform::ComError &) {
    }
    showReplies();
    cmdStop->setEnabled(true);
    cmdStart->setEnabled(false);
    Timer1->start();
}

void frmVCR::cmdStop_Click()
{
    Timer1->stop();
    cmdStop->setEnabled(false);
    // A tick that waits on the deck ends at its next pause and then sends the stop byte, so the
    // deck never hears a stop between a tick's command and its reply.
    if (m_tickRunning) {
        m_stopPending = true;
        return;
    }
    finishStop();
}

void frmVCR::cmdClose_Click()
{
    if (m_closing)
        return;
    // No tick may start, or find the flag object gone, during the close's pause.
    Timer1->stop();
    Timer2->stop();
    m_vcr.reset();
    if (m_tickRunning) {
        m_closePending = true;
        return;
    }
    finishClose();
}

void frmVCR::closeEvent(QCloseEvent *event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    // Closing the window stops the deck as the Close button does.
    event->ignore();
    cmdClose_Click();
}

void frmVCR::sendStopByte()
{
    try {
        MSComm1->writeByte(kStopByte);
    } catch (const platform::ComError &) {
    }
    core::PauseMs(kButtonPauseMs);
    try {
        m_replies.append(readWaiting());
    } catch (const platform::ComError &) {
    }
    showReplies();
}

void frmVCR::finishStop()
{
    sendStopByte();
    cmdStart->setEnabled(true);
    cmdStop->setEnabled(false);
}

void frmVCR::finishClose()
{
    m_closing = true;
    sendStopByte();
    close();
    if (MSComm1->portOpen())
        MSComm1->setPortOpen(false);
}

void frmVCR::Timer2_Timer()
{
    if (!m_vcr)
        return;
    try {
        m_fShouldRecord = m_vcr->ShouldTheVCRBeOn(m_location);
    } catch (const platform::ComError &) {
        // A database outage keeps the last flag read; the next tick tries again.
    }
}

void frmVCR::Timer1_Timer()
{
    // A tick outlasts the 2 s interval while it waits on the deck. One coming due meanwhile is
    // skipped: two ticks taking turns on the one line would read each other's replies.
    if (m_tickRunning)
        return;
    m_tickRunning = true;
    try {
        runTick();
    } catch (const TickInterrupted &) {
    } catch (const platform::ComError &error) {
        platform::MsgBox(error.description());
    }
    m_tickRunning = false;
    if (m_closePending) {
        m_closePending = m_stopPending = false;
        finishClose();
    } else if (m_stopPending) {
        m_stopPending = false;
        finishStop();
    }
}

void frmVCR::runTick()
{
    if (m_fShouldRecord) {
        for (int pair = 0; pair < 2; ++pair) {
            for (const unsigned char command : {kRecordFirst, kRecordSecond}) {
                MSComm1->writeByte(command);
                tickPause(kReplyPauseMs);
                m_replies.replace(readWaiting());
                showReplies();
            }
        }
    } else {
        MSComm1->writeByte(kIdleByte);
    }
    const bool recording = IsVCRRecording();
    if (!m_vcr)
        throw platform::ComError(91, "frmVCR.Timer1_Timer", "Object variable or With block variable not set");
    m_vcr->updateVCRIsOnStatus(recording ? "Y" : "N", m_location);
    lstStatus->addItem(QString::fromStdString((recording ? "VCR is REC " : "VCR is not REC ") + statusTime()));
    if (lstStatus->count() > kMaxStatusLines)
        lstStatus->clear();
}

bool frmVCR::IsVCRRecording()
{
    try {
        for (int attempt = 0; attempt < kStatusAttempts; ++attempt) {
            MSComm1->writeByte(kStatusQuery);
            tickPause(kReplyPauseMs);
            // An attempt the deck did not answer says nothing: the last reply of a deck that has
            // since gone quiet (switched off, cable pulled) must not keep reading as recording.
            const std::string reply = readWaiting();
            m_replies.append(reply);
            const bool recording = !reply.empty() && m_replies.showsRecording();
            tickPause(kStatusGapMs);
            if (recording)
                return true;
        }
    } catch (const platform::ComError &error) {
        platform::MsgBox(error.description());
    }
    return false;
}

void frmVCR::tickPause(int ms)
{
    core::PauseMs(ms);
    if (m_tickRunning && (m_stopPending || m_closePending))
        throw TickInterrupted{};
}

std::string frmVCR::readWaiting()
{
    return MSComm1->readAll().toStdString();
}

void frmVCR::showReplies()
{
    lblDisplay->setText(QString::fromStdString(m_replies.shown()));
}

} // namespace tapedeck
