#include <core/security/CryptAll.h>

#include <core/KenoHome.h>
#include <core/modINIRdWr.h>

#include <component/ComError.h>

namespace core {

namespace {

// The alphabet, in this order, for good: stations, the ticket server, display boards and the relay
// must all hold the same one, and old enciphered texts depend on it. Every printable ASCII character
// but four: the blank (carried as "~~"), the single and double quote and the backslash, so that an
// enciphered text can stand between quotes in SQL, JSON, INI files or log lines without escaping. The
// line feed is outside it too, so it can end a board message on the wire.
constexpr const char *kCharSetDigitsAndCapitals = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr const char *kCharSetSmallLetters = "abcdefghijklmnopqrstuvwxyz";
constexpr const char *kCharSetPunctuation = ";|?+!~.,:/-_$()#%&*=@<>[]{}^`";

// Errors in the reserved range of the cipher's callers pass through untouched; any other gets the
// member's source and its line, so an error from deep inside shows every level it passed.
[[noreturn]] void raiseAgain(const platform::ComError &error, const std::string &source, const char *lastLine)
{
    if (error.number() > platform::vbObjectError + 9000
        && error.number() < platform::vbObjectError + 9999)
        throw error;
    throw platform::ComError(error.number(), source,
                             "[" + std::to_string(error.number()) + "] " + error.description() + "\r\n" + lastLine);
}

std::string replaceAll(std::string text, const std::string &from, const std::string &to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

CryptAll::CryptAll(std::string errorSource)
    : m_errorSource(std::move(errorSource))
    , m_charSet(std::string(kCharSetDigitsAndCapitals) + kCharSetSmallLetters + kCharSetPunctuation)
{
}

std::string CryptAll::Encrypt(const std::string &text, const std::string &key)
{
    try {
        m_key = key;
        return CryptString(replaceAll(text, " ", "~~"));
    } catch (const platform::ComError &e) {
        raiseAgain(e, m_errorSource + ".Encrypt", "Encryption of the source string failed.");
    }
}

std::string CryptAll::Decrypt(const std::string &text, const std::string &key)
{
    try {
        m_key = key;
        return replaceAll(CryptString(text), "~~", " ");
    } catch (const platform::ComError &e) {
        raiseAgain(e, m_errorSource + ".Decrypt", "Decryption of the source string failed.");
    }
}

std::string CryptAll::CryptString(const std::string &text)
{
    try {
        const std::string trimmed = CryptTrim(text);
        const std::size_t n = trimmed.size();
        const std::size_t keyLength = m_key.size();
        const std::size_t alphabetLength = m_charSet.size();
        std::string result;
        result.reserve(n);
        for (std::size_t i = 1; i <= n; ++i) {
            if (keyLength == 0)
                throw platform::ComError(11, m_errorSource, "Division by zero");
            const std::size_t p = m_charSet.find(trimmed[i - 1]) + 1;
            const std::size_t k = (i + n) % keyLength;
            const std::size_t keyAt = m_charSet.find(m_key[k]);
            const std::size_t q = keyAt == std::string::npos ? 0 : keyAt + 1;   // outside the alphabet: 0
            const std::size_t r = (p + q) % alphabetLength;
            const std::size_t s = (alphabetLength - r) % alphabetLength;
            result += m_charSet[s];
        }
        return result;
    } catch (const platform::ComError &e) {
        raiseAgain(e, m_errorSource + ".CryptString", "The core encryption routine failed to transform the string.");
    }
}

std::string CryptAll::CryptTrim(const std::string &text)
{
    std::string kept;
    kept.reserve(text.size());
    for (const char c : text)
        if (c != '\0' && m_charSet.find(c) != std::string::npos)
            kept += c;
    return kept;
}

std::string LinkCipherKey()
{
    const std::string key = ReadIniValue(iniFile().string(), "General", "LinkCipherKey", "");
    if (key.empty())
        throw platform::ComError(platform::vbObjectError + 1, "LinkCipherKey",
                                 "The setting LinkCipherKey is missing from section [General] of " + iniFile().string()
                                     + ". Board messages are enciphered under it: give it the same short decimal "
                                       "value on every station, display board and relay of the site.");
    return key;
}

} // namespace core
