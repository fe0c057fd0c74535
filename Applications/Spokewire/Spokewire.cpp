#include <Spokewire/Spokewire.h>

#include <core/CryptAll.h>
#include <core/KenoHome.h>
#include <core/modINIRdWr.h>

#include <vb/Conversions.h>

#include <component/ComponentRegistry.h>
#include <component/LocalServer.h>
#include <component/ObjectContext.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>

namespace spokewire {

namespace {

// The relay answers one call at a time, as the single-threaded program always did; the pool's
// sockets are shared by every relay object of the process.
std::recursive_mutex g_relayMutex;
RelaySettings g_settings;
// The settings file the relay program follows, and its text as last read (under g_relayMutex).
std::optional<std::filesystem::path> g_settingsFile;
std::string g_settingsText;
std::atomic<bool> g_abandoned{false};
std::atomic<long long> g_idleSeconds{RelaySettings().idleTimeout.count()};

std::string fileText(const std::filesystem::path &path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

int numberSetting(const std::string &file, const char *section, const char *key, int fallback, int least)
{
    const std::string value = core::ReadIniValue(file, section, key, "");
    if (!vb::IsNumeric(value))
        return fallback;
    const double number = vb::Val(value);
    return number >= least && number <= 2147483647.0 ? static_cast<int>(number) : fallback;
}

// Called under g_relayMutex.
bool readSettingsIfChanged()
{
    if (!g_settingsFile)
        return false;
    std::string text = fileText(*g_settingsFile);
    if (text == g_settingsText)
        return false;
    g_settingsText = std::move(text);
    const std::string file = g_settingsFile->string();
    const RelaySettings defaults;
    g_settings.remotePort = numberSetting(file, "General", "BoardMessagePort", defaults.remotePort, 0);
    g_settings.idleTimeout = std::chrono::seconds(
        numberSetting(file, "Components", "RelayIdleSeconds", static_cast<int>(defaults.idleTimeout.count()), 0));
    g_idleSeconds = g_settings.idleTimeout.count();
    return true;
}

struct PooledSocket {
    int fd = -1;
    bool connected = false;
    // The first write after a connect waits for it; later ones only look. A receiver that is switched
    // off (its connection neither made nor refused) then costs the draw one wait, not one per message.
    bool connectWaited = false;
};

PooledSocket g_pool[kPoolSize];

void closeSocket(PooledSocket &socket)
{
    if (socket.fd >= 0)
        ::close(socket.fd);
    socket.fd = -1;
    socket.connected = false;
    socket.connectWaited = false;
}

// Starts a connection without waiting for it; false when the entry names no address.
bool startConnection(PooledSocket &socket, const std::string &entry, int port)
{
    sockaddr_storage address{};
    socklen_t length = 0;
    if (!entry.empty() && entry[0] >= '0' && entry[0] <= '9') {
        auto *v4 = reinterpret_cast<sockaddr_in *>(&address);
        if (inet_pton(AF_INET, entry.c_str(), &v4->sin_addr) != 1)
            return false;
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<std::uint16_t>(port));
        length = sizeof *v4;
    } else {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo *found = nullptr;
        if (entry.empty() || getaddrinfo(entry.c_str(), nullptr, &hints, &found) != 0 || !found)
            return false;
        std::memcpy(&address, found->ai_addr, found->ai_addrlen);
        length = found->ai_addrlen;
        freeaddrinfo(found);
        reinterpret_cast<sockaddr_in *>(&address)->sin_port = htons(static_cast<std::uint16_t>(port));
    }
    // A socket still pointed at an earlier receiver is let go first, so nothing leaks.
    closeSocket(socket);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), length) != 0 && errno != EINPROGRESS) {
        // Refused at once (nobody listens): the socket stays unconnected; its writes are passed over.
        ::close(fd);
        return true;
    }
    socket.fd = fd;
    return true;
}

// Waits in short slices, so that a relay that is ending stops waiting at once.
bool waitWritable(int fd, int timeoutMs)
{
    constexpr int kSliceMs = 50;
    pollfd entry{fd, POLLOUT, 0};
    for (int waited = 0;;) {
        if (g_abandoned)
            timeoutMs = 0;
        const int slice = std::min(kSliceMs, std::max(timeoutMs - waited, 0));
        const int ready = ::poll(&entry, 1, slice);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready != 0)
            return ready == 1 && (entry.revents & POLLOUT) && !(entry.revents & (POLLERR | POLLHUP | POLLNVAL));
        waited += slice;
        if (waited >= timeoutMs)
            return false;
    }
}

