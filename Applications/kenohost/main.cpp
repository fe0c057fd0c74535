// kenohost: serves every server library of the site to the stations over TLS, one call at a time
// in the transaction each class asks for. Settings: BallBoard.ini, section "Components".
#include "HostSettings.h"
#include "Servers.h"
#include "StationCalls.h"

#include <Purgewell/DayReports.h>
#include <Spokewire/Spokewire.h>

#include <component/ComponentHost.h>
#include <component/CreateObject.h>
#include <core/data/ADOUtility.h>
#include <core/rules/CallOutcomes.h>
#include <core/rules/GameLock.h>
#include <core/data/ConnectionPool.h>
#include <core/data/DataSource.h>
#include <core/data/DatabaseConnection.h>
#include <core/KenoHome.h>
#include <core/rules/AdminShellLogOn.h>
#include <core/rules/RestoredDatabase.h>
#include <core/rules/SaleEnd.h>
#include <core/rules/StampOffset.h>
#include <core/rules/ServerLogOn.h>
#include <core/rules/SiteClock.h>
#include <core/rules/SiteServers.h>
#include <core/security/StationCertificates.h>
#include <core/KenoCodes.h>
#include <core/modINIRdWr.h>
#include <vb/Conversions.h>
#include <commandline/CommandLine.h>
#include <process/InstalledFile.h>
#include <runtime/RuntimeFolder.h>
#include <spool/SiteFile.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>

#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <syslog.h>

#ifdef KENOHOST_FAULTS
#include "HostFaults.h"
#endif

namespace {

void report(int priority, const std::string &line)
{
    std::fprintf(stderr, "kenohost: %s\n", line.c_str());
    syslog(priority, "%s", line.c_str());
}

// Each connection takes a descriptor, and so do the database connections and files of the calls:
// the usual soft limit of 1,024 would run out before MaxConnections does. As many connections
// again may be being told that they are over a cap.
void allowEveryConnection(std::size_t maxConnections)
{
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0)
        return;
    const rlim_t wanted = 2 * static_cast<rlim_t>(maxConnections) + 512;
    if (files.rlim_cur >= wanted)
        return;
    files.rlim_cur = std::min(wanted, files.rlim_max);
    setrlimit(RLIMIT_NOFILE, &files);
}

