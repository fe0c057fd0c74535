// The host's answer to a call: its member run in the transaction its class asks for and, for a call
// that carries an identity, its answer kept with its work through the call journal, or answered from
// the journal when the identity was used before; and the answer to a station asking what became of
// a call whose answer it lost.

#include <component/HostAnswers_p.h>

#include <component/CallJournal.h>
#include <component/ComError.h>
#include <component/ComponentRegistry.h>
#include <component/ObjectContext.h>

#include <openssl/evp.h>

#include <exception>

namespace platform::host {

namespace {

// The number a failure that is not a component error travels as ("Unspecified error").
constexpr long kUnspecifiedError = -2147467259L; // 0x80004005

// The digest kept with an identity: of the call as it travelled, identity left out, so that the same
// member with the same arguments sent again matches it and anything else does not.
std::string argumentsDigest(const wire::Call &call)
{
    const std::string text = wire::encodeCall({call.progId, call.method, call.args, {}});
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        throw ComError(kUnspecifiedError, call.progId + "." + call.method, "the call's digest could not be made");
    return wire::hexText(digest, length);
}

// A call whose identity the journal holds already is answered from it, its member not run: the same
// call sent again (its station's resend, from whatever address it has now) gets the answer it had; a
// row an older host kept without the call's member and digest is the station's own call, and is
// answered by what it holds; anything else under the identity is refused.
std::string answerFromJournal(const JournalledCall &call, const JournalEntry &held, const std::string &source)
{
    if (!held.answer)
        throw ComError(kCallIdentityUsed, source,
                       "The call's identity was settled as not kept before the call came, so nothing of it was done: "
                       "do the call again.");
    const JournalledCall &earlier = held.call;
    if (earlier.member.empty() && earlier.argsDigest.empty())
        return *held.answer;
    if (earlier.member == call.member && earlier.argsDigest == call.argsDigest)
        return *held.answer;
    throw ComError(kCallIdentityUsed, source,
                   "The call's identity was used by another call, so nothing of it was done: each call needs an "
                   "identity of its own.");
}

// Who made a call, as its journal row keeps it and as a question about it is asked: the station its
// certificate names, which its address (that changes) is not; a caller without one by its address.
std::string callerOf(const PeerIdentity &caller)
{
    return caller.station ? "station " + std::to_string(*caller.station) : caller.address;
}

// The error of a call refused for want of a right, by the host's admission or by its member.
constexpr long kPermissionDenied = 70;

// A call refused for want of a right whose identity the journal holds as done is its station's
// resend of a call that was made (the writer's log-on went with a restart or an upgrade, the
// station's certificate was replaced): the refusal says so, so that nobody takes the call for one
// that was not made and makes it a second time. Told as the call's outcome is told (see
// answerOutcomeQuestion): to the station that made it, never to a caller without a certificate of
// a host that knows its callers by theirs.
ComError withWhatWasDone(const ComError &refusal, const wire::Call &call, const ComponentHostOptions &options,
                         const PeerIdentity &caller)
{
    if (refusal.number() != kPermissionDenied || call.callId.empty())
        return refusal;
    if (!options.clientAuthorityFile.empty() && !caller.station && !caller.siteServer)
        return refusal;
    const auto journal = callJournal();
    if (!journal)
        return refusal;
    bool done = false;
    try {
        if (const auto held = journal->held(call.callId); held && held->answer) {
            // The same call, as answerFromJournal tells it (a row of an older host is the station's own).
            const JournalledCall &earlier = held->call;
            const bool sameCall = (earlier.member.empty() && earlier.argsDigest.empty()) ||
                                  (earlier.member == call.progId + "." + call.method &&
                                   earlier.argsDigest == argumentsDigest(call));
            const bool byAnother = earlier.station.rfind("station ", 0) == 0 && earlier.station != callerOf(caller);
            done = sameCall && !byAnother;
        }
    } catch (const std::exception &error) {
        return ComError(refusal.number(), refusal.source(),
                        refusal.description() + " (Whether the call was done when it was first sent could not be "
                                                "looked up: " + error.what() + ")");
    }
    if (!done)
        return refusal;
    return ComError(refusal.number(), refusal.source(),
                    refusal.description() +
                        " The call itself was done when it was first sent, and the server keeps its answer: it is not "
                        "done again, and once this is mended (the writer logged on again at the station) the call sent "
                        "again is answered with it.");
}

} // namespace

// What the host answers to a call. Empty: the call's commit lost its link and whether its work stands
// could not be found out; nothing is answered, so that the caller asks what became of the call (its
// journal row tells once the database does) rather than hear of an error for work that may stand.
//
// A call that carries an identity claims it in its own transaction, once it holds its location's lock
// and before it prints or takes a number (the data layer claims it there; a member that takes no such
// lock claims it when it returns), and keeps its answer under it before the commit, so the answer
// stands exactly when the work does (see CallJournal.h), and a call settled "not kept" while it waited
// for the lock does nothing. A lost commit of such a call is settled by that row, whatever its member.
std::optional<std::string> answerCall(const wire::Call &call, const ComponentHostOptions &options,
                                      const PeerIdentity &caller, std::string *refusal)
{
    const std::string source = call.progId + "." + call.method;
    try {
        const auto registered = findClass(call.progId);
        const auto instance = registered->create();
        const auto prepared = registered->prepare(instance, call.method, call.args);
        const auto journal = call.callId.empty() ? nullptr : callJournal();
        if (journal && registered->attribute() == TransactionAttribute::NotSupported)
            throw ComError(5, source,
                           "Invalid procedure call or argument: a class that runs outside transactions cannot keep "
                           "its answer with its work");
        const auto stage = [&](CallStage reached) {
            if (options.callReached)
                options.callReached(call.method, reached);
        };
        JournalledCall identified;
        if (journal) {
            identified = {call.callId, source, argumentsDigest(call), callerOf(caller)};
            journal->ready();
        }
        std::string answer;
        std::optional<JournalEntry> found; // what the journal held under the identity
        try {
            answer = wire::encodeResult(runInContext(registered->attribute(), [&] {
                // Each run of the member (one run again after RunCallAgain too) claims in its own
                // transaction.
                std::optional<IdentityClaim> claim;
                if (journal)
                    claim.emplace(journal, identified, &found);
                Variant result = prepared();
                if (journal) {
                    claim->claim();
                    std::string kept = wire::encodeResult(result);
                    journal->keep(identified, kept, true);
                    ObjectContext::current()->setOutcomeCheck(
                        {[journal, identified, kept = std::move(kept)] { return journal->kept(identified, kept); },
                         journal->commitCheckTime(), {}});
                }
                stage(CallStage::WorkDone);
                return result;
            }));
        } catch (const ComError &) {
            // Whatever error the member made of it on its way out: the call did nothing.
            if (found)
                return answerFromJournal(identified, *found, source);
            throw;
        }
        stage(CallStage::Committed);
        return answer;
    } catch (const CommitOutcomeUnsettled &error) {
        if (!call.callId.empty() && callJournal())
            return std::nullopt;
        return wire::encodeError(error);
    } catch (const CommitOutcomeUnknown &lost) {
        // Raised past the commit only once the journal's check found the call's transaction ended and
        // its row absent: the host knows the call was not made, and says so in its own words. The lost
        // link's error as it came would read to the station as "it may have been made".
        if (!call.callId.empty() && callJournal())
            return wire::encodeError(ComError(kCallNotKept, source,
                                              "The link to the site database was lost as the call was being "
                                              "committed, and the database kept nothing of it: the call was not "
                                              "made; do it again. (" + lost.description() + ")"));
        return wire::encodeError(lost);
    } catch (const ComError &error) {
        if (refusal && error.number() == kPermissionDenied)
            *refusal = std::to_string(error.number()) + " " + error.description();
        return wire::encodeError(error);
    } catch (const std::exception &error) {
        return wire::encodeError(ComError(kUnspecifiedError, source, error.what()));
    } catch (...) {
        return wire::encodeError(ComError(kUnspecifiedError, source, "Unspecified error"));
    }
}

// The answer to a call the host's admission refuses, before anything of it runs; nothing when it
// is let through.
std::optional<std::string> refusalOf(const wire::Call &call, const ComponentHostOptions &options,
                                     const PeerIdentity &caller, std::string &why)
{
    if (!options.admitCall)
        return std::nullopt;
    const auto refused = [&](const ComError &error) {
        why = std::to_string(error.number()) + " " + error.description();
        return wire::encodeError(error);
    };
    try {
        options.admitCall(caller, call.progId, call.method, call.args, call.callId);
        return std::nullopt;
    } catch (const ComError &error) {
        return refused(withWhatWasDone(error, call, options, caller));
    } catch (const std::exception &error) {
        return refused(ComError(kUnspecifiedError, call.progId + "." + call.method, error.what()));
    }
}

// What became of an identified call, asked by a caller that lost its answer: told only to the
// station whose certificate made it (the journal compares).
std::string answerOutcomeQuestion(const wire::OutcomeQuestion &question, const ComponentHostOptions &options,
                                  const PeerIdentity &caller)
{
    // A host that knows its callers by their certificates tells nothing to a caller that showed none,
    // nor lets it settle an identity "not kept" before its station's call comes.
    if (!options.clientAuthorityFile.empty() && !caller.station && !caller.siteServer)
        return wire::encodeSettled({wire::Outcome::NotKnown,
                                    "this host tells what became of a call only to the station whose certificate "
                                    "made it, and " + caller.address + " showed none",
                                    true});
    const auto journal = callJournal();
    if (!journal)
        return wire::encodeSettled({wire::Outcome::NotKnown, "this host keeps no answers"});
    try {
        return wire::encodeSettled(journal->settle(question, callerOf(caller)));
    } catch (const std::exception &error) {
        return wire::encodeSettled({wire::Outcome::NotKnown, error.what()});
    }
}

} // namespace platform::host
