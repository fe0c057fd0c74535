/*
 * Runs the VCR window against a pseudo terminal in the deck's place, a test database and scripted
 * message boxes, then checks the bytes sent, the pauses taken, the keno_vcr row and the status
 * list. The first tests work on the reply buffer alone. The fixture's tests call the window's
 * timer and button slots directly instead of waiting for timers to fire. Pauses go to a recorder
 * that moves a test clock on and calls an optional hook, which is how a test lets the deck answer
 * or a button be pressed in the middle of a tick. The usual order is load, Start, queue deck
 * bytes, tick, compare.
 */
#include <Tapedeck/DeckReplies.h>
#include <Tapedeck/frmVCR.h>

#include <clock/Clock.h>
#include <core/KenoHome.h>
#include <serial/SerialPort.h>
#include <component/CreateObject.h>
#include <testsupport/Kenohost.h>
#include <testsupport/PseudoTerminal.h>
#include <testsupport/RealDevices.h>
#include <testsupport/SiteTls.h>
#include <testsupport/TestDatabase.h>
#include <ui/MsgBox.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>

namespace {

using tapedeck::DeckReplies;
using tapedeck::frmVCR;
using testsupport::PseudoTerminal;

// The two replies differ in their fourth byte, the next to last: 2 when the deck records, 0 when
// it does not.
const std::string kFiveByteRecording("\x01\x01\x01\x02\x05", 5);
// The length has to be given: built from the bare literal, the string would end at the zero byte
// and hold three bytes.
const std::string kFiveByteStopped("\x01\x01\x01\x00\x05", 5);

// The buffer has no framing of replies, so the verdict rests on one position counted from the end
// of whatever is kept.
TEST(DeckReplies, DecidesOnTheNextToLastCharacter)
{
    // With three replies piled up the buffer holds 15 bytes and the 14th decides. In the last case
    // the bytes are 1, 2, 7, 2: the 7 is next to last, so neither 2 counts. A lone character has
    // no neighbour and is judged itself.
    const struct { const char *what; std::string replies; bool recording; } cases[] = {
        {"empty", "", false},
        {"one character 2", std::string(1, '\x02'), true},
        {"one other character", "0", false},
        {"one five-byte reply, recording", kFiveByteRecording, true},
        {"one five-byte reply, stopped", kFiveByteStopped, false},
        {"replies piled up, the latest recording", kFiveByteStopped + kFiveByteStopped + kFiveByteRecording, true},
        {"replies piled up, the latest stopped", kFiveByteRecording + kFiveByteStopped, false},
        {"a 2 at the end only", std::string("\x01\x02", 2) + "\x07\x02", false},
    };
    for (const auto &c : cases) {
        // Names the failing case in the output, since the cases share the same expectation line.
        SCOPED_TRACE(c.what);
        DeckReplies replies;
        replies.append(c.replies);
        EXPECT_EQ(replies.showsRecording(), c.recording);
    }
}

// Appending drops the oldest characters beyond the limit, while replacing discards what was there,
// the recording verdict included.
TEST(DeckReplies, KeepsTheLast256CharactersAndReplacesWhole)
{
    DeckReplies replies;
    replies.append(std::string(300, 'x'));
    replies.append(kFiveByteRecording);
    EXPECT_EQ(replies.text().size(), DeckReplies::kKeptCharacters);
    // 300 and 5 characters went in and the last 256 stay, so the five-byte reply starts at index
    // 256 - 5 = 251.
    EXPECT_EQ(replies.text().substr(251), kFiveByteRecording);
    EXPECT_TRUE(replies.showsRecording());
    // An empty replacement must clear the verdict too, or a deck that has gone quiet would still
    // read as recording.
    replies.replace("");
    EXPECT_EQ(replies.text(), "");
    EXPECT_FALSE(replies.showsRecording());
}

// What the window shows of the deck's bytes: each one readable, none lost or merged with another.
struct ReadableCase {
    // Becomes the name of the generated test, so it may hold letters, digits and underscores but
    // no blanks.
    const char *name;
    std::string bytes;
    std::string shown;
};

class ReadableBytes : public ::testing::TestWithParam<ReadableCase> {};

TEST_P(ReadableBytes, EachByteIsOneTokenAReaderCanRead)
{
    EXPECT_EQ(tapedeck::readableBytes(GetParam().bytes), GetParam().shown);
}

// Tokens are separated by blanks, so a blank from the deck needs a token of its own, <SP>. Bytes
// from 0x80 up appear as two hex digits. The NUL case passes its length because the literal would
// otherwise be taken as empty.
INSTANTIATE_TEST_SUITE_P(
    DeckReplies, ReadableBytes,
    ::testing::Values(
        ReadableCase{"Nothing", "", ""},
        ReadableCase{"AStatusReply", kFiveByteRecording, "<SOH> <SOH> <SOH> <STX> <ENQ>"},
        ReadableCase{"NulAndTheLastControlByte", std::string("\x00\x1F", 2), "<NUL> <US>"},
        ReadableCase{"LineEndsAndTab", "\r\n\t", "<CR> <LF> <HT>"},
        ReadableCase{"PrintableCharacters", "OK 0!", "O K <SP> 0 !"},
        ReadableCase{"DeleteAndHighBytes", "\x7F\x80\xF6\xFF", "<DEL> <80> <F6> <FF>"}),
    [](const ::testing::TestParamInfo<ReadableCase> &info) { return info.param.name; });

// The limit of twenty affects the display alone; the verdict is still taken from the whole buffer.
TEST(DeckReplies, ShowsTheLatestTwentyBytesAndMarksThatEarlierOnesAreKept)
{
    DeckReplies replies;
    replies.append(std::string(15, 'x') + kFiveByteStopped);
    // 15 and 5 bytes make exactly twenty, so no mark for earlier bytes appears yet.
    EXPECT_EQ(replies.shown(), "x x x x x x x x x x x x x x x <SOH> <SOH> <SOH> <NUL> <ENQ>");
    replies.append(kFiveByteRecording);
    // Now 25 bytes are kept: the five oldest x fall out of the display, ten x and both replies
    // remain, and the leading dots stand for the rest.
    EXPECT_EQ(replies.shown(),
              "... x x x x x x x x x x <SOH> <SOH> <SOH> <NUL> <ENQ> <SOH> <SOH> <SOH> <STX> <ENQ>");
    EXPECT_TRUE(replies.showsRecording());
}

// The windows under test are locals of the test bodies, so they are gone before TearDown takes the
// clock and the sleeper away.
class TapedeckTest : public ::testing::Test {
protected:
    static constexpr const char *kAddress = "10.9.8.7";
    static constexpr const char *kSiteKey = "tapedeck-host-key";

