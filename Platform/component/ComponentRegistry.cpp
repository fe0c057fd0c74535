/*
 * Keeps the process-wide table of classes that can be created by ProgID, and turns a member name
 * with loose Variant arguments into a call ready to run. Registration fills the table under an
 * exclusive lock, and lookups share the lock and hand out shared ownership of the entry. A caller
 * then has the entry prepare a call, which checks the name and argument count, fills in defaults
 * and converts the arguments through the functions in detail. The lock covers the table alone, not
 * the members inside a class, so members must be in place before calls look them up.
 */
#include <component/ComponentRegistry.h>

#include <component/ComError.h>
#include <vb/Conversions.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <shared_mutex>

namespace platform {

std::string lowerCase(std::string text)
{
    // The unsigned char parameter matters: tolower is undefined for a negative char, which a byte
    // above 127 can be.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

namespace {

struct Registry {
    std::shared_mutex mutex;
    std::map<std::string, std::shared_ptr<RegisteredClass>> classes; // by lower-case ProgID
};

Registry &registry()
{
    // Built on first use, so a class registered during static initialization in another source
    // file finds it ready.
    static Registry instance;
    return instance;
}

} // namespace

RegisteredClass::RegisteredClass(std::string progId, TransactionAttribute attribute,
                                 std::function<std::shared_ptr<void>()> factory)
    : m_progId(std::move(progId)), m_attribute(attribute), m_factory(std::move(factory))
{
}

void RegisteredClass::addMember(RegisteredMember member)
{
    const std::string key = lowerCase(member.name);
    // A second member whose name differs only in case replaces the first.
    m_members[key] = std::move(member);
}

std::function<Variant()> RegisteredClass::prepare(const std::shared_ptr<void> &instance,
                                                  const std::string &member, const VariantList &args) const
{
    const auto found = m_members.find(lowerCase(member));
    if (found == m_members.end())
        throw ComError(438, m_progId, "Object doesn't support this property or method");
    const RegisteredMember &registered = found->second;
    const std::size_t optional = registered.optionalDefaults.size();
    // With 5 parameters of which 2 are optional, 3 to 5 arguments pass. Adding on the left avoids
    // an unsigned subtraction.
    if (args.size() > registered.parameterCount || args.size() + optional < registered.parameterCount)
        throw ComError(450, m_progId, "Wrong number of arguments or invalid property assignment");

    VariantList complete(args);
    complete.resize(registered.parameterCount);
    const std::size_t firstOptional = registered.parameterCount - optional;
    // With 3 parameters, 2 defaults and 1 argument, firstOptional is 1, so positions 1 and 2 take
    // defaults 0 and 1.
    for (std::size_t i = firstOptional; i < complete.size(); ++i)
        if (complete[i].isNull())
            complete[i] = registered.optionalDefaults[i - firstOptional];

    auto call = registered.bind(instance.get(), complete);
    // The bound call holds only a raw pointer to the object; capturing instance keeps the object
    // alive until the call is dropped.
    return [instance, call = std::move(call)]() { return call(); };
}

RegisteredClass &registerClass(const std::string &progId, TransactionAttribute attribute,
                               std::function<std::shared_ptr<void>()> factory)
{
    auto registered = std::make_shared<RegisteredClass>(progId, attribute, std::move(factory));
    Registry &r = registry();
    std::unique_lock lock(r.mutex);
    r.classes[lowerCase(progId)] = registered;
    // The table shares ownership, so the reference outlives this function, but replacing or
    // unregistering the class may end it.
    return *registered;
}

void unregisterClass(const std::string &progId)
{
    Registry &r = registry();
    std::unique_lock lock(r.mutex);
    r.classes.erase(lowerCase(progId));
}

std::shared_ptr<const RegisteredClass> findClass(const std::string &progId)
{
    Registry &r = registry();
    std::shared_lock lock(r.mutex);
    const auto found = r.classes.find(lowerCase(progId));
    if (found == r.classes.end())
        throw ComError(429, progId, "ActiveX component can't create object");
    // A caller holding this pointer can go on using the class after it is unregistered or
    // replaced.
    return found->second;
}

namespace detail {

std::string argumentText(const Variant &value)
{
    return vb::CStr(value);
}

std::int16_t argumentInteger(const Variant &value)
{
    return value.isNull() ? std::int16_t{0} : vb::CInt(value);
}

std::int32_t argumentLong(const Variant &value)
{
    return value.isNull() ? 0 : vb::CLng(value);
}

double argumentDouble(const Variant &value)
{
    return value.isNull() ? 0.0 : vb::CDbl(value);
}

bool argumentBoolean(const Variant &value)
{
    switch (value.type()) {
    case Variant::Type::Null:
        return false;
    case Variant::Type::Boolean:
        return value.boolean();
    case Variant::Type::Text: {
        const std::string text = vb::UCase(vb::Trim(value.text()));
        if (text == "TRUE")
            return true;
        if (text == "FALSE")
            return false;
        // Other text counts as a number, so "0" is false and "2" is true.
        return vb::CDbl(value) != 0.0;
    }
    case Variant::Type::Recordset:
        throw ComError(13, "Variant", "Type mismatch");
    default:
        return vb::CDbl(value) != 0.0;
    }
}

Recordset argumentRecordset(const Variant &value)
{
    if (value.isNull())
        return Recordset();
    return value.recordset();
}

} // namespace detail

} // namespace platform
