/*
 * Reads a report's parameters back as text or whole numbers, and joins them into one text by which
 * two sets can be compared.
 */
#include "ReportParameters.h"

#include <vb/Conversions.h>

#include <cmath>

namespace reports {

std::optional<std::string> ReportParameters::text(const std::string &name) const
{
    // A name with an empty value counts as not set.
    const auto found = m_values.find(name);
    if (found == m_values.end() || found->second.empty())
        return std::nullopt;
    return found->second;
}

std::optional<long long> ReportParameters::number(const std::string &name) const
{
    const auto value = text(name);
    if (!value || !vb::IsNumeric(*value))
        return std::nullopt;
    // Halves round away from zero: 2.5 gives 3.
    return static_cast<long long>(std::llround(vb::Val(*value)));
}

std::string ReportParameters::key() const
{
    std::string key;
    for (const auto &[name, value] : m_values)
        key += name + '=' + value + '\n';
    return key;
}

} // namespace reports
