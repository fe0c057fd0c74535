// The journal of identified calls on the site database, on either engine: a call's answer stands
// exactly when its work does, and a question about a call settles it for good.
#include <core/data/ADOUtility.h>
#include <core/rules/CallOutcomes.h>
#include <core/data/ConnectionPool.h>
#include <core/data/DataSource.h>

#include <component/ComError.h>
#include <clock/Clock.h>
#include <component/ObjectContext.h>

#include <testsupport/MovedClocks.h>
#include <testsupport/TestDatabase.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using platform::wire::Outcome;

constexpr const char *kStation = "10.0.0.21";

struct RolledBack : std::runtime_error {
    RolledBack() : std::runtime_error("rolled back") {}
};

class CallOutcomesTest : public ::testing::Test {
protected:
    // A call from kStation: its transaction claims the identity, writes a row of work, keeps its
    // answer, then does whatever `then` does before the end (throwing RolledBack rolls it all back).
    // What the journal held under the identity, where it held something (the call then did nothing).
    std::optional<platform::JournalEntry> call(const std::string &callId, const std::string &answer,
                                               const std::function<void()> &then = [] {},
                                               core::CallOutcomes *journal = nullptr,
                                               const std::string &station = kStation)
    {
        core::CallOutcomes &outcomesUsed = journal ? *journal : outcomes;
        std::optional<platform::JournalEntry> held;
        try {
            platform::runInContext(platform::TransactionAttribute::RequiresNew, [&] {
                const platform::JournalledCall identified{callId, "Test.Writer.Write", "digest of " + answer, station};
                held = outcomesUsed.claim(identified);
                if (held)
                    throw RolledBack();
                core::ADOUtility ado(core::Deliverable::Quillmark);
                ado.DSN("FILEDSN=KENO.DSN");
                ado.ExecuteSQL("insert into keno_vcr (GameLocation) values (?)", {callId});
                outcomesUsed.keep(identified, answer, true);
                then();
                return platform::Variant();
            });
        } catch (const RolledBack &) {
        }
        return held;
    }
    long long workRows(const std::string &callId)
    {
        return db.scalar("select count(*) from keno_vcr where GameLocation = ?", {callId}).integer();
    }
    static std::string utc(platform::TimePoint moment)
    {
        const std::time_t seconds = platform::Clock::to_time_t(moment);
        std::tm fields{};
        gmtime_r(&seconds, &fields);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &fields);
        return std::string(text);
    }

    testsupport::TestDatabase db;
    core::CallOutcomes outcomes;
};

TEST_F(CallOutcomesTest, AnAnswerStandsExactlyWhenItsWorkDoes)
{
    call("a", "answer of a");
    const auto kept = outcomes.settle({"a"}, kStation);
    EXPECT_EQ(kept.outcome, Outcome::Kept);
    EXPECT_EQ(kept.answer, "answer of a");

    call("b", "answer of b", [] { throw RolledBack(); });
    EXPECT_EQ(workRows("b"), 0);
    EXPECT_EQ(outcomes.settle({"b"}, kStation).outcome, Outcome::NotKept);
    EXPECT_EQ(outcomes.settle({"b"}, kStation).outcome, Outcome::NotKept) << "asked again";

    // A call asked about before it ended (its station gave up waiting) can never come to stand.
    EXPECT_EQ(outcomes.settle({"c"}, kStation).outcome, Outcome::NotKept);
    const auto held = call("c", "answer of c");
    ASSERT_TRUE(held.has_value()) << "the identity was taken again";
    EXPECT_FALSE(held->answer.has_value());
    EXPECT_EQ(workRows("c"), 0);
    EXPECT_EQ(outcomes.settle({"c"}, kStation).outcome, Outcome::NotKept);

    // A call that keeps its answer without a claim (a member that takes no location's lock), asked
    // about while it ran: refused at its end.
    EXPECT_EQ(outcomes.settle({"d"}, kStation).outcome, Outcome::NotKept);
    try {
        platform::runInContext(platform::TransactionAttribute::RequiresNew, [&] {
            core::ADOUtility ado(core::Deliverable::Quillmark);
            ado.DSN("FILEDSN=KENO.DSN");
            ado.ExecuteSQL("insert into keno_vcr (GameLocation) values (?)", {"d"});
            outcomes.keep({"d", "Test.Writer.Write", "digest", kStation}, "answer of d", false);
            return platform::Variant();
        });
        ADD_FAILURE() << "kept a call that was settled as not kept";
    } catch (const platform::ComError &error) {
        EXPECT_EQ(error.number(), platform::kCallIdentityUsed);
    }
    EXPECT_EQ(workRows("d"), 0);
    EXPECT_EQ(outcomes.settle({"d"}, kStation).outcome, Outcome::NotKept);
}

