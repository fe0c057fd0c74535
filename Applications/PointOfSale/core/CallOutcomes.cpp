#include "CallOutcomes.h"

#include "ADOUtility.h"
#include "DataSource.h"
#include "DatabaseConnection.h"
#include "KenoHome.h"
#include "modINIRdWr.h"

#include <clock/Clock.h>
#include <component/ComError.h>
#include <component/ObjectContext.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

namespace core {

namespace {

std::string stampNow()
{
    return platform::localDateTimeText();
}

ADOUtility journalAccess(const std::string &dsn)
{
    ADOUtility ado(Deliverable::Quillmark);
    ado.DSN(dsn);
    ado.setStatementSavepoints(false);
    return ado;
}

// What a station is told when the host cannot keep its call's answer, the cause in a few words.
std::string answerNotKeptText(const std::string &cause)
{
    return "The server cannot keep this call's answer, so it did not do the call: " + cause +
           ". The site's technician must mend this on the server as kenohost's log there says; until then no "
           "sale, payment or void can be made.";
}

// The columns a table made before the journal told a resend from another call lacks.
constexpr const char *kLaterColumns[] = {"member", "argsdigest", "station"};

} // namespace

struct CallOutcomes::Unusable {
    std::string line;       // for the log: the cause and its mend
    std::string forStation; // for the station: the cause in a few words
};

CallOutcomes::CallOutcomes(std::string dsn, int waitSeconds) : m_dsn(std::move(dsn)), m_waitSeconds(waitSeconds) {}

void CallOutcomes::setLog(std::function<void(const std::string &line)> log)
{
    std::lock_guard lock(m_logMutex);
    m_log = std::move(log);
}

void CallOutcomes::logOnce(const std::string &line)
{
    std::function<void(const std::string &)> log;
    {
        std::lock_guard lock(m_logMutex);
        const auto now = std::chrono::steady_clock::now();
        if (line == m_lastLine && now - m_lastLogged < std::chrono::minutes(1))
            return;
        m_lastLine = line;
        m_lastLogged = now;
        log = m_log;
    }
    if (log)
        log(line);
}

void CallOutcomes::ready()
{
    if (m_ready)
        return;
    std::lock_guard lock(m_checkMutex);
    if (m_ready)
        return;
    try {
        prepareTable();
        m_ready = true;
    } catch (const Unusable &unusable) {
        logOnce(unusable.line);
        throw platform::ComError(platform::kCallAnswerNotKept, "kenohost", answerNotKeptText(unusable.forStation));
    } catch (const platform::ComError &unreachable) {
        // Not the table's fault: the call goes on and meets the database's own error, and the table
        // is looked at again at the next one.
        logOnce("the call journal's table keno_call_outcome could not be looked at, the site database not "
                "answering (" + unreachable.description() + "); it is looked at again at the next identified call");
    }
}

bool CallOutcomes::checkTable()
{
    m_ready = false;
    try {
        ready();
    } catch (const platform::ComError &) {
        return false;
    }
    return m_ready;
}

void CallOutcomes::prepareTable()
{
    // A connection of its own, outside any call: the database's own refusal to connect says it is
    // not there, and is told as such, never as a missing table.
    const std::unique_ptr<DatabaseConnection> db = DatabaseConnection::open(resolveDataSource(m_dsn));
    const bool postgres = db->dialect() == Dialect::PostgreSQL;
    std::string account, owner;
    bool exists = false, usable = true;
    if (postgres) {
        const platform::Recordset found = db->query(
            "select current_user as Account, pg_get_userbyid(c.relowner) as Owner, "
            "case when has_table_privilege(c.oid, 'SELECT') and has_table_privilege(c.oid, 'INSERT') and "
            "has_table_privilege(c.oid, 'UPDATE') and has_table_privilege(c.oid, 'DELETE') then 1 else 0 end "
            "as Usable from (select 1) one left join pg_class c on c.oid = to_regclass('keno_call_outcome')");
        account = found.field("Account").text();
        exists = !found.field("Owner").isNull();
        owner = exists ? found.field("Owner").text() : std::string();
        usable = exists && found.field("Usable").integer() == 1;
    } else {
        exists = db->query("select count(*) from sqlite_master where type = 'table' and name = 'keno_call_outcome'")
                     .field(std::size_t{0})
                     .integer() > 0;
    }
    const std::string mine = accountInStatement(account);
    // The mend of a table another account holds: it must be kenohost's own.
    const auto notOurs = [&](const std::string &detail) {
        if (owner == account)
            return Unusable{"the table keno_call_outcome cannot be used by the account " + account + " (" + detail +
                                "): as the database's superuser run GRANT SELECT, INSERT, UPDATE, DELETE ON "
                                "keno_call_outcome TO " + mine,
                            "its table keno_call_outcome cannot be used by the account " + account};
        return Unusable{"the table keno_call_outcome belongs to the account " + owner + ", and " + account +
                            ", the account kenohost works as, cannot use it (" + detail + "): it must belong to " +
                            account + ": as " + owner + " or the database's superuser run ALTER TABLE "
                            "keno_call_outcome OWNER TO " + mine,
                        "its table keno_call_outcome belongs to the account " + owner + " instead of " + account};
    };
    if (!exists) {
        try {
            db->execute("create table keno_call_outcome (CallId text not null primary key, Answer text, "
                        "T_stamp text not null, Member text, ArgsDigest text, Station text)");
            db->execute("create index keno_call_outcome_time on keno_call_outcome (T_stamp)");
        } catch (const platform::ComError &error) {
            const std::string as = postgres ? " as the account " + account : std::string();
            throw Unusable{"the table keno_call_outcome is missing and could not be made (" + error.description() +
                               "): make it" + as + " with the last statements of the site's schema.sql" +
                               (postgres ? " (made as another account, give it to " + account +
                                               ": ALTER TABLE keno_call_outcome OWNER TO " + mine + ")"
                                         : std::string()),
                           "its table keno_call_outcome is missing and could not be made"};
        }
        return;
    }
    if (postgres && !usable)
        throw notOurs("it may not read and write it");
    std::vector<std::string> columns;
    const platform::Recordset present =
        db->query(postgres ? "select lower(attname) as Name from pg_attribute where attrelid = "
                             "to_regclass('keno_call_outcome') and attnum > 0 and not attisdropped"
                           : "select lower(name) as Name from pragma_table_info('keno_call_outcome')");
    for (const auto &row : present.rows())
        columns.push_back(row.at(0).text());
    for (const char *column : kLaterColumns) {
        if (std::find(columns.begin(), columns.end(), column) != columns.end())
            continue;
        try {
            db->execute(std::string("alter table keno_call_outcome add column ") + column + " text");
        } catch (const platform::ComError &error) {
            if (postgres && owner != account)
                throw notOurs(error.description());
            throw Unusable{"the table keno_call_outcome, made by an older release, could not be given its column " +
                               std::string(column) + " (" + error.description() + ")",
                           "its table keno_call_outcome could not be brought up to date"};
        }
    }
}

std::optional<platform::JournalEntry> CallOutcomes::held(const std::string &callId)
{
    try {
        ADOUtility ado = journalAccess(m_dsn);
        platform::Recordset rs = ado.OpenClientRecordSet(
            "select Answer, Member, ArgsDigest, Station from keno_call_outcome where CallId = ?", {callId});
        if (rs.RecordCount() == 0)
            return std::nullopt;
        rs.MoveFirst();
        const auto text = [&](const char *field) {
            const platform::Variant &value = rs.field(field);
            return value.isNull() ? std::string() : value.text();
        };
        platform::JournalEntry entry;
        entry.call = {callId, text("Member"), text("ArgsDigest"), text("Station")};
        if (!rs.field("Answer").isNull())
            entry.answer = rs.field("Answer").text();
        return entry;
    } catch (const platform::ComError &error) {
        m_ready = false; // the table is looked at again before the next call
        throw platform::ComError(error.number(), "CallOutcomes",
                                 "The server could not read its journal of calls, so it did not do the call: " +
                                     error.description());
    }
}

namespace {

platform::ComError identityUsedError()
{
    return platform::ComError(platform::kCallIdentityUsed, "CallOutcomes",
                              "The call's identity was settled as not kept or used by another call while the call "
                              "ran, so nothing of it was kept.");
}

platform::ComError answerNotKeptError(long number, const std::string &description)
{
    return platform::ComError(number, "CallOutcomes",
                              "The call's answer could not be kept, so nothing of it was kept: " + description);
}

} // namespace

void CallOutcomes::keep(const platform::JournalledCall &call, const std::string &answer)
{
    ADOUtility ado = journalAccess(m_dsn);
    const platform::VariantList row{call.callId, answer, stampNow(), call.member, call.argsDigest, call.station};
    // On PostgreSQL the row goes to the server with the COMMIT, in its round trip. A row already
    // under the identity must then stop the COMMIT behind it, so the insert is refused outright
    // (the key's unique violation) rather than skipped.
    const bool held = ado.HoldForCommit(
        {"insert into keno_call_outcome (CallId, Answer, T_stamp, Member, ArgsDigest, Station) values (?, ?, ?, ?, ?, ?)",
         row},
        [this](const QueryOutcome &refusal) {
            if (refusal.state == "23505")
                return identityUsedError();
            // As ExecuteSQL raises it where the row is written on its own: the database could not
            // carry out the statement, or the table is at fault (looked at again at the next call).
            if (refusal.error->number() != kErrorInCommandText)
                return platform::ComError(refusal.error->number(), "ADOUtility.ExecuteSQL",
                                          refusal.error->description());
            m_ready = false;
            return answerNotKeptError(refusal.error->number(), refusal.error->description());
        });
    if (held)
        return;
    long inserted = 0;
    const bool failed =
        ado.ExecuteSQL("insert into keno_call_outcome (CallId, Answer, T_stamp, Member, ArgsDigest, Station) "
                       "values (?, ?, ?, ?, ?, ?) on conflict (CallId) do nothing",
                       row, nullptr, inserted);
    if (failed) {
        m_ready = false;
        throw answerNotKeptError(ado.LastErrorNumber(), ado.LastErrorDescription());
    }
    // A row came under the identity while the call ran: it was asked about and found not kept (its
    // station was told so), or another call took the identity. This call rolls back.
    if (inserted != 1)
        throw identityUsedError();
}

bool CallOutcomes::kept(const platform::JournalledCall &call, const std::string &answer)
{
    // The call's own row with its own answer: a row another call left under the identity (its
    // insert refused when it went with the lost COMMIT) is not this call's work.
    ADOUtility ado = journalAccess(m_dsn);
    return ado.OpenClientRecordSet("select count(*) from keno_call_outcome where CallId = ? and Answer = ? and "
                                   "Member = ? and ArgsDigest = ? and Station = ?",
                                   {call.callId, answer, call.member, call.argsDigest, call.station})
               .field(std::size_t{0})
               .integer() > 0;
}

std::chrono::milliseconds commitCheckSetting()
{
    const std::string text = ReadIniValue(iniFile().string(), "General", "CommitCheckSeconds", "30");
    char *end = nullptr;
    const long seconds = std::strtol(text.c_str(), &end, 10);
    return std::chrono::seconds(end != text.c_str() && *end == '\0' && seconds > 0 && seconds < 3600 ? seconds : 30);
}

platform::wire::SettledCall CallOutcomes::settle(const std::string &callId, const std::string &station)
{
    using platform::wire::Outcome;
    platform::wire::SettledCall settled;
    platform::runInContext(platform::TransactionAttribute::RequiresNew, [&] {
        ADOUtility ado = journalAccess(m_dsn);
        if (ado.dialect() == Dialect::PostgreSQL)
            ado.OpenClientRecordSet("select set_config('lock_timeout', ?, true)", {std::to_string(m_waitSeconds) + "s"});
        // The row is written unless the call's own is there: a call still committing holds its row's
        // key, so this waits for its end, and then finds its answer or takes its place for good.
        long inserted = 0;
        if (ado.ExecuteSQL("insert into keno_call_outcome (CallId, Answer, T_stamp, Station) values (?, null, ?, ?) "
                           "on conflict (CallId) do nothing",
                           {callId, stampNow(), station}, nullptr, inserted))
            throw platform::ComError(ado.LastErrorNumber(), "CallOutcomes",
                                     "the call may still be committing: " + ado.LastErrorDescription());
        if (inserted == 1) {
            settled.outcome = Outcome::NotKept;
            return platform::Variant();
        }
        platform::Recordset rs =
            ado.OpenClientRecordSet("select Answer, Station from keno_call_outcome where CallId = ?", {callId});
        rs.MoveFirst();
        // Only the station that made the call learns its answer (a row from before stations were
        // kept answers whoever asks).
        if (const platform::Variant &from = rs.field("Station"); !from.isNull() && from.text() != station) {
            settled.outcome = Outcome::NotKnown;
            settled.answer = "the call was not made from this station's address " + station;
            return platform::Variant();
        }
        const platform::Variant &answer = rs.field("Answer");
        if (answer.isNull()) {
            settled.outcome = Outcome::NotKept;
        } else {
            settled.outcome = Outcome::Kept;
            settled.answer = answer.text();
        }
        return platform::Variant();
    });
    return settled;
}

void CallOutcomes::forgetOld()
{
    const platform::TimePoint twoDaysAgo = platform::now() - std::chrono::hours(48);
    ADOUtility ado = journalAccess(m_dsn);
    ado.ExecuteSQL("delete from keno_call_outcome where T_stamp < ?", {platform::localDateTimeText(twoDaysAgo)});
}

std::optional<std::string> CallOutcomes::backendEndingConcern() const
{
    const DataSource source = resolveDataSource(m_dsn);
    if (source.dialect != Dialect::PostgreSQL)
        return std::nullopt;
    const std::unique_ptr<DatabaseConnection> asking = DatabaseConnection::open(source);
    const std::string account = asking->query("select current_user").field(std::size_t{0}).text();
    std::string why;
    {
        // A process of the account's own, opened to be ended, as a call's lost link's would be.
        const std::unique_ptr<DatabaseConnection> target = DatabaseConnection::open(source);
        const std::int64_t pid = target->query("select pg_backend_pid()").field(std::size_t{0}).integer();
        try {
            if (asking->query("select case when pg_terminate_backend(cast(? as integer)) then 1 else 0 end", {pid})
                    .field(std::size_t{0})
                    .integer() == 1)
                return std::nullopt;
            why = "it was not ended";
        } catch (const platform::ComError &error) {
            why = error.description();
        }
    }
    return "the account " + account + " may not end its own database server processes (pg_terminate_backend: " +
           why + "): a call whose link to the database is lost at its commit is then settled only once its process "
           "ends by itself, or by its row in keno_call_outcome, and its station may be left asking. As the "
           "database's superuser run GRANT EXECUTE ON FUNCTION pg_terminate_backend TO " +
           accountInStatement(account);
}

} // namespace core
