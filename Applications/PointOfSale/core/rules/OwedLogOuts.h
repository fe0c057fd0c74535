#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace core {

// A writer's log-out that a program's end could not wait for is never lost: it is owed, kept in the
// site folder (owed-log-outs/, one file per writer and terminal, flushed to the disk before the
// log-out is tried), and written at that station's next start.

// The message of a WriteLogout code other than "0", as the operator is shown it; empty for a code
// that has none.
std::string logOutCodeMessage(const std::string &code);

// The log-out at an end nobody can wait for (a signal, a lost display): owed first, then written by
// the station's server (serverName; empty: in this process, with a wait for a busy database of at
// most grace, an SQLite write lock another program holds); once written it is owed no more.
// Nothing when it was written, else why not (it stays owed).
std::optional<std::string> writeLogOutOrOwe(const std::string &terminalNum, const std::string &logId,
                                             const std::string &gameLocation, std::chrono::milliseconds grace,
                                             const std::string &cause, const std::string &serverName = {});

// The log-out kept as owed only, for a server that cannot be reached now: written at the station's
// next start. Nothing when it is kept, else why not.
std::optional<std::string> oweLogOut(const std::string &terminalNum, const std::string &logId,
                                     const std::string &gameLocation, const std::string &cause);

// At a station program's start, before anyone logs on: every owed log-out of this site folder is
// written, unless the account is no longer logged in at that terminal (then it was written after
// all). Each is named in the system log; one that still cannot be written stays owed. The lines
// logged, in order.
// serverName: the station's server, which writes them (empty: this process).
std::vector<std::string> writeOwedLogOuts(const std::string &program, const std::string &serverName = {});

} // namespace core
