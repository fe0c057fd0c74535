#pragma once

#include <component/Recordset.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

// The socket relay: carries board messages from the station that produces them to every display
// board and writer station of a location over TCP. One relay process serves every relay object of
// its machine; the objects share its 30 sockets, while each keeps its own count of receivers.
namespace spokewire {

// The settings of the relay process.
struct RelaySettings {
    int remotePort = 2700;          // the receivers' board-message port
    int connectWaitMs = 1000;       // how long a first write waits for a connection still being made
    int sendWaitMs = 2000;          // how long a write waits for a receiver that reads nothing
    int reconnectWaitMs = 1000;     // how often a lost or refused connection is tried again
    std::chrono::seconds idleTimeout{600}; // the relay program ends when no caller held it this long
};
void setRelaySettings(const RelaySettings &settings);
RelaySettings relaySettings();

// The relay program's settings from the site's BallBoard.ini ([General] BoardMessagePort,
// [Components] RelayIdleSeconds), read now and again whenever the file's text has changed: at each
// member call and at each refreshSettings(). Tests that set their own settings do not call it.
void followSettingsFile(const std::filesystem::path &iniFile);
// Reads the followed file again when its text changed; true when it did. Never waits for a call
// in progress (which reads it itself).
bool refreshSettings();
// The idle timeout as last read; safe to ask while a call is in progress.
std::chrono::seconds idleTimeout();

// The relay is ending: from now on no write waits for a receiver, so that a call still running
// ends at once and the program with it.
void abandonWaits();

// The folder of the relay's socket and process-id file: the site's own runtime folder, so that a
// caller reaches the relay of its own site (its KENO_HOME) and never another's.
std::filesystem::path relayFolder();
// The file the relay program keeps its process id in while it serves.
std::filesystem::path relayPidFile();

inline constexpr int kPoolSize = 30;

// The relay object (SpokewireHost.Spokewire). No member reports a failure to its caller.
class Spokewire {
public:
    Spokewire() = default;
    ~Spokewire(); // DisconnectAll
    Spokewire(const Spokewire &) = delete;
    Spokewire &operator=(const Spokewire &) = delete;

    // Enciphers the text once under LinkCipherKey and writes it, sealed for each connection
    // (LinkSender), to each receiver of this object's last ConnectAll. A receiver that cannot take
    // it misses it; one that comes back later gets the last text of each kind at once.
    void SendData(const std::string &pstrData);
    // Points sockets 0, 1, ... at the receivers named by the first column of each row (a dotted
    // address when it starts with a digit, else a host name) and starts their connections. The
    // first row that cannot have a socket (the 31st, an empty or unknown address) ends the set-up.
    // From then on a connection that is lost or refused is made again, until DisconnectAll.
    void ConnectAll(const platform::Recordset &pRs);
    void DisconnectAll();

private:
    std::int16_t m_socketCount = 0;
};

// Registers SpokewireHost.Spokewire in this process (the relay program, and tests).
void registerSpokewire();

// Makes CreateObject("SpokewireHost.Spokewire") on this machine reach the relay program of this
// site (relayFolder) at programPath, started when none runs, as every caller outside the relay
// program does. A relay this process starts ends when this process ends.
void useSpokewireProgram(const std::string &programPath);

// Closes every socket of the pool, for good (the end of the relay process, and tests).
void closePool();

} // namespace spokewire
