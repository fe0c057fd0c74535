// Runs the kenohost program itself: it serves with the key from BallBoard.ini, logs refusals
// without the key, and ends cleanly and promptly on SIGTERM, connections open or not.
#include <component/ComError.h>
#include <component/ComponentHost.h>
#include <component/CreateObject.h>
#include <testsupport/Kenohost.h>
#include <testsupport/Patience.h>
#include <testsupport/SiteTls.h>
#include <testsupport/Strangers.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The program under test on a site folder of its own that holds the given BallBoard.ini; the
// folder goes with it.
class HostOnSite : public testsupport::ServerProcess {
public:
    // prepare puts what the test needs in the site folder before the host starts.
    explicit HostOnSite(const std::string &ini, const std::function<void(const std::filesystem::path &)> &prepare = {})
        : ServerProcess(testsupport::Kenohost::program(), onSite(ini, prepare))
    {
    }
    ~HostOnSite()
    {
        kill();
        std::filesystem::remove_all(home());
    }

private:
    static std::filesystem::path home()
    {
        return std::filesystem::path(testing::TempDir()) / ("kenohost-" + std::to_string(::getpid()));
    }
    static Options onSite(const std::string &ini, const std::function<void(const std::filesystem::path &)> &prepare)
    {
        std::filesystem::create_directories(home());
        if (prepare)
            prepare(home());
        std::ofstream(home() / "BallBoard.ini", std::ios::trunc) << ini;
        testsupport::placeSiteTls(home());
        Options options;
        options.environment.emplace_back("KENO_HOME", home().string());
        return options;
    }
};

// A client of the host as the stations' is: over TLS, verifying it against the site's authority,
// and showing a certificate of the site's (the test stands in for the stations its calls name). Its
// waits are the test's own, scaled by the build (under ASan with other work on its cores a call
// without strangers took over 5 s).
std::unique_ptr<httplib::SSLClient> siteClient(int port)
{
    // OpenSSL writes without MSG_NOSIGNAL: a connection the host let go would end the test program,
    // as the station's own client knows (it ignores the signal too).
    static std::once_flag noBrokenPipeSignal;
    std::call_once(noBrokenPipeSignal, [] { std::signal(SIGPIPE, SIG_IGN); });
    auto client = std::make_unique<httplib::SSLClient>("127.0.0.1", port, testsupport::siteTls().certificate,
                                                       testsupport::siteTls().key);
    client->set_ca_cert_path(testsupport::siteTls().authority);
    client->enable_server_certificate_verification(true);
    client->set_tcp_nodelay(true);
    client->set_connection_timeout(testsupport::scaled(std::chrono::seconds(5)));
    client->set_read_timeout(testsupport::scaled(std::chrono::seconds(5)));
    return client;
}

// Whether the host gave a call on a new connection up unread: before the handshake was through,
// before the call was written in full, or for a newer connection. Nothing of it ran, and the
// stations' client sends it again on another connection.
bool notRead(const httplib::Result &result)
{
    return (result && result->status == 503 && result->has_header("X-Keno-Not-Read")) ||
           (!result && (result.error() == httplib::Error::SSLConnection || result.error() == httplib::Error::Write));
}

int callWithKey(const std::string &server, const std::string &key)
{
    platform::ComponentSettings settings;
    settings.siteKey = key;
    testsupport::useSiteTls(settings);
    platform::setComponentSettings(settings);
    try {
        platform::CreateObject("NoSuch.Component", server)->call("Anything", {"A1"});
        return 0;
    } catch (const platform::ComError &e) {
        return static_cast<int>(e.number());
    }
}

// The sanitizers hold freed memory back and keep shadow memory of their own: the resident memory
// is the host's own in the plain build only.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kResidentMemoryIsTheHosts = false;
#else
constexpr bool kResidentMemoryIsTheHosts = true;
#endif

// The resident memory of a process, in kB; 0 when it cannot be read.
long residentKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

} // namespace

