#pragma once

#include <string>
#include <string_view>

namespace tapedeck {

// What the VCR deck has answered, as the VCR program keeps it: each byte one character. Only its
// last characters decide anything, so it keeps the last kKeptCharacters and no more (a deck that
// is never told to record would otherwise make it grow for as long as the program runs).
class DeckReplies {
public:
    static constexpr std::size_t kKeptCharacters = 256;
    // The window shows the latest replies only: four five-byte status replies.
    static constexpr std::size_t kShownCharacters = 20;

    void append(std::string_view bytes);
    void replace(std::string_view bytes);
    const std::string &text() const { return m_text; }

    // The deck records when the next-to-last character received has the code 2: a five-byte status
    // reply carries the state in its fourth byte. One character alone is taken as that character,
    // none as "0".
    bool showsRecording() const;

    // The last kShownCharacters as the window shows them (readableBytes), after "... " when
    // earlier ones are kept.
    std::string shown() const;

private:
    std::string m_text;
};

// The status character of a reply text (the rule above).
char statusCharacter(std::string_view replies);

// Bytes as a reader can read them: the deck speaks in control bytes, which a font draws as empty
// boxes or not at all. Each byte is one token, tokens apart by a blank so that a long run wraps: a
// printable character stands as itself, a control character as its ASCII name in angle brackets
// ("<STX>", a blank "<SP>"), any other byte as its value in hex ("<F6>").
std::string readableBytes(std::string_view bytes);

} // namespace tapedeck
