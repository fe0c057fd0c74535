/*
 * Derives the keys of the board link and makes and checks the seals on its messages. The site key
 * from the ini file gives a link key, and this with one nonce from each end gives a connection
 * key, under which sealOf and sealMatches compute the same MAC through macOf. Both ends must use
 * the same site key text, nonce order, kind, number and words, or the seals differ. Nonces and
 * seals are exchanged as hex.
 */
#include <Spokewire/LinkKey.h>

#include <core/KenoHome.h>
#include <core/modINIRdWr.h>

#include <vb/Conversions.h>

#include <sodium.h>

#include <stdexcept>

namespace spokewire {

LinkKey linkKeyOf(std::string_view siteKey)
{
    // sodium_init may be called repeatedly: it returns 1 when already initialised, and only a
    // negative result is a failure.
    if (sodium_init() < 0)
        throw std::runtime_error("the cryptography library cannot start");
    // The site key is a text of any length: it is hashed to the size the derivation takes, and the
    // link gets a key of its own, so that nothing sealed on it says anything of the site key.
    unsigned char master[crypto_kdf_KEYBYTES];
    crypto_generichash(master, sizeof master, reinterpret_cast<const unsigned char *>(siteKey.data()), siteKey.size(),
                       nullptr, 0);
    LinkKey key{};
    // The context must be exactly 8 characters. Changing it or the subkey number 1 gives another
    // key, so both ends would have to change together.
    crypto_kdf_derive_from_key(key.data(), key.size(), 1, "brdlink1", master);
    // Unlike a plain memset, this wipe is not optimised away when the buffer is no longer used.
    sodium_memzero(master, sizeof master);
    return key;
}

std::optional<LinkKey> siteLinkKey()
{
    // Trimmed here because linkKeyOf hashes every byte: a stray space at one end would give a
    // different key. A blank entry counts as no key.
    const std::string siteKey = vb::Trim(core::ReadIniValue(core::iniFile().string(), "Components", "SiteKey", ""));
    if (siteKey.empty())
        return std::nullopt;
    return linkKeyOf(siteKey);
}

Nonce freshNonce()
{
    if (sodium_init() < 0)
        throw std::runtime_error("the cryptography library cannot start");
    Nonce nonce{};
    randombytes_buf(nonce.data(), nonce.size());
    return nonce;
}

std::string hexOf(const unsigned char *bytes, std::size_t size)
{
    // sodium_bin2hex also writes a closing zero, so 2 bytes need 5 characters; pop_back then
    // leaves 4.
    std::string hex(size * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes, size);
    hex.pop_back();
    return hex;
}

std::optional<Nonce> nonceOfHex(std::string_view hex)
{
    Nonce nonce{};
    std::size_t length = 0;
    const char *end = nullptr;
    // sodium_hex2bin can succeed after stopping at the first character that is not hex, so the
    // byte count and the end position are checked too.
    if (hex.size() != nonce.size() * 2 ||
        sodium_hex2bin(nonce.data(), nonce.size(), hex.data(), hex.size(), nullptr, &length, &end) != 0 ||
        length != nonce.size() || end != hex.data() + hex.size())
        return std::nullopt;
    return nonce;
}

namespace {

// Kind and number go first, in a fixed width, so that no two different sayings share a message.
std::array<unsigned char, crypto_auth_BYTES> macOf(const LinkKey &connectionKey, SealKind kind, std::uint64_t number,
                                                   std::string_view words)
{
    static_assert(crypto_auth_KEYBYTES == kLinkKeyBytes);
    crypto_auth_hmacsha512256_state state;
    crypto_auth_hmacsha512256_init(&state, connectionKey.data(), connectionKey.size());
    unsigned char head[9];
    head[0] = static_cast<unsigned char>(kind);
    // Highest byte first, whatever the machine's byte order: number 258 puts 1 in head[7] and 2 in
    // head[8].
    for (int i = 0; i < 8; ++i)
        head[1 + i] = static_cast<unsigned char>(number >> (56 - 8 * i));
    crypto_auth_hmacsha512256_update(&state, head, sizeof head);
    crypto_auth_hmacsha512256_update(&state, reinterpret_cast<const unsigned char *>(words.data()), words.size());
    std::array<unsigned char, crypto_auth_BYTES> mac{};
    crypto_auth_hmacsha512256_final(&state, mac.data());
    return mac;
}

} // namespace

// Either nonce changes the key, so a seal from an earlier connection does not match on a new one.
// The receiver's nonce goes first at both ends.
LinkKey connectionKeyOf(const LinkKey &key, const Nonce &receiverNonce, const Nonce &senderNonce)
{
    crypto_generichash_state state;
    LinkKey connectionKey{};
    crypto_generichash_init(&state, key.data(), key.size(), connectionKey.size());
    crypto_generichash_update(&state, receiverNonce.data(), receiverNonce.size());
    crypto_generichash_update(&state, senderNonce.data(), senderNonce.size());
    crypto_generichash_final(&state, connectionKey.data(), connectionKey.size());
    return connectionKey;
}

std::string sealOf(const LinkKey &connectionKey, SealKind kind, std::uint64_t number, std::string_view words)
{
    const auto mac = macOf(connectionKey, kind, number, words);
    return hexOf(mac.data(), mac.size());
}

bool sealMatches(const LinkKey &connectionKey, SealKind kind, std::uint64_t number, std::string_view words,
                 std::string_view seal)
{
    const auto mac = macOf(connectionKey, kind, number, words);
    std::array<unsigned char, crypto_auth_BYTES> given{};
    std::size_t length = 0;
    const char *end = nullptr;
    if (seal.size() != given.size() * 2 ||
        sodium_hex2bin(given.data(), given.size(), seal.data(), seal.size(), nullptr, &length, &end) != 0 ||
        length != given.size() || end != seal.data() + seal.size())
        return false;
    // Compares in constant time, so the duration does not tell how many leading bytes were right.
    return sodium_memcmp(mac.data(), given.data(), mac.size()) == 0;
}

} // namespace spokewire
