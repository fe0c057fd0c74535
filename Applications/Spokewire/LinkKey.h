#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The board-message link over TCP is proved and sealed under a key only the site's programs can
// make: it comes from the site's key (BallBoard.ini [Components] SiteKey), which the site's
// BallBoard.ini keeps to its owner. The link cipher's own key is far too short to stand in for it.
namespace spokewire {

inline constexpr std::size_t kLinkKeyBytes = 32;
using LinkKey = std::array<unsigned char, kLinkKeyBytes>;

inline constexpr std::size_t kNonceBytes = 32;
using Nonce = std::array<unsigned char, kNonceBytes>;

// What a seal is put on: the sender's proof that it holds the key, or a text. A seal of one kind
// is never taken for the other.
enum class SealKind : char { Proof = 'P', Text = 'T' };

// The link key of a site key (any text; never empty).
LinkKey linkKeyOf(std::string_view siteKey);
// The link key of this site's BallBoard.ini, read now; none when the file names no SiteKey.
std::optional<LinkKey> siteLinkKey();

// A fresh random nonce, and its hex form (two characters a byte) and back; nothing for a text
// that is not exactly a nonce in hex.
Nonce freshNonce();
std::string hexOf(const unsigned char *bytes, std::size_t size);
std::optional<Nonce> nonceOfHex(std::string_view hex);

// The key of one connection, from the nonces of both its ends: what is sealed on one connection
// means nothing on another.
LinkKey connectionKeyOf(const LinkKey &key, const Nonce &receiverNonce, const Nonce &senderNonce);
// The seal (hex) of the words said as the number-th of their kind on a connection; the number
// makes a seal good once, so a text taken off the wire cannot be played again.
std::string sealOf(const LinkKey &connectionKey, SealKind kind, std::uint64_t number, std::string_view words);
bool sealMatches(const LinkKey &connectionKey, SealKind kind, std::uint64_t number, std::string_view words,
                 std::string_view seal);

} // namespace spokewire
