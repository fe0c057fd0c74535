#pragma once

#include <QByteArray>
#include <QObject>

#include <functional>
#include <memory>
#include <string>

class QSerialPort;

namespace platform {

// The error numbers of a serial port, raised as ComError(number, "SerialPort", text). Callers test
// these numbers: a device that is missing is told apart from one that another program holds.
enum SerialError : long {
    kSerialInvalidPort = 8002,   // "Invalid port number": port 0, no such device, no access to it
    kSerialAlreadyOpen = 8005,   // "Port already open": by this object, or by any other program
    kSerialNotOpen = 8012,       // "The device is not open": closing a port that is not open
    kSerialNeedsOpenPort = 8018, // "Operation valid only when the port is open"
    kSerialInvalidSettings = 380 // "Invalid property value": a settings text that says no speed and frame
};

// One serial port of a station device (ball blower, keno board, VCR deck, pole display). Bytes pass
// raw in both directions. The port is opened exclusively: a second open of the same device, by this
// program or another, fails with kSerialAlreadyOpen, so two forms never both drive one device.
// A device that goes away while open (a USB adapter pulled) leaves the port open: writes are lost,
// reads give nothing, and deviceLost is signalled once.
class SerialPort : public QObject {
    Q_OBJECT
public:
    explicit SerialPort(QObject *parent = nullptr);
    ~SerialPort() override;

    // The device of a BallBoard.ini port value: a value holding "/" is a device path as it stands;
    // otherwise its number n (an optional "COM" first; its leading digits count, so "2x" is 2) is
    // /dev/ttyS(n-1). "" when the value names no port (0, no digits).
    static std::string deviceForPort(const std::string &value);

    // Raise kSerialAlreadyOpen while the port is open.
    void setCommPort(const std::string &value);
    void setCommPort(int number);
    const std::string &device() const { return m_device; }

    // "speed,parity,data bits,stop bits", for instance "19200,N,8,1"; parity N, E, O, M or S, stop
    // bits 1, 1.5 or 2. Raises kSerialInvalidSettings for any other text; an open port takes the new
    // settings at once.
    void setSettings(const std::string &settings);
    const std::string &settings() const { return m_settings; }

    // Opening raises kSerialInvalidPort or kSerialAlreadyOpen; closing a port that is not open
    // raises kSerialNotOpen.
    void setPortOpen(bool open);
    bool portOpen() const;

    // Each raises kSerialNeedsOpenPort while the port is closed.
    void write(const QByteArray &bytes);
    void writeByte(unsigned char byte) { write(QByteArray(1, static_cast<char>(byte))); }
    int bytesWaiting();    // what the device has sent and nobody has read yet
    QByteArray readAll();  // all of it (may be empty)

    // The error text that goes with a number of the table above.
    static std::string errorText(long number);

    // Called with the device before every open, on the opening thread; it may raise to refuse the
    // open. Test programs set one, so that no test opens a device of the machine it runs on.
    using OpenGuard = std::function<void(const std::string &device)>;
    static void setOpenGuard(OpenGuard guard);

signals:
    // Bytes arrived from the device (they wait for readAll).
    void received();
    void deviceLost();

private:
    [[noreturn]] void raise(long number) const;
    void requireOpen() const;
    void pullWaitingInput();

    std::unique_ptr<QSerialPort> m_port;
    std::string m_device;
    std::string m_settings = "9600,N,8,1";
    bool m_pulling = false;
    bool m_lost = false;
};

} // namespace platform
