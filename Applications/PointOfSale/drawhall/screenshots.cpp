// Renders each form of drawhall to a PNG file, with sample input, on the site in $KENO_HOME:
//   drawhall_screenshots [--check] OUTPUT_FOLDER
// Each form is also read as a reader would: a caption cut by its control or the window, or two
// captions over each other, is printed as a line; --check makes any such line a failure.

#include <writer/frmWriter.h>

#include <balldraw/frmBallDraw.h>
#include <balldraw/frmVideoDisplay.h>
#include <composition/NumberGrid.h>

#include <QPushButton>

#include <core/screens/Globals.h>
#include <core/screens/frmChangePassword.h>
#include <core/screens/frmMainMenu.h>
#include <runtime/RuntimeFolder.h>
#include <ui/MsgBox.h>
#include <reports/ReportCatalog.h>
#include <reports/ReportEngine.h>
#include <core/rules/DrawerLines.h>
#include <gamemanager/frmChecks.h>
#include <gamemanager/frmCoupon.h>
#include <gamemanager/frmDrawerReport.h>
#include <gamemanager/frmDrawerReportDate.h>
#include <gamemanager/frmFill.h>
#include <gamemanager/frmGameManager.h>
#include <gamemanager/frmHandPayOrVoid.h>
#include <gamemanager/frmMarquis.h>
#include <gamemanager/frmUnclaimedTickets.h>
#include <administration/frmConfigOptions.h>
#include <administration/frmTerminal.h>
#include <administration/frmWriterModifications.h>
#include <reports/frmReports.h>
#include <balldraw/BallFrequency.h>
#include <balldraw/frmAutomateGame.h>
#include <balldraw/frmBallBlower.h>
#include <balldraw/frmBallFrequency.h>
#include <masterdata/frmCustomer.h>
#include <masterdata/frmLocation.h>
#include <masterdata/frmPayTableGrid.h>
#include <masterdata/frmWagerType.h>

#include <component/ComError.h>
#include <component/ComponentRegistry.h>
#include <core/security/CryptAll.h>
#include <testsupport/ScreenText.h>
#include <ui/ScreenFonts.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>

#include <iostream>

namespace {

// The ticket server's answers to one payment and one void, for the picture of the writer station
// after them: a 25.00 winner paid, and a two-game ticket voided before its games for 8.00.
struct SampleTicketServer {
    using V = platform::Variant;
    static std::string answer(const std::string &text)
    {
        core::CryptAll crypt;
        return crypt.Encrypt(text, core::g_strGameLocation);
    }
    std::string paid_ticket(V, V, V, V, V, V, V, V, V, V, V, V)
    {
        return answer("-25+12/12/2026+12:00:00+1+10+1;5;?1;12;?1;33;?+0;0;ST;?0;0;ST;?1;1.00;ST;?++N");
    }
    std::string void_ticket(V, V, V, V, V, V, V, V, V, V)
    {
        return answer("-8+0+12/12/2026+12:01:00+2+11+1;7;?1;19;?+0;0;ST;?1;4.00;ST;?++0+11");
    }
};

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
        std::cerr << "drawhall_screenshots: cannot write " << file.toStdString() << "\n";
        return false;
    }
    std::cout << file.toStdString() << "\n";
    form.hide();
    return true;
}

bool saveAs(QWidget &form, const QString &folder, const QString &name)
{
    const QString objectName = form.objectName();
    form.setObjectName(name);
    const bool saved = save(form, folder);
    form.setObjectName(objectName);
    return saved;
}

// The ball-draw console in three moments of a game: its clock counting, a draw under way, an edit
// of the last draw. Only the screen is set: no game is closed or drawn here.
bool saveBallDrawConsole(const QString &folder)
{
    balldraw::frmBallDraw console;
    console.resize(1024, 768);
    console.lblGame->setText("1234"); // the longest texts the console shows: a four-digit game
    console.lblTime->setText("03:42");
    console.lblGameStatus->setText("Accepting Tickets");
    console.lblBallCount->setText("0");
    for (QLabel *label : console.lblBall)
        label->setText("0");
    for (QPushButton *ball : console.cmdBall)
        ball->setEnabled(false);
    bool saved = saveAs(console, folder, "frmBallDraw-counting");

    const int drawn[] = {12, 5, 40, 77, 3, 61, 18};
    console.lblTime->setText("00:00");
    console.lblGameStatus->setText("Game in Progress");
    console.lblBallCount->setText("20");
    for (std::size_t i = 0; i < std::size(drawn); ++i) {
        console.lblBall[i]->setText(QString::number(drawn[i]));
        console.cmdBall[drawn[i] - 1]->setStyleSheet("background-color: rgb(255, 0, 0); font-size: 18pt;");
    }
    for (QPushButton *ball : console.cmdBall)
        ball->setEnabled(true);
    saved = saveAs(console, folder, "frmBallDraw-drawing") && saved;

    console.lblGameStatus->setText("Editing Game");
    console.lblBall[1]->setText("0");
    console.cmdBall[4]->setStyleSheet("font-size: 18pt;");
    saved = saveAs(console, folder, "frmBallDraw-editing") && saved;
    console.Form_Unload();
    return saved;
}

} // namespace