TEST(Kenohost, ServesWithTheSiteKeyAndEndsCleanlyOnSigterm)
{
    HostOnSite host("[Components]\nAddress=127.0.0.1\nPort=0\nSiteKey=ini-key-77\n");
    const std::string port = host.waitForLine(std::regex("serving components on 127\\.0\\.0\\.1 port ([0-9]+)"));
    ASSERT_FALSE(port.empty()) << host.output();
    const std::string server = "127.0.0.1:" + port;

    EXPECT_EQ(callWithKey(server, "ini-key-77"), 429); // the host answered: no server of that name here
    EXPECT_EQ(callWithKey(server, "wrong-key-12"), 70);
    EXPECT_FALSE(host.waitForLine(std::regex("refused a call from 127\\.0\\.0\\.1: 401")).empty());

    // A station that keeps its connection open does not hold the host's end: it ends within two
    // seconds (and, in a sanitizer build, without a report at its exit).
    const int idle = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(std::stoi(port)));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(idle, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    const auto ending = testsupport::paced(std::chrono::seconds(2));
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(host.terminate(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, ending);
    ::close(idle);
    const std::string output = host.output();
    EXPECT_EQ(output.find("ini-key-77"), std::string::npos) << output;
    EXPECT_EQ(output.find("wrong-key-12"), std::string::npos) << output;
    platform::setComponentSettings({});
}

// A day end cut short while its PDF was being made (the host killed, and its restart ending the
// converter) left the day ended without its PDF: the host says so when it starts, with the command
// that makes it. A note whose PDF was made after all is dropped without a word.
TEST(Kenohost, TellsAtStartOfADaysPdfThatWasNeverMade)
{
    std::string folder;
    HostOnSite host("[Components]\nAddress=127.0.0.1\nPort=0\nSiteKey=ini-key-77\n",
                    [&folder](const std::filesystem::path &home) {
                        folder = (home / "translog").string() + "/";
                        std::filesystem::create_directories(folder);
                        std::ofstream(folder + "MAIN40.pdf.pending") << "convert MAIN40.txt MAIN40.pdf\n";
                        std::ofstream(folder + "MAIN39.pdf.pending") << "convert MAIN39.txt MAIN39.pdf\n";
                        std::ofstream(folder + "MAIN39.pdf") << "%PDF";
                    });
    const std::string told = host.waitForLine(std::regex("kenohost: (The report .*)"));
    EXPECT_EQ(told, "The report " + folder + "MAIN40.pdf of an ended day was not made (its day end was cut short "
                    "while the report was being made).  Run convert MAIN40.txt MAIN40.pdf") << host.output();
    EXPECT_FALSE(host.waitForLine(std::regex("serving components on")).empty()) << host.output();
    EXPECT_EQ(host.output().find("MAIN39"), std::string::npos) << host.output();
    EXPECT_FALSE(std::filesystem::exists(folder + "MAIN39.pdf.pending"));
    EXPECT_TRUE(std::filesystem::exists(folder + "MAIN40.pdf.pending"));
    EXPECT_EQ(host.terminate(), 0);
}

TEST(Kenohost, RefusesToStartWithoutASiteKey)
{
    HostOnSite host("[Components]\nPort=0\n");
    EXPECT_EQ(host.waitForExit(), 1);
    EXPECT_NE(host.output().find("SiteKey"), std::string::npos);
}

namespace {

// How long a station's call may take beside strangers. In the plain build it is the host's key
// time (the site's 1,000 ms), which a call held up until a stranger's time ran out overruns. A
// sanitizer build is several times slower (under AddressSanitizer on two cores a call took up to
// 0.8 s with no stranger at all, and 1.8 s beside them), so there the bound is stretched by the
// build's factor and catches only longer stalls; every call's answer is checked in every build. The
// host keeps the site's key time in every build, so the strangers turn over as they do on a site.
const std::chrono::milliseconds kSlowestCall = testsupport::scaled(std::chrono::milliseconds(1000));

// What the stations' calls of a while came to.
struct Calls {
    int answered = 0;
    std::vector<long long> tookMs; // every call's, in the order they ended
    std::vector<std::string> failures;
    // The time nine calls in ten stayed within.
    long long ninetiethMs() const
    {
        std::vector<long long> sorted = tookMs;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? 0 : sorted[sorted.size() * 9 / 10];
    }
};

// Each station makes its call over and over for the given time, 10 ms apart, on a thread of its
// own, every call timed (a call answers "" when answered as expected, else what went wrong); the
// calling thread samples the host's resident memory every half second meanwhile.
Calls callFor(std::chrono::seconds calling, const std::vector<std::function<std::string()>> &stations,
              pid_t host, std::vector<long> &rssKb)
{
    std::mutex mutex;
    Calls calls;
    const auto until = std::chrono::steady_clock::now() + calling;
    std::vector<std::thread> threads;
    for (const auto &call : stations) {
        threads.emplace_back([&] {
            while (std::chrono::steady_clock::now() < until) {
                const auto begun = std::chrono::steady_clock::now();
                const std::string failure = call();
                const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - begun).count();
                {
                    std::lock_guard lock(mutex);
                    calls.tookMs.push_back(ms);
                    if (failure.empty())
                        ++calls.answered;
                    else
                        calls.failures.push_back(failure);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    while (std::chrono::steady_clock::now() < until) {
        rssKb.push_back(residentKb(host));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    for (auto &thread : threads)
        thread.join();
    return calls;
}

} // namespace

// Strangers without the key once filled every place of the host with idle connections, and every
// station's call was refused until they timed out, again and again. With the site's own settings,
// 600 of them from ten addresses, each opened again as soon as the host lets it go, stall no call.
TEST(Kenohost, StrangersHoldingIdleConnectionsDoNotStallTheStations)
{
    constexpr int kAddresses = 10;
    constexpr int kStrangersEach = 60;
    constexpr int kStations = 8;
    constexpr auto kCallingAlone = std::chrono::seconds(3);
    constexpr auto kCalling = std::chrono::seconds(10);
    ASSERT_TRUE(testsupport::roomForStrangers()) << "the open-file limit is too low for this test";

    // The site's own settings, but for the lines the host may write on strangers.
    HostOnSite host("[Components]\nAddress=127.0.0.1\nPort=0\nSiteKey=ini-key-77\nStrangerLogLinesPerMinute=5\n");
    const std::string portText = host.waitForLine(std::regex("serving components on 127\\.0\\.0\\.1 port ([0-9]+)"));
    ASSERT_FALSE(portText.empty()) << host.output();
    const int port = std::stoi(portText);

    // The host serves the class but has no member of no name: 438, answered as such.
    const std::string body = R"({"progid": "Quillmark.clsTicketCreate", "method": "", "args": []})";
    const auto answeredAsSuch = [](const httplib::Result &answer) {
        return answer && answer->status == 200 && answer->body.find("\"number\":438") != std::string::npos;
    };
    // This program's first call pays once for what the HTTP client and, in a sanitizer build, the
    // sanitizer set up on first use: under ThreadSanitizer it held every thread of the program up
    // for half a second. It is made before the strangers come and the calls are timed.
    ASSERT_TRUE(answeredAsSuch(siteClient(port)->Post("/invoke", {{"X-Keno-Key", "ini-key-77"}}, body, "application/json")));

    // The stations, each call on a connection of its own, as a station's first call of a while
    // makes it: every one of them must find a place.
    const auto station = [&]() -> std::string {
        // A call the host gave up unread is sent again on a new connection.
        const auto post = [&] {
            return siteClient(port)->Post("/invoke", {{"X-Keno-Key", "ini-key-77"}}, body, "application/json");
        };
        auto answer = post();
        for (int attempt = 1; attempt < 20 && notRead(answer); ++attempt)
            answer = post();
        if (answeredAsSuch(answer))
            return "";
        return answer ? std::to_string(answer->status) + " " + answer->body
                      : "no answer: " + httplib::to_string(answer.error());
    };
    const std::vector<std::function<std::string()>> stations(kStations, station);
    std::vector<long> rssKb;

    // What the same stations answer on this machine, as loaded as it is now, with no stranger.
    const Calls alone = callFor(kCallingAlone, stations, host.pid(), rssKb);
    EXPECT_TRUE(alone.failures.empty()) << alone.failures.size() << " calls failed without strangers, the first: "
                                        << alone.failures.front();
    EXPECT_GE(alone.answered, kStations) << "the stations hardly called";
    rssKb.clear();

    testsupport::Strangers strangers(port, testsupport::loopbackSources(kAddresses, kStrangersEach));
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the host has taken them in
    const Calls beside = callFor(kCalling, stations, host.pid(), rssKb);
    strangers.stop();

    EXPECT_TRUE(beside.failures.empty()) << beside.failures.size() << " calls failed, the first: "
                                         << beside.failures.front();
    // The stations went on calling beside the strangers: at least a tenth of the rate they had alone
    // a moment before, on the same machine as loaded as it was then (a fixed rate measured the
    // machine instead). The strangers' churn takes its share of a machine with little to spare: with
    // other work on the same two cores, the stations made a third of their rate alone. What the
    // strangers did to the stations once shows in every build as refused calls, above, and as calls
    // held until a stranger's time ran out: nine calls in ten beside the strangers stay within the
    // host's key time (stretched in a sanitizer build) on top of what nine in ten took alone. On a
    // busy machine a single call may take seconds with no stranger at all, so the slowest call is
    // no measure; the time nine calls in ten stay within is.
    RecordProperty("answered_alone", alone.answered);
    RecordProperty("answered_beside_strangers", beside.answered);
    RecordProperty("ninetieth_ms_alone", static_cast<int>(alone.ninetiethMs()));
    RecordProperty("ninetieth_ms_beside_strangers", static_cast<int>(beside.ninetiethMs()));
    const double rateAlone = static_cast<double>(alone.answered) / kCallingAlone.count();
    EXPECT_GE(beside.answered, rateAlone * kCalling.count() / 10)
        << "the stations answered " << beside.answered << " calls beside the strangers in " << kCalling.count()
        << " s, against " << alone.answered << " in " << kCallingAlone.count() << " s without them";
    EXPECT_LE(beside.ninetiethMs(), kSlowestCall.count() + alone.ninetiethMs())
        << "nine calls in ten took up to " << beside.ninetiethMs() << " ms beside the strangers, up to "
        << alone.ninetiethMs() << " ms without them";
    // Memory stays where it was once the strangers' churn had begun.
    ASSERT_GE(rssKb.size(), 10u);
    const long settled = *std::max_element(rssKb.begin() + 2, rssKb.begin() + 6);
    if (kResidentMemoryIsTheHosts) {
        EXPECT_LE(rssKb.back(), settled + settled / 10 + 2048) << "resident memory grew from " << settled << " kB to "
                                                                 << rssKb.back() << " kB";
    }
    // Every stranger opened at the start was let go, and went on being let go.
    EXPECT_EQ(strangers.firstEnded(), kAddresses * kStrangersEach);
    EXPECT_GT(strangers.ended(), kAddresses * kStrangersEach);

    EXPECT_EQ(host.terminate(), 0);
    const std::string output = host.output();
    // No station's connection or call was refused. On a busy machine a station's handshake may
    // outlast the key time, and the host closes its connection as it would a stranger's; the station
    // makes its call again on a new one, which the answers above count.
    std::smatch refusedStation;
    const std::regex stationRefused("refused a (connection|call) from 127\\.0\\.0\\.1:.*");
    EXPECT_FALSE(std::regex_search(output, refusedStation, stationRefused))
        << "a station was refused: " << refusedStation.str();
    // Logged, but never line by line for as long as the flood lasts: a few lines, then how many
    // were left out.
    const std::regex strangerLine("(closed|refused|gave up) a connection from 127\\.0\\.0\\.([2-9]|1[01])[: ]");
    const auto logged = std::distance(std::sregex_iterator(output.begin(), output.end(), strangerLine),
                                      std::sregex_iterator());
    EXPECT_GE(logged, 1);
    EXPECT_LE(logged, 10) << output.substr(0, 4000); // 5 a minute
    std::smatch leftOut;
    ASSERT_TRUE(std::regex_search(output, leftOut, std::regex("left out ([0-9]+) more lines on connections without "
                                                              "the site key \\(at most 5 in 60 s\\)")))
        << output.substr(0, 4000);
    EXPECT_GE(logged + std::stol(leftOut[1]), strangers.ended());
    EXPECT_EQ(output.find("ini-key-77"), std::string::npos);
}

namespace {

// A stranger on a station's own address once shut the station out, and strangers from more
// addresses than the host's places pushed out the stations' new connections before their heads
// were read. Whatever strangers open (one idle connection from each source given, opened again
// when the host closes it), every call of a station that shows the key is answered, and promptly:
// the stations each keep a connection, and each also make every call on a new one, as their
// programs do after a pause.
void everyStationCallIsAnswered(const std::vector<std::string> &strangerSources)
{
    constexpr int kStations = 8;
    constexpr auto kCallingAlone = std::chrono::seconds(3);
    constexpr auto kCalling = std::chrono::seconds(10);
    ASSERT_TRUE(testsupport::roomForStrangers()) << "the open-file limit is too low for this test";

    HostOnSite host("[Components]\nAddress=127.0.0.1\nPort=0\nSiteKey=ini-key-77\n");
    const std::string portText = host.waitForLine(std::regex("serving components on 127\\.0\\.0\\.1 port ([0-9]+)"));
    ASSERT_FALSE(portText.empty()) << host.output();
    const int port = std::stoi(portText);
    const std::string server = "127.0.0.1:" + portText;

    // The host serves the class but has no member of no name: 438, answered as such. A new
    // connection for each call goes through the stations' own client; the kept ones are HTTPS
    // connections of their own, which the host must never let go while they are in use.
    // The stations' client waits for a handshake as a station does, stretched by the build's factor
    // as the tests' other waits are (under AddressSanitizer on a machine at load 36, a handshake
    // took over the station's 3 s with no stranger at all).
    platform::ComponentSettings settings;
    settings.siteKey = "ini-key-77";
    testsupport::useSiteTls(settings);
    settings.reuseIdle = std::chrono::milliseconds(0);
    settings.connectTimeout = testsupport::scaled(settings.connectTimeout);
    platform::setComponentSettings(settings);
    const auto callOnANewConnection = [&server]() -> std::string {
        try {
            platform::CreateObject("Quillmark.clsTicketCreate", server)->call("", {});
            return "no error";
        } catch (const platform::ComError &e) {
            return e.number() == 438 ? "" : std::to_string(e.number()) + " " + e.description();
        }
    };
    const std::string body = R"({"progid": "Quillmark.clsTicketCreate", "method": "", "args": []})";
    // A kept connection is used again only within the stations' own reuse time, as their client
    // does: the host closes a connection idle past its idle time, and a call written as it closes is
    // lost on the way, which no host can prevent. Opening all eight on a heavily loaded machine, or
    // the strangers' arrival between the two rounds of calls, once outlasted the host's idle time.
    struct KeptConnection {
        std::unique_ptr<httplib::SSLClient> client;
        std::chrono::steady_clock::time_point lastCall;
    };
    const auto reuseIdle = platform::reuseWithin(platform::ComponentHostOptions().idleTimeout);
    // A connection opened for the call meets the host's door as any new one does, and a call given
    // up unread on it is sent again on another; one kept from the last call showed the key and is
    // never given up.
    const auto callOnTheKeptConnection = [&body, port, reuseIdle](KeptConnection &kept) -> std::string {
        const bool opened = !kept.client || std::chrono::steady_clock::now() - kept.lastCall > reuseIdle;
        const auto post = [&] {
            if (opened) {
                kept.client = siteClient(port);
                kept.client->set_keep_alive(true);
            }
            return kept.client->Post("/invoke", {{"X-Keno-Key", "ini-key-77"}}, body, "application/json");
        };
        auto answer = post();
        for (int attempt = 1; opened && attempt < 20 && notRead(answer); ++attempt)
            answer = post();
        kept.lastCall = std::chrono::steady_clock::now();
        if (answer && answer->status == 200 && answer->body.find("\"number\":438") != std::string::npos)
            return "";
        return answer ? std::to_string(answer->status) + " " + answer->body
                      : "no answer: " + httplib::to_string(answer.error());
    };
    // Opened, and each kind of call made once, before the strangers come and the calls are timed:
    // under ThreadSanitizer a program's first calls hold every thread up for a while.
    std::vector<KeptConnection> kept(kStations);
    for (auto &station : kept)
        ASSERT_EQ(callOnTheKeptConnection(station), "");
    ASSERT_EQ(callOnANewConnection(), "");

    // Each station calls on a new connection and on its kept one.
    std::vector<std::function<std::string()>> stations;
    for (int each = 0; each < kStations; ++each) {
        stations.emplace_back(callOnANewConnection);
        stations.emplace_back([&kept, &callOnTheKeptConnection, each] {
            return callOnTheKeptConnection(kept[static_cast<std::size_t>(each)]);
        });
    }
    std::vector<long> rssKb;

    // What the same stations take on this machine, as loaded as it is now, with no stranger.
    const Calls alone = callFor(kCallingAlone, stations, host.pid(), rssKb);
    EXPECT_TRUE(alone.failures.empty()) << alone.failures.size() << " calls failed without strangers, the first: "
                                        << alone.failures.front();
    rssKb.clear();

    testsupport::Strangers strangers(port, strangerSources);
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the host has taken them in
    const Calls beside = callFor(kCalling, stations, host.pid(), rssKb);
    const int strangersLetGo = strangers.ended();
    strangers.stop();
    kept.clear();
    platform::setComponentSettings({});

    EXPECT_TRUE(beside.failures.empty()) << beside.failures.size() << " calls failed, the first: "
                                         << beside.failures.front();
    // The stations went on calling beside the strangers: at least a tenth of their rate alone, on the
    // same machine as loaded as it was then (a fixed count measured the machine instead).
    EXPECT_GE(alone.answered, kStations * 2) << "the stations hardly called";
    EXPECT_GE(beside.answered, alone.answered * kCalling.count() / kCallingAlone.count() / 10)
        << "the stations answered " << beside.answered << " calls beside the strangers in " << kCalling.count()
        << " s, against " << alone.answered << " in " << kCallingAlone.count() << " s without them";
    // A call held by strangers waits for their key time to run out, again and again: nine calls in
    // ten stay within the host's key time (stretched in a sanitizer build) on top of what nine in ten
    // took alone a moment before. On a machine busy with other work one call took over 4 s with no
    // stranger holding it, so the slowest call is no measure.
    ::testing::Test::RecordProperty("ninetieth_ms_alone", static_cast<int>(alone.ninetiethMs()));
    ::testing::Test::RecordProperty("ninetieth_ms_beside_strangers", static_cast<int>(beside.ninetiethMs()));
    EXPECT_LE(beside.ninetiethMs(), kSlowestCall.count() + alone.ninetiethMs())
        << "nine calls in ten took up to " << beside.ninetiethMs() << " ms beside the strangers, up to "
        << alone.ninetiethMs() << " ms without them";
    EXPECT_GT(strangersLetGo, 0) << "the strangers never pressed the host";
    ASSERT_GE(rssKb.size(), 10u);
    const long settled = *std::max_element(rssKb.begin() + 2, rssKb.begin() + 6);
    if (kResidentMemoryIsTheHosts) {
        EXPECT_LE(rssKb.back(), settled + settled / 10 + 2048) << "resident memory grew from " << settled << " kB to "
                                                                 << rssKb.back() << " kB";
    }
    EXPECT_EQ(host.terminate(), 0);
    const std::string output = host.output();
    EXPECT_EQ(output.find("refused a call from"), std::string::npos) << output.substr(0, 4000);
}

} // namespace

// A second account on a station's machine, or a NAT in front of the stations: as many as one
// address may hold.
TEST(Kenohost, StrangersOnTheStationsOwnAddressDoNotShutThemOut)
{
    everyStationCallIsAnswered(testsupport::loopbackSources(1, 64, true));
}

// More addresses than the places for connections without the key, one connection each.
TEST(Kenohost, StrangersFromManyAddressesDoNotPushTheStationsOut)
{
    everyStationCallIsAnswered(testsupport::loopbackSources(140, 1));
}

TEST(Kenohost, StrangersFromHundredsOfAddressesDoNotPushTheStationsOut)
{
    everyStationCallIsAnswered(testsupport::loopbackSources(500, 1));
}
