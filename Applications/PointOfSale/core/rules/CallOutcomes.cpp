#include "CallOutcomes.h"

#include <core/data/ADOUtility.h>
#include <core/data/DataSource.h>
#include <core/data/DatabaseConnection.h>
#include <core/KenoHome.h>
#include "GameLock.h"
#include "RestoredDatabase.h"
#include "SiteClock.h"
#include <core/modINIRdWr.h>

#include <clock/Clock.h>
#include <component/ComError.h>
#include <component/ObjectContext.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <utility>
#include <vector>

namespace core {

namespace {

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

// The site's day count as a row of the journal carries it: its age in day ends, which no clock
// step moves.
constexpr const char *kSiteDay = "(select coalesce(max(TransLogNum), 0) from keno_game_config)";

// The columns a table made by an older release lacks, with their types.
constexpr std::pair<const char *, const char *> kLaterColumns[] = {
    {"member", "text"}, {"argsdigest", "text"}, {"station", "text"}, {"daynumber", "integer"}};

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
                        "T_stamp text not null, Member text, ArgsDigest text, Station text, DayNumber integer)");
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
    for (const auto &[column, type] : kLaterColumns) {
        if (std::find(columns.begin(), columns.end(), column) != columns.end())
            continue;
        try {
            db->execute(std::string("alter table keno_call_outcome add column ") + column + " " + type);
            // The rows an older release kept count their days from now: none goes before the kept
            // days have passed by the day ends too.
            if (std::string(column) == "daynumber")
                db->execute(std::string("update keno_call_outcome set DayNumber = ") + kSiteDay);
        } catch (const platform::ComError &error) {
            if (postgres && owner != account)
                throw notOurs(error.description());
            throw Unusable{"the table keno_call_outcome, made by an older release, could not be given its column " +
                               std::string(column) + " (" + error.description() + ")",
                           "its table keno_call_outcome could not be brought up to date"};
        }
    }
}

namespace {

std::optional<platform::JournalEntry> heldUnder(ADOUtility &ado, const std::string &callId)
{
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
}

} // namespace

BoundStatement CallOutcomes::claimStatement(const platform::JournalledCall &call)
{
    // The row stands without its answer only inside the call's transaction: the answer is written
    // before the commit. On PostgreSQL an insert under a key another transaction holds waits for its
    // end, so a question waits on the claim, and a claim on a question's.
    return {std::string("insert into keno_call_outcome (CallId, Answer, T_stamp, Member, ArgsDigest, Station, "
                        "DayNumber) values (?, null, ?, ?, ?, ?, ") +
                kSiteDay + ") on conflict (CallId) do nothing returning CallId",
            {call.callId, siteStamp().dateTime(), call.member, call.argsDigest, call.station}};
}

std::optional<platform::JournalEntry> CallOutcomes::claimed(const platform::JournalledCall &call,
                                                           const platform::Recordset &inserted,
                                                           const std::string &dsn)
{
    if (inserted.RecordCount() == 1)
        return std::nullopt;
    ADOUtility ado = journalAccess(dsn);
    if (auto entry = heldUnder(ado, call.callId))
        return entry;
    // Nothing inserted and nothing there: the row that stopped the insert went with its transaction's
    // rollback between the two statements. The call's work is not claimed; it fails unrun.
    throw platform::ComError(platform::kCallIdentityUsed, "CallOutcomes",
                             "The call's identity was in use by another call at the same moment, so nothing of it "
                             "was done: send it again.");
}

