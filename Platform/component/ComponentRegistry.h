#pragma once

#include <component/ObjectContext.h>
#include <component/Recordset.h>
#include <component/Variant.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace platform {

// A member as the class registers it: how many parameters it takes, the defaults of its trailing
// optional ones, and how to run it on an instance with arguments already made complete.
struct RegisteredMember {
    std::string name;
    std::size_t parameterCount = 0;
    VariantList optionalDefaults; // for the last optionalDefaults.size() parameters
    // Converts the arguments to the member's C++ types (raising a conversion error before anything
    // runs) and gives back the call itself.
    std::function<std::function<Variant()>(void *instance, const VariantList &args)> bind;
};

// A class that callers create by its ProgID. Members are found without regard to case.
class RegisteredClass {
public:
    RegisteredClass(std::string progId, TransactionAttribute attribute,
                    std::function<std::shared_ptr<void>()> factory);

    const std::string &progId() const { return m_progId; }
    TransactionAttribute attribute() const { return m_attribute; }
    std::shared_ptr<void> create() const { return m_factory(); }

    void addMember(RegisteredMember member);

    // Finds the member and converts the arguments, raising 438 for an unknown member, 450 for a
    // wrong number of arguments, or the conversion's own error; nothing of the member runs.
    // A null argument counts as not given: an optional parameter then takes its default.
    std::function<Variant()> prepare(const std::shared_ptr<void> &instance, const std::string &member,
                                     const VariantList &args) const;

private:
    std::string m_progId;
    TransactionAttribute m_attribute;
    std::function<std::shared_ptr<void>()> m_factory;
    std::unordered_map<std::string, RegisteredMember> m_members; // by lower-case name
};

// Registers a class under its ProgID (replacing one of the same name). Classes register while the
// program starts, before any call is served; the members are added to the returned class then.
RegisteredClass &registerClass(const std::string &progId, TransactionAttribute attribute,
                               std::function<std::shared_ptr<void>()> factory);
void unregisterClass(const std::string &progId);
// The class of that ProgID; raises ComError 429 when none is registered.
std::shared_ptr<const RegisteredClass> findClass(const std::string &progId);

// ProgIDs, member names and host names compare without regard to case, as COM's did.
std::string lowerCase(std::string text);

// The argument conversions members rely on: a null (not given) argument is "" or 0.
namespace detail {
std::string argumentText(const Variant &value);
std::int16_t argumentInteger(const Variant &value);
std::int32_t argumentLong(const Variant &value);
double argumentDouble(const Variant &value);
bool argumentBoolean(const Variant &value);
Recordset argumentRecordset(const Variant &value);

template <class T>
T fromArgument(const Variant &value)
{
    if constexpr (std::is_same_v<T, std::string>)
        return argumentText(value);
    else if constexpr (std::is_same_v<T, bool>)
        return argumentBoolean(value);
    else if constexpr (std::is_same_v<T, Variant>)
        return value;
    else if constexpr (std::is_same_v<T, Recordset>)
        return argumentRecordset(value);
    else if constexpr (std::is_floating_point_v<T>)
        return static_cast<T>(argumentDouble(value));
    else if constexpr (std::is_integral_v<T> && sizeof(T) == 2)
        return argumentInteger(value);
    else if constexpr (std::is_integral_v<T> && sizeof(T) >= 4)
        return static_cast<T>(argumentLong(value));
    else
        static_assert(sizeof(T) == 0, "a member parameter must be text, a number, bool, Variant or Recordset");
}

template <class R>
Variant toResult(R &&value)
{
    using T = std::decay_t<R>;
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::string> ||
                  std::is_same_v<T, Variant> || std::is_same_v<T, Recordset>)
        return Variant(std::forward<R>(value));
    else if constexpr (std::is_floating_point_v<T>)
        return Variant(static_cast<double>(value));
    else if constexpr (std::is_integral_v<T>)
        return Variant(static_cast<long long>(value));
    else
        static_assert(sizeof(T) == 0, "a member result must be text, a number, bool, Variant or Recordset");
}

template <class Object, class Function, class... Params, std::size_t... I>
std::function<Variant()> bindCall(Object *object, Function function, const VariantList &args,
                                  std::index_sequence<I...>)
{
    // Braces convert left to right, so the first bad argument is the one reported.
    std::tuple<std::decay_t<Params>...> converted{fromArgument<std::decay_t<Params>>(args[I])...};
    return [object, function, converted = std::move(converted)]() mutable -> Variant {
        using Result = decltype((object->*function)(std::get<I>(converted)...));
        if constexpr (std::is_void_v<Result>) {
            (object->*function)(std::get<I>(converted)...);
            return Variant();
        } else {
            return toResult((object->*function)(std::get<I>(converted)...));
        }
    };
}
} // namespace detail

// Registers the members of a server class by name with their C++ signatures:
//     platform::registerClass<clsTicketCreate>("Quillmark.clsTicketCreate", TransactionAttribute::Required)
//         .member("GetGameNumber", &clsTicketCreate::GetGameNumber)
//         .member("recall_ticket", &clsTicketCreate::recall_ticket, platform::optionalArguments(5));
template <class T>
class ClassBinder {
public:
    explicit ClassBinder(RegisteredClass &registered) : m_class(registered) {}

    // optionalDefaults: the defaults of the trailing optional parameters in order; a null default
    // means the type's empty value ("" or 0).
    template <class R, class... Params>
    ClassBinder &member(const std::string &name, R (T::*function)(Params...),
                        VariantList optionalDefaults = {})
    {
        return add<Params...>(name, function, std::move(optionalDefaults));
    }
    template <class R, class... Params>
    ClassBinder &member(const std::string &name, R (T::*function)(Params...) const,
                        VariantList optionalDefaults = {})
    {
        return add<Params...>(name, function, std::move(optionalDefaults));
    }

private:
    template <class... Params, class Function>
    ClassBinder &add(const std::string &name, Function function, VariantList optionalDefaults)
    {
        RegisteredMember registered;
        registered.name = name;
        registered.parameterCount = sizeof...(Params);
        registered.optionalDefaults = std::move(optionalDefaults);
        registered.bind = [function](void *instance, const VariantList &args) {
            return detail::bindCall<T, Function, Params...>(static_cast<T *>(instance), function, args,
                                                            std::index_sequence_for<Params...>{});
        };
        m_class.addMember(std::move(registered));
        return *this;
    }

    RegisteredClass &m_class;
};

template <class T>
ClassBinder<T> registerClass(const std::string &progId, TransactionAttribute attribute,
                             std::function<std::shared_ptr<T>()> factory = [] { return std::make_shared<T>(); })
{
    return ClassBinder<T>(registerClass(progId, attribute, [factory]() -> std::shared_ptr<void> { return factory(); }));
}

// n optional parameters without declared defaults ("" for text, 0 for numbers when left out).
inline VariantList optionalArguments(std::size_t n)
{
    return VariantList(n);
}

} // namespace platform
