#pragma once

#include <component/ComError.h>

#include <optional>
#include <string>

namespace writer {

// What the writer is told when the site database failed under an operation (E_FAIL: it could not
// be reached, or could not carry the work out): in the writer's words, what became of the work and
// what to do, never the driver's text (which goes to the system log, with the error's number and
// source). operation names the work ("sale", "payment", "void", "replay"); empty for work that
// moves no money. The work may have been made when the fault came as it was being committed, unless
// the server found it not kept (platform::kCallNotKept): it was not made then, and is done again.
// Nothing for any other error, which is shown as it comes.
std::optional<std::string> databaseFaultText(const platform::ComError &error, const std::string &operation);

// What the writer is told when the server did not answer a call (462: not there, held, or its answer
// lost): in the writer's words, whether the work was made, and what to do; the routine, the
// number and the program's text go to the system log. A call whose outcome the server could not
// tell may have been made; any other was not. Nothing for any other error.
std::optional<std::string> serverSilenceText(const platform::ComError &error, const std::string &operation,
                                             const std::string &routine);

} // namespace writer
