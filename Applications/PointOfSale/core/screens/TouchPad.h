#pragma once

#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace core {

// A pad key: large enough for a finger, and never taking the focus, since the pad types into the
// box that has it.
QPushButton *touchButton(const QString &caption, QWidget *parent);

// The look the log-on and password forms share: large type, boxes tall enough for a finger and a
// bold message line, which this makes (lblMessage, centred, showing message). boxStyle adds to the
// boxes' style.
QLabel *styleKeypadForm(QWidget *form, const QString &message, const QString &boxStyle = {});

// Ids and passwords are the numeric codes of the keypad: digits, with blanks around them allowed.
bool isKeypadCode(const std::string &text);

void appendToBox(QLineEdit *box, const QString &text);
void backSpaceBox(QLineEdit *box);

// The touch pad of the log-on and password forms: a telephone pad of digits with Space and
// Back Space under it, and a side column with Tab and Clear, where the form adds its own keys
// (Enter, Exit). The keys type into the box the form says the writer is typing in; the form keeps
// track of that box, since it also moves the focus itself (after a refused log-on, say).
class TouchPad : public QWidget {
    Q_OBJECT
public:
    struct Form {
        std::function<QLineEdit *()> typingBox;    // nullptr: no box yet, the keys do nothing
        std::function<void(QLineEdit *)> focusBox; // the form's own focus rule, flags and all
        std::vector<QLineEdit *> tabOrder;         // Tab steps through these, round to the first
    };

    TouchPad(Form form, QWidget *parent);

    std::array<QPushButton *, 10> cmdNumPad;
    QPushButton *cmdSpace;
    QPushButton *cmdBackSpace;
    QPushButton *cmdTab;
    QPushButton *cmdClear;

    // Labels the digit keys; the forms' start-ups do it again, as they always have.
    void numberKeys();
    // A key of the form's own in the side column: index 0 above Tab, -1 below Clear.
    void insertSideKey(int index, QPushButton *key);

public slots:
    void cmdNumPad_Click(int Index);
    void cmdSpace_Click();
    void cmdBackSpace_Click();
    void cmdClear_Click();
    void cmdTab_Click();

private:
    void editTypingBox(const std::function<void(QLineEdit *)> &edit);

    Form m_form;
    QVBoxLayout *m_sideKeys;
};

// Held while a form's Enter runs. The check may wait (after wrong passwords), and a wait lets the
// station's events run, so a second press of Enter during it must be ignored, not started again.
class EnterInProgress {
public:
    explicit EnterInProgress(bool &busy) : m_busy(busy), m_first(!busy) { m_busy = true; }
    ~EnterInProgress()
    {
        if (m_first)
            m_busy = false;
    }
    EnterInProgress(const EnterInProgress &) = delete;
    EnterInProgress &operator=(const EnterInProgress &) = delete;

    bool alreadyRunning() const { return !m_first; }

private:
    bool &m_busy;
    bool m_first;
};

} // namespace core