// A money call's statements take no savepoints; its answer then goes to the server with the COMMIT
// (on PostgreSQL in one round trip). A refused keep is still told apart from a refused commit, and
// either leaves nothing of the call's work.
TEST_F(CallOutcomesTest, AnAnswerSentWithTheCommitIsRefusedApartFromTheCommit)
{
    // The call's work and its answer, as the host runs a money call; what it raised, if anything.
    // Where it is to be kept, its answer is looked for before the commit.
    const auto moneyCall = [&](const std::string &callId, const std::function<void()> &beforeKeep,
                               bool toBeKept = false) {
        std::optional<platform::ComError> raised;
        try {
            platform::runInContext(platform::TransactionAttribute::RequiresNew, [&] {
                core::ADOUtility ado(core::Deliverable::Quillmark);
                ado.DSN("FILEDSN=KENO.DSN");
                ado.setStatementSavepoints(false);
                ado.ExecuteSQL("insert into keno_vcr (GameLocation) values (?)", {callId});
                beforeKeep();
                outcomes.keep({callId, "Test.Writer.Write", "digest", kStation}, "answer of " + callId, false);
                // Not yet on the server where it goes with the commit.
                if (toBeKept) {
                    EXPECT_EQ(ado.OpenClientRecordSet("select count(*) from keno_call_outcome where CallId = ?",
                                                      {callId})
                                  .field(std::size_t{0})
                                  .integer(),
                              db.isPostgreSQL() ? 0 : 1);
                }
                return platform::Variant();
            });
        } catch (const platform::ComError &error) {
            raised = error;
        }
        return raised;
    };

    EXPECT_FALSE(moneyCall("kept", [] {}, true).has_value());
    EXPECT_EQ(workRows("kept"), 1);
    const auto kept = outcomes.settle({"kept"}, kStation);
    EXPECT_EQ(kept.outcome, Outcome::Kept);
    EXPECT_EQ(kept.answer, "answer of kept");
    EXPECT_TRUE(outcomes.kept({"kept", "Test.Writer.Write", "digest", kStation}, "answer of kept"));
    EXPECT_FALSE(outcomes.kept({"kept", "Test.Writer.Write", "digest", kStation}, "another answer"))
        << "another call's answer under the identity is not this call's";

    const struct {
        const char *why;
        std::function<void()> before;  // before the call
        std::function<void()> arrange; // after the call's work, before its answer is kept
        long number;
        const char *source;
        const char *description; // how the refusal's text begins
    } refusals[] = {
        {"the identity settled while the call ran", [] {},
         [&] { EXPECT_EQ(outcomes.settle({"refused"}, kStation).outcome, Outcome::NotKept); },
         platform::kCallIdentityUsed, "CallOutcomes", "The call's identity was settled as not kept"},
        {"the journal's table gone", [] {}, [&] { db.exec("drop table keno_call_outcome"); },
         core::kErrorInCommandText, "CallOutcomes", "The call's answer could not be kept"},
        {"the commit refused by a deferred check",
         [&] {
             db.exec("create function keno_test_refuse() returns trigger language plpgsql as $$ begin "
                     "raise exception 'refused at the commit'; end $$");
             db.exec("create constraint trigger keno_test_refuse after insert on keno_vcr deferrable initially "
                     "deferred for each row execute function keno_test_refuse()");
         },
         [] {},
         core::kErrorFail, "ADOUtility.Commit", "ERROR:  refused at the commit"},
    };
    // On SQLite the answer is written at once, as the tests above show, and the call's transaction
    // holds the file's write lock, so nothing can come in between.
    if (!db.isPostgreSQL())
        return;
    for (const auto &refusal : refusals) {
        SCOPED_TRACE(refusal.why);
        refusal.before();
        const auto raised = moneyCall("refused", refusal.arrange);
        ASSERT_TRUE(raised.has_value());
        EXPECT_EQ(raised->number(), refusal.number);
        EXPECT_EQ(raised->source(), refusal.source);
        EXPECT_EQ(raised->description().rfind(refusal.description, 0), 0u) << raised->description();
        EXPECT_EQ(workRows("refused"), 0);
        ASSERT_TRUE(outcomes.checkTable());
        EXPECT_EQ(outcomes.settle({"refused"}, kStation).outcome, Outcome::NotKept);
        db.exec("delete from keno_call_outcome where CallId = 'refused'");
    }
}

