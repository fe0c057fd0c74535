/*
 * Runs SerialPort against pseudo-terminals, where the test plays the device: it takes what the
 * port wrote and sends what the port should read. Errors are compared by number through errorOf,
 * and whatever depends on the event loop is awaited with waitFor, which gives up after a time
 * limit instead of hanging. The last test checks the protection of the machine's own ports:
 * opening one has to be refused and also recorded as a failure of the running test, which the test
 * catches and examines.
 */
#include <serial/SerialPort.h>

#include <component/ComError.h>
#include <testsupport/PseudoTerminal.h>
#include <testsupport/RealDevices.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

using platform::SerialPort;
using testsupport::PseudoTerminal;

// Gives the number of the ComError the action raised, or 0 when it raised none; no SerialError
// number is 0. It also checks that the text belongs to the number. Other exceptions pass through
// and fail the test.
long errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const platform::ComError &error) {
        EXPECT_EQ(error.description(), SerialPort::errorText(error.number()));
        return error.number();
    }
    return 0;
}

// Lets the event loop run until the condition holds or two seconds pass.
bool waitFor(const std::function<bool()> &condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // The condition is called once more after the loop, even when it has just held, so one with
    // side effects must bear being repeated.
    return condition();
}

TEST(SerialPort, MapsBallBoardPortValuesToDevices)
{
    // The cases for "" are refused in different ways: "0" is below 1, "x2", "COM" and "-1" have no
    // digit where the number should start, and "99999999999" passes 4096 at its fourth digit.
    const struct { const char *value; const char *device; } cases[] = {
        {"1", "/dev/ttyS0"},   {"3", "/dev/ttyS2"},       {" 4 ", "/dev/ttyS3"}, {"COM3", "/dev/ttyS2"},
        {"com2", "/dev/ttyS1"}, {"2x", "/dev/ttyS1"},      {"12", "/dev/ttyS11"}, {"0", ""},
        {"", ""},              {"x2", ""},                {"COM", ""},           {"-1", ""},
        {"99999999999", ""},   {"/dev/ttyUSB0", "/dev/ttyUSB0"}, {" /dev/pts/7 ", "/dev/pts/7"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(SerialPort::deviceForPort(c.value), c.device);
    }
}

TEST(SerialPort, PassesEveryByteValueRawBothWays)
{
    // Declared before the port, so it is destroyed after it and the port never loses its device
    // during the test.
    PseudoTerminal deck;
    SerialPort port;
    port.setCommPort(deck.device());
    port.setSettings("19200,N,8,1");
    port.setPortOpen(true);
    int received = 0;
    QObject::connect(&port, &SerialPort::received, [&] { ++received; });

    // All 256 values include line ends, control characters and bytes above 127, which a terminal
    // that is not in raw mode could change or swallow.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    port.write(all);
    port.writeByte(0xF6);
    // 256 bytes from the array and one from writeByte, in the order they were written.
    EXPECT_EQ(deck.take(257), all.toStdString() + "\xF6");

    deck.send(all.toStdString());
    // The signal is awaited before the first readAll, because bytes that readAll fetches itself do
    // not give received.
    EXPECT_TRUE(waitFor([&] { return received > 0; }));
    QByteArray read;
    // The bytes may arrive in several pieces, so each turn adds what is there. The extra call
    // waitFor makes at the end adds nothing when all have been read.
    EXPECT_TRUE(waitFor([&] {
        read += port.readAll();
        return read.size() >= 256;
    }));
    EXPECT_EQ(read, all);
    EXPECT_EQ(port.bytesWaiting(), 0);
}

// A program that pauses by sleeping, without its event loop, still reads what the device sent.
TEST(SerialPort, ReadsWhatArrivedWithoutTheEventLoopRunning)
{
    PseudoTerminal deck;
    SerialPort port;
    port.setCommPort(deck.device());
    port.setPortOpen(true);
    deck.send("\x01\x02\x03\x02\x05");
    QElapsedTimer timer;
    timer.start();
    // No events are processed in this loop: bytesWaiting alone has to bring the bytes in. The time
    // limit ends it if they never come.
    while (port.bytesWaiting() < 5 && timer.elapsed() < 2000) {
    }
    EXPECT_EQ(port.readAll(), QByteArray("\x01\x02\x03\x02\x05", 5));
    EXPECT_TRUE(port.readAll().isEmpty());
}

TEST(SerialPort, RaisesTheNumbersCallersTest)
{
    PseudoTerminal deck;
    SerialPort closed;
    // Both ports name the same device but only one opens it, so the other meets a device that is
    // held.
    closed.setCommPort(deck.device());
    SerialPort open;
    open.setCommPort(deck.device());
    open.setPortOpen(true);
    SerialPort portZero;
    // Number 0 leaves the device name empty, so the open fails before any device is tried.
    portZero.setCommPort(0);
    SerialPort missing;
    missing.setCommPort("/dev/no-such-keno-device");

    // The cases share these four ports and run in order, so each refused call must leave its port
    // as it was; the checks after the loop confirm this for the open and the closed one.
    const struct { const char *what; std::function<void()> action; long expected; } cases[] = {
        {"port 0", [&] { portZero.setPortOpen(true); }, platform::kSerialInvalidPort},
        {"no such device", [&] { missing.setPortOpen(true); }, platform::kSerialInvalidPort},
        {"opened twice", [&] { open.setPortOpen(true); }, platform::kSerialAlreadyOpen},
        {"held by another", [&] { closed.setPortOpen(true); }, platform::kSerialAlreadyOpen},
        {"port changed while open", [&] { open.setCommPort(2); }, platform::kSerialAlreadyOpen},
        {"closed twice", [&] { missing.setPortOpen(false); }, platform::kSerialNotOpen},
        {"write while closed", [&] { missing.writeByte(63); }, platform::kSerialNeedsOpenPort},
        {"read while closed", [&] { missing.readAll(); }, platform::kSerialNeedsOpenPort},
        {"count while closed", [&] { missing.bytesWaiting(); }, platform::kSerialNeedsOpenPort},
        {"settings without parity", [&] { open.setSettings("19200,8,1"); }, platform::kSerialInvalidSettings},
        {"settings with a bad parity", [&] { open.setSettings("19200,X,8,1"); }, platform::kSerialInvalidSettings},
        {"settings with a bad speed", [&] { open.setSettings("fast,N,8,1"); }, platform::kSerialInvalidSettings},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(errorOf(c.action), c.expected);
    }
    EXPECT_TRUE(open.portOpen());
    EXPECT_FALSE(closed.portOpen());
    // Still the default: none of the three refused texts was stored.
    EXPECT_EQ(open.settings(), "9600,N,8,1");

    // Once the holder lets go, the other may open it.
    open.setPortOpen(false);
    EXPECT_EQ(errorOf([&] { closed.setPortOpen(true); }), 0);
}

TEST(SerialPort, AVanishedDeviceLeavesThePortOpenAndQuiet)
{
    // Held by pointer so that the test can destroy the device while the port is still open.
    auto deck = std::make_unique<PseudoTerminal>();
    SerialPort port;
    port.setCommPort(deck->device());
    port.setPortOpen(true);
    int lost = 0;
    QObject::connect(&port, &SerialPort::deviceLost, [&] { ++lost; });
    deck.reset();

    EXPECT_TRUE(waitFor([&] { return lost > 0; }));
    EXPECT_TRUE(port.portOpen());
    // 0 means that nothing was raised: the port still counts as open, so the byte is dropped
    // without an error.
    EXPECT_EQ(errorOf([&] { port.writeByte(215); }), 0);
    EXPECT_TRUE(port.readAll().isEmpty());
    // Counted after a write and a read on the lost device, so neither of them signalled the loss
    // again.
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(errorOf([&] { port.setPortOpen(false); }), 0);
}

} // namespace

