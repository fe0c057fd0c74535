/*
 * Takes a connection's raw bytes through two stages: they first gather into one proof line, and
 * only a proof that verifies yields the connection key under which texts are checked. What follows
 * the proof in the same read, and later reads, is split into lines, each tried against the next
 * number. A wrong proof ends the connection for good, while a bad text costs only its own line.
 */
#include <Spokewire/LinkReceiver.h>

namespace spokewire {

LinkReceiver::LinkReceiver(const LinkKey &key) : m_key(key), m_nonce(freshNonce()) {}

std::string LinkReceiver::challenge() const { return hexOf(m_nonce.data(), m_nonce.size()) + "\n"; }

LinkReceiver::Intake LinkReceiver::take(std::string_view bytes)
{
    Intake intake;
    if (m_state == State::Waiting) {
        const std::size_t end = bytes.find('\n');
        // Without a line feed end is npos and the whole piece is kept, so a proof may arrive over
        // several reads.
        m_proofLine.append(bytes.substr(0, end));
        if (m_proofLine.size() > kLongestProof) {
            m_state = State::Failed;
            intake.refused.push_back("a connection that sent no proof");
            return intake;
        }
        if (end == std::string_view::npos)
            return intake;
        takeProof(m_proofLine, intake);
        if (m_state != State::Proven)
            return intake;
        bytes.remove_prefix(end + 1);
    }
    if (m_state != State::Proven)
        return intake;
    for (std::string &line : m_splitter.feed(bytes)) {
        const std::size_t blank = line.rfind(' ');
        const std::string_view text = std::string_view(line).substr(0, blank == std::string::npos ? 0 : blank);
        const std::string_view seal =
            blank == std::string::npos ? std::string_view() : std::string_view(line).substr(blank + 1);
        // A good seal is good for the next place only: a text dropped, played again or moved
        // elsewhere never matches, and the next good text still takes the place.
        if (blank != std::string::npos && sealMatches(*m_connectionKey, SealKind::Text, m_taken + 1, text, seal)) {
            // Only a match moves the count: after two good texts a line must be sealed as 3, and a
            // bad line in between leaves 3 still expected.
            ++m_taken;
            intake.texts.emplace_back(text);
        } else {
            intake.refused.push_back("a text without a good seal");
        }
    }
    return intake;
}

void LinkReceiver::takeProof(const std::string &line, Intake &intake)
{
    const std::size_t blank = line.find(' ');
    const auto senderNonce = blank == std::string::npos ? std::nullopt : nonceOfHex(line.substr(0, blank));
    if (senderNonce) {
        // The receiver's nonce goes first, as in LinkSender::take; swapped, the two ends would
        // derive different keys.
        const LinkKey connectionKey = connectionKeyOf(m_key, m_nonce, *senderNonce);
        if (sealMatches(connectionKey, SealKind::Proof, 0, "", std::string_view(line).substr(blank + 1))) {
            m_connectionKey = connectionKey;
            m_state = State::Proven;
            return;
        }
    }
    m_state = State::Failed;
    intake.refused.push_back("a connection with a wrong proof");
}

} // namespace spokewire
