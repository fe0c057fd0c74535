/*
 * Runs small members through runInContext and reads from a journal of strings what became of their
 * work: what was committed or rolled back, in which order, and which after-commit actions ran.
 * doWork puts a resource and an action that both write to the journal into the current call, so it
 * belongs inside a runInContext body. The body's vote, its exception or a resource's failing
 * commit then decides the entries. Nested runInContext calls stand for one component calling
 * another, and the attribute decides whether they share a transaction.
 */
#include <component/ObjectContext.h>

#include <component/ComError.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using platform::ComError;
using platform::ObjectContext;
using platform::runInContext;
using platform::TransactionAttribute;
using platform::TransactionResource;
using platform::Variant;

namespace {

// Writes "commit <name>" / "rollback <name>" to a shared journal, so a test sees the order of
// outcomes across resources and after-commit actions.
class FakeResource : public TransactionResource {
public:
    // Keeps a reference to the journal, which must outlive the resource: entries are written while
    // runInContext ends the transaction, after the body has returned.
    FakeResource(std::string name, std::vector<std::string> &journal, bool failCommit = false)
        : m_name(std::move(name)), m_journal(journal), m_failCommit(failCommit)
    {
    }
    void commit() override
    {
        // Throws before the journal is touched, so a refused commit leaves no "commit" entry, only
        // the rollback that follows it.
        if (m_failCommit)
            throw ComError(-2147467259L, "FakeResource", "commit refused");
        m_journal.push_back("commit " + m_name);
    }
    void rollback() noexcept override { m_journal.push_back("rollback " + m_name); }

private:
    std::string m_name;
    std::vector<std::string> &m_journal;
    bool m_failCommit;
};

// Enlists a resource and queues an after-commit action, both named, in the running call.
void doWork(const std::string &name, std::vector<std::string> &journal, bool failCommit = false)
{
    // Null outside a call and used here without a check, so this helper works only within a
    // runInContext body.
    ObjectContext *context = ObjectContext::current();
    context->addResource(name, std::make_unique<FakeResource>(name, journal, failCommit));
    // The name is captured by copy because the action runs after this function has returned; the
    // journal belongs to the test and is still there.
    platform::afterCommit([&journal, name] { journal.push_back("after " + name); });
}

// A type of the tests' own: catching it shows that an exception leaves runInContext with its type
// kept, not turned into a ComError.
struct MarkerError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace

TEST(ObjectContext, EndsTheTransactionByTheCallsOutcome)
{
    enum class Ending { NoVote, Complete, Abort, Throw };
    // NoVote and Complete expect the same journal: a body that returns without voting commits.
    // Abort and Throw expect no "after db", since a rollback drops the queued action.
    const struct {
        Ending ending;
        std::vector<std::string> journal;
    } cases[] = {
        {Ending::NoVote, {"commit db", "after db"}},
        {Ending::Complete, {"commit db", "after db"}},
        {Ending::Abort, {"rollback db"}},
        {Ending::Throw, {"rollback db"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ending));
        std::vector<std::string> journal;
        Variant result;
        try {
            result = runInContext(TransactionAttribute::Required, [&] {
                EXPECT_TRUE(ObjectContext::current()->IsInTransaction());
                doWork("db", journal);
                if (c.ending == Ending::Complete)
                    ObjectContext::current()->SetComplete();
                if (c.ending == Ending::Abort)
                    ObjectContext::current()->SetAbort();
                if (c.ending == Ending::Throw)
                    throw MarkerError("raised by the member");
                return Variant("-13");
            });
            // Reached only if the call returned, so the Throw case must not get here; the handler
            // below checks the reverse.
            EXPECT_NE(c.ending, Ending::Throw);
            EXPECT_EQ(result, Variant("-13")); // an aborting member still answers its code
        } catch (const MarkerError &e) {
            EXPECT_EQ(c.ending, Ending::Throw);
            EXPECT_STREQ(e.what(), "raised by the member");
        }
        EXPECT_EQ(journal, c.journal);
        // The context is taken down on the way out by exception as well as by return, or the next
        // case would start inside a stale one.
        EXPECT_EQ(ObjectContext::current(), nullptr);
    }
}

TEST(ObjectContext, RequiredJoinsTheCallersTransactionAndRequiresNewKeepsItsOwn)
{
    std::vector<std::string> journal;
    runInContext(TransactionAttribute::Required, [&] {
        doWork("outer", journal);
        // Kept so the inner call can show that it works in this very transaction, not in an equal
        // one.
        const auto outerTransaction = ObjectContext::current()->transaction();
        runInContext(TransactionAttribute::Required, [&] {
            EXPECT_EQ(ObjectContext::current()->transaction(), outerTransaction);
            EXPECT_NE(ObjectContext::current()->resource("outer"), nullptr);
            doWork("joined", journal);
            return Variant();
        });
        runInContext(TransactionAttribute::RequiresNew, [&] {
            // A new transaction has its own resources, so a lookup by name doesn't see those of
            // the suspended caller.
            EXPECT_EQ(ObjectContext::current()->resource("outer"), nullptr);
            doWork("own", journal);
            return Variant();
        });
        // Checked while the outer call is still open: "own" is already final, whereas "joined" has
        // written nothing, because its outcome waits for the transaction it joined.
        EXPECT_EQ(journal, (std::vector<std::string>{"commit own", "after own"}));
        // Rollback goes against the order of enlistment: "outer" came first and "joined" second,
        // so the journal gets "rollback joined", then "rollback outer".
        ObjectContext::current()->SetAbort();
        return Variant();
    });
    // The log printer's own transaction stays committed when the sale that called it aborts.
    EXPECT_EQ(journal,
              (std::vector<std::string>{"commit own", "after own", "rollback joined", "rollback outer"}));
}

TEST(ObjectContext, AnInnerAbortDoomsTheOuterCall)
{
    enum class OuterVote { None, Complete, Abort };
    for (const OuterVote outerVote : {OuterVote::None, OuterVote::Complete, OuterVote::Abort}) {
        SCOPED_TRACE(static_cast<int>(outerVote));
        std::vector<std::string> journal;
        auto call = [&] {
            return runInContext(TransactionAttribute::Required, [&] {
                doWork("outer", journal);
                // The inner call returns "-23" as a normal result and nothing is thrown, so the
                // outer body runs on unaware that the shared transaction is already doomed.
                runInContext(TransactionAttribute::Required, [&] {
                    ObjectContext::current()->SetAbort();
                    return Variant("-23");
                });
                // A later SetComplete by the outer call does not lift the inner abort; this case
                // must end like the one without a vote.
                if (outerVote == OuterVote::Complete)
                    ObjectContext::current()->SetComplete();
                if (outerVote == OuterVote::Abort)
                    ObjectContext::current()->SetAbort();
                return Variant("0");
            });
        };
        // Only an outer call that voted abort itself gets its own answer back, as it knows the
        // work is dropped. With the other two votes, kContextAborted is raised in place of "0".
        if (outerVote == OuterVote::Abort) {
            EXPECT_EQ(call(), Variant("0"));
        } else {
            // Answering "0" here would tell the caller its work was kept.
            try {
                call();
                // ADD_FAILURE lets the journal check and the remaining votes still run, where FAIL
                // would leave the test.
                ADD_FAILURE() << "a doomed transaction must not end as a success";
            } catch (const ComError &e) {
                EXPECT_EQ(e.number(), platform::kContextAborted);
            }
        }
        EXPECT_EQ(journal, (std::vector<std::string>{"rollback outer"}));
    }
}

TEST(ObjectContext, AnErrorCaughtByTheOuterCallStillDoomsTheTransaction)
{
    std::vector<std::string> journal;
    EXPECT_THROW(runInContext(TransactionAttribute::Required,
                              [&] {
                                  doWork("outer", journal);
                                  try {
                                      // The return type is spelled out because a body that only
                                      // throws would be deduced as returning void, not Variant.
                                      runInContext(TransactionAttribute::Required,
                                                   [&]() -> Variant { throw ComError(5, "inner", "x"); });
                                  } catch (const ComError &) {
                                  }
                                  // The outer body ends normally and casts no vote, which would
                                  // commit if the joined call had not failed; the ComError
                                  // expected here comes from runInContext itself.
                                  return Variant();
                              }),
                 ComError);
    EXPECT_EQ(journal, (std::vector<std::string>{"rollback outer"}));
}

TEST(ObjectContext, WithoutATransactionWorkIsFinalAtOnce)
{
    std::vector<std::string> journal;
    EXPECT_EQ(ObjectContext::current(), nullptr);
    // With no call running there is no commit to wait for, so the action runs at once and
    // "outside" is the first entry.
    platform::afterCommit([&] { journal.push_back("outside"); });

    runInContext(TransactionAttribute::Required, [&] {
        runInContext(TransactionAttribute::NotSupported, [&] {
            // NotSupported still gives the call a context of its own, but one without a
            // transaction, even though its caller has one.
            ObjectContext *context = ObjectContext::current();
            EXPECT_NE(context, nullptr);
            EXPECT_FALSE(context->IsInTransaction());
            EXPECT_EQ(context->resource("db"), nullptr);
            context->SetAbort(); // nothing to abort
            // Runs immediately and does not wait for the caller's open transaction, so
            // "unsupported" comes before the entries of "fresh".
            platform::afterCommit([&] { journal.push_back("unsupported"); });
            // A class that requires a transaction, called from here, cannot join one: it starts its own.
            runInContext(TransactionAttribute::Required, [&] {
                doWork("fresh", journal);
                return Variant();
            });
            return Variant();
        });
        // Marks the moment before the outer transaction ends: an entry that had waited for its
        // commit would stand after this one.
        journal.push_back("outer body ends");
        return Variant();
    });
    EXPECT_EQ(journal, (std::vector<std::string>{"outside", "unsupported", "commit fresh", "after fresh",
                                                 "outer body ends"}));
}

TEST(ObjectContext, AFailedCommitRaisesAndRollsBackTheRest)
{
    std::vector<std::string> journal;
    try {
        runInContext(TransactionAttribute::RequiresNew, [&] {
            // Resources commit in the order enlisted. "first" succeeds and cannot be taken back,
            // "refuses" throws, then those not committed are rolled back in reverse: "third",
            // "refuses". None of the after-commit actions run, not even that of "first".
            doWork("first", journal);
            doWork("refuses", journal, true);
            doWork("third", journal);
            return Variant();
        });
        FAIL() << "a failed commit must reach the caller";
    } catch (const ComError &e) {
        EXPECT_EQ(e.description(), "commit refused");
    }
    EXPECT_EQ(journal,
              (std::vector<std::string>{"commit first", "rollback third", "rollback refuses"}));
}

TEST(ObjectContext, AfterCommitActionsAllRunAndTheFirstFailureIsRaised)
{
    std::vector<std::string> journal;
    EXPECT_THROW(runInContext(TransactionAttribute::Required,
                              [&] {
                                  // The failure is held back until the remaining actions have run
                                  // and is raised after that, so "second action" is still written.
                                  platform::afterCommit([] { throw MarkerError("board unreachable"); });
                                  platform::afterCommit([&] { journal.push_back("second action"); });
                                  return Variant();
                              }),
                 MarkerError);
    EXPECT_EQ(journal, (std::vector<std::string>{"second action"}));
}

// A commit whose link was lost is settled by the store's own rows: found, it stands, whether or not
// the store's process for the lost link could be ended; not found, it stands not only once that
// process has ended; otherwise, within the check's patience, the call says it cannot tell.
TEST(ObjectContext, ACommitWhoseLinkWasLostEndsAsItsOutcomeCheckFinds)
{
    enum class Check { None, Stands, Gone, CannotTell };
    enum class Ending { Ended, Running, Refused }; // what asking the lost link's process to end gives
    const struct {
        const char *name;
        Check check;
        Ending ending;
        bool committed;          // the call returns its result as a committed one
        const char *description; // else what it raises
        bool unsettled;          // ... as CommitOutcomeUnsettled
    } cases[] = {
        {"kept", Check::Stands, Ending::Ended, true, nullptr, false},
        {"kept, its process not ended", Check::Stands, Ending::Running, true, nullptr, false},
        {"kept, ending it refused", Check::Stands, Ending::Refused, true, nullptr, false},
        {"not kept", Check::Gone, Ending::Ended, false, "connection lost", false},
        {"not found while it may still commit", Check::Gone, Ending::Running, false,
         "connection lost Whether the work was kept could not be found out: The database was still committing it "
         "after 0 seconds. Ask again.",
         true},
        {"not found, ending it refused", Check::Gone, Ending::Refused, false,
         "connection lost Whether the work was kept could not be found out: permission denied Ask again.", true},
        {"no check", Check::None, Ending::Ended, false, "connection lost", false},
        {"the check fails", Check::CannotTell, Ending::Ended, false,
         "connection lost Whether the work was kept could not be found out: still restarting Ask again.", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> journal;
        // Stays false if the check is never called, so the comparison at the end also shows that
        // no check ran in the None case.
        bool checkedOutside = false;
        // A local class can use the test's enums but not its local variables, hence the journal
        // and the ending come in through the constructor.
        class LostLink : public TransactionResource {
        public:
            LostLink(std::vector<std::string> &journal, Ending ending) : m_journal(journal), m_ending(ending) {}
            void commit() override
            {
                // The function handed along answers true once the lost link's process has ended
                // and false while it runs, or throws if ending it is refused. It copies the
                // ending, as the exception may be used apart from this resource.
                throw platform::CommitOutcomeUnknown(-2147467259L, "Link", "connection lost", [ending = m_ending] {
                    if (ending == Ending::Refused)
                        throw ComError(-2147467259L, "Link", "permission denied");
                    return ending == Ending::Ended;
                });
            }
            void rollback() noexcept override { m_journal.push_back("rollback lost"); }

        private:
            std::vector<std::string> &m_journal;
            Ending m_ending;
        };
        try {
            const Variant result = runInContext(TransactionAttribute::RequiresNew, [&] {
                doWork("first", journal);
                ObjectContext::current()->addResource("lost", std::make_unique<LostLink>(journal, c.ending));
                doWork("third", journal);
                // The patience of 0 ms lets the check give up at once, which gives "after 0
                // seconds" in the table. An unsettled message is built from the commit's own
                // error, the reason the outcome is unknown, and the closing " Ask again." passed
                // here.
                if (c.check != Check::None)
                    ObjectContext::current()->setOutcomeCheck({[&, check = c.check] {
                                                                    const ObjectContext *context = ObjectContext::current();
                                                                    // The check has to look from outside the transaction
                                                                    // being settled; no context at all or one without a
                                                                    // transaction both count.
                                                                    checkedOutside = !context || !context->IsInTransaction();
                                                                    if (check == Check::CannotTell)
                                                                        throw ComError(-2147467259L, "Check",
                                                                                       "still restarting");
                                                                    return check == Check::Stands;
                                                                },
                                                                std::chrono::milliseconds(0), " Ask again."});
                return Variant("sold");
            });
            EXPECT_TRUE(c.committed) << "raised nothing";
            EXPECT_EQ(result.text(), "sold");
        } catch (const ComError &e) {
            EXPECT_FALSE(c.committed) << e.description();
            // The type tells a caller "not kept" from "not known": both are ComErrors, but only
            // the second is a CommitOutcomeUnsettled.
            EXPECT_EQ(dynamic_cast<const platform::CommitOutcomeUnsettled *>(&e) != nullptr, c.unsettled);
            if (c.description) {
                EXPECT_EQ(e.description(), c.description);
            }
        }
        EXPECT_EQ(checkedOutside, c.check != Check::None);
        // Once the check finds the work, the lost resource counts as committed: it writes nothing
        // itself, "third" is committed after it, and the actions run in the order queued.
        const std::vector<std::string> kept{"commit first", "commit third", "after first", "after third"};
        // Also the journal of the unsettled cases: "first" was final before the link was lost, and
        // the others are rolled back in reverse.
        const std::vector<std::string> undone{"commit first", "rollback third", "rollback lost"};
        EXPECT_EQ(journal, c.committed ? kept : undone);
    }
}

// A member that finds it needs a fresh transaction: the call that began the transaction rolls its
// work back (after-commit actions dropped) and runs the member again in a new one; a call that
// joined its caller's leaves it to the caller; the runs are bounded.
TEST(ObjectContext, RunsTheCallAgainInAFreshTransactionWhereItBeganTheTransaction)
{
    std::vector<std::string> journal;
    int runs = 0;
    const Variant result = runInContext(TransactionAttribute::Required, [&] {
        // The counter lives outside the body and so survives the rollback; it names each run's
        // resource, run1 and then run2, to tell them apart in the journal.
        ++runs;
        doWork("run" + std::to_string(runs), journal);
        if (runs == 1)
            throw platform::RunCallAgain(5, "Member", "needs a fresh transaction");
        return Variant(runs);
    });
    EXPECT_EQ(result.integer(), 2);
    EXPECT_EQ(journal, (std::vector<std::string>{"rollback run1", "commit run2", "after run2"}));

    // Joined: the inner member runs once, the outer call runs again with it.
    journal.clear();
    int outerRuns = 0;
    int innerRuns = 0;
    runInContext(TransactionAttribute::Required, [&] {
        ++outerRuns;
        doWork("outer" + std::to_string(outerRuns), journal);
        // The first inner error passes through this call and the outer body to the call that began
        // the transaction. That one starts over with outer2 and so calls the inner member a second
        // time, making both counts 2.
        return runInContext(TransactionAttribute::Required, [&] {
            if (++innerRuns == 1)
                throw platform::RunCallAgain(5, "Member", "needs a fresh transaction");
            return Variant();
        });
    });
    EXPECT_EQ(outerRuns, 2);
    EXPECT_EQ(innerRuns, 2);
    EXPECT_EQ(journal, (std::vector<std::string>{"rollback outer1", "commit outer2", "after outer2"}));

    // Bounded: a member that always asks reaches its caller with its own error.
    journal.clear();
    runs = 0;
    try {
        runInContext(TransactionAttribute::RequiresNew, [&]() -> Variant {
            ++runs;
            doWork("run" + std::to_string(runs), journal);
            throw platform::RunCallAgain(5, "Member", "needs a fresh transaction");
        });
        ADD_FAILURE() << "the call ended without its error";
    } catch (const platform::RunCallAgain &error) {
        EXPECT_EQ(error.description(), "needs a fresh transaction");
    }
    // The first run plus kCallRunsAgain repeats.
    EXPECT_EQ(runs, 1 + platform::kCallRunsAgain);
    // One entry per run, its rollback; a commit or an after-commit action in any run would make
    // the journal longer.
    EXPECT_EQ(journal.size(), static_cast<std::size_t>(runs));

    // Outside a transaction there is nothing to run anew.
    runs = 0;
    EXPECT_THROW(runInContext(TransactionAttribute::NotSupported,
                              [&]() -> Variant {
                                  ++runs;
                                  throw platform::RunCallAgain(5, "Member", "needs a fresh transaction");
                              }),
                 platform::RunCallAgain);
    EXPECT_EQ(runs, 1);
}
