#pragma once

#include <core/rules/ServerLogOn.h>

#include <cstdint>
#include <memory>
#include <string>

namespace core {

// The answers of the Admin Shell's log-on.
inline constexpr std::int16_t kShellPasswordRight = 0;
inline constexpr std::int16_t kShellPasswordWrong = -1;
inline constexpr std::int16_t kShellPasswordMissing = -2; // KENO_CTRL holds no 'PASSWORD' row

// Serves "Keno.AdminShell": LogOn(password) checks the password typed at a station's launcher
// against the site's Admin Shell hash (KENO_CTRL's 'PASSWORD' row), so that the hash stays where
// the server is: the station learns only whether it matched. Wrong passwords make the Admin Shell
// wait with the keeper given, as the log-ons' do, for the whole site whichever station types them
// (kLogOnTooSoon). The right password opens the station's Admin Shell session with the keeper,
// which ends at LogOff (the Admin Shell's Quit) or once idle or old past the site's limits;
// Session() answers 0 while it is open, and raises 70 "Permission denied: ..." once it is not, so
// that the Admin Shell asks before each step it takes and an ended one is logged on to again.
// Without a keeper (a station of a site without a server, serving itself) it only checks, and keeps
// no session.
void registerAdminShellLogOn(std::shared_ptr<LogOnKeeper> keeper = nullptr);

// The station's side, against the server it names (empty: this process). Failures raise the
// server's ComError.
std::int16_t adminShellLogOnAtServer(const std::string &serverName, const std::string &password);
void adminShellSessionAtServer(const std::string &serverName);
void adminShellLogOffAtServer(const std::string &serverName);

} // namespace core
