#include "TicketNumbering.h"

#include <core/data/ConnectionPool.h>
#include <core/data/DataSource.h>
#include <core/data/DatabaseConnection.h>
#include <core/rules/RestoredDatabase.h>
#include <core/rules/SiteClock.h>

#include <core/SYSGetComputerName.h>

#include <clock/Clock.h>
#include <component/ComError.h>
#include <component/ObjectContext.h>

#include <algorithm>
#include <cassert>
#include <chrono>
#include <deque>
#include <iostream>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include <syslog.h>
#include <unistd.h>

namespace quillmark::detail {

namespace {

// How many numbers a process reserves at a time. A reservation takes the database's write lock, for
// which the sales of every station wait; a process that ends leaves at most this many numbers
// unused (twice as many when it was reserving ahead for calls selling at once), a gap in the
// numbering and nothing more.
constexpr std::int64_t kNumbersPerBlock = 100;

const char *tableName(NumberedTable table)
{
    return table == NumberedTable::Tickets ? "keno_parent" : "keno_parent_saved";
}

// The reservations' record, for the day end: a site database made before it gets it at the first
// reservation of each process.
constexpr const char *kBlockTableColumns =
    "keno_ticket_number_block (NumberedTable text not null, FirstNumber integer not null, Numbers integer not "
    "null, GameLocation text not null, ReservedBy text, T_stamp text not null, DayEnded integer, "
    "primary key (NumberedTable, FirstNumber))";
constexpr const char *kBlockTableIndex =
    "keno_ticket_number_block_day on keno_ticket_number_block (GameLocation, DayEnded)";

// Who reserved a block: the machine and the process.
std::string reservingProcess()
{
    return core::GetMachineName() + " process " + std::to_string(::getpid());
}

// A run of reserved numbers, and the location's day number its reservation read.
struct NumberBlock {
    std::int64_t first = 0;
    std::int64_t last = 0;
    std::int64_t day = 0;
};

// For the server's log (standard error and the system log): a line that repeats within a minute is
// left out, so a site whose every sale meets the same fault is told once, not at every sale.
void logNumberingFault(const std::string &line)
{
    static std::mutex mutex;
    static std::string lastLine;
    static std::chrono::steady_clock::time_point lastLogged;
    {
        std::lock_guard lock(mutex);
        const auto now = std::chrono::steady_clock::now();
        if (line == lastLine && now - lastLogged < std::chrono::minutes(1))
            return;
        lastLine = line;
        lastLogged = now;
    }
    std::cerr << line << '\n';
    ::syslog(LOG_ERR, "%s", line.c_str());
}

// What a call is answered when the tickets' numbers cannot be reserved for want of their record,
// the cause in a few words: the log holds the mend.
constexpr const char *kRecordMissingForStation =
    "The server cannot reserve ticket numbers, so it did not do the call: its table keno_ticket_number_block is "
    "missing and could not be made. The site's technician must mend this on the server as kenohost's log there "
    "says; until then no ticket can be sold, replayed or saved.";

// A database older than the location's day's files would hand out numbers they show printed: the
// reservation is refused until the restore command has moved the numbering past them.
void refuseOnOlderDatabase(core::DatabaseConnection &connection, const std::string &location)
{
    const core::DayFilesAndDatabase found = core::compareWithDayFiles(connection, location);
    if (found.databaseOlder()) {
        logNumberingFault(found.refusal());
        throw platform::ComError(core::kDatabaseOlderThanDayFiles, "Quillmark", found.refusal());
    }
}

} // namespace

// The numbers one process holds of one table on one database, and the calls' claims on them:
// there are always at least as many numbers as claims, so a call that claimed before its transaction
// began finds its number inside it without reserving anything there.
class NumberBlocks {
public:
    NumberBlocks(core::DataSource source, NumberedTable table, std::string location)
        : m_source(std::move(source)), m_table(tableName(table)), m_location(std::move(location))
    {
    }

    void claim()
    {
        if (claimHeld()) {
            reserveAheadIfRunningLow();
            return;
        }
        // One reservation at a time. The numbers' lock is not held while the reservation waits for
        // the database: a call inside its transaction, holding the write lock, may need it to take
        // its number.
        std::lock_guard reserving(m_reserving);
        if (claimHeld())
            return;
        const std::vector<NumberBlock> reserved = reserve();
        std::lock_guard lock(m_mutex);
        add(reserved);
        ++m_claims;
    }

