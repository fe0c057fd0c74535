#pragma once

#include <component/ObjectContext.h>
#include <component/Variant.h>

#include <functional>
#include <optional>
#include <string>

namespace drumlink::detail {

// The value of a text that holds a whole number and nothing else (blanks around it allowed).
std::optional<long> wholeNumber(const std::string &text);

// Whether the location, log-printing flag and server host texts keep the rules of the table in
// DrumlinkCodes.h.
bool argumentsFit(const std::string &location, const std::string &inkrolling = "", const std::string &server = "");

// Runs body in the call's transaction: the one the component layer began for this call (the class
// requires a new one), or one begun here when the object is called directly in this process.
platform::Variant inCallTransaction(const std::function<platform::Variant()> &body);

// Holds the call's object context in the object's slot while a member runs, and gives the slot back
// as it was: a context outlives no call.
class ContextHold {
public:
    ContextHold(platform::ObjectContext *&slot, platform::ObjectContext *context) : m_slot(slot), m_previous(slot)
    {
        m_slot = context;
    }
    ~ContextHold() { m_slot = m_previous; }
    ContextHold(const ContextHold &) = delete;
    ContextHold &operator=(const ContextHold &) = delete;

private:
    platform::ObjectContext *&m_slot;
    platform::ObjectContext *m_previous;
};

} // namespace drumlink::detail
