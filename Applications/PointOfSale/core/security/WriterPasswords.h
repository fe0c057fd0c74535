#pragma once

// The log-on check every station makes against keno_writer: a log id and the numeric password
// typed on the pad. Passwords are kept only as argon2id hashes (PasswordHash.h), so nothing here
// turns a stored value back into a password. The log-on and password forms call these directly;
// the account store offers them to its callers under its own names.

#include <component/Recordset.h>

#include <string>

namespace core {

// Every column of the active accounts of the location with that log id (blanks around it are
// ignored) whose stored hash matches password; no row when nothing matches, including a log id
// that is not a whole number. Failures raise ComError: the database's own, or number 5 with the
// source "WriterPasswords.accountsWithPassword".
platform::Recordset accountsWithPassword(const std::string &logId, const std::string &password,
                                         const std::string &gameLocation);

// Whether an account of the location with that log id that is not active has that password: its
// owner typed it right, which is no guess at it. Failures raise ComError as above, with the source
// "WriterPasswords.inactiveAccountWithPassword".
bool inactiveAccountWithPassword(const std::string &logId, const std::string &password,
                                 const std::string &gameLocation);

// Stores a new hash of password on the account of that log id and location. False when the
// statement failed. Other failures raise ComError as above, with the source
// "WriterPasswords.storeAccountPassword".
bool storeAccountPassword(const std::string &logId, const std::string &password, const std::string &gameLocation);

} // namespace core
