/*
 * Keeps the wager types of a game location and guards their removal while pay tables still hang on
 * them. A change or creation first turns its three numeric texts into values, and no statement is
 * run if one of them fails. Creation also hands a readable form of its statement to the callback
 * given at construction, while the insert itself uses bound values. The writing methods return
 * true for failure, and a ComError goes through the error member to be raised again.
 */
#include "clsWagerType.h"

#include <component/ComError.h>
#include <core/data/ADOUtility.h>
#include <core/data/StrictNumber.h>
#include <vb/Conversions.h>

#include <optional>

namespace masterdata {

namespace {

// Makes an SQL text literal for the statement that is shown: Joe's becomes 'Joe''s', and an empty
// text becomes two quotes with nothing between them.
std::string quoted(const std::string &text)
{
    std::string result = "'";
    for (const char c : text) {
        result += c;
        if (c == '\'')
            result += '\'';
    }
    return result + "'";
}

// The three numbers as values the database takes; none when one of them is not a number.
std::optional<platform::VariantList> numbers(const clsWagerType::Values &v)
{
    // The order is fixed and callers index into it: 0 is the progressive value, 1 the base unit, 2
    // the consolation. Changing the loop's list means changing the indexes in both the update and
    // the insert.
    platform::VariantList result;
    for (const std::string *text : {&v.progressive, &v.baseUOM, &v.ddConsolation}) {
        const auto value = core::strictNumber(*text);
        if (!value)
            return std::nullopt;
        result.push_back(*value);
    }
    return result;
}

} // namespace

// An empty function is accepted; creation then skips the display and goes straight to the insert.
clsWagerType::clsWagerType(std::function<void(const std::string &)> showStatement)
    : m_showStatement(std::move(showStatement))
{
}

platform::Recordset clsWagerType::find_WagerType(const std::string &pstrWagerType,
                                                 const std::string &pstrGameLocation)
{
    try {
        core::ADOUtility ado(core::Deliverable::drawhall);
        return ado.OpenClientRecordSet("SELECT * FROM keno_wager_type WHERE WagerType = ? AND GameLocation = ?",
                                       {vb::Trim(pstrWagerType), pstrGameLocation});
    } catch (const platform::ComError &error) {
        m_error.raise(error, "clsWagerType.find_WagerType");
    }
}

bool clsWagerType::delete_WagerType(const std::string &pstrWagerType, const std::string &pstrGameLocation)
{
    try {
        core::ADOUtility ado(core::Deliverable::drawhall);
        // One key serves both statements, so the pay tables that are tested belong to exactly the
        // type that would be deleted.
        const platform::VariantList key{vb::Trim(pstrWagerType), vb::Trim(pstrGameLocation)};
        // Pay tables of the type would be left paying under a type nobody can see.
        if (ado.OpenClientRecordSet("SELECT * FROM keno_pay_table WHERE WagerType = ? AND GameLocation = ?", key)
                .RecordCount() > 0)
            return true;
        return ado.ExecuteSQL("DELETE FROM keno_wager_type WHERE WagerType = ? AND GameLocation = ?", key);
    } catch (const platform::ComError &error) {
        m_error.raise(error, "clsWagerType.delete_WagerType");
    }
}

bool clsWagerType::Update_WagerType(const Values &v)
{
    try {
        // Checked before the database is opened, so a bad number costs no connection.
        const auto n = numbers(v);
        if (!n)
            return true;
        core::ADOUtility ado(core::Deliverable::drawhall);
        long changed = 0;
        // Code and location are bound twice, first as columns and then as the key. They are the
        // same values, so a changed code looks for another row and never renames this one.
        const bool refused = ado.ExecuteSQL(
            "UPDATE keno_wager_type SET WagerType = ?, Description = ?, Active = ?, Progressive = ?, TicketType = ?, "
            "SpecialType = ?, ProgressiveFlag = ?, BaseUOM = ?, DDConsolation = ?, GameLocation = ? "
            "WHERE WagerType = ? AND GameLocation = ?",
            {v.code, v.description, v.active, (*n)[0], v.ticketType, v.specialType, v.progressiveFlag, (*n)[1],
             (*n)[2], v.gameLocation, v.code, v.gameLocation},
            nullptr, changed);
        return refused || changed == 0;
    } catch (const platform::ComError &error) {
        m_error.raise(error, "clsWagerType.Update_WagerType");
    }
}

// The three numbers go in as typed, without quotes or a check, so the text can show something the
// insert will refuse. The consolation comes before the base unit, matching the column list.
std::string clsWagerType::creationStatement(const Values &v)
{
    return "insert into keno_wager_type (WagerType, Description, Active, Progressive,GameLocation, TicketType, "
           "SpecialType, ProgressiveFlag, DDCONSOLATION,baseUOM) Values (" +
           quoted(v.code) + "," + quoted(v.description) + "," + quoted(v.active) + "," + v.progressive + "," +
           quoted(v.gameLocation) + "," + quoted(v.ticketType) + "," + quoted(v.specialType) + "," +
           quoted(v.progressiveFlag) + "," + v.ddConsolation + "," + v.baseUOM + ")";
}

bool clsWagerType::create_WagerType(const Values &v)
{
    try {
        // Shown before the row exists, so the administrator sees what is about to be stored; the
        // statement that runs takes the same values bound.
        if (m_showStatement)
            m_showStatement(creationStatement(v));
        const auto n = numbers(v);
        if (!n)
            return true;
        core::ADOUtility ado(core::Deliverable::drawhall);
        // Indexes 2 and 1 look reversed because this column list names DDConsolation before
        // BaseUOM, while the helper delivers the base unit first.
        return ado.ExecuteSQL("INSERT INTO keno_wager_type (WagerType, Description, Active, Progressive, "
                              "GameLocation, TicketType, SpecialType, ProgressiveFlag, DDConsolation, BaseUOM) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                              {v.code, v.description, v.active, (*n)[0], v.gameLocation, v.ticketType,
                               v.specialType, v.progressiveFlag, (*n)[2], (*n)[1]});
    } catch (const platform::ComError &error) {
        m_error.raise(error, "clsWagerType.create_WagerType");
    }
}

} // namespace masterdata
