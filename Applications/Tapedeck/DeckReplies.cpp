/*
 * Keeps a bounded tail of the deck's reply bytes and works out both the recording state and the
 * display text from it afresh at each call. The two free functions hold no state and work on
 * whatever bytes they are given.
 */
#include "DeckReplies.h"

#include <array>

namespace tapedeck {

void DeckReplies::append(std::string_view bytes)
{
    m_text.append(bytes);
    // Drops the oldest bytes: 250 kept and 10 new make 260, so the first 4 go.
    if (m_text.size() > kKeptCharacters)
        m_text.erase(0, m_text.size() - kKeptCharacters);
}

void DeckReplies::replace(std::string_view bytes)
{
    m_text.clear();
    // Going through append keeps the length limit here too.
    append(bytes);
}

bool DeckReplies::showsRecording() const
{
    // Compares with the byte value 2, not the digit '2'; the '0' given for no replies is 48, so it
    // reads as not recording.
    return statusCharacter(m_text) == 2;
}

std::string DeckReplies::shown() const
{
    if (m_text.size() <= kShownCharacters)
        return readableBytes(m_text);
    return "... " + readableBytes(std::string_view(m_text).substr(m_text.size() - kShownCharacters));
}

char statusCharacter(std::string_view replies)
{
    if (replies.empty())
        return '0';
    // Five bytes give index 3, the fourth byte.
    return replies.size() == 1 ? replies[0] : replies[replies.size() - 2];
}

std::string readableBytes(std::string_view bytes)
{
    static constexpr std::array<const char *, 33> kControlNames = {
        "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",  "VT",  "FF",  "CR",  "SO",  "SI", "DLE",
        "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US",  "SP"};
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (const char character : bytes) {
        // Where char is signed, 0xF6 would be negative and miss the hex branch.
        const auto byte = static_cast<unsigned char>(character);
        if (!text.empty())
            text += ' ';
        // The table covers 0 to 32, so a blank gets a name too.
        if (byte < kControlNames.size())
            text += std::string("<") + kControlNames[byte] + ">";
        else if (byte == 0x7F)
            text += "<DEL>";
        else if (byte > 0x7F)
            text += {'<', kHex[byte >> 4], kHex[byte & 0xF], '>'};
        else
            text += character;
    }
    return text;
}

} // namespace tapedeck
