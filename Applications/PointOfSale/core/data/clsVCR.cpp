/*
 * Reads and writes two text flags in a location's keno_vcr row. Reads go straight to the database
 * through readFlag. Writes take one of two paths: with a server function set, the call is passed
 * to a Keno.VCR object, otherwise writeFlag updates the row here. The object that registerVCR
 * describes has no server function, so a forwarded update ends in writeFlag and is not forwarded
 * again.
 */
#include <core/data/clsVCR.h>

#include <component/ComError.h>
#include <component/ComponentRegistry.h>
#include <component/Recordset.h>
#include <component/TypedCall.h>

#include <utility>

namespace core {

clsVCR::clsVCR(Deliverable deliverable) : m_ado(deliverable) {}

clsVCR::clsVCR(Deliverable deliverable, std::function<std::string()> server)
    : m_ado(deliverable), m_server(std::move(server))
{
}

bool clsVCR::ShouldTheVCRBeOn(const std::string &pstrGameLocation, const platform::Variant &)
{
    // The last argument is the member name that readFlag puts into the source of an error; the
    // unnamed Variant parameter is ignored.
    return readFlag("VCRShouldBeOn", pstrGameLocation, "ShouldTheVCRBeOn");
}

bool clsVCR::IsTheVCROn(const std::string &pstrGameLocation, const platform::Variant &)
{
    return readFlag("VCRIsOn", pstrGameLocation, "IsTheVCROn");
}

bool clsVCR::updateVCRIsOnStatus(const std::string &pstrValue, const std::string &pstrGameLocation)
{
    if (m_server)
        return writeAtServer("updateVCRIsOnStatus", &clsVCR::updateVCRIsOnStatus, pstrValue, pstrGameLocation);
    return writeFlag("VCRIsOn", pstrValue, pstrGameLocation, "updateVCRIsOnStatus");
}

bool clsVCR::updateVCRShouldBeOnStatus(const std::string &pstrValue, const std::string &pstrGameLocation)
{
    if (m_server)
        return writeAtServer("updateVCRShouldBeOnStatus", &clsVCR::updateVCRShouldBeOnStatus, pstrValue, pstrGameLocation);
    return writeFlag("VCRShouldBeOn", pstrValue, pstrGameLocation, "updateVCRShouldBeOnStatus");
}

bool clsVCR::writeAtServer(const char *member, Update update, const std::string &value, const std::string &location)
{
    try {
        // m_server is called at each write, so a changed server name takes effect with the next
        // update. The name and the member pointer must denote the same method, as registered in
        // registerVCR.
        return platform::callMember(*platform::CreateObjectServedHere(kVCRProgId, m_server(), registerVCR), member,
                                    update, value, location);
    } catch (const platform::ComError &error) {
        // Number and description are kept and only the source is replaced, for example by
        // "clsVCR.updateVCRIsOnStatus".
        throw platform::ComError(error.number(), std::string("clsVCR.") + member, error.description());
    }
}

bool clsVCR::readFlag(const char *column, const std::string &location, const char *member)
{
    try {
        // A placeholder cannot stand for a column name, so the column is joined into the text from
        // this class's own literals, while the location is bound.
        const platform::Recordset rs = m_ado.OpenClientRecordSet(
            std::string("select ") + column + " from keno_vcr where GameLocation = ?", {location});
        // No row and duplicate rows both read as off.
        if (rs.RecordCount() != 1)
            return false;
        const platform::Variant &flag = rs.field(std::size_t{0});
        // The comparison is exact: "Y" is true, while "y", "N" and NULL are false.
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
        // An error raised here reaches the caller as an exception, unlike a refused update, which
        // returns false.
        throw platform::ComError(error.number(), std::string("clsVCR.") + member, error.description());
    }
}

void registerVCR()
{
    // The object the class makes writes the row itself; each update is the one statement it was.
    platform::registerClass<clsVCR>(kVCRProgId, platform::TransactionAttribute::NotSupported)
        .member("updateVCRIsOnStatus", &clsVCR::updateVCRIsOnStatus)
        .member("updateVCRShouldBeOnStatus", &clsVCR::updateVCRShouldBeOnStatus);
}

} // namespace core