std::optional<platform::JournalEntry> CallOutcomes::claim(const platform::JournalledCall &call)
{
    try {
        ADOUtility ado = journalAccess(m_dsn);
        const BoundStatement statement = claimStatement(call);
        return claimed(call, ado.OpenClientRecordSet(statement.text, statement.params), m_dsn);
    } catch (const platform::ComError &error) {
        if (error.number() == platform::kCallIdentityUsed)
            throw;
        m_ready = false; // the table is looked at again before the next call
        throw platform::ComError(error.number(), "CallOutcomes",
                                 "The server could not write its journal of calls, so it did not do the call: " +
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

void CallOutcomes::keep(const platform::JournalledCall &call, const std::string &answer, bool claimedFirst)
{
    ADOUtility ado = journalAccess(m_dsn);
    if (claimedFirst) {
        // The call's own row, claimed in this transaction: on PostgreSQL its answer goes to the server
        // with the COMMIT, in its round trip.
        const BoundStatement write{"update keno_call_outcome set Answer = ? where CallId = ?", {answer, call.callId}};
        const bool held = ado.HoldForCommit(write, [this](const QueryOutcome &refusal) {
            if (refusal.error->number() != kErrorInCommandText)
                return platform::ComError(refusal.error->number(), "ADOUtility.ExecuteSQL",
                                          refusal.error->description());
            m_ready = false;
            return answerNotKeptError(refusal.error->number(), refusal.error->description());
        });
        if (held)
            return;
        long updated = 0;
        if (ado.ExecuteSQL(write.text, write.params, nullptr, updated)) {
            m_ready = false;
            throw answerNotKeptError(ado.LastErrorNumber(), ado.LastErrorDescription());
        }
        if (updated != 1)
            throw identityUsedError();
        return;
    }
    const std::string insert = std::string("insert into keno_call_outcome (CallId, Answer, T_stamp, Member, "
                                           "ArgsDigest, Station, DayNumber) values (?, ?, ?, ?, ?, ?, ") +
                               kSiteDay + ")";
    const platform::VariantList row{call.callId, answer, siteStamp().dateTime(), call.member, call.argsDigest,
                                    call.station};
    // On PostgreSQL the row goes to the server with the COMMIT, in its round trip. A row already
    // under the identity must then stop the COMMIT behind it, so the insert is refused outright
    // (the key's unique violation) rather than skipped.
    const bool held = ado.HoldForCommit({insert, row}, [this](const QueryOutcome &refusal) {
        if (refusal.state == "23505")
            return identityUsedError();
        // As ExecuteSQL raises it where the row is written on its own: the database could not
        // carry out the statement, or the table is at fault (looked at again at the next call).
        if (refusal.error->number() != kErrorInCommandText)
            return platform::ComError(refusal.error->number(), "ADOUtility.ExecuteSQL", refusal.error->description());
        m_ready = false;
        return answerNotKeptError(refusal.error->number(), refusal.error->description());
    });
    if (held)
        return;
    long inserted = 0;
    const bool failed = ado.ExecuteSQL(insert + " on conflict (CallId) do nothing", row, nullptr, inserted);
    if (failed) {
        m_ready = false;
        throw answerNotKeptError(ado.LastErrorNumber(), ado.LastErrorDescription());
    }
    // A row came under the identity while the call ran: it was asked about and found not kept (its
    // station was told so), or another call took the identity. This call rolls back.
    if (inserted != 1)
        throw identityUsedError();
}

std::optional<platform::JournalEntry> CallOutcomes::held(const std::string &callId)
{
    ADOUtility ado = journalAccess(m_dsn);
    return heldUnder(ado, callId);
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

int journalDaysSetting()
{
    const std::string text = ReadIniValue(iniFile().string(), "General", "CallJournalDays", "30");
    char *end = nullptr;
    const long days = std::strtol(text.c_str(), &end, 10);
    return end != text.c_str() && *end == '\0' && days >= kLeastJournalDays && days <= 3650 ? static_cast<int>(days)
                                                                                          : 30;
}

namespace {

// A question's UTC stamp (YYYY-MM-DDTHH:MM:SSZ) as a moment; empty when it is not one.
std::optional<std::chrono::system_clock::time_point> utcMoment(const std::string &stamp)
{
    if (!platform::wire::isUtcStamp(stamp))
        return std::nullopt;
    std::tm fields{};
    fields.tm_year = std::stoi(stamp.substr(0, 4)) - 1900;
    fields.tm_mon = std::stoi(stamp.substr(5, 2)) - 1;
    fields.tm_mday = std::stoi(stamp.substr(8, 2));
    fields.tm_hour = std::stoi(stamp.substr(11, 2));
    fields.tm_min = std::stoi(stamp.substr(14, 2));
    fields.tm_sec = std::stoi(stamp.substr(17, 2));
    const std::time_t seconds = timegm(&fields);
    if (seconds == static_cast<std::time_t>(-1))
        return std::nullopt;
    return std::chrono::system_clock::from_time_t(seconds);
}

std::string utcText(std::chrono::system_clock::time_point moment)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
    std::tm fields{};
    gmtime_r(&seconds, &fields);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &fields);
    return text;
}

// The row that keeps the newest time and site day of the rows removed: no call's identity (32 hex
// digits) can name it.
constexpr const char *kPrunedMark = "pruned-through";

struct JournalDays {
    long long siteDay = 0;
    std::optional<std::string> prunedThrough; // the newest stamp removed; none: nothing was
    std::optional<long long> prunedDay;       // the newest site day removed
};

JournalDays journalDays(ADOUtility &ado)
{
    platform::Recordset rs = ado.OpenClientRecordSet(
        std::string("select (select T_stamp from keno_call_outcome where CallId = ?) as Through, (select DayNumber "
                    "from keno_call_outcome where CallId = ?) as Day, ") +
            kSiteDay + " as SiteDay",
        {kPrunedMark, kPrunedMark});
    rs.MoveFirst();
    JournalDays days;
    days.siteDay = rs.field("SiteDay").integer();
    if (!rs.field("Through").isNull())
        days.prunedThrough = rs.field("Through").text();
    if (!rs.field("Day").isNull())
        days.prunedDay = rs.field("Day").integer();
    return days;
}

// How a call the journal cannot account for is settled: its ticket server's rows decide.
constexpr const char *kHowToSettle =
    "recall the ticket by the serial the station printed or would have printed (Last Ten shows the writer's "
    "sales), or pay or void it again by its serial, to see what stands; then sell on";

// A call made with a station's certificate is told to that station alone: another station, or a caller
// without a certificate, that learned its identity learns nothing of it.
bool madeByAnother(const platform::JournalEntry &entry, const std::string &asker)
{
    const std::string &maker = entry.call.station;
    return maker.rfind("station ", 0) == 0 && maker != asker;
}

platform::wire::SettledCall byAnother(const std::string &asker)
{
    platform::wire::SettledCall settled;
    settled.outcome = platform::wire::Outcome::NotKnown;
    settled.final = true;
    settled.answer = "the call was made by another station, and only the station that made a call is told what "
                     "became of it (asked by " + asker + ")";
    return settled;
}

} // namespace

platform::wire::SettledCall CallOutcomes::settle(const platform::wire::OutcomeQuestion &question,
                                                 const std::string &station)
{
    using platform::wire::Outcome;
    const std::string &callId = question.callId;
    platform::wire::SettledCall settled;
    const int days = journalDaysSetting();
    const auto sent = utcMoment(question.sent);
    // When the call went by this server's clock: the age the station's program counted on its
    // steady clock. The station's own clock ("sent") may be days out, and is never relied on to
    // say that a call was not made.
    std::optional<platform::TimePoint> sentHere;
    if (question.age)
        sentHere = siteNow() - *question.age;
    // The question's transaction met the call's still standing: its host is running it, or died
    // with it, and the database ends a session left so within the site's bound.
    struct StillHeld {};
    try {
        platform::runInContext(platform::TransactionAttribute::RequiresNew, [&] {
            ADOUtility ado = journalAccess(m_dsn);
            if (ado.dialect() == Dialect::PostgreSQL)
                ado.OpenClientRecordSet("select set_config('lock_timeout', ?, true)", {std::to_string(m_waitSeconds) + "s"});
            // A call the journal may have removed the row of: no row then says nothing, unless the call
            // provably went on a later site day than the newest row removed. A clock stamp proves
            // nothing: the host's clock may have stepped ahead since, or been set right from days ahead.
            const JournalDays journal = journalDays(ado);
            const std::optional<std::string> &pruned = journal.prunedThrough;
            const bool perhapsPruned =
                pruned && !(question.age && journal.prunedDay && sentAfterDay(*journal.prunedDay, *question.age));
            sawSiteDay(journal.siteDay);
            // A call sent before the site's database was brought back from a backup may have been kept
            // in the database the backup replaced: no row in this one says nothing of it. The margin is
            // the clocks' own: a call sent since by a station a little behind is judged as any other.
            std::optional<std::string> restored;
            const auto sentAt = sentHere ? sentHere : sent;
            if (sentAt && !perhapsPruned) {
                if (const auto latest = latestRestore(ado)) {
                    const auto moment = utcMoment(*latest);
                    if (moment && *sentAt < *moment - std::chrono::seconds(clockSkewToleranceSeconds()))
                        restored = utcText(*moment);
                }
            }
            if (perhapsPruned || restored) {
                if (auto entry = heldUnder(ado, callId)) {
                    if (madeByAnother(*entry, station)) {
                        settled = byAnother(station);
                        return platform::Variant();
                    }
                    settled.outcome = entry->answer ? Outcome::Kept : Outcome::NotKept;
                    settled.answer = entry->answer.value_or(std::string());
                    return platform::Variant();
                }
                settled.outcome = Outcome::NotKnown;
                settled.final = true;
                const std::string sentText = sentAt ? " sent on " + utcText(*sentAt) : std::string();
                settled.answer = perhapsPruned
                                     ? "too old: this server keeps what became of a call for " + std::to_string(days) +
                                           " days and has removed what it kept through " + *pruned +
                                           ", and nothing shows that the call" + sentText + " was made since: " +
                                           kHowToSettle
                                     : "restored: the site's database was brought back from a backup on " + *restored +
                                           " and holds nothing of the call" + sentText + ": " + kHowToSettle +
                                           "; a ticket the restore lost is answered not on file, and the manager "
                                           "settles it from the restore's list";
                return platform::Variant();
            }
            // The row is written unless one is there: a call still running holds its claim's key, so this
            // waits for its end, and then finds its answer or takes its place for good.
            long inserted = 0;
            bool failed = false;
            try {
                failed = ado.ExecuteSQL(std::string("insert into keno_call_outcome (CallId, Answer, T_stamp, Station, "
                                                    "DayNumber) values (?, null, ?, ?, ") +
                                            kSiteDay + ") on conflict (CallId) do nothing",
                                        {callId, siteStamp().dateTime(), station}, nullptr, inserted);
            } catch (const platform::ComError &error) {
                if (isLockTimeout(error))
                    throw StillHeld{};
                throw;
            }
            if (failed) {
                if (ado.LastErrorDescription().find("lock timeout") != std::string::npos)
                    throw StillHeld{};
                throw platform::ComError(ado.LastErrorNumber(), "CallOutcomes",
                                         "the call may still be running: " + ado.LastErrorDescription());
            }
            if (inserted == 1) {
                settled.outcome = Outcome::NotKept;
                return platform::Variant();
            }
            // The station that made the call learns its answer from whatever address it asks (a restart
            // that DHCP gives another).
            const auto entry = heldUnder(ado, callId);
            if (entry && madeByAnother(*entry, station)) {
                settled = byAnother(station);
                return platform::Variant();
            }
            settled.outcome = entry && entry->answer ? Outcome::Kept : Outcome::NotKept;
            if (entry && entry->answer)
                settled.answer = *entry->answer;
            return platform::Variant();
        });
    } catch (const StillHeld &) {
        const std::chrono::seconds bound = stillHeldBound();
        platform::wire::SettledCall held{Outcome::NotKnown,
                                         "not known yet: the call is still under way on the server, or was left "
                                         "there by a server that stopped, which the site's database ends within " +
                                             std::to_string(bound.count()) + " seconds; ask again"};
        held.askFor = bound;
        return held;
    }
    return settled;
}

void CallOutcomes::sawSiteDay(long long day)
{
    std::lock_guard lock(m_daysMutex);
    // A count lower than one seen before: the database was brought back from a backup, and a call
    // sent since may carry a day lower than those seen.
    m_daySeen.erase(m_daySeen.upper_bound(day), m_daySeen.end());
    m_daySeen.emplace(day, platform::tickMs());
}

bool CallOutcomes::sentAfterDay(long long prunedDay, std::chrono::milliseconds age)
{
    std::lock_guard lock(m_daysMutex);
    // The day counts only go up, so the first later day seen was seen the earliest: a call sent
    // since then claimed its row on that day or a later one, which no prune has reached.
    const auto later = m_daySeen.upper_bound(prunedDay);
    return later != m_daySeen.end() && platform::tickMs() - age.count() >= later->second;
}

std::chrono::seconds CallOutcomes::stillHeldBound() const
{
    // The session's idle bound, the wait of the question that met it and of the next, and a margin.
    long idle = kDefaultIdleInTransactionSeconds;
    try {
        const DataSource source = resolveDataSource(m_dsn);
        if (source.dialect == Dialect::PostgreSQL)
            idle = source.idleInTransactionSeconds;
    } catch (const platform::ComError &) {
    }
    return std::chrono::seconds(idle + 2 * m_waitSeconds + 10);
}

void CallOutcomes::forgetOld()
{
    // Only a row older than the kept days both by the clock and by the site's day ends goes: a clock
    // stepped ahead makes no row minutes old look old, and a site that stood still keeps its rows.
    // The newest time and site day removed are kept in their own row, so that a question about a
    // call with no row is answered "not known" rather than "not kept" unless the call went on a later day.
    const int days = journalDaysSetting();
    const std::string before = platform::localDateTimeText(siteNow() - std::chrono::hours(24 * days));
    platform::runInContext(platform::TransactionAttribute::RequiresNew, [&] {
        ADOUtility ado = journalAccess(m_dsn);
        // A row an older release wrote (a site run on it again after an upgrade, a downgrade) has no
        // day: it counts its days from now, as the rows it kept before its table had the column do.
        if (ado.ExecuteSQL(std::string("update keno_call_outcome set DayNumber = ") + kSiteDay +
                           " where DayNumber is null"))
            throw platform::ComError(ado.LastErrorNumber(), "CallOutcomes",
                                     "the journal's rows without a day could not be given one: " +
                                         ado.LastErrorDescription());
        const std::string due = std::string("from keno_call_outcome where CallId <> ? and T_stamp < ? and "
                                             "DayNumber <= ") + kSiteDay + " - ?";
        const platform::VariantList params{kPrunedMark, before, days};
        platform::Recordset newest = ado.OpenClientRecordSet(
            std::string("select max(T_stamp) as Through, max(DayNumber) as Day, ") + kSiteDay + " as SiteDay " + due,
            params);
        newest.MoveFirst();
        sawSiteDay(newest.field("SiteDay").integer());
        if (newest.field("Through").isNull())
            return platform::Variant();
        // Each of the two only ever grows: a clock set back since the last removal must not take the
        // day removed back with the stamp.
        if (ado.ExecuteSQL(
                "insert into keno_call_outcome (CallId, Answer, T_stamp, DayNumber) values (?, ?, ?, ?) on conflict "
                "(CallId) do update set T_stamp = case when keno_call_outcome.T_stamp < excluded.T_stamp then "
                "excluded.T_stamp else keno_call_outcome.T_stamp end, DayNumber = case when "
                "keno_call_outcome.DayNumber is null or keno_call_outcome.DayNumber < excluded.DayNumber then "
                "excluded.DayNumber else keno_call_outcome.DayNumber end",
                {kPrunedMark, "the rows of calls through this time were removed", newest.field("Through"),
                 newest.field("Day")}) ||
            ado.ExecuteSQL("delete " + due, params))
            throw platform::ComError(ado.LastErrorNumber(), "CallOutcomes",
                                     "the journal's old rows could not be removed: " + ado.LastErrorDescription());
        return platform::Variant();
    });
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
