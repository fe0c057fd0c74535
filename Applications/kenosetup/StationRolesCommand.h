#pragma once

namespace kenosetup {

// kenosetup station-roles --home DIR: gives the stations' database roles of the PostgreSQL site in
// DIR their rights anew (making those it lacks), as a site set up or upgraded needs them. Prints
// what it did; returns the exit status (0 done, 1 failed with nothing changed, 2 a wrong command line).
int stationRolesCommand(int argc, char **argv);

} // namespace kenosetup
