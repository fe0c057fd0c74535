/*
 * Keeps the process's one journal under a mutex and, for each thread, its innermost IdentityClaim
 * in t_claim. A claim's constructor puts it there and its destructor brings the outer one back, so
 * claims must end on their own thread in reverse order. claimCallIdentity finds the current
 * transaction's claim through pending().
 */
#include <component/CallJournal.h>

#include <component/ObjectContext.h>

#include <mutex>

namespace platform {

namespace {

std::mutex g_journalMutex;
std::shared_ptr<CallJournal> g_journal;

thread_local IdentityClaim *t_claim = nullptr;

// The address serves only for comparison; it is null without a context or a transaction.
const void *currentTransaction()
{
    const ObjectContext *context = ObjectContext::current();
    return context ? context->transaction().get() : nullptr;
}

} // namespace

void setCallJournal(std::shared_ptr<CallJournal> journal)
{
    std::lock_guard lock(g_journalMutex);
    g_journal = std::move(journal);
}

std::shared_ptr<CallJournal> callJournal()
{
    std::lock_guard lock(g_journalMutex);
    return g_journal;
}

IdentityClaim::IdentityClaim(std::shared_ptr<CallJournal> journal, JournalledCall call,
                             std::optional<JournalEntry> *found)
    : m_journal(std::move(journal)), m_call(std::move(call)), m_found(found), m_transaction(currentTransaction()),
      m_outer(t_claim)
{
    t_claim = this;
}

IdentityClaim::~IdentityClaim()
{
    t_claim = m_outer;
}

void IdentityClaim::claim()
{
    if (!m_claimed)
        claimedAs(m_journal->claim(m_call));
}

void IdentityClaim::claimedAs(std::optional<JournalEntry> held)
{
    // Set before the throw, so that pending() no longer offers this claim.
    m_claimed = true;
    // found gets its copy first, because the throw moves held away.
    if (held) {
        *m_found = *held;
        throw CallIdentityHeld(std::move(*held), m_call.member);
    }
}

IdentityClaim *IdentityClaim::pending()
{
    // Only in the transaction the call's own run began: work the member does in a transaction of
    // its own (a nested call) is not the call's.
    if (!t_claim || t_claim->m_claimed || !t_claim->m_transaction || t_claim->m_transaction != currentTransaction())
        return nullptr;
    return t_claim;
}

void claimCallIdentity()
{
    if (IdentityClaim *claim = IdentityClaim::pending())
        claim->claim();
}

} // namespace platform
