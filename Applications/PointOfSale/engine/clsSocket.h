#pragma once

#include <core/data/ADOUtility.h>

#include <component/Recordset.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class ComObject;
}

namespace engine {

// Which copy of the socket client: the main program's (standalone two-monitor stations use their
// local link; only active stations are listed) or the ball-draw server's (every message is logged
// in KENO_SENT_DATA first; every station of the location is listed).
enum class SocketVariant { Station, Server };

// Hands board messages to the socket relay SpokewireHost.Spokewire of this machine, which enciphers
// each text and writes it to every station of the location. Senders never read an answer.
// Failures are raised as ComError with the source "clsSocket.<member>".
//
// The relay program may end under a client that holds its object (its service stopped or killed):
// the call that finds it gone fails with 462, and the client lets that object go. Its next call
// makes a new object, which starts the relay program again, and hands it the receivers of the
// last ConnectSockets (unless a Disconnect came since), as a client that had just connected would.
class clsSocket {
public:
    explicit clsSocket(SocketVariant variant = SocketVariant::Station);
    ~clsSocket(); // disconnects; errors ignored
    clsSocket(const clsSocket &) = delete;
    clsSocket &operator=(const clsSocket &) = delete;

    // Connects the relay to the stations of the location, waits a second, and announces the game
    // (GM) when pintGameNumber is above 0.
    void ConnectSockets(std::int32_t pintGameNumber, const std::string &pstrGameLocation);
    void Disconnect();
    void SendData(const std::string &pstrData);
    // One KENO_SENT_DATA row; False when it could not be written.
    bool logSentData(const std::string &pstrTerminalLocation, const std::string &pstrAction,
                     const std::string &pstrData, const std::string &pstrActionTime);
    // Replaces the relay object by a fresh one.
    void InitializeSockets();

private:
    // The member called on the relay object, made first when the last one was let go.
    platform::Variant callRelay(const std::string &member, const platform::VariantList &args = {});
    platform::Recordset getIpList(const std::string &pstrGameLocation);
    std::int16_t getIpCount(const std::string &pstrGameLocation);
    [[noreturn]] void raiseFrom(const char *member);

    SocketVariant m_variant;
    std::shared_ptr<platform::ComObject> m_relay; // null once its relay program was found gone
    std::optional<std::string> m_receiversLocation; // the location of the last ConnectSockets
    core::ADOUtility m_ado;
};

} // namespace engine
