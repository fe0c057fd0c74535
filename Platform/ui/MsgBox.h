#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class QDialog;

namespace platform {

// Message boxes and modal forms of the programs. Every box and modal form goes through here, so a
// test can answer them by script and read back what a writer or manager would have seen.

// Buttons and icon of a box; the values are the ones the forms were written with (vbYesNo + vbQuestion).
enum MsgBoxStyle : int {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbAbortRetryIgnore = 2,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbRetryCancel = 5,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
    vbDefaultButton2 = 256,
    vbDefaultButton3 = 512,
};

// The button that closed a box.
enum MsgBoxResult : int { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };

// Shows a modal box and returns the button pressed. An empty title means the program's own name.
// Escape or closing the window answers Cancel where the box has one, else its default button.
// While the program is being ended from outside (a signal, see EndingSignals) nobody is waited for:
// the box is not shown and answers as nobody would, with Cancel where it has one, else No, else
// Abort, else OK; a box already up closes with that answer when its loop is left.
MsgBoxResult MsgBox(const std::string &text, int style = vbOKOnly, const std::string &title = {});

// MsgBox for a screen nobody may be at: a box nobody answers within the time closes by itself with
// its default button.
MsgBoxResult MsgBoxClosingAfter(std::chrono::milliseconds after, const std::string &text, int style = vbOKOnly,
                                const std::string &title = {});

// Shows a dialog modally and returns its result code (QDialog::Accepted, Rejected or done(n)).
// While the program is being ended from outside it is not shown and returns Rejected.
int ShowModal(QDialog &dialog);

// One box as a test saw it.
struct RecordedMsgBox {
    std::string text;
    std::string title; // as shown: the program's name when the caller gave none
    int style;
};

// While alive, boxes are not shown: each is recorded and answered from the queue of answers, or
// with its default button when the queue is empty. Modal forms are handed to the given handler
// (which may press the form's buttons) instead of running their own event loop; without a
// handler they return Rejected at once. Only one may be alive at a time.
class ScriptedUi {
public:
    ScriptedUi();
    ~ScriptedUi();
    ScriptedUi(const ScriptedUi &) = delete;
    ScriptedUi &operator=(const ScriptedUi &) = delete;

    void answer(MsgBoxResult result) { m_answers.push_back(result); }
    void onModal(std::function<int(QDialog &)> handler) { m_modalHandler = std::move(handler); }
    // Runs as each box is shown, before it is answered: what stands while the box is up.
    void onBox(std::function<void(const RecordedMsgBox &)> handler) { m_boxHandler = std::move(handler); }

    const std::vector<RecordedMsgBox> &boxes() const { return m_boxes; }
    std::vector<std::string> texts() const;
    const std::vector<QDialog *> &modals() const { return m_modals; } // in the order shown
    void clear();

private:
    friend MsgBoxResult MsgBox(const std::string &, int, const std::string &);
    friend int ShowModal(QDialog &);

    std::vector<MsgBoxResult> m_answers;
    std::vector<RecordedMsgBox> m_boxes;
    std::vector<QDialog *> m_modals;
    std::function<int(QDialog &)> m_modalHandler;
    std::function<void(const RecordedMsgBox &)> m_boxHandler;
};

} // namespace platform
