#pragma once

#include <functional>
#include <string>

// The forms of the main program that forms of other subsystems open by name ("frmGameManager",
// "frmReports"): each subsystem registers how to show its forms when the program starts, so a form
// never links the library of the form it opens.
namespace core {

void registerForm(const std::string &name, std::function<void()> show);
// Shows the form without waiting; false when no form of that name is registered.
bool ShowForm(const std::string &name);
bool isFormRegistered(const std::string &name);
// Every registration gone: the program's end, whose forms go after it (tests start from none too).
void clearForms();
void clearFormsForTests();

} // namespace core
