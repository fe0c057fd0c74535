#pragma once

// The rows a second station of a site and its people need, made as the site's administrator makes
// them at the master station: through the terminal and account stores of the administration
// screens, served by the server the master station's row names (which prints their audit rows), on
// the site named by KENO_HOME. The administrator must be logged on at the master through that
// server (SiteUnderTest::logOnAtTheMaster): it believes the administrator only where it checked the
// password there.
#include <string>

namespace e2e {

// A writer station at the location, with an address of its own (the station finds its row by it,
// see WriterStationProcess). A new station is an administrator's change: the administrator's
// password is typed for it again (the approval's log-on at the master), as the terminal screen asks.
// The store numbers stations: the answer is the new terminal's number.
int addTerminal(const std::string &adminPassword, const std::string &location = "MAIN");

// An account of the location; its password is stored as the store hashes it. Writers are level
// 200, game managers 300 (the store makes no administrators). The answer is the log id the log-on
// pad takes.
std::string addPerson(const std::string &user, const std::string &password, int securityLevel,
                      const std::string &location = "MAIN");

} // namespace e2e
