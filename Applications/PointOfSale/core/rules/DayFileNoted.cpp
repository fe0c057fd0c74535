/*
 * Chains a thread's live notes through the objects themselves, newest first, so an inner note
 * hides an outer one for the same location.
 */
#include <core/rules/DayFileNoted.h>

#include <utility>

namespace core {

namespace {

thread_local const DayFileNoted *t_innermost = nullptr;

} // namespace

DayFileNoted::DayFileNoted(std::string location, std::int64_t day)
    : m_location(std::move(location)), m_day(day), m_outer(t_innermost)
{
    t_innermost = this;
}

DayFileNoted::~DayFileNoted()
{
    // Notes must end in reverse order of their making, on their own thread.
    t_innermost = m_outer;
}

std::optional<std::int64_t> DayFileNoted::of(std::string_view location)
{
    for (const DayFileNoted *noted = t_innermost; noted; noted = noted->m_outer)
        if (noted->m_location == location)
            return noted->m_day;
    return std::nullopt;
}

} // namespace core
