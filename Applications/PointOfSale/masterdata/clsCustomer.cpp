/*
 * Reads and writes the customers of one game location, binding the values as statement parameters
 * instead of joining them into the SQL. Each operation opens its own ADOUtility, so the calls
 * share only m_error. A ComError from any of them is recorded there and raised again with the
 * operation's name as its source. The writes answer true when they were refused.
 */
#include "clsCustomer.h"

#include <component/ComError.h>
#include <core/data/ADOUtility.h>
#include <core/data/StrictNumber.h>

namespace masterdata {

// Being a number is not enough: the value must also have the Integer type, so one read as another
// numeric type gives no id.
std::optional<long long> customerId(const std::string &text)
{
    const auto value = core::strictNumber(text);
    if (!value || value->type() != platform::Variant::Type::Integer)
        return std::nullopt;
    return value->integer();
}

bool clsCustomer::delete_Customer(const std::string &pstrCustid, const std::string &pstrGameLocation)
{
    try {
        const auto id = customerId(pstrCustid);
        // An id that is no integer can match no row, so the delete reports no refusal and leaves
        // the database alone. update_customer answers true for the same input.
        if (!id)
            return false;
        core::ADOUtility ado(core::Deliverable::drawhall);
        return ado.ExecuteSQL("DELETE FROM keno_customer WHERE GameLocation = ? AND custid = ?",
                              {pstrGameLocation, *id});
    } catch (const platform::ComError &error) {
        // raise never returns, which is why no return statement follows the catch.
        m_error.raise(error, "clsCustomer.delete_Customer");
    }
}

bool clsCustomer::update_customer(const std::string &pstrCustid, const Person &p,
                                  const std::string &pstrGameLocation)
{
    try {
        const auto id = customerId(pstrCustid);
        if (!id)
            return true;
        core::ADOUtility ado(core::Deliverable::drawhall);
        long changed = 0;
        // Parameters bind by position, so the list must follow the order of the question marks;
        // here the id comes before the location, the reverse of delete_Customer.
        const bool refused = ado.ExecuteSQL(
            "UPDATE keno_customer SET FirstName = ?, LastName = ?, MiddleInit = ?, Jr = ?, EmailAddress = ?, "
            "Address = ?, City = ?, State = ?, ZipCode = ?, Birthday = ? WHERE custid = ? AND GameLocation = ?",
            {p.firstName, p.lastName, p.middleInit, p.jr, p.emailAddress, p.address, p.city, p.state, p.zipCode,
             p.birthday, *id, pstrGameLocation},
            nullptr, changed);
        // An update that ran but matched no row counts as refused too, for example when the id
        // belongs to another location.
        return refused || changed == 0;
    } catch (const platform::ComError &error) {
        m_error.raise(error, "clsCustomer.update_customer");
    }
}

bool clsCustomer::create_customer(const Person &p, const std::string &pstrGameLocation)
{
    try {
        core::ADOUtility ado(core::Deliverable::drawhall);
        // The statement does not name custid, so the caller has no say in the new id. The address
        // columns come before EmailAddress here, unlike in the update, so the two value lists are
        // not interchangeable.
        return ado.ExecuteSQL("INSERT INTO keno_customer (FirstName, LastName, MiddleInit, Jr, Address, City, State, "
                              "ZipCode, EmailAddress, Birthday, GameLocation) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                              {p.firstName, p.lastName, p.middleInit, p.jr, p.address, p.city, p.state, p.zipCode,
                               p.emailAddress, p.birthday, pstrGameLocation});
    } catch (const platform::ComError &error) {
        m_error.raise(error, "clsCustomer.create_customer");
    }
}

platform::Recordset clsCustomer::load_customer_Name(const std::string &pstrGameLocation)
{
    try {
        core::ADOUtility ado(core::Deliverable::drawhall);
        // Returns the names of the location's terminal locations, not of customers, in
        // alphabetical order.
        return ado.OpenClientRecordSet(
            "SELECT LocationName FROM keno_terminal_location WHERE GameLocation = ? ORDER BY LocationName",
            {pstrGameLocation});
    } catch (const platform::ComError &error) {
        m_error.raise(error, "clsCustomer.load_customer_Name");
    }
}

// The id and the location must both match, so a customer of another location is not found by id
// alone.
platform::Recordset clsCustomer::find_customer(const std::string &pstrCustid, const std::string &pstrGameLocation)
{
    try {
        const auto id = customerId(pstrCustid);
        core::ADOUtility ado(core::Deliverable::drawhall);
        // An id that is not a number asks for no customer: the statement still runs, so the
        // caller gets the table's columns and no row.
        return ado.OpenClientRecordSet("SELECT * FROM keno_customer WHERE custid = ? AND GameLocation = ?",
                                       {id ? platform::Variant(*id) : platform::Variant(), pstrGameLocation});
    } catch (const platform::ComError &error) {
        m_error.raise(error, "clsCustomer.find_customer");
    }
}

} // namespace masterdata
