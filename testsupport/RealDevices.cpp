/*
 * Installs a guard on SerialPort that turns down opens of the machine's serial ports. The guard
 * reads two counters shared by the whole process, which the scope classes raise when built and
 * lower when destroyed, so nested scopes add up. With both kinds alive, allowing wins, since the
 * guard tests it first.
 */
#include <testsupport/RealDevices.h>

#include <component/ComError.h>
#include <serial/SerialPort.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <system_error>

namespace testsupport {

namespace {

std::atomic<int> g_allowed{0};
std::atomic<int> g_refusedQuietly{0};

bool namesRealPort(const std::string &path)
{
    for (const char *prefix : {"/dev/ttyS", "/dev/ttyUSB", "/dev/ttyACM", "/dev/ttyAMA"})
        if (path.rfind(prefix, 0) == 0)
            return true;
    return false;
}

} // namespace

bool isRealSerialDevice(const std::string &device)
{
    if (namesRealPort(device))
        return true;
    // A link (/dev/serial/by-id/..., or one a test made) counts as what it leads to.
    std::error_code error;
    // canonical needs an existing path: a missing or dangling one sets error and counts as not
    // real, unless its own name matched above.
    const auto target = std::filesystem::canonical(device, error);
    return !error && namesRealPort(target.string());
}

void refuseRealDevices()
{
    platform::SerialPort::setOpenGuard([](const std::string &device) {
        if (g_allowed > 0 || !isRealSerialDevice(device))
            return;
        const auto *test = ::testing::UnitTest::GetInstance()->current_test_info();
        if (g_refusedQuietly == 0)
            ADD_FAILURE() << (test ? std::string(test->test_suite_name()) + "." + test->name() : std::string("a test"))
                << " opened the machine's serial port " << device
                << ": give the station under test a pseudo-terminal or a path of its own";
        // ADD_FAILURE only records the failure and goes on, so this throw is what stops the open,
        // in the quiet case too.
        throw platform::ComError(platform::kSerialInvalidPort, "SerialPort",
                                 platform::SerialPort::errorText(platform::kSerialInvalidPort));
    });
}

RealDevicesAllowed::RealDevicesAllowed()
{
    ++g_allowed;
}

RealDevicesAllowed::~RealDevicesAllowed()
{
    --g_allowed;
}

RealDeviceOpensRefused::RealDeviceOpensRefused()
{
    ++g_refusedQuietly;
}

RealDeviceOpensRefused::~RealDeviceOpensRefused()
{
    --g_refusedQuietly;
}

} // namespace testsupport
