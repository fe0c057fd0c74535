#pragma once

#include "PeopleSessions.h"

#include <component/PeerIdentity.h>
#include <component/Variant.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace kenohost {

// The security level of the account in keno_writer (the highest, should the log id stand twice);
// none: no such account.
std::optional<int> storedAccountLevel(long logId);

// What the call (member in lower case, with its arguments) changes of which station is a master, a
// station's kind or a location's draw source, as the site's tables stand: a new station row, a row
// given another type or its random-number draw switched, the ball blower switched on or off as
// the location's source. None: nothing of these (or a call its member refuses by itself).
std::optional<std::string> storedAdministratorChange(const std::string &member, const platform::VariantList &args);

// What a manager's approval of the call (member in lower case, with its arguments) approves, as the
// approval box shows it and the site's tables stand (ApprovedAct.h): the void of another writer's
// ticket, a big win's approval. None: a call of another member, or a ticket the location has not.
std::optional<std::string> storedTicketApproval(const std::string &member, const platform::VariantList &args);

// Whom the host believes: a call over the network comes from the station whose certificate its
// caller showed, and a station argument that names another station is refused, as is a call of
// the draw's or the console's from a station that is not a master of the location. The station's
// certificate must be the one the site's table holds for it (core/StationCertificates.h), so that
// a certificate replaced or revoked is refused from the next call on. A site server's own
// certificate (one host calling another) passes: its caller was checked where it came in. A writer
// a call names must be the one logged on at the station through this host, and a manager it names
// one whose password this host checked there (PeopleSessions). A log-on is checked only for a
// location the station has a row of, and the station's later calls that name a location must name
// the one its people logged on at.
class StationCalls {
public:
    // isMaster: whether the station is a master station of the location, as its row says; hasRow:
    // whether the station has a row at the location. accountLevel: the security level an account
    // holds now (none: no such account), so that a manager changes or deletes only accounts below
    // the manager's own level.
    // siteFolder: the host's site folder, which holds the site's table of station certificates.
    // passwordRules: the fewest digits a password an account is given on the account screens may
    // have, as the password change keeps them. administratorChange: what a call of the station
    // rows or the automation changes of the master, a station's kind or the draw's source, which
    // passes only with an administrator's approval typed for it (storedAdministratorChange).
    StationCalls(std::filesystem::path siteFolder,
                 std::function<bool(long station, const std::string &location)> isMaster,
                 std::shared_ptr<PeopleSessions> people,
                 std::function<bool(long station, const std::string &location)> hasRow,
                 std::function<std::optional<int>(long logId)> accountLevel = storedAccountLevel,
                 core::PasswordRules passwordRules = {},
                 std::function<std::optional<std::string>(const std::string &member,
                                                          const platform::VariantList &args)>
                     administratorChange = storedAdministratorChange);

    // Raises ComError 70 "Permission denied: ..." for a call the caller may not make, before
    // anything of it has run; returns for one it may. callId: the call's identity (empty: none).
    void admit(const platform::PeerIdentity &caller, const std::string &progId, const std::string &member,
               const platform::VariantList &args, const std::string &callId = {});

private:
    std::string heldSerial(long station); // the table's serial for the station; empty: none

    std::filesystem::path m_siteFolder;
    std::filesystem::path m_certificatesFile;
    std::function<bool(long, const std::string &)> m_isMaster;
    std::shared_ptr<PeopleSessions> m_people;
    std::function<bool(long, const std::string &)> m_hasRow;
    std::function<std::optional<int>(long)> m_accountLevel;
    core::PasswordRules m_passwordRules;
    std::function<std::optional<std::string>(const std::string &, const platform::VariantList &)>
        m_administratorChange;
    std::mutex m_mutex;
    std::filesystem::file_time_type m_readAt{};
    bool m_read = false;
    std::map<long, std::string> m_table;
};

// The text a refused caller without a station's certificate is given: how the station gets one,
// from the site folder of the host that refused it.
std::string stationCertificateAdvice(const std::filesystem::path &siteFolder, const std::string &station);

} // namespace kenohost
