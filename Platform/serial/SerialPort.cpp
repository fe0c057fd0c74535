/*
 * Drives a serial device through QSerialPort and turns its failures into ComError numbers that
 * callers can test. The device and the settings are stored first; setPortOpen then passes the
 * device to the process-wide open guard, applies the settings and opens the port. From there bytes
 * go out through write and come in two ways: the event loop signals received, or bytesWaiting and
 * readAll fetch the waiting input themselves. m_pulling keeps the second way from signalling, and
 * m_lost, set when the device goes away, makes write do nothing and stops the fetching until the
 * port is closed.
 */
#include <serial/SerialPort.h>

#include <component/ComError.h>

#include <QSerialPort>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// Guards g_openGuard, which all ports of the process share and which may be set on one thread
// while another opens a port.
std::mutex g_guardMutex;
SerialPort::OpenGuard g_openGuard;

struct Frame {
    qint32 baud;
    QSerialPort::Parity parity;
    QSerialPort::DataBits dataBits;
    QSerialPort::StopBits stopBits;
};

std::string trimmed(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    // A character other than a blank exists here, so find_last_not_of finds one too: " 4 " has
    // first and last at 1 and gives "4".
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Splits at every comma and keeps empty parts, so the count shows a missing or extra field: ""
// gives one empty part and "9600,N,8,1," gives five.
std::vector<std::string> fields(const std::string &text)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const auto comma = text.find(',', start);
        parts.push_back(trimmed(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos)
            return parts;
        start = comma + 1;
    }
}

// On false the frame may be partly filled, so a caller must not apply it.
bool parseFrame(const std::string &settings, Frame &frame)
{
    const auto parts = fields(settings);
    if (parts.size() != 4 || parts[0].empty() || parts[1].size() != 1)
        return false;
    for (const char c : parts[0]) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    }
    // Seven digits at most keep the value, up to 9999999, within what atoi can return.
    if (parts[0].size() > 7)
        return false;
    frame.baud = std::atoi(parts[0].c_str());
    if (frame.baud <= 0)
        return false;
    switch (std::toupper(static_cast<unsigned char>(parts[1][0]))) {
    case 'N': frame.parity = QSerialPort::NoParity; break;
    case 'E': frame.parity = QSerialPort::EvenParity; break;
    case 'O': frame.parity = QSerialPort::OddParity; break;
    case 'M': frame.parity = QSerialPort::MarkParity; break;
    case 'S': frame.parity = QSerialPort::SpaceParity; break;
    default: return false;
    }
    if (parts[2] == "5") frame.dataBits = QSerialPort::Data5;
    else if (parts[2] == "6") frame.dataBits = QSerialPort::Data6;
    else if (parts[2] == "7") frame.dataBits = QSerialPort::Data7;
    else if (parts[2] == "8") frame.dataBits = QSerialPort::Data8;
    else return false;
    if (parts[3] == "1") frame.stopBits = QSerialPort::OneStop;
    else if (parts[3] == "1.5") frame.stopBits = QSerialPort::OneAndHalfStop;
    else if (parts[3] == "2") frame.stopBits = QSerialPort::TwoStop;
    else return false;
    return true;
}

void applyFrame(QSerialPort &port, const Frame &frame)
{
    port.setBaudRate(frame.baud);
    port.setParity(frame.parity);
    port.setDataBits(frame.dataBits);
    port.setStopBits(frame.stopBits);
    // The settings text has no field for flow control; with none, no byte value is taken as a stop
    // or start sign.
    port.setFlowControl(QSerialPort::NoFlowControl);
}

} // namespace

SerialPort::SerialPort(QObject *parent) : QObject(parent), m_port(std::make_unique<QSerialPort>())
{
    // Input fetched by pullWaitingInput also raises readyRead; passing that on would call a
    // received handler in the middle of the caller's own bytesWaiting or readAll.
    connect(m_port.get(), &QSerialPort::readyRead, this, [this] {
        if (!m_pulling)
            emit received();
    });
    connect(m_port.get(), &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        // The other end gone (a pulled adapter, a closed pseudo-terminal) reads as a read or resource
        // error while the port stays open; it is told once.
        if ((error == QSerialPort::ReadError || error == QSerialPort::ResourceError) && m_port->isOpen() && !m_lost) {
            // Set before the signal, so a handler that writes or reads in answer to deviceLost
            // finds the port already marked.
            m_lost = true;
            emit deviceLost();
        }
    });
}

// Defined here because the header only declares QSerialPort, and the unique_ptr needs the whole
// type to delete it.
SerialPort::~SerialPort() = default;

std::string SerialPort::deviceForPort(const std::string &value)
{
    const std::string text = trimmed(value);
    if (text.find('/') != std::string::npos)
        return text;
    std::size_t at = 0;
    if (text.size() >= 3 && std::toupper(static_cast<unsigned char>(text[0])) == 'C' &&
        std::toupper(static_cast<unsigned char>(text[1])) == 'O' && std::toupper(static_cast<unsigned char>(text[2])) == 'M')
        at = 3;
    long number = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        number = number * 10 + (text[at] - '0');
        // Tested after each digit, so a long run of digits stops early and cannot overflow: number
        // is at most 40969 here.
        if (number > 4096)
            return {}; // no machine has that many ports
    }
    if (number < 1)
        return {};
    // Port numbers start at 1 and the device names at 0, so "COM3" gives /dev/ttyS2.
    return "/dev/ttyS" + std::to_string(number - 1);
}