platform::CommandHelp help()
{
    platform::CommandHelp help;
    help.name = "kenohost";
    help.summary = "the component host of a keno site";
    help.description = {
        "Serves every server of the site (tickets, pay calculation, ball draw, day end, log printing) to "
        "the site's stations over HTTPS (TLS 1.3, 1.2 at the least), each call in the transaction its class "
        "asks for, on the address and port of BallBoard.ini's [Components] section; a call must carry the "
        "site key, and a caller that does not complete a TLS handshake gets nothing. Each station shows the "
        "certificate kenosetup station-certificate issued it: a call whose station argument names another "
        "station, a ball draw's call from a station that is not a master of its location, and a call from a "
        "station without its current certificate are refused (70 \"Permission denied: ...\"), as is a call naming a "
        "writer who did not log on at that station through it, or a manager whose password it did not check there "
        "for the call (Keno.StationLogOn; ManagerGrantSeconds); a new station, a station's type, its random-number "
        "draw or the ball blower as the draw's source changes only under an administrator's approval typed for "
        "that one change; a writer's session, a manager's console and a station's Admin Shell end once idle or old "
        "past WriterIdleMinutes, WriterLifeHours, ConsoleIdleMinutes, ConsoleLifeHours, AdminIdleMinutes and "
        "AdminLifeHours, across its restarts too. It writes the log-on's, log-off's and password change's "
        "rows and which station a writer is logged on at, naming the station of the certificate, and the rows of "
        "the master station's draw (the game it opens, its balls and their log rows, the draw's state and its "
        "clear, the stamps that stop and start the open game's sale), only for a master station of the location "
        "and a draw's state naming the game the draw is at and no verified one, "
        "of its edit of a verified draw and of the game manager console's reset of the location's "
        "draws (Keno.GameRecords), and the location's VCR flags for its master station's ball draw and VCR "
        "program (Keno.VCR). It rebuilds the daily wagers' roll-up a "
        "writer's reports and drawer settlement print, for the writer logged on at the station and at its location "
        "only (Keno.DailyWagers), and counts and writes the ball frequency report's table for the writer logged "
        "on at the station (Keno.BallFrequency). It checks the Admin Shell's password for the "
        "stations' launchers (Keno.AdminShell), so that no station reads its hash. The stations' accounts, password "
        "changes, system "
        "options, pay tables, wager types, station rows and what the boards show (Keno.BoardContent: themes, "
        "pictures, marquee lines, the deploy flag) are changed here too, under the same checks. It says at "
        "start, and "
        "daily, when its certificate does not match its key or address, or ends within 30 days, when the site "
        "database server's certificate ends within 30 days or has ended, when a day "
        "end's PDF was never made (the command that makes it follows), when the call journal's table "
        "keno_call_outcome cannot be used (it makes it where it is missing, and names the mend of one it cannot "
        "use), and when the site's database account may not end its own server processes (the grant follows); at "
        "start, when that account may make database roles (CREATEROLE, which only kenosetup's roles need). "
        "It starts the "
        "relay Spokewire for the ball-draw server's board messages and runs until SIGTERM or SIGINT, "
        "which cut short the database statements of the calls under way: those calls roll back. "
        "It logs to standard error and to the system log.",
        "On a site's server it runs as the service kenohost.service, as the account keno on "
        "/var/lib/keno; an embedded SQLite site runs it as the station's own user."};
    help.environment = {
        {"KENO_HOME", "the site folder (default /var/lib/keno)"},
        {"KENO_DSN_DIR", "the folder of the data-source files (default $KENO_HOME/dsn)"},
        {"XDG_RUNTIME_DIR", "where its locks and the relay's local socket live (else a private folder in /tmp)"}};
    help.files = {
        {"$KENO_HOME/BallBoard.ini", "the site's settings: [Components] Address, Port, SiteKey, the call and "
                                     "connection limits, RelayProgram"},
        {"$KENO_HOME/tls/kenohost.pem, $KENO_HOME/tls/kenohost.key",
         "its certificate and key (0600), which kenosetup makes ([Components] Certificate, CertificateKey)"},
        {"$KENO_HOME/site-ca.pem", "the site's certificate authority, by which it verifies the other servers it "
                                   "calls and its callers ([Components] CertificateAuthority)"},
        {"$KENO_HOME/tls/station-certificates", "the certificate it takes from each station, read again when "
                                                "kenosetup changes it"},
        {"$KENO_HOME/tls/people-sessions", "the writers logged on and the game managers' consoles open at each "
                                           "station through it, kept across its restarts; those another "
                                           "version kept are not taken"},
        {"$KENO_HOME/dsn/KENO.DSN", "the site database"},
        {"/usr/lib/keno/Spokewire", "the relay it starts"}};
    help.exitStatus = {{"0", "stopped by SIGTERM or SIGINT"},
                       {"1", "it could not serve: no BallBoard.ini, settings it refuses, an address it cannot listen "
                             "on; the reason is on standard error and in the system log"}};
    help.examples = {{"KENO_HOME=~/keno kenohost", "serves the site in ~/keno until it is stopped"},
                     {"sudo systemctl enable --now kenohost",
                      "runs it as the service on /var/lib/keno, now and at every boot"}};
    return help;
}

} // namespace