// What the journal holds under an identity: the call's member, digest and station with its answer,
// told to whoever asks with the identity, from whatever address (a station restarted after a power
// cut may have another).
TEST_F(CallOutcomesTest, AnIdentityIsHeldWithItsCallAndToldToWhoeverHoldsIt)
{
    EXPECT_FALSE(call("a", "answer of a").has_value());
    const auto held = call("a", "another answer");
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(held->call.member, "Test.Writer.Write");
    EXPECT_EQ(held->call.argsDigest, "digest of answer of a");
    EXPECT_EQ(held->call.station, kStation);
    EXPECT_EQ(held->answer, std::optional<std::string>("answer of a"));
    EXPECT_EQ(workRows("a"), 1) << "the second call under the identity wrote";

    const auto elsewhere = outcomes.settle({"a"}, "10.0.0.99");
    EXPECT_EQ(elsewhere.outcome, Outcome::Kept);
    EXPECT_EQ(elsewhere.answer, "answer of a");
    EXPECT_EQ(outcomes.settle({"a"}, kStation).outcome, Outcome::Kept);
}

// What the journal holds under an identity is looked up (for the words of a refused call) by reading
// alone: an identity it holds nothing under is not settled by the look, and stays free for its call.
TEST_F(CallOutcomesTest, WhatIsHeldUnderAnIdentityIsReadWithoutSettlingIt)
{
    call("a", "answer of a", [] {}, nullptr, "station 12");
    const auto held = outcomes.held("a");
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(held->call.member, "Test.Writer.Write");
    EXPECT_EQ(held->call.argsDigest, "digest of answer of a");
    EXPECT_EQ(held->call.station, "station 12");
    EXPECT_EQ(held->answer, std::optional<std::string>("answer of a"));

    EXPECT_FALSE(outcomes.held("b").has_value());
    EXPECT_FALSE(call("b", "answer of b").has_value()) << "looking the identity up took it";
    EXPECT_EQ(workRows("b"), 1);

    EXPECT_EQ(outcomes.settle({"c"}, kStation).outcome, Outcome::NotKept);
    const auto notKept = outcomes.held("c");
    ASSERT_TRUE(notKept.has_value());
    EXPECT_FALSE(notKept->answer.has_value());
}

// A call made with a station's certificate is told to that station, from any address, and to nobody
// else that learned its identity: another station, or a caller without a certificate.
TEST_F(CallOutcomesTest, ACallMadeWithAStationsCertificateIsToldToThatStationAlone)
{
    call("a", "answer of a", [] {}, nullptr, "station 12");
    const struct {
        const char *asker;
        Outcome expected;
    } cases[] = {
        {"station 13", Outcome::NotKnown},
        {"10.0.0.12", Outcome::NotKnown},
        {"station 12", Outcome::Kept},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.asker);
        const auto told = outcomes.settle({"a"}, c.asker);
        EXPECT_EQ(told.outcome, c.expected);
        EXPECT_EQ(told.answer.find("answer of a") != std::string::npos, c.expected == Outcome::Kept) << told.answer;
    }
}