    void SetUp() override
    {
        // Pauses take no time: each is recorded, moves the program's clock on, and lets the test act
        // the way an event during the pause would.
        platform::setTickSourceForTests([this] { return m_tick; });
        platform::setSleeperForTests([this](std::int64_t ms) {
            m_tick += ms;
            pauses.push_back(ms);
            // The hook gets the number of pauses recorded so far, this one included, so the first
            // is 1. Clearing the list starts the count again. The clock has already moved on when
            // the hook runs.
            if (duringPause)
                duringPause(pauses.size());
        });
        addStation(kAddress, "MAIN");
        // X is neither of the values a tick writes, so a row still at X shows that no tick has
        // written it.
        db.exec("INSERT INTO keno_vcr (GameLocation, VCRShouldBeOn, VCRIsOn) VALUES ('MAIN', 'N', 'X')");
        writeIni("VCRPort=" + deck.device() + "\n");
    }
    void TearDown() override
    {
        // Both functions hold this fixture's address; left in place, they would be called on a
        // destroyed object by whatever pauses next.
        platform::setSleeperForTests({});
        platform::setTickSourceForTests({});
        // The server test installs its own settings, which must not carry over into the next test.
        platform::setComponentSettings({});
    }

    void addStation(const std::string &address, const std::string &location)
    {
        // The location is stored with a blank on both sides, while the tests expect it bare, so
        // reading it has to trim.
        db.exec("INSERT INTO keno_terminal_config (IPAddress, GameLocation, TerminalLocation, ProdReportsServer, "
                "DevReportsServer, ProdMTSServer, DevMTSServer, PrinterParameter, TerminalType, rng) "
                "VALUES (?, ?, 'Bar', '', '', '', '', 'E', 'M', '0')",
                {address, " " + location + " "});
    }
    void writeIni(const std::string &general)
    {
        // The file is written afresh, so a test that calls this again loses the port SetUp gave
        // and must repeat it if it needs the deck. The text may go on into further sections,
        // because it comes last.
        std::ofstream(core::iniFile()) << "[General]\nStationAddress=" << kAddress << "\n" << general;
    }

