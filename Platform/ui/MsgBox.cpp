#include "MsgBox.h"

#include <component/RefusedHosts.h>
#include <ending/EndingSignals.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cassert>
#include <optional>
#include <utility>

namespace platform {
namespace {

ScriptedUi *g_script = nullptr;

// The buttons of a style, left to right.
const std::vector<MsgBoxResult> &buttonsOf(int style)
{
    static const std::vector<MsgBoxResult> byButtons[] = {
        {vbOK}, {vbOK, vbCancel}, {vbAbort, vbRetry, vbIgnore},
        {vbYes, vbNo, vbCancel}, {vbYes, vbNo}, {vbRetry, vbCancel}};
    const int set = style & 0x0F;
    return byButtons[set <= 5 ? set : 0];
}

MsgBoxResult defaultAnswer(int style)
{
    const std::size_t defaultIndex = (style & vbDefaultButton3) ? 2 : (style & vbDefaultButton2) ? 1 : 0;
    const auto &buttons = buttonsOf(style);
    return buttons[std::min(defaultIndex, buttons.size() - 1)];
}

std::string shownTitle(const std::string &title)
{
    return title.empty() ? QCoreApplication::applicationName().toStdString() : title;
}

// A modal form or box in its own event loop, in front of every window of the program with the focus,
// on any window manager. The loop's show is its only one, on a native window made for it: a window
// hidden a moment before may still be on its way out of the window manager's hands, and a map it
// is sent then can be lost behind that unmap, leaving the form holding the input unseen.
// When it closes, the window it came from is the active one again: a window manager need not
// give the focus back to anything, and a touch screen's next tap would then only activate the
// window under the finger instead of pressing its button.
int execInFront(QDialog &dialog)
{
    // A form shown right after another closed may come before the window manager has made the
    // window under it active again: it came from that window all the same.
    static QPointer<QWidget> tookTheInputBack;
    QPointer<QWidget> cameFrom = QApplication::activeWindow();
    if (!cameFrom && dialog.parentWidget())
        cameFrom = dialog.parentWidget()->window();
    if (!cameFrom && tookTheInputBack && tookTheInputBack->isVisible())
        cameFrom = tookTheInputBack;
    if (!dialog.isVisible())
        if (QWindow *window = dialog.windowHandle())
            window->destroy();
    QTimer::singleShot(0, &dialog, [&dialog] {
        dialog.raise();
        dialog.activateWindow();
    });
    const int result = dialog.exec();
    // Unless what the form's answer did has already put another window in front.
    QWidget *active = QApplication::activeWindow();
    if (cameFrom && cameFrom != &dialog && cameFrom->isVisible() && (!active || active == &dialog || active == cameFrom)) {
        cameFrom->activateWindow();
        tookTheInputBack = cameFrom;
    }
    return result;
}

// The answer of a box nobody is at: the one that does least.
MsgBoxResult nobodysAnswer(int style)
{
    const auto &buttons = buttonsOf(style);
    for (const MsgBoxResult least : {vbCancel, vbNo, vbAbort})
        if (std::find(buttons.begin(), buttons.end(), least) != buttons.end())
            return least;
    return buttons.front();
}

// after: the box closes by itself with its default button once nobody answered it for that long.
MsgBoxResult showReal(const std::string &text, int style, const std::string &title,
                      std::optional<std::chrono::milliseconds> after = std::nullopt)
{
    const std::pair<QMessageBox::StandardButton, MsgBoxResult> all[] = {
        {QMessageBox::Ok, vbOK},         {QMessageBox::Cancel, vbCancel}, {QMessageBox::Abort, vbAbort},
        {QMessageBox::Retry, vbRetry},   {QMessageBox::Ignore, vbIgnore}, {QMessageBox::Yes, vbYes},
        {QMessageBox::No, vbNo}};
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    const MsgBoxResult wantedDefault = defaultAnswer(style);
    for (const MsgBoxResult r : buttonsOf(style)) {
        for (const auto &[standard, result] : all) {
            if (result == r) {
                buttons |= standard;
                if (r == wantedDefault)
                    defaultButton = standard;
            }
        }
    }
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (style & 0x70) {
    case vbCritical: icon = QMessageBox::Critical; break;
    case vbQuestion: icon = QMessageBox::Question; break;
    case vbExclamation: icon = QMessageBox::Warning; break;
    case vbInformation: icon = QMessageBox::Information; break;
    default: break;
    }
    QMessageBox box(icon, QString::fromStdString(shownTitle(title)), QString::fromStdString(text), buttons);
    box.setDefaultButton(defaultButton);
    // Touch screens: large enough to hit with a finger.
    box.setStyleSheet(QStringLiteral("QLabel { font-size: 18pt; } QPushButton { min-width: 140px; min-height: 60px; font-size: 16pt; }"));
    if (after)
        QTimer::singleShot(*after, &box, [&box, defaultButton] { box.done(defaultButton); });
    const auto pressed = static_cast<QMessageBox::StandardButton>(execInFront(box));
    // Its loop left because the program is being ended: nobody pressed anything.
    if (endingFromOutside())
        return nobodysAnswer(style);
    for (const auto &[standard, result] : all) {
        if (standard == pressed)
            return result;
    }
    return wantedDefault;
}

} // namespace

MsgBoxResult MsgBox(const std::string &text, int style, const std::string &title)
{
    // A box that only tells (its one button OK) why a component host was refused, already told
    // since the case was met, is not shown again: the call failed all the same and its caller goes
    // on as it does after the box. A box that asks keeps its question.
    // (A box that asks is not looked at: refusalShownBefore tells each box it holds back.)
    if ((style & 0x0F) == vbOKOnly && refusalShownBefore(text))
        return vbOK;
    if (g_script) {
        g_script->m_boxes.push_back({text, shownTitle(title), style});
        if (g_script->m_boxHandler)
            g_script->m_boxHandler(g_script->m_boxes.back());
        if (endingFromOutside())
            return nobodysAnswer(style);
        if (!g_script->m_answers.empty()) {
            const MsgBoxResult answer = g_script->m_answers.front();
            g_script->m_answers.erase(g_script->m_answers.begin());
            return answer;
        }
        return defaultAnswer(style);
    }
    if (endingFromOutside())
        return nobodysAnswer(style);
    return showReal(text, style, title);
}

MsgBoxResult MsgBoxClosingAfter(std::chrono::milliseconds after, const std::string &text, int style,
                                const std::string &title)
{
    // Recorded by a script, not shown or already told: as any box.
    if (g_script || endingFromOutside() || ((style & 0x0F) == vbOKOnly && refusalShownBefore(text)))
        return MsgBox(text, style, title);
    return showReal(text, style, title, after);
}

int ShowModal(QDialog &dialog)
{
    if (endingFromOutside()) {
        if (g_script)
            g_script->m_modals.push_back(&dialog);
        return QDialog::Rejected;
    }
    if (g_script) {
        g_script->m_modals.push_back(&dialog);
        return g_script->m_modalHandler ? g_script->m_modalHandler(dialog) : int(QDialog::Rejected);
    }
    const int result = execInFront(dialog);
    // Its loop left because the program is being ended: nobody accepted anything.
    return endingFromOutside() ? int(QDialog::Rejected) : result;
}

ScriptedUi::ScriptedUi()
{
    assert(!g_script && "only one ScriptedUi at a time");
    g_script = this;
}

ScriptedUi::~ScriptedUi() { g_script = nullptr; }

std::vector<std::string> ScriptedUi::texts() const
{
    std::vector<std::string> result;
    for (const auto &box : m_boxes)
        result.push_back(box.text);
    return result;
}

void ScriptedUi::clear()
{
    m_answers.clear();
    m_boxes.clear();
    m_modals.clear();
}

} // namespace platform
