#pragma once

#include "clsCustomer.h"
#include "clsWagerType.h"

#include <functional>
#include <optional>
#include <string>
#include <variant>

// The checks the master-data screens run before they save: the first field at fault, with the
// message the screen shows and the control the focus goes to. Lengths count the text as typed,
// blanks included.
namespace masterdata {

template <class Field>
struct Refusal {
    Field field;
    std::string message;
};

// --- locations
enum class LocationField { Name, Address, City, State, ZipCode, Phone, ContactName };
struct LocationEntry {
    std::string name, address, city, state, zipCode, phone, contactName;
};
std::optional<Refusal<LocationField>> checkLocation(const LocationEntry &entry);

// --- customers
enum class CustomerField { FirstName, LastName, Jr, MiddleInit, Address, City, State, ZipCode, EmailAddress, CustomerId };
std::optional<Refusal<CustomerField>> checkCustomer(const clsCustomer::Person &typed);

// --- wager types
enum class WagerTypeField { None, Code, CurrentWagerTypes, Description, Progressive, Straight, BaseUom, DailyDouble };
struct WagerTypeEntry {
    bool newMode = false, changeMode = false;
    std::string code;        // txtWagerType as typed
    std::string listText;    // cboCurrentWagerTypes as typed or picked
    std::string description; // as typed
    std::string percentage;  // cboProgressive as typed
    bool active = false, straight = false, parlay = false, lottery = false, dailyDouble = false;
    bool orderMatters = false, progressive = false;
    std::string baseUom, consolation;
};
// Steps 1 to 10 of a creation (create) or a change; exists answers whether a code, trimmed, is a
// wager type of the location (asked only by a creation, after the code passed). The ten values
// when every step passes.
std::variant<Refusal<WagerTypeField>, clsWagerType::Values>
checkWagerType(const WagerTypeEntry &entry, bool create, const std::string &gameLocation,
               const std::function<bool(const std::string &)> &exists);

} // namespace masterdata
