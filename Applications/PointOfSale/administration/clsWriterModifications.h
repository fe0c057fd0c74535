#pragma once

#include <component/Recordset.h>

#include <cstdint>
#include <string>

namespace administration {

// The accounts of keno_writer, for the account screen. validate_writer and update_password are the
// stations' log-on check (core/WriterPasswords.h) under this store's names and error sources.
// Passwords are numeric codes kept only as argon2id hashes, so the members take the code as typed
// and nothing here ever turns a stored value back into a password.
//
// The account screen keeps writers and game managers of its own location: create_Writer,
// Update_writer and delete_writer refuse with -1, writing nothing, a level of 400 or more, a stored
// account of level 400 or more or of another location, and a log id or level that is not a whole
// number. Their audit rows (NW, UW, DW) go to keno_trans_log as separate statements after the
// change; NW and UW are printed through the log printing server, which they create on
// pstrMTSServer before anything is written. Results are 32-bit so that log ids past 32767 come back
// whole. Failures other than the coded results raise ComError with the source
// "clsWriterModifications.<member>".
class clsWriterModifications {
public:
    // Every column of the active accounts of the location with that log id (blanks around it are
    // ignored) whose stored hash matches pstrPassword; no row when nothing matches, including a log
    // id that is not a whole number. Database failures raise ComError with the source
    // "clsWriterModifications.validate_writer".
    platform::Recordset validate_writer(const std::string &pstrLogId, const std::string &pstrPassword,
                                        const std::string &pstrGameLocation);

    // Stores a new hash of pstrPassword on the account of that log id and location: 0 stored, -1 the
    // statement failed. Other failures raise ComError with the source
    // "clsWriterModifications.update_password".
    std::int16_t update_password(const std::string &pstrLogId, const std::string &pstrPassword,
                                 const std::string &pstrGameLocation);

    // Every column of the account with that log id but its password, whatever its location, level or
    // state: the caller decides what it may show. A log id that is not a whole number raises.
    platform::Recordset find_writer(const std::string &pstrLogId);

    // Adds an account with the hash of pstrPassword (the digits as typed). The new log id; -1 not
    // created; -2 created but the audit row failed (nothing printed).
    std::int32_t create_Writer(const std::string &pstrPassword, const std::string &pstrFirstName,
                               const std::string &pstrMiddleInit, const std::string &pstrLastName,
                               const std::string &pstrSecurityLevel, const std::string &pstrUserName,
                               const std::string &pstrInkrolling, const std::string &pstrGameLocation,
                               const std::string &pstrTerminalNum, const std::string &pstrOperatorLogId,
                               const std::string &pstrActive, const std::string &pstrMTSServer);

    // Rewrites the account of the location. An empty pstrPassword keeps the stored hash; digits
    // replace it. The log id; -1 refused or no such account; -2 changed but the audit row failed.
    std::int32_t Update_writer(const std::string &pstrLogId, const std::string &pstrPassword,
                               const std::string &pstrFirstName, const std::string &pstrMiddleInit,
                               const std::string &pstrLastName, const std::string &pstrSecurityLevel,
                               const std::string &pstrUserName, const std::string &pstrInkrolling,
                               const std::string &pstrGameLocation, const std::string &pstrTerminalNum,
                               const std::string &pstrOperatorLogId, const std::string &pstrActive,
                               const std::string &pstrMTSServer);

    // Removes the account of the location. 0 done (also when no account has that id); -1 refused;
    // -2 removed but the audit row failed. Nothing is printed.
    std::int16_t delete_writer(const std::string &pstrLogId, const std::string &pstrGameLocation,
                               const std::string &pstrTerminalNum, const std::string &pstrOperatorLogId);
};

} // namespace administration
