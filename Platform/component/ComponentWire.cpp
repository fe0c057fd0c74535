/*
 * Turns component calls, their answers and the questions about lost answers into JSON text and
 * back, for both ends of the connection. Outgoing values go through toJson and then a dump to
 * text; incoming text is parsed without exceptions, checked member by member, and only then turned
 * into Variants by fromJson. Inside, a value the wire cannot carry is raised as BadValue, and the
 * public functions turn that into a ComError or a reason text, so it does not leave this code. The
 * functions share no mutable state and may be called in any order. Strictness differs by message:
 * a call may hold unknown keys, an outcome question may not.
 */
#include <component/ComponentWire.h>

#include <component/Recordset.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <set>
#include <stdexcept>
#include <vector>

namespace platform::wire {

namespace {

using nlohmann::json;

// A value that the wire cannot carry; the message says which and goes back to the sender.
struct BadValue : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Converts one cell or plain argument. The switch has no default, so a Recordset, or a type added
// later without a case, falls through to the throw instead of being sent as something else.
json scalarToJson(const Variant &value)
{
    switch (value.type()) {
    case Variant::Type::Null:
        return nullptr;
    case Variant::Type::Boolean:
        return value.boolean();
    case Variant::Type::Integer:
        return value.integer();
    case Variant::Type::Double:
        // A double stays a double on the wire: 3.0 is written as 3.0, not 3, and so is read back
        // as a float by scalarFromJson.
        return value.real();
    case Variant::Type::Text:
        return value.text();
    case Variant::Type::Recordset:
        break;
    }
    throw BadValue("a recordset field cannot hold a recordset");
}

// Only the top level may be a recordset. Cells go through scalarToJson, not through this function,
// so nesting stops at one level, the same limit fromJson sets on reading.
json toJson(const Variant &value)
{
    if (value.type() != Variant::Type::Recordset)
        return scalarToJson(value);
    const Recordset &recordset = value.recordset();
    json rows = json::array();
    for (const auto &row : recordset.rows()) {
        json cells = json::array();
        for (const auto &cell : row)
            cells.push_back(scalarToJson(cell));
        rows.push_back(std::move(cells));
    }
    return json{{"columns", recordset.columns()}, {"rows", std::move(rows)}};
}

// The inverse of scalarToJson. Arrays and objects end in the default case, which is also what
// refuses a recordset inside a cell.
Variant scalarFromJson(const json &value)
{
    switch (value.type()) {
    case json::value_t::null:
        return Variant();
    case json::value_t::boolean:
        return Variant(value.get<bool>());
    case json::value_t::number_integer:
        return Variant(static_cast<long long>(value.get<std::int64_t>()));
    case json::value_t::number_unsigned: {
        const auto number = value.get<std::uint64_t>();
        // The parser gives integers without a minus sign as unsigned, so ordinary positive numbers
        // come this way too. 9223372036854775807 still fits; 9223372036854775808 would turn
        // negative in the cast below and is refused.
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            throw BadValue("an integer out of range");
        return Variant(static_cast<long long>(number));
    }
    case json::value_t::number_float:
        return Variant(value.get<double>());
    case json::value_t::string:
        return Variant(value.get<std::string>());
    default:
        throw BadValue("a value that is neither null, a boolean, a number nor a string");
    }
}

Variant fromJson(const json &value)
{
    if (!value.is_object())
        return scalarFromJson(value);
    // With exactly two keys and both names present, no other key can be there, so an object with
    // an extra member is refused rather than partly read.
    if (value.size() != 2 || !value.contains("columns") || !value.contains("rows"))
        throw BadValue("an object that is not a recordset");
    const json &columns = value["columns"];
    const json &rows = value["rows"];
    if (!columns.is_array() || !rows.is_array())
        throw BadValue("a recordset without column and row lists");
    std::vector<std::string> names;
    for (const auto &column : columns) {
        if (!column.is_string())
            throw BadValue("a recordset column name that is not a string");
        names.push_back(column.get<std::string>());
    }
    std::vector<std::vector<Variant>> cells;
    for (const auto &row : rows) {
        // Every row must be as wide as the column list, so two names with a row of three cells are
        // refused. Without columns, only empty rows pass.
        if (!row.is_array() || row.size() != names.size())
            throw BadValue("a recordset row that does not match its columns");
        auto &target = cells.emplace_back();
        for (const auto &cell : row)
            target.push_back(scalarFromJson(cell));
    }
    return Variant(Recordset(std::move(names), std::move(cells)));
}

// Writes the text with the library's strict handling of UTF-8, which throws type_error on a bad
// byte; source becomes the source of the ComError raised instead.
std::string dump(const json &document, const std::string &source)
{
    try {
        return document.dump();
    } catch (const json::type_error &) {
        // A text that is not UTF-8: sending it altered would change what the peer stores.
        throw ComError(5, source, "Invalid procedure call or argument");
    }
}

// Being noreturn, it lets the decoders use it as a final branch: code after a failed check may
// rely on the check having held, and a catch block needs no return value.
[[noreturn]] void notAnAnswer(const std::string &progId)
{
    throw ComError(440, progId, "Automation error");
}

} // namespace

std::string encodeCall(const Call &call)
{
    json args = json::array();
    try {
        for (const auto &arg : call.args)
            args.push_back(toJson(arg));
    } catch (const BadValue &) {
        throw ComError(5, call.progId, "Invalid procedure call or argument");
    }
    json document{{"progid", call.progId}, {"method", call.method}, {"args", std::move(args)}};
    // The key is left out rather than sent empty, because decodeCall refuses a "call" that is
    // present but not a valid identity.
    if (!call.callId.empty())
        document["call"] = call.callId;
    return dump(document, call.progId);
}

std::optional<Call> decodeCall(const std::string &body, std::string &reason)
{
    // JSON leaves a key given twice in one object open to either meaning, and the parser would take
    // the last: a proxy or a log that read the first would see another call than the one run.
    std::vector<std::set<std::string>> openObjects;
    bool keyTwice = false;
    // Keeps one set of keys for each object still open, so a key counts as repeated only within
    // its own object: {"a":{"a":1}} passes, {"a":1,"a":2} does not. Arrays open no set.
    const json::parser_callback_t noKeyTwice = [&](int, json::parse_event_t event, json &parsed) {
        if (event == json::parse_event_t::object_start)
            openObjects.emplace_back();
        else if (event == json::parse_event_t::object_end && !openObjects.empty())
            openObjects.pop_back();
        else if (event == json::parse_event_t::key && !openObjects.empty() &&
                 !openObjects.back().insert(parsed.get<std::string>()).second)
            keyTwice = true;
        // Returning false would only drop the element and let parsing go on, so the finding is
        // kept in keyTwice and judged after the parse.
        return true;
    };
    const json document = json::parse(body, noKeyTwice, false);
    if (document.is_discarded()) {
        reason = "the body is not JSON";
        return std::nullopt;
    }
    if (keyTwice) {
        reason = "a key is given twice in one object";
        return std::nullopt;
    }
    // The order matters: operator[] on a const json needs the key to exist, so contains comes
    // before each lookup. The other decoders follow the same rule.
    if (!document.is_object() || !document.contains("progid") || !document["progid"].is_string() ||
        !document.contains("method") || !document["method"].is_string()) {
        reason = "the call lacks a progid or method string";
        return std::nullopt;
    }
    Call call{document["progid"].get<std::string>(), document["method"].get<std::string>(), {}, {}};
    if (document.contains("call")) {
        const json &id = document["call"];
        if (!id.is_string() || !isCallId(id.get<std::string>())) {
            reason = "the call's identity is not 32 hexadecimal digits";
            return std::nullopt;
        }
        call.callId = id.get<std::string>();
    }
    // Arguments may be left out, which gives an empty list; present, they must be an array, so
    // null is refused.
    if (document.contains("args")) {
        const json &args = document["args"];
        if (!args.is_array()) {
            reason = "args is not a list";
            return std::nullopt;
        }
        try {
            for (const auto &arg : args)
                call.args.push_back(fromJson(arg));
        } catch (const BadValue &bad) {
            // The BadValue texts are worded to complete this sentence, as in "an argument is an
            // integer out of range". Keep new ones as noun phrases.
            reason = std::string("an argument is ") + bad.what();
            return std::nullopt;
        }
    }
    return call;
}

std::string encodeResult(const Variant &result)
{
    try {
        // A text that is not UTF-8 leaves here as the ComError raised by dump, which the catch
        // below does not touch; that catch handles only a recordset inside a recordset.
        return dump(json{{"result", toJson(result)}}, "ComponentHost");
    } catch (const BadValue &) {
        throw ComError(5, "ComponentHost", "Invalid procedure call or argument");
    }
}

std::string encodeError(const ComError &error)
{
    json document{{"error",
                   {{"number", error.number()}, {"source", error.source()}, {"description", error.description()}}}};
    try {
        return document.dump();
    } catch (const json::type_error &) {
        // The number must still reach the caller even when a text does not survive as it is.
        return document.dump(-1, ' ', false, json::error_handler_t::replace);
    }
}

Variant decodeAnswer(const std::string &body, const std::string &progId)
{
    const json document = json::parse(body, nullptr, false);
    if (document.is_discarded() || !document.is_object())
        notAnAnswer(progId);
    // The error is looked at first, so an answer holding both members raises and its result is
    // ignored.
    if (document.contains("error")) {
        const json &error = document["error"];
        if (!error.is_object() || !error.contains("number") || !error["number"].is_number_integer() ||
            !error.contains("source") || !error["source"].is_string() || !error.contains("description") ||
            !error["description"].is_string())
            notAnAnswer(progId);
        throw ComError(error["number"].get<long>(), error["source"].get<std::string>(),
                       error["description"].get<std::string>());
    }
    if (!document.contains("result"))
        notAnAnswer(progId);
    // A result of the wrong shape counts as no answer at all: the caller gets the same 440 as for
    // a body that is not JSON.
    try {
        return fromJson(document["result"]);
    } catch (const BadValue &) {
        notAnAnswer(progId);
    }
}

bool isCallId(const std::string &text)
{
    // Upper-case digits are refused, so one identity has only one spelling and can be compared as
    // plain text.
    return text.size() == 32 &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string hexText(const unsigned char *bytes, std::size_t size)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * size);
    for (std::size_t i = 0; i < size; ++i) {
        // High half first: the byte 0xAF gives 10 and 15, hence "af". Leading zeros stay, so 16
        // bytes always make the 32 digits isCallId asks for.
        hex += kDigits[bytes[i] >> 4];
        hex += kDigits[bytes[i] & 15];
    }
    return hex;
}

