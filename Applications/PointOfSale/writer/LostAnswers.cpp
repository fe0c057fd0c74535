/*
 * Words the late outcome of a money call for the writer and keeps the list of sold but unprinted
 * tickets. lateOutcomeText and keptSaleSerial both decrypt a sale's answer through keptSaleResult
 * and use saleCodeMessage to tell a refusal from a ticket. The list has no copy in memory: each
 * query or change reads the file again, and a change rewrites it whole. Serials are compared in
 * their printedForm, which both sides must pass through.
 */
#include "LostAnswers.h"

#include "TicketSale.h"

#include <component/ComError.h>
#include <core/security/CryptAll.h>
#include <core/KenoHome.h>
#include <vb/Conversions.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

namespace writer {

namespace {

// A member not named here, whatever it is, is called a cash entry.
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

namespace fs = std::filesystem;

fs::path notPrintedFile()
{
    return core::kenoHome() / "tickets-not-printed";
}

// "0001 6905" whatever blanks stand around its parts.
std::string printedForm(const std::string &serial)
{
    // Cut at the first blank and trimmed on both sides: " 0001   6905 " becomes "0001 6905". A
    // serial without an inner blank is returned trimmed.
    const std::string trimmed = vb::Trim(serial);
    const auto blank = trimmed.find(' ');
    if (blank == std::string::npos)
        return trimmed;
    return vb::Trim(trimmed.substr(0, blank)) + " " + vb::Trim(trimmed.substr(blank + 1));
}

std::vector<std::string> notPrintedSerials()
{
    std::vector<std::string> serials;
    // A file that does not exist simply fails to open, which gives an empty list.
    std::ifstream in(notPrintedFile());
    for (std::string line; std::getline(in, line);)
        if (!vb::Trim(line).empty())
            serials.push_back(printedForm(line));
    return serials;
}

// Writes a second file and renames it over the list, so a failed write leaves the old list whole.
void writeNotPrinted(const std::vector<std::string> &serials)
{
    const fs::path file = notPrintedFile();
    const fs::path partial = file.string() + ".partial";
    {
        // The inner block closes the stream before the rename below.
        std::ofstream out(partial, std::ios::trunc);
        for (const auto &serial : serials)
            out << serial << "\n";
        if (!out.flush())
            return; // the box of the late outcome still names the ticket
    }
    std::error_code ignored;
    fs::rename(partial, file, ignored);
}

} // namespace

namespace {

// What a kept sale answered, as the station read it: empty for another call or an unreadable answer.
std::string keptSaleResult(const platform::LateOutcome &outcome, const std::string &gameLocation)
{
    if (outcome.member != "write_ticket" || outcome.answer.type() != platform::Variant::Type::Text)
        return {};
    try {
        // The location is the key. An answer that does not decrypt counts as unreadable, not as an
        // error for the caller.
        return core::CryptAll().Decrypt(outcome.answer.text(), gameLocation);
    } catch (const platform::ComError &) {
        return {};
    }
}

} // namespace

std::string keptSaleSerial(const platform::LateOutcome &outcome, const std::string &gameLocation,
                           const std::string &terminalNum)
{
    const std::string result = keptSaleResult(outcome, gameLocation);
    // A refusal code must be ruled out first, as only a real ticket answer can go to
    // readSoldTicket.
    if (result.empty() || saleCodeMessage(result, gameLocation, 0))
        return {};
    try {
        return readSoldTicket(result, terminalNum).serialNumber;
    } catch (const platform::ComError &) {
        return {};
    }
}

void noteNotPrinted(const std::string &serial)
{
    auto serials = notPrintedSerials();
    // A serial already listed is not added twice, and the file is then left untouched.
    if (std::find(serials.begin(), serials.end(), printedForm(serial)) == serials.end()) {
        serials.push_back(printedForm(serial));
        writeNotPrinted(serials);
    }
}

bool notPrinted(const std::string &serial)
{
    const auto serials = notPrintedSerials();
    return std::find(serials.begin(), serials.end(), printedForm(serial)) != serials.end();
}

void notePrinted(const std::string &serial)
{
    auto serials = notPrintedSerials();
    // std::erase gives the number removed, so the file is rewritten only when the ticket was
    // listed.
    if (std::erase(serials, printedForm(serial)) > 0)
        writeNotPrinted(serials);
}

std::string notPrintedText(const std::string &serial)
{
    return "Ticket " + printedForm(serial) + " was sold and never printed.";
}

// The order of the tests matters: first an outcome the server cannot tell, then one it did not
// keep, then a refused sale, then a sale with a readable serial. Each later text relies on the
// earlier cases being excluded.
std::string lateOutcomeText(const platform::LateOutcome &outcome, const std::string &gameLocation,
                            const std::string &terminalNum)
{
    const std::string call = "The " + callName(outcome.member) + " sent at " + outcome.sentAt +
                             ", whose outcome was not known, ";
    if (!outcome.notKnown.empty())
        return call + "cannot be told by the server (" + outcome.notKnown + ").";
    if (!outcome.kept)
        return call + "was not kept by the server: nothing of it stands.";
    // A sale the server refused: the station may have been ended before its box was read.
    if (const auto refusal = saleCodeMessage(keptSaleResult(outcome, gameLocation), gameLocation, 0))
        return call + "was refused by the server, so nothing was sold: " + *refusal;
    const std::string serial = keptSaleSerial(outcome, gameLocation, terminalNum);
    if (!serial.empty())
        return call + "was kept by the server: ticket " + serial +
               " stands in the draw and was never printed: void it, or recall it for its numbers.";
    // Left for the other kinds of call and for a sale whose answer gives no serial; the writer is
    // sent to Last Ten because no ticket can be named.
    return call + "was kept by the server: it stands. See Last Ten before doing it again.";
}

} // namespace writer
