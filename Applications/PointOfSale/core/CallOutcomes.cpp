#include "CallOutcomes.h"

#include "ADOUtility.h"

#include <clock/Clock.h>
#include <component/ComError.h>
#include <component/ObjectContext.h>

#include <ctime>

namespace core {

namespace {

std::string stampOf(std::time_t seconds)
{
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::string stampNow()
{
    return stampOf(platform::Clock::to_time_t(platform::now()));
}

ADOUtility journalAccess(const std::string &dsn)
{
    ADOUtility ado(Deliverable::Quillmark);
    ado.DSN(dsn);
    ado.setStatementSavepoints(false);
    return ado;
}

} // namespace

CallOutcomes::CallOutcomes(std::string dsn, int waitSeconds) : m_dsn(std::move(dsn)), m_waitSeconds(waitSeconds) {}

void CallOutcomes::keep(const std::string &callId, const std::string &answer)
{
    // A call asked about before it got here was answered "not kept": its row is there without an
    // answer, this insert is refused, and the call rolls back as its station was told.
    ADOUtility ado = journalAccess(m_dsn);
    if (ado.ExecuteSQL("insert into keno_call_outcome (CallId, Answer, T_stamp) values (?, ?, ?)",
                       {callId, answer, stampNow()}))
        throw platform::ComError(ado.LastErrorNumber() ? ado.LastErrorNumber() : -2147467259L, "CallOutcomes",
                                 "The call was settled as not kept before it ended: " + ado.LastErrorDescription());
}

platform::wire::SettledCall CallOutcomes::settle(const std::string &callId)
{
    using platform::wire::Outcome;
    platform::wire::SettledCall settled;
    platform::runInContext(platform::TransactionAttribute::RequiresNew, [&] {
        ADOUtility ado = journalAccess(m_dsn);
        if (ado.dialect() == Dialect::PostgreSQL)
            ado.OpenClientRecordSet("select set_config('lock_timeout', ?, true)", {std::to_string(m_waitSeconds) + "s"});
        // The row is written unless the call's own is there: a call still committing holds its row's
        // key, so this waits for its end, and then finds its answer or takes its place for good.
        long inserted = 0;
        if (ado.ExecuteSQL("insert into keno_call_outcome (CallId, Answer, T_stamp) values (?, null, ?) "
                           "on conflict (CallId) do nothing",
                           {callId, stampNow()}, nullptr, inserted))
            throw platform::ComError(ado.LastErrorNumber(), "CallOutcomes",
                                     "the call may still be committing: " + ado.LastErrorDescription());
        if (inserted == 1) {
            settled.outcome = Outcome::NotKept;
            return platform::Variant();
        }
        platform::Recordset rs =
            ado.OpenClientRecordSet("select Answer from keno_call_outcome where CallId = ?", {callId});
        rs.MoveFirst();
        const platform::Variant &answer = rs.field("Answer");
        if (answer.isNull()) {
            settled.outcome = Outcome::NotKept;
        } else {
            settled.outcome = Outcome::Kept;
            settled.answer = answer.text();
        }
        return platform::Variant();
    });
    return settled;
}

void CallOutcomes::makeTableWhereMissing()
{
    ADOUtility ado = journalAccess(m_dsn);
    // Asked first, so that a site that has it is told nothing (PostgreSQL notices each "if not
    // exists" it skips).
    try {
        ado.OpenClientRecordSet("select 1 from keno_call_outcome where 1 = 0");
        return;
    } catch (const platform::ComError &) {
    }
    for (const char *statement : {"create table if not exists keno_call_outcome (CallId text not null primary key, "
                                  "Answer text, T_stamp text not null)",
                                  "create index if not exists keno_call_outcome_time on keno_call_outcome (T_stamp)"})
        if (ado.ExecuteSQL(statement))
            throw platform::ComError(ado.LastErrorNumber(), "CallOutcomes", ado.LastErrorDescription());
}

void CallOutcomes::forgetOld()
{
    const std::time_t twoDaysAgo = platform::Clock::to_time_t(platform::now()) - 2 * 24 * 60 * 60;
    ADOUtility ado = journalAccess(m_dsn);
    ado.ExecuteSQL("delete from keno_call_outcome where T_stamp < ?", {stampOf(twoDaysAgo)});
}

} // namespace core