bool ensureConnected(PooledSocket &socket, int waitMs)
{
    if (socket.fd < 0)
        return false;
    if (socket.connected)
        return true;
    const int wait = socket.connectWaited ? 0 : waitMs;
    socket.connectWaited = true;
    if (!waitWritable(socket.fd, wait)) {
        // Still connecting, or refused: this text is missed; a refused socket is let go.
        pollfd entry{socket.fd, POLLOUT, 0};
        if (::poll(&entry, 1, 0) == 1 && (entry.revents & (POLLERR | POLLHUP)))
            closeSocket(socket);
        return false;
    }
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(socket.fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
        closeSocket(socket);
        return false;
    }
    socket.connected = true;
    return true;
}

// Writes the whole text. A receiver that takes nothing for sendWaitMs is let go, so that one stuck
// board cannot hold up the ball draw; a lost connection is let go too.
void writeAll(PooledSocket &socket, const std::string &bytes, const RelaySettings &settings)
{
    if (!ensureConnected(socket, settings.connectWaitMs))
        return;
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(socket.fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitWritable(socket.fd, settings.sendWaitMs))
            continue;
        closeSocket(socket);
        return;
    }
}

} // namespace

void setRelaySettings(const RelaySettings &settings)
{
    std::lock_guard lock(g_relayMutex);
    g_settings = settings;
    g_idleSeconds = settings.idleTimeout.count();
}

RelaySettings relaySettings()
{
    std::lock_guard lock(g_relayMutex);
    return g_settings;
}

void followSettingsFile(const std::filesystem::path &iniFile)
{
    std::lock_guard lock(g_relayMutex);
    g_settingsFile = iniFile;
    g_settingsText.clear();
    g_settings = RelaySettings();
    readSettingsIfChanged();
}

bool refreshSettings()
{
    // A call that holds the relay (a write waiting for a slow receiver) reads the file itself when
    // it is done; whoever asks meanwhile is not kept waiting for it.
    std::unique_lock lock(g_relayMutex, std::try_to_lock);
    return lock.owns_lock() && readSettingsIfChanged();
}

std::chrono::seconds idleTimeout()
{
    return std::chrono::seconds(g_idleSeconds.load());
}

void abandonWaits()
{
    g_abandoned = true;
}

std::filesystem::path relayFolder()
{
    return core::stationRuntimeFolder();
}

std::filesystem::path relayPidFile()
{
    return platform::localServerSocketPath("SpokewireHost.Spokewire") + ".pid";
}

Spokewire::~Spokewire()
{
    DisconnectAll();
}

void Spokewire::SendData(const std::string &pstrData)
{
    std::lock_guard lock(g_relayMutex);
    readSettingsIfChanged();
    std::string enciphered;
    try {
        core::CryptAll cipher("CryptAll");
        enciphered = cipher.Encrypt(pstrData, core::LinkCipherKey());
    } catch (...) {
        return; // nothing can be sent that the receivers could read
    }
    // The line feed is outside the cipher's alphabet: receivers split the stream there.
    enciphered += '\n';
    const int count = m_socketCount;
    for (int i = 0; i < count && i < kPoolSize; ++i)
        writeAll(g_pool[i], enciphered, g_settings);
}

void Spokewire::ConnectAll(const platform::Recordset &pRs)
{
    std::lock_guard lock(g_relayMutex);
    readSettingsIfChanged();
    m_socketCount = static_cast<std::int16_t>(pRs.RecordCount());
    const auto &rows = pRs.rows();
    const std::size_t from = pRs.eof() ? rows.size() : static_cast<std::size_t>(pRs.AbsolutePosition());
    for (std::size_t row = from, i = 0; row < rows.size(); ++row, ++i) {
        if (i >= static_cast<std::size_t>(kPoolSize) || rows[row].empty())
            return;
        const platform::Variant &value = rows[row][0];
        if (value.isNull())
            return;
        const std::string entry = vb::Trim(vb::CStr(value));
        if (!startConnection(g_pool[i], entry, g_settings.remotePort))
            return;
    }
}

void Spokewire::DisconnectAll()
{
    std::lock_guard lock(g_relayMutex);
    for (int i = 0; i < m_socketCount && i < kPoolSize; ++i)
        closeSocket(g_pool[i]);
}

void registerSpokewire()
{
    platform::registerClass<Spokewire>("SpokewireHost.Spokewire", platform::TransactionAttribute::NotSupported)
        .member("SendData", &Spokewire::SendData)
        .member("ConnectAll", &Spokewire::ConnectAll)
        .member("DisconnectAll", &Spokewire::DisconnectAll);
}

void useSpokewireProgram(const std::string &programPath)
{
    platform::setLocalServerDirectory(relayFolder().string());
    platform::registerLocalServer("SpokewireHost.Spokewire", programPath);
}

void closePool()
{
    std::lock_guard lock(g_relayMutex);
    for (auto &socket : g_pool)
        closeSocket(socket);
}

} // namespace spokewire