namespace {

// A station under test that opens one of the machine's serial ports fails its test by name and
// never holds the port; a pseudo-terminal, or a link a test made to one, is the test's own.
TEST(SerialPort, ATestThatOpensAPortOfTheMachineFailsByName)
{
    EXPECT_TRUE(testsupport::isRealSerialDevice("/dev/ttyS0"));
    EXPECT_TRUE(testsupport::isRealSerialDevice("/dev/ttyUSB3"));
    EXPECT_TRUE(testsupport::isRealSerialDevice("/dev/ttyACM0"));
    PseudoTerminal display;
    EXPECT_FALSE(testsupport::isRealSerialDevice(display.device()));
    const auto link = std::filesystem::path(testing::TempDir()) / "keno-serial-link-to-a-pseudo-terminal";
    // A link left by a run that broke off would make create_symlink throw.
    std::filesystem::remove(link);
    std::filesystem::create_symlink(display.device(), link);
    EXPECT_FALSE(testsupport::isRealSerialDevice(link.string()));
    std::filesystem::remove(link);

    // One port given by number and one by path; "1" stands for /dev/ttyS0.
    for (const std::string port : {"1", "/dev/ttyUSB0"}) {
        SCOPED_TRACE(port);
        SerialPort pole;
        pole.setCommPort(port);
        ::testing::TestPartResultArray failures;
        long number = 0;
        {
            // While this reporter lives, failures on this thread go into the array and do not fail
            // the test. The block ends before the checks below, so that their own failures count.
            const ::testing::ScopedFakeTestPartResultReporter caught(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
            number = errorOf([&] { pole.setPortOpen(true); });
        }
        EXPECT_EQ(number, platform::kSerialInvalidPort);
        // Exactly one failure also shows that the text check in errorOf passed, as it ran under
        // the same reporter. ASSERT stops here otherwise, since the lines below read entry 0.
        ASSERT_EQ(failures.size(), 1);
        // The message has to name both the running test and the device, so the port is turned into
        // its device path first.
        EXPECT_NE(std::string(failures.GetTestPartResult(0).message())
                      .find("SerialPort.ATestThatOpensAPortOfTheMachineFailsByName opened the machine's serial port " +
                            SerialPort::deviceForPort(port)),
                  std::string::npos)
            << failures.GetTestPartResult(0).message();
        EXPECT_FALSE(pole.portOpen());
    }
}

} // namespace
