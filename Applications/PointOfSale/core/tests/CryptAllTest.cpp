/*
 * Pins down the text cipher and the site key setting that goes with it, so that a change to either
 * shows up as a failed expectation. The cipher tests fix the alphabet, compare against known
 * enciphered texts, then go through round trips, lossy input and the error raised for an empty
 * key. The setting tests write a BallBoard.ini into a temporary home folder and read the key back
 * through it.
 */
#include <core/security/CryptAll.h>

#include <component/ComError.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

namespace {

TEST(CryptAll, AlphabetIsFixedAndHoldsWhatTheTextsUse)
{
    // Stations, servers, boards and the relay must all hold exactly this alphabet, in this order.
    const std::string charSet = core::CryptAll().CharSet();
    EXPECT_EQ(charSet, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz;|?+!~.,:/-_$()#%&*=@<>[]{}^`");
    // A repeated character would shrink the set below the string's length, and its position in the
    // alphabet would no longer be unique.
    EXPECT_EQ(std::set<char>(charSet.begin(), charSet.end()).size(), charSet.size());
    for (const char c : std::string(" '\n\r\"\\"))
        EXPECT_EQ(charSet.find(c), std::string::npos) << int(c);
}

TEST(CryptAll, EnciphersTheWayEveryPeerDoes)
{
    core::CryptAll crypt;
    // Eleven characters become twelve, because the blank takes two places.
    EXPECT_EQ(crypt.Encrypt("Hello World", "A13"), "/kWfaCLsTZde");
    EXPECT_EQ(crypt.Encrypt("GS;4 12|$1,234.50", "4711"), "-vK>LI=]PB=J]@%K<[");
    EXPECT_EQ(crypt.Decrypt("-vK>LI=]PB=J]@%K<[", "4711"), "GS;4 12|$1,234.50");
}

TEST(CryptAll, DecryptGivesBackWhatEncryptGot)
{
    const char *texts[] = {"", "7", "GS;4", "write 12|34;5", "$1,234.50 (03/15/2026 14:22:07)", "a b  c ", " lead", "~a!"};
    const char *keys[] = {"7", "123", "A13", "k'y \xc3\xa9"};   // a key character outside the alphabet counts as 0
    for (const char *key : keys) {
        for (const char *text : texts) {
            SCOPED_TRACE(std::string(text) + " / " + key);
            core::CryptAll crypt;
            const std::string enciphered = crypt.Encrypt(text, key);
            // Each blank adds one character: "a b  c " has 7 characters with 4 blanks, so its
            // enciphered form has 11.
            const std::size_t blanks = std::count(text, text + std::strlen(text), ' ');
            EXPECT_EQ(enciphered.size(), std::strlen(text) + blanks);
            EXPECT_EQ(enciphered.find_first_not_of(crypt.CharSet()), std::string::npos);
            EXPECT_EQ(crypt.Decrypt(enciphered, key), text);
        }
    }
}

TEST(CryptAll, TildesAndCharactersOutsideTheAlphabet)
{
    core::CryptAll crypt;
    // With no text the empty key goes unnoticed; the same key with "abc" raises error 11.
    EXPECT_EQ(crypt.Encrypt("", ""), "");
    // A blank travels as two tildes, so "a~ b" is carried as "a~~~b", and the first pair from the
    // left turns back into the blank.
    EXPECT_EQ(crypt.Decrypt(crypt.Encrypt("a~ b", "9"), "9"), "a ~b");
    EXPECT_EQ(crypt.Decrypt(crypt.Encrypt("x~~y", "9"), "9"), "x y");
    // Outside characters are dropped before the substitution, so the rest deciphers as the shorter text.
    EXPECT_EQ(crypt.Decrypt("4x'22", "31"), crypt.Decrypt("4x22", "31"));
    EXPECT_EQ(crypt.Decrypt("4'22", "31"), crypt.Decrypt("422", "31"));
    EXPECT_EQ(crypt.Encrypt("a\xc3\xa9'b\n", "5"), crypt.Encrypt("ab", "5"));
}

TEST(CryptAll, EmptyKeyRaisesDivisionByZeroWrappedAtEachLevel)
{
    const struct { const char *prefix; bool encrypt; const char *source; const char *lastLine; } cases[] = {
        {"Crypt", true, "Crypt.Encrypt", "Encryption of the source string failed."},
        {"CryptAll", false, "CryptAll.Decrypt", "Decryption of the source string failed."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source);
        core::CryptAll crypt(c.prefix);
        try {
            c.encrypt ? crypt.Encrypt("abc", "") : crypt.Decrypt("abc", "");
            FAIL() << "no error";
        } catch (const platform::ComError &e) {
            EXPECT_EQ(e.number(), 11);
            EXPECT_EQ(e.source(), c.source);
            // The number prefix and the closing line are added once per level, so both the order
            // of the lines and the \r\n between them count.
            EXPECT_EQ(e.description(), std::string("[11] [11] Division by zero\r\n"
                                                   "The core encryption routine failed to transform the string.\r\n")
                          + c.lastLine);
        }
    }
}

// Gives each test its own home folder, which KENO_HOME points to before the key is read.
class LinkCipherKeySetting : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the folder's name over the X's, so this must be a writable array.
        char pattern[] = "/tmp/linkkey-test-XXXXXX";
        m_home = ::mkdtemp(pattern);
        ::setenv("KENO_HOME", m_home.c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(m_home); }
    std::filesystem::path m_home;
};

TEST_F(LinkCipherKeySetting, ReadsTheSiteKey)
{
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // key is read. Lower-case names and surrounding blanks must not matter.
    std::ofstream(m_home / "BallBoard.ini") << "[general]\r\nlinkcipherkey = 4711 \r\n";
    EXPECT_EQ(core::LinkCipherKey(), "4711");
}

TEST_F(LinkCipherKeySetting, RefusesToRunWithoutOne)
{
    // A key that is present but empty counts as missing.
    std::ofstream(m_home / "BallBoard.ini") << "[General]\r\nLinkCipherKey=\r\n";
    try {
        core::LinkCipherKey();
        FAIL() << "no error";
    } catch (const platform::ComError &e) {
        EXPECT_NE(e.description().find("LinkCipherKey"), std::string::npos);
        EXPECT_NE(e.description().find((m_home / "BallBoard.ini").string()), std::string::npos);
    }
}

} // namespace
