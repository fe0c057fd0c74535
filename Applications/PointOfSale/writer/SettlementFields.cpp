/*
 * Cuts a delimited answer into a fixed number of fields and reads numbers from them, raising an
 * error where the text does not fit.
 */
#include "SettlementFields.h"

#include <component/ComError.h>
#include <vb/Conversions.h>

namespace writer {

std::vector<std::string> settledFields(const std::string &text, char separator, std::size_t limit)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    // With limit 3, "a|b|c|d" gives "a", "b" and "c|d". Adding 1 to the size, instead of taking 1
    // from the limit, keeps a limit of 0 from wrapping around.
    while (fields.size() + 1 < limit) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string::npos)
            break;
        fields.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    fields.push_back(text.substr(start));
    if (fields.size() < limit)
        throw platform::ComError(9, "frmWriter", "Subscript out of range");
    return fields;
}

double numericField(const std::string &field)
{
    // Tested first because Val alone would read "12x" as 12 and an empty field as 0.
    if (!vb::IsNumeric(field))
        throw platform::ComError(13, "frmWriter", "Type mismatch");
    return vb::Val(field);
}

} // namespace writer
