#include <Spokewire/BoardLink.h>

#include <core/ADOUtility.h>
#include <core/CryptAll.h>

#include <vb/Conversions.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>

namespace spokewire {

std::vector<std::string> BoardTextSplitter::feed(std::string_view bytes)
{
    std::vector<std::string> texts;
    m_pending.append(bytes);
    std::size_t start = 0;
    for (std::size_t at; (at = m_pending.find('\n', start)) != std::string::npos; start = at + 1)
        texts.push_back(m_pending.substr(start, at - start));
    m_pending.erase(0, start);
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
