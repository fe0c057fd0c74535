#pragma once

#include <string>

namespace core {

// The site's reversible text cipher: passwords of old records, ticket arguments and results between
// writer stations and the ticket server, and board messages from the socket relay. A text enciphers
// into the same alphabet under a key, and the same routine turns it back, so every program that
// holds this alphabet can read what any other wrote.
class CryptAll {
public:
    // errorSource is the class name errors carry: "Crypt" on writer stations and the ticket server,
    // "CryptAll" on display boards and the socket relay.
    explicit CryptAll(std::string errorSource = "Crypt");

    // The alphabet. Changing it makes every text enciphered before unreadable.
    const std::string &CharSet() const { return m_charSet; }
    void CharSet(const std::string &charSet) { m_charSet = charSet; }

    // Blanks travel as "~~"; characters outside the alphabet are dropped. An empty key raises
    // error 11 ("Division by zero") for any text that is not empty.
    std::string Encrypt(const std::string &text, const std::string &key);
    std::string Decrypt(const std::string &text, const std::string &key);

private:
    std::string CryptString(const std::string &text);
    std::string CryptTrim(const std::string &text);

    std::string m_errorSource;
    std::string m_charSet;
    std::string m_key;
};

// The key board messages are enciphered under between the socket relay, display boards and writer
// stations: BallBoard.ini, section "General", key "LinkCipherKey", the same short decimal text on every
// machine of the site. There is no built-in value: without the setting this raises a ComError that
// says what is missing.
std::string LinkCipherKey();

} // namespace core
