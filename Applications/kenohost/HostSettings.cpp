/*
 * Turns the host's section of the ini file into a checked HostSettings and writes the messages an
 * operator reads about sizing, certificates and database powers. Each setting passes through
 * read(), which trims it; numbers go on through number() and file paths through siteFile(), and a
 * value that cannot be used ends readHostSettings with an exception. The finished settings then
 * feed workersAndConnections and certificateConcerns, while the two database checks work from a
 * connection string alone. Those checks log nothing themselves: they hand their findings back as
 * text for the caller. The functions share no changing state, so the only order that matters is
 * reading the settings first.
 */
#include "HostSettings.h"

#include <component/SiteCertificates.h>
#include <core/data/DatabaseConnection.h>
#include <core/data/DataSource.h>
#include <core/KenoHome.h>
#include <core/data/PgConnection.h>
#include <core/modINIRdWr.h>

#include <algorithm>
#include <optional>
#include <cctype>
#include <charconv>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include <pwd.h>
#include <unistd.h>

namespace kenohost {

namespace {

// Used both to look keys up and to name the section in error messages, so the operator is pointed
// at the place that was actually read.
constexpr const char *kSection = "Components";

// Narrows a first/last window from both ends and copies once. The casts to unsigned char are
// needed because std::isspace has undefined behaviour for negative values, which a plain char can
// hold for bytes above 127.
std::string trimmed(const std::string &text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && std::isspace(static_cast<unsigned char>(text[first])))
        ++first;
    // Stopping at first keeps text made of blanks only from underflowing: the loop above has
    // already moved first to the end, so the result is empty.
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1])))
        --last;
    return text.substr(first, last - first);
}

std::string read(const std::filesystem::path &iniFile, const char *key, const std::string &defaultValue)
{
    return trimmed(core::ReadIniValue(iniFile.string(), kSection, key, defaultValue));
}

// The default is passed in as text and takes the same parse and bounds as a typed value, so a
// computed default must lie inside its own range. With bounds 1 to 1024, "24" passes, while "0",
// "-3", "24x" and empty text all throw. The bounds also keep the callers' casts to int or long
// long from losing anything.
unsigned long long number(const std::filesystem::path &iniFile, const char *key, unsigned long long defaultValue,
                          unsigned long long lowest, unsigned long long highest)
{
    const std::string text = read(iniFile, key, std::to_string(defaultValue));
    unsigned long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops quietly at the first character that is not a digit, so "24x" parses as 24
    // without an error; comparing end with the end of the text is what rejects it. A number too
    // large for the type arrives as an error code.
    if (error != std::errc() || end != text.data() + text.size() || value < lowest || value > highest)
        throw std::runtime_error(iniFile.string() + " [" + kSection + "] " + key + " must be a whole number from " +
                                 std::to_string(lowest) + " to " + std::to_string(highest) + ", not \"" + text +
                                 "\"");
    return value;
}

// Relative paths are joined to the ini file's folder, not the working directory, so the result
// does not depend on where the host was started.
std::filesystem::path siteFile(const std::filesystem::path &iniFile, const char *key, const char *defaultValue)
{
    const std::filesystem::path value = read(iniFile, key, defaultValue);
    return value.is_absolute() ? value : iniFile.parent_path() / value;
}

// No value means the file could not be opened. An empty file opens and gives an empty string, so
// callers still have to cope with text that holds no certificate or key.
std::optional<std::string> readText(const std::filesystem::path &path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Always in UTC, so a printed date does not change with the server's time zone. The text for a
// four-digit year, such as "2031-01-31 09:05 UTC", is 20 characters and fits the buffer with its
// terminator.
std::string isoDate(std::chrono::system_clock::time_point when)
{
    const std::time_t time = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
    gmtime_r(&time, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &utc);
    return text;
}

// A kenosetup command run as the account this host runs as, which owns the site's files: with
// sudo, and as a root shell without sudo runs it.
std::string asHostAccount(const std::string &command)
{
    // getpwuid gives null when the user id has no account entry, hence the fallback name. Its
    // result lies in storage that a later call may overwrite, so the name is copied at once.
    const passwd *account = ::getpwuid(::geteuid());
    const std::string name = account && account->pw_name ? account->pw_name : "keno";
    return "sudo -u " + name + " " + command + " (in a root shell: runuser -u " + name + " -- " + command + ")";
}

} // namespace

