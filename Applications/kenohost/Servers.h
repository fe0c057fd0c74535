#pragma once

namespace kenohost {

// Registers every server library the host serves; each server adds its one line here.
void registerServers();

} // namespace kenohost
