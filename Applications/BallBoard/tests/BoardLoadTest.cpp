// The board under load and faults, through its real links: a stream of texts as a minute of games
// sends them, junk from an accepted peer, a relay killed in the middle of a text, and the liveness
// endpoint while a ball opens.

#include "BoardFormFixture.h"

#include <BallBoard/frmFinalBalls.h>
#include <BallBoard/frmKenoMain.h>
#include <BallBoard/frmShowBall.h>

#include <core/security/CryptAll.h>
#include <liveness/Liveness.h>
#include <vb/Conversions.h>

#include <Spokewire/LinkSender.h>
#include <Spokewire/RefusalLog.h>
#include <Spokewire/tests/TestSender.h>

#include <QRandomGenerator>
#include <QTcpSocket>

#include <algorithm>
#include <numeric>
#include <optional>
#include <atomic>
#include <fstream>
#include <thread>
#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using ballboard::frmKenoMain;
using testsupport::TestSender;

class BoardLoadTest : public BoardFormFixture {
protected:
    // The relay, proven under the site's key.
    std::unique_ptr<TestSender> connectRelay()
    {
        auto relay = std::make_unique<TestSender>(static_cast<quint16>(port), "test-site-key");
        EXPECT_TRUE(relay->prove());
        return relay;
    }
    static std::string enciphered(const std::string &text) { return core::CryptAll("CryptAll").Encrypt(text, "47"); }
    long loggedTexts() { return vb::CLng(db.scalar("SELECT COUNT(*) FROM KENO_SENT_DATA WHERE Action = 'RECEIVE'")); }
    std::vector<std::string> loggedData()
    {
        std::vector<std::string> data;
        for (auto rows = db.query("SELECT Data FROM KENO_SENT_DATA WHERE Action = 'RECEIVE'"); !rows.eof(); rows.MoveNext())
            data.push_back(vb::CStr(rows.field("Data")));
        std::sort(data.begin(), data.end());
        return data;
    }
    static long residentKiB()
    {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmRSS:", 0) == 0)
                return std::stol(line.substr(6));
        return 0;
    }
    static QRgb colourOf(const QLabel *label) { return label->pixmap().toImage().pixel(0, 0); }
};

// A minute of texts of one game after another, 125 a game: the new game, a hundred clock ticks,
// the close, the twenty balls in a burst, the last ball marked, the results.
std::vector<std::string> gameTexts(int games, std::vector<int> &lastDraw)
{
    std::vector<std::string> texts;
    QRandomGenerator random(2700);
    for (int game = 1; game <= games; ++game) {
        texts.push_back("CL;~;~;~!");
        texts.push_back("GM;" + std::to_string(game) + ";~;~!GS;1;~;~!");
        for (int second = 100; second > 0; --second)
            texts.push_back("TM;0" + std::to_string(second / 60) + ":" + (second % 60 < 10 ? "0" : "") +
                            std::to_string(second % 60) + ";~;~!");
        texts.push_back("GS;2;~;~!");
        std::vector<int> numbers(80);
        std::iota(numbers.begin(), numbers.end(), 1);
        std::shuffle(numbers.begin(), numbers.end(), random);
        lastDraw.assign(numbers.begin(), numbers.begin() + 20);
        std::string list;
        for (int k = 0; k < 20; ++k) {
            list += (k ? "," : "") + std::to_string(lastDraw[static_cast<std::size_t>(k)]);
            texts.push_back("BD;" + std::to_string(lastDraw[static_cast<std::size_t>(k)]) + ";" + std::to_string(k + 1) +
                            ";" + list + "!");
        }
        texts.push_back("LT;" + std::to_string(lastDraw.back()) + ";~;~!");
        texts.push_back("GS;4;~;~!");
    }
    return texts;
}

