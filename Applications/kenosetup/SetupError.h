#pragma once

#include <stdexcept>

namespace kenosetup {

// A set-up that cannot go on: its text is shown to the operator after "kenosetup: ".
struct SetupError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace kenosetup
