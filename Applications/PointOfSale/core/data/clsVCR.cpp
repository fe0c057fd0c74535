#include <core/data/clsVCR.h>

#include <component/ComError.h>
#include <component/Recordset.h>

namespace core {

clsVCR::clsVCR(Deliverable deliverable) : m_ado(deliverable) {}

bool clsVCR::ShouldTheVCRBeOn(const std::string &pstrGameLocation, const platform::Variant &)
{
    return readFlag("VCRShouldBeOn", pstrGameLocation, "ShouldTheVCRBeOn");
}

bool clsVCR::IsTheVCROn(const std::string &pstrGameLocation, const platform::Variant &)
{
    return readFlag("VCRIsOn", pstrGameLocation, "IsTheVCROn");
}

bool clsVCR::updateVCRIsOnStatus(const std::string &pstrValue, const std::string &pstrGameLocation)
{
    return writeFlag("VCRIsOn", pstrValue, pstrGameLocation, "updateVCRIsOnStatus");
}

bool clsVCR::updateVCRShouldBeOnStatus(const std::string &pstrValue, const std::string &pstrGameLocation)
{
    return writeFlag("VCRShouldBeOn", pstrValue, pstrGameLocation, "updateVCRShouldBeOnStatus");
}

bool clsVCR::readFlag(const char *column, const std::string &location, const char *member)
{
    try {
        const platform::Recordset rs = m_ado.OpenClientRecordSet(
            std::string("select ") + column + " from keno_vcr where GameLocation = ?", {location});
        if (rs.RecordCount() != 1)
            return false;
        const platform::Variant &flag = rs.field(std::size_t{0});
        return flag.type() == platform::Variant::Type::Text && flag.text() == "Y";
    } catch (const platform::ComError &error) {
        throw platform::ComError(error.number(), std::string("clsVCR.") + member, error.description());
    }
}

bool clsVCR::writeFlag(const char *column, const std::string &value, const std::string &location,
                       const char *member)
{
    try {
        // A refused update answers False: the console must not believe the deck was told.
        return !m_ado.ExecuteSQL(std::string("update keno_vcr set ") + column + " = ? where GameLocation = ?",
                                 {value, location});
    } catch (const platform::ComError &error) {
        throw platform::ComError(error.number(), std::string("clsVCR.") + member, error.description());
    }
}

} // namespace core
