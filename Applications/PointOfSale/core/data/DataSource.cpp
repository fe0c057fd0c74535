#include <core/data/DataSource.h>

#include <core/FileIdentity.h>
#include <core/KenoHome.h>

#include <component/ComError.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace core {

namespace {

constexpr const char *kDefaultBusyTimeoutMs = "10000";

using KeyList = std::vector<std::pair<std::string, std::string>>; // in the order written

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string trim(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

bool sameKey(const std::string &a, const std::string &b)
{
    return lower(a) == lower(b);
}

const std::string *findKey(const KeyList &keys, const std::string &name)
{
    for (const auto &[key, value] : keys)
        if (sameKey(key, name))
            return &value;
    return nullptr;
}

void setKey(KeyList &keys, const std::string &name, const std::string &value)
{
    for (auto &[key, existing] : keys)
        if (sameKey(key, name)) {
            existing = value;
            return;
        }
    keys.emplace_back(name, value);
}

// "A=1;B={x;y};C=2" as ODBC writes connection strings: braces protect a value holding ';'.
KeyList parseConnectionString(const std::string &text)
{
    KeyList keys;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto eq = text.find('=', pos);
        if (eq == std::string::npos)
            break;
        std::string key = trim(text.substr(pos, eq - pos));
        std::size_t valueStart = eq + 1;
        while (valueStart < text.size() && text[valueStart] == ' ')
            ++valueStart;
        std::string value;
        if (valueStart < text.size() && text[valueStart] == '{') {
            std::size_t i = valueStart + 1;
            for (; i < text.size(); ++i) {
                if (text[i] == '}') {
                    if (i + 1 < text.size() && text[i + 1] == '}') {
                        value += '}';
                        ++i;
                        continue;
                    }
                    break;
                }
                value += text[i];
            }
            pos = text.find(';', i);
        } else {
            const auto semi = text.find(';', valueStart);
            value = trim(text.substr(valueStart, semi == std::string::npos ? std::string::npos
                                                                             : semi - valueStart));
            pos = semi;
        }
        if (!key.empty())
            keys.emplace_back(std::move(key), std::move(value));
        if (pos == std::string::npos)
            break;
        ++pos;
    }
    return keys;
}

std::string quoteValue(const std::string &value)
{
    const bool needsBraces = value.find_first_of(";{}=") != std::string::npos
        || (!value.empty() && (value.front() == ' ' || value.back() == ' '));
    if (!needsBraces)
        return value;
    std::string quoted = "{";
    for (char c : value) {
        quoted += c;
        if (c == '}')
            quoted += '}';
    }
    return quoted + "}";
}

std::string buildConnectionString(const KeyList &keys)
{
    std::string text;
    for (const auto &[key, value] : keys) {
        if (!text.empty())
            text += ';';
        // The driver name always goes in braces: "PostgreSQL Unicode" holds a blank.
        text += key + "=" + (sameKey(key, "Driver") ? "{" + value + "}" : quoteValue(value));
    }
    return text;
}

// A data source that cannot be read is the site's set-up, not the network: the text says what is
// missing and where, so that whoever sees it knows which file to put back or mend.
[[noreturn]] void sourceFault(const std::string &text)
{
    throw platform::ComError(kErrorFail, kDataSourceErrorSource, text);
}

[[noreturn]] void sourceNotFound(const std::string &name)
{
    const std::filesystem::path given(name);
    if (given.is_absolute())
        sourceFault("The data-source file " + name + " does not exist (nor " + name + ".dsn).");
    sourceFault("There is no data-source file " + name + " (nor " + name + ".dsn, in any case) in the folder "
                + dataSourceFolder().string() + ".");
}

bool isRegularFile(const std::filesystem::path &path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// Windows looked data-source names up without regard to case, and sites and callers spell the
// same file "KENO.DSN", "keno.DSN" or "KENO": accept all of them.
std::filesystem::path findDataSourceFile(const std::string &name)
{
    std::filesystem::path given(name);
    if (given.is_absolute()) {
        if (isRegularFile(given))
            return given;
        if (isRegularFile(name + ".dsn"))
            return name + ".dsn";
        sourceNotFound(name);
    }
    const auto folder = dataSourceFolder();
    for (const auto &candidate : {name, name + ".dsn"})
        if (isRegularFile(folder / candidate))
            return folder / candidate;
    const auto wanted = lower(name);
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(folder, ec)) {
        const auto entryName = lower(entry.path().filename().string());
        if ((entryName == wanted || entryName == wanted + ".dsn") && isRegularFile(entry.path()))
            return entry.path();
    }
    sourceNotFound(name);
}

KeyList readOdbcSection(const std::filesystem::path &path)
{
    std::ifstream in(path);
    if (!in)
        sourceFault("The data-source file " + path.string() + " cannot be read.");
    KeyList keys;
    bool inOdbc = false;
    std::string line;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line.front() == '[') {
            const auto close = line.find(']');
            inOdbc = sameKey(trim(line.substr(1, close == std::string::npos ? std::string::npos
                                                                                : close - 1)),
                             "ODBC");
            continue;
        }
        const auto eq = line.find('=');
        if (!inOdbc || eq == std::string::npos)
            continue;
        setKey(keys, trim(line.substr(0, eq)), trim(line.substr(eq + 1)));
    }
    return keys;
}

