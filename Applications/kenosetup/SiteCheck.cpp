/*
 * Compares an existing site folder with what the set-up would write today and returns each
 * difference as a sentence. siteDifferences insists on BallBoard.ini, then runs two passes that
 * append to one list, so lines about settings come before lines about day's files. The first pass
 * parses the ini text made from default options and looks up each of its keys in the site's file.
 * The second matches file names in the day's folder against the locations in the database, which
 * it opens only when that folder holds .txt files.
 */
#include "SiteCheck.h"

#include "SetupError.h"
#include "SetupOptions.h"
#include "SiteDatabase.h"
#include "SiteSettings.h"

#include <core/rules/LocationFiles.h>
#include <core/modINIRdWr.h>

#include <vb/Conversions.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace kenosetup {

namespace {

struct Setting {
    std::string section;
    std::string key;
    std::string value;
};

// The keys today's set-up writes, with their values; each site's own (its keys and its port) are
// none of today's defaults.
std::vector<Setting> todaysSettings()
{
    std::vector<Setting> settings;
    // Parsing the generated text, instead of keeping a second list of keys here, means a key added
    // to iniText is checked without a change in this file.
    std::istringstream text(iniText(Options{}));
    std::string section;
    for (std::string line; std::getline(text, line);) {
        // "[General]" gives the section "General"; a bare "[]" is too short to count and leaves
        // the previous section in force.
        if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            continue;
        }
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        // The split is at the first "=", so a value may hold more of them: "A=b=c" is key A with
        // value "b=c".
        const std::string key = line.substr(0, equals);
        if (key == "LinkCipherKey" || key == "SiteKey" || (section == "Components" && key == "Port"))
            continue;
        settings.push_back({section, key, line.substr(equals + 1)});
    }
    return settings;
}

void settingsDifferences(const std::string &ini, std::vector<std::string> &lines)
{
    for (const Setting &setting : todaysSettings()) {
        const std::string value = core::ReadIniString(ini, setting.section, setting.key);
        const std::string name = "[" + setting.section + "] " + setting.key;
        // "Unknown" is taken as the reader's answer for a missing key.
        if (value == "Unknown")
            lines.push_back(name + " is not set; today's set-up writes " + setting.key + "=" + setting.value + ".");
        else if (value != setting.value)
            lines.push_back(name + "=" + value + "; today's set-up writes " + setting.key + "=" + setting.value + ".");
    }
    // Two devices on one port: the second is refused the port the first opened. The keno board is one
    // device whichever program drives it (VexaPort, WriterVexaPort). A missing key is read as the
    // programs read it.
    const std::pair<const char *, const char *> devices[] = {
        {"CustomerDisplayPort", "1"}, {"VCRPort", "1"}, {"VexaPort", "3"}, {"BallBlowerPort", "3"}};
    // Keyed by the port's text. With none of the four keys set, the defaults put
    // CustomerDisplayPort and VCRPort on 1, VexaPort and BallBlowerPort on 3, which gives two
    // lines.
    std::map<std::string, std::vector<std::string>> byPort;
    for (const auto &[key, programsDefault] : devices) {
        const std::string port = core::ReadIniValue(ini, "General", key, programsDefault);
        // Port 0 never counts as shared, however many devices have it.
        if (port != "0")
            byPort[port].push_back(key);
    }
    for (const auto &[port, keys] : byPort) {
        if (keys.size() < 2)
            continue;
        std::string names;
        for (std::size_t i = 0; i < keys.size(); ++i)
            names += (i == 0 ? "" : i + 1 == keys.size() ? " and " : ", ") + keys[i];
        lines.push_back("[General] " + names + " name one port, " + port
                        + ": a port opened for one device is refused to the next. Give each device the port it "
                          "is wired to.");
    }
}

void dayFileDifferences(const fs::path &home, const std::string &ini, std::vector<std::string> &lines)
{
    // An absolute TranslogPath replaces home in this join; a relative one is taken below it.
    const fs::path folder = home / core::ReadIniValue(ini, "General", "TranslogPath", "translog/");
    std::vector<std::string> names;
    // With the error code a missing folder does not throw: the list stays empty and the function
    // returns below.
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
        if (entry->path().extension() == ".txt")
            names.push_back(entry->path().stem().string());
    // A station PC keeps no day's files: its database need not be reached for them.
    if (names.empty())
        return;
    std::sort(names.begin(), names.end());
    std::vector<std::string> locations;
    {
        // The block closes the connection as soon as the locations are copied out; nothing was
        // written, so no commit is needed.
        SiteDatabase db(home / "dsn" / "KENO.DSN");
        const platform::Recordset rows = db.query("SELECT GameLocation FROM keno_game_config ORDER BY GameLocation");
        for (const auto &row : rows.rows())
            locations.push_back(vb::Trim(vb::CStr(row.at(0))));
    }
    // Must end in a slash, because it is joined to bare names and compared as text below.
    const std::string prefix = folder.string() + (folder.string().ends_with('/') ? "" : "/");
    for (const std::string &location : locations) {
        std::vector<long long> days;
        for (const std::string &name : names) {
            if (!core::isEarlierLocationDayName(name, location))
                continue;
            // Runs only after the name check, since stoll throws where no number follows the
            // location.
            const long long day = std::stoll(name.substr(location.size()));
            // A name counts only if it differs from today's name for that day and the lookup,
            // given all locations, leads back to this very file. The path compared carries no
            // ".txt".
            if (core::locationDayName(location, day) != name
                && core::locationDayFile(prefix, location, day, [&] { return locations; }) == prefix + name)
                days.push_back(day);
        }
        if (days.empty())
            continue;
        // Sorted as numbers, so 9 comes before 10. Days 9, 10 and 12 are reported as 3 files from
        // 9 to 12, with the later naming starting at day 13.
        std::sort(days.begin(), days.end());
        lines.push_back("location " + location + ": " + std::to_string(days.size()) + " day's file"
                        + (days.size() == 1 ? "" : "s") + " in " + prefix + " keep the earlier naming ("
                        + core::earlierLocationDayName(location, days.front()) + ".txt"
                        + (days.size() == 1 ? "" : " to " + core::earlierLocationDayName(location, days.back()) + ".txt")
                        + ") and keep it; its later days are " + core::locationDayName(location, days.back() + 1)
                        + ".txt and on, its running report " + core::locationRunningName(location) + ".pdf.");
    }
}

} // namespace

std::vector<std::string> siteDifferences(const fs::path &home)
{
    const std::string ini = (home / "BallBoard.ini").string();
    if (!fs::exists(ini))
        throw SetupError(home.string() + " holds no keno site; nothing was checked.");
    std::vector<std::string> lines;
    settingsDifferences(ini, lines);
    dayFileDifferences(home, ini, lines);
    return lines;
}

} // namespace kenosetup
