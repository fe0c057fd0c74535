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

} // namespace