    // The claim's number from a block of the day the call read, after dropping the blocks of earlier
    // days. Claims are counted against the numbers held, so a claim finds a number left unless a
    // drop took it; the claims that lost theirs so run again, and claim anew before their
    // transaction.
    std::int64_t take(std::int64_t day)
    {
        std::lock_guard lock(m_mutex);
        assert(m_claims > 0);
        --m_claims;
        // A reservation reads the day number as the location's day end left it, and no day end
        // commits while a call holds the location's lock, so no block held is of a later day than the
        // call's: those of an earlier one are the whole of the drop.
        std::erase_if(m_blocks, [&](const NumberBlock &block) {
            if (block.day >= day)
                return false;
            m_available -= block.last - block.first + 1;
            return true;
        });
        if (m_blocks.empty())
            throw platform::RunCallAgain(
                platform::kContextAborted, "Quillmark",
                "The location's day ended while this call ran, and the ticket numbers reserved for the new day "
                "were all taken by other calls; nothing of it was done. Try again.");
        NumberBlock &block = m_blocks.front();
        const std::int64_t number = block.first++;
        if (block.first > block.last)
            m_blocks.pop_front();
        --m_available;
        return number;
    }

    void release() noexcept
    {
        std::lock_guard lock(m_mutex);
        --m_claims;
    }

private:
    bool claimHeld()
    {
        std::lock_guard lock(m_mutex);
        if (m_available <= m_claims)
            return false;
        ++m_claims;
        return true;
    }

    // Whether calls are claiming at once (other calls hold claims beside this one) and the numbers
    // none of them has claimed are fewer than a block.
    bool runningLow()
    {
        std::lock_guard lock(m_mutex);
        return m_claims > 1 && m_available - m_claims < kNumbersPerBlock;
    }

    // A busy process reserves its next block while a block's worth of numbers is left, so that the
    // calls selling meanwhile do not all wait for the reservation (several round trips and a
    // commit) when the numbers run out: the call whose claim finds them running low reserves it,
    // with its own number in hand, unless another call is reserving already. A process whose calls
    // come one at a time reserves only when its block is used up. A reservation that fails here
    // fails nothing: this call has its number, the failure is logged, and the call that finds no
    // number left reserves again and tells its station.
    void reserveAheadIfRunningLow() noexcept
    {
        if (!runningLow())
            return;
        std::unique_lock reserving(m_reserving, std::try_to_lock);
        if (!reserving.owns_lock() || !runningLow())
            return;
        try {
            const std::vector<NumberBlock> reserved = reserve();
            std::lock_guard lock(m_mutex);
            add(reserved);
        } catch (const std::exception &error) { // a ComError's text is its description
            logNumberingFault("the next block of ticket numbers of location " + m_location + " (" + m_table +
                              ") could not be reserved ahead: " + error.what());
        }
    }

    std::vector<NumberBlock> reserve()
    {
        return m_source.dialect == core::Dialect::PostgreSQL ? reservePostgreSQL() : reserveSqlite();
    }

    // Under m_mutex.
    void add(const std::vector<NumberBlock> &reserved)
    {
        for (const NumberBlock &block : reserved) {
            m_blocks.push_back(block);
            m_available += block.last - block.first + 1;
        }
    }

    // Moves the table's counter past a block of numbers and commits: the block is this process's.
    // The counter is the one the table's AUTOINCREMENT keeps, so an insert that names no number
    // still gets one past every block; a table emptied or numbered by hand counts from its largest key.
    std::vector<NumberBlock> reserveSqlite()
    {
        std::unique_ptr<core::DatabaseConnection> connection = core::ConnectionPool::acquire(m_source);
        bool begun = false;
        try {
            connection->execute("BEGIN IMMEDIATE");
            begun = true;
            if (!m_recordReady) {
                connection->execute(std::string("create table if not exists ") + kBlockTableColumns);
                connection->execute(std::string("create index if not exists ") + kBlockTableIndex);
            }
            refuseOnOlderDatabase(*connection, m_location);
            // The day number read under the write lock, which the location's day end holds while it
            // raises it and names the location's blocks: the day end that ends this day names this
            // block too.
            const platform::Recordset counter = connection->query(
                std::string("select (select seq from sqlite_sequence where name = ?), (select max(SeqNumber) from ") +
                    m_table + "), (select max(TransLogNum) from keno_game_config where GameLocation = ?)",
                {m_table, m_location});
            const platform::Variant &seq = counter.field(std::size_t{0});
            const platform::Variant &largest = counter.field(std::size_t{1});
            const std::int64_t day = dayNumberOf(counter.field(std::size_t{2}));
            const std::int64_t last = std::max(seq.isNull() ? 0 : seq.integer(), largest.isNull() ? 0 : largest.integer());
            const std::int64_t blockEnd = last + kNumbersPerBlock;
            if (seq.isNull())
                connection->execute("insert into sqlite_sequence (name, seq) values (?, ?)",
                                    {m_table, static_cast<long long>(blockEnd)});
            else
                connection->execute("update sqlite_sequence set seq = ? where name = ?",
                                    {static_cast<long long>(blockEnd), m_table});
            // On record in the transaction that reserves the block, for the location's day end.
            connection->execute("insert into keno_ticket_number_block (NumberedTable, FirstNumber, Numbers, "
                                "GameLocation, ReservedBy, T_stamp) values (?, ?, ?, ?, ?, ?)",
                                {m_table, static_cast<long long>(last + 1), static_cast<long long>(kNumbersPerBlock),
                                 m_location, reservingProcess(), core::siteStamp().dateTime()});
            connection->execute("COMMIT");
            m_recordReady = true;
            core::ConnectionPool::release(std::move(connection));
            return {{last + 1, blockEnd, day}};
        } catch (...) {
            try {
                if (begun)
                    connection->execute("ROLLBACK");
                core::ConnectionPool::release(std::move(connection));
            } catch (...) {
                // A connection whose rollback failed is in an unknown state: it is closed, not lent again.
            }
            throw;
        }
    }

