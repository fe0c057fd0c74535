#pragma once

#include <component/CallJournal.h>

#include <string>

namespace core {

// The site database's journal of identified calls (table keno_call_outcome): the answer of each call
// is written in the call's own transaction, on the connection its work used; a question about a call
// runs in a transaction of its own, marks a call that has not stood by then as not kept, and waits
// for a call still committing (up to waitSeconds on PostgreSQL; SQLite's busy wait on its file).
class CallOutcomes : public platform::CallJournal {
public:
    explicit CallOutcomes(std::string dsn = "FILEDSN=KENO.DSN", int waitSeconds = 5);

    void keep(const std::string &callId, const std::string &answer) override;
    platform::wire::SettledCall settle(const std::string &callId) override;

    // Deletes what was kept more than two days ago: a station asks about a call within minutes.
    void forgetOld();

    // Makes the table in a site database made before it was part of the schema (a site upgraded in
    // place), as database/<engine>/schema.sql makes it; without it every identified call fails.
    // Raises ComError when it cannot.
    void makeTableWhereMissing();

private:
    std::string m_dsn;
    int m_waitSeconds;
};

} // namespace core