// A site database made before the table was part of the schema gets it, and one made before the
// table kept the call's member, digest and station gets those columns; its old rows are still told.
TEST_F(CallOutcomesTest, ASiteDatabaseWithoutTheTableOrItsNewerColumnsGetsThem)
{
    db.exec("drop table keno_call_outcome");
    EXPECT_TRUE(outcomes.checkTable());
    EXPECT_TRUE(outcomes.checkTable()) << "a second start finds it there";
    call("a", "answer of a");
    EXPECT_EQ(outcomes.settle({"a"}, kStation).outcome, Outcome::Kept);
    EXPECT_EQ(outcomes.settle({"b"}, kStation).outcome, Outcome::NotKept);

    db.exec("drop table keno_call_outcome");
    db.exec("create table keno_call_outcome (CallId text not null primary key, Answer text, T_stamp text not null)");
    db.exec("insert into keno_call_outcome (CallId, Answer, T_stamp) values ('old', 'its answer', '2026-12-15 10:00:00')");
    core::CallOutcomes atStart; // a host started on the older table
    EXPECT_TRUE(atStart.checkTable());
    const auto old = atStart.settle({"old"}, kStation);
    EXPECT_EQ(old.outcome, Outcome::Kept);
    EXPECT_EQ(old.answer, "its answer");
    EXPECT_FALSE(call("new", "answer of new", [] {}, &atStart).has_value());
    EXPECT_EQ(atStart.settle({"new"}, kStation).outcome, Outcome::Kept);
}

// A row goes only once it is older than the kept days both by the clock and by the site's day ends:
// a clock stepped ahead (or a host started on a clock days behind and then corrected) never takes a
// row minutes old. Once rows have gone, a question about a call with no row is not known for good
// ("too old", and how to settle it), never "not kept", unless this server can tell the call went
// after the newest row removed: the station's clock, which may be days out, does not count.
TEST_F(CallOutcomesTest, ARowIsKeptByTheClockAndTheDayEndsAndAnOlderCallIsNotKnown)
{
    db.exec("insert into keno_game_config (GameLocation, TransLogNum) values ('A1', 7)");
    testsupport::MovedClocks clocks;
    const platform::TimePoint start = clocks.wall();
    // The clock set to the moment, and a minute passes.
    const auto at = [&clocks](platform::TimePoint moment) {
        clocks.step(std::chrono::duration_cast<std::chrono::seconds>(moment - clocks.wall()));
        clocks.pass(std::chrono::minutes(1));
    };
    const auto days = [](int n) { return std::chrono::hours(24 * n); };
    ASSERT_FALSE(call("a", "answer of a").has_value());
    // A row as an older release writes it, with no day (run again after a downgrade): it goes as "a" does.
    db.exec("insert into keno_call_outcome (CallId, Answer, T_stamp) values ('older', 'its answer', ?)",
            {platform::localDateTimeText(start)});

    const struct {
        const char *name;
        int clockDays;
        int dayEnds;
        Outcome expected;
    } cases[] = {
        {"the clock stepped 3 days ahead", 3, 0, Outcome::Kept},
        {"the clock 40 days ahead, no day end", 40, 0, Outcome::Kept},
        {"30 day ends within a day", 1, 30, Outcome::Kept},
        {"31 days and 30 day ends", 31, 30, Outcome::NotKnown},
    };
    int dayEndsSoFar = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        db.exec("update keno_game_config set TransLogNum = ?", {7 + c.dayEnds});
        dayEndsSoFar = c.dayEnds;
        at(start + days(c.clockDays));
        outcomes.forgetOld();
        // Asked as an older station asks, without the moment it sent the call.
        EXPECT_EQ(outcomes.settle({"a"}, kStation).outcome, c.expected);
        EXPECT_EQ(outcomes.settle({"older"}, kStation).outcome, c.expected);
    }
    EXPECT_EQ(dayEndsSoFar, 30);

    // Asked 31 days on, the journal having removed the rows through the start.
    const auto minutes = [](int n) { return std::optional<std::chrono::milliseconds>(std::chrono::minutes(n)); };
    const struct {
        const char *name;
        platform::wire::OutcomeQuestion question;
        Outcome expected;
    } questions[] = {
        {"sent 31 days ago", {"b", utc(start)}, Outcome::NotKnown},
        {"31 days old, by a station clock 4 days ahead sent 27 days ago", {"c", utc(start + days(4))},
         Outcome::NotKnown},
        {"sent a minute ago by this run of the station's program", {"d", utc(start + days(31)), minutes(1)},
         Outcome::NotKept},
        {"a minute ago by the steady clock, 40 days ago by the station's", {"e", utc(start - days(9)), minutes(1)},
         Outcome::NotKept},
        {"sent as long ago as the rows removed", {"f", {}, minutes(31 * 24 * 60)}, Outcome::NotKnown},
    };
    for (const auto &q : questions) {
        SCOPED_TRACE(q.name);
        const auto settled = outcomes.settle(q.question, kStation);
        EXPECT_EQ(settled.outcome, q.expected);
        if (q.expected == Outcome::NotKnown) {
            EXPECT_TRUE(settled.final);
            EXPECT_EQ(settled.answer.rfind("too old: this server keeps what became of a call for 30 days", 0), 0u)
                << settled.answer;
            EXPECT_NE(settled.answer.find("recall the ticket by the serial"), std::string::npos) << settled.answer;
        }
    }
    // Asked again, the answer stands: a call found not kept is marked so for good.
    EXPECT_EQ(outcomes.settle({"d"}, kStation).outcome, Outcome::NotKept);
}

