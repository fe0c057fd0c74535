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
// (kLogOnTooSoon). Without a keeper (a station of a site without a server, serving itself) it only
// checks.
void registerAdminShellLogOn(std::shared_ptr<LogOnKeeper> keeper = nullptr);

// The station's side, against the server it names (empty: this process). Failures raise the
// server's ComError.
std::int16_t adminShellLogOnAtServer(const std::string &serverName, const std::string &password);

} // namespace core
