/*
 * Sends board messages through a relay object and rebuilds that object after its program has
 * ended. The public calls go through callRelay, which makes a missing object and reconnects it to
 * the remembered location before use. ConnectSockets sets that location and Disconnect clears it,
 * so it decides who receives messages after a rebuild. Most members hand failures to raiseFrom,
 * which aborts the running transaction and renames the source; Disconnect and logSentData swallow
 * theirs.
 */
#include <engine/clsSocket.h>

#include <engine/EngineSettings.h>

#include <core/rules/SiteClock.h>
#include <core/Timing.h>

#include <vb/Conversions.h>

#include <component/ComError.h>
#include <component/CreateObject.h>
#include <component/ObjectContext.h>

#include <exception>

namespace engine {

namespace {
constexpr const char *kRelayProgId = "SpokewireHost.Spokewire";
// What a call raises when the program serving the object has ended: "The remote server machine does
// not exist or is unavailable".
constexpr long kRelayGone = 462;
} // namespace

clsSocket::clsSocket(SocketVariant variant)
    : m_variant(variant)
    , m_ado(variant == SocketVariant::Server ? core::Deliverable::Drumlink : core::Deliverable::drawhall)
{
    try {
        // Made at once, so a relay that cannot be created fails the constructor; the destructor
        // does not run then.
        m_relay = platform::CreateObject(kRelayProgId);
    } catch (...) {
        raiseFrom("Class_Initialize");
    }
}

clsSocket::~clsSocket()
{
    Disconnect();
}

// Call it only from inside a catch block: the bare throw needs a current exception, and without
// one the program terminates. When members nest, the outermost one names the source, so a
// getIpList failure leaves ConnectSockets as clsSocket.ConnectSockets.
void clsSocket::raiseFrom(const char *member)
{
    if (platform::ObjectContext *context = platform::ObjectContext::current())
        context->SetAbort();
    try {
        throw;
    } catch (const platform::ComError &error) {
        throw platform::ComError(error.number(), std::string("clsSocket.") + member, error.description());
    } catch (const std::exception &error) {
        throw platform::ComError(440, std::string("clsSocket.") + member, error.what());
    }
}

platform::Variant clsSocket::callRelay(const std::string &member, const platform::VariantList &args)
{
    try {
        if (!m_relay) {
            // Held locally until ConnectAll has succeeded. If that fails, m_relay stays null and
            // the next call tries the whole rebuild again, so no object without its receivers is
            // kept.
            auto fresh = platform::CreateObject(kRelayProgId);
            if (m_receiversLocation)
                fresh->call("ConnectAll", {getIpList(*m_receiversLocation)});
            m_relay = std::move(fresh);
        }
        return m_relay->call(member, args);
    } catch (const platform::ComError &error) {
        // Only 462 drops the object. The error still reaches the caller and the failed call is not
        // repeated here, so that message is not resent.
        if (error.number() == kRelayGone)
            m_relay.reset();
        throw;
    }
}

platform::Recordset clsSocket::getIpList(const std::string &pstrGameLocation)
{
    try {
        const std::string location = vb::Trim(pstrGameLocation);
        if (m_variant == SocketVariant::Server)
            return m_ado.OpenClientRecordSet("SELECT IPADDRESS FROM KENO_TERMINAL_CONFIG WHERE GameLocation = ?",
                                             {location});
        if (stationSettings().useHostName)
            return m_ado.OpenClientRecordSet(
                "SELECT hostname FROM KENO_TERMINAL_CONFIG WHERE GameLocation = ? and active = 'A'", {location});
        return m_ado.OpenClientRecordSet(
            "SELECT IPADDRESS FROM KENO_TERMINAL_CONFIG WHERE GameLocation = ? and active = 'A'", {location});
    } catch (...) {
        raiseFrom("getIpList");
    }
}

std::int16_t clsSocket::getIpCount(const std::string &pstrGameLocation)
{
    try {
        const std::string location = vb::Trim(pstrGameLocation);
        const std::string active = m_variant == SocketVariant::Server ? "" : " and active = 'A'";
        // Counts terminals of type 'V' only, while getIpList takes every type, so the two can
        // differ for one location.
        auto rs = m_ado.OpenClientRecordSet("SELECT COUNT(*) AS IPCOUNT FROM KENO_TERMINAL_CONFIG WHERE "
                                            "GameLocation = ? AND TerminalType = 'V'" + active,
                                            {location});
        return vb::CInt(rs.field("IPCOUNT"));
    } catch (...) {
        raiseFrom("getIpCount");
    }
}

void clsSocket::ConnectSockets(std::int32_t pintGameNumber, const std::string &pstrGameLocation)
{
    try {
        platform::Recordset receivers = getIpList(pstrGameLocation);
        // Cleared before the call so that a rebuild inside callRelay does not first connect the
        // old location. It is set again only after ConnectAll succeeds.
        m_receiversLocation.reset();
        callRelay("ConnectAll", {receivers});
        m_receiversLocation = pstrGameLocation;
        core::WaitSecs(1);
        // Game 1234 is announced as "GM;1234;~;~!"; 0 or a negative number connects without
        // announcing.
        if (pintGameNumber > 0)
            SendData("GM;" + vb::CStr(static_cast<long>(pintGameNumber)) + ";~;~!");
    } catch (...) {
        raiseFrom("ConnectSockets");
    }
}

void clsSocket::Disconnect()
{
    m_receiversLocation.reset();
    // Nothing may escape here, because the destructor calls this and an exception leaving a
    // destructor ends the program.
    try {
        // Without an object there is nothing to close: no relay is started for it.
        if (m_relay)
            callRelay("disconnectall");
    } catch (...) {
        // A relay that is gone has nothing left to close.
    }
}

void clsSocket::SendData(const std::string &pstrData)
{
    try {
        if (m_variant == SocketVariant::Server) {
            // Logged before sending, so the row exists even when the relay call fails. The result
            // is ignored: a failed insert does not hold the message back.
            logSentData("clsSocket", "SEND", pstrData, core::siteStamp().dateTime());
            callRelay("SendData", {pstrData});
            return;
        }
        core::PauseMs(0);
        const StationSettings &station = stationSettings();
        // Such a station never reaches the relay; with no localLink set, the text goes nowhere and
        // no error is raised.
        if (vb::Trim(station.standalone) == "Y" && station.numOfMonitors == 2) {
            if (station.localLink)
                station.localLink(pstrData);
            return;
        }
        callRelay("SendData", {pstrData});
    } catch (...) {
        raiseFrom("SendData");
    }
}

bool clsSocket::logSentData(const std::string &pstrTerminalLocation, const std::string &pstrAction,
                            const std::string &pstrData, const std::string &pstrActionTime)
{
    try {
        const bool failed = m_ado.ExecuteSQL(
            "INSERT INTO KENO_SENT_DATA (TerminalLocation, Action, Data, ActionTime) VALUES (?, ?, ?, ?)",
            {pstrTerminalLocation, pstrAction, pstrData, pstrActionTime});
        // ExecuteSQL's answer is taken as true on failure, hence the negation.
        return !failed;
    } catch (...) {
        return false;
    }
}

void clsSocket::InitializeSockets()
{
    try {
        // The fresh object has no receivers, so ConnectSockets must follow. If creation fails, the
        // previous object stays in place but its location is forgotten.
        m_receiversLocation.reset();
        m_relay = platform::CreateObject(kRelayProgId);
    } catch (...) {
        raiseFrom("InitializeSockets");
    }
}

} // namespace engine
