#pragma once

#include <core/rules/DrawerLines.h>

#include <QDialog>

#include <array>
#include <string>
#include <vector>

class QLabel;
class QPushButton;

namespace gamemanager {

// The drawer report: the lines of a cash drawer (today's or an archived day's) as name and amount
// pairs, printed on the station's ticket printer on request. The writer station fills it and shows
// it modally through the form registry ("frmDrawerReport").
class frmDrawerReport : public QDialog {
    Q_OBJECT
public:
    // Every line of the report fits: eleven totals, Cash and Net Handle.
    static constexpr int kRows = 13;

    explicit frmDrawerReport(QWidget *parent = nullptr);

    // Row r is the pair 2r (name) and 2r + 1 (amount); hidden until filled.
    std::array<QLabel *, 2 * kRows> lblDrawerReport{};
    QPushButton *cmdOK, *cmdPrint;

    // The writer station's filling: one pair per line, amounts in currency form.
    void Fill(const std::vector<core::DrawerLine> &lines);

    // Fills a new dialog from core::g_drawerReportLines and shows it modally.
    static void ShowModalReport();

public slots:
    void cmdOK_Click();
    void cmdPrint_Click();

private:
    void EltronPrint();
    void DataMaxPrint();
    // One job to the ticket printer; a failure shows its number and the procedure's description.
    void Send(const char *procedure, const std::string &job);
    // The printout's rows: from row 0 up to the first hidden pair.
    std::vector<struct DrawerReportRow> shownRows() const;
    struct DrawerReportPrintout printout() const;

    long lngErrNumber = 0;
    std::string strErrDescription;
};

} // namespace gamemanager
