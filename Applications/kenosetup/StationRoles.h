#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kenosetup {

class SiteDatabase;
class SetupTrail;

// The kinds of station whose reads and writes in a PostgreSQL site's database differ: a writer
// station, the location's master station (its ball-draw console and engine), a players' board.
enum class StationKind { Writer, Master, Board };
inline constexpr StationKind kStationKinds[] = {StationKind::Writer, StationKind::Master, StationKind::Board};

// "writer", "master", "board": the role's suffix and the folder of its data source.
const char *stationKindName(StationKind kind);

// The role a station of this kind logs on with: the database's name and the kind ("keno_writer"),
// so that two sites sharing one server each have their own.
std::string stationRoleName(const std::string &database, StationKind kind);

// Where the set-up keeps the data-source file of a kind's stations, for the copy into a station's
// folder (its dsn/KENO.DSN): DIR/dsn/stations/KIND/KENO.DSN.
std::filesystem::path stationDataSourceFile(const std::filesystem::path &home, StationKind kind);

// Gives every station role of the site its rights anew from the lists, in the set-up's transaction:
// makes the roles the server lacks, sets a new password for each of those and each kind whose
// data-source file is missing, and writes that file (0600, the site's data source with the role and
// its password). A role of that name that could do more than log on (a superuser, a member of
// another role...) is refused. Run again, it changes nothing but what the lists changed. Returns
// the data-source files it wrote. Throws SetupError.
std::vector<std::filesystem::path> giveStationRoles(SiteDatabase &db, const std::filesystem::path &home,
                                                    const std::string &siteDataSourceText, SetupTrail &trail);

// What the site's station roles lack against this version's lists, a line each in the technician's
// words: a role or its data-source file missing, a right of the lists a role does not hold or one it
// holds that they do not give, the row rules not as the lists make them. Each line ends with the
// command that mends it. Empty when station-roles would change nothing but passwords. Reads only.
std::vector<std::string> stationRoleLacks(SiteDatabase &db, const std::filesystem::path &home);

// The site's data source with the station role's account in place of the owner's.
std::string stationDataSourceText(const std::string &siteDataSourceText, const std::string &role,
                                  const std::string &password);

} // namespace kenosetup
