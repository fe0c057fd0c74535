#include <runtime/RuntimeFolder.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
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

TEST_F(RuntimeFolder, LeavesASessionsOwnFolderAsItIs)
{
    setenv("XDG_RUNTIME_DIR", "/run/user/4242", 1);
    EXPECT_EQ(platform::prepareRuntimeFolder(), fs::path("/run/user/4242"));
    EXPECT_EQ(env("XDG_RUNTIME_DIR"), "/run/user/4242");
    EXPECT_TRUE(fs::is_empty(m_tmp));
}

} // namespace
