#pragma once

// What the administration stores share: binding the values a screen hands over as text, reading a
// typed id, the log printing server, and raising errors with the member's source.

#include <core/data/StrictNumber.h>

#include <component/ComError.h>
#include <component/CreateObject.h>
#include <component/Variant.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace core {
struct AuditRow;
}

namespace administration::detail {

// One value of a statement as a screen hands it over.
struct Value {
    enum class Kind {
        Text,           // bound as typed
        RequiredText,   // as typed; empty refuses the statement
        Number,         // bound as a number; empty is no value
        RequiredNumber, // bound as a number; empty refuses the statement
    };
    const char *column;
    const std::string &text;
    Kind kind;
};

// The bound values in order; nothing when one cannot be stored (a required value empty, a number
// that does not read as one).
std::optional<platform::VariantList> boundValues(const std::vector<Value> &values);

// "a = ?, b = ?" and "a, b" / "?, ?" for the columns of the values.
std::string assignments(const std::vector<Value> &values);
std::string columnList(const std::vector<Value> &values);
std::string placeholders(std::size_t count);

// A typed id (log id, terminal number): a whole number, blanks around it allowed; nothing else.
using core::wholeNumber;

// The log printing server on the host, asked at once whether it can serve: a host that is down
// stops the caller before it writes what the server was meant to record.
std::shared_ptr<platform::ComObject> logPrinter(const std::string &host);

// The audit row's printed line with notes: PrintTrans's twelfth argument, the five between left out.
void printWithNotes(platform::ComObject &printer, const core::AuditRow &row, const std::string &inkrolling,
                    const std::string &notes);

// Runs a member's work; an error leaves with its number and description kept (also on the object,
// through the two references) and the source "<className>.<member>".
template <typename Work>
auto trapped(const char *className, const char *member, long &errNumber, std::string &errDescription, Work &&work)
{
    const std::string source = std::string(className) + "." + member;
    try {
        return work();
    } catch (const platform::ComError &error) {
        errNumber = error.number();
        errDescription = error.description();
        throw platform::ComError(error.number(), source, error.description());
    } catch (const std::exception &error) {
        errNumber = 5;
        errDescription = error.what();
        throw platform::ComError(5, source, error.what());
    }
}

} // namespace administration::detail