// The host's clock stepped 31 days ahead within minutes, and 30 day ends followed at once: the rows
// removed are minutes old. Asked with its age, a call is not kept only when it went after this host
// saw the site's day pass those removed; otherwise it is too old, and nothing is written under its
// identity, so that a ticket that stands is never settled as not sold (and sold twice).
TEST_F(CallOutcomesTest, AClockSteppedAheadNeverMakesARemovedCallLookLikeOneNotKept)
{
    db.exec("insert into keno_game_config (GameLocation, TransLogNum) values ('A1', 7)");
    testsupport::MovedClocks clocks;
    const auto minutes = [](int n) { return std::chrono::milliseconds(std::chrono::minutes(n)); };
    ASSERT_FALSE(call("sold", "ticket 12/1").has_value());
    outcomes.forgetOld();

    clocks.pass(minutes(5));
    clocks.step(std::chrono::hours(24 * 31));
    db.exec("update keno_game_config set TransLogNum = 37");
    outcomes.forgetOld();
    ASSERT_EQ(db.scalar("select count(*) from keno_call_outcome where CallId = 'sold'").integer(), 0);

    clocks.pass(minutes(2));
    const struct {
        const char *name;
        platform::wire::OutcomeQuestion question;
        Outcome expected;
    } questions[] = {
        {"the sale, asked with its age", {"sold", {}, minutes(7)}, Outcome::NotKnown},
        {"the sale, with the station's clock as the host's", {"sold", utc(clocks.wall()), minutes(7)}, Outcome::NotKnown},
        {"sent a minute before the removal", {"lost before", {}, minutes(3)}, Outcome::NotKnown},
        {"sent after the removal", {"lost after", {}, minutes(1)}, Outcome::NotKept},
        {"the sale, asked again without its age", {"sold"}, Outcome::NotKnown},
    };
    for (const auto &q : questions) {
        SCOPED_TRACE(q.name);
        const auto settled = outcomes.settle(q.question, kStation);
        EXPECT_EQ(settled.outcome, q.expected);
        if (q.expected == Outcome::NotKnown) {
            EXPECT_TRUE(settled.final);
            EXPECT_EQ(settled.answer.rfind("too old: ", 0), 0u) << settled.answer;
        }
    }
    EXPECT_EQ(db.scalar("select count(*) from keno_call_outcome where CallId in ('sold', 'lost before')").integer(), 0);
}

