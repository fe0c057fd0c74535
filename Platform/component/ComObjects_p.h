#pragma once

// The kinds of object CreateObject makes. Helpers of this folder only; no other folder includes it.

#include <component/ComError.h>
#include <component/ComponentRegistry.h>
#include <component/ComponentWire.h>
#include <component/CreateObject.h>
#include <component/ObjectContext.h>
#include <component/UnsettledCalls.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace platform::client {

// An object named by the address and port of a component host of this process that serves its own
// calls in it (ComponentHostOptions::ownCallsInProcess): each call runs here as that host would run
// it, on a fresh instance in the transaction its class asks for, apart from the caller's, and raises
// what the host would answer; only the round trip over TLS to itself is left out.
class OwnHostObject : public ComObject {
public:
    explicit OwnHostObject(const std::string &progId) : ComObject(progId) {}

    Variant call(const std::string &member, const VariantList &args) override
    {
        const std::string source = progId() + "." + member;
        try {
            const auto registered = findClass(progId());
            const auto instance = registered->create();
            const auto prepared = registered->prepare(instance, member, args);
            return runInContextApart(registered->attribute(), prepared);
        } catch (const ComError &error) {
            // As the answer brings it: the number, source and text, not the kind of error.
            throw ComError(error.number(), error.source(), error.description());
        } catch (const std::exception &error) {
            throw ComError(kHostUnspecifiedError, source, error.what());
        } catch (...) {
            throw ComError(kHostUnspecifiedError, source, "Unspecified error");
        }
    }

private:
    static constexpr long kHostUnspecifiedError = -2147467259L; // 0x80004005, as the host answers it
};

class LocalObject : public ComObject {
public:
    LocalObject(std::shared_ptr<const RegisteredClass> registered)
        : ComObject(registered->progId()), m_class(std::move(registered)), m_instance(m_class->create())
    {
    }

    Variant call(const std::string &member, const VariantList &args) override
    {
        // A wrong member or argument is the caller's fault and must not doom a transaction the
        // caller runs in, so it is refused before the call's context exists.
        auto prepared = m_class->prepare(m_instance, member, args);
        return runInContext(m_class->attribute(), prepared);
    }

private:
    std::shared_ptr<const RegisteredClass> m_class;
    std::shared_ptr<void> m_instance; // lives as long as the caller holds the object, as in-process state must
};

// Each call is complete in itself on the host, which creates a fresh instance for it; a transaction
// of the caller does not reach across machines, the host runs the call in one of its own. Its
// transport is in ClientTransport.cpp, the settling of a call whose answer was lost in
// CallSettling.cpp, the texts it raises in StationTexts.cpp.
class RemoteObject : public ComObject {
public:
    RemoteObject(std::string progId, std::string host, int port);

    Variant call(const std::string &member, const VariantList &args) override;
    Variant callOnce(const std::string &member, const VariantList &args) override;

    // Asks once more, for at most wait, what became of a call kept unsettled; tells a settled one
    // (or one the host can never tell) as a late outcome and forgets it. The not-known text when it
    // is still not known.
    std::optional<std::string> settle(const UnsettledCall &earlier, std::chrono::milliseconds wait);

private:
    LateOutcome lateOutcome(const UnsettledCall &earlier, const wire::SettledCall &settled) const;

    // The same call sent again while the host cannot tell what became of the first: refused once,
    // saying so, the first forgotten, so that the writer settles it before doing it again.
    ComError cannotTell(const UnsettledCall &earlier, const wire::SettledCall &settled) const;

    // The answer's body to a call; raises ComError, AnswerLost when the call went and no answer came.
    std::string invoke(const std::string &body);
    std::string invoke(const std::string &body, std::chrono::milliseconds timeout);

    // invoke, while the writer is shown, from the first second on, that the station waits for the
    // server and for how long at most. The call goes from a thread of its own so that the calling
    // (screen's) thread can say so; it waits for it all the same.
    std::string invokeWaiting(const std::string &body, std::chrono::milliseconds timeout);

    // What the host told about a call, and whether it answered at all (a host that answers "not
    // known" is there, and can take a new call).
    struct Asked {
        wire::SettledCall settled;
        bool hostAnswered = false;
    };

    // Asks the host what became of an identified call, again and again for the settings' answerWait
    // while the host cannot tell (it is down, restarting, or the call's transaction is still ending).
    // A host that can never tell says so at once.
    Asked awaitOutcome(const UnsettledCall &call, std::chrono::milliseconds wait);

    ComError notKnown(std::chrono::system_clock::time_point sent, const std::string &why) const;

    // One request to the host, sent again on a new connection while the host let it go before
    // reading it; the status and body of its answer.
    std::pair<int, std::string> exchange(const char *path, const std::string &body, std::chrono::milliseconds timeout);

    std::string m_host;
    int m_port;
};

} // namespace platform::client
