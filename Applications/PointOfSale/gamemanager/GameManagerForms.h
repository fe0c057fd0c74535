#pragma once

// Registers the game manager's forms with the form registry, so the writer station and the screens
// of other subsystems open them by name: "frmGameManager", and the drawer report dialogs
// "frmDrawerReport" and "frmDrawerReportDate", which the writer station fills and reads through
// core/DrawerLines.h.
namespace gamemanager {

void registerGameManagerForms();

} // namespace gamemanager
