#pragma once

#include <component/ComError.h>
#include <component/Variant.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace platform {

// How a registered class takes part in transactions, as the component services offered it.
enum class TransactionAttribute {
    Required,     // joins the caller's transaction, or starts one
    RequiresNew,  // always runs in a transaction of its own
    NotSupported, // runs outside any transaction (autocommit)
};

// Something that takes part in a call's transaction; the data layer registers the database
// connection that a call's statements share. The component layer knows nothing of databases.
class TransactionResource {
public:
    virtual ~TransactionResource() = default;
    virtual void commit() = 0;            // throws ComError when the commit fails
    virtual void rollback() noexcept = 0;
};

// What a resource's commit raises when the link to its store was lost once the commit had been
// sent: the work may have become durable or not, and only the store can tell. Until the store's
// own transaction has ended it may still become durable, so whether the work stands is asked only
// once ended() answers true; it raises when the store cannot be asked. A resource that gives no
// such probe ends its transaction with the link.
class CommitOutcomeUnknown : public ComError {
public:
    CommitOutcomeUnknown(long number, std::string source, std::string description,
                         std::function<bool()> ended = {})
        : ComError(number, std::move(source), std::move(description)), m_ended(std::move(ended))
    {
    }
    bool ended() const { return !m_ended || m_ended(); }

private:
    std::function<bool()> m_ended;
};

// How a transaction whose commit lost its link finds out whether its work stands. workFound looks
// for the work's own rows (a row it wrote that nothing else writes) on a connection of its own,
// outside any transaction, and raises when the store cannot be asked. It is asked every quarter
// second for patience: found, the work stands; not found once the store's transaction has ended
// (CommitOutcomeUnknown::ended), it does not. A found row settles it whether or not the ending
// could be asked for, since a row that another connection sees is durable.
struct OutcomeCheck {
    std::function<bool()> workFound;
    std::chrono::milliseconds patience{30000};
    std::string advice; // added to the message when the outcome stays unknown: what the user does
};

// What a call raises when its commit lost its link and its outcome check could not tell, within
// its patience, whether the work stands: the work may yet stand. The message says so.
class CommitOutcomeUnsettled : public ComError {
public:
    using ComError::ComError;
};

// The context of the component call running on this thread. SetComplete or no vote commits when the
// outermost call of the transaction ends; SetAbort, or an error escaping any call in it, rolls the
// whole transaction back. Actions queued with afterCommit run once the work is durable and are
// dropped on rollback.
class ObjectContext {
public:
    static ObjectContext *current(); // null outside a component call

    bool IsInTransaction() const;
    void SetComplete();
    void SetAbort();

    TransactionResource *resource(const std::string &key) const;
    void addResource(const std::string &key, std::unique_ptr<TransactionResource> resource);

    void afterCommit(std::function<void()> action);

    // How the transaction finds out whether its work stands when its commit's outcome is unknown
    // (CommitOutcomeUnknown; see OutcomeCheck). The last one set counts: a component host sets the
    // check of a call that carries an identity after its member has set its own. Without one the
    // commit's error is raised as it came.
    void setOutcomeCheck(OutcomeCheck check);

    struct Transaction; // shared by the calls that joined it
    explicit ObjectContext(std::shared_ptr<Transaction> transaction);
    ~ObjectContext();
    const std::shared_ptr<Transaction> &transaction() const { return m_transaction; }

    enum class Vote { None, Complete, Abort };
    Vote vote() const { return m_vote; } // the last of SetComplete/SetAbort this call cast

private:
    std::shared_ptr<Transaction> m_transaction; // null for NotSupported
    Vote m_vote = Vote::None;
};

// What a member raises when its call cannot be done in the transaction it runs in, yet can be done
// in a fresh one: something it needs must be had before the transaction's first statement (which
// the member found out only inside it). The call that began the transaction rolls it back and runs
// its member again from the start, at most kCallRunsAgain times; past that, or raised where no call
// began a transaction, it reaches the caller as the ComError it is, whose message says what failed.
// A member that raises it must have kept and printed nothing outside the transaction.
class RunCallAgain : public ComError {
public:
    using ComError::ComError;
};
inline constexpr int kCallRunsAgain = 2;

// The error a call that started a transaction raises when it meant to commit (SetComplete or no
// vote) but a call it made had doomed the transaction: the work is rolled back, so the result it
// returned must not reach its caller as a success.
inline constexpr long kContextAborted = -2147164158L; // 0x8004E002

// Runs one member call of a class with the given attribute: pushes its context on this thread,
// runs body, and ends the transaction if this call started it: commits every resource in the order
// they joined, then runs the after-commit actions in order; or, when the transaction was doomed,
// rolls every resource back and drops the actions. An error escaping body dooms the transaction and
// is rethrown unchanged (after the rollback when this call started it). A failed commit raises,
// except one whose outcome was unknown and whose outcome check found the work durable: that call
// ends as committed and returns its result. One whose check could not tell raises
// CommitOutcomeUnsettled. A call that started the transaction and whose body raised RunCallAgain runs
// the body again in a new transaction, as RunCallAgain says.
Variant runInContext(TransactionAttribute attribute, const std::function<Variant()> &body);

// runInContext for a call that comes from outside the calls running on this thread, as one from
// another process does: it joins none of their transactions, and while it runs they are not the
// current context.
Variant runInContextApart(TransactionAttribute attribute, const std::function<Variant()> &body);

// Runs action after the current transaction commits, or at once when no transaction is running.
void afterCommit(std::function<void()> action);

} // namespace platform