void SerialPort::setCommPort(const std::string &value)
{
    if (portOpen())
        raise(kSerialAlreadyOpen);
    // A value that names no port is stored as "" without an error; setPortOpen raises
    // kSerialInvalidPort for it later.
    m_device = deviceForPort(value);
}

void SerialPort::setCommPort(int number)
{
    setCommPort(number < 1 ? std::string() : std::to_string(number));
}

void SerialPort::setSettings(const std::string &settings)
{
    // Parsed into a local frame first, so a refused text leaves both the stored settings and an
    // open port as they were.
    Frame frame{};
    if (!parseFrame(settings, frame))
        raise(kSerialInvalidSettings);
    m_settings = settings;
    if (portOpen())
        applyFrame(*m_port, frame);
}

void SerialPort::setPortOpen(bool open)
{
    if (!open) {
        if (!portOpen())
            raise(kSerialNotOpen);
        m_port->close();
        m_lost = false;
        return;
    }
    if (portOpen())
        raise(kSerialAlreadyOpen);
    if (m_device.empty())
        raise(kSerialInvalidPort);
    SerialPort::OpenGuard guard;
    {
        // The guard is copied under the lock and called after it is released, so a slow guard
        // holds up no other thread and one that calls setOpenGuard does not deadlock. If it
        // raises, the port has not been touched.
        std::lock_guard lock(g_guardMutex);
        guard = g_openGuard;
    }
    if (guard)
        guard(m_device);
    m_port->setPortName(QString::fromStdString(m_device));
    Frame frame{};
    parseFrame(m_settings, frame); // checked when it was set
    // QSerialPort keeps values set while it is closed and applies them as it opens.
    applyFrame(*m_port, frame);
    if (m_port->open(QIODevice::ReadWrite)) {
        m_lost = false;
        return;
    }
    // Read before clearError, which sets it back to NoError.
    const QSerialPort::SerialPortError error = m_port->error();
    m_port->clearError();
    // Qt reports a device another program holds (its lock file, or the exclusive open) and a device
    // this account may not use alike; only the first is "already open".
    if (error == QSerialPort::PermissionError && ::access(m_device.c_str(), R_OK | W_OK) == 0)
        raise(kSerialAlreadyOpen);
    raise(kSerialInvalidPort);
}

bool SerialPort::portOpen() const
{
    return m_port->isOpen();
}

void SerialPort::write(const QByteArray &bytes)
{
    requireOpen();
    // A lost device is no error for the writer: the bytes are dropped, while a closed port has
    // already raised above.
    if (m_lost)
        return;
    m_port->write(bytes);
    // Out to the device now, as the device's own driver would take it, not at the next turn of the
    // event loop: a caller's pause after a command is the device's time to answer.
    m_port->flush();
}

int SerialPort::bytesWaiting()
{
    requireOpen();
    pullWaitingInput();
    return static_cast<int>(m_port->bytesAvailable());
}

QByteArray SerialPort::readAll()
{
    requireOpen();
    pullWaitingInput();
    return m_port->readAll();
}

// What the device sent reaches Qt's buffer only when the event loop runs; a caller that reads
// right after a plain sleep must still get it.
void SerialPort::pullWaitingInput()
{
    if (m_lost)
        return;
    // Bytes fetched from here on give no received signal, so a caller that finds some with
    // bytesWaiting has to read them itself.
    m_pulling = true;
    // A wait of 0 returns at once: true when new bytes came in, so the loop runs until a turn
    // brings none. The timeout that ends it is not one of the errors that mark the device as lost.
    while (m_port->waitForReadyRead(0)) {
    }
    m_pulling = false;
}

std::string SerialPort::errorText(long number)
{
    switch (number) {
    case kSerialInvalidPort: return "Invalid port number";
    case kSerialAlreadyOpen: return "Port already open";
    case kSerialNotOpen: return "The device is not open";
    case kSerialNeedsOpenPort: return "Operation valid only when the port is open";
    case kSerialInvalidSettings: return "Invalid property value";
    default: return "Serial port error";
    }
}

// Replaces the guard for later opens of every port in the process; an empty function removes it.
// An open that has already copied the old guard still calls that one.
void SerialPort::setOpenGuard(OpenGuard guard)
{
    std::lock_guard lock(g_guardMutex);
    g_openGuard = std::move(guard);
}

void SerialPort::raise(long number) const
{
    // The text is looked up from the number here, so the two cannot disagree in an error raised by
    // this class.
    throw ComError(number, "SerialPort", errorText(number));
}

void SerialPort::requireOpen() const
{
    if (!portOpen())
        raise(kSerialNeedsOpenPort);
}

} // namespace platform
