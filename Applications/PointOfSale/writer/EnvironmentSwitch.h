#pragma once

#include <optional>
#include <string>

namespace writer {

enum class Environment { Production, Development };

// Moves the station to the production or the development environment: its data-source file
// kenoprod.dsn or kenodev.dsn becomes KENO.DSN in the data-source folder, and the component host
// becomes the environment's. The copy is made first and whole (a temporary file renamed over the
// old one), so a failed copy changes nothing; pooled connections to the old database are closed.
// Answers the failure's text, or nothing on success.
std::optional<std::string> selectEnvironment(Environment environment);

} // namespace writer
