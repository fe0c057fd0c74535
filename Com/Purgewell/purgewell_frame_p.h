#pragma once

// The frame every member of clsPurgewell runs in.

#include "clsPurgewell.h"

#include <core/RaisedError.h>
#include <core/data/ADOUtility.h>

#include <component/ComError.h>
#include <component/CreateObject.h>
#include <component/ObjectContext.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace purgewell {

namespace detail {

// Whether a member's answer is one of its failure codes.
inline bool isFailure(const std::string &result) { return result != "0"; }
inline bool isFailure(bool result) { return !result; }
inline bool isFailure(std::int16_t result) { return result != 0; }

// An outside object created for the length of a member and released when it ends, however it ends.
class HeldObject {
public:
    HeldObject(std::shared_ptr<platform::ComObject> &slot, const char *progId)
        : m_slot(slot)
    {
        m_slot = platform::CreateObject(progId);
    }
    ~HeldObject() { m_slot.reset(); }
    HeldObject(const HeldObject &) = delete;
    HeldObject &operator=(const HeldObject &) = delete;

private:
    std::shared_ptr<platform::ComObject> &m_slot;
};

// The server runs on the component host, not at a station: a database lost in the middle of a call
// (its connection cut, the host stopping) is told as that, with the cause where there is one, and
// not with the station's words to reboot and power the ball blower down. Any other text is kept.
inline std::string withoutStationAdvice(const char *method, std::string description)
{
    const std::string networkDown = core::ADOUtility::kNetworkDownText;
    if (description.compare(0, networkDown.size(), networkDown) != 0)
        return description;
    std::string cause = description.substr(networkDown.size());
    cause.erase(0, cause.find_first_not_of(' '));
    return std::string("clsPurgewell.") + method + " lost the site's database (its connection cut, or the host "
           "stopping): nothing of the call was done. Run it again once the host and the database are back." +
           (cause.empty() ? "" : "  " + cause);
}

} // namespace detail

// A failure code rolls the whole call back, so the day is either closed (or started, or archived)
// whole or left as it was: a half-done close-out would copy the same rows a second time when the
// manager tries again. An unexpected error does the same and is raised again under the member's
// own source; an error of a member this one called is raised again under this one's.
template <class Result, class Body>
Result clsPurgewell::guarded(const char *method, Body &&body)
{
    struct Restore {
        platform::ObjectContext *&context;
        platform::ObjectContext *outer;
        int &depth;
        ~Restore()
        {
            context = outer;
            --depth;
        }
    } restore{m_objContext, m_objContext, ++m_depth};
    m_objContext = platform::ObjectContext::current();
    const bool outermost = m_depth == 1;
    if (outermost)
        m_pendingLines.clear();
    try {
        Result result = body();
        if (outermost) {
            auto lines = std::move(m_pendingLines);
            m_pendingLines.clear();
            if (detail::isFailure(result)) {
                if (m_objContext)
                    m_objContext->SetAbort();
            } else {
                // Before the commit: a line that cannot be printed fails the call and undoes it.
                for (const auto &print : lines)
                    print();
            }
        }
        return result;
    } catch (...) {
        core::RaisedError error = core::currentError();
        m_lngErrNum = error.number;
        m_strErrDesc = detail::withoutStationAdvice(method, std::move(error.description));
    }
    if (outermost)
        m_pendingLines.clear();
    if (m_objContext)
        m_objContext->SetAbort();
    throw platform::ComError(m_lngErrNum, std::string("clsPurgewell.") + method, m_strErrDesc);
}

} // namespace purgewell
