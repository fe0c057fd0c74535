#pragma once

// How the host answers a call and a question about one. Helpers of this folder only.

#include <component/ComponentHost.h>
#include <component/ComponentWire.h>
#include <component/PeerIdentity.h>

#include <optional>
#include <string>

namespace platform::host {

// What the host answers to a call. Empty: the call's commit lost its link and whether its work stands
// could not be found out; nothing is answered, so that the caller asks what became of the call (its
// journal row tells once the database does) rather than hear of an error for work that may stand.
// refusal: set, for the log, to the error's number and text when the member itself refused the call
// as not the caller's to make (70 "Permission denied"), as the admission's refusals are logged.
std::optional<std::string> answerCall(const wire::Call &call, const ComponentHostOptions &options,
                                      const PeerIdentity &caller, std::string *refusal = nullptr);

// The answer to a call the host's admission refuses, before anything of it runs, and why (its error's
// number and text) for the log; nothing when it is let through.
std::optional<std::string> refusalOf(const wire::Call &call, const ComponentHostOptions &options,
                                     const PeerIdentity &caller, std::string &why);

// What became of an identified call, asked by a caller that lost its answer: told only to the
// station whose certificate made it.
std::string answerOutcomeQuestion(const wire::OutcomeQuestion &question, const ComponentHostOptions &options,
                                  const PeerIdentity &caller);

} // namespace platform::host
