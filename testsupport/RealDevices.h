#pragma once

// No test opens a device of the machine it runs on: a station under test that opens one of the
// machine's serial ports (the port its site's defaults name, say) would fail when another program
// holds it, and would drive whatever hangs on it. The test programs' main refuses every open of
// such a port and fails the test that made it, by name; a test that must open one says so with a
// RealDevicesAllowed.

#include <string>

namespace testsupport {

// /dev/ttyS*, /dev/ttyUSB*, /dev/ttyACM*, /dev/ttyAMA* and whatever links to one (/dev/serial/...).
bool isRealSerialDevice(const std::string &device);

// Refuses, from now on in this process, every open of a real serial port with "Invalid port number"
// and fails the running test.
void refuseRealDevices();

// While one lives, the running test may open the machine's real ports.
class RealDevicesAllowed {
public:
    RealDevicesAllowed();
    ~RealDevicesAllowed();
    RealDevicesAllowed(const RealDevicesAllowed &) = delete;
    RealDevicesAllowed &operator=(const RealDevicesAllowed &) = delete;
};

// While one lives, an open of a real port is refused all the same ("Invalid port number") but does
// not fail the test: for a test that checks which port a setting names, without ever opening it.
class RealDeviceOpensRefused {
public:
    RealDeviceOpensRefused();
    ~RealDeviceOpensRefused();
    RealDeviceOpensRefused(const RealDeviceOpensRefused &) = delete;
    RealDeviceOpensRefused &operator=(const RealDeviceOpensRefused &) = delete;
};

} // namespace testsupport
