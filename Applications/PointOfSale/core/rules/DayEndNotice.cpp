/*
 * Keeps one callback for the whole program; setting it again replaces the last, and telling runs
 * it synchronously.
 */
#include "DayEndNotice.h"

#include <utility>

namespace core {

namespace {

std::function<void()> &dayEndedNotice()
{
    static std::function<void()> notice;
    return notice;
}

} // namespace

void setDayEndedNotice(std::function<void()> notice)
{
    dayEndedNotice() = std::move(notice);
}

void tellDayEnded()
{
    if (dayEndedNotice())
        dayEndedNotice()();
}

} // namespace core
