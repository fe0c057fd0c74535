#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

// The receiving end of the board-message link, shared by display boards, writer stations and tests:
// the relay writes each enciphered text followed by a line feed.
namespace spokewire {

// Cuts what a connection delivers into whole texts at line feeds; a text cut short by a read waits
// for the rest, and several texts in one read come out one by one. A run of more than
// kLongestRun bytes without a line feed is no board text: it is dropped up to the next line feed
// (with a line in the system log), so a peer cannot make the receiver hold its memory.
class BoardTextSplitter {
public:
    static constexpr std::size_t kLongestRun = 64 * 1024;

    std::vector<std::string> feed(std::string_view bytes);

private:
    std::string m_pending;
    bool m_dropping = false;
};

// The plain text of one received text, deciphered under LinkCipherKey.
std::string decipherBoardText(const std::string &text);

// The addresses a receiver takes board messages from: the master stations and the server hosts
// named in keno_terminal_config, and this machine itself. Read from the site database.
std::set<std::string> siteSenderAddresses();
// Whether a peer's dotted address may send board messages (every address of 127/8 is this machine).
bool isSiteSender(const std::string &peerAddress, const std::set<std::string> &accepted);

} // namespace spokewire
