#pragma once

#include "TrappedError.h"

#include <component/Recordset.h>

#include <optional>
#include <string>

namespace masterdata {

// The customer register (keno_customer) of a game location; custid is numbered by the database.
// Every statement carries the game location. An id that is not a whole number matches no customer.
// Every failure is raised as ComError with the source "clsCustomer.<operation>".
class clsCustomer {
public:
    struct Person {
        std::string firstName, lastName, middleInit, jr, address, city, state, zipCode, emailAddress, birthday;
    };

    // False when the statement ran; an id the location does not hold loses nothing and is no failure.
    bool delete_Customer(const std::string &pstrCustid, const std::string &pstrGameLocation);
    // True when refused or when no customer matched: the change was lost.
    bool update_customer(const std::string &pstrCustid, const Person &person, const std::string &pstrGameLocation);
    // True when refused.
    bool create_customer(const Person &person, const std::string &pstrGameLocation);
    // The names of the location register (LocationName), by name.
    platform::Recordset load_customer_Name(const std::string &pstrGameLocation);
    // Every column of the customer; the id is trimmed.
    platform::Recordset find_customer(const std::string &pstrCustid, const std::string &pstrGameLocation);

private:
    TrappedError m_error;
};

// The id as the number custid holds; none when the text is not a whole number.
std::optional<long long> customerId(const std::string &text);

} // namespace masterdata