std::string quotedPath(const std::filesystem::path &path)
{
    const std::string text = path.string();
    return text.find_first_of(" \t'\"\\$`") == std::string::npos ? text : "'" + text + "'";
}

// Compares the idle connections kept with workers times connections a call. 24 workers at 2 each
// need 48: with 48 kept there is no warning. With 30 kept, 30 / 2 = 15 calls fit, and the text
// proposes 48 connections or 15 workers.
SizingNote workersAndConnections(const HostSettings &settings)
{
    const std::size_t needed = static_cast<std::size_t>(settings.workers) * kDatabaseConnectionsACall;
    const std::string sizes = std::to_string(settings.workers) + " workers, each holding up to " +
                              std::to_string(kDatabaseConnectionsACall) +
                              " database connections at once; the data layer keeps " +
                              std::to_string(settings.databaseConnections) + " idle connections a data source";
    if (settings.databaseConnections >= needed)
        return {sizes, false};
    // With a single connection the division gives 0; the max lifts the proposed Workers to 1, the
    // lowest value readHostSettings accepts.
    return {sizes + ": too few, so past " + std::to_string(settings.databaseConnections / kDatabaseConnectionsACall) +
                " calls at once every connection given back beyond them is closed and the next call opens a new one; "
                "set [" + kSection + "] DatabaseConnections to " + std::to_string(needed) +
                " or more, or Workers to " +
                std::to_string(std::max<std::size_t>(settings.databaseConnections / kDatabaseConnectionsACall, 1)) +
                " or fewer",
            true};
}

