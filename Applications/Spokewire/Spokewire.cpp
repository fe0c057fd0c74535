#include <Spokewire/Spokewire.h>

#include <Spokewire/LinkKey.h>
#include <Spokewire/LinkSender.h>

#include <core/security/CryptAll.h>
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

#include <syslog.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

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
    // The first write after a connect waits for it and for the receiver's challenge
    // (awaitNewConnections); later ones only look.
    bool connectWaited = false;
    // Where the socket points, from ConnectAll until DisconnectAll: a connection that is lost or
    // refused is made again (a board started again), at most once every reconnectWaitMs.
    std::optional<sockaddr_storage> address;
    socklen_t addressLength = 0;
    std::chrono::steady_clock::time_point lastAttempt{};
    // The sending end of the current connection: nothing is written before the receiver's
    // challenge has been answered.
    std::optional<LinkSender> link;
    // What a board needs to show the game at once when it comes back: the last text of each kind
    // (its code) sent since ConnectAll, in the order they went, enciphered. A connection made again
    // gets them before anything else.
    std::vector<std::pair<std::string, std::string>> catchUp;
    bool catchUpDue = false;
};

PooledSocket g_pool[kPoolSize];

void closeSocket(PooledSocket &socket)
{
    if (socket.fd >= 0)
        ::close(socket.fd);
    socket.fd = -1;
    socket.connected = false;
    socket.connectWaited = false;
    socket.link.reset();
}

// DisconnectAll: the socket points nowhere any more and is not connected again.
void forgetSocket(PooledSocket &socket)
{
    closeSocket(socket);
    socket.address.reset();
    socket.catchUp.clear();
    socket.catchUpDue = false;
}

// Starts a connection to the socket's address without waiting for it. Refused at once (nobody
// listens): the socket stays unconnected, its writes are passed over, and it is tried again later.
void connectSocket(PooledSocket &socket)
{
    closeSocket(socket);
    socket.lastAttempt = std::chrono::steady_clock::now();
    if (!socket.address)
        return;
    std::optional<LinkKey> key;
    try {
        key = siteLinkKey();
    } catch (const std::exception &) {
    }
    if (!key) {
        syslog(LOG_ERR, "Spokewire: BallBoard.ini names no SiteKey; no receiver takes board messages without it");
        return;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&*socket.address), socket.addressLength) != 0 &&
        errno != EINPROGRESS) {
        ::close(fd);
        return;
    }
    socket.fd = fd;
    socket.link.emplace(*key);
}

// Points the socket at a receiver and starts its connection; false when the entry names no address.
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
    // A socket still pointed at an earlier receiver is let go first, so nothing leaks; what the
    // earlier receivers were told is no catch-up for this one.
    forgetSocket(socket);
    socket.address = address;
    socket.addressLength = length;
    connectSocket(socket);
    return true;
}

// Waits in short slices, so that a relay that is ending stops waiting at once.
bool waitFor(int fd, short events, int timeoutMs)
{
    constexpr int kSliceMs = 50;
    pollfd entry{fd, events, 0};
    for (int waited = 0;;) {
        if (g_abandoned)
            timeoutMs = 0;
        const int slice = std::min(kSliceMs, std::max(timeoutMs - waited, 0));
        const int ready = ::poll(&entry, 1, slice);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready != 0)
            return ready == 1 && (entry.revents & events) && !(entry.revents & (POLLERR | POLLNVAL));
        waited += slice;
        if (waited >= timeoutMs)
            return false;
    }
}

bool waitWritable(int fd, int timeoutMs)
{
    pollfd entry{fd, POLLOUT, 0};
    return waitFor(fd, POLLOUT, timeoutMs) && ::poll(&entry, 1, 0) == 1 && !(entry.revents & POLLHUP);
}

// Writes the whole of the bytes. A receiver that takes nothing for sendWaitMs is let go, so that
// one stuck board cannot hold up the ball draw; a lost connection is let go too.
void writeBytes(PooledSocket &socket, const std::string &bytes, const RelaySettings &settings)
{
    std::size_t sent = 0;
    while (socket.fd >= 0 && sent < bytes.size()) {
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
    }
}

