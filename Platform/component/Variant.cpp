/*
 * Gives strict access to the one value a Variant holds: each accessor asks for its exact type, and
 * any other content, null included, ends in the same ComError 13. Integer 3 read with real()
 * therefore throws instead of giving 3.0.
 */
#include <component/Variant.h>

#include <component/ComError.h>
#include <component/Recordset.h>

namespace platform {

namespace {

[[noreturn]] void typeMismatch()
{
    throw ComError(13, "Variant", "Type mismatch");
}

} // namespace

// Copies of the Variant share this one Recordset, so a change made through one shows in the
// others.
Variant::Variant(Recordset value) : m_value(std::make_shared<Recordset>(std::move(value))) {}

bool Variant::boolean() const
{
    if (const auto *v = std::get_if<bool>(&m_value))
        return *v;
    typeMismatch();
}

std::int64_t Variant::integer() const
{
    if (const auto *v = std::get_if<std::int64_t>(&m_value))
        return *v;
    typeMismatch();
}

double Variant::real() const
{
    if (const auto *v = std::get_if<double>(&m_value))
        return *v;
    typeMismatch();
}

const std::string &Variant::text() const
{
    if (const auto *v = std::get_if<std::string>(&m_value))
        return *v;
    typeMismatch();
}

const Recordset &Variant::recordset() const
{
    if (const auto *v = std::get_if<std::shared_ptr<Recordset>>(&m_value))
        return **v;
    typeMismatch();
}

Recordset &Variant::recordset()
{
    if (auto *v = std::get_if<std::shared_ptr<Recordset>>(&m_value))
        return **v;
    typeMismatch();
}

bool operator==(const Variant &a, const Variant &b)
{
    if (a.type() != b.type())
        return false;
    // Compared through the recordsets themselves, since == on the stored pointers would hold only
    // for the same object.
    if (a.type() == Variant::Type::Recordset)
        return a.recordset() == b.recordset();
    return a.m_value == b.m_value;
}

} // namespace platform
