// The texts a station shows of its calls to the hosts: a host refused and how to mend it, the wait
// for an answer, a call whose outcome is not known.

#include <component/StationTexts_p.h>

#include <component/ComObjects_p.h>
#include <component/RefusedHosts.h>
#include <component/SiteCertificates.h>

#include <openssl/x509.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace platform::client {

namespace {

// A kenosetup command run on the host's machine in the site folder it serves: as the service's
// account with sudo, and as a root shell without sudo runs it; or, where the host runs as the
// station's own user (an embedded site), as that user.
std::string onServer(const ComponentSettings &settings, const std::string &what, const std::string &arguments)
{
    std::string folder = settings.hostSiteFolder;
    // A folder with any other character is put in single quotes so that the shell takes it as one
    // word: /srv/keno site becomes '/srv/keno site', while /var/lib/keno stays bare.
    if (folder.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._-") != std::string::npos)
        folder = "'" + folder + "'";
    const std::string command = "kenosetup " + what + " --home " + folder + arguments;
    if (settings.hostAccount.empty())
        return command + " (as the user that runs kenohost)";
    const std::string &account = settings.hostAccount;
    return "sudo -u " + account + " " + command + " (in a root shell: runuser -u " + account + " -- " + command + ")";
}

// The command that renews the host's certificate.
std::string renewOnServer(const ComponentSettings &settings, const std::string &arguments = {})
{
    return onServer(settings, "renew-certificate", arguments);
}

} // namespace

ComError unavailable(const std::string &progId)
{
    return ComError(462, progId, "The remote server machine does not exist or is unavailable");
}

std::string hostPort(const std::string &host, int port) { return host + ":" + std::to_string(port); }

ComError hostRefused(const std::string &progId, const std::string &host, int port, int status,
                     const std::string &words)
{
    // The host's words are a short line; anything else it might carry is not shown as it came.
    std::string said;
    // At most 200 bytes are taken, and each one outside printable ASCII becomes a space. A
    // two-byte UTF-8 letter thus turns into two spaces whether char is signed or not, since its
    // bytes are either negative or above 0x7f.
    for (const char c : words.substr(0, 200))
        said += (c >= 0x20 && c < 0x7f) ? c : ' ';
    while (!said.empty() && said.back() == ' ')
        said.pop_back();
    if (said.empty())
        said = "no reason given";
    // The host refuses with these before it runs anything of a call.
    const bool notRun = (status >= 400 && status < 500) || status == 503;
    return ComError(440, progId,
                    "The server " + hostPort(host, port) +
                        (notRun ? " refused the call, so nothing of it was done: " : " did not answer the call: ") +
                        said + " (" + std::to_string(status) + ")");
}

// Tests the causes in order: an authority file that was not read, then a certificate from the
// site's authority that has ended, has not begun or lacks the host's name, then one from another
// issuer. What matches none of these gets the last text, with OpenSSL's own reason.
RefusalText notVerifiedText(const std::string &host, int port, long result, const ComponentSettings &settings)
{
    const std::string &authority = settings.certificateAuthorityFile;
    const std::chrono::milliseconds timeout = settings.connectTimeout;
    const std::string where = "The component host " + host + ":" + std::to_string(port);
    // For a text without a clock reading, the text itself serves as the case key.
    const auto sameForEveryCall = [](const std::string &text) { return RefusalText{text, text}; };
    std::error_code ignored;
    // This result is told apart first; any other value is taken as an OpenSSL verify code below.
    // The overload of exists with an error code does not throw: when the check itself fails it
    // answers false, and the text says the file is not on this station.
    if (result == kAuthorityNotRead)
        return sameForEveryCall(
            where + " cannot be verified: the site's certificate authority " + authority +
            (std::filesystem::exists(authority, ignored) ? " cannot be read" : " is not on this station") +
            ": copy site-ca.pem from the server's site folder (/var/lib/keno/site-ca.pem) to " + authority + ".");
    const std::string why = X509_verify_cert_error_string(result);
    std::string authorityPem;
    {
        // A file that cannot be opened leaves authorityPem empty rather than raising an error.
        std::ifstream file(authority, std::ios::binary);
        authorityPem.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    // When this comes back empty, both branches on it are passed over and the last return answers.
    const auto presented = describeCertificate(presentedCertificatePem(host, port, timeout), authorityPem, host);
    const auto now = std::chrono::system_clock::now();
    const std::string clockReads = "; this station's clock reads " + utcMinute(now);
    if (presented && presented->issuedByAuthority) {
        // A certificate that ends at this very moment counts as ended, while one that begins at it
        // passes the check further down.
        if (presented->notAfter <= now) {
            const std::string ended = where + "'s certificate ended on " + utcMinute(presented->notAfter);
            const std::string mend = ".  If this station's clock is right, renew the certificate on the server with " +
                                     renewOnServer(settings) + " and restart kenohost; if not, set this station's clock.";
            // The clock reading goes into the text and stays out of the key: a call at 10:05 and
            // one at 10:20 give different texts but the same key.
            return {ended + clockReads + mend, ended + mend};
        }
        // A station whose clock is right meets this when the certificate was made on a machine
        // whose clock ran ahead: setting the station's clock would be the wrong mend.
        if (presented->notBefore > now) {
            const std::string begins = where + "'s certificate begins on " + utcMinute(presented->notBefore);
            const std::string mend = ".  If this station's clock is right, the certificate was made on a machine whose "
                                     "clock was ahead: set the server's clock, renew the certificate on the server with " +
                                     renewOnServer(settings) + " and restart kenohost; if not, set this station's clock.";
            return {begins + clockReads + mend, begins + mend};
        }
        // Reached only when both dates hold. The command carries the host as this station calls
        // it, because that is the name the certificate lacks.
        if (!presented->namesHost)
            return sameForEveryCall(where + "'s certificate, made by the site's own authority, does not name " + host +
                                    ": renew it on the server with " + renewOnServer(settings, " --component-host " + host) +
                                    " and restart kenohost.");
    }
    if (presented && !presented->issuedByAuthority)
        return sameForEveryCall(
            where + " is not the site's own: its certificate was not made by the site's certificate authority " +
            authority + " (" + why + ").  If this station's site-ca.pem is not a copy of the server's, copy "
            "site-ca.pem from the server's site folder (/var/lib/keno/site-ca.pem); if it is, the machine at " +
            host + " is not the site's host.");
    // Also the end for a certificate of the site's authority that has good dates and names the
    // host, yet failed verification for some other reason.
    return sameForEveryCall(where + " cannot be verified: " + why +
                            " (verified against the site's certificate authority " + authority + ")");
}

std::string missingOwnCertificateText(const std::string &host, int port, const std::string &missing,
                                     const ComponentSettings &settings)
{
    return "This station cannot call the component host " + hostPort(host, port) +
           ": it holds no certificate of its own (" + missing + " is missing). On the server, make one with " +
           onServer(settings, "station-certificate", " --station <this station's number>") +
           ", and copy the station.pem and station.key it names into this station's folder.";
}

// An empty certificate setting means that no certificate of its own is expected, so nothing is
// missing. Otherwise the certificate is looked for before the key, and the first path not found is
// returned; a path that cannot be checked counts as not found.
std::optional<std::string> missingOwnCertificate(const ComponentSettings &settings)
{
    if (settings.clientCertificateFile.empty())
        return std::nullopt;
    std::error_code ignored;
    for (const std::string *file : {&settings.clientCertificateFile, &settings.clientKeyFile})
        if (!std::filesystem::exists(*file, ignored))
            return *file;
    return std::nullopt;
}

ComError refused(const std::string &progId, const std::string &host, int port, const RefusalText &why)
{
    tellHostRefused(hostPort(host, port), why.caseKey, why.text);
    return ComError(462, progId, why.text);
}

std::string utcStamp(std::chrono::system_clock::time_point when)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
    // gmtime_r fills the local struct where gmtime would use a shared one, so threads can format
    // times at once. The result has 20 characters, such as 2030-01-02T03:04:05Z, and fits the
    // buffer with its closing null.
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

std::string clockTime(std::chrono::system_clock::time_point when)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    // The zone is this machine's own: a moment that utcStamp gives as 03:04:05 reads 05:04:05 here
    // on a station two hours ahead of UTC.
    localtime_r(&seconds, &local);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

ComError RemoteObject::notKnown(std::chrono::system_clock::time_point sent, const std::string &why) const
{
    return ComError(462, progId(),
                    "Not known whether the server at " + m_host + " kept the call sent at " + clockTime(sent) +
                        ": its answer was lost and the server has not told what became of it (" + why +
                        "). Do not do it another way: once the server is back, do the same again; the station "
                        "then shows what the server kept and nothing is done twice.");
}

ComError RemoteObject::cannotTell(const UnsettledCall &earlier, const wire::SettledCall &settled) const
{
    // Unlike notKnown, this is about an earlier call, whose sending time is shown, and the reason
    // in brackets is the answer that came when it was asked about.
    return ComError(462, progId(),
                    "The server at " + m_host + " cannot tell whether it kept the call sent at " +
                        clockTime(earlier.sent) + " (" + settled.answer +
                        "). Settle it first; the station no longer asks about it, so doing the same again "
                        "does it anew.");
}

} // namespace platform::client

namespace platform {

std::string answerWaitText(std::chrono::seconds waited, std::chrono::seconds atMost)
{
    return "Waiting for the server: " + std::to_string(waited.count()) + " s of at most " +
           std::to_string(atMost.count()) + " s";
}

std::string lostAnswerText(std::chrono::seconds left)
{
    return "Answer lost: asking the server what it kept (" + std::to_string(left.count()) + " s)";
}

} // namespace platform
