/*
 * Makes, renews and revokes the certificates a site uses, signing each one with the site's own
 * authority. The host and database paths first close the key folder to other accounts, then read
 * the authority or make it, then sign a server certificate for a merged list of names. Station
 * certificates need an authority that is already there, and their serials go into a table of one
 * entry per station, which revoking edits alone. Key and certificate files are written through
 * writePrivateFile, which refuses an existing path, so code that replaces a file unlinks or
 * renames first. A SetupTrail lists what a failed run must take back.
 */
#include "SiteCertificateFiles.h"

#include "PrivateFile.h"
#include "SetupError.h"

#include <component/SiteCertificates.h>
#include <core/security/StationCertificates.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kenosetup {

namespace {

// Reads the bytes unchanged. A file that cannot be opened throws, while an empty one gives an
// empty string.
std::string readSiteFile(const fs::path &path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw SetupError("cannot read " + path.string() + "; nothing was changed.");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Keeps the order of first arrival and skips empty names and exact repeats, so callers can add
// from several sources without checking.
void addName(std::vector<std::string> &names, const std::string &name)
{
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(name);
}

} // namespace

std::vector<std::string> hostNames(const std::string &componentHost)
{
    std::vector<std::string> names;
    addName(names, componentHost);
    // The zeroed buffer and the size less one leave a terminating zero even if the name is cut
    // short.
    char machine[256] = {};
    if (::gethostname(machine, sizeof machine - 1) == 0) {
        addName(names, machine);
        const std::string full(machine);
        // A machine called keno1.example is named both in full and as keno1. Without a dot, find
        // gives npos, substr returns the whole name, and addName drops the repeat.
        addName(names, full.substr(0, full.find('.')));
    }
    for (const char *loopback : {"127.0.0.1", "localhost", "::1"})
        addName(names, loopback);
    return names;
}

namespace {

void makeKeyFolder(const fs::path &home, SetupTrail &trail)
{
    const fs::path folder = home / fs::path(platform::kHostCertificateFile).parent_path();
    // Only a folder made by this call goes on the trail. One that exists is accepted, since the
    // database's certificate may have been made before the set-up.
    if (::mkdir(folder.c_str(), 0700) == 0)
        trail.made(folder);
    else if (errno != EEXIST)
        throw SetupError("cannot create the folder " + folder.string());
    // The server's alone, even in a site folder the stations' group shares (whose set-group-id
    // bit a new folder would take over).
    if (::chmod(folder.c_str(), 0700) != 0)
        throw SetupError("cannot close the folder " + folder.string());
}

// The site's authority as the folder has it, or a new one written there.
platform::CertificateAndKey siteAuthority(const fs::path &home, const std::string &location, SetupTrail &trail)
{
    // Either file alone is enough to take this branch: reading the absent one then throws, instead
    // of a new authority being made beside half of an old one.
    if (fs::exists(home / platform::kSiteAuthorityFile) || fs::exists(home / platform::kSiteAuthorityKeyFile))
        return {readSiteFile(home / platform::kSiteAuthorityFile), readSiteFile(home / platform::kSiteAuthorityKeyFile)};
    const auto authority = platform::makeSiteAuthority(location, kAuthorityDays);
    for (const auto &[name, text] : {std::pair{platform::kSiteAuthorityFile, &authority.certificate},
                                     std::pair{platform::kSiteAuthorityKeyFile, &authority.key}}) {
        trail.made(home / name);
        writePrivateFile(home / name, *text);
    }
    return authority;
}

} // namespace

// The trail is the caller's and is not kept here, so a later step of the set-up that fails still
// takes these files back.
void makeSiteCertificates(const Options &options, SetupTrail &trail)
{
    makeKeyFolder(options.home, trail);
    const auto authority = siteAuthority(options.home, options.location, trail);
    const auto host = platform::makeServerCertificate(authority, hostNames(options.componentHost), kHostCertificateDays);
    for (const auto &[name, text] : {std::pair{platform::kHostCertificateFile, &host.certificate},
                                     std::pair{platform::kHostKeyFile, &host.key}}) {
        trail.made(options.home / name);
        writePrivateFile(options.home / name, *text);
    }
}

// Can be run again: the authority is reused, while the server's key and certificate are replaced.
// Unlike the host's certificate, this one gets just the names given, without this machine's or the
// loopback ones.
void makeDatabaseCertificate(const fs::path &home, const std::string &location, const std::vector<std::string> &names)
{
    SetupTrail trail;
    makeKeyFolder(home, trail);
    const auto authority = siteAuthority(home, location, trail);
    std::vector<std::string> named;
    for (const auto &name : names)
        addName(named, name);
    const auto server = platform::makeServerCertificate(authority, named, kHostCertificateDays);
    for (const auto &[name, text] : {std::pair{kDatabaseKeyFile, &server.key},
                                     std::pair{kDatabaseCertificateFile, &server.certificate}}) {
        const fs::path path = home / name;
        ::unlink(path.c_str());
        trail.made(path);
        writePrivateFile(path, *text);
    }
    trail.keep();
}

std::chrono::system_clock::time_point renewHostCertificate(const fs::path &home, const std::vector<std::string> &names,
                                                           const std::vector<std::string> &dropped)
{
    if (!fs::exists(home / "BallBoard.ini"))
        throw SetupError("there is no keno site in " + home.string() + "; nothing was changed.");
    // A site set up before its calls went over TLS gets its authority now.
    SetupTrail trail;
    makeKeyFolder(home, trail);
    const auto authority = siteAuthority(home, kDefaultLocation, trail);
    // From here the authority stays even if the renewal fails further down, and the next run reads
    // it instead of making another.
    trail.keep();
    // Names are merged in three steps: those given, those of the old certificate less the dropped
    // ones, then this machine's. Dropping filters the old certificate only, so a dropped localhost
    // comes back with the last step.
    std::vector<std::string> named;
    for (const auto &name : names)
        addName(named, name);
    // An address the host no longer serves on is left out; the names of this machine stay, since
    // its own programs reach the host by them.
    if (fs::exists(home / platform::kHostCertificateFile))
        for (const auto &name : platform::certificateNames(readSiteFile(home / platform::kHostCertificateFile)))
            if (std::find(dropped.begin(), dropped.end(), name) == dropped.end())
                addName(named, name);
    for (const auto &name : hostNames(""))
        addName(named, name);
    platform::CertificateAndKey host;
    try {
        host = platform::makeServerCertificate(authority, named, kHostCertificateDays);
    } catch (const std::exception &error) {
        throw SetupError(std::string(error.what()) + "; nothing was changed.");
    }
    // The new files are written whole beside the old ones and only then put in their place.
    const std::pair<const char *, const std::string *> files[] = {{platform::kHostKeyFile, &host.key},
                                                                  {platform::kHostCertificateFile, &host.certificate}};
    // writePrivateFile needs a free path, so a .new file left by an interrupted run is unlinked
    // first. The rename stays within one folder and replaces the old file in a single step.
    for (const auto &[name, text] : files) {
        const fs::path path = home / name;
        const fs::path fresh = path.string() + ".new";
        ::unlink(fresh.c_str());
        writePrivateFile(fresh, *text);
        if (std::rename(fresh.c_str(), path.c_str()) != 0) {
            ::unlink(fresh.c_str());
            throw SetupError("cannot replace " + path.string());
        }
    }
    return platform::readCertificateState(host.certificate, host.key)->notAfter;
}

// Station 7 gets the folder stations/7 under the site's home.
fs::path stationCertificateFolder(const fs::path &home, long station)
{
    return home / "stations" / std::to_string(station);
}

// Never makes an authority, unlike the host's renewal: both of its files must exist. The
// certificate is signed before the folder or any file is touched, so a refused request leaves the
// station's present files alone. Keeping the trail is left to the caller.
void issueStationCertificate(const fs::path &home, long station, const fs::path &folder, SetupTrail &trail)
{
    if (!fs::exists(home / platform::kSiteAuthorityFile) || !fs::exists(home / platform::kSiteAuthorityKeyFile))
        throw SetupError("there is no site certificate authority in " + home.string() +
                         " (site-ca.pem and tls/site-ca.key); nothing was changed.");
    const platform::CertificateAndKey authority{readSiteFile(home / platform::kSiteAuthorityFile),
                                                readSiteFile(home / platform::kSiteAuthorityKeyFile)};
    platform::CertificateAndKey issued;
    try {
        issued = platform::makeStationCertificate(authority, station, kStationCertificateDays);
    } catch (const std::exception &error) {
        throw SetupError(std::string(error.what()) + "; nothing was changed.");
    }
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        throw SetupError("cannot create the folder " + folder.string() + "; nothing was changed.");
    for (const auto &[name, text] : {std::pair{platform::kStationKeyFile, &issued.key},
                                     std::pair{platform::kStationCertificateFile, &issued.certificate}}) {
        const fs::path path = folder / name;
        ::unlink(path.c_str());
        trail.made(path);
        writePrivateFile(path, *text);
    }
    // The table last: until it names the new certificate, the host still takes the old one.
    const fs::path table = home / core::kStationCertificatesFile;
    // The table goes on the trail only if this run is about to create it; otherwise a failed run
    // would remove the entries of the other stations as well.
    if (!fs::exists(table))
        trail.made(table);
    const fs::path tableLock = table.string() + ".lock"; // changeStationCertificates' own
    if (!fs::exists(tableLock))
        trail.made(tableLock);
    const std::string serial = platform::certificateSerial(issued.certificate);
    try {
        // The assignment overwrites the serial held for this station, so the map has at most one
        // per station and the previous certificate loses its entry.
        core::changeStationCertificates(table, [&](std::map<long, std::string> &held) {
            held[station] = serial;
            return true;
        });
    } catch (const std::exception &failure) {
        throw SetupError(failure.what());
    }
}

// Edits the table only: the station's certificate and key files stay where they are. The result of
// erase becomes the callback's answer, so a station without an entry counts as no change.
bool revokeStationCertificate(const fs::path &home, long station)
{
    const fs::path table = home / core::kStationCertificatesFile;
    try {
        return core::changeStationCertificates(
            table, [&](std::map<long, std::string> &held) { return held.erase(station) != 0; });
    } catch (const std::exception &failure) {
        throw SetupError(failure.what());
    }
}

} // namespace kenosetup