TEST_F(BoardLoadTest, ThreeThousandTextsAreEachLoggedOnceAndTheBoardEndsAsTheySay)
{
    frmKenoMain form;
    ASSERT_TRUE(form.Form_Load());
    std::vector<int> lastDraw;
    const std::vector<std::string> texts = gameTexts(24, lastDraw);
    ASSERT_EQ(texts.size(), 3000u);
    auto relay = connectRelay();
    long halfway = 0;
    // Written in bursts of fifty, a second's worth each, without waiting for the balls to open.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        relay->socket().write(QByteArray::fromStdString(relay->seal(enciphered(texts[i]))));
        if (i % 50 == 49) {
            relay->socket().flush();
            QCoreApplication::processEvents();
        }
        if (i == texts.size() / 2)
            halfway = residentKiB();
    }
    relay->socket().flush();
    ASSERT_TRUE(waitFor([&] { return loggedTexts() == 3000 && form.lblClosed->text() == "Results"; }, 120000))
        << loggedTexts();
    std::vector<std::string> sent = texts;
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(loggedData(), sent);

    EXPECT_EQ(form.lblGame->text(), "Game 24");
    EXPECT_EQ(form.interpreter->state.g_intBallsDrawn, 20);
    for (int n = 1; n <= 80; ++n) {
        const bool drawn = std::find(lastDraw.begin(), lastDraw.end(), n) != lastDraw.end();
        const QColor shown = n == lastDraw.back() ? Qt::blue : drawn ? Qt::red : Qt::white;
        EXPECT_EQ(colourOf(form.imgNumber[static_cast<std::size_t>(n)]), shown.rgb()) << n;
    }
    for (std::size_t slot = 0; slot < 20; ++slot)
        EXPECT_EQ(colourOf(form.finalBalls->Picture1[slot]), QColor(Qt::green).rgb());
    // The second half of the stream costs no memory the first did not: nothing piles up per text.
    EXPECT_LT(residentKiB() - halfway, 16 * 1024);
}

// Junk inside the relay's own connection (lines without a good seal, runs without a line feed):
// nothing of it reaches the board or its log of received texts, and however many lines come, the
// log gets a bounded number of rows for them.
TEST_F(BoardLoadTest, AMegabyteOfJunkFromAnAcceptedPeerChangesNothingOnTheBoard)
{
    frmKenoMain form;
    ASSERT_TRUE(form.Form_Load());
    auto relay = connectRelay();
    relay->send(enciphered("GM;7;~;~!GS;2;~;~!"));
    relay->send(enciphered("BD;35;1;35!"));
    ASSERT_TRUE(waitFor([&] { return form.interpreter->state.g_intBallsDrawn == 1 && !form.showBall->isVisible(); }));
    const long before = loggedTexts();

    QRandomGenerator random(44);
    for (const bool lineFeeds : {true, false}) {
        SCOPED_TRACE(lineFeeds ? "with line feeds" : "without line feeds");
        QByteArray junk;
        while (junk.size() < 1024 * 1024) {
            QByteArray piece(static_cast<qsizetype>(random.bounded(1, 60000)), '\0');
            for (char &byte : piece) {
                byte = static_cast<char>(random.bounded(256));
                if (byte == '\n')
                    byte = ' ';
            }
            junk += piece;
            if (lineFeeds)
                junk += '\n';
        }
        relay->socket().write(junk);
        relay->write("\n");
        // A text after the junk is still read: everything before it has been dealt with.
        relay->send(enciphered("SM;1;~;~!"));
        ASSERT_TRUE(waitFor([&] {
            return vb::CLng(db.scalar("SELECT COUNT(*) FROM KENO_SENT_DATA WHERE Data = 'SM;1;~;~!'")) == (lineFeeds ? 1 : 2);
        }, 30000));
        EXPECT_EQ(form.lblGame->text(), "Game 7");
        EXPECT_EQ(form.lblClosed->text(), "Closed");
        EXPECT_EQ(form.interpreter->state.g_intBallsDrawn, 1);
        EXPECT_EQ(form.interpreter->state.intFinalBallSlot, 1);
        for (int n = 1; n <= 80; ++n)
            EXPECT_EQ(colourOf(form.imgNumber[static_cast<std::size_t>(n)]), QColor(n == 35 ? Qt::red : Qt::white).rgb()) << n;
        EXPECT_TRUE(boxes.empty());
        EXPECT_TRUE(script.texts().empty());
    }
    EXPECT_EQ(loggedTexts(), before + 2);
    EXPECT_GT(form.link->refused(), 30);
    const long refusedRows = vb::CLng(db.scalar("SELECT COUNT(*) FROM KENO_SENT_DATA WHERE Action = 'REFUSED'"));
    EXPECT_GT(refusedRows, 0);
    EXPECT_LE(refusedRows, spokewire::RefusalLog::kRowsPerMinute);
}