// Notices, without waiting, a connection made or refused; false while it is still being made.
bool noticeConnected(PooledSocket &socket)
{
    if (socket.connected)
        return true;
    pollfd entry{socket.fd, POLLOUT, 0};
    if (::poll(&entry, 1, 0) != 1)
        return false;
    int error = 0;
    socklen_t size = sizeof error;
    if ((entry.revents & (POLLERR | POLLHUP)) || getsockopt(socket.fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 ||
        error != 0) {
        closeSocket(socket);
        return false;
    }
    socket.connected = true;
    return true;
}

// Reads what the receiver wrote, without waiting: its challenge is answered; a receiver that has
// closed (a board that ended) lets its socket go at once, rather than after a lost text.
void readReceiver(PooledSocket &socket, const RelaySettings &settings)
{
    char buffer[512];
    while (socket.fd >= 0) {
        const ssize_t n = ::recv(socket.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (n <= 0) {
            closeSocket(socket);
            return;
        }
        if (socket.link->ready())
            continue; // a receiver says nothing more; whatever it says is passed over
        const auto answer = socket.link->take(std::string_view(buffer, static_cast<std::size_t>(n)));
        if (socket.link->failed()) {
            closeSocket(socket);
            return;
        }
        if (answer)
            writeBytes(socket, *answer, settings);
    }
}

void sendCatchUp(PooledSocket &socket, const RelaySettings &settings)
{
    socket.catchUpDue = false;
    for (const auto &[code, text] : socket.catchUp)
        if (socket.fd >= 0)
            writeBytes(socket, socket.link->seal(text), settings);
}

// The first write after a connect waits for the receivers' new connections all together: each made
// and its receiver's challenge answered, for connectWaitMs in all. A receiver that is switched off
// (its connection neither made nor refused) then costs the draw one wait, however many there are.
void awaitNewConnections(int count, const RelaySettings &settings)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(settings.connectWaitMs);
    std::vector<PooledSocket *> fresh;
    for (int i = 0; i < count && i < kPoolSize; ++i)
        if (g_pool[i].fd >= 0 && !g_pool[i].connectWaited)
            fresh.push_back(&g_pool[i]);
    for (std::vector<pollfd> waits;; waits.clear()) {
        for (PooledSocket *socket : fresh) {
            if (noticeConnected(*socket))
                readReceiver(*socket, settings);
            if (socket->fd >= 0 && !socket->link->ready())
                waits.push_back({socket->fd, static_cast<short>(socket->connected ? POLLIN : POLLOUT), 0});
        }
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (waits.empty() || left <= 0 || g_abandoned)
            break;
        // In short slices, so that a relay that is ending stops waiting at once.
        ::poll(waits.data(), waits.size(), static_cast<int>(std::min<long long>(left, 50)));
    }
    for (PooledSocket *socket : fresh)
        if (socket->fd >= 0)
            socket->connectWaited = true;
}

// Moves the connection on without waiting: made, challenge answered, catch-up sent.
bool ensureReady(PooledSocket &socket, const RelaySettings &settings)
{
    if (socket.fd < 0 || !noticeConnected(socket))
        return false; // still connecting, or refused: this text is missed
    readReceiver(socket, settings);
    if (socket.fd < 0 || !socket.link->ready())
        return false;
    if (socket.catchUpDue)
        sendCatchUp(socket, settings);
    return socket.fd >= 0;
}

// Whether the text went out on the connection.
bool writeAll(PooledSocket &socket, const std::string &text, const RelaySettings &settings)
{
    if (!ensureReady(socket, settings))
        return false;
    writeBytes(socket, socket.link->seal(text), settings);
    return socket.fd >= 0;
}

// The code of a board text: what comes before its first field or its end.
std::string codeOf(const std::string &text)
{
    return text.substr(0, text.find_first_of(";!"));
}

// The texts about the balls of a draw: a board clear ends that draw, so a board that comes back
// after it is not shown the cleared draw again under the next game's sale.
bool tellsOfADraw(const std::string &code)
{
    return code == "BD" || code == "NR" || code == "UD" || code == "XX" || code == "LT" || code == "LB";
}

// The close of a game ("GS;2"): the clear and the clock before it belong to the game's sale, and a
// board that comes back during the draw would be opened again by them before the close.
bool closesTheGame(const std::string &text)
{
    return text.rfind("GS;2", 0) == 0;
}

void remember(PooledSocket &socket, const std::string &code, const std::string &text, const std::string &enciphered)
{
    const bool close = closesTheGame(text);
    std::erase_if(socket.catchUp, [&code, close](const auto &entry) {
        return entry.first == code || (code == "CL" && tellsOfADraw(entry.first)) ||
               (close && (entry.first == "CL" || entry.first == "TM"));
    });
    socket.catchUp.emplace_back(code, enciphered);
}

// Between calls the relay keeps its connections by itself: it answers a receiver's challenge as
// soon as it comes (a receiver closes a connection that has not proved itself within a second),
// notices a receiver that ended, and connects again to one that comes back, which then gets the
// catch-up texts at once. It never waits on a call that holds the relay.
class LinkKeeper {
public:
    ~LinkKeeper() { stop(); }

    void start()
    {
        std::lock_guard lock(m_mutex);
        if (m_thread.joinable())
            return;
        m_stopping = false;
        m_thread = std::thread([this] { run(); });
    }

    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
            m_thread.join();
    }

private:
    static constexpr std::chrono::milliseconds kLookEvery{100};
    static constexpr std::chrono::seconds kProofDeadline{5};

    void run()
    {
        std::unique_lock lock(m_mutex);
        while (!m_wake.wait_for(lock, kLookEvery, [this] { return m_stopping; })) {
            lock.unlock();
            keep();
            lock.lock();
        }
    }

    static void keep()
    {
        std::unique_lock relay(g_relayMutex, std::try_to_lock);
        if (!relay.owns_lock() || g_abandoned)
            return;
        const auto now = std::chrono::steady_clock::now();
        for (auto &socket : g_pool) {
            if (socket.fd < 0 && socket.address &&
                now - socket.lastAttempt >= std::chrono::milliseconds(g_settings.reconnectWaitMs)) {
                connectSocket(socket);
                socket.connectWaited = true; // a text never waits for a connection made again
                socket.catchUpDue = !socket.catchUp.empty();
            }
            if (socket.fd < 0)
                continue;
            // Whatever took the connection and never challenged it (no board of this site: the
            // connection reached itself, or another program holds the port) is let go and tried again.
            if (!(socket.link->ready()) && now - socket.lastAttempt >= kProofDeadline) {
                closeSocket(socket);
                continue;
            }
            if (!noticeConnected(socket))
                continue;
            readReceiver(socket, g_settings);
            if (socket.fd >= 0 && socket.link->ready() && socket.catchUpDue)
                sendCatchUp(socket, g_settings);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread;
};

LinkKeeper g_keeper;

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
    const std::string code = codeOf(pstrData);
    const int count = m_socketCount;
    awaitNewConnections(count, g_settings);
    for (int i = 0; i < count && i < kPoolSize; ++i) {
        const bool written = writeAll(g_pool[i], enciphered, g_settings);
        // After the write: a catch-up sent ahead of it must not carry it twice.
        remember(g_pool[i], code, pstrData, enciphered);
        // A text missed on a connection still being made (a board busy past the connect wait
        // answers its challenge late) goes out with the catch-up once the connection is ready:
        // a board that missed the game's number would show the next draw under the last game's.
        if (!written && g_pool[i].address)
            g_pool[i].catchUpDue = true;
    }
}

void Spokewire::ConnectAll(const platform::Recordset &pRs)
{
    std::lock_guard lock(g_relayMutex);
    readSettingsIfChanged();
    m_socketCount = static_cast<std::int16_t>(pRs.RecordCount());
    const auto &rows = pRs.rows();
    const std::size_t from = pRs.eof() ? rows.size() : static_cast<std::size_t>(pRs.AbsolutePosition());
    g_keeper.start();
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
        forgetSocket(g_pool[i]);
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
    // The relay this program starts ends with it (see the relay program's --starter).
    platform::registerLocalServer("SpokewireHost.Spokewire", programPath, {"--starter", std::to_string(::getpid())});
}

void closePool()
{
    g_keeper.stop();
    std::lock_guard lock(g_relayMutex);
    for (auto &socket : g_pool)
        forgetSocket(socket);
}

} // namespace spokewire