    // Takes a block's worth of values of the table's identity sequence and records them in one
    // statement of its own, which commits: a transaction that wrote the sequence waits for its
    // record to be flushed as it commits, so the sequence stands past these numbers also after a
    // crash of the server. (A sale that took its number inside its own transaction and never
    // committed leaves the sequence's advance unflushed, and after a crash the sequence hands that
    // number out again.) nextval never gives a value twice, so processes reserving at once get
    // numbers of their own, interleaved: each run of them is a block of its own. One statement, so
    // that the reservation stays one round trip and sends no COMMIT of its own.
    //
    // The location's day number is read by the same statement, so from the snapshot its insert is
    // made in. A day end whose commit that snapshot sees had named the location's blocks before this
    // one existed: the block is of the new day. One it does not see may or may not name this block
    // (as its own snapshot saw the insert committed or not), so the block counts as of the earlier
    // day and is dropped at the first call that reads the new one: at worst a block nobody named is
    // given up, and the next day end names it whole, which is true.
    std::vector<NumberBlock> reservePostgreSQL()
    {
        std::unique_ptr<core::DatabaseConnection> connection = core::ConnectionPool::acquire(m_source);
        // A statement that fails leaves its connection to be closed, not lent again.
        if (!m_recordReady)
            makeRecordPostgreSQL(*connection);
        refuseOnOlderDatabase(*connection, m_location);
        platform::Recordset blocks = connection->query(
            "with taken as (select nextval(pg_get_serial_sequence(?, 'seqnumber')) as Number "
            "from generate_series(1, ?)), "
            "runs as (select min(Number) as FirstNumber, count(*) as Numbers from (select Number, Number - "
            "row_number() over (order by Number) as Run from taken) numbered group by Run), "
            "recorded as (insert into keno_ticket_number_block (NumberedTable, FirstNumber, Numbers, GameLocation, "
            "ReservedBy, T_stamp) select ?, FirstNumber, Numbers, ?, ?, ? from runs returning FirstNumber, Numbers) "
            "select FirstNumber, Numbers, (select max(TransLogNum) from keno_game_config where GameLocation = ?) "
            "from recorded",
            {m_table, static_cast<long long>(kNumbersPerBlock), m_table, m_location, reservingProcess(),
             core::siteStamp().dateTime(), m_location});
        m_recordReady = true;
        core::ConnectionPool::release(std::move(connection));
        std::vector<NumberBlock> runs;
        for (; !blocks.eof(); blocks.MoveNext()) {
            const std::int64_t first = blocks.field(std::size_t{0}).integer();
            runs.push_back({first, first + blocks.field(std::size_t{1}).integer() - 1,
                            dayNumberOf(blocks.field(std::size_t{2}))});
        }
        std::sort(runs.begin(), runs.end(),
                  [](const NumberBlock &a, const NumberBlock &b) { return a.first < b.first; });
        return runs;
    }

    // Makes the reservations' record where the site database lacks it. Looked up first: kenohost's
    // account may use the table without the right to make tables. Of two processes making it at
    // once, the one that finds it made by the other goes on. Statements of their own, as the
    // reservation is. An account that may not make it is named in the log with the mend, as the
    // call journal's missing table is, and the call is told so in a few words.
    static void makeRecordPostgreSQL(core::DatabaseConnection &connection)
    {
        const auto present = [&] {
            return !connection.query("select to_regclass('keno_ticket_number_block')").field(std::size_t{0}).isNull();
        };
        if (present())
            return;
        try {
            connection.execute(std::string("create table ") + kBlockTableColumns);
        } catch (const platform::ComError &error) {
            if (present())
                return;
            const std::string account = connection.query("select current_user").field(std::size_t{0}).text();
            logNumberingFault("the table keno_ticket_number_block is missing and could not be made (" +
                              error.description() + "): make it as the account " + account +
                              " with the statements CREATE TABLE keno_ticket_number_block and CREATE INDEX "
                              "keno_ticket_number_block_day of the site's schema.sql (made as another account, give "
                              "it to " + account + ": ALTER TABLE keno_ticket_number_block OWNER TO " +
                              core::accountInStatement(account) + ")");
            throw platform::ComError(error.number(), "Quillmark", kRecordMissingForStation);
        }
        connection.execute(std::string("create index if not exists ") + kBlockTableIndex);
    }

