/*
 * Puts writers and shifts into a test database and reads back log rows and a writer's terminal.
 * The id returned for an added writer is the key for the later terminal look-up. Rows are added
 * and read at the location MAIN unless the caller names another.
 */
#pragma once

// Rows a station needs, for the log-on and audit tests.

#include <core/security/PasswordHash.h>
#include <testsupport/TestDatabase.h>

#include <string>

namespace sitetest {

inline long addWriter(testsupport::TestDatabase &db, const std::string &password, int level,
                      const std::string &location = "MAIN", int terminal = 0, const std::string &active = "A")
{
    db.exec("INSERT INTO keno_writer (password, FirstName, MiddleInit, LastName, UserName, SecurityLevel, Active, "
            "GameLocation, TerminalNum) VALUES (?, 'Fay', '', 'Lee', 'FLEE', ?, ?, ?, ?)",
            {core::hashPassword(password), level, active, location, terminal});
    // The highest LogId is the new row's as long as ids ascend and no other insert comes between.
    return static_cast<long>(db.scalar("SELECT max(LogId) FROM keno_writer").integer());
}

inline void addShift(testsupport::TestDatabase &db, int shift, const std::string &location = "MAIN")
{
    db.exec("INSERT INTO keno_shift (GameLocation, Shift) VALUES (?, ?)", {location, shift});
}

// Trans_Type, logid, shift and notes of the location's keno_trans_log rows, one text per row.
inline std::string transRows(testsupport::TestDatabase &db, const std::string &location = "MAIN")
{
    platform::Recordset rows = db.query(
        "SELECT Trans_Type, logid, shift, notes, TerminalNum FROM keno_trans_log WHERE GameLocation = ? "
        "ORDER BY Trans_Type, notes",
        {location});
    std::string text;
    for (; !rows.eof(); rows.MoveNext()) {
        // A null becomes a dash, so it differs from an empty text; what is neither null nor text
        // is read as an integer.
        const auto field = [&](const char *name) {
            const platform::Variant &v = rows.field(name);
            return v.isNull() ? std::string("-")
                   : v.type() == platform::Variant::Type::Text ? v.text()
                                                               : std::to_string(v.integer());
        };
        // Type 5 at terminal 3 for writer 1, with a null shift and the note x, reads 5|3|1|-|x.
        text += field("Trans_Type") + "|" + field("TerminalNum") + "|" + field("logid") + "|" + field("shift") + "|" +
                field("notes") + "\n";
    }
    return text;
}

inline long terminalOf(testsupport::TestDatabase &db, long logId)
{
    return static_cast<long>(db.scalar("SELECT TerminalNum FROM keno_writer WHERE LogId = ?", {logId}).integer());
}

} // namespace sitetest
