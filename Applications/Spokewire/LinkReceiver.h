#pragma once

#include <Spokewire/BoardLink.h>
#include <Spokewire/LinkKey.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace spokewire {

// The receiving end of one board-message connection (a display board's, a writer station's): it
// writes the challenge, takes the sender's proof, and from then on only texts whose seal is good
// for their place on this connection (see LinkSender). A connection that has not proved itself
// hands out nothing.
class LinkReceiver {
public:
    // The longest proof line: anything longer is no proof.
    static constexpr std::size_t kLongestProof = 256;

    explicit LinkReceiver(const LinkKey &key);

    // The line to write as soon as the connection is taken.
    std::string challenge() const;

    enum class State { Waiting, Proven, Failed };
    struct Intake {
        std::vector<std::string> texts;   // good texts, without their seals, in order
        std::vector<std::string> refused; // what was refused, in words for the log
    };
    // What the sender wrote. Once Failed, everything is ignored (the connection is to be closed).
    Intake take(std::string_view bytes);
    State state() const { return m_state; }

private:
    void takeProof(const std::string &line, Intake &intake);

    LinkKey m_key;
    Nonce m_nonce;
    State m_state = State::Waiting;
    std::string m_proofLine;
    std::optional<LinkKey> m_connectionKey;
    std::uint64_t m_taken = 0;
    BoardTextSplitter m_splitter;
};

} // namespace spokewire
