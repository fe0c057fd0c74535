#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The fields of the ticket server's settled answers ("+" or "|" between them).
namespace writer {

// The text cut at each separator into at most `limit` fields, the last keeping the rest. Raises
// ComError 9 "Subscript out of range" when there are fewer than `limit` fields: every answer read
// here has a fixed number of them, and a shorter one is a server fault that must change nothing.
std::vector<std::string> settledFields(const std::string &text, char separator, std::size_t limit);

// A field that must hold a number (13 "Type mismatch" otherwise), as Val reads it.
double numericField(const std::string &field);

} // namespace writer
