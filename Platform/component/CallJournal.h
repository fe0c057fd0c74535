#pragma once

#include <component/ComError.h>
#include <component/ComponentWire.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

// A money call's identity, from the top down, and where each step lives:
// 1. Made: a callOnce to another host (CallSettling.cpp) first settles every earlier call of that
//    host still unsettled, then gives the call 128 random bits and writes it to the station's disk
//    (UnsettledCalls.h) before it is sent.
// 2. Sent (ClientTransport.cpp): sent again only while the host has read none of it, or read it and
//    ran nothing (every worker busy); once the host may have run it, never.
// 3. Kept: the host (HostAnswers.cpp, answerCall) runs the member in its transaction; the call
//    claims its identity once it holds its location's lock (IdentityClaim, claimCallIdentity, below)
//    and keeps its answer under it before the commit, through the CallJournal the host's program
//    sets (the site's keeps it in its database), so the answer stands exactly when the work does.
// 4. Answered from the journal: a call whose identity was claimed before does nothing; the same call
//    sent again gets its kept answer, another call under it is refused (answerFromJournal).
// 5. Asked after: a station whose answer was lost asks POST /outcome (CallSettling.cpp,
//    awaitOutcome), which the host answers from CallJournal::settle: kept, not kept (marked so, so
//    it can never stand later), or not known.
// 6. Settled (CallSettling.cpp): kept is answered as the call would have been, not kept raises 462,
//    not known is kept unsettled and asked again before the next call, and one the host can never
//    tell is told the writer with the way to settle it (LateOutcome::notKnown).

namespace platform {

// What is kept with an identity besides the call's answer: enough to tell the same call sent again
// from another call under the same identity, and the station that made it.
struct JournalledCall {
    std::string callId;
    std::string member;     // "ProgID.member", as the caller named it
    std::string argsDigest; // of the arguments as they travelled (see HostAnswers.cpp)
    // Who made it: "station N" for a caller with station N's certificate (whom alone a question about
    // the call is answered), else the caller's address as the host saw it, a record, not a proof.
    std::string station;
};

// What the journal held under an identity when a call came with it.
struct JournalEntry {
    JournalledCall call; // member, digest and station empty where the row was made without them
    std::optional<std::string> answer; // empty: the call was settled as not kept
};

// The error of a call refused because its identity was used before: by another call (another member,
// other arguments), or by a call settled as not kept. Nothing of it ran.
inline constexpr long kCallIdentityUsed = -2147164144L; // 0x8004E010

// The error of a call refused because the host cannot keep its answer (the journal's table is
// missing, unusable or unreachable). Nothing of it ran; the message says who must act.
inline constexpr long kCallAnswerNotKept = -2147164143L; // 0x8004E011

// The error of an identified call whose commit lost its link to the database and which the host,
// asking the journal once that transaction had ended, found not kept: the call was not made, and its
// station may do it again. The lost link's own words follow in the message, for the record.
inline constexpr long kCallNotKept = -2147164142L; // 0x8004E012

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

    // Inside the call's transaction, on its connection, once the call holds what orders it among the
    // calls it meets (its location's lock) and before it prints or takes a number: claims the identity
    // for the call. Empty when the identity was free: it is the call's until its transaction ends,
    // and a question about it waits for that end. Otherwise what the journal held under it (a row
    // another transaction committed: the call's earlier run, a question that settled it, another
    // call); the call then does nothing. Raises when the journal cannot be written; the journal is
    // then looked at again at the next ready().
    virtual std::optional<JournalEntry> claim(const JournalledCall &call) = 0;

    // Inside the call's transaction, once its member has returned: the call's answer, under the
    // identity it claimed (claimed) or claims now. Raises ComError kCallIdentityUsed when a row under
    // the identity stands already (the call was asked about and found not kept, or another call took
    // it): the call then rolls back, so that a call the caller was told was not kept never comes to
    // stand. A journal may send the row with the transaction's commit: the commit then raises what
    // keep would have.
    virtual void keep(const JournalledCall &call, const std::string &answer, bool claimed) = 0;

    // Outside any transaction, on a connection of its own: whether the call's answer stands, that
    // is, its transaction committed with this call and this answer kept under its identity. Raises
    // when the journal cannot be read. For a call whose commit lost its link (see OutcomeCheck),
    // within commitCheckTime.
    virtual bool kept(const JournalledCall &call, const std::string &answer) = 0;
    virtual std::chrono::milliseconds commitCheckTime() const = 0;

    // Outside any transaction: what became of the call, told to the station that made it, whatever
    // address it asks from now (the address a station asks from changes), and to nobody else. A call
    // that has not stood by now is marked settled, so it can never stand later, and answered not
    // kept; a call still running is waited for a few seconds, then answered not known (the caller
    // asks again). A call the journal cannot account for (past what it keeps, or lost with a
    // restored database) is answered not known for good (SettledCall::final), with the way to
    // settle it. station: the asker as JournalledCall::station names a caller; a call made by a
    // station's certificate is told only to that station.
    virtual wire::SettledCall settle(const wire::OutcomeQuestion &question, const std::string &station) = 0;

    // Outside any transaction, reading only (nothing is marked settled): what the journal holds
    // under the identity, for a refusal's words; none where it holds nothing. Raises when the
    // journal cannot be read. A journal that cannot look holds nothing.
    virtual std::optional<JournalEntry> held(const std::string &callId)
    {
        (void)callId;
        return std::nullopt;
    }
};

// What an identified call raises when the journal held its identity already: the host rolls the
// call back and answers from what was held (IdentityClaim's found), nothing of the member done. A
// member may raise another error in its place as the error passes through it; found still tells.
class CallIdentityHeld : public ComError {
public:
    CallIdentityHeld(JournalEntry entry, std::string source)
        : ComError(kCallIdentityUsed, std::move(source), "the call's identity was held already"),
          m_entry(std::move(entry))
    {
    }
    const JournalEntry &entry() const { return m_entry; }

private:
    JournalEntry m_entry;
};

// The identified call that runs on this thread, in this transaction, while its identity is not
// claimed: a component host sets it around each run of the call's member.
class IdentityClaim {
public:
    // found: where what the journal held under the identity is put when the claim finds it taken.
    IdentityClaim(std::shared_ptr<CallJournal> journal, JournalledCall call, std::optional<JournalEntry> *found);
    ~IdentityClaim();
    IdentityClaim(const IdentityClaim &) = delete;
    IdentityClaim &operator=(const IdentityClaim &) = delete;

    bool claimed() const { return m_claimed; }
    // Claims now (raising CallIdentityHeld when the journal held the identity), where not claimed yet.
    void claim();

    // The claim of the call running on this thread in the current transaction, unclaimed; null
    // when there is none (a call without an identity, in-process, or one claimed already).
    static IdentityClaim *pending();
    const JournalledCall &call() const { return m_call; }
    // For a claim the data layer made itself (in a batch of statements): held is what the
    // journal held, if anything.
    void claimedAs(std::optional<JournalEntry> held);

private:
    std::shared_ptr<CallJournal> m_journal;
    JournalledCall m_call;
    std::optional<JournalEntry> *m_found;
    const void *m_transaction; // the transaction the claim belongs to
    IdentityClaim *m_outer;
    bool m_claimed = false;
};

// For the data layer, after it takes a location's lock for a money call: claims the identity of
// the identified call this transaction runs, if any and not yet claimed.
void claimCallIdentity();

void setCallJournal(std::shared_ptr<CallJournal> journal);
std::shared_ptr<CallJournal> callJournal();

} // namespace platform
