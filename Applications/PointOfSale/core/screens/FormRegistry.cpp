/*
 * Keeps one table from form name to show callback, which registration fills and the lookups read;
 * a later registration under the same name replaces the earlier one, and an empty callback counts
 * as not registered.
 */
#include <core/screens/FormRegistry.h>

#include <map>

namespace core {

namespace {

// Built on first call, so a registration made during static initialisation already finds the map.
std::map<std::string, std::function<void()>> &forms()
{
    static std::map<std::string, std::function<void()>> registered;
    return registered;
}

} // namespace

void registerForm(const std::string &name, std::function<void()> show)
{
    forms()[name] = std::move(show);
}

bool ShowForm(const std::string &name)
{
    const auto found = forms().find(name);
    if (found == forms().end() || !found->second)
        return false;
    found->second();
    return true;
}

bool isFormRegistered(const std::string &name)
{
    const auto found = forms().find(name);
    return found != forms().end() && found->second;
}

void clearForms()
{
    forms().clear();
}

void clearFormsForTests()
{
    clearForms();
}

} // namespace core
