#pragma once

#include <component/Variant.h>

#include <chrono>
#include <optional>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

// A callOnce that the host may have run without this program knowing: from just before it is sent
// until its answer (or the host's word about it) came.
struct UnsettledCall {
    std::string hostPort;
    std::string callId;
    std::string progId;
    std::string member;
    VariantList args;
    std::string signature; // the call without its identity: the same call sent again matches it
    std::chrono::system_clock::time_point sent;
    // The same moment on this run's steady clock, which tells the host how long ago the call went
    // whatever this machine's clock says; a call found on the disk at a start has none.
    std::optional<std::chrono::steady_clock::time_point> sentTick;
};

// The identities of such calls. In memory, the ones whose outcome was not known when their wait
// ended, which the next call to their host settles first. Given a folder, every call is also kept
// there, one file per identity, written and flushed to the disk before the call is sent and removed
// once it is settled: a program that ends (or is ended) while a call is out, or with a call not
// known, finds them all at its next start, so nothing it may have done is forgotten.
class UnsettledCalls {
public:
    // Keeps the identities in folder (made when missing) and takes the ones it holds already as
    // not known. An empty folder: memory only. Raises ComError 462 when the folder cannot be made
    // (every call is then refused, since its identity cannot be kept).
    void keepIn(const std::filesystem::path &folder);
    // Before the call is sent. Raises ComError 462 when the identity cannot be kept: a call whose
    // identity would be lost with the program is not sent.
    void sending(const UnsettledCall &call);
    // The call's outcome was not known when its wait ended: the next call to its host settles it.
    void notKnown(const UnsettledCall &call);
    // Its answer came, but the program has not yet shown it: no later call asks about it, and its
    // file stays until forget.
    void answered(const std::string &callId);
    // Settled (or never sent): forgotten, its file removed.
    void forget(const std::string &callId);

    std::vector<UnsettledCall> of(const std::string &hostPort);
    std::vector<UnsettledCall> all();

private:
    std::mutex m_mutex;
    std::filesystem::path m_folder;
    std::vector<UnsettledCall> m_calls;
};

UnsettledCalls &unsettledCalls();

} // namespace platform
