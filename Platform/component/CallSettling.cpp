// The settling of a money call whose answer was lost. A callOnce carries an identity of its own,
// kept on the station's disk (UnsettledCalls) from before it is sent until its outcome is known
// (and, under an AnswersBeingShown, until the program has shown its answer);
// when the answer is lost the host is asked what became of it (POST /outcome, answered from its
// call journal), and every later callOnce to that host first settles what is still unsettled.

#include <component/CreateObject.h>

#include <component/ClientTransport_p.h>
#include <component/ComObjects_p.h>
#include <component/ComponentWire.h>
#include <component/StationTexts_p.h>
#include <component/UnsettledCalls.h>

#include <openssl/rand.h>

#include <algorithm>
#include <cstdio>
#include <future>
#include <mutex>
#include <thread>

namespace platform::client {

namespace {

// A fresh identity for a call: 128 random bits.
std::string newCallId()
{
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        throw ComError(462, "CreateObject", "no random identity for the call could be made");
    return wire::hexText(bytes, sizeof bytes);
}

std::mutex g_noticeMutex;
std::function<void(const std::string &)> g_answerWaitNotice;
std::function<void(const LateOutcome &)> g_lateOutcomeNotice;

void noticeAnswerWait(const std::string &text)
{
    std::function<void(const std::string &)> notice;
    {
        std::lock_guard lock(g_noticeMutex);
        notice = g_answerWaitNotice;
    }
    if (notice)
        notice(text);
}

bool answerWaitNoticeSet()
{
    std::lock_guard lock(g_noticeMutex);
    return static_cast<bool>(g_answerWaitNotice);
}

void tellLateOutcome(const LateOutcome &outcome)
{
    std::function<void(const LateOutcome &)> notice;
    {
        std::lock_guard lock(g_noticeMutex);
        notice = g_lateOutcomeNotice;
    }
    if (notice)
        notice(outcome);
    else
        std::fprintf(stderr, "The call %s.%s whose outcome was not known was %s.\n", outcome.progId.c_str(),
                     outcome.member.c_str(), outcome.kept ? "kept" : "not kept");
}

// The identities held by the outermost AnswersBeingShown of this thread, if one is alive.
thread_local std::vector<std::string> *t_answersBeingShown = nullptr;

// The call's answer came and goes to the program: its identity stays kept while the program shows it.
void answered(const std::string &callId)
{
    unsettledCalls().answered(callId);
    if (t_answersBeingShown)
        t_answersBeingShown->push_back(callId);
    else
        unsettledCalls().forget(callId);
}

} // namespace

Variant RemoteObject::callOnce(const std::string &member, const VariantList &args)
{
    const std::string signature = wire::encodeCall({progId(), member, args, {}});
    const auto settings = componentSettings();
    for (const UnsettledCall &earlier : unsettledCalls().of(hostPort(m_host, m_port))) {
        const Asked asked = awaitOutcome(earlier, settings.answerWait);
        const wire::SettledCall &settled = asked.settled;
        if (settled.outcome == wire::Outcome::NotKnown) {
            // A host that cannot be reached cannot take the new call either.
            if (!asked.hostAnswered)
                throw notKnown(earlier.sent, settled.answer);
            // The host answers and cannot tell: the writer learns how to settle the call, and the
            // station sells on rather than wait on it for good.
            unsettledCalls().forget(earlier.callId);
            if (earlier.signature == signature)
                throw cannotTell(earlier, settled);
            tellLateOutcome(lateOutcome(earlier, settled));
            continue;
        }
        const bool kept = settled.outcome == wire::Outcome::Kept;
        if (earlier.signature == signature && kept) {
            answered(earlier.callId);
            return wire::decodeAnswer(settled.answer, progId());
        }
        unsettledCalls().forget(earlier.callId);
        if (earlier.signature == signature)
            continue; // not done then: it is done now, once the others are settled
        tellLateOutcome(lateOutcome(earlier, settled));
    }
    UnsettledCall call{hostPort(m_host, m_port), newCallId(), progId(), member, args, signature,
                       std::chrono::system_clock::now(), std::chrono::steady_clock::now()};
    unsettledCalls().sending(call);
    // A money call waits for its answer about as long as for the host's word on a lost one:
    // a host held after the call's commit is asked what it kept instead of holding the writer
    // for the program's whole call timeout.
    const auto answerTimeout = callTimeout().value_or(std::min(settings.callTimeout, settings.answerWait));
    try {
        Variant answer = wire::decodeAnswer(
            invokeWaiting(wire::encodeCall({progId(), member, args, call.callId}), answerTimeout), progId());
        answered(call.callId);
        return answer;
    } catch (const AnswerLost &) {
        const wire::SettledCall settled = awaitOutcome(call, settings.answerWait).settled;
        switch (settled.outcome) {
        case wire::Outcome::Kept:
            answered(call.callId);
            return wire::decodeAnswer(settled.answer, progId());
        case wire::Outcome::NotKept:
            unsettledCalls().forget(call.callId);
            throw unavailable(progId());
        case wire::Outcome::NotKnown:
            break;
        }
        if (settled.final) {
            unsettledCalls().forget(call.callId);
            throw cannotTell(call, settled);
        }
        unsettledCalls().notKnown(call);
        throw notKnown(call.sent, settled.answer);
    } catch (const ComError &) {
        // Cut short by the program's end after it may have gone: its identity stays kept for
        // the next start. Any other failure is an answer, or a call that never went.
        if (!callsAbandoned())
            unsettledCalls().forget(call.callId);
        throw;
    }
}

std::optional<std::string> RemoteObject::settle(const UnsettledCall &earlier, std::chrono::milliseconds wait)
{
    const wire::SettledCall settled = awaitOutcome(earlier, wait).settled;
    if (settled.outcome == wire::Outcome::NotKnown && !settled.final)
        return notKnown(earlier.sent, settled.answer).description();
    unsettledCalls().forget(earlier.callId);
    tellLateOutcome(lateOutcome(earlier, settled));
    return std::nullopt;
}

LateOutcome RemoteObject::lateOutcome(const UnsettledCall &earlier, const wire::SettledCall &settled) const
{
    const bool kept = settled.outcome == wire::Outcome::Kept;
    LateOutcome late{earlier.progId, earlier.member, earlier.args, clockTime(earlier.sent), kept, {}, {}};
    if (kept)
        late.answer = wire::decodeAnswer(settled.answer, earlier.progId);
    if (settled.outcome == wire::Outcome::NotKnown)
        late.notKnown = settled.answer;
    return late;
}

std::string RemoteObject::invokeWaiting(const std::string &body, std::chrono::milliseconds timeout)
{
    if (!answerWaitNoticeSet())
        return invoke(body, timeout);
    auto answer = std::async(std::launch::async, [this, &body, timeout] { return invoke(body, timeout); });
    const auto begun = std::chrono::steady_clock::now();
    bool told = false;
    while (answer.wait_for(std::chrono::seconds(1)) != std::future_status::ready) {
        const auto waited = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - begun);
        noticeAnswerWait(answerWaitText(waited, std::chrono::duration_cast<std::chrono::seconds>(timeout)));
        told = true;
    }
    if (told)
        noticeAnswerWait({});
    return answer.get();
}

