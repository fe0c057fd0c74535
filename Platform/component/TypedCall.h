#pragma once

#include <component/ComError.h>
#include <component/ComponentRegistry.h>
#include <component/CreateObject.h>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>

namespace platform {

// Calls a member of an object made by CreateObject with the C++ signature of the class that serves
// it, so that a caller that used to call the class directly keeps its argument list and result type
// whether the object runs in this process or on a host:
//     callMember(*accounts, "delete_writer", &clsWriterModifications::delete_writer, id, location, ...)
// The arguments travel as the registered member converts them back (text, numbers, bool).
template <class R, class T, class... Params>
R callMember(ComObject &object, const std::string &member, R (T::*)(Params...),
             std::type_identity_t<Params>... args)
{
    const Variant answer = object.call(member, VariantList{detail::toResult(args)...});
    if constexpr (std::is_void_v<R>)
        return;
    else
        return detail::fromArgument<std::decay_t<R>>(answer);
}

// CreateObject of a class a program may serve itself: where the server named is this process (an empty
// name, this machine), the class is registered here by registerHere first if this process does not
// hold it yet; a process that holds it (a host) keeps its own registration.
inline std::shared_ptr<ComObject> CreateObjectServedHere(const std::string &progId, const std::string &serverName,
                                                         const std::function<void()> &registerHere)
{
    try {
        findClass(progId);
    } catch (const ComError &) {
        registerHere();
    }
    return CreateObject(progId, serverName);
}

} // namespace platform