// A host started while the site database could not be reached says so, not that the table is
// missing, and makes the table at the first identified call once the database is back.
TEST_F(CallOutcomesTest, TheTableIsMadeAtTheFirstCallAfterAStartWithoutTheDatabase)
{
    db.exec("drop table keno_call_outcome");
    const std::filesystem::path away = db.dsnFolder() / "AWAY.DSN";
    if (db.isPostgreSQL()) {
        std::istringstream original(db.dataSourceText());
        std::string text;
        for (std::string line; std::getline(original, line);)
            text += (line.rfind("Port=", 0) == 0 ? std::string("Port=1") : line) + "\n";
        std::ofstream(away, std::ios::binary | std::ios::trunc) << text;
    } else {
        std::ofstream(away, std::ios::binary | std::ios::trunc)
            << "[ODBC]\nDriver=SQLite3\nDatabase=" << (db.dsnFolder() / "no-folder" / "keno.db").string()
            << "\n";
    }
    core::CallOutcomes journal("FILEDSN=AWAY.DSN");
    std::vector<std::string> lines;
    journal.setLog([&](const std::string &line) { lines.push_back(line); });
    EXPECT_FALSE(journal.checkTable());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("the site database not answering"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find("missing"), std::string::npos) << lines[0];

    // The database is back.
    std::ofstream(away, std::ios::binary | std::ios::trunc) << db.dataSourceText();
    journal.ready();
    EXPECT_FALSE(call("first", "its answer", [] {}, &journal).has_value());
    EXPECT_EQ(journal.settle({"first"}, kStation).outcome, Outcome::Kept);
    EXPECT_EQ(workRows("first"), 1);
}

