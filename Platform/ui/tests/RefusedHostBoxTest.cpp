#include <ui/MsgBox.h>

#include <component/ComError.h>
#include <component/ComponentHost.h>
#include <component/ComponentRegistry.h>
#include <component/CreateObject.h>
#include <component/RefusedHosts.h>
#include <component/SiteCertificates.h>
#include <testsupport/SiteTls.h>

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

class Till {
public:
    long Open() { return 1; }
};

std::string readFile(const std::string &path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A station whose calls a component host refuses (here its certificate has ended, as it has for a
// station whose clock is years ahead) shows why once: each call still fails with 462 and its caller
// shows its box as it always does, but a box of a case already shown is not shown again, until the
// host has answered a call. A box that asks a question about it is still shown, for its answer.
TEST(RefusedHostBoxes, TheSameRefusalIsShownOnceUntilTheHostAnswers)
{
    platform::registerClass<Till>("Test.Till", platform::TransactionAttribute::NotSupported)
        .member("Open", &Till::Open);
    char pattern[] = "/tmp/keno-refused-host.XXXXXX";
    const std::filesystem::path folder = ::mkdtemp(pattern);
    const platform::CertificateAndKey siteAuthority{readFile(testsupport::siteTls().authority),
                                                    readFile(testsupport::siteTls().authorityKey)};
    const auto ended = platform::makeServerCertificate(siteAuthority, {"127.0.0.1"}, -1);
    std::ofstream(folder / "ended.pem") << ended.certificate;
    std::ofstream(folder / "ended.key") << ended.key;

    std::unique_ptr<platform::ComponentHost> host;
    int port = 0;
    const auto serve = [&](bool certificateEnded) {
        host.reset();
        platform::ComponentHostOptions options;
        options.siteKey = "site-key";
        testsupport::useSiteTls(options);
        options.port = port;
        if (certificateEnded) {
            options.certificateFile = (folder / "ended.pem").string();
            options.keyFile = (folder / "ended.key").string();
        }
        host = std::make_unique<platform::ComponentHost>(options);
        port = host->start();
        platform::ComponentSettings settings; // no connection of the last host's kept
        settings.siteKey = "site-key";
        testsupport::useSiteTls(settings);
        platform::setComponentSettings(settings);
    };
    // As a station's forms do: the call's error in a box, and the form goes on.
    const auto callAsAStationDoes = [&]() -> long {
        try {
            return static_cast<long>(
                platform::CreateObject("Test.Till", "127.0.0.1:" + std::to_string(port))->call("Open").integer());
        } catch (const platform::ComError &error) {
            EXPECT_EQ(platform::MsgBox(std::to_string(error.number()) + " " + error.description()), platform::vbOK);
            return error.number();
        }
    };

    // Each refused call whose box is held back still says so in one short line (a station's
    // message line), naming the time its box was shown.
    std::vector<std::string> lines;
    platform::setRefusalRepeatNotice([&lines](const std::string &line) { lines.push_back(line); });
    platform::ScriptedUi ui;
    serve(true);
    for (int call = 0; call < 3; ++call)
        EXPECT_EQ(callAsAStationDoes(), 462);
    ASSERT_EQ(ui.boxes().size(), 1u);
    ASSERT_EQ(lines.size(), 2u);
    const std::string opening = "Server refused: reason shown at ";
    for (const std::string &line : lines) {
        EXPECT_EQ(line.rfind(opening, 0), 0u) << line;
        EXPECT_EQ(line.size(), opening.size() + std::string("HH:MM, in the system log.").size()) << line;
        EXPECT_EQ(line.substr(line.size() - 20), ", in the system log.") << line;
    }
    const std::string shown = ui.boxes()[0].text;
    EXPECT_EQ(shown.rfind("462 The component host 127.0.0.1:" + std::to_string(port) + "'s certificate ended on ", 0),
              0u)
        << shown;
    EXPECT_EQ(platform::MsgBox(shown + "\n\nTry again?", platform::vbYesNo), platform::vbYes);
    EXPECT_EQ(ui.boxes().size(), 2u);

    serve(false);
    EXPECT_EQ(callAsAStationDoes(), 1);
    serve(true);
    EXPECT_EQ(callAsAStationDoes(), 462);
    EXPECT_EQ(callAsAStationDoes(), 462);
    EXPECT_EQ(ui.boxes().size(), 3u);
    EXPECT_EQ(lines.size(), 3u); // the box that asked was not held back, the repeat after the new case was
    platform::setRefusalRepeatNotice({});

    platform::setComponentSettings({});
    host.reset();
    std::filesystem::remove_all(folder);
}

} // namespace
