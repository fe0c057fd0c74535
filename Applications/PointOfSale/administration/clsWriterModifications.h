#pragma once

#include <component/Recordset.h>

#include <cstdint>
#include <string>

namespace administration {

// The accounts of keno_writer as the log-on pad and the password change use them. Passwords are
// numeric codes kept only as argon2id hashes, so both members take the code as typed and nothing
// here ever turns a stored value back into a password.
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
};

} // namespace administration
