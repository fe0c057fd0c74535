#pragma once

#include <QDialog>

class QCalendarWidget;

namespace gamemanager {

// The day of an archived drawer report. Opens on today; picking a day keeps it in
// core::g_strDrawerReportDate as ISO text and closes; closing without a pick changes nothing.
// Shown modally through the form registry ("frmDrawerReportDate").
class frmDrawerReportDate : public QDialog {
    Q_OBJECT
public:
    explicit frmDrawerReportDate(QWidget *parent = nullptr);

    QCalendarWidget *Calendar1;

    static void ShowModalDate();

public slots:
    void Form_Load();
    void Calendar1_Click();
};

} // namespace gamemanager
