#pragma once

#include <QString>

#include <string>

class QLineEdit;
class QPushButton;
class QWidget;

namespace core {

// What the touch pads of the log-on and password forms share: their keys and what a key does to
// the box the writer is typing in.

// A pad key: large enough for a finger, and never taking the focus, since the pad types into the
// box that has it.
QPushButton *touchButton(const QString &caption, QWidget *parent);

// Ids and passwords are the numeric codes of the keypad: digits, with blanks around them allowed.
bool isKeypadCode(const std::string &text);

void appendToBox(QLineEdit *box, const QString &text);
void backSpaceBox(QLineEdit *box);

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
