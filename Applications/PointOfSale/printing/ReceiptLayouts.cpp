/*
 * Composes and sends the VOID and PAID receipts and the ticket copy, each in an EPL2 and a DPL
 * form. The print functions for receipts first build a marked board from the ticket, then pass it
 * to a layout that draws the board, the band of games and dates, the group lines and the serial
 * number with the value. The copy layouts receive their board ready made. Each job is assembled in
 * memory and sent in one piece at the end, so an exception while composing sends nothing.
 * Exceptions are not caught here; the returned messages are warnings gathered along the way.
 */
#include "ReceiptLayouts.h"

#include "Layout_p.h"

#include <composition/Combinations.h>
#include <core/Timing.h>
#include <vb/Conversions.h>

namespace printing {

namespace {

using detail::at;

// The three game numbers as finished text, shared by both printer languages. The last game comes
// from vb::Str and so has a leading blank when it is not negative; the other two have none.
struct Band {
    std::string games;
    std::string first;
    std::string last;
};

Band bandOf(const StationSetup &station, long firstGame, int numOfGames)
{
    // Both ends start from the absolute game number; the reduction to the displayed number happens
    // inside the calls. A game range of -1 raises an error, which is why the layouts call this
    // before they send anything.
    Band band;
    band.last = vb::Str(composition::CalcLastGame(firstGame, numOfGames, station.gameRange));
    band.first = plainInteger(detail::firstGame(firstGame, station.gameRange));
    band.games = plainInteger(numOfGames);
    return band;
}

// The EPL2 footer boxes and the band of games, date and time of the receipts and the copy; the
// VOID receipt and the copy stand `shift` dots right of the PAID receipt.
void eltronBand(Epl2Writer &job, int shift, const Band &band, const std::string &time)
{
    // The band starts at 840, where the last row of an 80-number board ends (90 * 7 + 120 + 90).
    // The tall box from 930 to 1110 holds the group lines, whose rows run from 940 to 1080.
    constexpr struct { int left, top, right, bottom; } kBoxes[] = {
        {0, 840, 140, 930}, {140, 840, 280, 930}, {280, 840, 420, 930}, {420, 840, 700, 930},
        {0, 930, 700, 1110}, {0, 1110, 280, 1200}, {280, 1110, 700, 1200}};
    // Left and right both move by the shift, so widths stay the same. Only horizontal positions
    // depend on it.
    for (const auto &box : kBoxes)
        job.line("X" + at(box.left + shift, box.top) + ",1," + at(box.right + shift, box.bottom));
    // Not constexpr like the boxes, because the band, date and time are known only at run time.
    // The date is read while printing, but the time is the caller's.
    const struct { int x, y; const char *rest; std::string data; } texts[] = {
        {10, 850, ",0,3,1,1,N,", "# of"},
        {10, 870, ",0,3,1,1,N,", " Games"},
        {30, 910, ",0,3,1,1,N,", band.games},
        {150, 850, ",0,2,1,1,N,", "First Game"},
        {190, 910, ",0,3,1,1,N,", band.first},
        {290, 850, ",0,2,1,1,N,", "Last Game"},
        {330, 910, ",0,3,1,1,N,", band.last},
        {430, 850, ",0,3,1,1,N,", "Date & Time"},
        {430, 880, ",0,3,1,1,N,", currentDate()},
        {430, 910, ",0,3,1,1,N,", time},
    };
    for (const auto &text : texts)
        job.text("A" + at(text.x + shift, text.y) + text.rest, text.data);
}

// The second column is 270 for any number of lines, so the count does not move it here. Lines past
// the fifteenth share the position of the eleventh, column 500 and row 940. These positions ignore
// the receipt's shift.
constexpr detail::SlotRule kEltronGroupSlots{{40, 270, 500}, 270, {940, 975, 1010, 1045, 1080}, 940, true};

void eltronGroupLines(Epl2Writer &job, const StationSetup &station, const std::vector<composition::GcaRow> &gca,
                      Messages &messages)
{
    // Called once per job, as each call appends its overflow messages again.
    for (const auto &line : detail::wayLines(gca, station.maxNumsInGroup, kEltronGroupSlots, messages))
        job.text("A" + at(line.column, line.row) + ",0,2,1,1,N,", line.text);
}

std::string stampOf(const std::string &latePay)
{
    // Blanks around the flag are ignored, but a lower-case "y" gives "PAID".
    return vb::Trim(latePay) == "Y" ? "LATE PAID" : "PAID";
}

Messages eltronReceipt(const StationSetup &station, const std::vector<composition::GcaRow> &gca,
                       const EltronArray &board, const ReceiptArgs &args, int shift, const std::string &stamp)
{
    Messages messages;
    const Band band = bandOf(station, args.firstGame, args.numOfGames);
    Epl2Writer job;
    // The mark is printed as it stands in the board. The board must hold at least numberOfBalls
    // records, otherwise the checked access throws.
    detail::eltronBoard(job, board, station.numberOfBalls, [](int, const std::string &mark) { return mark; });
    eltronBand(job, shift, band, args.time);
    job.text("A" + at(10 + shift, 1120) + ",0,2,1,1,N,", "Ticket Serial Number");
    job.text("A" + at(10 + shift, 1180) + ",0,3,1,1,N,", args.ticketNumber);
    job.text("A" + at(290 + shift, 1120) + ",0,3,1,1,N,", "Value Of Ticket");
    job.text("A" + at(330 + shift, 1180) + ",0,3,1,1,N,", vb::FormatCurrency(args.valueOfTicket));
    job.text("A560,1150,0,4,1,1,N,", stamp); // the stamp stands at the same place on both receipts
    eltronGroupLines(job, station, gca, messages);
    // Overflow messages do not hold the receipt back: it is sent first and they are returned
    // afterwards. If sending throws, they are lost with the exception.
    sendToTicketPrinter(job.finish());
    return messages;
}

void dataMaxGroupLines(DplWriter &job, const StationSetup &station, const std::vector<composition::GcaRow> &gca,
                       int base, Messages &messages)
{
    // DPL rows grow upwards, so the first line has the largest row and each next one is 26 lower.
    // With a base of 75 the rows are 184, 158, 132, 106 and 80. When two columns are enough, the
    // second moves from 120 to 175.
    const detail::SlotRule slots{{10, 120, 230}, 175, {base + 109, base + 83, base + 57, base + 31, base + 5},
                                 base + 5, true};
    // One font for all lines, chosen from the total before the first is written: 3 lines give
    // "1211000", 7 give "1111000" and 12 give "1011000".
    const std::string head =
        std::string("1") + detail::wayLineFont(detail::printableRows(gca, station.maxNumsInGroup)) + "11000";
    for (const auto &line : detail::wayLines(gca, station.maxNumsInGroup, slots, messages))
        job.record(head, line.row, line.column, line.text);
}

// The DPL band of games and date from a base row; `dateHeading` differs between receipts and copy.
std::vector<DplRecord> dataMaxBand(int Y, std::string_view dateHeading)
{
    // Names in braces are placeholders that the write call fills from the values, so they must
    // match the keys of bandValues. All rows are relative to Y, which lets the receipts and the
    // copy use the same band at different heights.
    return {
        {"1X11000", Y, 6, "B070060001001"},
        {"H30"},
        {"1111000", Y + 43, 10, "# of "},
        {"1111000", Y + 28, 10, "games "},
        {"1111000", Y + 5, 10, "{games}"},
        {"1X11000", Y, 75, "B070060001001"},
        {"1111000", Y + 43, 80, "First "},
        {"1111000", Y + 28, 80, "Game "},
        {"1111000", Y + 5, 80, "{first}"},
        {"1X11000", Y, 145, "B070060001001"},
        {"1111000", Y + 43, 150, "Last "},
        {"1111000", Y + 28, 150, "Game "},
        {"1111000", Y + 5, 150, "{last}"},
        {"1X11000", Y, 215, "B140060001001"},
        {"1111000", Y + 43, 220, dateHeading},
        {"1111000", Y + 23, 220, "{date}"},
        {"1111000", Y + 5, 220, "{time}"},
    };
}

Values bandValues(const Band &band, const std::string &time)
{
    // The callers keep this map and add their own keys to it for the serial number block, so those
    // names must not clash with these five.
    return {{"games", band.games}, {"first", band.first}, {"last", band.last}, {"date", currentDate()},
            {"time", time}};
}

Messages dataMaxReceipt(const StationSetup &station, const std::vector<composition::GcaRow> &gca,
                        const DataMaxArray &board, const ReceiptArgs &args, const std::string &stamp)
{
    // The three blocks stack upwards from W. Group lines reach from 80 to 184, between the bottom
    // of their box at 75 and the band at 207; moving one base means checking its neighbours.
    constexpr int Y = 207; // games and date
    constexpr int Z = 75;  // group lines
    constexpr int W = 5;   // serial number and value
    Messages messages;
    const Band band = bandOf(station, args.firstGame, args.numOfGames);
    DplWriter job;
    // The receipts have their own opening with a fixed "PS" line; the station's speed and heat are
    // used by dplTicketOpening and not here.
    job.system("d");
    job.system("c0800");
    job.system("f000");
    job.system("L");
    job.line("PS");
    detail::dataMaxInverseBoard(job, board, station.numberOfBalls);
    // Filled before the band is written, since its placeholders are resolved from this map.
    Values values = bandValues(band, args.time);
    job.write(dataMaxBand(Y, "Date/Time "), values);
    const DplRecord groupBox{"1X11000", Z, 6, "B350130001001"};
    job.write(std::span(&groupBox, 1));
    dataMaxGroupLines(job, station, gca, Z, messages);
    // These keys have to be in the map before the serial block is written below.
    values["ticket"] = args.ticketNumber;
    values["value"] = vb::FormatCurrency(args.valueOfTicket);
    values["stamp"] = stamp;
    values["casino"] = station.casinoName;
    const DplRecord serial[] = {
        {"1X11000", W, 6, "B210069001001"},
        {"1X11000", W, 215, "B140069001001"},
        {"1111000", W + 53, 10, "Ticket Serial Number "},
        {"1211000", W + 5, 10, "{ticket}"},
        {"1111000", W + 53, 220, "Value Of Ticket"},
        {"1211000", W + 5, 220, "{value}"},
        {"1111000", W + 28, 300, "{stamp}"},
        {"1311000", 730, 90, "{casino}"},
    };
    job.write(serial, values);
    // "X" leaves label formatting without printing, and "G" then prints the finished image, so
    // both are needed and in this order.
    job.line("X");
    job.system("G");
    sendToTicketPrinter(job.job());
    return messages;
}

} // namespace

EltronArray receiptBoardEltron(const ReceiptTicket &ticket, const StationSetup &station, Messages &messages)
{
    // Just the type and the groups are copied, as they determine the marks; the image's other
    // fields keep their defaults.
    TicketImage image;
    image.specialType = ticket.specialType;
    image.ogArray = ticket.ogArray;
    return ticketBoardEltron(image, station, messages);
}

DataMaxArray receiptBoardDataMax(const ReceiptTicket &ticket, const StationSetup &station, Messages &messages)
{
    DataMaxArray board = refresh_DataMaxArraySpecial(station.numberOfBalls);
    // The same test as isRegion in PrintArrays.cpp, which is local to that file, so the two must
    // be kept in step. A region sent to PopulateDataMaxArray would have its first number marked
    // and no other.
    const bool region = !ticket.specialType.empty() && ticket.specialType != "N" && ticket.specialType != "P" &&
                        ticket.specialType != "G";
    const Messages more = region ? PopulateDataMaxArraySpecial(board, ticket.specialType)
                                 : PopulateDataMaxArray(board, ticket.specialType, ticket.ogArray, station.maxNumsInGroup);
    // Appended, so messages the caller already holds remain. The board is returned even after an
    // error, with the marks written up to then.
    messages.insert(messages.end(), more.begin(), more.end());
    return board;
}

Messages EltronPrintVoid(const StationSetup &station, const std::vector<composition::GcaRow> &gca,
                         const EltronArray &board, const ReceiptArgs &args)
{
    // The shift of 30 moves the band and the serial number block, not the board, the stamp or the
    // group lines. A late payment flag in args has no effect on a VOID receipt.
    return eltronReceipt(station, gca, board, args, 30, "VOID");
}

Messages EltronPrintPaid(const StationSetup &station, const std::vector<composition::GcaRow> &gca,
                         const EltronArray &board, const ReceiptArgs &args)
{
    return eltronReceipt(station, gca, board, args, 0, stampOf(args.latePay));
}

Messages DataMaxPrintVoid(const StationSetup &station, const std::vector<composition::GcaRow> &gca,
                          const DataMaxArray &board, const ReceiptArgs &args)
{
    return dataMaxReceipt(station, gca, board, args, "VOID");
}

Messages DataMaxPrintPaid(const StationSetup &station, const std::vector<composition::GcaRow> &gca,
                          const DataMaxArray &board, const ReceiptArgs &args, int printerPaidDelayMs)
{
    Messages messages = dataMaxReceipt(station, gca, board, args, stampOf(args.latePay));
    // The pause comes after the job has gone out and delays the return to the caller. Zero or a
    // negative value skips it, and it is not reached when sending throws.
    if (printerPaidDelayMs > 0)
        core::PauseMs(printerPaidDelayMs);
    return messages;
}

Messages printVoidReceipt(Language language, const StationSetup &station, const ReceiptTicket &ticket,
                          const ReceiptArgs &args)
{
    // Two lists are needed: building the board appends to messages while the arguments are
    // evaluated, and assigning the print's result to that same list would erase them. Joined
    // afterwards, board messages come first.
    Messages messages;
    Messages printed;
    // Any language other than EPL2 takes the DPL branch. The board type has to match the printer,
    // so grid and layout are chosen together.
    if (language == Language::EPL2)
        printed = EltronPrintVoid(station, ticket.gca, receiptBoardEltron(ticket, station, messages), args);
    else
        printed = DataMaxPrintVoid(station, ticket.gca, receiptBoardDataMax(ticket, station, messages), args);
    messages.insert(messages.end(), printed.begin(), printed.end());
    return messages;
}

Messages printPaidReceipt(Language language, const StationSetup &station, const ReceiptTicket &ticket,
                          const ReceiptArgs &args, int printerPaidDelayMs)
{
    Messages messages;
    Messages printed;
    // The delay is passed on in the DPL branch alone; an EPL2 receipt returns as soon as it is
    // sent.
    if (language == Language::EPL2)
        printed = EltronPrintPaid(station, ticket.gca, receiptBoardEltron(ticket, station, messages), args);
    else
        printed = DataMaxPrintPaid(station, ticket.gca, receiptBoardDataMax(ticket, station, messages), args,
                                   printerPaidDelayMs);
    messages.insert(messages.end(), printed.begin(), printed.end());
    return messages;
}

Messages EltronPrintCopy(const StationSetup &station, const TicketImage &ticket, const EltronArray &board,
                         const CopyArgs &args)
{
    Messages messages;
    const Band band = bandOf(station, args.absGameNumber, args.numOfGames);
    Epl2Writer job;
    detail::eltronBoard(job, board, station.numberOfBalls, [](int, const std::string &mark) { return mark; });
    eltronBand(job, 30, band, args.time);
    // Str gives a plain number with a leading blank, such as " 12.5", whereas the DPL copy prints
    // a currency amount. The games multiplied here are the ticket's, while the band shows the
    // count from args.
    const std::string amount =
        vb::Str(detail::ticketAmount(ticket.gca, station.maxNumsInGroup, ticket.ticketType, ticket.numOfGames));
    const Values values{{"terminal", station.terminalNum}, {"ticket", args.ticketNumber}, {"amount", amount}};
    // The columns have the band's shift of 30 worked in: 40, 320 and 360 are the receipt's 10, 290
    // and 330. A change of shift has to be repeated here by hand.
    static constexpr Epl2Record kTail[] = {
        {"A560,1120,0,4,1,1,N,", "COPY From"},
        {"A560,1170,0,4,1,1,N,", "{terminal}"},
        {"A40,1120,0,2,1,1,N,", "Ticket Serial Number"},
        {"A40,1180,0,3,1,1,N,", "{ticket}"},
        {"A320,1120,0,3,1,1,N,", "Amount"},
        {"A360,1180,0,3,1,1,N,", "{amount}"},
        {"B40,1220,0,3,2,6,80,N,", "{ticket}"}, // no "-": a copy is not scanned as a ticket
    };
    job.write(kTail, values);
    eltronGroupLines(job, station, ticket.gca, messages);
    // One raw job to the ticket printer like every other label; the station's default printer is
    // left alone.
    sendToTicketPrinter(job.finish());
    return messages;
}

Messages DataMaxPrintCopy(const StationSetup &station, const TicketImage &ticket, const DataMaxArray &board,
                          const CopyArgs &args)
{
    Messages messages;
    const Band band = bandOf(station, args.absGameNumber, args.numOfGames);
    DplWriter job;
    // Unlike the receipts, the copy opens with the station's speed and heat.
    detail::dplTicketOpening(job, station.printer, "c0800", "f100");
    detail::dataMaxInverseBoard(job, board, station.numberOfBalls);
    Values values = bandValues(band, args.time);
    // Band, group lines and serial block all stand 75 rows higher than on the receipts (282 for
    // 207, 150 for 75, 80 for 5), which leaves the bottom of the label to the ticket number record
    // at row 0.
    job.write(dataMaxBand(282, "Date & Time "), values);
    const DplRecord wayBox{"1X11000", 150, 6, "B350130001001"};
    job.write(std::span(&wayBox, 1));
    dataMaxGroupLines(job, station, ticket.gca, 150, messages);
    values["ticket"] = args.ticketNumber;
    // For a "D" or "P" ticket this is the one-game total: a total of 5 over 4 games prints as 5,
    // for other types as 20.
    values["amount"] = vb::FormatCurrency(
        detail::ticketAmount(ticket.gca, station.maxNumsInGroup, ticket.ticketType, ticket.numOfGames));
    values["terminal"] = station.terminalNum;
    values["casino"] = station.casinoName;
    static constexpr DplRecord kSerial[] = {
        {"1X11000", 80, 6, "B210069001001"},
        {"1X11000", 80, 215, "B140069001001"},
        {"1111000", 133, 10, "Ticket Serial Number "},
        {"1211000", 85, 10, "{ticket}"},
        {"1111000", 133, 220, "Amount "},
        {"1211000", 85, 220, "{amount}"},
        {"1111000", 133, 300, "Copy"},
        {"1111000", 108, 300, "From"},
        {"1111000", 85, 300, "{terminal}"},
        {"1311000", 542, 90, "{casino}"},
        {"1a31050", 0, 5, "{ticket}"},
    };
    job.write(kSerial, values);
    // Needs exactly "Y"; a lower-case or padded value leaves the side record out. It is written
    // apart from the table because it is optional, and so takes the number directly instead of a
    // placeholder.
    if (station.printer.sideBarCode == "Y")
        job.record("2a31050", 400, 375, args.ticketNumber);
    job.line("X");
    job.system("G");
    sendToTicketPrinter(job.job());
    return messages;
}

} // namespace printing
