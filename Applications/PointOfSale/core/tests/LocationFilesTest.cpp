// The names of a location's files: no two locations, nor two days of one, ever share one.

#include <core/rules/LocationFiles.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using core::isLocationDayName;
using core::locationDayName;
using core::locationRunningName;

TEST(LocationFiles, KeepsThePlainNameWhereNoOtherCanMeetIt)
{
    const struct {
        const char *location;
        long long day;
        const char *dayName;
        const char *runningName;
    } cases[] = {
        {"MAIN", 41, "MAIN41", "MAIN"},        // a name that ends in a letter: as it always was
        {" MAIN ", 41, "MAIN41", "MAIN"},      // the blanks around a name are no part of it
        {"NORTH-WING", 1, "NORTH-WING1", "NORTH-WING"},
        {"A1", 15, "A1~15", "A1~"},            // not A11's day 5
        {"A11", 5, "A11~5", "A11~"},
        {"AB", 1, "AB1", "AB"},                // and AB1's running report is not AB's day 1
        {"AB1", 0, "AB1~0", "AB1~"},
        {"A", -5, "A~-5", "A"},                // not the day 5 of "A-"
        {"A-", 5, "A-5", "A-"},
        {"A~B", 3, "A~B~3", "A~B~"},           // a name holding the separator is always parted
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.location);
        EXPECT_EQ(locationDayName(c.location, c.day), c.dayName);
        EXPECT_EQ(locationRunningName(c.location), c.runningName);
        EXPECT_TRUE(isLocationDayName(c.dayName, c.location));
    }
}

// Every location name of up to four of the characters that make names meet, every file of each
// over days around the digits those names hold: one owner per file name.
TEST(LocationFiles, NoTwoLocationsShareAFileName)
{
    const std::string alphabet = "A1-~";
    std::vector<std::string> names;
    std::vector<std::string> shorter{""};
    for (int length = 1; length <= 4; ++length) {
        std::vector<std::string> longer;
        for (const std::string &stem : shorter)
            for (const char c : alphabet)
                longer.push_back(stem + c);
        names.insert(names.end(), longer.begin(), longer.end());
        shorter = std::move(longer);
    }
    const long long days[] = {-11, -1, 0, 1, 5, 11, 15, 51, 111, 115};

    std::map<std::string, std::string> owners;
    const auto claim = [&](const std::string &file, const std::string &owner) {
        const auto [at, added] = owners.emplace(file, owner);
        EXPECT_TRUE(added) << file << " is both " << at->second << " and " << owner;
    };
    for (const std::string &name : names) {
        claim(locationRunningName(name) + ".pdf", "the running report of " + name);
        for (const long long day : days) {
            const std::string owner = "day " + std::to_string(day) + " of " + name;
            claim(locationDayName(name, day) + ".txt", owner);
            claim(locationDayName(name, day) + ".pdf", owner);
        }
    }
    // What the set-up refuses a new location for: only a name that is another's once trimmed.
    for (const std::string &name : names)
        for (const std::string &other : names)
            if (core::locationFilesMeet(name, other) != (name == other))
                ADD_FAILURE() << name << " and " << other << " said to meet: " << core::locationFilesMeet(name, other);
    EXPECT_TRUE(core::locationFilesMeet(" A1", "A1 "));
    // A location knows its own days and no other's.
    for (const std::string &name : names)
        for (const std::string &other : names)
            for (const long long day : days)
                if (isLocationDayName(locationDayName(other, day), name) != (name == other))
                    ADD_FAILURE() << "day " << day << " of " << other << " read as " << name << "'s";
    for (const std::string &name : names)
        for (const std::string &other : names)
            EXPECT_FALSE(isLocationDayName(locationRunningName(other), name))
                << other << "'s running report read as a day of " << name;
}

// A day keeps the file it began in: one the earlier naming began stays the day's where no other
// location of the site could have written it; else, and for every day begun now, today's name.
TEST(LocationFiles, ADayKeepsTheFileItBeganIn)
{
    const struct {
        const char *location;
        long long day;
        std::vector<std::string> standing; // day's files in the folder
        std::vector<std::string> site;     // the site's locations
        const char *expected;
        bool locationsAsked;
    } cases[] = {
        {"HALL1", 1, {"HALL11"}, {"HALL1"}, "HALL11", true},
        {"HALL1", 1, {}, {"HALL1"}, "HALL1~1", false},
        {"HALL1", 2, {"HALL11"}, {"HALL1"}, "HALL1~2", false},        // the next day begins under today's name
        {"HALL1", 1, {"HALL11", "HALL1~1"}, {"HALL1"}, "HALL1~1", false},
        {"HALL1", 1, {"HALL11"}, {"HALL1", "HALL"}, "HALL1~1", true}, // HALL's day 11
        {"HALL1", 1, {"HALL11"}, {"HALL1", "HALL11"}, "HALL1~1", true}, // HALL11's running report
        {"HALL1", 2, {"HALL12"}, {"HALL1", "HALL12 "}, "HALL1~2", true},
        {"HALL1", 3, {"HALL13"}, {" HALL1 ", "HALL2", "MAIN"}, "HALL13", true},
        {"A1", 23, {"A123"}, {"A1", "A12"}, "A1~23", true},            // A12's day 3 by the earlier naming
        {"A1", 23, {"A123"}, {"A1", "A"}, "A1~23", true},              // A's day 123
        {"MAIN", 41, {"MAIN41"}, {"MAIN", "MAIN4"}, "MAIN41", false},  // a name never changed stays its own
    };
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "location-files-test";
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.location) + " day " + std::to_string(c.day) + " " + c.expected);
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        for (const std::string &name : c.standing)
            std::ofstream(root / (name + ".txt")) << "a line\r\n";
        bool asked = false;
        const std::string folder = root.string() + "/";
        EXPECT_EQ(core::locationDayFile(folder, c.location, c.day,
                                        [&] {
                                            asked = true;
                                            return c.site;
                                        }),
                  folder + c.expected);
        EXPECT_EQ(asked, c.locationsAsked);
    }
    std::filesystem::remove_all(root);
}

} // namespace
