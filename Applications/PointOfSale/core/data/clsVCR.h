#pragma once

#include <core/data/ADOUtility.h>

#include <component/Variant.h>

#include <string>

namespace core {

// The two recording flags of a location's keno_vcr row: the ball-draw console says whether the
// deck should record, the VCR program says whether it does. Errors are raised with the source
// "clsVCR.<member>".
class clsVCR {
public:
    explicit clsVCR(Deliverable deliverable = Deliverable::drawhall);

    // True only when the location has exactly one row and its flag is "Y".
    bool ShouldTheVCRBeOn(const std::string &pstrGameLocation, const platform::Variant &unused = {});
    bool IsTheVCROn(const std::string &pstrGameLocation, const platform::Variant &unused = {});

    // False when the database refused the update; a location without a row changes nothing and
    // answers True.
    bool updateVCRIsOnStatus(const std::string &pstrValue, const std::string &pstrGameLocation);
    bool updateVCRShouldBeOnStatus(const std::string &pstrValue, const std::string &pstrGameLocation);

private:
    bool readFlag(const char *column, const std::string &location, const char *member);
    bool writeFlag(const char *column, const std::string &value, const std::string &location,
                   const char *member);

    ADOUtility m_ado;
};

} // namespace core
