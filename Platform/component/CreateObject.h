#pragma once

#include <component/Variant.h>

#include <chrono>
#include <memory>
#include <string>

namespace platform {

// An object created by its ProgID, in this process or on a server host; members are called by
// name (any case) with the arguments in order. Optional arguments may be left off the end.
class ComObject {
public:
    virtual ~ComObject() = default;
    virtual Variant call(const std::string &member, const VariantList &args = {}) = 0;
    const std::string &progId() const { return m_progId; }

protected:
    explicit ComObject(std::string progId) : m_progId(std::move(progId)) {}

private:
    std::string m_progId;
};

// How this program reaches the component hosts of the site; set once at start from the program's
// own settings.
struct ComponentSettings {
    int port = 7470;
    std::string siteKey; // sent with every remote call
    std::chrono::milliseconds connectTimeout{3000};
    std::chrono::milliseconds callTimeout{600000}; // a ball draw may hold a call for minutes
};
void setComponentSettings(ComponentSettings settings);
ComponentSettings componentSettings();

// Creates the object. An empty server name, this machine's own name (any case), "localhost" or
// "127.0.0.1" create it in this process, where each call runs in the transaction its class asks
// for. Any other name gives an object whose calls go to the component host on that machine; a
// name "host:port" always does, to that port. Raises ComError 429 for a ProgID not registered here
// (a remote host answers 429 at the first call). A remote call raises the member's own error
// unchanged, 462 when the host cannot be reached, 70 when it refuses the site key.
std::shared_ptr<ComObject> CreateObject(const std::string &progId, const std::string &serverName = "");

// Whether a server name means this machine.
bool isThisMachine(const std::string &serverName);

} // namespace platform
