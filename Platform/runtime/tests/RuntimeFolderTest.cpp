#include <runtime/RuntimeFolder.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::optional<std::string> env(const char *name)
{
    const char *value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void restore(const char *name, const std::optional<std::string> &value)
{
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

// Each test gets a temporary folder of its own as TMPDIR and starts without XDG_RUNTIME_DIR.
class RuntimeFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/keno-runtime-test.XXXXXX";
        m_tmp = mkdtemp(pattern);
        setenv("TMPDIR", m_tmp.c_str(), 1);
        unsetenv("XDG_RUNTIME_DIR");
    }
    void TearDown() override
    {
        restore("TMPDIR", m_savedTmp);
        restore("XDG_RUNTIME_DIR", m_savedRuntime);
        fs::remove_all(m_tmp);
    }

    // The folder the tested function picks in m_tmp, whatever the user's name.
    fs::path onlyEntry() const
    {
        fs::path found;
        for (const auto &entry : fs::directory_iterator(m_tmp))
            found = entry.path();
        return found;
    }

    const std::optional<std::string> m_savedTmp = env("TMPDIR");
    const std::optional<std::string> m_savedRuntime = env("XDG_RUNTIME_DIR");
    fs::path m_tmp;
};

unsigned modeOf(const fs::path &path)
{
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

TEST_F(RuntimeFolder, MakesAPrivateFolderWhateverTheUmask)
{
    const mode_t saved = umask(0);
    const auto folder = platform::prepareRuntimeFolder();
    umask(saved);
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->parent_path(), m_tmp);
    EXPECT_EQ(folder->filename().string().rfind("runtime-", 0), 0u) << *folder;
    EXPECT_EQ(modeOf(*folder), 0700u);
    EXPECT_EQ(env("XDG_RUNTIME_DIR"), folder->string());

    // A second program of the station agrees on the same folder.
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(platform::prepareRuntimeFolder(), folder);
}

TEST_F(RuntimeFolder, TakesBackAccessOthersWereGivenToItsOwnFolder)
{
    const auto first = platform::prepareRuntimeFolder();
    ASSERT_TRUE(first);
    chmod(first->c_str(), 0777);
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(platform::prepareRuntimeFolder(), first);
    EXPECT_EQ(modeOf(*first), 0700u);
}

// Someone who can write to the temporary folder plants a link where the folder would be: it is
// not followed, and the variable stays unset rather than naming someone else's folder.
TEST_F(RuntimeFolder, RefusesALinkInItsPlace)
{
    ASSERT_TRUE(platform::prepareRuntimeFolder());
    const fs::path name = onlyEntry();
    fs::remove(name);
    fs::create_directory(m_tmp / "elsewhere");
    fs::create_directory_symlink(m_tmp / "elsewhere", name);
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_FALSE(platform::prepareRuntimeFolder());
    EXPECT_FALSE(env("XDG_RUNTIME_DIR"));
    EXPECT_TRUE(fs::is_symlink(name));
}

// With the user's folder taken by someone else, a working folder has no runtime folder at all (no
// shared folder stands in for it), and the message names the folder that is in the way.
TEST_F(RuntimeFolder, HasNoFolderButTheOneInTheWayNamedWhenTheUsersFolderIsTaken)
{
    ASSERT_TRUE(platform::prepareRuntimeFolder());
    const fs::path name = onlyEntry();
    fs::remove(name);
    fs::create_directory(m_tmp / "elsewhere");
    fs::create_directory_symlink(m_tmp / "elsewhere", name);
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_FALSE(platform::runtimeFolderFor(m_tmp / "site"));
    const std::string message = platform::noRuntimeFolderMessage(m_tmp / "site");
    EXPECT_NE(message.find(name.string() + " for the station's locks and local sockets is not a folder of this user's own"),
              std::string::npos) << message;
    EXPECT_NE(message.find("XDG_RUNTIME_DIR"), std::string::npos) << message;
    EXPECT_TRUE(fs::is_empty(m_tmp / "elsewhere"));
}

TEST_F(RuntimeFolder, LeavesASessionsOwnFolderAsItIs)
{
    setenv("XDG_RUNTIME_DIR", "/run/user/4242", 1);
    EXPECT_EQ(platform::prepareRuntimeFolder(), fs::path("/run/user/4242"));
    EXPECT_EQ(env("XDG_RUNTIME_DIR"), "/run/user/4242");
    EXPECT_TRUE(fs::is_empty(m_tmp));
}

// Two station folders on one machine get folders of their own for their locks and sockets; every
// spelling of one folder gets the same.
TEST_F(RuntimeFolder, GivesEachWorkingFolderItsOwnAndEverySpellingOfOneTheSame)
{
    const fs::path runtime = m_tmp / "session";
    fs::create_directory(runtime);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    fs::create_directories(m_tmp / "sites" / "a");
    fs::create_directories(m_tmp / "sites" / "b");
    fs::create_directory_symlink(m_tmp / "sites" / "a", m_tmp / "link-to-a");

    const auto a = platform::runtimeFolderFor(m_tmp / "sites" / "a");
    const auto b = platform::runtimeFolderFor(m_tmp / "sites" / "b");
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    EXPECT_NE(*a, *b);
    EXPECT_EQ(a->parent_path(), runtime);
    EXPECT_EQ(modeOf(*a), 0700u);
    EXPECT_EQ(platform::runtimeFolderFor(m_tmp / "sites" / "a" / ""), a);
    EXPECT_EQ(platform::runtimeFolderFor(m_tmp / "sites" / "b" / ".." / "a"), a);
    EXPECT_EQ(platform::runtimeFolderFor(m_tmp / "link-to-a"), a);
    const fs::path saved = fs::current_path();
    fs::current_path(m_tmp / "sites");
    EXPECT_EQ(platform::runtimeFolderFor("a"), a);
    fs::current_path(saved);
    // A folder not made yet (a site still being set up) has its name too.
    EXPECT_TRUE(platform::runtimeFolderFor(m_tmp / "sites" / "c"));
}

// Where no session names a runtime folder, the private one in the temporary folder holds them.
TEST_F(RuntimeFolder, MakesTheUsersOwnFolderFirstWhenNoSessionNamesOne)
{
    const auto own = platform::runtimeFolderFor(m_tmp / "site");
    ASSERT_TRUE(own);
    EXPECT_EQ(own->parent_path().parent_path(), m_tmp);
    EXPECT_EQ(env("XDG_RUNTIME_DIR"), own->parent_path().string());
    // Something planted in its place is not used.
    fs::remove(*own);
    std::ofstream(own->string()) << "x";
    EXPECT_FALSE(platform::runtimeFolderFor(m_tmp / "site"));
}

} // namespace
