#pragma once

#include <component/Variant.h>

#include <string>
#include <string_view>

namespace core {

// Sends a finished label (Eltron or DataMax commands) to the printer printerName as one raw job named
// "LoadLabel", and gives "" once the printer has taken it. The data becomes text and then one byte per
// character (Latin-1; a character outside it prints as "?").
// A printer that does not exist raises ComError 5, a job that does not reach its printer ComError 57
// ("Device I/O error" and the cause); both with the source "sPrintLabel" and a description starting
// "Error in sPrintLabel".
std::string sPrintLabel(const std::string &printerName, const platform::Variant &data);

// Text (UTF-8) as the one-byte characters a label printer reads.
std::string ToLatin1(std::string_view text);

} // namespace core
