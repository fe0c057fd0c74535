#pragma once

#include <component/ComError.h>
#include <component/Variant.h>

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
    // (CommitOutcomeUnknown): stands answers true when the work is durable, false when it is not
    // (never before lost.ended() has said the store's transaction is over), and raises when it
    // cannot tell. It runs outside any transaction, once the link is lost, so it reads on a
    // connection of its own. The last one set counts; without one the commit's error is raised as
    // it came.
    void setOutcomeCheck(std::function<bool(const CommitOutcomeUnknown &lost)> stands);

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
// ends as committed and returns its result.
Variant runInContext(TransactionAttribute attribute, const std::function<Variant()> &body);

// Runs action after the current transaction commits, or at once when no transaction is running.
void afterCommit(std::function<void()> action);

} // namespace platform