// Stops at the first setting that fails, so the operator hears of one fault at a time. Order
// matters where one setting's default or bounds come from another: Workers is read before
// DatabaseConnections, and MaxConnections before MaxKeylessConnections.
HostSettings readHostSettings(const std::filesystem::path &iniFile)
{
    // A folder no site was set up in has no settings at all: say how to make them, not what they lack.
    std::error_code error;
    // The error_code overload returns false instead of throwing when the path cannot be examined,
    // so that case also ends in the message below and not in a filesystem_error.
    if (!std::filesystem::exists(iniFile, error))
        throw std::runtime_error(iniFile.string() + " is missing: kenosetup --home " +
                                 iniFile.parent_path().string() +
                                 " sets up a site in that folder (kenosetup --help); KENO_HOME names the site folder");
    // The member initialisers in HostSettings are the defaults: most reads below pass the field's
    // present value as its own default, so changing a default means changing the struct.
    HostSettings settings;
    settings.address = read(iniFile, "Address", settings.address);
    settings.port = static_cast<int>(number(iniFile, "Port", settings.port, 0, 65535));
    settings.maxRequestBytes = number(iniFile, "MaxRequestBytes", settings.maxRequestBytes, 1024, 1ull << 30);
    settings.workers = static_cast<int>(number(iniFile, "Workers", settings.workers, 1, 1024));
    settings.queueLength = number(iniFile, "QueueLength", settings.queueLength, 0, 100000);
    settings.ioThreads = static_cast<int>(number(iniFile, "IoThreads", settings.ioThreads, 1, 64));
    // The default follows the Workers value just read, not the struct's 48: Workers=10 gives 20.
    // At the highest Workers, 1024, it is 2048, still well under the upper bound.
    settings.databaseConnections =
        number(iniFile, "DatabaseConnections",
               static_cast<unsigned long long>(settings.workers) * kDatabaseConnectionsACall, 1, 100000);
    settings.requestTimeoutMs = static_cast<long long>(
        number(iniFile, "RequestTimeoutMs", settings.requestTimeoutMs, 100, 600000));
    settings.idleTimeoutMs = static_cast<long long>(
        number(iniFile, "IdleTimeoutMs", settings.idleTimeoutMs, 100, 3600000));
    settings.maxConnections = number(iniFile, "MaxConnections", settings.maxConnections, 1, 100000);
    settings.maxConnectionsPerPeer =
        number(iniFile, "MaxConnectionsPerPeer", settings.maxConnectionsPerPeer, 1, 100000);
    settings.keyTimeoutMs =
        static_cast<long long>(number(iniFile, "KeyTimeoutMs", settings.keyTimeoutMs, 100, 600000));
    // Strangers may hold these places only; the others are kept for connections that showed the key.
    settings.maxKeylessConnections = number(iniFile, "MaxKeylessConnections",
                                            std::max<std::size_t>(settings.maxConnections / 4, 1), 1,
                                            std::max<std::size_t>(settings.maxConnections - 1, 1));
    settings.strangerLogLinesPerMinute =
        number(iniFile, "StrangerLogLinesPerMinute", settings.strangerLogLinesPerMinute, 0, 100000);
    settings.repeatedLogLinesPerMinute =
        number(iniFile, "RepeatedLogLinesPerMinute", settings.repeatedLogLinesPerMinute, 0, 100000);
    settings.memoryArenas = static_cast<int>(number(iniFile, "MemoryArenas", settings.memoryArenas, 1, 256));
    settings.connectTimeoutMs = static_cast<long long>(
        number(iniFile, "ConnectTimeoutMs", settings.connectTimeoutMs, 100, 600000));
    settings.serverCallTimeoutMs = static_cast<long long>(
        number(iniFile, "ServerCallTimeoutMs", settings.serverCallTimeoutMs, 100, 600000));
    // This is in seconds, and the session limits below are in minutes and hours, whereas
    // PeopleSessions takes its grant time in milliseconds and counts its idle and life limits in
    // seconds. Whoever passes them on must convert.
    settings.managerGrantSeconds = static_cast<long long>(
        number(iniFile, "ManagerGrantSeconds", settings.managerGrantSeconds, 10, 3600));
    // Idle time and lifetime are checked apart, here and for the console and Admin Shell pairs: no
    // bound on one depends on the other.
    settings.writerIdleMinutes =
        static_cast<long long>(number(iniFile, "WriterIdleMinutes", settings.writerIdleMinutes, 1, 1440));
    settings.writerLifeHours =
        static_cast<long long>(number(iniFile, "WriterLifeHours", settings.writerLifeHours, 1, 72));
    settings.consoleIdleMinutes =
        static_cast<long long>(number(iniFile, "ConsoleIdleMinutes", settings.consoleIdleMinutes, 1, 1440));
    settings.consoleLifeHours =
        static_cast<long long>(number(iniFile, "ConsoleLifeHours", settings.consoleLifeHours, 1, 72));
    settings.adminIdleMinutes =
        static_cast<long long>(number(iniFile, "AdminIdleMinutes", settings.adminIdleMinutes, 1, 1440));
    settings.adminLifeHours = static_cast<long long>(number(iniFile, "AdminLifeHours", settings.adminLifeHours, 1, 72));
    settings.minimumManagerPasswordDigits = static_cast<int>(
        number(iniFile, "MinimumManagerPasswordDigits", settings.minimumManagerPasswordDigits, 1, 20));
    settings.minimumWriterPasswordDigits = static_cast<int>(
        number(iniFile, "MinimumWriterPasswordDigits", settings.minimumWriterPasswordDigits, 1, 20));
    // The lower bound is 0 and not 1 because 0 is a real choice, no lockout at all.
    settings.lockoutFailures = static_cast<int>(number(iniFile, "LockoutFailures", settings.lockoutFailures, 0, 1000));
    settings.lockoutMinutes = static_cast<int>(number(iniFile, "LockoutMinutes", settings.lockoutMinutes, 1, 10080));
    settings.home = iniFile.parent_path();
    settings.certificateFile = siteFile(iniFile, "Certificate", platform::kHostCertificateFile);
    settings.keyFile = siteFile(iniFile, "CertificateKey", platform::kHostKeyFile);
    settings.certificateAuthorityFile = siteFile(iniFile, "CertificateAuthority", platform::kSiteAuthorityFile);
    settings.siteKey = read(iniFile, "SiteKey", "");
    // Checked last, so a wrong number is reported before a missing key. This message names only
    // the section and the key, unlike number(), which quotes the text it read.
    if (settings.siteKey.empty())
        throw std::runtime_error(iniFile.string() + " [" + kSection +
                                 "] has no SiteKey; the component host serves no one without the site's key");
    return settings;
}

