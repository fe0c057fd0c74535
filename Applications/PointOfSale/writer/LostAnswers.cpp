#include "LostAnswers.h"

#include "TicketSale.h"

#include <component/ComError.h>
#include <core/CryptAll.h>

namespace writer {

namespace {

std::string callName(const std::string &member)
{
    if (member == "write_ticket")
        return "sale";
    if (member == "replay_ticket")
        return "replay";
    if (member == "paid_ticket")
        return "payment";
    if (member == "void_ticket")
        return "void";
    if (member == "gmauthorize_ticket")
        return "approval";
    if (member == "write_hand_ticket")
        return "hand pay";
    if (member == "WriteCheck")
        return "check";
    return "cash entry";
}

// The serial of a kept sale, when its answer is a sold ticket.
std::string soldSerial(const platform::LateOutcome &outcome, const std::string &gameLocation,
                       const std::string &terminalNum)
{
    if (outcome.member != "write_ticket" || outcome.answer.type() != platform::Variant::Type::Text)
        return {};
    try {
        core::CryptAll crypt;
        const std::string result = crypt.Decrypt(outcome.answer.text(), gameLocation);
        if (saleCodeMessage(result, gameLocation, 0))
            return {};
        return readSoldTicket(result, terminalNum).serialNumber;
    } catch (const platform::ComError &) {
        return {};
    }
}

} // namespace

std::string lateOutcomeText(const platform::LateOutcome &outcome, const std::string &gameLocation,
                            const std::string &terminalNum)
{
    const std::string call = "The " + callName(outcome.member) + " sent at " + outcome.sentAt +
                             ", whose outcome was not known, ";
    if (!outcome.kept)
        return call + "was not kept by the server: nothing of it stands.";
    const std::string serial = soldSerial(outcome, gameLocation, terminalNum);
    if (!serial.empty())
        return call + "was kept by the server: ticket " + serial +
               " stands in the draw and was not printed: print it with Administration, TicketCopy, or void it.";
    return call + "was kept by the server: it stands. See Last Ten before doing it again.";
}

} // namespace writer
