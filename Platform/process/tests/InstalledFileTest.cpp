#include <process/InstalledFile.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// This test program stands in for an installed program: what lies in its folder is "installed
// with it".
TEST(InstalledFile, PrefersTheFileBesideTheProgramOverTheBuildTree)
{
    const fs::path folder = platform::programFolder();
    ASSERT_TRUE(fs::exists(folder / "process_tests")) << folder;
    const fs::path buildTree = "/nonexistent/build/tree/file";
    const struct {
        fs::path besideProgram;
        fs::path expected;
    } cases[] = {
        {"process_tests", folder / "process_tests"},
        // A path up and down again, as the shared data is reached from the programs' folder.
        {fs::path("..") / folder.filename() / "process_tests", folder / "process_tests"},
        {"no-such-sibling", buildTree},
        {fs::path("..") / "no-such-data" / "schema.sql", buildTree},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.besideProgram);
        EXPECT_EQ(platform::installedFile(c.besideProgram, buildTree), c.expected);
    }
}

TEST(InstalledFile, FindsASiblingProgramInstalledBesideItOrInTheBuildTree)
{
    const fs::path folder = platform::programFolder();
    // Installed: the programs share this folder.
    EXPECT_EQ(platform::siblingProgram(fs::path("Elsewhere") / "process_tests"), folder / "process_tests");
    // The build tree: the sibling sits in its own folder under the same parent.
    EXPECT_EQ(platform::siblingProgram(fs::path("BallBoard") / "BALL_BOARD"),
              folder.parent_path() / "BallBoard" / "BALL_BOARD");
}

} // namespace
