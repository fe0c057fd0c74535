/*
 * Builds a touch pad of digit and editing keys for the log-on and password forms, with the small
 * box helpers they share. A key's click slot goes through editTypingBox, which asks the form for
 * its current box, changes the text and hands the focus back by the form's own rule. The pad does
 * not remember a box between clicks, so typingBox and focusBox must both be set and stay usable
 * while its keys can be pressed.
 */
#include "TouchPad.h"

#include <vb/Conversions.h>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace core {

QPushButton *touchButton(const QString &caption, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setFocusPolicy(Qt::NoFocus);
    button->setMinimumSize(120, 90);
    return button;
}

QLabel *styleKeypadForm(QWidget *form, const QString &message, const QString &boxStyle)
{
    form->setStyleSheet("QWidget { font-size: 22pt; } QLineEdit { min-height: 60px; " + boxStyle +
                        "} QLabel#lblMessage { font-size: 26pt; font-weight: bold; }");
    auto *label = new QLabel(message, form);
    label->setObjectName("lblMessage");
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The emptiness test is needed because all_of is true for an empty range, so a blank entry would
// otherwise pass. " 12 " passes, "1 2" and "-5" do not.
bool isKeypadCode(const std::string &text)
{
    const std::string trimmed = vb::Trim(text);
    return !trimmed.empty()
        && std::all_of(trimmed.begin(), trimmed.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void appendToBox(QLineEdit *box, const QString &text)
{
    box->setText(box->text() + text);
}

void backSpaceBox(QLineEdit *box)
{
    // QString::chopped may not be asked for more characters than the text has, so an empty box is
    // left alone.
    if (!box->text().isEmpty())
        box->setText(box->text().chopped(1));
}

TouchPad::TouchPad(Form form, QWidget *parent)
    : QWidget(parent)
    , m_form(std::move(form))
{
    for (int i = 0; i < 10; ++i) {
        cmdNumPad[i] = touchButton(QString(), this);
        connect(cmdNumPad[i], &QPushButton::clicked, this, [this, i] { cmdNumPad_Click(i); });
    }
    cmdSpace = touchButton("Space", this);
    cmdBackSpace = touchButton("Back Space", this);
    cmdTab = touchButton("Tab", this);
    cmdClear = touchButton("Clear", this);
    connect(cmdSpace, &QPushButton::clicked, this, &TouchPad::cmdSpace_Click);
    connect(cmdBackSpace, &QPushButton::clicked, this, &TouchPad::cmdBackSpace_Click);
    connect(cmdTab, &QPushButton::clicked, this, &TouchPad::cmdTab_Click);
    connect(cmdClear, &QPushButton::clicked, this, &TouchPad::cmdClear_Click);
    // The digits show from the start: a log-on form made for an authorisation (the writer's Game
    // Manager menu makes its own) is never given the start-up that numbers them again.
    numberKeys();

    // A telephone pad: 7 8 9 on top, 0 under the 2.
    auto *digits = new QGridLayout;
    // Integer division turns the rows upside down: 7 gives row 2 - 6 / 3 = 0 and column 0, while 3
    // gives row 2 and column 2.
    for (int digit = 1; digit <= 9; ++digit)
        digits->addWidget(cmdNumPad[digit], 2 - (digit - 1) / 3, (digit - 1) % 3);
    digits->addWidget(cmdSpace, 3, 0);
    digits->addWidget(cmdNumPad[0], 3, 1);
    digits->addWidget(cmdBackSpace, 3, 2);

    m_sideKeys = new QVBoxLayout;
    m_sideKeys->addWidget(cmdTab);
    m_sideKeys->addWidget(cmdClear);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0); // the form's own margins frame the pad
    layout->addLayout(digits, 3);
    layout->addLayout(m_sideKeys, 1);
}

void TouchPad::numberKeys()
{
    for (int i = 0; i < 10; ++i)
        cmdNumPad[i]->setText(QString::number(i));
}

void TouchPad::insertSideKey(int index, QPushButton *key)
{
    m_sideKeys->insertWidget(index, key);
}

void TouchPad::editTypingBox(const std::function<void(QLineEdit *)> &edit)
{
    if (QLineEdit *box = m_form.typingBox()) {
        edit(box);
        // The box keeps the focus, and the form its flags, as if the writer had typed on a keyboard.
        m_form.focusBox(box);
    }
}

// The text typed is the key's caption, not Index, so numberKeys must have run before a key can
// type anything.
void TouchPad::cmdNumPad_Click(int Index)
{
    const QString digit = cmdNumPad.at(static_cast<std::size_t>(Index))->text().trimmed();
    editTypingBox([&digit](QLineEdit *box) { appendToBox(box, digit); });
}

void TouchPad::cmdSpace_Click()
{
    editTypingBox([](QLineEdit *box) { appendToBox(box, " "); });
}

void TouchPad::cmdBackSpace_Click()
{
    editTypingBox(backSpaceBox);
}

void TouchPad::cmdClear_Click()
{
    editTypingBox([](QLineEdit *box) { box->clear(); });
}

// With boxes A and B, Tab goes from A to B and from B back to A. A box outside tabOrder, or no box
// yet, leaves the focus where it is. This also keeps an empty tabOrder from being dereferenced.
void TouchPad::cmdTab_Click()
{
    const std::vector<QLineEdit *> &order = m_form.tabOrder;
    const auto current = std::find(order.begin(), order.end(), m_form.typingBox());
    if (current == order.end())
        return;
    const auto next = std::next(current) == order.end() ? order.begin() : std::next(current);
    m_form.focusBox(*next);
}

} // namespace core
