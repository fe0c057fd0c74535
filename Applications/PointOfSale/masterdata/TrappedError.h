#pragma once

#include <component/ComError.h>

#include <string>

namespace masterdata {

// The last error a store operation trapped, kept on the store object as its callers expect, and
// raised again at once with the same number and text and the operation as its source.
struct TrappedError {
    long number = 0;
    std::string description;

    [[noreturn]] void raise(const platform::ComError &error, const std::string &source)
    {
        number = error.number();
        description = error.description();
        throw platform::ComError(number, source, description);
    }
};

} // namespace masterdata
