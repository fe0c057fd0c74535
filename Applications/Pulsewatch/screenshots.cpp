// Renders the forms of Pulsewatch and Tapedeck to PNG files, on the site in $KENO_HOME:
//   utilities_screenshots [--check] OUTPUT_FOLDER
// A caption that a reader cannot read whole is printed as a line; --check makes it a failure.

#include "Form1.h"
#include "frmLogin.h"
#include "frmMain.h"

#include <Tapedeck/frmVCR.h>
#include <ui/MsgBox.h>
#include <testsupport/ScreenText.h>
#include <ui/ScreenFonts.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>

#include <iostream>

namespace {

int g_faults = 0;

bool save(QWidget &form, const QString &folder)
{
    form.show();
    QApplication::processEvents();
    for (const auto &faults : {testsupport::screenTextFaults(form, form.objectName()),
                               testsupport::screenSizeFaults(form, form.objectName())})
        for (const std::string &fault : faults) {
            std::cout << "unreadable: " << fault << "\n";
            ++g_faults;
        }
    const QString file = QDir(folder).filePath(form.objectName() + ".png");
    if (!form.grab().save(file)) {
        std::cerr << "utilities_screenshots: cannot write " << file.toStdString() << "\n";
        return false;
    }
    std::cout << file.toStdString() << "\n";
    form.hide();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Pulsewatch");
    platform::useScreenFonts();
    const bool check = argc == 3 && std::string(argv[1]) == "--check";
    if (argc != 2 && !check) {
        std::cerr << "usage: utilities_screenshots [--check] OUTPUT_FOLDER\n";
        return 2;
    }
    const QString folder = QDir(QString::fromLocal8Bit(argv[argc - 1])).absolutePath();
    QDir().mkpath(folder);
    platform::ScriptedUi boxes; // the screens as they stand, without a station's start-up boxes

    pulsewatch::frmMain launcher;
    bool saved = save(launcher, folder);

    pulsewatch::frmLogin login([](const std::string &) {}, {});
    login.txtUserName->setText("admin");
    login.txtPassword->setText("2468");
    saved = save(login, folder) && saved;

    pulsewatch::Form1 shell(launcher.watched());
    shell.Form_Load();
    saved = save(shell, folder) && saved;

    tapedeck::frmVCR vcr;
    vcr.lblGL->setText("MAIN");
    tapedeck::DeckReplies replies; // the deck's status replies, as the window shows them
    replies.append(std::string("\x01\x01\x01\x00\x05\x01\x01\x01\x02\x05", 10));
    vcr.lblDisplay->setText(QString::fromStdString(replies.shown()));
    vcr.lstStatus->addItem("VCR is not REC 12/12/2026 7:14:02 PM");
    vcr.lstStatus->addItem("VCR is REC 12/12/2026 7:14:06 PM");
    saved = save(vcr, folder) && saved;
    return saved && !(check && g_faults > 0) ? 0 : 1;
}
