#include "SiteStations.h"

#include <core/rules/ApprovedAct.h>
#include <core/rules/ServerLogOn.h>

#include <administration/AdministrationServer.h>
#include <administration/clsTerminalConfig.h>
#include <administration/clsWriterModifications.h>

#include <core/data/ADOUtility.h>
#include <core/KenoCodes.h>

#include <component/TypedCall.h>

#include <stdexcept>

namespace e2e {

namespace {

// The administrator kenosetup made, at the location's master station, acts for every change: the
// stores run on the site's server, which takes the change from the master (this process shows its
// certificate) under the administrator only where it checked the administrator's password there.
struct Operator {
    std::string logId;
    std::string terminal;
    std::string server; // where the site's servers run
};

platform::Variant firstValue(const std::string &sql, const platform::VariantList &params = {})
{
    core::ADOUtility ado;
    platform::Recordset rows = ado.OpenClientRecordSet(sql, params);
    if (rows.eof())
        throw std::runtime_error("the site has no row for: " + sql);
    return rows.field(std::size_t(0));
}

Operator siteOperator(const std::string &location)
{
    Operator op;
    op.logId = std::to_string(firstValue("SELECT LogId FROM keno_writer WHERE UserName = 'admin'").integer());
    op.terminal = std::to_string(firstValue("SELECT TerminalNum FROM keno_terminal_config WHERE TerminalType = ? AND "
                                            "GameLocation = ?",
                                            {std::string(core::kTerminalMaster), location})
                                     .integer());
    // The host kenosetup named for the master station serves the stations added after it too.
    op.server = firstValue("SELECT ProdMTSServer FROM keno_terminal_config WHERE TerminalNum = ?",
                           {std::stoll(op.terminal)})
                    .text();
    return op;
}

} // namespace

int addTerminal(const std::string &adminPassword, const std::string &location)
{
    const Operator op = siteOperator(location);
    // The approval names the change, as the station's box shows it: a new writer station.
    if (core::logOnAtServer(op.server, op.logId, adminPassword, location, core::kAdministratorApprovalPurpose,
                            op.terminal,
                            core::newStationChange(std::string(core::kTerminalWriter)))
            .level < core::kLevelAdministrator)
        throw std::runtime_error("the administrator's approval of the new station was refused");
    // An address from a documentation range that no station of the site has yet: no machine of a
    // real network answers to it (a test machine's own address may well be in the range).
    long long stations = firstValue("SELECT count(*) FROM keno_terminal_config").integer();
    std::string address;
    do {
        address = "198.51.100." + std::to_string(++stations);
    } while (firstValue("SELECT count(*) FROM keno_terminal_config WHERE IPAddress = ?", {address}).integer() > 0);
    const std::string wagerType =
        firstValue("SELECT DefaultKenoType FROM keno_terminal_config WHERE TerminalNum = ?", {std::stoll(op.terminal)})
            .text();
    const std::int32_t terminal = platform::callMember(
        *administration::terminalsAt(op.server), "create_terminal", &administration::clsTerminalConfig::create_terminal,
        address, "", "", "1", std::string(core::kTerminalWriter), "", "3", wagerType, location,
        std::string(core::kActive), "1", "0", "1", "N", location, op.server, op.server, op.server, op.server, "N", "0",
        "0", "0", "station-" + std::to_string(stations), "1", "FALSE", "G", "10", "N", "N", "E", "N", op.logId,
        op.terminal, op.server, "N", "N");
    if (terminal <= 0)
        throw std::runtime_error("the terminal store refused the station: " + std::to_string(terminal));
    return terminal;
}

std::string addPerson(const std::string &user, const std::string &password, int securityLevel,
                      const std::string &location)
{
    const Operator op = siteOperator(location);
    const std::int32_t logId = platform::callMember(
        *administration::writerAccountsAt(op.server), "create_Writer",
        &administration::clsWriterModifications::create_Writer, password, user, "", user,
        std::to_string(securityLevel), user, "N", location, op.terminal, op.logId, std::string(core::kActive), op.server);
    if (logId <= 0)
        throw std::runtime_error("the account store refused " + user + ": " + std::to_string(logId));
    return std::to_string(logId);
}

} // namespace e2e
