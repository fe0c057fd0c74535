#include <writer/frmWriter.h>

#include <core/Globals.h>

#include <QLabel>

#include <gtest/gtest.h>

namespace {

// The log-on and the password change both show the writer station; it starts once, from the
// globals of the start-up log-on, and a later show only brings it to the front.
TEST(WriterStation, StartsOnceAndAShowAfterThatOnlyBringsItToTheFront)
{
    core::resetGlobals();
    core::g_strGameLocation = "MAIN";
    core::g_strTerminalNum = "3";
    core::g_strLogId = "12";
    writer::frmWriter writer;
    writer.Show();
    const QString started = writer.lblStation->text();
    EXPECT_TRUE(started.contains("Writer 12"));
    EXPECT_TRUE(writer.isVisible());

    core::g_strLogId = "99";
    writer.Show();
    EXPECT_EQ(writer.lblStation->text(), started);
    EXPECT_TRUE(writer.isVisible());
    core::resetGlobals();
}

} // namespace
