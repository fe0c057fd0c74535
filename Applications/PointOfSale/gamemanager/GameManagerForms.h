#pragma once

// Registers the game manager's forms with the form registry ("frmGameManager"), so the writer
// station and the screens of other subsystems open them by name.
namespace gamemanager {

void registerGameManagerForms();

} // namespace gamemanager
