#pragma once

#include <string>

namespace core {

// The number and text a server member raises again, under its own source, for the exception being
// handled: a ComError's own, 7 "Out of memory" for a failed allocation, 51 and the text of any other
// standard exception. Called inside a catch block; an exception of no standard type goes on
// unhandled.
struct RaisedError {
    long number = 0;
    std::string description;
};
RaisedError currentError();

} // namespace core
