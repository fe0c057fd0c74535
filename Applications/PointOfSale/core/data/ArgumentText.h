#pragma once

// The rules for texts that every server checks in its callers' arguments before it runs a member:
// a text with a control character (a NUL, a line break) would be cut short by PostgreSQL or would
// add a line of the caller's making to the day's log, and a host name reaches the component layer.
#include <cstddef>
#include <string_view>

namespace core {

// At most `longest` characters, none of them a control character.
bool isPlainText(std::string_view text, std::size_t longest);
// A game location: 1 to 20 characters, none of them a control character.
bool isLocationText(std::string_view text);
// A server host as a station names it: 0 to 255 of letters, digits, '.', '-', '_', ':', '[', ']'.
bool isServerHostText(std::string_view text);
// A ticket's serial as it is printed, typed and scanned: the selling terminal's four digits, one
// blank, the sequence number's digits. Any other text names no ticket: read loosely, a serial keyed
// without its blank would name another ticket of the same station.
bool isTicketSerial(std::string_view text);

} // namespace core
