/*
 * Builds the text of a site's KENO.DSN for SQLite or PostgreSQL, and puts it in place. The same
 * text has to go through refuseForeignDataSource before writeDataSource, because the second
 * deletes an existing file without looking at its contents.
 */
#include "SiteDataSource.h"

#include "PrivateFile.h"
#include "SetupError.h"
#include "SetupOptions.h"
#include "SetupTrail.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace kenosetup {

namespace {

constexpr const char *kPostgreSQLPort = "5432";

} // namespace

std::string dsnText(const fs::path &database)
{
    return "[ODBC]\nDriver=SQLite3\nDatabase=" + database.string() + "\nTimeout=10000\nJournalMode=WAL\n";
}

// The password never travels on the command line, where every user of the machine can read it.
std::string postgreSQLDsnText(const Options &options)
{
    const char *given = std::getenv("PGPASSWORD");
    // An unset variable counts as an empty password, which is accepted and written as "Password=".
    const std::string password = given ? given : "";
    // The length 3 keeps the NUL in the set of refused characters; a plain literal would end
    // before it. Blanks inside the password pass.
    if (password.find_first_of(std::string("\r\n\0", 3)) != std::string::npos
        || (!password.empty() && (std::isspace(static_cast<unsigned char>(password.front()))
                                  || std::isspace(static_cast<unsigned char>(password.back())))))
        throw SetupError("a password with a line break or with blanks at either end cannot be kept in a "
                         "data-source file");
    return "[ODBC]\nDriver=PostgreSQL Unicode\nServername=" + options.server
        + "\nPort=" + (options.port.empty() ? kPostgreSQLPort : options.port) + "\nDatabase=" + options.database
        + "\nUsername=" + options.user + "\nPassword=" + password + "\nSSLrootcert=site-ca.pem\n";
}

void refuseForeignDataSource(const fs::path &home, const std::string &text)
{
    // A dsn folder that does not exist yet gives an empty listing instead of an exception, so a
    // new site passes.
    std::error_code listError;
    for (const auto &entry : fs::directory_iterator(home / "dsn", listError)) {
        std::string name = entry.path().filename().string();
        for (char &c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name != "keno.dsn")
            continue;
        std::ifstream existing(entry.path(), std::ios::binary);
        std::stringstream found;
        found << existing.rdbuf();
        // Even the same text is refused under another casing, such as Keno.dsn, since
        // writeDataSource replaces only KENO.DSN. A file that cannot be read is refused too.
        if (entry.path() != home / "dsn" / "KENO.DSN" || !existing || found.str() != text)
            throw SetupError(entry.path().string() + " already names a site database; nothing was changed. "
                             "Remove it to set up a site here.");
    }
}

void writeDataSource(const fs::path &home, const std::string &text, SetupTrail &trail)
{
    const fs::path dsnFile = home / "dsn" / "KENO.DSN";
    fs::remove(dsnFile);
    // Listed before the write, so a write that fails halfway still leaves the file on the trail.
    trail.made(dsnFile);
    writePrivateFile(dsnFile, text);
}

} // namespace kenosetup