std::string quotedValue(const std::string &value)
{
    std::string quoted = "'";
    for (char c : value) {
        if (c == '\\' || c == '\'')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "'";
}

// The data source's keys as libpq takes them, by the names the PostgreSQL ODBC driver reads. The
// connection is always TLS, and the server must show a certificate the site's root certificate
// signed that names it as the data source does: the root certificate SSLrootcert names (a relative
// path is one in the site folder, so that a station's copy names its own), by default the site's
// authority beside BallBoard.ini. A data source cannot ask for less.
// A bound in seconds the data source sets (0 to a day), else the fallback.
long secondsKey(const KeyList &keys, const char *key, long fallback)
{
    const auto *value = findKey(keys, key);
    if (!value || value->empty())
        return fallback;
    char *end = nullptr;
    const long given = std::strtol(value->c_str(), &end, 10);
    return end != value->c_str() && *end == '\0' && given >= 0 && given <= 86400 ? given : fallback;
}

std::string serverConnectionInfo(const KeyList &keys)
{
    static const std::pair<const char *, const char *> kNames[] = {
        {"Servername", "host"}, {"Server", "host"}, {"Port", "port"}, {"Database", "dbname"},
        {"Username", "user"}, {"UID", "user"}, {"User", "user"}, {"Password", "password"}, {"PWD", "password"}};
    std::string info = "connect_timeout=15";
    std::set<std::string_view> given; // the first of a keyword's names that has a value holds
    for (const auto &[odbcName, pqName] : kNames) {
        const auto *value = findKey(keys, odbcName);
        if (!value || value->empty() || !given.insert(pqName).second)
            continue;
        info += std::string(" ") + pqName + "=" + quotedValue(*value);
    }
    // No session of the site's holds a transaction, or its link, for long: a host that died with its
    // link silent (a power cut, a partition) would otherwise hold the location's lock until
    // PostgreSQL's own keepalive gave up, two hours on. The keys of the data source set the bounds.
    const auto seconds = [&](const char *key, long fallback) { return secondsKey(keys, key, fallback); };
    const long silentLink = seconds("TcpUserTimeoutSeconds", 30);
    info += " keepalives=1 keepalives_idle=" + std::to_string(std::max(1L, silentLink / 3)) +
            " keepalives_interval=" + std::to_string(std::max(1L, silentLink / 9)) + " keepalives_count=3" +
            " tcp_user_timeout=" + std::to_string(silentLink * 1000);
    info += " options=" + quotedValue("-c idle_in_transaction_session_timeout=" +
                                      std::to_string(seconds("IdleInTransactionSeconds", kDefaultIdleInTransactionSeconds) * 1000) +
                                      " -c statement_timeout=" + std::to_string(seconds("StatementSeconds", 900) * 1000));
    const auto *root = findKey(keys, "SSLrootcert");
    const std::filesystem::path rootCertificate = root && !root->empty() ? *root : std::string(kSiteRootCertificate);
    info += " sslmode='verify-full' sslrootcert=" +
            quotedValue((rootCertificate.is_absolute() ? rootCertificate : kenoHome() / rootCertificate).string());
    return info;
}

Dialect dialectOfDriver(const std::string &driver)
{
    // Every site runs one of the two engines; anything that is not SQLite is the server engine.
    return lower(driver).find("sqlite") != std::string::npos ? Dialect::SQLite
                                                              : Dialect::PostgreSQL;
}

} // namespace

std::filesystem::path dataSourceFolder()
{
    if (const char *dir = std::getenv("KENO_DSN_DIR"); dir && *dir)
        return dir;
    return kenoHome() / "dsn";
}

namespace {

// Reads what connectionString names. A file it read is given back with its identity as it was
// before the read, so a change during the read is seen at the next call.
DataSource resolveUncached(const std::string &connectionString, std::filesystem::path &file,
                           std::optional<FileIdentity> &identity);

} // namespace

