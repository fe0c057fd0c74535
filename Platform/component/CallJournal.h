#pragma once

#include <component/ComponentWire.h>

#include <memory>
#include <string>

namespace platform {

// Where a component host keeps the answers of calls that carry an identity: calls that move money,
// whose caller must learn what became of the call when its answer is lost (the host died after
// the commit, the link broke). The answer is kept in the call's own transaction, so it stands
// exactly when the call's work stands; asked later, on any connection, the journal tells.
//
// The component layer knows nothing of databases: the host's program sets the journal that keeps
// answers with the work (the data layer's). A host without one runs identified calls as any other
// and answers every question "not known".
class CallJournal {
public:
    virtual ~CallJournal() = default;

    // Inside the call's transaction, once its member has returned. Raises when the identity was
    // settled before (asked about and found not kept): the call then rolls back, so that a call
    // the caller was told was not kept never comes to stand.
    virtual void keep(const std::string &callId, const std::string &answer) = 0;

    // Outside any transaction: what became of the call. A call that has not stood by now is marked
    // settled, so it can never stand later, and answered not kept; a call still committing is
    // waited for a few seconds, then answered not known (the caller asks again).
    virtual wire::SettledCall settle(const std::string &callId) = 0;
};

void setCallJournal(std::shared_ptr<CallJournal> journal);
std::shared_ptr<CallJournal> callJournal();

} // namespace platform