// A question that comes while the call is still ending (its host died after sending the commit, or
// the link broke with the call under way) waits for the end, and tells it.
TEST_F(CallOutcomesTest, AQuestionAboutACallStillEndingWaitsAndTellsHowItEnded)
{
    for (const bool commits : {true, false}) {
        SCOPED_TRACE(commits ? "committed" : "rolled back");
        const std::string callId = commits ? "committing" : "rolling back";
        std::promise<void> kept, release;
        auto running = std::async(std::launch::async, [&] {
            call(callId, "its answer", [&] {
                kept.set_value();
                release.get_future().wait();
                if (!commits)
                    throw RolledBack();
            });
        });
        kept.get_future().wait();
        auto asked = std::async(std::launch::async, [&] { return outcomes.settle({callId}, kStation); });
        EXPECT_EQ(asked.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
            << "answered before the call ended";
        release.set_value();
        running.get();
        EXPECT_EQ(asked.get().outcome, commits ? Outcome::Kept : Outcome::NotKept);
        EXPECT_EQ(workRows(callId), commits ? 1 : 0);
    }
}

// On PostgreSQL a question waits for a call still ending only so long; the station asks again.
TEST_F(CallOutcomesTest, AQuestionAboutACallThatDoesNotEndIsNotAnswered)
{
    if (!db.isPostgreSQL())
        GTEST_SKIP() << "SQLite waits its busy time for the file";
    core::CallOutcomes briefly("FILEDSN=KENO.DSN", 1);
    std::promise<void> kept, release;
    auto running = std::async(std::launch::async, [&] {
        call("stuck", "its answer", [&] {
            kept.set_value();
            release.get_future().wait();
        });
    });
    kept.get_future().wait();
    // Answered in the host's words, with how long the database may hold the call: the session's idle
    // bound, the questions' waits and a margin.
    platform::wire::SettledCall held;
    try {
        held = briefly.settle({"stuck"}, kStation);
    } catch (const platform::ComError &error) {
        ADD_FAILURE() << error.description(); // the call is let go below all the same
    }
    EXPECT_EQ(held.outcome, Outcome::NotKnown);
    EXPECT_FALSE(held.final);
    const long idle = core::resolveDataSource("FILEDSN=KENO.DSN").idleInTransactionSeconds;
    EXPECT_EQ(held.askFor, std::chrono::seconds(idle + 12));
    EXPECT_EQ(held.answer.rfind("not known yet: the call is still under way on the server", 0), 0u) << held.answer;
    EXPECT_EQ(held.answer.find("lock timeout"), std::string::npos) << held.answer;
    release.set_value();
    running.get();
    EXPECT_EQ(briefly.settle({"stuck"}, kStation).outcome, Outcome::Kept);
}

// An ordinary account of the site's cluster, as a site's kenohost works as, and a data-source file
// naming it (dsn/PLAIN.DSN): what a superuser may always do, it may not.
class OrdinaryAccount {
public:
    explicit OrdinaryAccount(testsupport::TestDatabase &db) : m_db(db)
    {
        static int made = 0;
        m_name = "keno_plain_" + std::to_string(::getpid()) + "_" + std::to_string(++made);
        db.exec("create role " + m_name + " login");
        std::istringstream original(db.dataSourceText());
        std::string text;
        for (std::string line; std::getline(original, line);)
            text += (line.rfind("Username=", 0) == 0 ? "Username=" + m_name : line) + "\n";
        std::ofstream(db.dsnFolder() / "PLAIN.DSN", std::ios::binary | std::ios::trunc) << text;
    }
    ~OrdinaryAccount()
    {
        try {
            core::closePooledConnections();
            m_db.exec("reassign owned by " + m_name + " to current_user");
            m_db.exec("drop owned by " + m_name);
            m_db.exec("drop role " + m_name);
        } catch (const std::exception &) {
        }
    }
    const std::string &name() const { return m_name; }

private:
    testsupport::TestDatabase &m_db;
    std::string m_name;
};

// A table the site's account cannot use (made by hand as another account) is named with the account
// that must own it and the statement that gives it; the station is told that the server cannot keep
// its call's answer and who acts.
TEST_F(CallOutcomesTest, ATableTheSitesAccountCannotUseIsNamedWithItsMend)
{
    if (!db.isPostgreSQL())
        GTEST_SKIP() << "accounts are PostgreSQL's";
    OrdinaryAccount site(db);
    core::CallOutcomes journal("FILEDSN=PLAIN.DSN");
    std::vector<std::string> lines;
    journal.setLog([&](const std::string &line) { lines.push_back(line); });
    EXPECT_FALSE(journal.checkTable());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].find("missing"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("belongs to the account " + db.scalar("select current_user").text()), std::string::npos)
        << lines[0];
    EXPECT_NE(lines[0].find("ALTER TABLE keno_call_outcome OWNER TO " + site.name()), std::string::npos) << lines[0];
    try {
        journal.ready();
        ADD_FAILURE() << "an unusable table was taken";
    } catch (const platform::ComError &error) {
        EXPECT_EQ(error.number(), platform::kCallAnswerNotKept);
        EXPECT_EQ(error.description().rfind("The server cannot keep this call's answer, so it did not do the call: ", 0),
                  0u)
            << error.description();
        EXPECT_NE(error.description().find("The site's technician must mend this on the server"), std::string::npos);
    }

    db.exec("alter table keno_call_outcome owner to " + site.name());
    EXPECT_TRUE(journal.checkTable());

    // Missing, and the account may not make tables: said missing, with how to make it.
    db.exec("drop table keno_call_outcome");
    lines.clear();
    EXPECT_FALSE(journal.checkTable());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("the table keno_call_outcome is missing and could not be made", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("ALTER TABLE keno_call_outcome OWNER TO " + site.name()), std::string::npos) << lines[0];
}

// Settling a call whose commit lost its link ends the server process of that link: an account that
// may not is told at kenohost's start, with the grant that mends it.
TEST_F(CallOutcomesTest, AnAccountThatMayNotEndItsOwnProcessesIsToldTheGrant)
{
    if (!db.isPostgreSQL())
        GTEST_SKIP() << "SQLite's commits are local";
    OrdinaryAccount site(db);
    core::CallOutcomes journal("FILEDSN=PLAIN.DSN");
    EXPECT_EQ(journal.backendEndingConcern(), std::nullopt);

    db.exec("revoke execute on function pg_terminate_backend from public");
    const auto concern = journal.backendEndingConcern();
    ASSERT_TRUE(concern.has_value());
    EXPECT_NE(concern->find("permission denied"), std::string::npos) << *concern;
    EXPECT_NE(concern->find("GRANT EXECUTE ON FUNCTION pg_terminate_backend TO " + site.name()), std::string::npos)
        << *concern;

    db.exec("grant execute on function pg_terminate_backend to " + site.name());
    EXPECT_EQ(journal.backendEndingConcern(), std::nullopt);
    db.exec("revoke execute on function pg_terminate_backend from " + site.name());
    db.exec("grant execute on function pg_terminate_backend to public");
}

} // namespace
