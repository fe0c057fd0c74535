#include <core/rules/GameHours.h>

#include <testsupport/LocalZone.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {

int at(int h, int m, int s = 0)
{
    return h * 3600 + m * 60 + s;
}

TEST(GameHours, OpenFromStartToFinishOrPastMidnight)
{
    const struct {
        int now, start, finish;
        bool open;
    } cases[] = {
        // Hours that run past midnight: 10:00 to 02:00.
        {at(5, 0), at(10, 0), at(2, 0), false},
        {at(1, 59), at(10, 0), at(2, 0), true},
        {at(10, 0), at(10, 0), at(2, 0), true},
        {at(2, 0), at(10, 0), at(2, 0), true},
        {at(2, 0, 30), at(10, 0), at(2, 0), false},
        // A day's hours hold only the day.
        {at(12, 0), at(8, 0), at(23, 0), true},
        {at(7, 59), at(8, 0), at(23, 0), false},
        {at(23, 0), at(8, 0), at(23, 0), true},
        {at(23, 0, 1), at(8, 0), at(23, 0), false},
        // Equal hours: a day of play around the clock.
        {at(3, 0), at(0, 0), at(0, 0), true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(core::withinGameHours(c.start, c.finish, c.now), c.open) << c.now << " " << c.start << "-" << c.finish;
}

// What the configuration screen stores is what the sale and the close read: the hour 0 and a
// leading zero are times, a lost hour or a stray text is none.
TEST(GameHours, ReadsOnlyATimeOfDay)
{
    const struct {
        const char *text;
        int minute; // -1: not a time of day
    } cases[] = {
        {"0:30", 30}, {"00:00:00", 0}, {"0:00:00", 0}, {"08:30", 510}, {"8:30", 510}, {"23:59:59", 1439},
        {" 22:00 ", 1320}, {"2026-12-16 07:15:00", 435}, {"07:15:00.000", 435},
        {":30", -1}, {":00:00", -1}, {"", -1}, {"24:00", -1}, {"7:60", -1}, {"7:5", -1}, {"123:00", -1},
        {"8:30 PM", -1}, {"8:30x", -1}, {"8:30:7", -1}, {"8:30:61", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto minute = core::gameHourMinute(c.text);
        EXPECT_EQ(minute.value_or(-1), c.minute);
    }
}

// A moment given by the UTC clock.
std::time_t utc(int month, int day, int hour, int minute, int second = 0)
{
    std::tm t{};
    t.tm_year = 126;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return timegm(&t);
}

using testsupport::LocalZone;

// New York, 2026: daylight saving ends on 1 November at 02:00 (the clock reads 01:00-01:59 twice,
// EDT = UTC-4 then EST = UTC-5) and begins on 8 March at 02:00 EST (02:00-02:59 never read).
TEST(GameHours, ANightsHoursEndOnceAcrossADaylightSavingChange)
{
    const LocalZone newYork("America/New_York");
    const struct {
        const char *when;
        int start, finish;
        std::time_t now;
        bool open;
    } cases[] = {
        {"01:29 EDT", at(9, 0), at(1, 30), utc(11, 1, 5, 29), true},
        {"01:30 EDT, the finish", at(9, 0), at(1, 30), utc(11, 1, 5, 30), true},
        {"01:30:01 EDT", at(9, 0), at(1, 30), utc(11, 1, 5, 30, 1), false},
        {"01:00 EST, the hour again", at(9, 0), at(1, 30), utc(11, 1, 6, 0), false},
        {"01:29 EST", at(9, 0), at(1, 30), utc(11, 1, 6, 29), false},
        {"09:00 EST, the next night", at(9, 0), at(1, 30), utc(11, 1, 14, 0), true},
        {"08:59 EST", at(9, 0), at(1, 30), utc(11, 1, 13, 59), false},
        // A finish in the skipped hour ends the night where the clock jumps past it.
        {"01:59 EST before the jump", at(9, 0), at(2, 30), utc(3, 8, 6, 59), true},
        {"03:00 EDT, the jump", at(9, 0), at(2, 30), utc(3, 8, 7, 0), true},
        {"03:00:01 EDT", at(9, 0), at(2, 30), utc(3, 8, 7, 0, 1), false},
        // A day's hours across the repeated hour: open through both readings of it.
        {"01:15 EDT, day hours from midnight", at(0, 30), at(1, 45), utc(11, 1, 5, 15), true},
        {"01:15 EST, the day's hours ended at 01:45 EDT", at(0, 30), at(1, 45), utc(11, 1, 6, 15), false},
        {"01:50 EST, day hours from midnight", at(0, 30), at(1, 45), utc(11, 1, 6, 50), false},
        {"an ordinary night", at(10, 0), at(2, 0), utc(12, 12, 6, 59), true},
        {"an ordinary morning", at(10, 0), at(2, 0), utc(12, 12, 7, 1), false},
        {"around the clock", at(0, 0), at(0, 0), utc(11, 1, 6, 0), true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(core::withinGameHours(c.start, c.finish, c.now), c.open) << c.when;
}

} // namespace
