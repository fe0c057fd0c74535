/*
 * Makes the certificates that tests use for TLS and hands out their paths. The first call of
 * siteTls creates a temporary folder with an authority and a host certificate and names it in an
 * environment variable; a process started with that variable uses the files there instead. Station
 * certificates join the same folder on demand, signed by the same authority. Other functions build
 * on these paths: some fill in settings, some copy the files into site and station folders.
 * postdated and endingIn work on PEM text alone and sign it again with one time changed.
 */
#include <testsupport/SiteTls.h>

#include <component/SiteCertificates.h>
#include <core/security/StationCertificates.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace testsupport {

namespace {

constexpr const char *kFolderVariable = "KENO_TEST_TLS_FOLDER";

void writePemFile(const fs::path &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
}

// Exists once, as the static object in siteTls, so its destructor runs when the program exits
// normally. A process that inherited the folder leaves it alone, since the one that made it may
// still be using it.
struct Made {
    fs::path folder;
    SiteTlsFiles files;

    bool owned = false; // made by this process, not by the test that started it

    Made()
    {
        // A test host program a test started serves with the test's certificates.
        if (const char *inherited = std::getenv(kFolderVariable)) {
            folder = inherited;
        } else {
            // mkdtemp replaces the X's in place, so afterwards pattern holds the real folder's
            // name.
            std::string pattern = (fs::temp_directory_path() / "keno-tls-XXXXXX").string();
            if (!::mkdtemp(pattern.data()))
                throw std::runtime_error("cannot make a folder for the test certificates");
            folder = pattern;
            owned = true;
        }
        // The file names are fixed, so the folder's name is all a started program has to inherit.
        files = {(folder / "site-ca.pem").string(), (folder / "site-ca.key").string(),
                 (folder / "kenohost.pem").string(), (folder / "kenohost.key").string()};
        // Making a new authority in an inherited folder would replace the files its maker serves
        // with, and certificates signed earlier would no longer match.
        if (!owned)
            return;
        const auto authority = platform::makeSiteAuthority("TEST", 30);
        const auto host = platform::makeServerCertificate(authority, {"127.0.0.1", "localhost", "::1"}, 30);
        // The variable is set after all four files are written, so a program that inherits it
        // finds them complete.
        writePemFile(files.authority, authority.certificate);
        writePemFile(files.authorityKey, authority.key);
        writePemFile(files.certificate, host.certificate);
        writePemFile(files.key, host.key);
        ::setenv(kFolderVariable, folder.c_str(), 1);
    }
    ~Made()
    {
        // Taking an error code keeps remove_all from throwing out of the destructor over a folder
        // it cannot remove.
        std::error_code ignored;
        if (owned)
            fs::remove_all(folder, ignored);
    }
};

} // namespace

const SiteTlsFiles &siteTls()
{
    // Threads that arrive together wait for one construction. If it throws, the next call tries
    // again.
    static const Made made;
    return made.files;
}

void useSiteTls(platform::ComponentHostOptions &options)
{
    options.certificateFile = siteTls().certificate;
    options.keyFile = siteTls().key;
    options.clientAuthorityFile = siteTls().authority;
}

void useSiteTls(platform::ComponentSettings &settings)
{
    settings.certificateAuthorityFile = siteTls().authority;
    settings.clientCertificateFile = siteTls().certificate;
    settings.clientKeyFile = siteTls().key;
}