TEST_F(BoardLoadTest, ARelayKilledInTheMiddleOfATextLosesOnlyThatText)
{
    frmKenoMain form;
    ASSERT_TRUE(form.Form_Load());
    // The relay: a connection proven here, then handed to a process of its own that sends the
    // first bytes of a text, says so, and is killed.
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in board{};
    board.sin_family = AF_INET;
    board.sin_port = htons(static_cast<std::uint16_t>(port));
    board.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(socket, reinterpret_cast<sockaddr *>(&board), sizeof board), 0);
    spokewire::LinkSender link(spokewire::linkKeyOf("test-site-key"));
    std::optional<std::string> proof;
    ASSERT_TRUE(waitFor([&] {
        char challenge[256];
        const ssize_t n = ::recv(socket, challenge, sizeof challenge, MSG_DONTWAIT);
        if (n > 0)
            proof = link.take(std::string_view(challenge, static_cast<std::size_t>(n)));
        return proof.has_value();
    }));
    ASSERT_EQ(::send(socket, proof->data(), proof->size(), 0), static_cast<ssize_t>(proof->size()));
    const std::string killedText = link.seal(enciphered("GM;99;~;~!"));
    const std::string partial = killedText.substr(0, 6);
    int sent[2];
    ASSERT_EQ(pipe(sent), 0);
    const pid_t relay = fork();
    ASSERT_GE(relay, 0);
    if (relay == 0) {
        // Only calls that are safe after a fork of a threaded process.
        if (::send(socket, partial.data(), partial.size(), 0) != static_cast<ssize_t>(partial.size()))
            _exit(1);
        const char done = 1;
        [[maybe_unused]] const ssize_t told = ::write(sent[1], &done, 1);
        for (;;)
            pause();
    }
    ::close(socket);
    ::close(sent[1]);
    pollfd told{sent[0], POLLIN, 0};
    ASSERT_EQ(poll(&told, 1, 10000), 1);
    ::close(sent[0]);
    ASSERT_TRUE(waitFor([&] { return form.link->holdsConnection(); }));
    ::kill(relay, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(relay, &status, 0), relay);
    EXPECT_TRUE(WIFSIGNALED(status));

    auto next = connectRelay();
    next->write(killedText.substr(6)); // the rest of the killed relay's text is no text of the new connection
    next->send(enciphered("GM;12;~;~!GS;1;~;~!"));
    ASSERT_TRUE(waitFor([&] { return form.lblGame->text() == "Game 12"; }));
    EXPECT_EQ(vb::CLng(db.scalar("SELECT COUNT(*) FROM KENO_SENT_DATA WHERE Data LIKE 'GM;99%'")), 0);
    EXPECT_EQ(vb::CLng(db.scalar("SELECT COUNT(*) FROM KENO_SENT_DATA WHERE Data = 'GM;12;~;~!GS;1;~;~!'")), 1);
}

TEST_F(BoardLoadTest, TheLivenessEndpointAnswersWhileABallOpens)
{
    // Real pauses, run as the program runs them: the window's events keep running inside them.
    platform::setSleeperForTests({});
    platform::setTickSourceForTests({});
    platform::LivenessEndpoint endpoint;
    ASSERT_TRUE(endpoint.listen());
    frmKenoMain form;
    ASSERT_TRUE(form.Form_Load());
    form.interpreter->receive("GS;2;~;~!", ballboard::Road::LocalLink);

    std::atomic<bool> opening{true};
    std::atomic<int> answered{0}, unanswered{0};
    std::thread watchdog([&] {
        while (opening) {
            if (platform::isResponding(getpid(), 1000))
                ++answered;
            else if (opening)
                ++unanswered;
        }
    });
    std::string list;
    for (int k = 1; k <= 4; ++k) {
        list += (k > 1 ? "," : "") + std::to_string(10 * k);
        form.interpreter->receive("BD;" + std::to_string(10 * k) + ";" + std::to_string(k) + ";" + list + "!",
                                  ballboard::Road::LocalLink);
    }
    opening = false;
    // The last ping may still be on its way: answer it before the watchdog is joined.
    QElapsedTimer drain;
    drain.start();
    while (drain.elapsed() < 1200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    watchdog.join();
    EXPECT_EQ(form.interpreter->state.g_intBallsDrawn, 4);
    EXPECT_GT(answered.load(), 0);
    EXPECT_EQ(unanswered.load(), 0);
}

} // namespace
