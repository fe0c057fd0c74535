#include <core/PrinterAPI.h>

#include <component/ComError.h>
#include <spool/Spool.h>
#include <vb/Conversions.h>

namespace core {

namespace {

constexpr const char *kSource = "sPrintLabel";
constexpr const char *kPrefix = "Error in sPrintLabel";

// The code point of the UTF-8 sequence at text[i] and its length, or nothing when it is not one.
bool decodeUtf8(std::string_view text, std::size_t i, char32_t &codePoint, std::size_t &length)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
        codePoint = lead;
        length = 1;
        return true;
    }
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0)
        length = 2, codePoint = lead & 0x1F, minimum = 0x80;
    else if ((lead & 0xF0) == 0xE0)
        length = 3, codePoint = lead & 0x0F, minimum = 0x800;
    else if ((lead & 0xF8) == 0xF0)
        length = 4, codePoint = lead & 0x07, minimum = 0x10000;
    else
        return false;
    if (i + length > text.size())
        return false;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80)
            return false;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    return codePoint >= minimum && codePoint <= 0x10FFFF;
}

} // namespace

std::string ToLatin1(std::string_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t codePoint = 0;
        std::size_t length = 1;
        if (decodeUtf8(text, i, codePoint, length) && codePoint <= 0xFF) {
            bytes += static_cast<char>(codePoint);
        } else {
            bytes += '?';
            if (!decodeUtf8(text, i, codePoint, length))
                length = 1;   // a stray byte is one unknown character
        }
        i += length;
    }
    return bytes;
}

std::string sPrintLabel(const std::string &printerName, const platform::Variant &data)
{
    std::string bytes;
    try {
        bytes = ToLatin1(vb::CStr(data));
    } catch (const platform::ComError &e) {
        throw platform::ComError(e.number(), kSource, kPrefix + e.description());
    }
    const auto result = platform::PrintRaw(printerName, bytes, "LoadLabel");
    switch (result.status) {
    case platform::SpoolStatus::Accepted:
        return "";
    case platform::SpoolStatus::NoSuchQueue:
        throw platform::ComError(5, kSource, std::string(kPrefix) + "Invalid procedure call or argument");
    case platform::SpoolStatus::Failed:
        break;
    }
    // A job that never reached its printer is a failure the caller must hear of: the label is not
    // on paper.
    throw platform::ComError(57, kSource, std::string(kPrefix) + "Device I/O error: " + result.message);
}

} // namespace core
