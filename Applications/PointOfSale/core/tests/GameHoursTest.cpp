#include <core/GameHours.h>

#include <gtest/gtest.h>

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

} // namespace
