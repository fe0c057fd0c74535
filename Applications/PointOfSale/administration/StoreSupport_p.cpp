/*
 * Turns the text values of a screen into what one SQL statement needs: bound values and matching
 * column text, all in the order of the same vector. A caller joins the text of assignments or
 * columnList with the result of boundValues, so that vector must not change between the calls. The
 * printing helpers serve the audit line that follows a stored change.
 */
#include "StoreSupport_p.h"

#include <core/rules/AuditRow.h>
#include <core/data/StrictNumber.h>
#include <vb/Conversions.h>

namespace administration::detail {

std::optional<platform::VariantList> boundValues(const std::vector<Value> &values)
{
    platform::VariantList bound;
    for (const Value &value : values) {
        const bool empty = vb::Trim(value.text).empty();
        const bool required = value.kind == Value::Kind::RequiredText || value.kind == Value::Kind::RequiredNumber;
        if (empty && required)
            return std::nullopt;
        if (value.kind == Value::Kind::Text || value.kind == Value::Kind::RequiredText) {
            // Blanks count only for the emptiness test: " " is refused as RequiredText, while " Y
            // " is bound with its blanks.
            bound.emplace_back(value.text);
        } else if (empty) {
            // A blank optional number still takes its place, so the later values stay lined up
            // with their question marks.
            bound.emplace_back();
        } else {
            const auto number = core::strictNumber(value.text);
            if (!number)
                return std::nullopt;
            bound.push_back(*number);
        }
    }
    return bound;
}

std::string assignments(const std::vector<Value> &values)
{
    std::string text;
    for (const Value &value : values)
        text += std::string(text.empty() ? "" : ", ") + value.column + " = ?";
    return text;
}

std::string columnList(const std::vector<Value> &values)
{
    std::string text;
    for (const Value &value : values)
        text += std::string(text.empty() ? "" : ", ") + value.column;
    return text;
}

std::string placeholders(std::size_t count)
{
    std::string text;
    // A count of 3 gives "?, ?, ?", and 0 gives an empty string.
    for (std::size_t i = 0; i < count; ++i)
        text += i ? ", ?" : "?";
    return text;
}

std::shared_ptr<platform::ComObject> logPrinter(const std::string &host)
{
    return platform::CreateObjectChecked("Inkroll.clsPrint", host);
}

void printWithNotes(platform::ComObject &printer, const core::AuditRow &row, const std::string &inkrolling,
                    const std::string &notes)
{
    core::printAuditRow(printer, row, inkrolling,
                        {platform::Variant(), platform::Variant(), platform::Variant(), platform::Variant(),
                         platform::Variant(), notes});
}

} // namespace administration::detail
