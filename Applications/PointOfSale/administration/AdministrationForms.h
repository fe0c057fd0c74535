#pragma once

// Registers the administration screens with the form registry ("frmTerminal",
// "frmWriterModifications"), so the game manager console opens them by name.
namespace administration {

void registerAdministrationForms();

} // namespace administration
