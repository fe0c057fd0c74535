#include <ui/ScreenFonts.h>

#include <QApplication>
#include <QFontInfo>

#include <gtest/gtest.h>

namespace {

// Every Windows family the forms name is drawn in its metric twin. A machine without
// fonts-liberation would fall back to whatever fontconfig picks (DejaVu, wider): then every form
// is laid out for the wrong widths, so this says so by name. A machine that has the Windows font
// itself draws it, with the same metrics.
TEST(ScreenFonts, EveryWindowsFamilyResolvesToItsLiberationTwin)
{
    for (const auto &[family, substitute] : platform::screenFontSubstitutes()) {
        const QString drawn = QFontInfo(QFont(family, 12)).family();
        EXPECT_TRUE(drawn == substitute || drawn == family)
            << family.toStdString() << " is drawn in " << drawn.toStdString() << ", not " << substitute.toStdString()
            << ": is the package fonts-liberation installed (scripts/install-deps)?";
    }
}

TEST(ScreenFonts, AFormThatNamesNoFontGetsTheWindowsDialogFont)
{
    const QString drawn = QFontInfo(QApplication::font()).family();
    EXPECT_TRUE(drawn == "Liberation Sans" || drawn == "MS Sans Serif") << drawn.toStdString();
}

} // namespace
