// The journal of identified calls on the site database, on either engine: a call's answer stands
// exactly when its work does, and a question about a call settles it for good.
#include <core/ADOUtility.h>
#include <core/CallOutcomes.h>

#include <component/ComError.h>
#include <component/ObjectContext.h>

#include <testsupport/TestDatabase.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <string>

namespace {

using platform::wire::Outcome;

struct RolledBack : std::runtime_error {
    RolledBack() : std::runtime_error("rolled back") {}
};

class CallOutcomesTest : public ::testing::Test {
protected:
    // A call's transaction: a row of work, its answer kept, then whatever `then` does before the
    // end (throwing RolledBack rolls it all back).
    void call(const std::string &callId, const std::string &answer, const std::function<void()> &then = [] {})
    {
        try {
            platform::runInContext(platform::TransactionAttribute::RequiresNew, [&] {
                core::ADOUtility ado(core::Deliverable::Quillmark);
                ado.DSN("FILEDSN=KENO.DSN");
                ado.ExecuteSQL("insert into keno_vcr (GameLocation) values (?)", {callId});
                outcomes.keep(callId, answer);
                then();
                return platform::Variant();
            });
        } catch (const RolledBack &) {
        }
    }
    long long workRows(const std::string &callId)
    {
        return db.scalar("select count(*) from keno_vcr where GameLocation = ?", {callId}).integer();
    }

    testsupport::TestDatabase db;
    core::CallOutcomes outcomes;
};

TEST_F(CallOutcomesTest, AnAnswerStandsExactlyWhenItsWorkDoes)
{
    call("a", "answer of a");
    const auto kept = outcomes.settle("a");
    EXPECT_EQ(kept.outcome, Outcome::Kept);
    EXPECT_EQ(kept.answer, "answer of a");

    call("b", "answer of b", [] { throw RolledBack(); });
    EXPECT_EQ(workRows("b"), 0);
    EXPECT_EQ(outcomes.settle("b").outcome, Outcome::NotKept);
    EXPECT_EQ(outcomes.settle("b").outcome, Outcome::NotKept) << "asked again";

    // A call asked about before it ended (its station gave up waiting) can never come to stand.
    EXPECT_EQ(outcomes.settle("c").outcome, Outcome::NotKept);
    EXPECT_THROW(call("c", "answer of c"), platform::ComError);
    EXPECT_EQ(workRows("c"), 0);
    EXPECT_EQ(outcomes.settle("c").outcome, Outcome::NotKept);
}

// A site database made before the table was part of the schema gets it when kenohost starts.
TEST_F(CallOutcomesTest, ASiteDatabaseWithoutTheTableGetsIt)
{
    db.exec("drop table keno_call_outcome");
    outcomes.makeTableWhereMissing();
    outcomes.makeTableWhereMissing(); // a second start finds it there
    call("a", "answer of a");
    EXPECT_EQ(outcomes.settle("a").outcome, Outcome::Kept);
    EXPECT_EQ(outcomes.settle("b").outcome, Outcome::NotKept);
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
        auto asked = std::async(std::launch::async, [&] { return outcomes.settle(callId); });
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
    EXPECT_THROW(briefly.settle("stuck"), platform::ComError);
    release.set_value();
    running.get();
    EXPECT_EQ(briefly.settle("stuck").outcome, Outcome::Kept);
}

} // namespace
