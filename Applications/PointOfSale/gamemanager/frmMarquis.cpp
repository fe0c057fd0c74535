/*
 * Edits the marquee texts and their on/off marks, line by line, for one location and, on a master
 * terminal, for the shared SYSTEM lines too. Form_Load works out the location, reads the stored
 * rows and puts each into its line; cmdMarquee_Click reads the rows again and updates or inserts
 * every line. Both go through locationOf, which decides where a line is stored, so a line is
 * always saved where it was loaded from. Line numbers run from 1 in the database and from 0 in the
 * widget arrays.
 */
#include "frmMarquis.h"

#include "CashDialog.h"
#include "clsBlobLoad.h"

#include <core/screens/AdminScreen.h>
#include <core/screens/ConsoleSession.h>
#include <core/screens/Globals.h>
#include <core/KenoHome.h>
#include <core/screens/frmMainMenu.h>
#include <core/modINIRdWr.h>
#include <ui/MsgBox.h>
#include <vb/Conversions.h>

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <set>
#include <utility>

namespace gamemanager {

namespace {

QPointer<frmMarquis> g_marquis;

// The location stored with the shared lines. It is compared with database rows as well as written,
// so it must match them exactly.
constexpr const char *kSystem = "SYSTEM";

} // namespace

frmMarquis::frmMarquis(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("frmMarquis");
    setWindowTitle("Marquis ");
    setStyleSheet("QLabel, QLineEdit, QCheckBox, QGroupBox { font-size: 12pt; } QLineEdit { min-height: 30px; } "
                  "QPushButton { font-size: 14pt; min-width: 200px; min-height: 60px; }");
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 12, 24, 12);
    lblMarquee = new QLabel("Enter Marquee Text below.", this);
    lblMarquee->setObjectName("lblMarquee");
    layout->addWidget(lblMarquee);
    fraMarquee = new QGroupBox("Marquee Text", this);
    fraMarquee->setObjectName("fraMarquee");
    // The SYSTEM lines beside the location's: fifteen finger-sized rows one above the other would
    // not fit the station's screen. Where the SYSTEM lines are not shown the location's take the width.
    auto *frames = new QHBoxLayout(fraMarquee);
    Frame2 = new QGroupBox("System Marquees", fraMarquee);
    Frame2->setObjectName("Frame2");
    Frame1 = new QGroupBox("Local Marquees", fraMarquee);
    Frame1->setObjectName("Frame1");
    auto *system = new QGridLayout(Frame2);
    auto *local = new QGridLayout(Frame1);
    // One running index covers both frames: the first kSystemLines go to Frame2, the rest to
    // Frame1. The caption counts from 1 within its frame while the object name keeps the running
    // index, so with five SYSTEM lines index 5 is captioned "Enter Marquee Text 1:" but named
    // lblMarqueeTxt_5.
    for (int i = 0; i < kLines; ++i) {
        QGroupBox *frame = i < kSystemLines ? Frame2 : Frame1;
        QGridLayout *grid = i < kSystemLines ? system : local;
        const int row = i < kSystemLines ? i : i - kSystemLines;
        const auto index = static_cast<std::size_t>(i);
        lblMarqueeTxt[index] = new QLabel(QString("Enter Marquee Text %1:").arg(row + 1), frame);
        lblMarqueeTxt[index]->setObjectName(QString("lblMarqueeTxt_%1").arg(i));
        txtMarquee1[index] = new QLineEdit(frame);
        txtMarquee1[index]->setObjectName(QString("txtMarquee1_%1").arg(i));
        // The name's bytes are a temporary that lasts only until this call returns.
        chkActive[index] =
            core::AdminScreen::touchCheckBox(frame, QString("chkActive_%1").arg(i).toUtf8().constData(), "Active");
        grid->addWidget(lblMarqueeTxt[index], row, 0);
        grid->addWidget(txtMarquee1[index], row, 1);
        grid->addWidget(chkActive[index], row, 2);
        grid->setVerticalSpacing(0); // a row is already taller than its box and line
        grid->setColumnStretch(1, 1);
    }
    system->setRowStretch(kSystemLines, 1); // its five lines at the top, level with the first five beside them
    frames->addWidget(Frame2);
    frames->addWidget(Frame1);
    layout->addWidget(fraMarquee);
    auto *buttons = new QHBoxLayout;
    cmdMarquee = new QPushButton("Update Marquee", this);
    cmdMarquee->setObjectName("cmdMarquee");
    cmdGameManager = new QPushButton("Game Manager", this);
    cmdGameManager->setObjectName("cmdGameManager");
    cmdExit = new QPushButton("Exit", this);
    cmdExit->setObjectName("cmdExit");
    buttons->addWidget(cmdMarquee);
    buttons->addStretch(1);
    buttons->addWidget(cmdGameManager);
    buttons->addWidget(cmdExit);
    layout->addLayout(buttons);
    connect(cmdMarquee, &QPushButton::clicked, this, &frmMarquis::cmdMarquee_Click);
    connect(cmdGameManager, &QPushButton::clicked, this, &frmMarquis::cmdGameManager_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmMarquis::cmdExit_Click);
}

