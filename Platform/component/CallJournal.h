#pragma once

#include <component/ComponentWire.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// What is kept with an identity besides the call's answer: enough to tell the same call sent again
// from another call under the same identity, and the station that made it.
struct JournalledCall {
    std::string callId;
    std::string member;     // "ProgID.member", as the caller named it
    std::string argsDigest; // of the arguments as they travelled (see ComponentHost)
    std::string station;    // the caller's address as the host saw it
};

// What the journal held under an identity when a call came with it.
struct JournalEntry {
    JournalledCall call; // member, digest and station empty where the row was made without them
    std::optional<std::string> answer; // empty: the call was settled as not kept
};

// The error of a call refused because its identity was used before: by another call (another member,
// other arguments, another station), or by a call settled as not kept. Nothing of it ran.
inline constexpr long kCallIdentityUsed = -2147164144L; // 0x8004E010
// The error of a call refused because the host cannot keep its answer (the journal's table is
// missing, unusable or unreachable). Nothing of it ran; the message says who must act.
inline constexpr long kCallAnswerNotKept = -2147164143L; // 0x8004E011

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

    // Before an identified call's transaction: makes sure the journal can keep answers (a table
    // missing at the host's start, or lost since, is made again). Raises ComError
    // kCallAnswerNotKept, saying why and who must act, when it cannot.
    virtual void ready() = 0;

    // Before the call's transaction, on a connection of its own: what the journal holds under the
    // identity, empty when nothing. Raises when the journal cannot be read; the journal is then looked
    // at again at the next ready().
    virtual std::optional<JournalEntry> held(const std::string &callId) = 0;

    // Inside the call's transaction, once its member has returned: the call with its answer. Raises
    // ComError kCallIdentityUsed when a row under the identity came since held() (the call was asked
    // about and found not kept, or another call took it): the call then rolls back, so that a call
    // the caller was told was not kept never comes to stand. A journal may send the row with the
    // transaction's commit: the commit then raises what keep would have.
    virtual void keep(const JournalledCall &call, const std::string &answer) = 0;

    // Outside any transaction, on a connection of its own: whether the call's answer stands, that
    // is, its transaction committed with this call and this answer kept under its identity. Raises
    // when the journal cannot be read. For a call whose commit lost its link (see OutcomeCheck),
    // within commitCheckTime.
    virtual bool kept(const JournalledCall &call, const std::string &answer) = 0;
    virtual std::chrono::milliseconds commitCheckTime() const = 0;

    // Outside any transaction: what became of the call, told only to the station that made it. A
    // call that has not stood by now is marked settled, so it can never stand later, and answered
    // not kept; a call still committing is waited for a few seconds, then answered not known (the
    // caller asks again).
    virtual wire::SettledCall settle(const std::string &callId, const std::string &station) = 0;
};

void setCallJournal(std::shared_ptr<CallJournal> journal);
std::shared_ptr<CallJournal> callJournal();

} // namespace platform