// The first two checks return alone, since without a readable pair there is nothing further to
// judge. After that the findings add up, and one certificate can earn several lines. Taking now as
// a parameter makes every comparison use the same instant.
std::vector<std::string> certificateConcerns(const HostSettings &settings, std::chrono::system_clock::time_point now)
{
    const std::string renewal = "kenosetup renew-certificate --home " + quotedPath(settings.home);
    const std::string renew = ": renew it with " + asHostAccount(renewal) + " and restart kenohost";
    const std::string certificate = "the host's certificate " + settings.certificateFile.string();
    const auto certificateText = readText(settings.certificateFile);
    const auto keyText = readText(settings.keyFile);
    // Names the key file only if the certificate was read; when both are unreadable the
    // certificate is the one named.
    if (!certificateText || !keyText)
        return {"cannot read " + (certificateText ? "the host's key " + settings.keyFile.string() : certificate) +
                ": the stations cannot reach the host without them; kenosetup makes them"};
    const auto state = platform::readCertificateState(*certificateText, *keyText);
    if (!state)
        return {"cannot read " + certificate + " or its key " + settings.keyFile.string() + renew};
    std::vector<std::string> concerns;
    if (!state->keyMatches)
        concerns.push_back(certificate + " is not the certificate of the key " + settings.keyFile.string() + renew);
    // A certificate whose end is exactly now already counts as ended, and the else keeps it from
    // also being reported as ending soon. The days left are cut down to whole ones: 59 hours print
    // as 2 days, and anything under 24 hours as 0.
    if (state->notAfter <= now)
        concerns.push_back(certificate + " ended on " + isoDate(state->notAfter) +
                           ": the stations refuse the host" + renew);
    else if (state->notAfter - now < std::chrono::hours(24 * kCertificateWarningDays))
        concerns.push_back(certificate + " ends on " + isoDate(state->notAfter) + ", in " +
                           std::to_string(std::chrono::duration_cast<std::chrono::hours>(state->notAfter - now).count() / 24) +
                           " days; the stations refuse the host from then on" + renew);
    // Made on a machine whose clock ran ahead (or this one's is behind): the stations whose clocks
    // are right refuse the host until it begins.
    if (state->notBefore > now)
        concerns.push_back(certificate + " begins on " + isoDate(state->notBefore) +
                           ": it was made on a machine whose clock was ahead, or this server's clock is behind, and "
                           "the stations refuse the host until then; with this server's clock right" + renew);
    // The stations verify the host against their copy of the site's authority: a certificate
    // another authority made (a site folder's files mixed up) is refused by every one of them.
    if (const auto authority = readText(settings.certificateAuthorityFile)) {
        // An authority file that cannot be opened, or a description that comes back empty, adds no
        // line here; only a certificate positively found to be from another issuer does.
        const auto presented = platform::describeCertificate(*certificateText, *authority, settings.address);
        if (presented && !presented->issuedByAuthority)
            concerns.push_back(certificate + " was not made by the site's certificate authority " +
                               settings.certificateAuthorityFile.string() +
                               ", which the stations verify the host by: they refuse the host" + renew);
    }
    // A host on every address is named by whatever its stations use; one on an address of its
    // own must be named by that address.
    const bool everyAddress = settings.address.empty() || settings.address == "0.0.0.0" || settings.address == "::";
    // The address is compared as text, so it has to appear among the certificate's names in the
    // same spelling as in the settings. This renewal differs from the others by --component-host,
    // which passes the address to the command.
    if (!everyAddress &&
        std::find(state->names.begin(), state->names.end(), settings.address) == state->names.end())
        concerns.push_back(certificate + " does not name " + settings.address +
                           ", where the host serves: stations that reach it by that address refuse it; renew it "
                           "with " + asHostAccount(renewal + " --component-host " + settings.address) +
                           " and restart kenohost");
    return concerns;
}

