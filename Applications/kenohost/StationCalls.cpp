#include "StationCalls.h"

#include <component/ComError.h>
#include <component/ComponentRegistry.h>
#include <core/StationCertificates.h>

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

namespace kenohost {

namespace {

constexpr long kPermissionDenied = 70;
constexpr int kNone = -1;

// Which argument of a member names the calling station and which the game location, and whether
// only a master station of that location may call it. Members that take no station and change
// nothing a station does not own (the game number, a ticket's recall for show) are not listed.
struct CallRule {
    const char *progId;
    const char *member;
    int stationArgument;
    bool stationOptional; // may be left empty: the member then acts for no station
    int locationArgument;
    bool masterOnly;
};

constexpr CallRule kRules[] = {
    {"quillmark.clsticketcreate", "replay_ticket", 3, false, 2, false},
    {"quillmark.clsticketcreate", "write_hand_ticket", 6, false, 5, false},
    {"quillmark.clsticketcreate", "write_ticket", 7, false, 9, false},
    {"quillmark.clsticketcreate", "save_ticket", 7, false, 6, false},
    {"quillmark.clsticketcreate", "recall_ticket", 4, true, 1, false},
    {"quillmark.clsticketcreate", "writecoupon", 1, false, 4, false},
    {"quillmark.clsticketcreate", "writecheck", 1, false, 4, false},
    {"quillmark.clsticketcreate", "writeadjustment", 2, false, 5, false},
    {"quillmark.clsticketcreate", "void_ticket", 3, false, 9, false},
    {"quillmark.clsticketcreate", "gmauthorize_ticket", 2, false, 4, false},
    {"quillmark.clsticketcreate", "paid_ticket", 3, false, 6, false},
    {"prjdrumlink.clsdrumlink", "verifygame", 1, false, 0, true},
    {"prjdrumlink.clsdrumlink", "closegame", 1, false, 0, true},
    {"prjdrumlink.clsdrumlink", "edit", 2, false, 0, true},
    {"prjdrumlink.clsdrumlink", "recalculatetickets", 1, false, 0, true},
    {"prjdrumlink.clsdrumlink", "drawball", 3, false, 1, true},
    {"prjdrumlink.clsdrumlink", "clear", kNone, false, 0, true},
    {"prjdrumlink.clsdrumlink", "resendballdraw", kNone, false, 0, true},
    {"purgewell.clspurgewell", "cleantrans", 0, false, 3, false},
    {"purgewell.clspurgewell", "startday", 0, false, 3, false},
    {"purgewell.clspurgewell", "monthlysummary", 0, false, 4, false},
    {"purgewell.clspurgewell", "game_on_off", 2, false, 0, false},
    {"purgewell.clspurgewell", "endofday", 0, false, 4, false},
    {"purgewell.clspurgewell", "endofshift", 0, false, 4, false},
    {"purgewell.clspurgewell", "takebackunclaimed", 0, false, 5, false},
    {"winreckon.clswinreckon", "calculatetickets", 1, false, 0, false},
    {"winreckon.clswinreckon", "recalculatetickets", 1, false, 0, false},
};

const CallRule *ruleFor(const std::string &progId, const std::string &member)
{
    const std::string klass = platform::lowerCase(progId);
    const std::string name = platform::lowerCase(member);
    for (const auto &rule : kRules)
        if (klass == rule.progId && name == rule.member)
            return &rule;
    return nullptr;
}

std::string argumentText(const platform::VariantList &args, int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= args.size() || args[index].isNull())
        return {};
    try {
        return platform::detail::argumentText(args[index]);
    } catch (const platform::ComError &) {
        return "?"; // not text nor a number: names no station
    }
}

std::string withoutBlanks(std::string text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::optional<long> wholeNumber(const std::string &text)
{
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

[[noreturn]] void deny(const std::string &progId, const std::string &member, const std::string &why)
{
    throw platform::ComError(kPermissionDenied, progId + "." + member, "Permission denied: " + why);
}

} // namespace

std::string stationCertificateAdvice(const std::string &station)
{
    return "on the server, make the station its certificate with kenosetup station-certificate --home "
           "/var/lib/keno --station " + station + " and copy the station.pem and station.key it makes into the "
           "station's folder.";
}

StationCalls::StationCalls(std::filesystem::path certificatesFile,
                           std::function<bool(long station, const std::string &location)> isMaster)
    : m_certificatesFile(std::move(certificatesFile)), m_isMaster(std::move(isMaster))
{
}

std::string StationCalls::heldSerial(long station)
{
    std::lock_guard lock(m_mutex);
    // Read again whenever kenosetup has written it since: a revocation holds from the next call on,
    // without a restart of the host.
    std::error_code error;
    const auto changed = std::filesystem::last_write_time(m_certificatesFile, error);
    if (error) {
        m_table.clear();
        m_read = false;
    } else if (!m_read || changed != m_readAt) {
        m_table = core::readStationCertificates(m_certificatesFile);
        m_readAt = changed;
        m_read = true;
    }
    const auto found = m_table.find(station);
    return found == m_table.end() ? std::string() : found->second;
}

void StationCalls::admit(const platform::PeerIdentity &caller, const std::string &progId, const std::string &member,
                         const platform::VariantList &args)
{
    if (caller.siteServer)
        return;
    if (!caller.station)
        deny(progId, member,
             "the call from " + caller.address + " came without a station's certificate of this site: " +
                 stationCertificateAdvice("<its station number>"));
    const long station = *caller.station;
    const std::string held = heldSerial(station);
    if (held.empty() || held != caller.serial)
        deny(progId, member,
             "the certificate of station " + std::to_string(station) +
                 " is not the one the site holds for it (it was revoked or replaced): " +
                 stationCertificateAdvice(std::to_string(station)));
    const CallRule *rule = ruleFor(progId, member);
    if (!rule)
        return;
    if (rule->stationArgument != kNone) {
        const std::string named = withoutBlanks(argumentText(args, rule->stationArgument));
        if (!(named.empty() && rule->stationOptional) && wholeNumber(named) != station)
            deny(progId, member,
                 "the call names station " + (named.empty() ? std::string("none") : named) +
                     ", but it comes from station " + std::to_string(station) + ".");
    }
    if (rule->masterOnly && !m_isMaster(station, withoutBlanks(argumentText(args, rule->locationArgument))))
        deny(progId, member,
             "station " + std::to_string(station) + " is not a master station of this location: only the "
             "master station closes, draws, verifies and edits its games.");
}

} // namespace kenohost