int main(int argc, char **argv)
{
    if (const auto end = platform::answerCommandLine(argc, argv, help()))
        return *end;
    // A day's file that reaches a file size limit is a full disk: the call answers "Disk full"
    // and the host serves on.
    platform::takeFileSizeLimitAsFullDisk();
    // The servers reach the relay through a local socket in the runtime folder, where the
    // stations of this machine look for it too.
    platform::prepareRuntimeFolder();
    // Blocked before any thread starts, so every thread inherits the mask and only sigwait below
    // receives the stop signals.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    openlog("kenohost", LOG_PID, LOG_DAEMON);
    // Declared before the host, so the connections its workers pooled close after it stopped.
    const core::PooledConnectionsScope connections;

    try {
        const kenohost::HostSettings settings = kenohost::readHostSettings(core::iniFile());
        // Before the workers start: each would otherwise make an arena of its own.
        mallopt(M_ARENA_MAX, settings.memoryArenas);
        core::ConnectionPool::setIdleLimit(settings.databaseConnections);
        // A restart of the database server within a money call's bound delays the calls it meets.
        core::ConnectionPool::setRestartWait(std::chrono::seconds(core::moneyCallLockWaitSeconds()));
        const auto sizing = kenohost::workersAndConnections(settings);
        report(sizing.warning ? LOG_WARNING : LOG_INFO, sizing.text);
        kenohost::registerServers();
        // The site's clock says here when this machine's clock steps back, and what it stamps by then.
        core::setSiteClockLog([](const std::string &line) { report(LOG_WARNING, line); });
        // A site database made before the server kept each game's end of sale gets the column now,
        // before the first sale reads it.
        try {
            core::ADOUtility ado;
            core::ensureSaleEndColumn(ado);
        } catch (const std::exception &error) {
            report(LOG_ERR, error.what());
        }
        // A site database made before the site's rows kept their stamp's offset gets the columns now,
        // before the site's clock reads its newest record and the first row is written.
        try {
            core::ADOUtility ado;
            core::ensureStampOffsetColumns(ado);
        } catch (const std::exception &error) {
            report(LOG_ERR, error.what());
        }
        // A restart after this machine's clock stepped back stamps nothing of a game before the
        // records it already has.
        try {
            core::startSiteClockAfter(core::newestRecordStamp());
        } catch (const std::exception &error) {
            report(LOG_WARNING, std::string("the newest stamp of the site's records could not be read, so the site's "
                                            "clock starts from this machine's: ") + error.what());
        }
        // The answers of the stations' money calls are kept with their work, so that a station whose
        // answer was lost (this host died after the commit) learns what became of its call.
        const auto callOutcomes = std::make_shared<core::CallOutcomes>();
        callOutcomes->setLog([](const std::string &line) { report(LOG_ERR, line); });
        platform::setCallJournal(callOutcomes);
        // The ball-draw server's board messages go through the relay program of this machine.
        spokewire::useSpokewireProgram(core::ReadIniValue(
            core::iniFile().string(), "Components", "RelayProgram",
            platform::installedFile("Spokewire", KENOHOST_RELAY_PROGRAM).string()));

        // A server that creates a component on another host (a caller names where to print) calls
        // only the site's own servers, with the site's key, and waits seconds, not minutes: the
        // caller's transaction, and on SQLite the site's write lock, is held while it waits.
        platform::ComponentSettings client;
        client.port = settings.port;
        client.siteKey = settings.siteKey;
        client.certificateAuthorityFile = settings.certificateAuthorityFile.string();
        // The host proves itself to the site's other servers with its own certificate.
        client.clientCertificateFile = settings.certificateFile.string();
        client.clientKeyFile = settings.keyFile.string();
        client.connectTimeout = std::chrono::milliseconds(std::min(settings.connectTimeoutMs, settings.serverCallTimeoutMs));
        client.callTimeout = std::chrono::milliseconds(settings.serverCallTimeoutMs);
        client.reuseIdle = platform::reuseWithin(std::chrono::milliseconds(settings.idleTimeoutMs));
        // A call let go unread is sent again no longer than such a call may take.
        client.unreadResendFor = client.callTimeout;
        platform::setComponentSettings(client);
        platform::setSiteServers([ini = core::iniFile()] { return core::siteServerNames(ini); });

        allowEveryConnection(settings.maxConnections);
        platform::ComponentHostOptions options;
        options.address = settings.address;
        options.port = settings.port;
        options.siteKey = settings.siteKey;
        options.certificateFile = settings.certificateFile.string();
        options.keyFile = settings.keyFile.string();
        // Each station proves itself by the certificate the site's authority issued it, and the host
        // believes the station arguments of its calls only where they name that station.
        options.clientAuthorityFile = settings.certificateAuthorityFile.string();
        // The writers and managers whose passwords this host checked, station by station: the calls
        // that name them pass only from there.
        kenohost::PeopleSessions::Limits limits;
        limits.writerIdle = settings.writerIdleMinutes * 60;
        limits.writerLife = settings.writerLifeHours * 60 * 60;
        limits.consoleIdle = settings.consoleIdleMinutes * 60;
        limits.consoleLife = settings.consoleLifeHours * 60 * 60;
        limits.adminIdle = settings.adminIdleMinutes * 60;
        limits.adminLife = settings.adminLifeHours * 60 * 60;
        const auto people = std::make_shared<kenohost::PeopleSessions>(
            settings.managerGrantSeconds * 1000, core::iniFile().parent_path() / core::kPeopleSessionsFile, limits);
        people->setLog([](const std::string &line) { report(LOG_WARNING, line); });
        const core::PasswordRules passwordRules{settings.minimumManagerPasswordDigits,
                                                settings.minimumWriterPasswordDigits, settings.lockoutFailures,
                                                settings.lockoutMinutes};
        core::registerStationLogOn(people, passwordRules);
        // The Admin Shell's password is checked here too, so that no station reads its hash.
        core::registerAdminShellLogOn(people);
        const auto stationCalls = std::make_shared<kenohost::StationCalls>(
            core::iniFile().parent_path(),
            [](long station, const std::string &location) {
                platform::Recordset rows = core::ADOUtility().OpenClientRecordSet(
                    "SELECT TerminalType FROM keno_terminal_config WHERE GameLocation = ? AND TerminalNum = ?",
                    {location, static_cast<std::int64_t>(station)});
                for (; !rows.eof(); rows.MoveNext())
                    if (vb::Trim(vb::CStr(rows.field(std::size_t{0}))) == core::kTerminalMaster)
                        return true;
                return false;
            },
            people,
            [](long station, const std::string &location) {
                platform::Recordset rows = core::ADOUtility().OpenClientRecordSet(
                    "SELECT GameLocation FROM keno_terminal_config WHERE TerminalNum = ?",
                    {static_cast<std::int64_t>(station)});
                for (; !rows.eof(); rows.MoveNext())
                    if (vb::Trim(vb::CStr(rows.field(std::size_t{0}))) == location)
                        return true;
                return false;
            },
            kenohost::storedAccountLevel, passwordRules);
        options.admitCall = [stationCalls](const platform::PeerIdentity &caller, const std::string &progId,
                                           const std::string &member, const platform::VariantList &args,
                                           const std::string &callId) {
            stationCalls->admit(caller, progId, member, args, callId);
        };
        options.maxRequestBytes = settings.maxRequestBytes;
        options.threads = settings.workers;
        options.ioThreads = settings.ioThreads;
        options.queueLength = settings.queueLength;
        options.requestTimeout = std::chrono::milliseconds(settings.requestTimeoutMs);
        options.idleTimeout = std::chrono::milliseconds(settings.idleTimeoutMs);
        options.maxConnections = settings.maxConnections;
        options.maxConnectionsPerPeer = settings.maxConnectionsPerPeer;
        options.keyTimeout = std::chrono::milliseconds(settings.keyTimeoutMs);
        options.maxKeylessConnections = settings.maxKeylessConnections;
        options.strangerLogLines = settings.strangerLogLinesPerMinute;
        options.repeatedLogLines = settings.repeatedLogLinesPerMinute;
        options.strangerLogInterval = std::chrono::minutes(1);
        options.logRefusal = [](const std::string &line) { report(LOG_WARNING, line); };
        // A verification prints its results through the log printer its console names, which is
        // mostly this host: that call stays in the process.
        options.ownCallsInProcess = true;
#ifdef KENOHOST_FAULTS
        options.callReached = kenohost::faultFromEnvironment();
#endif
        const auto dailyChecks = [&settings, &callOutcomes] {
            for (const auto &concern : kenohost::certificateConcerns(settings, std::chrono::system_clock::now()))
                report(LOG_WARNING, concern);
            for (const auto &concern : kenohost::databaseCertificateConcerns(core::ADOUtility().DSN(),
                                                                             std::chrono::system_clock::now()))
                report(LOG_WARNING, concern);
            // A day end cut short while its PDF was being made (this host killed or restarted) left
            // the day ended and its PDF missing, with nobody told.
            for (const auto &missing : purgewell::missingDayReports(core::siteFolderSetting("TranslogPath", "translog")))
                report(LOG_WARNING, purgewell::missingDayReportText(missing));
            // The journal's table: made where it is missing (a site made before it, a table dropped);
            // one that cannot be used is named with its mend, and looked at again at the next call.
            if (callOutcomes->checkTable()) {
                try {
                    callOutcomes->forgetOld();
                } catch (const std::exception &error) {
                    report(LOG_WARNING, std::string("the answers of old calls could not be deleted: ") + error.what());
                }
            }
            // A call whose commit lost its link is settled at once only where the site's account may
            // end the server process of that link.
            try {
                if (const auto concern = callOutcomes->backendEndingConcern())
                    report(LOG_WARNING, *concern);
            } catch (const std::exception &error) {
                report(LOG_WARNING, std::string("whether the site's account may end its own database server "
                                                "processes could not be found out: ") + error.what());
            }
        };
        dailyChecks();
        // Told once: the account's powers change only by a technician's hand.
        try {
            if (const auto concern = kenohost::databaseAccountConcern(core::ADOUtility().DSN()))
                report(LOG_WARNING, *concern);
        } catch (const std::exception &error) {
            report(LOG_WARNING, std::string("whether the site's database account may make database roles could not "
                                            "be found out: ") + error.what());
        }
        // A site database brought back from a backup without the restore command: its locations sell
        // nothing, and the technician is told why, until the command has run.
        try {
            for (const std::string &refusal : core::checkEveryLocation(core::resolveDataSource(core::ADOUtility().DSN())))
                report(LOG_ERR, refusal);
        } catch (const std::exception &error) {
            report(LOG_WARNING, std::string("whether the site's database is older than its day's files could not be "
                                            "found out; each sale finds it out again: ") + error.what());
        }
        platform::ComponentHost host(options);
        const int port = host.start();
        report(LOG_INFO, "serving components on " + settings.address + " port " + std::to_string(port));

        // The certificates are looked at again each day, so that its end is told in time to a host
        // that runs for months.
        int signal = 0;
        const timespec day{24 * 60 * 60, 0};
        while ((signal = sigtimedwait(&stopSignals, nullptr, &day)) < 0)
            dailyChecks();
        report(LOG_INFO, std::string("stopping on ") + (signal == SIGTERM ? "SIGTERM" : "SIGINT"));
        // A call may be in a statement that runs for minutes (a day end over a long history): it is
        // cut short and rolls back, so that the host ends now and nothing of the call stands.
        core::DatabaseConnection::stopAllWork();
        host.stop();
    } catch (const std::exception &error) {
        report(LOG_ERR, error.what());
        closelog();
        return 1;
    }
    closelog();
    return 0;
}
