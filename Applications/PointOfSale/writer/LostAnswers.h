#pragma once

#include <component/CreateObject.h>

#include <string>

namespace writer {

// What the writer is told of a money call whose answer was lost and whose outcome was not known
// when its wait ended, once the server has told what became of it at a later call: which call it
// was, when it went, and whether it stands (a kept sale with its ticket's serial).
std::string lateOutcomeText(const platform::LateOutcome &outcome, const std::string &gameLocation,
                            const std::string &terminalNum);

// The serial of a sale the server kept although its answer was lost, as printed ("0001 6905");
// empty for any other outcome.
std::string keptSaleSerial(const platform::LateOutcome &outcome, const std::string &gameLocation,
                           const std::string &terminalNum);

// The tickets this station sold and never printed (a sale kept by the server after its answer was
// lost), kept in the station's site folder (tickets-not-printed, one serial a line) so that Last Ten
// and the recall still say so after the program ended. Serials in their printed form; blanks
// around either part do not matter.
void noteNotPrinted(const std::string &serial);
bool notPrinted(const std::string &serial);
void notePrinted(const std::string &serial);
// What Last Ten and the recall say of such a ticket.
std::string notPrintedText(const std::string &serial);

} // namespace writer
