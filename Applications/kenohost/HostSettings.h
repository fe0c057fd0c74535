#pragma once

#include <component/SiteCertificates.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kenohost {

// What the component host reads from BallBoard.ini, section "Components".
struct HostSettings {
    std::string address = "127.0.0.1";
    int port = 7470;
    std::string siteKey;
    std::size_t maxRequestBytes = 4u << 20;
    // Workers: calls run at once. More transactions at once cost the database more each (its locks
    // and the last pages every sale inserts into): a room of 128 stations sold faster with 24 than
    // with 32, and slower with 48.
    int workers = 24;
    // QueueLength: whole calls waiting for a worker. With the workers it covers every connection the
    // host holds (MaxConnections), so a station's call is refused only where a site sets it lower.
    std::size_t queueLength = 488;
    // IoThreads: the threads that make the connections' TLS handshakes and read and write them, so
    // that a station's handshake does not wait behind every other caller's
    int ioThreads = 4;
    // DatabaseConnections: idle connections the data layer keeps for each data source between
    // calls (default: kDatabaseConnectionsACall for each worker)
    std::size_t databaseConnections = 48;
    long long requestTimeoutMs = 5000;     // RequestTimeoutMs: a request's head and body, from its first byte
    long long idleTimeoutMs = 5000;        // IdleTimeoutMs: an idle connection is closed
    std::size_t maxConnections = 512;      // MaxConnections: open connections in all
    // MaxConnectionsPerPeer: open connections from one address, those that showed the key and those
    // that have not counted apart
    std::size_t maxConnectionsPerPeer = 64;
    long long keyTimeoutMs = 1000;         // KeyTimeoutMs: a new connection's first request head, with the key
    // MaxKeylessConnections: open connections that have not shown the key; below MaxConnections, so
    // that the rest is kept for the site's callers (default: a quarter of MaxConnections)
    std::size_t maxKeylessConnections = 128;
    std::size_t strangerLogLinesPerMinute = 20; // StrangerLogLinesPerMinute: lines on connections without the key
    // RepeatedLogLinesPerMinute: lines of one kind on callers that showed the key (a refusal's status
    // and reason), the rest counted
    std::size_t repeatedLogLinesPerMinute = 20;
    // MemoryArenas: the allocator's arenas the host's threads share. glibc gives each busy thread one
    // of its own, up to eight a core, and each keeps what the big calls (a close, a verification)
    // freed: the host grew at every game of the day and never levelled off.
    int memoryArenas = 4;
    long long connectTimeoutMs = 3000;     // ConnectTimeoutMs: a call to another server connecting
    long long serverCallTimeoutMs = 5000;  // ServerCallTimeoutMs: a call to another server answering
    // ManagerGrantSeconds: how long a manager's password checked for one call (a big win's approval)
    // waits for that call
    long long managerGrantSeconds = 120;
    // WriterIdleMinutes, WriterLifeHours: a writer's session ends once no call used it for this long,
    // or this long after its log-on; ConsoleIdleMinutes, ConsoleLifeHours: a manager's console the same;
    // AdminIdleMinutes, AdminLifeHours: a station's Admin Shell the same.
    long long writerIdleMinutes = 120;
    long long writerLifeHours = 16;
    long long consoleIdleMinutes = 30;
    long long consoleLifeHours = 8;
    long long adminIdleMinutes = 15;
    long long adminLifeHours = 4;
    // MinimumManagerPasswordDigits, MinimumWriterPasswordDigits: the fewest digits a password changed
    // through the host may have, for a game manager's level and above and for a writer's.
    int minimumManagerPasswordDigits = 6;
    int minimumWriterPasswordDigits = 4;
    // LockoutFailures: wrong passwords in a row after which an account is locked out (0: never);
    // LockoutMinutes: for how long after the last of them, unless a manager changes the account sooner
    int lockoutFailures = 5;
    int lockoutMinutes = 30;
    // Certificate, CertificateKey: the host's TLS certificate and key; CertificateAuthority: the
    // site's authority, which its calls to other servers verify them by. A relative path is one in
    // the folder of BallBoard.ini.
    std::filesystem::path certificateFile;
    std::filesystem::path home; // the site folder, BallBoard.ini's, which the renewals are run on
    std::filesystem::path keyFile;
    std::filesystem::path certificateAuthorityFile;
};

// A call may hold this many connections of the data layer at once: its transaction's, and the one
// the log printer reads the day's file number on.
inline constexpr int kDatabaseConnectionsACall = 2;

// The line the host logs at its start on how its workers and the data layer's pool are sized
// against each other, and whether it is a warning: fewer idle connections than the workers can
// hold at once means that every connection given back beyond them is closed and the next call
// opens a new one (a PostgreSQL server process and a TLS handshake each time).
struct SizingNote {
    std::string text;
    bool warning = false;
};
SizingNote workersAndConnections(const HostSettings &settings);

// A path as a shell takes it in a command the host prints: quoted where it holds a blank or a
// character the shell would read.
std::string quotedPath(const std::filesystem::path &path);

// Throws std::runtime_error with a message for the operator when SiteKey is missing or empty or a
// number is not one; the message never contains the key.
HostSettings readHostSettings(const std::filesystem::path &iniFile);

// What the operator must hear of the host's certificate, one line each: that it cannot be read,
// that it is not its key's, that it has ended or ends within the warning days, that it has not
// begun yet (made on a machine whose clock ran ahead), that the site's authority
// (certificateAuthorityFile, when it can be read) did not make it, that it does not name the
// address the host serves on. Empty when all is well. Each names its renewal in the site folder,
// as the account the host runs as, with sudo and as a root shell runs it.
inline constexpr int kCertificateWarningDays = platform::kCertificateWarningDays;
std::vector<std::string> certificateConcerns(const HostSettings &settings, std::chrono::system_clock::time_point now);

// What the operator must hear of the site database server's certificate, as the server presents it
// to the host's connections (the data source's server and port): that it has ended or ends within
// the warning days, or has not begun yet, with its renewal in the site folder (core::kenoHome()). Empty when all is well, for an SQLite site, and when the
// server cannot be reached (the database's own failure says why).
std::vector<std::string> databaseCertificateConcerns(const std::string &connectionString,
                                                     std::chrono::system_clock::time_point now);

// What the operator must hear of the site database account's own powers, told once at start: that
// it may make database roles (CREATEROLE, a superuser's, or a role's it is a member of), with which
// it could change the stations' roles and every other role of the server. The site takes that
// right back once kenosetup has made the stations' roles. None for an SQLite site. Failures raise
// the database's ComError.
std::optional<std::string> databaseAccountConcern(const std::string &connectionString);

} // namespace kenohost