// Every statement asks for its data source, so the answer is kept per connection string and folder.
// A kept answer stands while the file it was read from is the same file, unchanged: one stat a
// statement instead of looking the name up and reading the file again. A station that switches
// environments by copying another file over its own is on the new database at its next statement.
// The stat is made outside the lock: a server's workers all ask at once, and a lock held over a
// system call would make each of them wait for the others' in turn.
DataSource resolveDataSource(const std::string &connectionString)
{
    struct Entry {
        DataSource source;
        std::filesystem::path file; // empty when the string named no file
        FileIdentity identity;
    };
    constexpr std::size_t kMaxEntries = 64;
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const Entry>> cache;

    // The folder as the environment names it (dataSourceFolder without building a path).
    const char *dsnDir = std::getenv("KENO_DSN_DIR");
    const char *home = std::getenv("KENO_HOME");
    std::string key = dsnDir && *dsnDir ? std::string("dsn:") + dsnDir : std::string("home:") + (home ? home : "");
    key += '\0';
    key += connectionString;
    std::shared_ptr<const Entry> kept;
    {
        std::lock_guard lock(mutex);
        if (const auto it = cache.find(key); it != cache.end())
            kept = it->second;
    }
    if (kept) {
        if (kept->file.empty())
            return kept->source;
        if (const auto identity = fileIdentity(kept->file); identity && *identity == kept->identity)
            return kept->source;
        std::lock_guard lock(mutex);
        if (const auto it = cache.find(key); it != cache.end() && it->second == kept)
            cache.erase(it);
    }
    std::filesystem::path file;
    std::optional<FileIdentity> identity;
    DataSource source = resolveUncached(connectionString, file, identity);
    if (!file.empty() && (!identity || !identity->settled()))
        return source; // gone, or changed a moment ago: look it up afresh next time
    auto entry = std::make_shared<const Entry>(Entry{source, file, identity.value_or(FileIdentity{})});
    std::lock_guard lock(mutex);
    if (cache.size() >= kMaxEntries)
        cache.clear();
    cache.insert_or_assign(std::move(key), std::move(entry));
    return source;
}

namespace {

DataSource resolveUncached(const std::string &connectionString, std::filesystem::path &file,
                           std::optional<FileIdentity> &identity)
{
    KeyList given = parseConnectionString(connectionString);
    KeyList keys;
    DataSource source;
    if (const auto *fileDsn = findKey(given, "FILEDSN")) {
        if (fileDsn->empty())
            sourceFault("The connection string names no data-source file (FILEDSN is empty).");
        file = findDataSourceFile(*fileDsn);
        identity = fileIdentity(file);
        keys = readOdbcSection(file);
        source.displayName = file.filename().string();
        // Keys written in the connection string itself win over the file's, as ODBC has it.
        for (const auto &[key, value] : given)
            if (!sameKey(key, "FILEDSN") && !sameKey(key, "SAVEFILE"))
                setKey(keys, key, value);
    } else {
        keys = given;
        const auto *dsn = findKey(keys, "DSN");
        source.displayName = dsn ? *dsn : "connection";
    }

    const auto *driver = findKey(keys, "Driver");
    if (!driver && !findKey(keys, "DSN"))
        sourceFault(file.empty() ? "The connection string names no Driver."
                                 : "The data-source file " + file.string() + " names no Driver in its [ODBC] section.");
    source.dialect = dialectOfDriver(driver ? *driver : "");

    if (source.dialect == Dialect::SQLite) {
        // A relative database path in a data-source file belongs beside that file, not in
        // whatever folder the program was started from.
        if (const auto *database = findKey(keys, "Database");
            database && !file.empty() && !database->empty()
            && std::filesystem::path(*database).is_relative())
            setKey(keys, "Database", (file.parent_path() / *database).string());
        // Several programs share the file: without a busy timeout a second writer fails at once
        // with "database is locked", and without WAL readers block the writer.
        const auto *timeout = findKey(keys, "Timeout");
        if (!timeout || std::atol(timeout->c_str()) <= 0)
            setKey(keys, "Timeout", kDefaultBusyTimeoutMs);
        setKey(keys, "JournalMode", "WAL");
        if (const auto *database = findKey(keys, "Database"))
            source.databaseFile = *database;
        source.busyTimeoutMs = std::atol(findKey(keys, "Timeout")->c_str());
    }

    source.connectionString = buildConnectionString(keys);
    source.key = source.connectionString;
    if (source.dialect == Dialect::PostgreSQL) {
        source.serverConnectionInfo = serverConnectionInfo(keys);
        source.idleInTransactionSeconds = secondsKey(keys, "IdleInTransactionSeconds", kDefaultIdleInTransactionSeconds);
        const auto *protocol = findKey(keys, "Protocol");
        source.statementSavepoints = !protocol || protocol->empty() || protocol->back() == '2';
        // The driver's "level of rollback on errors" rides on its protocol keyword: 7.4-2 (its
        // default) sends a SAVEPOINT before every statement of a transaction, 7.4-0 nothing.
        setKey(keys, "Protocol", "7.4-0");
        source.connectionStringWithoutSavepoints = buildConnectionString(keys);
    }
    return source;
}

} // namespace

std::string accountInStatement(const std::string &name)
{
    bool plain = !name.empty() && !std::isdigit(static_cast<unsigned char>(name[0]));
    for (const unsigned char c : name)
        plain = plain && (std::islower(c) || std::isdigit(c) || c == '_');
    if (plain)
        return name;
    std::string quoted = "\"";
    for (const char c : name)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

} // namespace core
