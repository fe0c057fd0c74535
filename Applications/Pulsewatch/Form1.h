#pragma once

#include <QWidget>

#include <array>
#include <optional>
#include <string>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace pulsewatch {

class WatchedProgram;

// The Admin Shell: an administrator starts a program (the browser, Tapedeck or any command line),
// asks whether its screen answers, and ends it. It works on the launcher's watched program, so
// what it starts or ends is what the launcher watches. Each step is taken only while the session
// its log-on opened at the server is open (idle or old past the site's limits, it is not): an
// ended one says so and closes the Admin Shell, to be logged on to again. Quit ends the session.
class Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Form1(WatchedProgram &watched, QWidget *parent = nullptr);

    // The VCR program "Tape Deck" starts: the installed one (tests name another).
    void setTapedeckProgram(std::string commandLine) { m_tapedeckProgram = std::move(commandLine); }
    // The server that checked the log-on and keeps its session (empty: this process).
    void setSessionServer(std::string server) { m_server = std::move(server); }

    QGroupBox *fraStart;
    std::array<QRadioButton *, 3> optApp; // browser, Tape Deck, Other
    QLabel *lblpath;
    QLineEdit *txtpath;
    QPushButton *cmdStart;
    QPushButton *cmdCheck;
    QPushButton *cmdStop;
    QPushButton *cmdQuit;

public slots:
    void Form_Load();
    void optApp_Click(int Index);
    void cmdStart_Click();
    void cmdCheck_Click();
    void cmdStop_Click();
    void cmdQuit_Click();
    void Form_Unload();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    int chosenOption() const;
    // Whether the log-on's session is open at the server; an ended one is said and closes the form.
    bool sessionOpen();

    WatchedProgram &m_watched;
    std::string m_tapedeckProgram;
    std::optional<std::string> m_server; // none: opened without a log-on's server (tests)
};

} // namespace pulsewatch