int main(int argc, char **argv)
{
    platform::prepareRuntimeFolder();
    QApplication app(argc, argv);
    QApplication::setApplicationName("drawhall");
    platform::useScreenFonts();
    const bool check = argc == 3 && std::string(argv[1]) == "--check";
    if (argc != 2 && !check) {
        std::cerr << "usage: drawhall_screenshots [--check] OUTPUT_FOLDER\n";
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[argc - 1]);
    QDir().mkpath(folder);

    // The real start-up on the site, so the log-on form shows what a station shows.
    core::frmMainMenu logon;
    logon.Form_Load();
    if (core::programEnding())
        return 1;
    logon.txtId->setText("1");
    logon.txtPassword->setText("2468");
    bool saved = save(logon, folder);

    core::g_strLogId = std::string("1"); // a literal here trips a false GCC 12 -Wrestrict warning
    core::frmChangePassword password;
    password.txtOldPassword->setText("2468");
    password.txtNewPassword->setText("1357");
    saved = save(password, folder) && saved;

    writer::frmWriter writer;
    {
        // The load's notices (the date and time, a site without wager types) would wait for a tap.
        platform::ScriptedUi notices;
        writer.Form_Load();
    }
    writer.setWindowState(Qt::WindowNoState);
    writer.resize(1024, 768);
    saved = save(writer, folder) && saved;
    if (writer.settlement()) {
        platform::registerClass<SampleTicketServer>("Quillmark.clsTicketCreate",
                                                    platform::TransactionAttribute::NotSupported)
            .member("paid_ticket", &SampleTicketServer::paid_ticket, platform::optionalArguments(3))
            .member("void_ticket", &SampleTicketServer::void_ticket);
        platform::ScriptedUi receipts; // a void receipt the sample site cannot print is said, not waited on
        writer.VoidTicket("0001 2");
        writer.PaidTicket("0001 1", false);
        writer.setObjectName("frmWriter-paid-and-voided");
        saved = save(writer, folder) && saved;
        writer.setObjectName("frmWriter");
    }
    if (writer.ticket()) {
        // A way ticket on the grid: one closed group of five and two numbers still open.
        platform::ScriptedUi composing;
        for (const int number : {3, 17, 25, 44, 61})
            writer.numberGrid()->cmdNums[std::size_t(number - 1)]->click();
        writer.cmdGroup->click();
        for (const int number : {8, 9})
            writer.numberGrid()->cmdNums[std::size_t(number - 1)]->click();
        writer.setObjectName("frmWriter-ticket");
        saved = save(writer, folder) && saved;

        // Every number a group of its own: the grid shows every group label there is, the widest
        // two-letter ones ("64 bm") included.
        writer.cmdClearScreen->click();
        for (QPushButton *number : writer.numberGrid()->cmdNums) {
            number->click();
            writer.cmdGroup->click();
        }
        writer.setObjectName("frmWriter-groups");
        saved = save(writer, folder) && saved;
        writer.cmdClearScreen->click();
        writer.setObjectName("frmWriter");
    }
    writer.lastTenTickets->lblTicketNum[0]->setText("17");
    writer.lastTenTickets->lblTransType[0]->setText("WT");
    // The notice a satellite writer gets at a close, with four-digit games.
    writer.writerMessage->lblMessage->setText("Game 1234 is now closed.  You are now writing tickets for game 1235.");
    writer.topTenWinners->lblTicketNum[0]->setText("1234 17"); // a four-digit game, a five-digit amount
    writer.topTenWinners->lblLastGame[0]->setText("$12,345.00");
    writer.topTenWinners->lbTotalWinnings[0]->setText("$12,345.00");
    for (QWidget *window : std::initializer_list<QWidget *>{writer.lastTenTickets, writer.writerMessage, writer.topTenWinners})
        saved = save(*window, folder) && saved;

    saved = saveBallDrawConsole(folder) && saved;
    balldraw::frmVideoDisplay video;
    video.resize(1024, 768);
    saved = save(video, folder) && saved;

    reports::frmReports reportsScreen;
    saved = save(reportsScreen, folder) && saved;

    core::g_intSecurityLevel = 400;
    gamemanager::frmGameManager console;
    console.Form_Load();
    console.setWindowState(Qt::WindowNoState);
    console.resize(1024, 768);
    saved = save(console, folder) && saved;

    // The ball-draw console's side screens: the blower panel after a command, the ball frequency
    // with a count typed, and the automation settings of the site's location.
    {
        balldraw::frmBallBlower panel;
        panel.lblDisplay->setText("cStart_Blower_Motor");
        saved = save(panel, folder) && saved;
        balldraw::frmBallFrequency frequency;
        frequency.txtNumOfGames->setText("100");
        saved = save(frequency, folder) && saved;
        balldraw::frmAutomateGame automation;
        {
            platform::ScriptedUi notices; // a site without a configuration row says so
            automation.Form_Load();
        }
        automation.setWindowState(Qt::WindowNoState);
        automation.resize(1024, 768);
        saved = save(automation, folder) && saved;
        // Sample counts for the ball-frequency report below: game by game, balls in steps of 7.
        balldraw::BallCounts sample;
        for (int game = 0; game < 100; ++game, ++sample.games)
            for (int k = 0; k < 20; ++k)
                ++sample.counts[static_cast<std::size_t>((game * 7 + k * 3) % 80)];
        try {
            balldraw::BallFrequency::writeTable(sample, 100);
        } catch (const platform::ComError &error) {
            std::cerr << "drawhall_screenshots: ball frequency: " << error.description() << "\n";
        }
    }

    // The console's dialogs, loaded on the sample site (a box a load would show is answered).
    {
        platform::ScriptedUi notices;
        gamemanager::frmCoupon coupon;
        gamemanager::frmChecks checks;
        gamemanager::frmFill fill;
        gamemanager::frmHandPayOrVoid handPay;
        gamemanager::frmMarquis marquee;
        gamemanager::frmDrawerReportDate drawerDate;
        for (gamemanager::CashDialog *dialog : std::initializer_list<gamemanager::CashDialog *>{&coupon, &checks, &fill})
            dialog->Form_Load();
        handPay.Form_Load();
        marquee.Form_Load();
        drawerDate.Form_Load();
        gamemanager::frmDrawerReport drawer;
        drawer.Fill(core::drawerLines({{"CT", 1234567}, {"PT", -43000}, {"VT", -2000}, {"CO", -1500}, {"FI", 20000}}));
        for (QWidget *dialog : std::initializer_list<QWidget *>{&coupon, &checks, &fill, &handPay, &marquee, &drawerDate}) {
            dialog->setWindowState(Qt::WindowNoState);
            dialog->resize(1024, 768);
            saved = save(*dialog, folder) && saved;
        }
        saved = save(drawer, folder) && saved;
        // The unclaimed tickets with a sample line (the sample site has none), as the list shows one.
        gamemanager::frmUnclaimedTickets unclaimed;
        unclaimed.Form_Load();
        unclaimed.lstTickets->addItem("0012 101    unclaimed 12/16/2026 06:00:00");
        saved = save(unclaimed, folder) && saved;
    }

    // The administration screens at the station's size.
    {
        platform::ScriptedUi notices; // a site without station places says so in a box
        administration::frmTerminal terminal;
        administration::frmWriterModifications accounts;
        administration::frmConfigOptions options;
        terminal.Form_Load();
        accounts.Form_Load();
        options.Form_Load();
        // The longest terminal type chosen, so that the picture shows it reads whole.
        terminal.cboTerminalType->setCurrentIndex(terminal.cboTerminalType->findText("V = Video Monitor"));
        for (QWidget *screen : std::initializer_list<QWidget *>{&terminal, &accounts, &options}) {
            screen->setWindowState(Qt::WindowNoState);
            screen->resize(1024, 768);
            saved = save(*screen, folder) && saved;
        }
    }

    // The master-data screens at the station's size, with the demo wager type's 3-spot table.
    {
        platform::ScriptedUi notices; // an empty register would say "No records found"
        masterdata::frmPayTableGrid payTables;
        masterdata::frmWagerType wagerTypes;
        masterdata::frmLocation locations;
        masterdata::frmCustomer customers;
        payTables.Form_Load();
        payTables.cboNumOfSpots->setEditText("3");
        payTables.cmdFind_Click();
        wagerTypes.Form_Load();
        locations.Form_Load();
        customers.Form_Load();
        for (core::AdminScreen *screen : std::initializer_list<core::AdminScreen *>{
                 &payTables, &wagerTypes, &locations, &customers}) {
            screen->setWindowState(Qt::WindowNoState);
            screen->resize(1024, 768);
            saved = save(*screen, folder) && saved;
        }
    }

    // Every report of the site as a PDF in reports/ of the output folder (the script turns the
    // first pages into pictures).
    const QString pdfs = QDir(folder).filePath("reports");
    QDir().mkpath(pdfs);
    for (const auto &report : reports::catalog()) {
        reports::KenoReportEngine engine;
        try {
            engine.OpenReport(report.name + ".rpt");
            engine.SetParameterText(0, "GameLocation;" + core::g_strGameLocation + ";true");
            engine.SetExportFile(QDir(pdfs).filePath(QString::fromStdString(report.name) + ".pdf").toStdString());
            engine.ExportPdf();
        } catch (const platform::ComError &error) {
            std::cerr << "drawhall_screenshots: " << report.name << ": " << error.description() << "\n";
            saved = false;
        }
    }
    return saved && !(check && g_faults > 0) ? 0 : 1;
}
