#include <component/ObjectContext.h>

#include <component/ComError.h>

#include <exception>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

struct ObjectContext::Transaction {
    // In the order they joined: the commit follows it, so the first connection a call opened is
    // the first made durable.
    std::vector<std::pair<std::string, std::unique_ptr<TransactionResource>>> resources;
    std::vector<std::function<void()>> afterCommitActions;
    OutcomeCheck outcomeCheck;
    bool doomed = false;
};

namespace {

// The contexts of the component calls running on this thread, innermost last.
thread_local std::vector<ObjectContext *> t_contexts;

class ScopedContext {
public:
    explicit ScopedContext(std::shared_ptr<ObjectContext::Transaction> transaction)
        : m_context(std::move(transaction))
    {
        t_contexts.push_back(&m_context);
    }
    ~ScopedContext() { t_contexts.pop_back(); }
    ScopedContext(const ScopedContext &) = delete;
    ScopedContext &operator=(const ScopedContext &) = delete;

    ObjectContext &context() { return m_context; }

private:
    ObjectContext m_context;
};

void rollBack(ObjectContext::Transaction &transaction, std::size_t from = 0)
{
    for (std::size_t i = transaction.resources.size(); i > from; --i)
        transaction.resources[i - 1].second->rollback();
    transaction.afterCommitActions.clear();
}

// Whether the work of a transaction whose commit lost its link stands, asked outside any
// transaction. The store's process for the lost link may still be committing (a slow disk, a standby
// that has to confirm): the work is taken as not kept only once that transaction has ended, so a
// call is never answered "failed" for work that commits a moment later. A store that restarts
// refuses connections for a moment, then answers from what it made durable.
bool workStands(ObjectContext::Transaction &transaction, const CommitOutcomeUnknown &lost)
{
    const OutcomeCheck &check = transaction.outcomeCheck;
    if (!check.workFound)
        throw lost;
    ScopedContext outside(nullptr);
    const auto deadline = std::chrono::steady_clock::now() + check.patience;
    std::string why = "The database was still committing it after " +
                      std::to_string(std::chrono::duration_cast<std::chrono::seconds>(check.patience).count()) +
                      " seconds.";
    std::string lastError; // of the last round: what the store said instead of an answer
    for (;;) {
        lastError.clear();
        bool ended = false;
        try {
            ended = lost.ended();
        } catch (const std::exception &error) {
            lastError = error.what(); // the row may be found all the same
        }
        try {
            if (check.workFound())
                return true;
            if (ended)
                return false;
        } catch (const std::exception &error) {
            lastError = error.what();
        }
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    throw CommitOutcomeUnsettled(lost.number(), lost.source(),
                                 lost.description() + " Whether the work was kept could not be found out: " +
                                     (lastError.empty() ? why : lastError) + check.advice);
}

void commit(ObjectContext::Transaction &transaction)
{
    for (std::size_t i = 0; i < transaction.resources.size(); ++i) {
        try {
            try {
                transaction.resources[i].second->commit();
            } catch (const CommitOutcomeUnknown &lost) {
                if (!workStands(transaction, lost))
                    throw;
            }
        } catch (...) {
            // Resources already committed stay so: there is no second phase to take them back.
            rollBack(transaction, i);
            throw;
        }
    }
    // The actions speak of work that is now durable; one that fails does not stop the others,
    // and the first failure still reaches the caller.
    std::exception_ptr firstFailure;
    for (auto &action : transaction.afterCommitActions) {
        try {
            action();
        } catch (...) {
            if (!firstFailure)
                firstFailure = std::current_exception();
        }
    }
    transaction.afterCommitActions.clear();
    if (firstFailure)
        std::rethrow_exception(firstFailure);
}

} // namespace

ObjectContext::ObjectContext(std::shared_ptr<Transaction> transaction)
    : m_transaction(std::move(transaction))
{
}

ObjectContext::~ObjectContext() = default;

ObjectContext *ObjectContext::current()
{
    return t_contexts.empty() ? nullptr : t_contexts.back();
}

bool ObjectContext::IsInTransaction() const
{
    return m_transaction != nullptr;
}

void ObjectContext::SetComplete()
{
    m_vote = Vote::Complete;
}

void ObjectContext::SetAbort()
{
    m_vote = Vote::Abort;
}

TransactionResource *ObjectContext::resource(const std::string &key) const
{
    if (!m_transaction)
        return nullptr;
    for (const auto &[name, resource] : m_transaction->resources)
        if (name == key)
            return resource.get();
    return nullptr;
}

void ObjectContext::addResource(const std::string &key, std::unique_ptr<TransactionResource> resource)
{
    if (!m_transaction)
        throw std::logic_error("a call without a transaction cannot enlist " + key);
    if (this->resource(key))
        throw std::logic_error("the transaction already holds " + key);
    m_transaction->resources.emplace_back(key, std::move(resource));
}

void ObjectContext::setOutcomeCheck(OutcomeCheck check)
{
    if (m_transaction)
        m_transaction->outcomeCheck = std::move(check);
}

void ObjectContext::afterCommit(std::function<void()> action)
{
    if (m_transaction)
        m_transaction->afterCommitActions.push_back(std::move(action));
    else
        action();
}

void afterCommit(std::function<void()> action)
{
    if (ObjectContext *context = ObjectContext::current())
        context->afterCommit(std::move(action));
    else
        action();
}

namespace {

// One run of body in the context of a call with the given attribute; see runInContext.
Variant runOnce(TransactionAttribute attribute, const std::function<Variant()> &body)
{
    std::shared_ptr<ObjectContext::Transaction> transaction;
    bool starts = false;
    switch (attribute) {
    case TransactionAttribute::Required:
        if (const ObjectContext *caller = ObjectContext::current(); caller && caller->transaction()) {
            transaction = caller->transaction();
            break;
        }
        [[fallthrough]];
    case TransactionAttribute::RequiresNew:
        transaction = std::make_shared<ObjectContext::Transaction>();
        starts = true;
        break;
    case TransactionAttribute::NotSupported:
        break;
    }

    Variant result;
    bool abortedHere = false;
    {
        ScopedContext scope(transaction);
        try {
            result = body();
        } catch (...) {
            if (transaction) {
                transaction->doomed = true;
                if (starts)
                    rollBack(*transaction);
            }
            throw;
        }
        abortedHere = scope.context().vote() == ObjectContext::Vote::Abort;
    }
    if (!transaction)
        return result;
    if (abortedHere)
        transaction->doomed = true;
    if (!starts)
        return result;
    if (transaction->doomed) {
        rollBack(*transaction);
        if (!abortedHere)
            throw ComError(kContextAborted, "ObjectContext",
                           "The root transaction wanted to commit, but transaction aborted");
        return result;
    }
    commit(*transaction);
    return result;
}

// Whether a call of the attribute, made here, begins a transaction of its own.
bool beginsTransaction(TransactionAttribute attribute)
{
    if (attribute == TransactionAttribute::RequiresNew)
        return true;
    if (attribute == TransactionAttribute::NotSupported)
        return false;
    const ObjectContext *caller = ObjectContext::current();
    return !caller || !caller->transaction();
}

} // namespace

Variant runInContext(TransactionAttribute attribute, const std::function<Variant()> &body)
{
    // Only the call that began the transaction can run its work anew: a call that joined its
    // caller's leaves the error to the caller, whose transaction it dooms.
    const bool begins = beginsTransaction(attribute);
    for (int runsAgain = 0;; ++runsAgain) {
        try {
            return runOnce(attribute, body);
        } catch (const RunCallAgain &) {
            if (!begins || runsAgain >= kCallRunsAgain)
                throw;
        }
    }
}

Variant runInContextApart(TransactionAttribute attribute, const std::function<Variant()> &body)
{
    // The callers' contexts are set aside, not ended: they are back when the call returns or raises.
    class CallersAside {
    public:
        CallersAside() { m_callers.swap(t_contexts); }
        ~CallersAside() { m_callers.swap(t_contexts); }
        CallersAside(const CallersAside &) = delete;
        CallersAside &operator=(const CallersAside &) = delete;

    private:
        std::vector<ObjectContext *> m_callers;
    } aside;
    return runInContext(attribute, body);
}

} // namespace platform
