#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

// The receiving end of the board-message link, shared by display boards, writer stations and tests:
// the relay writes each enciphered text followed by a line feed.
namespace spokewire {

// Cuts what a connection delivers into whole texts at line feeds; a text cut short by a read waits
// for the rest, and several texts in one read come out one by one.
class BoardTextSplitter {
public:
    std::vector<std::string> feed(std::string_view bytes);

private:
    std::string m_pending;
};

// The plain text of one received text, deciphered under LinkCipherKey.
std::string decipherBoardText(const std::string &text);

// The addresses a receiver takes board messages from: the master stations and the server hosts
// named in keno_terminal_config, and this machine itself. Read from the site database.
std::set<std::string> siteSenderAddresses();
// Whether a peer's dotted address may send board messages (every address of 127/8 is this machine).
bool isSiteSender(const std::string &peerAddress, const std::set<std::string> &accepted);

} // namespace spokewire