// Returns one concern at most: not yet begun is tested first, then ended, then ending soon. A
// source that cannot be resolved, has no server or presents no certificate gives an empty list, so
// this check does not stop a start by itself.
std::vector<std::string> databaseCertificateConcerns(const std::string &connectionString,
                                                     std::chrono::system_clock::time_point now)
{
    core::DataSource source;
    try {
        source = core::resolveDataSource(connectionString);
    } catch (const std::exception &) {
        return {}; // the database's own failure says what is wrong with its source
    }
    const auto server = core::databaseServerOf(source);
    if (!server)
        return {};
    // PostgreSQL's request for TLS: the length 8 and the code 80877103, answered 'S'.
    const std::string sslRequest{"\x00\x00\x00\x08\x04\xd2\x16\x2f", 8};
    // PostgreSQL starts TLS inside its own protocol, so the request must be sent and answered
    // before the handshake can begin. The request was built with an explicit length because a
    // plain C string would stop at its first zero byte. Only the validity dates of the result are
    // used below.
    const auto presented = platform::describeCertificate(
        platform::presentedCertificatePem(server->first, server->second, std::chrono::seconds(5), sslRequest, 'S'), "",
        server->first);
    if (!presented)
        return {};
    const std::string certificate = "the database server's certificate (" + server->first + " port " +
                                    std::to_string(server->second) + ")";
    // The folder comes from core::kenoHome() because this function is given no HostSettings; the
    // commands and file paths in the message are all built on it.
    const std::filesystem::path home = core::kenoHome();
    const std::string renew = ": make a new one on the server with " +
                              asHostAccount("kenosetup database-certificate --home " + quotedPath(home) + " --server " +
                                            server->first) +
                              ", install " + quotedPath(home / "tls/postgresql.pem") + " and " +
                              quotedPath(home / "tls/postgresql.key") + " as the cluster's ssl_cert_file and "
                              "ssl_key_file, and restart the cluster (the site guide's renewal of the database "
                              "certificate)";
    if (presented->notBefore > now)
        return {certificate + " begins on " + isoDate(presented->notBefore) +
                ": it was made on a machine whose clock was ahead, or this server's clock is behind, and every "
                "program of the site refuses the database until then; with this server's clock right" + renew};
    if (presented->notAfter <= now)
        return {certificate + " ended on " + isoDate(presented->notAfter) +
                ": every program of the site refuses the database" + renew};
    // Reached only for a certificate that has begun and not ended, so the difference is positive
    // and the day count cannot go below 0.
    if (presented->notAfter - now < std::chrono::hours(24 * kCertificateWarningDays))
        return {certificate + " ends on " + isoDate(presented->notAfter) + ", in " +
                std::to_string(std::chrono::duration_cast<std::chrono::hours>(presented->notAfter - now).count() / 24) +
                " days; every program of the site refuses the database from then on" + renew};
    return {};
}

// The dialect is tested before anything is opened, so a site on another database costs no
// connection. Nothing is caught here, unlike in databaseCertificateConcerns: a source that does
// not resolve or a query that fails reaches the caller.
std::optional<std::string> databaseAccountConcern(const std::string &connectionString)
{
    const core::DataSource source = core::resolveDataSource(connectionString);
    if (source.dialect != core::Dialect::PostgreSQL)
        return std::nullopt;
    // Its own powers first: a superuser is a member of every role.
    platform::Recordset rows = core::DatabaseConnection::open(source)->query(
        "SELECT current_user, r.rolname, r.rolsuper::int FROM pg_roles r "
        "WHERE (r.rolsuper OR r.rolcreaterole) AND pg_has_role(current_user, r.oid, 'MEMBER') "
        "ORDER BY (r.rolname = current_user) DESC, r.rolname LIMIT 1");
    // The query gives at most one row: the account, a role with the power that it is or belongs
    // to, and whether that role is a superuser. Its own role sorts first, then the others by name.
    // An account in two such roles therefore hears of the second only after the first is taken
    // away.
    if (rows.eof())
        return std::nullopt;
    const std::string account = rows.field(std::size_t{0}).text();
    const std::string holder = rows.field(std::size_t{1}).text();
    const bool superuser = rows.field(std::size_t{2}).integer() != 0;
    const std::string site = "the site's database account " + account;
    // A different holder means the power comes through membership, so the remedy is to revoke that
    // role, not to alter the account.
    if (holder != account)
        return site + " is a member of the role " + holder + ", which " +
               (superuser ? "is a superuser" : "may make database roles (CREATEROLE)") + ": taking it (SET ROLE), " +
               account + " may make roles and change the stations' roles and every other role of the server. As "
               "the database's superuser run REVOKE " + core::accountInStatement(holder) + " FROM " +
               core::accountInStatement(account);
    // Tested before CREATEROLE because a superuser may carry both, and taking CREATEROLE away
    // would leave it just as powerful.
    if (superuser)
        return site + " is a superuser of the database server: it may make and change every role, the stations' "
               "roles included. Give the site an account of its own that is not a superuser and owns the site's "
               "tables, as the site guide's \"The database\" makes it";
    // What remains is an account with CREATEROLE of its own: the query lets through only
    // superusers and holders of that right, and the superuser case has returned above.
    return site + " may make database roles (CREATEROLE), and with that change the stations' roles and every other "
           "role of the server that is not a superuser; it needs it only while kenosetup makes the stations' roles. "
           "As the database's superuser run ALTER ROLE " + core::accountInStatement(account) + " NOCREATEROLE, and "
           "give it back only for a run of kenosetup station-roles that makes a role (the site guide's upgrade step)";
}

} // namespace kenohost
