/*
 * Answers the receiver's challenge once, then numbers and seals each outgoing text. The key that
 * take derives is the one seal needs, so sealing before the answer throws.
 */
#include <Spokewire/LinkSender.h>

#include <stdexcept>

namespace spokewire {

LinkSender::LinkSender(const LinkKey &key) : m_key(key) {}

std::optional<std::string> LinkSender::take(std::string_view bytes)
{
    if (m_failed || m_connectionKey)
        return std::nullopt;
    const std::size_t end = bytes.find('\n');
    m_challenge.append(bytes.substr(0, end));
    // An unfinished line may hold at most 64 characters, a nonce in hex; a finished one is left to
    // nonceOfHex.
    if (end == std::string_view::npos) {
        if (m_challenge.size() > kNonceBytes * 2)
            m_failed = true;
        return std::nullopt;
    }
    const auto receiverNonce = nonceOfHex(m_challenge);
    if (!receiverNonce) {
        m_failed = true;
        return std::nullopt;
    }
    const Nonce senderNonce = freshNonce();
    m_connectionKey = connectionKeyOf(m_key, *receiverNonce, senderNonce);
    return hexOf(senderNonce.data(), senderNonce.size()) + " " + sealOf(*m_connectionKey, SealKind::Proof, 0, "") +
           "\n";
}

std::string LinkSender::seal(std::string_view text)
{
    if (!m_connectionKey)
        throw std::logic_error("a board text sealed before the receiver's challenge");
    std::string line(text);
    line += ' ';
    // Counting before sealing gives the first text number 1, the m_taken + 1 that a fresh
    // LinkReceiver expects.
    line += sealOf(*m_connectionKey, SealKind::Text, ++m_sealed, text);
    line += '\n';
    return line;
}

} // namespace spokewire