namespace {

std::string stationFileText(const fs::path &path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

const StationTlsFiles &stationTls(long station)
{
    static std::mutex mutex;
    // A map's elements stay where they are as others are added, so the references handed out
    // remain valid.
    static std::map<long, StationTlsFiles> made;
    std::lock_guard lock(mutex);
    if (const auto found = made.find(station); found != made.end())
        return found->second;
    // Taken from the authority's path, so an inherited folder serves for stations too: station 7
    // has station-7.pem and station-7.key there.
    const fs::path folder = fs::path(siteTls().authority).parent_path();
    StationTlsFiles files{(folder / ("station-" + std::to_string(station) + ".pem")).string(),
                          (folder / ("station-" + std::to_string(station) + ".key")).string(), {}};
    // A program a test started finds the station's files its test made.
    if (!fs::exists(files.certificate) || !fs::exists(files.key)) {
        // Both files are issued anew even when just one is missing, because a certificate works
        // only with the key it was made for.
        const auto issued = platform::makeStationCertificate(
            {stationFileText(siteTls().authority), stationFileText(siteTls().authorityKey)}, station, 30);
        writePemFile(files.key, issued.key);
        writePemFile(files.certificate, issued.certificate);
    }
    // Read back from the file, so a certificate found there and one just issued get their serial
    // the same way.
    files.serial = platform::certificateSerial(stationFileText(files.certificate));
    return made.emplace(station, files).first->second;
}

void useStationTls(platform::ComponentSettings &settings, long station)
{
    settings.certificateAuthorityFile = siteTls().authority;
    settings.clientCertificateFile = stationTls(station).certificate;
    settings.clientKeyFile = stationTls(station).key;
}

void placeStationTls(const fs::path &stationFolder, const fs::path &siteFolder, long station)
{
    const auto &files = stationTls(station);
    fs::create_directories(stationFolder);
    fs::copy_file(files.certificate, stationFolder / platform::kStationCertificateFile,
                  fs::copy_options::overwrite_existing);
    fs::copy_file(files.key, stationFolder / platform::kStationKeyFile, fs::copy_options::overwrite_existing);
    fs::create_directories(siteFolder / "tls");
    // The table is read, changed and written back whole: other stations' entries stay, and placing
    // a station again replaces its serial.
    const fs::path table = siteFolder / core::kStationCertificatesFile;
    auto held = core::readStationCertificates(table);
    held[station] = files.serial;
    core::writeStationCertificates(table, held);
}

void placeSiteTls(const fs::path &home)
{
    fs::create_directories(home / "tls");
    // The authority's key is not among the copies; the site folder gets its certificate only.
    const std::pair<std::string, const char *> copies[] = {{siteTls().authority, platform::kSiteAuthorityFile},
                                                           {siteTls().certificate, platform::kHostCertificateFile},
                                                           {siteTls().key, platform::kHostKeyFile}};
    for (const auto &[from, to] : copies)
        fs::copy_file(from, home / to, fs::copy_options::skip_existing);
}

namespace {

// The certificate given with one of its times moved, signed again with the authority's key (PEM).
std::string withTimeMoved(const std::string &certificatePem, const std::string &authorityKeyPem,
                          ASN1_TIME *(*time)(const X509 *), std::chrono::seconds fromNow)
{
    // The BIO reads the string's own memory without copying it, so the text must outlive the BIO.
    // Here the texts are the caller's, and each BIO lasts until its read is done.
    const auto bio = [](const std::string &text) {
        return std::unique_ptr<BIO, decltype(&BIO_free)>(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())),
                                                         &BIO_free);
    };
    const std::unique_ptr<X509, decltype(&X509_free)> certificate(
        PEM_read_bio_X509(bio(certificatePem).get(), nullptr, nullptr, nullptr), &X509_free);
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        PEM_read_bio_PrivateKey(bio(authorityKeyPem).get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
    const std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), &BIO_free);
    // The order matters: time returns a pointer into the certificate, X509_gmtime_adj changes it
    // in place, and only then is the certificate signed, because the signature covers the times.
    // An offset of 3600 means an hour from now, -60 a minute ago. The first step that fails skips
    // the rest and throws.
    if (!certificate || !key || !out || !X509_gmtime_adj(time(certificate.get()), fromNow.count()) ||
        X509_sign(certificate.get(), key.get(), EVP_sha256()) == 0 || PEM_write_bio_X509(out.get(), certificate.get()) != 1)
        throw std::runtime_error("cannot move the certificate's time");
    char *data = nullptr;
    // data points into out's buffer, which goes when out does, so the text is copied by its size;
    // the buffer need not end in a null.
    const long size = BIO_get_mem_data(out.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

} // namespace

std::string postdated(const std::string &certificatePem, const std::string &authorityKeyPem,
                      std::chrono::seconds ahead)
{
    // The end time stays as it was, so ahead has to be less than the time the certificate has
    // left, or it is never valid.
    return withTimeMoved(certificatePem, authorityKeyPem, X509_getm_notBefore, ahead);
}

std::string endingIn(const std::string &certificatePem, const std::string &authorityKeyPem, std::chrono::seconds left)
{
    // A negative left gives a certificate that has already ended.
    return withTimeMoved(certificatePem, authorityKeyPem, X509_getm_notAfter, left);
}

} // namespace testsupport
