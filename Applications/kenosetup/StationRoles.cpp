#include "StationRoles.h"

#include "PrivateFile.h"
#include "SetupError.h"
#include "SetupTrail.h"
#include "SiteDatabase.h"
#include "SiteSecrets.h"

#include <component/Recordset.h>
#include <core/data/DataSource.h>

#include <libpq-fe.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace kenosetup {

namespace {

// Which kinds of station a right is given to.
enum : unsigned { kWriter = 1, kMaster = 2, kBoard = 4 };
// The writer stations and the master station both run the station program with its game manager
// console (administration, pay tables, reports, the board's content), which any station opens.
constexpr unsigned kDrawhall = kWriter | kMaster;
constexpr unsigned kEvery = kWriter | kMaster | kBoard;

unsigned kindBit(StationKind kind)
{
    switch (kind) {
    case StationKind::Writer:
        return kWriter;
    case StationKind::Master:
        return kMaster;
    case StationKind::Board:
        return kBoard;
    }
    return 0;
}

struct TableRight {
    const char *table;
    const char *privilege; // as GRANT takes it: "SELECT", "UPDATE (TerminalNum)", "INSERT, DELETE"
    unsigned kinds;
};

// What each kind of station reads: what its screens show. A writer station's account screens
// read the accounts without their password hashes, which only kenohost checks. No station reads
// kenohost's own tables (the call journal keno_call_outcome, the reserved ticket numbers
// keno_ticket_number_block, the restores keno_database_restore, the archive's removals
// keno_archive_removed, the day end's steps keno_day_end_step and archived tickets
// keno_archive_day_ticket), the day end's working tables
// (keno_*_temp) or the customer register (keno_customer), which no screen opens. A table added to
// the schema is no station's until it is named here.
constexpr TableRight kStationReads[] = {
    {"keno_trans_log", "SELECT", kEvery},
    {"keno_archived_trans", "SELECT", kDrawhall},
    {"keno_game_config", "SELECT", kEvery},
    {"keno_terminal_config", "SELECT", kEvery},
    {"keno_shift", "SELECT", kEvery},
    {"keno_ball_draw", "SELECT", kEvery},
    {"keno_ball_draw_hist", "SELECT", kDrawhall},
    {"keno_ball_frequency", "SELECT", kDrawhall},
    {"KENO_BDRAWPARAM2", "SELECT", kEvery},
    {"keno_writer",
     "SELECT (LogId, FirstName, MiddleInit, LastName, UserName, SecurityLevel, Active, GameLocation, TerminalNum)",
     kDrawhall},
    {"keno_wager_type", "SELECT", kDrawhall},
    {"keno_pay_table", "SELECT", kDrawhall},
    {"keno_parent", "SELECT", kDrawhall},
    {"keno_original_group", "SELECT", kDrawhall},
    {"keno_ways_played", "SELECT", kDrawhall},
    {"keno_child", "SELECT", kDrawhall},
    {"keno_parent_archive", "SELECT", kDrawhall},
    {"keno_original_group_archive", "SELECT", kDrawhall},
    {"keno_ways_played_archive", "SELECT", kDrawhall},
    {"keno_child_archive", "SELECT", kDrawhall},
    {"keno_parent_saved", "SELECT", kDrawhall},
    {"keno_original_group_saved", "SELECT", kDrawhall},
    {"keno_ways_played_saved", "SELECT", kDrawhall},
    {"keno_big_wins", "SELECT", kDrawhall},
    {"Keno_RolledUp_DailyWagers", "SELECT", kDrawhall},
    {"keno_ExpectedReturn", "SELECT", kDrawhall},
    {"keno_vcr", "SELECT", kEvery},
    {"KENO_SENT_DATA", "SELECT", kEvery},
    {"Keno_Desktop_Config", "SELECT", kEvery},
    // Without its 'PASSWORD' row, the Admin Shell's hash, which kenohost checks (kStationRowRules).
    {"KENO_CTRL", "SELECT", kEvery},
    {"keno_type", "SELECT", kDrawhall},
    {"keno_terminal_type", "SELECT", kDrawhall},
    {"keno_progressive_percentages", "SELECT", kDrawhall},
    {"Ball_BoardProperties", "SELECT", kEvery},
    {"keno_Images", "SELECT", kEvery},
    {"keno_Marquee", "SELECT", kEvery},
    {"keno_terminal_location", "SELECT", kDrawhall},
};

// THE STATIONS' OWN WRITES: every row a station program still writes itself rather than through a
// kenohost member, and nothing else. Each line goes once its write has moved behind a member of
// kenohost; a line is never added for a new screen (its write belongs in kenohost). Left out on
// purpose, though a station program still tries them: the accounts (keno_writer's rows and their
// password hashes), which kenohost alone may write. KENO_CTRL is held to the rows of
// kStationRowRules besides.
constexpr TableRight kStationWrites[] = {
    // The log of board messages sent and received. (Log-ons, log-offs and password changes with their
    // rows, accounts, station rows, the options, the wagering switch, pay tables, wager types, the
    // daily wagers' roll-up the reports and the drawer settlement print, the master's games, their
    // draws, their log rows and the engine state, the big wins, the ball frequency report's table and
    // the VCR flags are written by kenohost alone.)
    {"KENO_SENT_DATA", "INSERT", kEvery},
};

// Rows of a table a station may write, where a right on the whole table would give it more: the
// log's sales, payments and drawer moves, the Admin Shell's password; and the rows a station may
// read of a table it reads, where one row of it is not for stations. A table without a SELECT rule is
// read whole by every station role that may read it. The owner (kenohost) passes no row rule.
struct RowRule {
    const char *table;
    const char *policy;
    const char *command; // SELECT, INSERT, UPDATE
    unsigned kinds;
    const char *rows;    // USING, for a SELECT or an UPDATE
    const char *written; // WITH CHECK, for an INSERT or an UPDATE
};

constexpr RowRule kStationRowRules[] = {
    // The Admin Shell's hash is checked by kenohost: no station reads it, and none can try
    // passwords against it away from the server's count of wrong ones.
    {"KENO_CTRL", "keno_station_reads", "SELECT", kEvery, "Name IS DISTINCT FROM 'PASSWORD'", nullptr},
};

// The policy that lets every station role read a table with row rules whole.
constexpr const char *kReadPolicy = "keno_station_reads";

std::string quotedIdentifier(const std::string &name)
{
    std::string quoted = "\"";
    for (const char c : name)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string quotedLiteral(const std::string &text)
{
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
}

// The password as the server keeps it (SCRAM-SHA-256), made here by the server's own client library,
// as psql's \password does: the password itself never reaches the server, its statements or its log.
std::string passwordVerifier(const std::string &password, const std::string &role)
{
    // A connection object that never connects (its options are refused at once): the library takes
    // it for its error text only when the method is given.
    const std::unique_ptr<PGconn, void (*)(PGconn *)> unused(PQconnectStart("keno_no_connection=1"), PQfinish);
    char *made = unused ? PQencryptPasswordConn(unused.get(), password.c_str(), role.c_str(), "scram-sha-256")
                        : nullptr;
    if (!made)
        throw SetupError("the password of the database role " + role + " could not be made ready for the server.");
    std::string verifier = made;
    PQfreemem(made);
    return verifier;
}

// The database's text of a refused statement, without the statement (it may hold a password's
// verifier).
[[noreturn]] void refusedWithoutStatement(const SetupError &error, const std::string &what)
{
    std::string text = error.what();
    if (const auto in = text.find("\nin: "); in != std::string::npos)
        text.erase(in);
    throw SetupError(what + ": " + text);
}

// A role of the station's name may hold nothing but its log-on: no power of its own, no membership
// of another role (whose rights it would take), no object of the site.
void refuseMightyRole(SiteDatabase &db, const std::string &role)
{
    platform::Recordset rows = db.query(
        "SELECT (r.rolsuper OR r.rolcreaterole OR r.rolcreatedb OR r.rolreplication OR r.rolbypassrls)::int, "
        "(SELECT count(*) FROM pg_auth_members m WHERE m.member = r.oid), "
        "(SELECT count(*) FROM pg_class c WHERE c.relowner = r.oid) FROM pg_roles r WHERE r.rolname = ?",
        {role});
    if (rows.eof())
        return;
    if (rows.field(std::size_t{0}).integer() != 0 || rows.field(std::size_t{1}).integer() != 0
        || rows.field(std::size_t{2}).integer() != 0)
        throw SetupError("the database role " + role + " exists and may do more than a station may (it has a power "
                         "of its own, is a member of another role or owns tables): a station's role must hold "
                         "its log-on alone. Drop it or take those rights back, as the database's superuser. "
                         "Nothing was changed.");
}

bool roleExists(SiteDatabase &db, const std::string &role)
{
    return !db.query("SELECT 1 FROM pg_roles WHERE rolname = ?", {role}).eof();
}

// Making a role, or giving one a new password, needs the right to make roles, which a site takes
// back from its account once the roles are made: with it the account could change every other
// role of the server that is not a superuser. Refused before anything is changed, with what to do.
void refuseWithoutRoleMaking(SiteDatabase &db, const fs::path &home, const std::string &database)
{
    std::string needed;
    for (const StationKind kind : kStationKinds) {
        const std::string role = stationRoleName(database, kind);
        if (!roleExists(db, role))
            needed = "made";
        else if (!fs::exists(stationDataSourceFile(home, kind)))
            needed = "given a new password (its data-source file " + stationDataSourceFile(home, kind).string() +
                     " is missing)";
        if (!needed.empty()) {
            needed = "the stations' role " + role + " is to be " + needed;
            break;
        }
    }
    if (needed.empty())
        return;
    platform::Recordset account = db.query(
        "SELECT current_user, (r.rolsuper OR r.rolcreaterole)::int FROM pg_roles r WHERE r.rolname = current_user");
    if (account.field(std::size_t{1}).integer() != 0)
        return;
    const std::string name = core::accountInStatement(account.field(std::size_t{0}).text());
    throw SetupError(needed + ", which needs the right to make roles (CREATEROLE), and the site's database account " +
                     account.field(std::size_t{0}).text() + " does not hold it. As the database's superuser give it for "
                     "this run, ALTER ROLE " + name + " CREATEROLE, run this command again, and take it back after, "
                     "ALTER ROLE " + name + " NOCREATEROLE (the site guide's upgrade step). Nothing was changed.");
}

void grantRights(SiteDatabase &db, const std::string &schema, const std::string &role, unsigned kind)
{
    const std::string grantee = quotedIdentifier(role);
    // Whatever the role held before (an earlier version's lists) goes first: the lists are the
    // whole of it.
    db.exec("REVOKE ALL ON ALL TABLES IN SCHEMA " + quotedIdentifier(schema) + " FROM " + grantee);
    db.exec("REVOKE ALL ON ALL SEQUENCES IN SCHEMA " + quotedIdentifier(schema) + " FROM " + grantee);
    for (const std::span<const TableRight> list : {std::span<const TableRight>(kStationReads),
                                                   std::span<const TableRight>(kStationWrites)})
        for (const TableRight &right : list)
            if (right.kinds & kind)
                db.exec(std::string("GRANT ") + right.privilege + " ON " + right.table + " TO " + grantee);
}

std::string lowered(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

void applyRowRules(SiteDatabase &db, const std::string &database, const std::string &schema)
{
    const auto rolesOf = [&](unsigned kinds) {
        std::string roles;
        for (const StationKind kind : kStationKinds)
            if (kinds & kindBit(kind))
                roles += (roles.empty() ? "" : ", ") + quotedIdentifier(stationRoleName(database, kind));
        return roles;
    };
    std::vector<std::string> tables;
    for (const RowRule &rule : kStationRowRules) {
        bool known = false;
        for (const std::string &table : tables)
            known = known || table == rule.table;
        if (!known)
            tables.emplace_back(rule.table);
    }
    // An earlier version's row rules go first, as its grants do: the lists are the whole of it. A
    // rule left behind would widen what its command lets a role write, and a table left holding rows
    // back with its read rule gone would show its stations nothing.
    const auto listed = [&](const std::string &table) {
        for (const std::string &known : tables)
            if (lowered(known) == table)
                return true;
        return false;
    };
    for (platform::Recordset earlier = db.query(
             "SELECT tablename, policyname FROM pg_policies WHERE schemaname = ? AND policyname LIKE 'keno\\_%'",
             {schema});
         !earlier.eof(); earlier.MoveNext())
        db.exec("DROP POLICY " + quotedIdentifier(earlier.field(std::size_t{1}).text()) + " ON " +
                quotedIdentifier(schema) + "." + quotedIdentifier(earlier.field(std::size_t{0}).text()));
    for (platform::Recordset held = db.query(
             "SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
             "WHERE n.nspname = ? AND c.relkind = 'r' AND c.relrowsecurity",
             {schema});
         !held.eof(); held.MoveNext())
        if (!listed(held.field(std::size_t{0}).text()))
            db.exec("ALTER TABLE " + quotedIdentifier(schema) + "." + quotedIdentifier(held.field(std::size_t{0}).text()) +
                    " DISABLE ROW LEVEL SECURITY");
    for (const std::string &table : tables) {
        // Rows are held back only from roles that are not the table's owner: kenohost, the day end
        // and the archive, which work as the owner, pass no rule.
        db.exec("ALTER TABLE " + table + " ENABLE ROW LEVEL SECURITY");
        db.exec(std::string("DROP POLICY IF EXISTS ") + kReadPolicy + " ON " + table);
        bool readsHeld = false;
        for (const RowRule &rule : kStationRowRules)
            readsHeld = readsHeld || (rule.table == table && std::string(rule.command) == "SELECT");
        if (!readsHeld)
            db.exec(std::string("CREATE POLICY ") + kReadPolicy + " ON " + table + " FOR SELECT TO " +
                    rolesOf(kEvery) + " USING (true)");
    }
    for (const RowRule &rule : kStationRowRules) {
        db.exec(std::string("DROP POLICY IF EXISTS ") + rule.policy + " ON " + rule.table);
        std::string statement = std::string("CREATE POLICY ") + rule.policy + " ON " + rule.table + " FOR "
            + rule.command + " TO " + rolesOf(rule.kinds);
        if (rule.rows)
            statement += std::string(" USING (") + rule.rows + ")";
        if (rule.written)
            statement += std::string(" WITH CHECK (") + rule.written + ")";
        db.exec(statement);
    }
}

// A station role's password: 48 hex digits, characters a data-source line keeps as they are.
constexpr std::size_t kPasswordBytes = 24;

// PostgreSQL keeps at most this many bytes of a name and cuts a longer one short without a word.
constexpr std::size_t kLongestRoleName = 63;

} // namespace

const char *stationKindName(StationKind kind)
{
    switch (kind) {
    case StationKind::Writer:
        return "writer";
    case StationKind::Master:
        return "master";
    case StationKind::Board:
        return "board";
    }
    return "";
}

std::string stationRoleName(const std::string &database, StationKind kind)
{
    return database + "_" + stationKindName(kind);
}

fs::path stationDataSourceFile(const fs::path &home, StationKind kind)
{
    return home / "dsn" / "stations" / stationKindName(kind) / "KENO.DSN";
}

std::string stationDataSourceText(const std::string &siteDataSourceText, const std::string &role,
                                  const std::string &password)
{
    std::istringstream lines(siteDataSourceText);
    std::string text;
    for (std::string line; std::getline(lines, line);) {
        const std::string key = lowered(line.substr(0, line.find('=')));
        if (line.find('=') != std::string::npos
            && (key == "username" || key == "uid" || key == "user" || key == "password" || key == "pwd"))
            continue;
        text += line + "\n";
    }
    return text + "Username=" + role + "\nPassword=" + password + "\n";
}

std::vector<fs::path> giveStationRoles(SiteDatabase &db, const fs::path &home, const std::string &siteDataSourceText,
                                       SetupTrail &trail)
{
    // The row rules are dropped before they are made again, and PostgreSQL's notice of each that was
    // already gone ("does not exist, skipping") would only alarm whoever runs this.
    db.exec("SET LOCAL client_min_messages = warning");
    platform::Recordset names = db.query("SELECT current_database(), current_schema()");
    const std::string database = names.field(std::size_t{0}).text();
    const std::string schema = names.field(std::size_t{1}).text();
    for (const StationKind kind : kStationKinds)
        if (stationRoleName(database, kind).size() > kLongestRoleName)
            throw SetupError("the database's name " + database + " is too long to name its stations' roles after it ("
                             + stationRoleName(database, kind) + " is longer than "
                             + std::to_string(kLongestRoleName) + " characters). Nothing was changed.");
    for (const StationKind kind : kStationKinds)
        refuseMightyRole(db, stationRoleName(database, kind));
    refuseWithoutRoleMaking(db, home, database);

    std::vector<fs::path> written;
    for (const StationKind kind : kStationKinds) {
        const std::string role = stationRoleName(database, kind);
        const fs::path file = stationDataSourceFile(home, kind);
        const bool exists = roleExists(db, role);
        if (exists && fs::exists(file)) {
            grantRights(db, schema, role, kindBit(kind));
            continue;
        }
        const std::string password = randomHex(kPasswordBytes);
        try {
            db.exec(std::string(exists ? "ALTER" : "CREATE") + " ROLE " + quotedIdentifier(role)
                    + " LOGIN PASSWORD " + quotedLiteral(passwordVerifier(password, role)));
        } catch (const SetupError &error) {
            refusedWithoutStatement(error, "the database role " + role + " could not be " + (exists ? "given" : "made with")
                                               + " its password (the site's account needs the right to make roles, "
                                                 "CREATEROLE)");
        }
        grantRights(db, schema, role, kindBit(kind));

        for (const fs::path &folder : {home / "dsn" / "stations", file.parent_path()}) {
            std::error_code error;
            if (fs::create_directory(folder, error)) {
                trail.made(folder);
                fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
            } else if (error) {
                throw SetupError("cannot create " + folder.string() + ": " + error.message());
            }
        }
        fs::remove(file);
        trail.made(file);
        writePrivateFile(file, stationDataSourceText(siteDataSourceText, role, password));
        written.push_back(file);
    }
    applyRowRules(db, database, schema);
    return written;
}

namespace {

std::string trimmed(const std::string &text)
{
    const auto first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string joined(const std::set<std::string> &items)
{
    std::string text;
    for (const std::string &item : items)
        text += (text.empty() ? "" : ", ") + item;
    return text;
}

// The rights on tables the lists give a kind, each "PRIVILEGE on table" as the catalogue names it
// (lower case), and the tables it reads some columns of.
void listedRights(unsigned kind, std::set<std::string> &whole, std::set<std::string> &columns)
{
    for (const std::span<const TableRight> list : {std::span<const TableRight>(kStationReads),
                                                   std::span<const TableRight>(kStationWrites)})
        for (const TableRight &right : list) {
            if (!(right.kinds & kind))
                continue;
            const std::string privileges = right.privilege;
            if (privileges.find('(') != std::string::npos) {
                columns.insert(lowered(right.table));
                continue;
            }
            std::istringstream each(privileges);
            for (std::string privilege; std::getline(each, privilege, ',');)
                whole.insert(trimmed(privilege) + " on " + lowered(right.table));
        }
}

} // namespace

std::vector<std::string> stationRoleLacks(SiteDatabase &db, const fs::path &home)
{
    platform::Recordset names = db.query("SELECT current_database(), current_schema()");
    const std::string database = names.field(std::size_t{0}).text();
    const std::string schema = names.field(std::size_t{1}).text();
    const std::string mend = "kenosetup station-roles --home " + home.string();
    const std::string withCreateRole = ": " + mend + ", with CREATEROLE given to the site's account for the run "
                                       "(the site guide's upgrade step), and copy the data-source file it names "
                                       "into each station of the kind.";
    std::vector<std::string> lines;
    for (const StationKind kind : kStationKinds) {
        const std::string role = stationRoleName(database, kind);
        const std::string kindName = stationKindName(kind);
        if (!roleExists(db, role)) {
            lines.push_back("the " + kindName + " stations' database role " + role +
                            " is missing: they log on with the site's account, which may do everything" +
                            withCreateRole);
            continue;
        }
        if (!fs::exists(stationDataSourceFile(home, kind)))
            lines.push_back("the data-source file of the " + kindName + " stations' role " + role + ", " +
                            stationDataSourceFile(home, kind).string() + ", is missing" + withCreateRole);
        std::set<std::string> expected;
        std::set<std::string> columnReads;
        listedRights(kindBit(kind), expected, columnReads);
        std::set<std::string> held;
        for (platform::Recordset rows = db.query(
                 "SELECT lower(c.relname), a.privilege_type FROM pg_class c JOIN pg_namespace n ON n.oid = "
                 "c.relnamespace, aclexplode(c.relacl) a WHERE n.nspname = ? AND a.grantee = "
                 "(SELECT oid FROM pg_roles WHERE rolname = ?)",
                 {schema, role});
             !rows.eof(); rows.MoveNext())
            held.insert(rows.field(std::size_t{1}).text() + " on " + rows.field(std::size_t{0}).text());
        std::set<std::string> lacking;
        std::set<std::string> beyond;
        for (const std::string &right : expected)
            if (!held.count(right))
                lacking.insert(right);
        for (const std::string &right : held)
            if (!expected.count(right))
                beyond.insert(right);
        for (const std::string &table : columnReads)
            if (db.query("SELECT has_any_column_privilege(CAST(? AS name), CAST(? AS text), 'SELECT')::int",
                         {role, quotedIdentifier(schema) + "." + quotedIdentifier(table)})
                    .field(std::size_t{0})
                    .integer() == 0)
                lacking.insert("SELECT (some columns) on " + table);
        if (lacking.empty() && beyond.empty())
            continue;
        std::string line = "the " + kindName + " stations' database role " + role + " does not hold this version's rights:";
        if (!lacking.empty())
            line += " it lacks " + joined(lacking) + (beyond.empty() ? "" : ";");
        if (!beyond.empty())
            line += " it holds " + joined(beyond) + ", which this version gives no " + kindName + " station";
        lines.push_back(line + ": " + mend + ".");
    }

    // The row rules, as applyRowRules makes them: the policies of the lists, and row-level security
    // on their tables alone.
    std::set<std::string> expected;
    std::set<std::string> tables;
    for (const RowRule &rule : kStationRowRules) {
        tables.insert(lowered(rule.table));
        expected.insert(std::string(rule.policy) + " on " + lowered(rule.table));
    }
    for (const std::string &table : tables) {
        bool readsHeld = false;
        for (const RowRule &rule : kStationRowRules)
            readsHeld = readsHeld || (lowered(rule.table) == table && std::string(rule.command) == "SELECT");
        if (!readsHeld)
            expected.insert(std::string(kReadPolicy) + " on " + table);
    }
    std::set<std::string> held;
    for (platform::Recordset rows = db.query("SELECT policyname, lower(tablename) FROM pg_policies WHERE schemaname = ? "
                                             "AND policyname LIKE 'keno\\_%'",
                                             {schema});
         !rows.eof(); rows.MoveNext())
        held.insert(rows.field(std::size_t{0}).text() + " on " + rows.field(std::size_t{1}).text());
    std::set<std::string> rowRulesDiffer;
    for (const std::string &rule : expected)
        if (!held.count(rule))
            rowRulesDiffer.insert(rule + " missing");
    for (const std::string &rule : held)
        if (!expected.count(rule))
            rowRulesDiffer.insert(rule + " left from an earlier version");
    for (platform::Recordset rows = db.query(
             "SELECT lower(c.relname), c.relrowsecurity::int FROM pg_class c JOIN pg_namespace n ON n.oid = "
             "c.relnamespace WHERE n.nspname = ? AND c.relkind = 'r'",
             {schema});
         !rows.eof(); rows.MoveNext()) {
        const std::string table = rows.field(std::size_t{0}).text();
        const bool secured = rows.field(std::size_t{1}).integer() != 0;
        if (secured != (tables.count(table) != 0))
            rowRulesDiffer.insert(secured ? "row-level security left on " + table : "row-level security off on " + table);
    }
    if (!rowRulesDiffer.empty())
        lines.push_back("the stations' row rules are not this version's (" + joined(rowRulesDiffer) + "): " + mend +
                        ".");
    return lines;
}

} // namespace kenosetup