RemoteObject::Asked RemoteObject::awaitOutcome(const UnsettledCall &call, std::chrono::milliseconds wait)
{
    const ComponentSettings settings = componentSettings();
    auto deadline = std::chrono::steady_clock::now() + wait;
    bool olderHost = false; // a host of an older release takes the question with the identity alone
    const auto question = [&] {
        if (olderHost)
            return wire::encodeOutcomeQuestion({call.callId});
        std::optional<std::chrono::milliseconds> age;
        if (call.sentTick)
            age = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                        *call.sentTick);
        return wire::encodeOutcomeQuestion({call.callId, utcStamp(call.sent), age});
    };
    std::string why = "the server did not answer";
    bool answered = false;
    std::optional<std::chrono::steady_clock::time_point> heldSince; // the host's first word that it is held
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // A program ended from outside waits for nobody: the call stays not known.
        if (left.count() <= 0 || callsAbandoned())
            break;
        noticeAnswerWait(lostAnswerText(std::chrono::duration_cast<std::chrono::seconds>(
                                                    left + std::chrono::milliseconds(999))));
        try {
            const auto [status, body] = exchange("/outcome", question(), std::min<std::chrono::milliseconds>(
                                                                               settings.callTimeout, left));
            if (status == 200) {
                answered = true;
                wire::SettledCall settled = wire::decodeSettled(body, progId());
                if (settled.outcome != wire::Outcome::NotKnown || settled.final) {
                    noticeAnswerWait({});
                    return {std::move(settled), true};
                }
                why = "the server could not tell yet: " + settled.answer;
                // A call the host cannot tell yet because a session of the database still holds it
                // (its host died mid-call) is told once the database ends that session, within
                // the site's bound: the station asks for as long, not only its own wait.
                if (settled.askFor) {
                    if (!heldSince)
                        heldSince = std::chrono::steady_clock::now();
                    deadline = std::max(deadline, *heldSince + *settled.askFor);
                }
            } else if (status == 400 && !olderHost) {
                olderHost = true;
                continue;
            } else {
                why = "the server answered " + std::to_string(status);
            }
        } catch (const ComError &error) {
            why = error.description();
        }
        std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(
            std::chrono::milliseconds(500),
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())));
    }
    noticeAnswerWait({});
    return {{wire::Outcome::NotKnown, why, false}, answered};
}

} // namespace platform::client

namespace platform {

void setAnswerWaitNotice(std::function<void(const std::string &text)> notice)
{
    std::lock_guard lock(client::g_noticeMutex);
    client::g_answerWaitNotice = std::move(notice);
}

void setLateOutcomeNotice(std::function<void(const LateOutcome &outcome)> notice)
{
    std::lock_guard lock(client::g_noticeMutex);
    client::g_lateOutcomeNotice = std::move(notice);
}

AnswersBeingShown::AnswersBeingShown() : m_outermost(client::t_answersBeingShown == nullptr)
{
    if (m_outermost)
        client::t_answersBeingShown = &m_answered;
}

AnswersBeingShown::~AnswersBeingShown()
{
    if (!m_outermost)
        return;
    client::t_answersBeingShown = nullptr;
    for (const std::string &callId : m_answered)
        unsettledCalls().forget(callId);
}

void keepUnsettledCallsIn(const std::string &folder)
{
    unsettledCalls().keepIn(folder);
}

std::vector<std::string> settleUnsettledCalls(std::chrono::milliseconds wait)
{
    std::vector<std::string> notKnown;
    for (const UnsettledCall &earlier : unsettledCalls().all()) {
        const auto colon = earlier.hostPort.rfind(':');
        int port = 0;
        try {
            port = std::stoi(earlier.hostPort.substr(colon + 1));
        } catch (const std::exception &) {
            continue; // kept by this program, so never so
        }
        client::RemoteObject object(earlier.progId, earlier.hostPort.substr(0, colon), port);
        try {
            if (auto text = object.settle(earlier, wait))
                notKnown.push_back(*text);
        } catch (const ComError &error) {
            notKnown.push_back(error.description()); // a kept answer that cannot be read
        }
    }
    return notKnown;
}

} // namespace platform
