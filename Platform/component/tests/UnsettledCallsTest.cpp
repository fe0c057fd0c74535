// The identities of money calls kept in a folder: written before a call goes, gone once it is
// settled or never went, and found again by the program's next start, which asks the host about
// each before anything else goes there.
#include <component/ComError.h>
#include <component/CreateObject.h>
#include <component/UnsettledCalls.h>

#include <gtest/gtest.h>
#include <testsupport/Patience.h>

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
constexpr std::chrono::milliseconds kShortWait{300};

// A port on this machine where nothing listens (taken and let go again).
int portWithNobody()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    socklen_t size = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

class UnsettledCallsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = platform::componentSettings();
        platform::ComponentSettings settings = m_saved;
        fs::create_directories(m_folder);
        std::ofstream(m_folder / "site-ca.pem") << "not a certificate\n";
        settings.certificateAuthorityFile = (m_folder / "site-ca.pem").string();
        settings.answerWait = kShortWait;
        // Nothing listens on the port, so the connection is refused at once; the wait only bounds a
        // machine too loaded to say so, and is scaled as the test's other waits.
        settings.connectTimeout = testsupport::scaled(std::chrono::milliseconds(500));
        platform::setComponentSettings(settings);
        m_host = "127.0.0.1:" + std::to_string(portWithNobody());
    }
    void TearDown() override
    {
        platform::abandonRemoteCalls(false);
        platform::keepUnsettledCallsIn({});
        platform::setComponentSettings(m_saved);
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    std::size_t kept() const
    {
        std::size_t count = 0;
        for ([[maybe_unused]] const auto &entry : fs::directory_iterator(m_calls))
            ++count;
        return count;
    }
    // The call's error, which every case here ends in.
    platform::ComError callOnceFails(const std::string &member = "write_ticket")
    {
        try {
            platform::CreateObject("Quillmark.clsTicketCreate", m_host)->callOnce(member, {std::string("0001"), 5});
        } catch (const platform::ComError &error) {
            return error;
        }
        ADD_FAILURE() << "the call did not fail";
        return platform::ComError(0, {}, {});
    }

    fs::path m_folder = fs::temp_directory_path() / ("unsettled-calls-test-" + std::to_string(::getpid()));
    fs::path m_calls = m_folder / "unsettled-calls";
    platform::ComponentSettings m_saved;
    std::string m_host;
};

TEST_F(UnsettledCallsTest, ACallThatCouldNotHaveRunIsNotKept)
{
    platform::keepUnsettledCallsIn(m_calls.string());
    EXPECT_EQ(callOnceFails().number(), 462);
    EXPECT_EQ(kept(), 0u);
    EXPECT_TRUE(platform::settleUnsettledCalls(kShortWait).empty());
}

TEST_F(UnsettledCallsTest, ACallCutShortByTheProgramsEndIsSettledFirstAtItsNextStart)
{
    platform::keepUnsettledCallsIn(m_calls.string());
    // The program is ended from outside while the call is out: nothing tells whether it ran.
    platform::abandonRemoteCalls(true);
    EXPECT_EQ(callOnceFails().number(), 462);
    ASSERT_EQ(kept(), 1u);
    platform::abandonRemoteCalls(false);

    // The next start finds it and asks its host, which is still away: not known, and kept.
    platform::keepUnsettledCallsIn(m_calls.string());
    const auto notKnown = platform::settleUnsettledCalls(kShortWait);
    ASSERT_EQ(notKnown.size(), 1u);
    EXPECT_EQ(notKnown[0].rfind("Not known whether the server at 127.0.0.1 kept the call sent at ", 0), 0u) << notKnown[0];
    EXPECT_EQ(kept(), 1u);
    // Any money call to that host asks about it first, and goes no further while it is not known.
    const platform::ComError next = callOnceFails("paid_ticket");
    EXPECT_EQ(next.description().rfind("Not known whether the server at 127.0.0.1", 0), 0u) << next.description();
    EXPECT_EQ(kept(), 1u);
}

TEST_F(UnsettledCallsTest, NoCallGoesWhoseIdentityCannotBeKept)
{
    std::ofstream(m_folder / "a-file") << "";
    EXPECT_THROW(platform::keepUnsettledCallsIn((m_folder / "a-file" / "unsettled-calls").string()), platform::ComError);
    const platform::ComError refused = callOnceFails();
    EXPECT_EQ(refused.number(), 462);
    EXPECT_NE(refused.description().find("The call was not sent"), std::string::npos) << refused.description();
}

TEST_F(UnsettledCallsTest, AnUnreadableIdentityIsLeftForATechnicianAndAPartialOneWasNeverSent)
{
    fs::create_directories(m_calls);
    const fs::path unreadable = m_calls / "0123456789abcdef0123456789abcdef";
    std::ofstream(unreadable) << "garbage";
    std::ofstream(m_calls / "fedcba9876543210fedcba9876543210.partial") << "half";
    platform::keepUnsettledCallsIn(m_calls.string());
    EXPECT_TRUE(platform::unsettledCalls().all().empty());
    EXPECT_TRUE(fs::exists(unreadable));
    EXPECT_EQ(kept(), 1u);
}

} // namespace
