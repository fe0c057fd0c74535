#pragma once

#include <core/data/ADOUtility.h>

#include <component/Variant.h>

#include <functional>
#include <string>

namespace core {

inline constexpr const char *kVCRProgId = "Keno.VCR";

// The two recording flags of a location's keno_vcr row: the ball-draw console says whether the
// deck should record, the VCR program says whether it does. Errors are raised with the source
// "clsVCR.<member>".
class clsVCR {
public:
    // Reads and writes the row itself: the component host's, and a test's.
    explicit clsVCR(Deliverable deliverable = Deliverable::drawhall);
    // A station's: it reads the row itself and has the flags written by the station's server, which
    // checks that the caller is the location's master station (server: the station's server as it
    // stands at each write; empty, or this machine, in this process).
    clsVCR(Deliverable deliverable, std::function<std::string()> server);

    // True only when the location has exactly one row and its flag is "Y".
    bool ShouldTheVCRBeOn(const std::string &pstrGameLocation, const platform::Variant &unused = {});
    bool IsTheVCROn(const std::string &pstrGameLocation, const platform::Variant &unused = {});

    // False when the database refused the update; a location without a row changes nothing and
    // answers True. A server that refuses the call raises its ComError.
    bool updateVCRIsOnStatus(const std::string &pstrValue, const std::string &pstrGameLocation);
    bool updateVCRShouldBeOnStatus(const std::string &pstrValue, const std::string &pstrGameLocation);

private:
    using Update = bool (clsVCR::*)(const std::string &, const std::string &);
    bool writeAtServer(const char *member, Update update, const std::string &value, const std::string &location);
    bool readFlag(const char *column, const std::string &location, const char *member);
    bool writeFlag(const char *column, const std::string &value, const std::string &location,
                   const char *member);

    ADOUtility m_ado;
    std::function<std::string()> m_server; // empty: this object writes the row itself
};

// Keno.VCR: the two updates, served by the component host (each one statement, no transaction, as
// the station ran them).
void registerVCR();

} // namespace core
