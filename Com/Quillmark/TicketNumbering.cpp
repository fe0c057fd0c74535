#include "TicketNumbering.h"

#include <core/ConnectionPool.h>
#include <core/DataSource.h>
#include <core/DatabaseConnection.h>

#include <core/SYSGetComputerName.h>

#include <clock/Clock.h>
#include <component/ComError.h>

#include <algorithm>
#include <cassert>
#include <deque>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include <unistd.h>

namespace quillmark::detail {

namespace {

// How many numbers a process reserves at a time. A reservation takes the database's write lock, for
// which the sales of every station wait; a process that ends leaves at most this many numbers
// unused, a gap in the numbering and nothing more.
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
        if (claimHeld())
            return;
        // One reservation at a time. The numbers' lock is not held while the reservation waits for
        // the database: a call inside its transaction, holding the write lock, may need it to take
        // its number.
        std::lock_guard reserving(m_reserving);
        if (claimHeld())
            return;
        const std::vector<std::pair<std::int64_t, std::int64_t>> reserved =
            m_source.dialect == core::Dialect::PostgreSQL ? reservePostgreSQL() : reserveSqlite();
        std::lock_guard lock(m_mutex);
        for (const auto &[first, last] : reserved) {
            m_blocks.emplace_back(first, last);
            m_available += last - first + 1;
        }
        ++m_claims;
    }

    std::int64_t take()
    {
        std::lock_guard lock(m_mutex);
        assert(m_claims > 0 && m_available > 0 && !m_blocks.empty());
        auto &block = m_blocks.front();
        const std::int64_t number = block.first++;
        if (block.first > block.second)
            m_blocks.pop_front();
        --m_available;
        --m_claims;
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

    // Moves the table's counter past a block of numbers and commits: the block is this process's.
    // The counter is the one the table's AUTOINCREMENT keeps, so an insert that names no number
    // still gets one past every block; a table emptied or numbered by hand counts from its largest key.
    std::vector<std::pair<std::int64_t, std::int64_t>> reserveSqlite()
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
            const platform::Recordset counter = connection->query(
                std::string("select (select seq from sqlite_sequence where name = ?), (select max(SeqNumber) from ") +
                    m_table + ")",
                {m_table});
            const platform::Variant &seq = counter.field(std::size_t{0});
            const platform::Variant &largest = counter.field(std::size_t{1});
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
                                 m_location, reservingProcess(), platform::localDateTimeText()});
            connection->execute("COMMIT");
            m_recordReady = true;
            core::ConnectionPool::release(std::move(connection));
            return {{last + 1, blockEnd}};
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
    std::vector<std::pair<std::int64_t, std::int64_t>> reservePostgreSQL()
    {
        std::unique_ptr<core::DatabaseConnection> connection = core::ConnectionPool::acquire(m_source);
        // A statement that fails leaves its connection to be closed, not lent again.
        if (!m_recordReady)
            makeRecordPostgreSQL(*connection);
        platform::Recordset blocks = connection->query(
            "with taken as (select nextval(pg_get_serial_sequence(?, 'seqnumber')) as Number "
            "from generate_series(1, ?)), "
            "runs as (select min(Number) as FirstNumber, count(*) as Numbers from (select Number, Number - "
            "row_number() over (order by Number) as Run from taken) numbered group by Run) "
            "insert into keno_ticket_number_block (NumberedTable, FirstNumber, Numbers, GameLocation, ReservedBy, "
            "T_stamp) select ?, FirstNumber, Numbers, ?, ?, ? from runs returning FirstNumber, Numbers",
            {m_table, static_cast<long long>(kNumbersPerBlock), m_table, m_location, reservingProcess(),
             platform::localDateTimeText()});
        m_recordReady = true;
        core::ConnectionPool::release(std::move(connection));
        std::vector<std::pair<std::int64_t, std::int64_t>> runs;
        for (; !blocks.eof(); blocks.MoveNext()) {
            const std::int64_t first = blocks.field(std::size_t{0}).integer();
            runs.emplace_back(first, first + blocks.field(std::size_t{1}).integer() - 1);
        }
        std::sort(runs.begin(), runs.end());
        return runs;
    }

    // Makes the reservations' record where the site database lacks it. Looked up first: kenohost's
    // account may use the table without the right to make tables. Of two processes making it at
    // once, the one that finds it made by the other goes on. Statements of their own, as the
    // reservation is.
    static void makeRecordPostgreSQL(core::DatabaseConnection &connection)
    {
        const auto present = [&] {
            return !connection.query("select to_regclass('keno_ticket_number_block')").field(std::size_t{0}).isNull();
        };
        if (present())
            return;
        try {
            connection.execute(std::string("create table ") + kBlockTableColumns);
        } catch (const platform::ComError &) {
            if (!present())
                throw;
            return;
        }
        connection.execute(std::string("create index if not exists ") + kBlockTableIndex);
    }

    const core::DataSource m_source;
    const std::string m_table;
    const std::string m_location;
    std::mutex m_reserving;
    bool m_recordReady = false; // the record was found or made; under m_reserving
    std::mutex m_mutex; // the fields below
    std::deque<std::pair<std::int64_t, std::int64_t>> m_blocks; // first and last number of each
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

std::int64_t NumberClaim::take()
{
    assert(m_blocks);
    const std::int64_t number = m_blocks->take();
    m_blocks.reset();
    return number;
}

void NumberClaim::giveBack() noexcept
{
    if (m_blocks) {
        m_blocks->release();
        m_blocks.reset();
    }
}

NumberClaim claimNumber(const core::ADOUtility &ado, NumberedTable table, const std::string &location)
{
    core::DataSource source = core::resolveDataSource(ado.DSN());
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<NumberBlocks>> processBlocks;
    std::shared_ptr<NumberBlocks> blocks;
    {
        std::lock_guard lock(mutex);
        std::shared_ptr<NumberBlocks> &entry = processBlocks[source.key + '\n' + tableName(table) + '\n' + location];
        if (!entry)
            entry = std::make_shared<NumberBlocks>(std::move(source), table, location);
        blocks = entry;
    }
    blocks->claim();
    return NumberClaim(std::move(blocks));
}

} // namespace quillmark::detail
