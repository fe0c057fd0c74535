#pragma once

#include <component/ComError.h>
#include <component/Variant.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>

namespace platform {

// The JSON of one component call and its answer, shared by the host and its client:
//     call   {"progid": "...", "method": "...", "args": [...]} with "call": "<identity>" for a call
//            whose caller must learn what became of it if its answer is lost (see CallJournal.h)
//     answer {"result": ...} or {"error": {"number": N, "source": "...", "description": "..."}}
// and, on the path /outcome, the question what became of such a call and its answer:
//     question {"call": "<identity>", "sent": "<when the station sent it, UTC, YYYY-MM-DDTHH:MM:SSZ>",
//              "age": <milliseconds since it was sent, by the sending program's steady clock>}
//              ("sent" and "age" may be left out; a host of an older release refuses them, 400, and is
//              asked without)
//     answer   {"kept": true, "answer": "<the call's answer as it would have come>"}, {"kept": false},
//              or {"notKnown": "<why>"}, with "final": true where asking again cannot tell more, or
//              "askFor": <seconds> where asking again for that long can (a call still held)
// Values are null, booleans, numbers (an integer stays an integer, a number with a fraction is a
// double), strings, or a recordset {"columns": [...], "rows": [[...], ...]} of such scalars.
namespace wire {

// The header of a host's 503 for a connection it gave up before reading the call on it: nothing
// ran, so the caller sends the call again on a new connection.
inline constexpr const char *kNotReadHeader = "X-Keno-Not-Read";
// The header of a host's 503 for a call it read whole and ran nowhere, every worker busy and its
// queue full: the caller may send it again, on the same connection, after a wait.
inline constexpr const char *kNotRunHeader = "X-Keno-Not-Run";

struct Call {
    std::string progId;
    std::string method;
    VariantList args;
    std::string callId; // empty: a call that carries no identity
};

// Raises ComError 5 when a text is not valid UTF-8 and so cannot travel.
std::string encodeCall(const Call &call);
// Empty when the body is not a well-formed call; why goes to reason.
std::optional<Call> decodeCall(const std::string &body, std::string &reason);

std::string encodeResult(const Variant &result); // raises ComError 5 like encodeCall
std::string encodeError(const ComError &error);
// The result of an answer, or its error raised again; ComError 440 when the answer is not one.
Variant decodeAnswer(const std::string &body, const std::string &progId);

// A call identity travels as 32 lower-case hexadecimal digits.
bool isCallId(const std::string &text);

// Bytes as lower-case hexadecimal, two digits a byte: a call's identity, the digest of its arguments.
std::string hexText(const unsigned char *bytes, std::size_t size);

// A moment as a question carries it: YYYY-MM-DDTHH:MM:SSZ.
bool isUtcStamp(const std::string &text);

struct OutcomeQuestion {
    OutcomeQuestion(std::string id, std::string sentAt = {}, std::optional<std::chrono::milliseconds> sentAgo = {})
        : callId(std::move(id)), sent(std::move(sentAt)), age(sentAgo)
    {
    }
    std::string callId;
    std::string sent; // empty: not told; the station's clock, which may be wrong by days
    // How long ago the call was sent by the steady clock of the program that sent it, which no step
    // of a clock moves: told only by the run of the program that sent the call (none after a restart).
    std::optional<std::chrono::milliseconds> age;
};
std::string encodeOutcomeQuestion(const OutcomeQuestion &question);
// Empty when the body is not such a question.
std::optional<OutcomeQuestion> decodeOutcomeQuestion(const std::string &body);

enum class Outcome { Kept, NotKept, NotKnown };
struct SettledCall {
    SettledCall() = default;
    SettledCall(Outcome told, std::string text = {}, bool never = false)
        : outcome(told), answer(std::move(text)), final(never)
    {
    }
    Outcome outcome = Outcome::NotKnown;
    std::string answer; // Kept: the call's answer; NotKnown: why it is not known
    bool final = false; // NotKnown: the host can never tell (past what it keeps, a restored database)
    // NotKnown, not final: how long the host may take to tell (a call held by a session of a host
    // that died, which the database ends within its bound); none: the caller's own wait.
    std::optional<std::chrono::seconds> askFor;
};
std::string encodeSettled(const SettledCall &settled);
// Raises ComError 440 when the body is not such an answer.
SettledCall decodeSettled(const std::string &body, const std::string &progId);

} // namespace wire
} // namespace platform
