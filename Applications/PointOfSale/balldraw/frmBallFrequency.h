#pragma once

#include <QWidget>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace balldraw {

// How often each ball was drawn in the last N games of the station's location, printed on the
// log printer; opened from the writer station's menu.
class frmBallFrequency : public QWidget {
    Q_OBJECT
public:
    explicit frmBallFrequency(QWidget *parent = nullptr);

    // Shows the form (a fresh one once the last was unloaded), loaded and not modal.
    static void Show();
    static frmBallFrequency *loaded();

    QLabel *lblHowManyGames;
    QLineEdit *txtNumOfGames;
    QPushButton *cmdSubmit;
    QPushButton *cmdReturnToWriter;

    // The report's template: ballfrequency.rpt of the reports folder in production, else of the
    // development folder ([General] ReportsDevPath).
    static std::string templatePath();
    // The log printer: the first installed printer whose name contains "Inkroller", else the
    // "Inkroller" queue of the spool folder.
    static std::string logPrinter();

public slots:
    void Form_Load();
    void cmdSubmit_Click();
    void cmdReturnToWriter_Click();

private:
    void PrintBallFrequency();
};

} // namespace balldraw
