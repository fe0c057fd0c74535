/*
 * Cuts the byte stream of a board link into texts, deciphers them and tells which peers may send
 * them. A BoardTextSplitter keeps the unfinished tail of its stream between calls, so each
 * connection needs its own, fed in order of arrival. The accepted addresses are gathered from the
 * database, name lookups and the local interfaces; isSiteSender then compares strings, so a peer's
 * address must come in the same dotted IPv4 form.
 */
#include <Spokewire/BoardLink.h>

#include <core/data/ADOUtility.h>
#include <core/security/CryptAll.h>

#include <vb/Conversions.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <syslog.h>

namespace spokewire {

std::vector<std::string> BoardTextSplitter::feed(std::string_view bytes)
{
    std::vector<std::string> texts;
    while (!bytes.empty()) {
        // Without a line feed, piece is all that is left. With "ab" pending, "c\nd" gives the text
        // "abc" and leaves "d" pending.
        const std::size_t at = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, at);
        // Tested before the append, so m_pending never grows past the limit: 65536 bytes still
        // pass, one more starts the dropping. The flag also keeps the log to one line per run.
        if (!m_dropping && m_pending.size() + piece.size() > kLongestRun) {
            syslog(LOG_WARNING, "board link: over %zu bytes without a line feed dropped", kLongestRun);
            m_pending.clear();
            m_dropping = true;
        }
        if (!m_dropping)
            m_pending.append(piece);
        if (at == std::string_view::npos)
            break;
        // The line feed that ends a dropped run yields no text; an empty line yields an empty one.
        if (!m_dropping)
            texts.push_back(std::move(m_pending));
        m_pending.clear();
        m_dropping = false;
        bytes.remove_prefix(at + 1);
    }
    return texts;
}

std::string decipherBoardText(const std::string &text)
{
    core::CryptAll cipher("CryptAll");
    return cipher.Decrypt(text, core::LinkCipherKey());
}

namespace {

void addResolved(std::set<std::string> &addresses, const std::string &name)
{
    const std::string host = vb::Trim(name);
    if (host.empty())
        return;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo *found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0)
        return;
    // The lookup can list one address once per socket type; the set keeps a single copy.
    for (addrinfo *entry = found; entry; entry = entry->ai_next) {
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in *>(entry->ai_addr)->sin_addr, text, sizeof text);
        addresses.insert(text);
    }
    freeaddrinfo(found);
}

} // namespace

std::set<std::string> siteSenderAddresses()
{
    std::set<std::string> addresses;
    core::ADOUtility ado(core::Deliverable::BALL_BOARD);
    auto rs = ado.OpenClientRecordSet(
        "SELECT IPAddress, TerminalType, prodmtsserver, devmtsserver FROM keno_terminal_config");
    for (const auto &row : rs.rows()) {
        // A station's own address counts only for type M, but the two server columns are taken
        // from every row.
        if (vb::Trim(vb::CStr(row[1])) == "M")
            addResolved(addresses, vb::CStr(row[0]));
        addResolved(addresses, vb::CStr(row[2]));
        addResolved(addresses, vb::CStr(row[3]));
    }
    ifaddrs *interfaces = nullptr;
    if (getifaddrs(&interfaces) == 0) {
        for (ifaddrs *entry = interfaces; entry; entry = entry->ifa_next) {
            if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
                continue;
            char text[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in *>(entry->ifa_addr)->sin_addr, text, sizeof text);
            addresses.insert(text);
        }
        freeifaddrs(interfaces);
    }
    return addresses;
}

bool isSiteSender(const std::string &peerAddress, const std::set<std::string> &accepted)
{
    if (peerAddress.rfind("127.", 0) == 0)
        return true;
    return accepted.count(peerAddress) > 0;
}

} // namespace spokewire
