#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// The offset that component errors of our own are numbered from (0x80040000 as a signed 32-bit value).
inline constexpr long vbObjectError = -2147221504L;

// An error raised by a component member, carried unchanged across the component wire and raised
// again at the caller, so a caller sees the same number, source and text whether the object ran in
// its own process or on the server host.
class ComError : public std::runtime_error {
public:
    ComError(long number, std::string source, std::string description)
        : std::runtime_error(description)
        , m_number(number)
        , m_source(std::move(source))
        , m_description(std::move(description))
    {
    }

    long number() const { return m_number; }
    const std::string &source() const { return m_source; }
    const std::string &description() const { return m_description; }

private:
    long m_number;
    std::string m_source;
    std::string m_description;
};

} // namespace platform
