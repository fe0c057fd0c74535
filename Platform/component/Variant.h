#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace platform {

class Recordset;

// One argument or result of a component call: null, Boolean, integer, double, text or recordset.
// It converts nothing: the conversions callers expect of loosely typed values (numbers as text,
// text as numbers) live in core, which every deliverable shares.
class Variant {
public:
    enum class Type { Null, Boolean, Integer, Double, Text, Recordset };

    Variant() = default;
    Variant(std::nullptr_t) {}
    Variant(bool value) : m_value(value) {}
    Variant(int value) : m_value(std::int64_t{value}) {}
    Variant(long value) : m_value(std::int64_t{value}) {}
    Variant(long long value) : m_value(std::int64_t{value}) {}
    Variant(double value) : m_value(value) {}
    Variant(std::string value) : m_value(std::move(value)) {}
    Variant(const char *value) : m_value(std::string(value)) {}
    Variant(Recordset value);

    Type type() const { return static_cast<Type>(m_value.index()); }
    bool isNull() const { return type() == Type::Null; }

    // Each accessor requires its own type and throws ComError 13 ("Type mismatch") otherwise.
    bool boolean() const;
    std::int64_t integer() const;
    double real() const;
    const std::string &text() const;
    const Recordset &recordset() const;
    Recordset &recordset();

    friend bool operator==(const Variant &a, const Variant &b);

private:
    std::variant<std::monostate, bool, std::int64_t, double, std::string, std::shared_ptr<Recordset>>
        m_value;
};

using VariantList = std::vector<Variant>;

} // namespace platform
