#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>
#include <string>

class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace gamemanager {

// What the coupon, check and fill dialogs share: the writer box, Enter Amount with its checks, the
// keypad hand-off and Return to Game Manager. Each dialog is one shared instance; the console hides
// itself while one is up.
class CashDialog : public QDialog {
    Q_OBJECT
public:
    QLabel *lblTitle;
    QComboBox *cboWriters;
    QPushButton *cmdEnterAmount, *cmdReturn;

public slots:
    void Form_Load();
    void cmdEnterAmount_Click();
    void cmdReturn_Click();

protected:
    CashDialog(const char *name, const char *caption, const char *title, QWidget *parent);

    // The keypad mode and prompt of the next entry.
    virtual double calcMode() const = 0;
    virtual std::string prompt() const = 0;

    void LoadWriters();
    bool WriterExists(const std::string &trimmedId);
    // The writer the server is told (trimmed) and the one the messages repeat (as in the box).
    std::string writerId() const;
    std::string writerText() const;
    // False, after its message, for an amount of 0 or less: a negative keypad entry would turn a
    // coupon or fill round.
    bool amountAccepted(double amount) const;
    // A trapped procedure: a failure shows its number and description and the procedure ends.
    void Trapped(const std::function<void()> &work);

    QVBoxLayout *m_body; // the dialog's own controls go between the box and the buttons

    long lngErrNumber = 0;
    std::string strErrDescription;
};

// The shared instance of a dialog: loaded (Form_Load) when it is not, then shown modeless.
template <class Form>
Form *showShared(QPointer<Form> &instance)
{
    if (!instance) {
        instance = new Form;
        instance->setAttribute(Qt::WA_DeleteOnClose);
        instance->Form_Load();
    }
    instance->show();
    instance->raise();
    instance->activateWindow();
    return instance.data();
}

} // namespace gamemanager
