#pragma once

// Registers the administration screens with the form registry ("frmConfigOptions", "frmTerminal",
// "frmWriterModifications"), so the game manager console opens them by name.
namespace administration {

void registerAdministrationForms();

} // namespace administration