bool isUtcStamp(const std::string &text)
{
    // YYYY-MM-DDTHH:MM:SSZ
    static constexpr const char kShape[] = "dddd-dd-ddTdd:dd:ddZ";
    // sizeof counts the terminating zero, hence the minus one: 20 characters. Equal lengths also
    // keep the index below inside both texts. Only the shape is tested, not the calendar.
    if (text.size() != sizeof kShape - 1)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (kShape[i] == 'd' ? !(text[i] >= '0' && text[i] <= '9') : text[i] != kShape[i])
            return false;
    return true;
}

std::string encodeOutcomeQuestion(const OutcomeQuestion &question)
{
    json document{{"call", question.callId}};
    if (!question.sent.empty())
        document["sent"] = question.sent;
    if (question.age)
        document["age"] = std::max<std::int64_t>(question.age->count(), 0);
    return document.dump();
}

std::optional<OutcomeQuestion> decodeOutcomeQuestion(const std::string &body)
{
    const json document = json::parse(body, nullptr, false);
    if (document.is_discarded() || !document.is_object() || !document.contains("call") ||
        !document["call"].is_string() || !isCallId(document["call"].get<std::string>()))
        return std::nullopt;
    OutcomeQuestion question{document["call"].get<std::string>(), {}};
    const bool withSent = document.contains("sent");
    const bool withAge = document.contains("age");
    // Counts the keys that are known to be there: "call" with "age" makes 1 + 0 + 1 = 2, so a
    // third, unknown key makes the sizes differ and the question is refused.
    if (document.size() != 1u + (withSent ? 1u : 0u) + (withAge ? 1u : 0u))
        return std::nullopt;
    if (withSent) {
        if (!document["sent"].is_string() || !isUtcStamp(document["sent"].get<std::string>()))
            return std::nullopt;
        question.sent = document["sent"].get<std::string>();
    }
    if (withAge) {
        if (!document["age"].is_number_unsigned())
            return std::nullopt;
        const std::uint64_t age = document["age"].get<std::uint64_t>();
        // Milliseconds are held signed here, so a larger number would turn negative in the cast.
        if (age > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        question.age = std::chrono::milliseconds(static_cast<std::int64_t>(age));
    }
    return question;
}

std::string encodeSettled(const SettledCall &settled)
{
    switch (settled.outcome) {
    case Outcome::Kept:
        // A kept answer must arrive unaltered, so bad UTF-8 raises here, while the not-known text
        // below is only for reading and has its bad bytes replaced.
        return dump(json{{"kept", true}, {"answer", settled.answer}}, "ComponentHost");
    case Outcome::NotKept:
        return json{{"kept", false}}.dump();
    case Outcome::NotKnown:
        break;
    }
    json document{{"notKnown", settled.answer}};
    // A final answer leaves out askFor even when it is set, as asking again would tell nothing
    // more.
    if (settled.final)
        document["final"] = true;
    else if (settled.askFor)
        document["askFor"] = std::max<std::int64_t>(settled.askFor->count(), 0);
    return document.dump(-1, ' ', false, json::error_handler_t::replace);
}

// A host's bound is a session's idle time and a margin: a day at most, whatever a host says.
constexpr std::chrono::seconds kLongestAskFor{86400};

SettledCall decodeSettled(const std::string &body, const std::string &progId)
{
    const json document = json::parse(body, nullptr, false);
    if (document.is_discarded() || !document.is_object())
        notAnAnswer(progId);
    if (document.contains("notKnown") && document["notKnown"].is_string()) {
        // A "final" that is missing or not a boolean reads as false, so the caller goes on asking.
        SettledCall settled{Outcome::NotKnown, document["notKnown"].get<std::string>(),
                            document.contains("final") && document["final"].is_boolean() &&
                                document["final"].get<bool>()};
        // An askFor of the wrong kind is ignored, not refused. The limit is applied while the
        // number is still unsigned, so 100000 becomes 86400 and even the largest value cannot
        // overflow the seconds.
        if (document.contains("askFor") && document["askFor"].is_number_unsigned())
            settled.askFor = std::chrono::seconds(
                std::min<std::uint64_t>(document["askFor"].get<std::uint64_t>(), kLongestAskFor.count()));
        return settled;
    }
    if (!document.contains("kept") || !document["kept"].is_boolean())
        notAnAnswer(progId);
    if (!document["kept"].get<bool>())
        return {Outcome::NotKept, {}};
    if (!document.contains("answer") || !document["answer"].is_string())
        notAnAnswer(progId);
    // The answer is handed on as text; whether it is itself a well-formed answer is not checked
    // here.
    return {Outcome::Kept, document["answer"].get<std::string>()};
}

} // namespace platform::wire
