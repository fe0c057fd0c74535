#include <ui/MsgBox.h>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using platform::MsgBox;
using platform::ScriptedUi;

TEST(ScriptedUi, RecordsEveryBoxAndAnswersFromTheScriptThenWithTheDefaultButton)
{
    ScriptedUi ui;
    ui.answer(platform::vbNo);
    EXPECT_EQ(MsgBox("Delete the writer?", platform::vbYesNo + platform::vbQuestion, "Writers"), platform::vbNo);

    const struct { int style; platform::MsgBoxResult expected; } defaults[] = {
        {platform::vbOKOnly, platform::vbOK},
        {platform::vbYesNo, platform::vbYes},
        {platform::vbYesNo + platform::vbDefaultButton2, platform::vbNo},
        {platform::vbYesNoCancel + platform::vbDefaultButton3, platform::vbCancel},
        {platform::vbRetryCancel + platform::vbCritical, platform::vbRetry},
        {platform::vbOKCancel + platform::vbDefaultButton3, platform::vbCancel}, // no third button: the last
    };
    for (const auto &c : defaults) {
        SCOPED_TRACE(c.style);
        EXPECT_EQ(MsgBox("text", c.style), c.expected);
    }

    ASSERT_EQ(ui.boxes().size(), 7u);
    EXPECT_EQ(ui.boxes()[0].text, "Delete the writer?");
    EXPECT_EQ(ui.boxes()[0].title, "Writers");
    EXPECT_EQ(ui.boxes()[0].style, platform::vbYesNo + platform::vbQuestion);
    EXPECT_EQ(ui.boxes()[1].title, "drawhall"); // no title given: the program's name
}

TEST(ScriptedUi, HandsModalFormsToTheScript)
{
    ScriptedUi ui;
    QDialog first;
    QDialog second;
    EXPECT_EQ(platform::ShowModal(first), QDialog::Rejected); // no handler: closed at once
    ui.onModal([](QDialog &dialog) {
        dialog.setWindowTitle("seen");
        return 7;
    });
    EXPECT_EQ(platform::ShowModal(second), 7);
    EXPECT_EQ(second.windowTitle(), "seen");
    EXPECT_EQ(ui.modals(), (std::vector<QDialog *>{&first, &second}));
}

TEST(MsgBox, ReturnsTheButtonTheUserPressedOnARealBox)
{
    const struct { int style; QMessageBox::StandardButton press; platform::MsgBoxResult expected; } cases[] = {
        {platform::vbYesNo, QMessageBox::No, platform::vbNo},
        {platform::vbOKCancel, QMessageBox::Ok, platform::vbOK},
        {platform::vbAbortRetryIgnore, QMessageBox::Ignore, platform::vbIgnore},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.style);
        QString shownText;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shownText = box->text();
            box->button(c.press)->click();
        });
        EXPECT_EQ(MsgBox("Print the ticket again?", c.style, "Writer"), c.expected);
        EXPECT_EQ(shownText, "Print the ticket again?");
    }
}

} // namespace