    const core::DataSource m_source;
    const std::string m_table;
    const std::string m_location;
    std::mutex m_reserving;
    bool m_recordReady = false; // the record was found or made; under m_reserving
    std::mutex m_mutex; // the fields below
    std::deque<NumberBlock> m_blocks; // in the order reserved
    std::int64_t m_available = 0;
    std::int64_t m_claims = 0;
};

NumberClaim::NumberClaim(std::shared_ptr<NumberBlocks> blocks) : m_blocks(std::move(blocks))
{
}

NumberClaim::~NumberClaim()
{
    giveBack();
}

NumberClaim::NumberClaim(NumberClaim &&other) noexcept : m_blocks(std::move(other.m_blocks))
{
}

NumberClaim &NumberClaim::operator=(NumberClaim &&other) noexcept
{
    if (this != &other) {
        giveBack();
        m_blocks = std::move(other.m_blocks);
    }
    return *this;
}

std::int64_t NumberClaim::take(std::int64_t day)
{
    assert(m_blocks);
    const std::shared_ptr<NumberBlocks> blocks = std::move(m_blocks);
    return blocks->take(day);
}

void NumberClaim::giveBack() noexcept
{
    if (m_blocks) {
        m_blocks->release();
        m_blocks.reset();
    }
}

namespace {

// The blocks this process holds, by data source, table and location.
struct ProcessBlocks {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<NumberBlocks>> blocks;
};
ProcessBlocks &processBlocks()
{
    static ProcessBlocks held;
    return held;
}

} // namespace

NumberClaim claimNumber(const core::ADOUtility &ado, NumberedTable table, const std::string &location,
                        const std::string &member)
{
    core::DataSource source = core::resolveDataSource(ado.DSN());
    ProcessBlocks &process = processBlocks();
    std::shared_ptr<NumberBlocks> blocks;
    {
        std::lock_guard lock(process.mutex);
        std::shared_ptr<NumberBlocks> &entry = process.blocks[source.key + '\n' + tableName(table) + '\n' + location];
        if (!entry)
            entry = std::make_shared<NumberBlocks>(std::move(source), table, location);
        blocks = entry;
    }
    try {
        blocks->claim();
    } catch (const platform::ComError &error) {
        // The refusals of the reservation itself (a database older than the day's files, a record
        // that cannot be made) speak for themselves already.
        if (error.source() == "Quillmark")
            throw;
        const bool saved = table == NumberedTable::SavedTickets;
        const std::string work = member == "save_ticket" ? "save" : member == "replay_ticket" ? "replay" : "sale";
        const std::string undone = member == "save_ticket"     ? "nothing was saved"
                                   : member == "replay_ticket" ? "nothing was replayed"
                                                               : "nothing was sold";
        logNumberingFault("the " + std::string(saved ? "saved ticket" : "ticket") + " numbers of location " + location +
                          " could not be reserved for a " + work + ": " + error.description());
        // A corrupt row stays so whatever the station does: it is named, not to be tried again.
        if (error.number() == core::kRowNotANumber)
            throw NumberNotReserved(error.number(), "clsTicketCreate." + member,
                                    std::string("The server could not reserve a ") +
                                        (saved ? "saved ticket" : "ticket") + " number for the " + work + ", so " +
                                        undone + ": " + error.description());
        throw NumberNotReserved(error.number(), "clsTicketCreate." + member,
                                std::string("The server could not reserve a ") + (saved ? "saved ticket" : "ticket") +
                                    " number for the " + work + " in the site database, so " + undone +
                                    ". Try again in a moment; if it goes on, the site's technician finds the "
                                    "database's words in kenohost's log.");
    }
    return NumberClaim(std::move(blocks));
}

void forgetReservedNumbersForTests()
{
    ProcessBlocks &process = processBlocks();
    std::lock_guard lock(process.mutex);
    process.blocks.clear();
}

std::int64_t dayNumberOf(const platform::Variant &transLogNum)
{
    return transLogNum.isNull() ? 0 : transLogNum.integer();
}

} // namespace quillmark::detail
