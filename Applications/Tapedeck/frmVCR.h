#pragma once

#include "DeckReplies.h"

#include <QWidget>

#include <memory>
#include <string>

class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

namespace core {
class clsVCR;
}
namespace platform {
class SerialPort;
}

namespace tapedeck {

// The VCR program's window: it drives the deck on the master station's serial line so that the
// draws the ball-draw console wants recorded are recorded, and tells the console whether the deck
// records (the location's keno_vcr row). Timer2 reads the should-record flag every 3 s from the
// start; once Start is pressed, Timer1 sends the deck its record pair or idle byte every 2 s, asks
// it for its state and writes VCRIsOn.
class frmVCR : public QWidget {
    Q_OBJECT
public:
    explicit frmVCR(QWidget *parent = nullptr);
    ~frmVCR() override;

    QLabel *lblGL;
    QLabel *lblDisplay;
    QListWidget *lstStatus;
    QPushButton *cmdStart;
    QPushButton *cmdStop;
    QPushButton *cmdClose;
    platform::SerialPort *MSComm1;
    QTimer *Timer1;
    QTimer *Timer2;

    const std::string &gameLocation() const { return m_location; }
    bool shouldRecord() const { return m_fShouldRecord; }
    const DeckReplies &replies() const { return m_replies; }
    bool hasFlagObject() const { return m_vcr != nullptr; }

public slots:
    void Form_Load();
    void cmdStart_Click();
    void cmdStop_Click();
    void cmdClose_Click();
    void Timer1_Timer();
    void Timer2_Timer();

    // The station's location from its keno_terminal_config row (and the server it names); "" after
    // the message when the station has none. Raises the database's failure.
    std::string GetGameLocation();
    // Asks the deck for its state up to three times; true as soon as a reply says it records.
    bool IsVCRRecording();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    struct TickInterrupted {};

    void runTick();
    void tickPause(int ms);
    std::string readWaiting();
    void showReplies();
    void sendStopByte();
    void finishStop();
    void finishClose();

    std::string m_location;
    std::string m_server; // the station row's server; empty: this program writes the flag itself
    DeckReplies m_replies;
    bool m_fShouldRecord = false;
    std::unique_ptr<core::clsVCR> m_vcr;
    bool m_tickRunning = false;
    bool m_stopPending = false;
    bool m_closePending = false;
    bool m_closing = false;
};

} // namespace tapedeck
