/*
 * Tests typed entries for locations, customers and wager types and stops at the first failure, so
 * the order of the tests decides which message and field come back. The location and customer
 * checks walk a local table of fields and limits. The wager type check is a fixed sequence in
 * which later steps rely on earlier ones, such as a percentage already known to be a number. It
 * alone produces output: when every step passes, it turns the entry into the trimmed texts and
 * letter codes that the store takes.
 */
#include "MasterDataChecks.h"

#include <core/data/StrictNumber.h>
#include <vb/Conversions.h>

namespace masterdata {

namespace {

// Text made only of spaces counts as blank, which a plain empty() test would let through.
bool blank(const std::string &text)
{
    return vb::Trim(text).empty();
}

// No value means the text is not a number, so a caller can tell that apart from a typed 0.
std::optional<double> numberOf(const std::string &text)
{
    const auto value = core::strictNumber(text);
    if (!value)
        return std::nullopt;
    return vb::CDbl(*value);
}

} // namespace

std::optional<Refusal<LocationField>> checkLocation(const LocationEntry &e)
{
    using F = LocationField;
    // The rows hold references to the entry's strings, so nothing is copied and the table must not
    // outlive e. Their order is the order of the checks.
    const struct {
        F field;
        const std::string &text;
        std::size_t longest;
        bool blankPasses; // phone and contact: only an empty text is refused
        const char *message;
    } checks[] = {
        {F::Name, e.name, 30, false, "Please enter a location name of less than 30 chararcters."},
        {F::Address, e.address, 30, false, "Please enter an Address of 30 characters or less."},
        {F::City, e.city, 20, false, "Please enter a City of less than 20 characters."},
        {F::State, e.state, 2, false, "Please enter a two character state abbreviation."},
        {F::ZipCode, e.zipCode, 10, false, "Please enter a Zip Code of less than 10 digits."},
        {F::Phone, e.phone, 12, true, "Please enter a Phone number of 12 characters or less."},
        {F::ContactName, e.contactName, 30, true, "Please enter a Contact Name of 30 characters or less."},
    };
    for (const auto &c : checks) {
        // Three spaces pass as a phone number but are refused as a city.
        const bool missing = c.blankPasses ? c.text.empty() : blank(c.text);
        // The limit itself is allowed: a state of 2 characters passes and one of 3 is refused.
        if (missing || c.text.size() > c.longest)
            return Refusal<LocationField>{c.field, c.message};
    }
    return std::nullopt;
}

std::optional<Refusal<CustomerField>> checkCustomer(const clsCustomer::Person &p)
{
    using F = CustomerField;
    const struct {
        F field;
        const std::string &text;
        std::size_t longest;
        // A field that is not required may be blank, but its length limit still holds.
        bool required;
        const char *message;
    } checks[] = {
        {F::FirstName, p.firstName, 20, true, "Please enter a first name of less than 21 chararcters."},
        {F::LastName, p.lastName, 20, true, "Please enter a last name of less than 21 chararcters."},
        {F::Jr, p.jr, 3, false, "Please enter a Junior of less than 4 chararcters."},
        {F::MiddleInit, p.middleInit, 10, false, "Please enter a Middle Name of less than 11 chararcters."},
        {F::Address, p.address, 20, true, "Please enter an Address of 20 characters or less."},
        {F::City, p.city, 20, true, "Please enter a City of less than 20 characters."},
        {F::State, p.state, 2, true, "Please enter a two character state abbreviation."},
        {F::ZipCode, p.zipCode, 10, true, "Please enter a Zip Code of less than 10 digits."},
        {F::EmailAddress, p.emailAddress, 25, false, "Please enter an Email Address of 25 characters or less."},
    };
    for (const auto &c : checks) {
        if ((c.required && blank(c.text)) || c.text.size() > c.longest)
            return Refusal<CustomerField>{c.field, c.message};
    }
    return std::nullopt;
}

std::variant<Refusal<WagerTypeField>, clsWagerType::Values>
checkWagerType(const WagerTypeEntry &e, bool create, const std::string &gameLocation,
               const std::function<bool(const std::string &)> &exists)
{
    using F = WagerTypeField;
    using R = Refusal<WagerTypeField>;
    // The mode flag has to agree with the operation asked for; no single field is at fault, hence
    // F::None.
    if (create && !e.newMode)
        return R{F::None, "New radio button not set."};
    if (!create && !e.changeMode)
        return R{F::None, "Change existing Wager Type radio button not set."};

    std::string code;
    if (create) {
        // Trimmed before it is measured, unlike the description below, so a code typed with a
        // space on either side still passes when one or two characters remain.
        code = vb::Trim(e.code);
        if (code.empty() || code.size() > 2)
            return R{F::Code, "Please enter a two character Wager Type code."};
        // Looked up as the save will store it: "ab" typed must find "AB".
        if (exists(vb::UCase(code)))
            return R{F::Code, "Wager Type " + e.code + " already exists."};
    } else {
        if (blank(e.listText))
            return R{F::CurrentWagerTypes, "Please select a two character Wager Type code."};
        // The code is the first two characters of the list text; the trim shortens a one-character
        // code followed by a space.
        code = vb::Trim(e.listText.substr(0, 2));
    }
    // The length includes outer blanks although the stored text is trimmed: eight letters and a
    // trailing space are refused.
    if (blank(e.description) || e.description.size() > 8)
        return R{F::Description,
                 "The description cannot be blank.  Also, the description cannot be greater than 8 characters."};
    const auto percentage = numberOf(e.percentage);
    // Past this step percentage holds a value, which the progressive test below dereferences
    // without asking again.
    if (blank(e.percentage) || !percentage)
        return R{F::Progressive, "The progressive percentage must be populated with a number."};
    // Each flag adds 0 or 1, so one sum finds both no ticket type and more than one.
    const int ticked = int(e.straight) + int(e.parlay) + int(e.lottery) + int(e.dailyDouble);
    if (ticked == 0)
        return R{F::Straight, "The ticket type must be Straight or Parlay or Lottery or Daily Double."};
    if (ticked > 1)
        return R{F::Straight, "The ticket type can be Straight or Parlay or Lottery or Daily Double."};
    if (e.parlay && e.orderMatters && e.progressive)
        return R{F::Straight, "The system will not accept a progressive wager type  for a parlayed order matters wager."};
    // Works one way only: a percentage of 5 without the flag is refused, while the flag with a
    // percentage of 0 passes.
    if (*percentage > 0 && !e.progressive)
        return R{F::Progressive,
                 "You have indicated a percentage to be set aside for a progressive wager, but have not set the "
                 "progressive flag.  Either the percentage  must be set to zero or the progressive flag must be set."};
    const auto baseUom = numberOf(e.baseUom);
    // Zero is refused here, whereas the consolation below may be 0 as long as it is a number.
    if (!baseUom || *baseUom <= 0)
        return R{F::BaseUom, "The Base Unit of Measure must be a numeric value greater than zero."};
    if (blank(e.consolation) || !numberOf(e.consolation))
        return R{F::DailyDouble, "The Daily Double consolation must be populated with a number."};

    // Exactly one of the four flags is set by now, so the last branch can only be the daily
    // double.
    const char *ticketType = e.straight ? "S" : e.parlay ? "P" : e.lottery ? "L" : "D";
    // The values are filled by position, so their order must stay that of clsWagerType::Values.
    // Amounts go on as the trimmed text that was typed, not as the parsed number. "P" has two
    // meanings: parlay as the ticket type, order matters in the field after it.
    return clsWagerType::Values{vb::UCase(code),
                                vb::UCase(vb::Trim(e.description)),
                                e.active ? "A" : "I",
                                vb::Trim(e.percentage),
                                ticketType,
                                e.orderMatters ? "P" : "N",
                                e.progressive ? "Y" : "N",
                                vb::Trim(e.baseUom),
                                vb::Trim(e.consolation),
                                vb::Trim(gameLocation)};
}

} // namespace masterdata
