/*
 * Builds the touch pads' keys, checks typed codes and edits the box's text.
 */
#include "TouchPad.h"

#include <vb/Conversions.h>

#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace core {

QPushButton *touchButton(const QString &caption, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setFocusPolicy(Qt::NoFocus);
    button->setMinimumSize(120, 90);
    return button;
}

bool isKeypadCode(const std::string &text)
{
    const std::string trimmed = vb::Trim(text);
    // all_of is true for an empty range, so blank text needs its own test.
    return !trimmed.empty()
        && std::all_of(trimmed.begin(), trimmed.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void appendToBox(QLineEdit *box, const QString &text)
{
    // setText replaces everything, so a key lands at the end wherever the cursor stood.
    box->setText(box->text() + text);
}

void backSpaceBox(QLineEdit *box)
{
    if (!box->text().isEmpty())
        box->setText(box->text().chopped(1));
}

} // namespace core
