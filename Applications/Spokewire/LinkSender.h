#pragma once

#include <Spokewire/LinkKey.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace spokewire {

// The sending end of one board-message connection (the relay's). The receiver opens with a
// challenge line (its nonce); the sender answers with its own nonce and a proof sealed under the
// connection's key, and from then on writes each text followed by a blank, its seal and a line feed.
// The blank is outside the cipher's alphabet, so the seal is always what follows the last blank.
class LinkSender {
public:
    explicit LinkSender(const LinkKey &key);

    // What the receiver wrote. Once its challenge line is whole, the answer line to write (once);
    // nothing before, nothing after. A challenge that is no nonce fails the connection.
    std::optional<std::string> take(std::string_view bytes);
    bool ready() const { return m_connectionKey.has_value(); }
    bool failed() const { return m_failed; }

    // The line that carries the text on this connection; only once ready.
    std::string seal(std::string_view text);

private:
    LinkKey m_key;
    std::string m_challenge;
    std::optional<LinkKey> m_connectionKey;
    std::uint64_t m_sealed = 0;
    bool m_failed = false;
};

} // namespace spokewire
