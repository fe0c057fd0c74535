/*
 * Lets the user pick a day and leaves it in a global, which the drawer report's printout takes as
 * its archive date. The constructor only builds the calendar; ShowModalDate calls Form_Load before
 * showing, to set the window's size and the starting day.
 */
#include "frmDrawerReportDate.h"

#include <core/rules/SiteClock.h>
#include <clock/Clock.h>
#include <core/screens/Globals.h>
#include <core/screens/WriterGlobals.h>
#include <ui/MsgBox.h>

#include <QCalendarWidget>
#include <QDateTime>
#include <QVBoxLayout>

namespace gamemanager {

frmDrawerReportDate::frmDrawerReportDate(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("frmDrawerReportDate");
    setWindowTitle("Drawer Report Date");
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(56, 32, 56, 32);
    Calendar1 = new QCalendarWidget(this);
    Calendar1->setObjectName("Calendar1");
    // Finger-sized days on the touch screen.
    Calendar1->setStyleSheet("QCalendarWidget QAbstractItemView { font-size: 18pt; } "
                             "QCalendarWidget QToolButton { font-size: 16pt; min-height: 48px; }");
    layout->addWidget(Calendar1);
    // A double click or Enter arrives as activated, a plain click as clicked. Both may fire for
    // one pick, which merely stores the same day again.
    connect(Calendar1, &QCalendarWidget::clicked, this, &frmDrawerReportDate::Calendar1_Click);
    connect(Calendar1, &QCalendarWidget::activated, this, &frmDrawerReportDate::Calendar1_Click);
}

void frmDrawerReportDate::ShowModalDate()
{
    frmDrawerReportDate dialog;
    dialog.Form_Load();
    platform::ShowModal(dialog);
}

void frmDrawerReportDate::Form_Load()
{
    if (core::g_intNumOfMonitors == 2) {
        setWindowState(Qt::WindowNoState);
        // Integer division makes the width 805 pixels.
        setGeometry(0, 0, 12085 / 15, 768);
    } else {
        setWindowState(Qt::WindowMaximized);
    }
    // The site's clock, so the day shown is the day the drawers are counted in.
    const auto seconds = platform::Clock::to_time_t(core::siteNow());
    // Selecting from code does not emit clicked, so the global stays untouched until the user
    // picks.
    Calendar1->setSelectedDate(QDateTime::fromSecsSinceEpoch(seconds).date());
}

void frmDrawerReportDate::Calendar1_Click()
{
    core::g_strDrawerReportDate = Calendar1->selectedDate().toString(Qt::ISODate).toStdString();
    accept();
}

} // namespace gamemanager
