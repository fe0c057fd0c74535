/*
 * Keeps track of calls whose outcome could be lost, in a list in memory and, given a folder, in
 * one file per call. keepIn clears the list and loads what the folder holds, so it belongs before
 * the first call. sending writes a call's file but adds nothing to the list; notKnown adds to the
 * list, answered removes from it alone, and forget removes from both. The mutex guards the
 * folder's path and the list, while the files are read, written and removed outside it.
 */
#include <component/UnsettledCalls.h>

#include <component/ComError.h>
#include <component/ComponentWire.h>
#include <spool/SiteFile.h>

#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

namespace platform {

namespace {

ComError notKept(const std::string &what, const std::filesystem::path &where, const std::string &why)
{
    return ComError(462, "CreateObject",
                    "The call was not sent: " + what + " " + where.string() + " (" + why +
                        "), and a call whose outcome could be lost must be kept there first.");
}

// The file's text, flushed to the disk under its final name: a file that is there is whole.
void writeDurably(const std::filesystem::path &file, const std::string &text)
{
    // Mode 0600 keeps the file to its owner, since it holds the call's arguments in full.
    if (const auto failure = writeFileWhole(file.string(), text, 0600))
        throw notKept("its identity could not be written to", failure->path, failure->why);
}

// host:port, the second it was sent, then the call as it went (with its identity).
std::string fileText(const UnsettledCall &call)
{
    // Fractions of a second are dropped: 1000.9 s is written as 1000, so a call read back can show
    // a slightly earlier time than it had in memory.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(call.sent.time_since_epoch()).count();
    return call.hostPort + "\n" + std::to_string(seconds) + "\n" +
           wire::encodeCall({call.progId, call.member, call.args, call.callId});
}

std::optional<UnsettledCall> readFile(const std::filesystem::path &file, std::string &why)
{
    std::ifstream in(file, std::ios::binary);
    std::string hostPort;
    std::string seconds;
    if (!std::getline(in, hostPort) || !std::getline(in, seconds)) {
        why = "it is cut short";
        return std::nullopt;
    }
    // Only the first two line breaks divide the file; the rest is taken byte for byte, so the
    // encoded call may hold line breaks of its own.
    const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto call = wire::decodeCall(body, why);
    if (!call)
        return std::nullopt;
    // forget finds a file by the call's identity alone, so one stored under another name could not
    // be removed once its call is settled.
    if (call->callId != file.filename().string()) {
        why = "its identity is not its name";
        return std::nullopt;
    }
    UnsettledCall kept;
    kept.hostPort = hostPort;
    kept.callId = call->callId;
    kept.progId = call->progId;
    kept.member = call->method;
    kept.args = call->args;
    kept.signature = wire::encodeCall({call->progId, call->method, call->args, {}});
    try {
        // stoll throws for text that does not begin with a number and for a number out of range;
        // both errors derive from std::exception and end here.
        kept.sent = std::chrono::system_clock::time_point(std::chrono::seconds(std::stoll(seconds)));
    } catch (const std::exception &) {
        why = "its time is not a number";
        return std::nullopt;
    }
    return kept;
}

} // namespace

void UnsettledCalls::keepIn(const std::filesystem::path &folder)
{
    {
        // Set first: a folder that cannot be made refuses every call that would be kept in it.
        std::lock_guard lock(m_mutex);
        m_folder = folder;
        m_calls.clear();
    }
    std::vector<UnsettledCall> found;
    if (!folder.empty()) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error)
            throw ComError(462, "CreateObject",
                           "The folder " + folder.string() + " for the identities of calls not yet settled cannot be made (" +
                               error.message() + "): no call whose outcome could be lost is sent until it can.");
        for (const auto &entry : std::filesystem::directory_iterator(folder, error)) {
            const std::filesystem::path &file = entry.path();
            // A partial file was never renamed, so its call was never sent.
            if (file.extension() == ".partial") {
                std::filesystem::remove(file, error);
                continue;
            }
            if (!wire::isCallId(file.filename().string()))
                continue;
            std::string why;
            if (auto call = readFile(file, why)) {
                found.push_back(std::move(*call));
                continue;
            }
            // Left where it is for a technician: a call that may have run is never forgotten unseen.
            syslog(LOG_ERR, "An unsettled call's identity %s cannot be read (%s); it is left in place.",
                   file.c_str(), why.c_str());
        }
        // Oldest first: of and all give the calls in this order, with those that notKnown adds
        // later after them.
        std::sort(found.begin(), found.end(),
                  [](const UnsettledCall &a, const UnsettledCall &b) { return a.sent < b.sent; });
    }
    std::lock_guard lock(m_mutex);
    m_calls = std::move(found);
}

void UnsettledCalls::sending(const UnsettledCall &call)
{
    std::filesystem::path folder;
    {
        std::lock_guard lock(m_mutex);
        // Copied under the lock so that the flush to the disk does not keep other threads waiting.
        folder = m_folder;
    }
    if (!folder.empty())
        writeDurably(folder / call.callId, fileText(call));
}

void UnsettledCalls::notKnown(const UnsettledCall &call)
{
    std::lock_guard lock(m_mutex);
    m_calls.push_back(call);
}

void UnsettledCalls::answered(const std::string &callId)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_calls, [&](const UnsettledCall &call) { return call.callId == callId; });
}

void UnsettledCalls::forget(const std::string &callId)
{
    // Stays empty when no folder is set, and then nothing on the disk is touched.
    std::filesystem::path file;
    {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_calls, [&](const UnsettledCall &call) { return call.callId == callId; });
        if (!m_folder.empty())
            file = m_folder / callId;
    }
    if (!file.empty()) {
        std::error_code ignored; // one left behind is asked about once more at the next start
        std::filesystem::remove(file, ignored);
    }
}

std::vector<UnsettledCall> UnsettledCalls::of(const std::string &hostPort)
{
    std::lock_guard lock(m_mutex);
    // Copies are returned, so a caller can go through them and call forget on each without
    // changing what it iterates over or meeting a held mutex.
    std::vector<UnsettledCall> found;
    for (const auto &call : m_calls)
        if (call.hostPort == hostPort)
            found.push_back(call);
    return found;
}

std::vector<UnsettledCall> UnsettledCalls::all()
{
    std::lock_guard lock(m_mutex);
    return m_calls;
}

UnsettledCalls &unsettledCalls()
{
    // Built at the first use; C++ makes that happen once even when several threads arrive
    // together.
    static UnsettledCalls instance;
    return instance;
}

} // namespace platform
