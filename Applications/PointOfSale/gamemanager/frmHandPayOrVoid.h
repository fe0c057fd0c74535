#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace gamemanager {

// Charges a writer with a hand pay (HP) or hand void (HV); the server stores the amount negated
// and the manager in the notes. The console's buttons for it are never shown, so nothing in the
// program opens it; it stands ready all the same.
class frmHandPayOrVoid : public QDialog {
    Q_OBJECT
public:
    explicit frmHandPayOrVoid(QWidget *parent = nullptr);

    static void Show();
    static frmHandPayOrVoid *loaded();

    QLabel *lblTitle, *lblLogId;
    QComboBox *cboLogId;
    QRadioButton *optHandPay, *optHandVoid;
    QPushButton *cmdAmount, *cmdGameManager, *cmdWriterStation, *cmdExit;

    // The keypad's Enter in mode 31, with the amount as typed; always 0.
    std::int16_t write_trans(const std::string &strAmount);

    // An item of the writer list: the id padded to ten characters, then the user name.
    static std::string logIdItem(const std::string &logId, const std::string &userName, std::size_t &padding);

public slots:
    void Form_Load();
    void optHandPay_Click();
    void optHandVoid_Click();
    void cmdAmount_Click();
    void cmdGameManager_Click();
    void cmdWriterStation_Click();
    void cmdExit_Click();

private:
    void LoadLogIds();
    void Trapped(const std::function<void()> &work);

    std::string strLogIdToBeCharged;
    long lngErrNumber = 0;
    std::string strErrDescription;
};

} // namespace gamemanager
