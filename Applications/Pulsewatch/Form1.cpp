#include "Form1.h"

#include "LauncherSettings.h"
#include "WatchedProgram.h"

#include <core/KenoHome.h>
#include <core/rules/AdminShellLogOn.h>
#include <component/ComError.h>
#include <core/modINIRdWr.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <utility>

namespace pulsewatch {

namespace {

constexpr long kPermissionDenied = 70;

// What a program that cannot be started reports.
constexpr const char *kNotStarted = "File not found";

std::string browserSetting(const char *key, const char *defaultValue)
{
    return core::ReadIniValue(core::iniFile().string(), "Pulsewatch", key, defaultValue);
}

} // namespace

Form1::Form1(WatchedProgram &watched, QWidget *parent)
    : QWidget(parent, Qt::Window), m_watched(watched), m_tapedeckProgram(installedProgram("Tapedeck/Tapedeck"))
{
    setObjectName("Form1");
    setWindowTitle("Admin Shell");
    setAttribute(Qt::WA_DeleteOnClose);
    setStyleSheet("QWidget { font-size: 20pt; }");

    fraStart = new QGroupBox("Start Application", this);
    auto *options = new QVBoxLayout(fraStart);
    const char *captions[] = {"Internet Explorer", "Tape Deck", "Other"};
    for (int i = 0; i < 3; ++i) {
        optApp[i] = new QRadioButton(captions[i], fraStart);
        optApp[i]->setMinimumHeight(56);
        options->addWidget(optApp[i]);
        connect(optApp[i], &QRadioButton::clicked, this, [this, i] { optApp_Click(i); });
    }
    lblpath = new QLabel("Path:", this);
    txtpath = new QLineEdit(this);
    txtpath->setMinimumHeight(60);
    cmdStart = new QPushButton("Start Application", this);
    cmdCheck = new QPushButton("Check Status", this);
    cmdStop = new QPushButton("Kill Application", this);
    cmdQuit = new QPushButton("Quit", this);
    for (QPushButton *button : {cmdStart, cmdCheck, cmdStop, cmdQuit})
        button->setMinimumSize(240, 80);

    auto *layout = new QGridLayout(this);
    layout->addWidget(fraStart, 0, 0, 1, 2);
    layout->addWidget(lblpath, 1, 0);
    layout->addWidget(txtpath, 1, 1);
    layout->addWidget(cmdStart, 2, 0);
    layout->addWidget(cmdCheck, 2, 1);
    layout->addWidget(cmdStop, 3, 0);
    layout->addWidget(cmdQuit, 3, 1);
    resize(640, 560);

    connect(cmdStart, &QPushButton::clicked, this, &Form1::cmdStart_Click);
    connect(cmdCheck, &QPushButton::clicked, this, &Form1::cmdCheck_Click);
    connect(cmdStop, &QPushButton::clicked, this, &Form1::cmdStop_Click);
    connect(cmdQuit, &QPushButton::clicked, this, &Form1::cmdQuit_Click);
}

void Form1::Form_Load()
{
    optApp[0]->setChecked(true);
    optApp_Click(0);
}

void Form1::optApp_Click(int Index)
{
    txtpath->setEnabled(Index != 0);
    lblpath->setEnabled(Index != 0);
}

int Form1::chosenOption() const
{
    for (int i = 0; i < 3; ++i) {
        if (optApp[i]->isChecked())
            return i;
    }
    return 0;
}

bool Form1::sessionOpen()
{
    if (!m_server)
        return true;
    try {
        core::adminShellSessionAtServer(*m_server);
        return true;
    } catch (const platform::ComError &error) {
        platform::MsgBox(error.description());
        // Ended at the server: the Admin Shell is logged on to again. A server that did not answer
        // leaves the form as it is, its step not taken.
        if (error.number() == kPermissionDenied)
            close();
        return false;
    }
}

void Form1::cmdStart_Click()
{
    if (!sessionOpen())
        return;
    const int option = chosenOption();
    const std::string path = txtpath->text().toStdString();
    if (option == 2 && vb::Trim(path).empty()) {
        platform::MsgBox("Enter a path to the application to start.", platform::vbExclamation,
                         "Missing or Invalid Path");
        return;
    }
    if (option == 0) {
        // No public page from a casino station unless the site names one.
        if (!m_watched.startBrowser(browserSetting("BrowserCommand", "x-www-browser"),
                                    browserSetting("BrowserPage", "about:blank")))
            platform::MsgBox(kNotStarted);
        return;
    }
    // Tape Deck is always the installed VCR program: the path box is not read for it.
    if (!m_watched.start(option == 1 ? m_tapedeckProgram : path)) {
        platform::MsgBox(kNotStarted);
        return;
    }
    m_watched.search();
}

void Form1::cmdCheck_Click()
{
    if (!sessionOpen())
        return;
    if (!m_watched.watching())
        return;
    platform::MsgBox(m_watched.responding() ? "Responding" : "Not Responding", platform::vbInformation,
                     "Application Status");
}

void Form1::cmdStop_Click()
{
    if (!sessionOpen())
        return;
    // The launcher keeps watching it, so its next check shows the launcher.
    m_watched.killWatched();
}

void Form1::cmdQuit_Click()
{
    close();
}

void Form1::Form_Unload()
{
    m_watched.releaseBrowser();
    if (!m_server)
        return;
    // The session ends with the form, so that nobody takes a step on it from this station after.
    const std::string server = *std::exchange(m_server, std::nullopt);
    try {
        core::adminShellLogOffAtServer(server);
    } catch (const platform::ComError &error) {
        platform::MsgBox(error.description());
    }
}

void Form1::closeEvent(QCloseEvent *event)
{
    Form_Unload();
    event->accept();
}

} // namespace pulsewatch