    // The deck answers; the program will find the bytes waiting at its next read.
    void deckSends(frmVCR &form, const std::string &bytes)
    {
        const int before = form.MSComm1->bytesWaiting();
        deck.send(bytes);
        // These are real sleeps, not the recorded ones, because the bytes travel through a real
        // terminal device. After 2000 rounds of 1 ms the wait ends without a message, and the
        // test's own expectations show the missing bytes.
        for (int i = 0; i < 2000 && form.MSComm1->bytesWaiting() < before + static_cast<int>(bytes.size()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // A loaded window, its start byte taken off the line, pressed Start.
    void loadAndStart(frmVCR &form)
    {
        form.Form_Load();
        // A failed ASSERT leaves this helper alone; the test that called it still goes on.
        ASSERT_TRUE(script.texts().empty());
        form.cmdStart_Click();
        // Loading the window sends the start byte once and pressing Start sends it again. Taking
        // both off the line here means a test's next take sees the bytes of its own tick.
        EXPECT_EQ(deck.take(2), "\xF6\xF6");
        // From here pause numbers count from the tick's first pause, which the hooks rely on.
        pauses.clear();
    }

    std::string vcrIsOn() { return db.scalar("SELECT VCRIsOn FROM keno_vcr WHERE GameLocation = 'MAIN'").text(); }
    void setShouldBeOn(const char *value)
    {
        db.exec("UPDATE keno_vcr SET VCRShouldBeOn = ? WHERE GameLocation = 'MAIN'", {value});
    }
    static std::vector<std::string> lines(const frmVCR &form)
    {
        std::vector<std::string> out;
        for (int i = 0; i < form.lstStatus->count(); ++i)
            out.push_back(form.lstStatus->item(i)->text().toStdString());
        return out;
    }

    testsupport::TestDatabase db;
    PseudoTerminal deck;
    platform::ScriptedUi script;
    std::int64_t m_tick = 1000;
    std::vector<std::int64_t> pauses;
    // Left empty, a pause does nothing but advance the clock.
    std::function<void(std::size_t pause)> duringPause;
};

TEST_F(TapedeckTest, StartUpOpensTheDeckAndSendsTheStartByte)
{
    frmVCR form;
    duringPause = [&](std::size_t pause) {
        if (pause == 1)
            deckSends(form, "\x10"); // whatever waits after the start byte is shown
    };
    form.Form_Load();
    EXPECT_TRUE(script.texts().empty());
    EXPECT_EQ(form.lblGL->text(), "MAIN");
    EXPECT_EQ(deck.take(1), "\xF6");
    // The deck's byte arrived during the first of these two pauses, early enough to be read and
    // displayed before the start-up ended.
    EXPECT_EQ(pauses, (std::vector<std::int64_t>{750, 750}));
    EXPECT_EQ(form.lblDisplay->text().toStdString(), "<DLE>");
    EXPECT_TRUE(form.MSComm1->portOpen());
    EXPECT_EQ(form.MSComm1->settings(), "19200,N,8,1");
    EXPECT_TRUE(form.hasFlagObject());
    // The flag is read from the start, while the deck is not polled until Start is pressed: Timer1
    // has its interval but does not run.
    EXPECT_TRUE(form.Timer2->isActive());
    EXPECT_EQ(form.Timer2->interval(), 3000);
    EXPECT_FALSE(form.Timer1->isActive());
    EXPECT_EQ(form.Timer1->interval(), 2000);
    EXPECT_TRUE(form.cmdStart->isEnabled());
    EXPECT_FALSE(form.cmdStop->isEnabled());
}

TEST_F(TapedeckTest, PortSettingsThatOpenNothingEndTheStartUpWithTheSerialMessage)
{
    // The machine's own ports that the numbers name are never opened: the test looks at the name.
    const testsupport::RealDeviceOpensRefused machinePorts;
    // A number n names /dev/ttyS(n-1), so 2 gives /dev/ttyS1. Where the message is null, the
    // device name is the one thing compared.
    const struct { const char *value; const char *device; const char *message; } cases[] = {
        {nullptr, "/dev/ttyS0", nullptr},        // no key: port 1
        {"", "/dev/ttyS0", nullptr},
        {"2", "/dev/ttyS1", nullptr},
        {"COM2", "", "Invalid port number"},     // no leading digits: port 0
        {"x", "", "Invalid port number"},
        {"0", "", "Invalid port number"},
        {"99999", "", "Overflow"},
        {"/dev/no-such-vcr", "/dev/no-such-vcr", "Invalid port number"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(no key)");
        writeIni(c.value ? std::string("VCRPort=") + c.value + "\n" : std::string());
        // The scripted boxes outlive the window of each round, so the texts of the round before
        // must go.
        script.clear();
        frmVCR form;
        form.Form_Load();
        EXPECT_EQ(form.MSComm1->device(), c.device);
        if (c.message) {
            EXPECT_EQ(script.texts(), std::vector<std::string>{c.message});
            EXPECT_FALSE(form.MSComm1->portOpen());
            // The start-up ends at the failed port, before the object that writes the flag is
            // made, yet Timer2 is already running.
            EXPECT_FALSE(form.hasFlagObject());
            EXPECT_TRUE(form.Timer2->isActive());
        }
    }
}

TEST_F(TapedeckTest, AStationWithoutARowGoesOnWithoutALocation)
{
    db.exec("DELETE FROM keno_terminal_config");
    // A row for another address stays in the table, so the lookup has to go by address and not
    // take whatever row it finds.
    addStation("10.9.8.70", "OTHER");
    frmVCR form;
    form.Form_Load();
    EXPECT_EQ(script.texts(), std::vector<std::string>{"Terminal Configuration not found for IP 10.9.8.7 Closing Ports"});
    EXPECT_EQ(form.gameLocation(), "");
    // The missing row does not end the start-up: after its message the port is opened and the
    // start byte sent.
    EXPECT_EQ(deck.take(1), "\xF6");
    EXPECT_TRUE(form.hasFlagObject());
    form.Timer2_Timer();
    EXPECT_FALSE(form.shouldRecord());
}

// SetUp has already stored MAIN under the same address, so this row comes second.
TEST_F(TapedeckTest, TheFirstOfTwoStationRowsGivesTheLocation)
{
    addStation(kAddress, "SECOND");
    frmVCR form;
    EXPECT_EQ(form.GetGameLocation(), "MAIN");
}

TEST_F(TapedeckTest, ADatabaseOutageAtStartUpShowsItsTextAndOpensNoPort)
{
    db.exec("DROP TABLE keno_terminal_config");
    frmVCR form;
    form.Form_Load();
    // One box, naming the table, and a closed port: the location is looked up before the deck is
    // touched.
    ASSERT_EQ(script.texts().size(), 1u);
    EXPECT_NE(script.texts()[0].find("keno_terminal_config"), std::string::npos);
    EXPECT_FALSE(form.MSComm1->portOpen());
    EXPECT_FALSE(form.hasFlagObject());
}

TEST_F(TapedeckTest, AnIdleTickSendsTheIdleByteAndAsksThreeTimesOfASilentDeck)
{
    frmVCR form;
    loadAndStart(form);
    form.Timer1_Timer();
    // One idle byte, then three status queries, since no answer said that the deck records.
    EXPECT_EQ(deck.take(4), "\x3F\xD7\xD7\xD7");
    // An attempt takes 750 and 650 ms, so three take 4200 ms. That is longer than Timer1's 2000
    // ms, which is why a tick can come due while another still runs.
    EXPECT_EQ(pauses, (std::vector<std::int64_t>{750, 650, 750, 650, 750, 650}));
    EXPECT_EQ(vcrIsOn(), "N");
    ASSERT_EQ(lines(form).size(), 1u);
    // Compares the beginning of the line; what follows the fixed words is left unchecked.
    EXPECT_EQ(lines(form)[0].rfind("VCR is not REC ", 0), 0u);
    EXPECT_TRUE(script.texts().empty());
}

TEST_F(TapedeckTest, ARecordingTickSendsTheRecordPairTwiceAndReadsTheReplyAfterEachByte)
{
    frmVCR form;
    loadAndStart(form);
    setShouldBeOn("Y");
    form.Timer2_Timer();
    ASSERT_TRUE(form.shouldRecord());

    // What waited before the tick is replaced by what the deck says to the record pair (nothing).
    deckSends(form, "old");
    duringPause = [&](std::size_t pause) {
        // The record pair sent twice takes the first four pauses, one for each byte, so the fifth
        // is the one after the status query.
        if (pause == 5)
            deckSends(form, kFiveByteRecording); // the answer to the status query
    };
    form.Timer1_Timer();
    // A single query is enough here: its answer says recording, and the remaining attempts are
    // dropped.
    EXPECT_EQ(deck.take(5), "\xFA\xCA\xFA\xCA\xD7");
    EXPECT_EQ(pauses, (std::vector<std::int64_t>{750, 750, 750, 750, 750, 650}));
    // The text "old" that waited before the tick is gone and did not end up in front of the reply.
    EXPECT_EQ(form.replies().text(), kFiveByteRecording);
    EXPECT_EQ(vcrIsOn(), "Y");
    ASSERT_EQ(lines(form).size(), 1u);
    EXPECT_EQ(lines(form)[0].rfind("VCR is REC ", 0), 0u);
}

TEST_F(TapedeckTest, AStatusReplyIntoAnEmptyBufferCountsOnTheFirstAttempt)
{
    frmVCR form;
    loadAndStart(form);
    // The reply is already waiting when the tick begins, so the first query finds it.
    deckSends(form, kFiveByteRecording);
    form.Timer1_Timer();
    EXPECT_EQ(deck.take(2), "\x3F\xD7");
    EXPECT_EQ(vcrIsOn(), "Y");

    // While recording is not wanted the buffer keeps every reply: the latest decides.
    deckSends(form, kFiveByteStopped);
    form.Timer1_Timer();
    EXPECT_EQ(vcrIsOn(), "N");
    // Ten bytes are kept and the ninth, a 0, is next to last, so the older recording reply no
    // longer counts.
    EXPECT_EQ(form.replies().text(), kFiveByteRecording + kFiveByteStopped);
}

TEST_F(TapedeckTest, TheWindowShowsTheDecksControlBytesByNameAndSendsItsOwnUnchanged)
{
    frmVCR form;
    loadAndStart(form);
    deckSends(form, kFiveByteRecording);
    form.Timer1_Timer();
    EXPECT_EQ(deck.take(2), "\x3F\xD7");
    EXPECT_EQ(form.replies().text(), kFiveByteRecording);

    // The status reply is shown with the next step that shows the buffer.
    deckSends(form, "\x06");
    // Stop reads what is waiting and refreshes the display, so the five bytes of the tick appear
    // together with the new one.
    form.cmdStop_Click();
    EXPECT_EQ(deck.take(1), "\xF7");
    EXPECT_EQ(form.lblDisplay->text().toStdString(), "<SOH> <SOH> <SOH> <STX> <ENQ> <ACK>");
}

// The line that would be the twenty-first is not kept either, so the list holds 0 lines after that
// tick and not 1.
TEST_F(TapedeckTest, TheTwentyFirstLineEmptiesTheList)
{
    frmVCR form;
    loadAndStart(form);
    for (int tick = 1; tick <= 20; ++tick)
        form.Timer1_Timer();
    EXPECT_EQ(form.lstStatus->count(), 20);
    form.Timer1_Timer();
    EXPECT_EQ(form.lstStatus->count(), 0);
}

TEST_F(TapedeckTest, ATickDueWhileOneRunsIsSkipped)
{
    frmVCR form;
    loadAndStart(form);
    setShouldBeOn("Y");
    form.Timer2_Timer();
    // Each pause calls the tick again, as an event handled during the pause would. Unless the
    // second call returned at once, it would send its own bytes and pause in turn without end.
    duringPause = [&](std::size_t) { form.Timer1_Timer(); };
    form.Timer1_Timer();
    // Seven bytes are exactly one tick: the record pair twice and three queries.
    EXPECT_EQ(deck.take(7), "\xFA\xCA\xFA\xCA\xD7\xD7\xD7");
    // Waits a further 50 ms to see that nothing follows.
    EXPECT_EQ(deck.take(0, std::chrono::milliseconds(50)), "");
    EXPECT_EQ(lines(form).size(), 1u);
}

TEST_F(TapedeckTest, StopOrCloseDuringATickEndItAtItsNextPauseThenSendTheStopByte)
{
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "Close" : "Stop");
        frmVCR form;
        loadAndStart(form);
        duringPause = [&](std::size_t pause) {
            // The second pause belongs to the first query, so the button is pressed before a
            // second query can go out.
            if (pause == 2)
                close ? form.cmdClose_Click() : form.cmdStop_Click();
        };
        form.Timer1_Timer();
        // The hook refers to this round's window, which is destroyed at the end of the round.
        duringPause = nullptr;
        // The idle byte, the one query, then the stop byte, which comes after the tick has unwound
        // and not in the middle of it.
        EXPECT_EQ(deck.take(3), "\x3F\xD7\xF7");
        EXPECT_EQ(vcrIsOn(), "X"); // the interrupted tick wrote nothing
        EXPECT_TRUE(lines(form).empty());
        EXPECT_TRUE(script.texts().empty());
        EXPECT_FALSE(form.Timer1->isActive());
        // Stop leaves the reading of the flag running so that Start can be pressed again; Close
        // ends that as well.
        EXPECT_EQ(form.Timer2->isActive(), !close);
        if (!close) {
            EXPECT_TRUE(form.cmdStart->isEnabled());
            EXPECT_FALSE(form.cmdStop->isEnabled());
        }
        EXPECT_EQ(form.MSComm1->portOpen(), !close);
        EXPECT_EQ(form.hasFlagObject(), !close);
    }
}

TEST_F(TapedeckTest, CloseWhileStartedSendsTheStopByteAndKeepsTheLastStatus)
{
    frmVCR form;
    loadAndStart(form);
    deckSends(form, kFiveByteRecording);
    form.Timer1_Timer();
    EXPECT_EQ(deck.take(2), "\x3F\xD7");
    pauses.clear();
    form.cmdClose_Click();
    EXPECT_EQ(deck.take(1), "\xF7");
    // The stop byte is given 500 ms before the port is closed.
    EXPECT_EQ(pauses, std::vector<std::int64_t>{500});
    // Closing does not write the row, which keeps the state found by the last finished tick.
    EXPECT_EQ(vcrIsOn(), "Y");
    EXPECT_FALSE(form.MSComm1->portOpen());
    EXPECT_FALSE(form.Timer1->isActive());
    EXPECT_FALSE(form.Timer2->isActive());
}

TEST_F(TapedeckTest, ADeckThatSendsGarbageOrVanishesReadsAsNotRecording)
{
    frmVCR form;
    loadAndStart(form);
    // The next-to-last byte is 0x7F; the 2 at the front and the 2 at the end do not count.
    deckSends(form, std::string("\x02\xFF\x00\x13\x7F\x02", 6));
    form.Timer1_Timer();
    EXPECT_EQ(vcrIsOn(), "N");

    // A deck that said it records and then answers nothing more is not believed to record still.
    deckSends(form, kFiveByteRecording);
    form.Timer1_Timer();
    EXPECT_EQ(vcrIsOn(), "Y");
    deck.vanish();
    form.Timer1_Timer();
    form.Timer1_Timer();
    EXPECT_EQ(vcrIsOn(), "N");
    // One line for each of the four ticks: ticks against a vanished deck still finish and report,
    // without a message box.
    EXPECT_EQ(lines(form).size(), 4u);
    EXPECT_TRUE(script.texts().empty());
    EXPECT_TRUE(form.MSComm1->portOpen());
}

TEST_F(TapedeckTest, TheFlagFollowsTheTableAndADatabaseOutageKeepsTheLastOne)
{
    frmVCR form;
    form.Form_Load();
    setShouldBeOn("Y");
    form.Timer2_Timer();
    EXPECT_TRUE(form.shouldRecord());
    // Without the table the read fails. The last flag stays and no box appears, so ticks go on
    // sending what was wanted before the outage.
    db.exec("DROP TABLE keno_vcr");
    form.Timer2_Timer();
    EXPECT_TRUE(form.shouldRecord());
    EXPECT_TRUE(script.texts().empty());
}

TEST_F(TapedeckTest, StartAndStopWorkTheButtonsEvenWithoutAPort)
{
    writeIni("VCRPort=0\n");
    frmVCR form;
    form.Form_Load();
    // Drops the start-up's message about the port, so the text expected below comes from what
    // follows.
    script.clear();
    form.cmdStart_Click();
    EXPECT_FALSE(form.cmdStart->isEnabled());
    EXPECT_TRUE(form.cmdStop->isEnabled());
    EXPECT_TRUE(form.Timer1->isActive());
    // A tick without a port reports the serial layer's text, once per tick.
    form.Timer1_Timer();
    EXPECT_EQ(script.texts(), std::vector<std::string>{"Operation valid only when the port is open"});
    form.cmdStop_Click();
    EXPECT_TRUE(form.cmdStart->isEnabled());
    EXPECT_FALSE(form.cmdStop->isEnabled());
    EXPECT_FALSE(form.Timer1->isActive());
}

// On a site with a server the program has the server its station row names write whether the deck
// records. The server takes it from the location's master station, whose certificate the program
// shows; from any other station's it refuses, the box shows why and the row stays as it was.
TEST_F(TapedeckTest, TheServerWritesWhetherTheDeckRecordsOnlyFromTheLocationsMasterStation)
{
    writeIni("VCRPort=" + deck.device() + "\n[Components]\nAddress=127.0.0.1\nPort=0\nSiteKey=" + kSiteKey + "\n");
    const testsupport::Kenohost host;
    ASSERT_TRUE(host.serving);
    // The station of this machine's address is station `station`, of the type given.
    const auto stationIs = [&](long station, const char *type) {
        // Removes the row from SetUp first, because the first row for the address would otherwise
        // give the location.
        db.exec("DELETE FROM keno_terminal_config");
        db.exec("INSERT INTO keno_terminal_config (TerminalNum, IPAddress, GameLocation, ProdMTSServer, "
                "TerminalType) VALUES (?, ?, 'MAIN', ?, ?)",
                {static_cast<std::int64_t>(station), kAddress, host.server(), type});
        // The certificate carries the same station number as the row, and it has to be in place
        // before the settings that use it are installed.
        testsupport::placeStationTls(db.homeFolder(), db.homeFolder(), station);
        platform::ComponentSettings settings;
        settings.siteKey = kSiteKey;
        settings.callTimeout = std::chrono::seconds(20);
        testsupport::useStationTls(settings, station);
        platform::setComponentSettings(settings);
    };

    stationIs(2, "W");
    {
        // The block ends the first window, and with it its hold on the deck's port, before the
        // second window opens the same device.
        frmVCR form;
        loadAndStart(form);
        deckSends(form, kFiveByteRecording);
        form.Timer1_Timer();
        EXPECT_EQ(script.texts(), std::vector<std::string>{
                                      "Permission denied: station 2 is not a master station of this location: only "
                                      "the master station's ball draw and VCR program set the location's VCR flags."});
        // A refusal shows in three places: the box has the server's text, the row stays at X, and
        // the list gets no line. The deck was still asked, as the bytes below show.
        EXPECT_EQ(vcrIsOn(), "X");
        EXPECT_TRUE(lines(form).empty());
        EXPECT_EQ(deck.take(2), "\x3F\xD7");
    }

    stationIs(1, "M");
    script.clear();
    frmVCR form;
    loadAndStart(form);
    deckSends(form, kFiveByteRecording);
    form.Timer1_Timer();
    // The streamed text is evaluated when the expectation fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(script.texts().empty()) << script.texts().front();
    EXPECT_EQ(vcrIsOn(), "Y");
    ASSERT_EQ(lines(form).size(), 1u);
    EXPECT_EQ(lines(form)[0].rfind("VCR is REC ", 0), 0u);
}

} // namespace