void frmMarquis::Show()
{
    showShared(g_marquis);
}

frmMarquis *frmMarquis::loaded()
{
    return g_marquis.data();
}

bool frmMarquis::master() const
{
    return core::g_strTerminalType == "M";
}

std::string frmMarquis::locationOf(int line) const
{
    return master() && line <= kSystemLines ? kSystem : m_location;
}

void frmMarquis::Form_Load()
{
    // The location in the ini file wins; without one the terminal's location is used, and the
    // game's location when that is empty.
    const std::string fallback = !core::g_strTerminalLocation.empty() ? core::g_strTerminalLocation
                                                                       : core::g_strGameLocation;
    m_location = core::ReadIniValue(core::iniFile().string(), "Marquee", "TerminalLocation", fallback);

    // Each line shows the row stored where it is saved: a line without one is empty and off.
    clsBlobLoad content;
    content.getOptions();
    platform::Recordset rows = content.getMarquee(m_location);
    for (std::size_t i = 0; i < static_cast<std::size_t>(kLines); ++i) {
        txtMarquee1[i]->clear();
        chkActive[i]->setChecked(false);
    }
    // Rows without a number or a location cannot be matched to a line and are passed over.
    for (rows.MoveFirst(); !rows.eof(); rows.MoveNext()) {
        if (rows.field("MarqueeID").isNull() || rows.field("Location").isNull())
            continue;
        const long line = vb::CLng(rows.field("MarqueeID"));
        if (line < 1 || line > kLines || vb::CStr(rows.field("Location")) != locationOf(static_cast<int>(line)))
            continue;
        const auto index = static_cast<std::size_t>(line - 1);
        txtMarquee1[index]->setText(
            QString::fromStdString(rows.field("Value").isNull() ? std::string() : vb::CStr(rows.field("Value"))));
        // Only the exact text "TRUE" switches a line on, the same text cmdMarquee_Click writes;
        // null and anything else leave it off.
        chkActive[index]->setChecked(!rows.field("Active").isNull() && vb::CStr(rows.field("Active")) == "TRUE");
    }
    // Hiding the frame does not take its lines out of use: on a terminal that is not a master they
    // are still loaded and saved, under its own location.
    Frame2->setVisible(master());
}

void frmMarquis::cmdMarquee_Click()
{
    clsBlobLoad content;
    // The rows there are now, as another station may have saved since this form loaded.
    std::set<std::pair<std::string, long>> stored;
    platform::Recordset rows = content.getMarquee(m_location);
    for (rows.MoveFirst(); !rows.eof(); rows.MoveNext())
        if (!rows.field("MarqueeID").isNull() && !rows.field("Location").isNull())
            stored.insert({vb::CStr(rows.field("Location")), vb::CLng(rows.field("MarqueeID"))});

    // A failing line does not stop the loop, so after "Update failed" the other lines may well
    // have been saved.
    bool allWritten = true;
    for (int line = 1; line <= kLines; ++line) {
        const auto index = static_cast<std::size_t>(line - 1);
        const std::string active = chkActive[index]->isChecked() ? "TRUE" : "FALSE";
        // Text made only of blanks is saved as empty; the box on the screen keeps what was typed.
        const std::string text = vb::Trim(txtMarquee1[index]->text().toStdString());
        const std::string location = locationOf(line);
        // The SYSTEM lines come with the database and are only ever updated.
        const bool written = location == kSystem || stored.count({location, line}) != 0
                                 ? content.UpdateMarquee(static_cast<std::int16_t>(line), text, active, location)
                                 : content.InsertMarquee(static_cast<std::int16_t>(line), text, active, location);
        // The write has already run on the line before, so an earlier failure never skips a later
        // line.
        allWritten = allWritten && written;
    }
    platform::MsgBox(allWritten ? "Update Sucessful" : "Update failed");
}

// Opens the console before closing; edits not yet saved with cmdMarquee are dropped without a
// question.
void frmMarquis::cmdGameManager_Click()
{
    core::ShowGameManager();
    close();
}

// Stays open with its edits when the log-out does not succeed.
void frmMarquis::cmdExit_Click()
{
    if (core::LogOutAndEnd())
        close();
}

} // namespace gamemanager
