#include <ui/MsgBox.h>

#include <ending/EndingSignals.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>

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

// A signal tells every event loop to end, the main one included, which QCoreApplication::exec
// alone forgets again: entered and left once, it lets the next test's boxes wait as they should.
void forgetTheEnding()
{
    QObject timers;
    QTimer::singleShot(0, &timers, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

// Once a signal has asked the program to end nobody is waited for: no box or modal form is shown,
// each box answers at once as nobody at it would (the answer that does least), and a box already
// up when the signal comes closes with that answer, whatever its default button.
TEST(MsgBox, NobodyIsWaitedForOnceTheProgramIsEndedFromOutside)
{
    {
        platform::EndingSignals ending;
        QObject timers;
        QTimer::singleShot(100, &timers, [] { std::raise(SIGTERM); });
        QElapsedTimer waited;
        waited.start();
        EXPECT_EQ(MsgBox("Void the ticket?", platform::vbYesNo + platform::vbQuestion), platform::vbNo);
        EXPECT_LT(waited.elapsed(), 3000);

        const struct { int style; platform::MsgBoxResult expected; } cases[] = {
            {platform::vbOKOnly, platform::vbOK},
            {platform::vbOKCancel, platform::vbCancel},
            {platform::vbAbortRetryIgnore + platform::vbDefaultButton2, platform::vbAbort},
            {platform::vbYesNoCancel, platform::vbCancel},
            {platform::vbYesNo, platform::vbNo},
            {platform::vbRetryCancel, platform::vbCancel},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.style);
            EXPECT_EQ(MsgBox("Print the ticket again?", c.style), c.expected);
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        }
        QDialog form;
        EXPECT_EQ(platform::ShowModal(form), QDialog::Rejected);
        EXPECT_FALSE(form.isVisible());
        EXPECT_LT(waited.elapsed(), 3000);
    }
    forgetTheEnding();
}

// A box at a screen nobody may be at closes by itself with its default button.
TEST(MsgBox, ABoxNobodyAnswersClosesByItselfWithItsDefaultButton)
{
    QElapsedTimer waited;
    waited.start();
    EXPECT_EQ(platform::MsgBoxClosingAfter(std::chrono::milliseconds(300), "Nobody is here.",
                                           platform::vbYesNo + platform::vbDefaultButton2),
              platform::vbNo);
    EXPECT_GE(waited.elapsed(), 250);
    EXPECT_LT(waited.elapsed(), 3000);

    QTimer::singleShot(0, [] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        box->button(QMessageBox::Yes)->click();
    });
    EXPECT_EQ(platform::MsgBoxClosingAfter(std::chrono::seconds(30), "Somebody is here.", platform::vbYesNo),
              platform::vbYes);
}

} // namespace

