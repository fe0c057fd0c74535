#include <component/CallJournal.h>

#include <mutex>

namespace platform {

namespace {

std::mutex g_journalMutex;
std::shared_ptr<CallJournal> g_journal;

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

} // namespace platform
