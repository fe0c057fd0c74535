/*
 * Turns a sold or replayed ticket into the text of an EPL2 or DPL print job. printTicket picks a
 * layout from the language, card type and special type, builds a board if that layout needs one,
 * and calls a public print function. Each print function runs one of four private builders inside
 * detail::trapped, which supplies the message list. A builder first computes a TicketFooter, then
 * a Values map whose names must match the {name} fields in the record tables. The order-matters
 * ticket shares the standard builders through a flag, while the card has its own builders and
 * takes no board.
 */
#include "TicketLayouts.h"

#include "Layout_p.h"

#include <component/ComError.h>
#include <composition/Combinations.h>
#include <vb/Conversions.h>

#include <functional>

namespace printing {

namespace {

using detail::at;

// What the date block shows, and the footer values all ticket layouts share.
struct TicketFooter {
    // A ticket can be both quick picked and replayed, but the block has room for one heading, so
    // footerOf settles which one wins. The card builders choose their heading in cardValues
    // instead.
    enum class Heading { QuickPick, Replay, Plain } heading;
    // Filled for every ticket, but footerValues reads it only when its replay flag is set.
    detail::ReplayParts parts;
    std::string games;
    std::string first;
    std::string last; // with its sign position
};

// Reads only the arguments and the station, so the EPL2 and DPL builders of one ticket show the
// same game span.
TicketFooter footerOf(const StationSetup &station, const TicketArgs &args, bool quickPicked)
{
    TicketFooter footer;
    // This runs for a plain sale too, when replayedTicket may be empty, so replayParts has to
    // accept an empty number.
    footer.parts = detail::replayParts(args.replayedTicket);
    footer.games = plainInteger(args.numOfGames);
    footer.first = plainInteger(detail::firstGame(args.absGameNumber, station.gameRange));
    // vb::Str keeps a blank where a minus sign would stand, so 125 becomes " 125". The first game
    // goes through plainInteger and has no such blank, which shifts the two values against each
    // other by one character.
    footer.last = vb::Str(composition::CalcLastGame(args.absGameNumber, args.numOfGames, station.gameRange));
    // Quick pick outranks replay. A replayed ticket with quickPicked set is headed QP, and because
    // the standard builders derive the replay flag of footerValues from this heading, it also
    // prints no replayed terminal or sequence.
    footer.heading = quickPicked              ? TicketFooter::Heading::QuickPick
                     : args.replay == "Y"     ? TicketFooter::Heading::Replay
                                              : TicketFooter::Heading::Plain;
    return footer;
}

// The values every ticket footer fills in. A replay's date and time also carry the replayed
// ticket's terminal and sequence, after the layout's own gaps.
Values footerValues(const StationSetup &station, const TicketImage &ticket, const TicketArgs &args,
                    const TicketFooter &footer, std::string heading, bool replay, std::string_view dateGap,
                    std::string_view timeGap)
{
    // The date comes from currentDate(), so args.date is not read here. The bar code carries the
    // ticket number plus a closing "-", which the printed serial number does not have.
    Values values{{"games", footer.games},
                  {"first", footer.first},
                  {"last", footer.last},
                  {"date", currentDate()},
                  {"time", args.time},
                  {"ticket", args.ticketNumber},
                  {"barcode", args.ticketNumber + "-"},
                  {"casino", station.casinoName},
                  {"heading", std::move(heading)}};
    // Appends to the entries made above, so it must follow the initialisation. With a gap of three
    // blanks and a terminal part of "12", the date text gains "   12".
    if (replay) {
        values["date"] += std::string(dateGap) + footer.parts.terminal;
        values["time"] += std::string(timeGap) + footer.parts.sequence;
    }
    // The amount is worked out with ticket.numOfGames, while the games field prints
    // args.numOfGames. The caller has to keep the two equal, or the ticket shows a total for a
    // different number of games.
    values["amount"] = vb::FormatCurrency(
        detail::ticketAmount(ticket.gca, station.maxNumsInGroup, ticket.ticketType, ticket.numOfGames));
    return values;
}

// The date block's heading of a standard ticket, in the layout's own words.
std::string headingOf(const TicketFooter &footer, const char *quickPick, const char *plain, const char *replay)
{
    // Plain breaks out to the return below the switch, so a heading added without its own case
    // would print the plain words.
    switch (footer.heading) {
    case TicketFooter::Heading::QuickPick: return quickPick;
    case TicketFooter::Heading::Replay: return replay;
    case TicketFooter::Heading::Plain: break;
    }
    return plain;
}

// Where the order-matters ticket's first group had the number: 1 for the first marked, 0 for none.
int orderPosition(const std::vector<int> &firstGroup, int number)
{
    // The group ends at its first value below 1, so filler zeros are not searched. With {12, 5,
    // 0}, number 12 gives 1, number 5 gives 2 and number 7 gives 0.
    for (std::size_t j = 0; j < firstGroup.size() && firstGroup[j] >= 1; ++j) {
        if (firstGroup[j] == number)
            return int(j) + 1;
    }
    return 0;
}

// ---- EPL2

constexpr Epl2Record kEltronTicketFooter[] = {
    {"X0,840,1,140,930"},
    {"X140,840,1,280,930"},
    {"X280,840,1,420,930"},
    {"X420,840,1,700,930"},
    {"X0,930,1,700,1110"},
    {"X0,1110,1,440,1200"},
    {"X440,1110,1,700,1200"},
    {"A10,850,0,3,1,1,N,", "# of"},
    {"A10,870,0,3,1,1,N,", " Games"},
    {"A30,910,0,3,1,1,N,", "{games}"},
    {"A150,850,0,3,1,1,N,", "First Game"},
    {"A190,910,0,3,1,1,N,", "{first}"},
    {"A290,850,0,3,1,1,N,", "Last Game"},
    {"A330,910,0,3,1,1,N,", "{last}"},
    {"A430,850,0,3,1,1,N,", "{heading}"},
    {"A430,880,0,3,1,1,N,", "{date}"},
    {"A430,910,0,3,1,1,N,", "{time}"},
    {"A10,1120,0,2,1,1,N,", "Ticket Serial Number"},
    {"A10,1140,0,2,2,3,N,", "{ticket}"},
    {"A450,1120,0,3,1,1,N,", "Amount"},
    {"A540,1135,0,2,2,3,N,", "{amount}"},
    {"B10,1220,0,3,2,6,80,N,", "{barcode}"},
    {"B780,400,1,3,2,6,80,N,", "{barcode}"},
    {"A200,400,0,3,2,4,N,", "{casino}"},
};

// The rows from 940 to 1080 lie inside the box that the footer table draws from 930 to 1110.
// Moving that box means moving these values too.
constexpr detail::SlotRule kEltronTicketSlots{{40, 270, 500}, 270, {940, 975, 1010, 1045, 1080}, 940, false};

// Builds both the standard and the order-matters EPL2 ticket. The flag changes only the text of
// the marks on the board; footer, way lines and bar codes are the same for both.
std::string buildEltronTicket(const StationSetup &station, const TicketImage &ticket, const EltronArray &board,
                              const TicketArgs &args, bool orderMatters, Messages &messages)
{
    const TicketFooter footer = footerOf(station, args, ticket.quickPicked);
    Epl2Writer job;
    const auto firstGroup = groupNumbers(ticket.ogArray, 0);
    // The order-matters ticket ignores the board's own label and prints the place of the number in
    // group 0. If that group starts 12, 5, the mark for ball 5 is "2".
    detail::eltronBoard(job, board, station.numberOfBalls, [&](int number, const std::string &mark) {
        return orderMatters ? plainInteger(orderPosition(firstGroup, number)) : mark;
    });
    // The replay flag comes from the heading rather than from args.replay, so the heading words
    // and the appended terminal and sequence appear together or not at all.
    const Values values = footerValues(station, ticket, args, footer,
                                       headingOf(footer, "Date & Time     QP", "Date & Time", "Date & Time  REPLAY"),
                                       footer.heading == TicketFooter::Heading::Replay, "   ", "  ");
    job.write(kEltronTicketFooter, values);
    // The number of way lines varies with the ticket, so they cannot stand in the fixed table.
    // wayLines places each one by the slot rule and can add to messages.
    for (const auto &line : detail::wayLines(ticket.gca, station.maxNumsInGroup, kEltronTicketSlots, messages))
        job.text("A" + at(line.column, line.row) + ",0,2,1,2,N,", line.text);
    return job.finish();
}

// ---- DPL

// The footer of the standard DPL ticket; the order-matters ticket stands 20 columns further left,
// prints its game values in font 1 and its bar codes elsewhere.
std::vector<DplRecord> dataMaxTicketFooter(bool orderMatters)
{
    // DPL rows count upwards from the bottom edge, so the label at Y + 43 stands above its value
    // at Y + 5. Each block hangs on one of these three base rows and moves as a whole.
    constexpr int Y = 252; // games and date
    constexpr int Z = 120; // way lines
    constexpr int W = 50;  // serial number and amount
    // The shift applies to the columns of the blocks, for example 26 to 6 and 235 to 215. The
    // casino line and the bar codes do not use it. buildDataMaxTicket repeats the same shift for
    // the way lines, so both must change together.
    const int s = orderMatters ? -20 : 0;
    const std::string_view value = orderMatters ? "1111000" : "1211000";
    return {
        {"1X11000", Y, 26 + s, "B070060001001"},
        {"H30"},
        {"1111000", Y + 43, 30 + s, "# of "},
        {"1111000", Y + 28, 30 + s, "games "},
        {value, Y + 5, 30 + s, "{games}"},
        {"1X11000", Y, 95 + s, "B070060001001"},
        {"1111000", Y + 43, 100 + s, "First "},
        {"1111000", Y + 28, 100 + s, "Game "},
        {value, Y + 5, 100 + s, "{first}"},
        {"1X11000", Y, 165 + s, "B070060001001"},
        {"1111000", Y + 43, 170 + s, "Last "},
        {"1111000", Y + 28, 170 + s, "Game "},
        {value, Y + 5, 170 + s, "{last}"},
        {"1X11000", Y, 235 + s, "B140060001001"},
        {"1111000", Y + 43, 240 + s, "{heading}"},
        {"1111000", Y + 23, 240 + s, "{date}"},
        {"1111000", Y + 5, 240 + s, "{time}"},
        {"1X11000", Z, 26 + s, "B350130001001"},
        {"{waylines}"},
        {"1X11000", W, 26 + s, "B210069001001"},
        {"1X11000", W, 235 + s, "B140069001001"},
        {"1111000", W + 53, 30 + s, "Ticket Serial Number "},
        {"1211000", W + 5, 30 + s, "{ticket}"},
        {"1111000", W + 53, 240 + s, "Amount "},
        {"1211000", W + 5, 240 + s, "{amount}"},
        {"1311000", 775, 90, "{casino}"},
        {"1a31050", 0, orderMatters ? 5 : 25, "{barcode}"},
        {"{sidebarcode}"},
    };
}

// Writes the records of a table, putting the way lines and the optional side bar code where the
// table names them.
void writeDplTable(DplWriter &job, const std::vector<DplRecord> &table, const Values &values,
                   const std::function<void(std::string_view marker)> &insert)
{
    // A marker is recognised by a brace at the start of head. Fields such as {games} stand in the
    // text part, so they are not mistaken for one. Writing one record at a time keeps the inserted
    // lines at their place in the table order.
    for (const auto &record : table) {
        if (record.head.starts_with('{'))
            insert(record.head);
        else
            job.write(std::span(&record, 1), values);
    }
}

// Builds both the standard and the order-matters DPL ticket. The flag selects the mark text, the
// column shift, the side bar code position and the way the label is ended.
std::string buildDataMaxTicket(const StationSetup &station, const TicketImage &ticket, const DataMaxArray &board,
                               const TicketArgs &args, bool orderMatters, Messages &messages)
{
    const TicketFooter footer = footerOf(station, args, ticket.quickPicked);
    DplWriter job;
    detail::dplTicketOpening(job, station.printer, "c0845", "f000");
    const auto firstGroup = groupNumbers(ticket.ogArray, 0);
    // The third digit is the DPL width multiplier, so marks are double width on an order-matters
    // ticket or with up to 26 groups (indexes 0 to 25). From the 27th group on they are printed at
    // single width.
    const std::string_view markHead =
        orderMatters || lastGroupIndex(ticket.ogArray) <= 25 ? "1221000" : "1211000";
    // Balls count from 1 and board entries from 0, so the board must hold at least numberOfBalls
    // entries.
    for (int n = station.numberOfBalls; n >= 1; --n) {
        const auto &record = board.at(std::size_t(n - 1));
        job.record("1X11000", record.BoxRow, record.BoxColumn, "B035045001001 ");
        // An empty mark means the ball was not chosen, and its number has the box to itself. A
        // chosen ball gets its number in the narrower font 1, with the mark 20 rows below it.
        if (record.Mark.empty()) {
            job.record("1211000", record.TextRow, record.TextColumn, plainInteger(n));
        } else {
            job.record("1112000", record.TextRow, record.TextColumn, plainInteger(n));
            job.record(markHead, record.TextRow - 20, record.TextColumn,
                       orderMatters ? plainInteger(orderPosition(firstGroup, n)) : record.Mark);
        }
    }
    // As in the EPL2 ticket, the heading decides whether the replayed terminal and sequence are
    // added. The gaps are a single blank here.
    const Values values = footerValues(station, ticket, args, footer,
                                       headingOf(footer, "Date/Time QP", "Date/Time ", "Date/Time REPLAY"),
                                       footer.heading == TicketFooter::Heading::Replay, " ", " ");
    const int s = orderMatters ? -20 : 0;
    // The rows run downwards from 229 to 125, inside the way box that starts at row 120. The
    // columns carry the same shift as the footer, so the lines stay within the shifted box.
    const detail::SlotRule slots{{30 + s, 140 + s, 250 + s}, 195 + s, {229, 203, 177, 151, 125}, 125, false};
    writeDplTable(job, dataMaxTicketFooter(orderMatters), values, [&](std::string_view marker) {
        if (marker == "{waylines}") {
            // The lines are made before the record head because the font depends on how many there
            // are.
            const auto lines = detail::wayLines(ticket.gca, station.maxNumsInGroup, slots, messages);
            const std::string head = std::string("1") + detail::wayLineFont(int(lines.size())) + "11000";
            for (const auto &line : lines)
                job.record(head, line.row, line.column, line.text);
        } else if (station.printer.sideBarCode == "Y") {
            // Reached for a marker other than {waylines}, and the table has just one,
            // {sidebarcode}. The setting must be exactly "Y"; otherwise nothing is written in its
            // place.
            job.record("2a31050", orderMatters ? 400 : 600, 375, args.ticketNumber + "-");
        }
    });
    // In DPL, E ends the label format and prints it, while X only ends it. The system command G
    // must therefore follow X to print the stored format.
    if (orderMatters) {
        job.line("X");
        job.system("G");
    } else {
        job.line("E");
    }
    return job.job();
}

// ---- ZIGBO card

constexpr const char *kCardLetters[] = {"Z", "I", "G", "B", "O"};

// The number in card row r (1 to 5, top to bottom) and column c (0 to 4).
int cardNumber(const std::vector<composition::Group> &card, int r, int c)
{
    // The column is checked before it is indexed, so an empty card or a short column raises error
    // 9 instead of reading past the end. Row 1 of column 0 is card[0][0]. Negative values are not
    // checked, so callers must keep to the stated ranges.
    if (c >= int(card.size()) || r - 1 >= int(card[std::size_t(c)].size()))
        throw platform::ComError(9, "frmWriter", "Subscript out of range");
    return card[std::size_t(c)][std::size_t(r - 1)];
}

// Close to kEltronTicketFooter, but the serial number and amount boxes meet at 280 instead of 440,
// the first and last game labels use font 2, and there is no casino line. A change to the shared
// part belongs in both tables.
constexpr Epl2Record kEltronCardFooter[] = {
    {"X0,840,1,140,930"},
    {"X140,840,1,280,930"},
    {"X280,840,1,420,930"},
    {"X420,840,1,700,930"},
    {"X0,930,1,700,1110"},
    {"X0,1110,1,280,1200"},
    {"X280,1110,1,700,1200"},
    {"A10,850,0,3,1,1,N,", "# of"},
    {"A10,870,0,3,1,1,N,", " Games"},
    {"A30,910,0,3,1,1,N,", "{games}"},
    {"A150,850,0,2,1,1,N,", "First Game"},
    {"A190,910,0,3,1,1,N,", "{first}"},
    {"A290,850,0,2,1,1,N,", "Last Game"},
    {"A330,910,0,3,1,1,N,", "{last}"},
    {"A430,850,0,3,1,1,N,", "{heading}"},
    {"A430,880,0,3,1,1,N,", "{date}"},
    {"A430,910,0,3,1,1,N,", "{time}"},
    {"A10,1120,0,2,1,1,N,", "Ticket Serial Number"},
    {"A10,1140,0,2,2,3,N,", "{ticket}"},
    {"A290,1120,0,3,1,1,N,", "Amount"},
    {"A330,1140,0,2,2,3,N,", "{amount}"},
    {"B10,1220,0,3,2,6,80,N,", "{barcode}"},
    {"B780,400,1,3,2,6,80,N,", "{barcode}"},
};

// A card ticket is always quick picked: its date block says "QP" unless it is a replay.
Values cardValues(const StationSetup &station, const TicketImage &ticket, const TicketArgs &args,
                  const TicketFooter &footer, std::string_view dateGap, std::string_view timeGap,
                  std::string_view quickPick, std::string_view replay)
{
    // Taken from args.replay directly, so on a card a quick pick does not hide the replay: the
    // replayed terminal and sequence are printed even if ticket.quickPicked is set.
    const bool replayed = args.replay == "Y";
    return footerValues(station, ticket, args, footer, std::string(replayed ? replay : quickPick), replayed, dateGap,
                        timeGap);
}

// Draws the card grid from ticket.card, then the footer, then the way lines. A card with too few
// numbers ends the build with the error that cardNumber raises.
std::string buildEltronCard(const StationSetup &station, const TicketImage &ticket, const TicketArgs &args,
                            Messages &messages)
{
    // The false has no effect on the printed heading, which cardValues chooses. Only the game
    // values and the replay parts of this footer are used.
    const TicketFooter footer = footerOf(station, args, false);
    Epl2Writer job;
    // Six rows of five boxes, each 140 wide and 90 high: row 0 for the letters and rows 1 to 5 for
    // the numbers. The last box ends at 700,570, well above the footer that starts at 840.
    for (int g = 0; g <= 5; ++g) {
        for (int c = 0; c <= 4; ++c)
            job.line("X" + at(140 * c, 30 + 90 * g) + ",1," + at(140 * c + 140, 120 + 90 * g));
    }
    for (int c = 0; c <= 4; ++c)
        job.text("A" + at(40 + 140 * c, 40) + ",0,2,2,2,N,", kCardLetters[c]);
    for (int r = 1; r <= 5; ++r) {
        for (int c = 0; c <= 4; ++c) {
            // The free centre prints an empty text. The conditional below skips cardNumber for it,
            // so whatever the card holds in that place is never read.
            const bool centre = r == 3 && c == 2;
            job.text("A" + at(40 + 140 * c, 40 + 90 * r) + ",0,2,2,2,N,",
                     centre ? std::string() : vb::Str(cardNumber(ticket.card, r, c)));
        }
    }
    job.write(kEltronCardFooter,
              cardValues(station, ticket, args, footer, "   ", "  ", "Date & Time     QP", "Date & Time  REPLAY"));
    // Starts 30 further left than the standard ticket's slots and uses the same rows. The way text
    // below is also single height, where the standard ticket doubles it.
    constexpr detail::SlotRule slots{{10, 240, 470}, 240, {940, 975, 1010, 1045, 1080}, 940, true};
    for (const auto &line : detail::wayLines(ticket.gca, station.maxNumsInGroup, slots, messages))
        job.text("A" + at(line.column, line.row) + ",0,2,1,1,N,", line.text);
    return job.finish();
}

// The DPL form of the card. Unlike the standard DPL ticket it has no marker table: the footer is
// split into two tables, and the way lines are written between them.
std::string buildDataMaxCard(const StationSetup &station, const TicketImage &ticket, const TicketArgs &args,
                             Messages &messages)
{
    const TicketFooter footer = footerOf(station, args, false);
    DplWriter job;
    detail::dplTicketOpening(job, station.printer, "c0845", "f000");
    // Top to bottom, so the values fall as r rises. Each row stands 21 to 27 above the lower edge
    // of its box in kBoxRows: 610 belongs to 589 and 355 to 328.
    constexpr int kNumberRows[] = {610, 550, 485, 420, 355};
    constexpr int kNumberColumns[] = {25, 95, 165, 235, 305};
    for (int r = 1; r <= 5; ++r) {
        for (int c = 0; c <= 4; ++c) {
            if (r == 3 && c == 2)
                job.line("121100004850155"); // the free centre: no number, one column left of the others
            else
                job.record("1211000", kNumberRows[r - 1], kNumberColumns[c], vb::Str(cardNumber(ticket.card, r, c)));
        }
    }
    for (int c = 0; c <= 4; ++c)
        job.record("1211000", 675, 30 + 70 * c, std::string(kCardLetters[c]) + " ");
    for (int c = 0; c <= 4; ++c)
        job.record("1X11000", 654, 1 + 70 * c, "B070050001001");
    // Listed from the bottom row up, the opposite of kNumberRows. The top box starts at 589 and is
    // 65 high, so it meets the letter boxes at 654.
    constexpr int kBoxRows[] = {328, 393, 458, 523, 589};
    for (int c = 0; c <= 4; ++c) {
        for (const int row : kBoxRows)
            job.record("1X11000", row, 1 + 70 * c, "B070065001001");
    }
    const Values values =
        cardValues(station, ticket, args, footer, "   ", "  ", "Date/Time QP", "Date/Time  REPLAY");
    // The columns equal those of the order-matters ticket after its shift (6, 75, 145, 215), and
    // the rows stand 3 higher.
    static constexpr DplRecord kGames[] = {
        {"1X11000", 255, 6, "B070060001001"},
        {"H30"},
        {"1111000", 298, 10, "# of "},
        {"1111000", 283, 10, "games "},
        {"1111000", 260, 10, "{games}"},
        {"1X11000", 255, 75, "B070060001001"},
        {"1111000", 298, 80, "First "},
        {"1111000", 283, 80, "Game "},
        {"1111000", 260, 80, "{first}"},
        {"1X11000", 255, 145, "B070060001001"},
        {"1111000", 298, 150, "Last "},
        {"1111000", 283, 150, "Game "},
        {"1111000", 260, 150, "{last}"},
        {"1X11000", 255, 215, "B140060001001"},
        {"1111000", 298, 220, "{heading}"},
        {"1111000", 278, 220, "{date}"},
        {"1111000", 260, 220, "{time}"},
        {"191109600100010A0215134"},
        {"1X11000", 125, 6, "B350130001001"},
    };
    job.write(kGames, values);
    // The font follows the count from printableRows, taken before the lines are made, whereas the
    // standard ticket counts the lines that wayLines returned.
    const int total = detail::printableRows(ticket.gca, station.maxNumsInGroup);
    // Each row is 5 higher than on the standard ticket, as is the way box, which starts at 125
    // here. The columns match the shifted order-matters ones.
    constexpr detail::SlotRule slots{{10, 120, 230}, 175, {234, 208, 182, 156, 130}, 130, true};
    const std::string head = std::string("1") + detail::wayLineFont(total) + "11000";
    for (const auto &line : detail::wayLines(ticket.gca, station.maxNumsInGroup, slots, messages))
        job.record(head, line.row, line.column, line.text);
    static constexpr DplRecord kSerial[] = {
        {"1X11000", 55, 6, "B210069001001"},
        {"1X11000", 55, 215, "B140069001001"},
        {"1111000", 108, 10, "Ticket Serial Number "},
        {"1211000", 60, 10, "{ticket}"},
        {"1111000", 108, 220, "Amount "},
        {"1211000", 60, 220, "{amount}"},
        {"1311000", 775, 90, "{casino}"},
        {"1a31050", 0, 25, "{barcode}"},
    };
    job.write(kSerial, values);
    if (station.printer.sideBarCode == "Y")
        job.record("2a31050", 400, 375, args.ticketNumber + "-");
    // The card ends like the order-matters ticket: X closes the format and G prints it.
    job.line("X");
    job.system("G");
    return job.job();
}

} // namespace

// Starts from a fresh board on each call, so no marks of an earlier ticket remain. Messages are
// added after those the caller already holds.
EltronArray ticketBoardEltron(const TicketImage &ticket, const StationSetup &station, Messages &messages)
{
    EltronArray board = refresh_EltronArray(station.numberOfBalls);
    // Any special type other than empty, "N", "P" or "G" counts as a region, and then ogArray is
    // not used for the board. A new type that is not a region has to be excluded here and in
    // ticketBoardDataMax.
    const bool region = !ticket.specialType.empty() && ticket.specialType != "N" && ticket.specialType != "P" &&
                        ticket.specialType != "G";
    const Messages more = region ? PopulateEltronArraySpecial(board, ticket.specialType)
                                 : PopulateEltronArray(board, ticket.specialType, ticket.ogArray, station.maxNumsInGroup);
    messages.insert(messages.end(), more.begin(), more.end());
    return board;
}

// Applies the same region test as ticketBoardEltron on the DPL grid. The two must stay in step, or
// one ticket would be marked differently in the two languages.
DataMaxArray ticketBoardDataMax(const TicketImage &ticket, const StationSetup &station, Messages &messages)
{
    DataMaxArray board = refresh_DataMaxArray(station.numberOfBalls);
    const bool region = !ticket.specialType.empty() && ticket.specialType != "N" && ticket.specialType != "P" &&
                        ticket.specialType != "G";
    const Messages more = region ? PopulateDataMaxArraySpecial(board, ticket.specialType)
                                 : PopulateDataMaxArray(board, ticket.specialType, ticket.ogArray, station.maxNumsInGroup);
    messages.insert(messages.end(), more.begin(), more.end());
    return board;
}

// Expects a board already filled for this ticket, normally by ticketBoardEltron. The text passed
// to detail::trapped names the layout, so it should follow the function's name.
PrintOutcome EltronPrint(const StationSetup &station, const TicketImage &ticket, const EltronArray &board,
                         const TicketArgs &args)
{
    return detail::trapped("EltronPrint", [&](Messages &messages) {
        return buildEltronTicket(station, ticket, board, args, false, messages);
    });
}

// Takes the same board as EltronPrint, but its marks are replaced by positions from the ticket's
// first group.
PrintOutcome EltronPrintOrderMatters(const StationSetup &station, const TicketImage &ticket,
                                     const EltronArray &board, const TicketArgs &args)
{
    return detail::trapped("EltronPrintOrderMatters", [&](Messages &messages) {
        return buildEltronTicket(station, ticket, board, args, true, messages);
    });
}

PrintOutcome DataMaxPrint(const StationSetup &station, const TicketImage &ticket, const DataMaxArray &board,
                          const TicketArgs &args)
{
    return detail::trapped("DataMaxPrint", [&](Messages &messages) {
        return buildDataMaxTicket(station, ticket, board, args, false, messages);
    });
}

// Here the board's marks decide only which balls are marked; the printed position comes from
// ogArray. Both must therefore describe the same ticket.
PrintOutcome DataMaxPrintOrderMatters(const StationSetup &station, const TicketImage &ticket,
                                      const DataMaxArray &board, const TicketArgs &args)
{
    return detail::trapped("DataMaxPrintOrderMatters", [&](Messages &messages) {
        return buildDataMaxTicket(station, ticket, board, args, true, messages);
    });
}

// Takes no board, because the grid is drawn from ticket.card.
PrintOutcome EltronPrintBingo(const StationSetup &station, const TicketImage &ticket, const TicketArgs &args)
{
    return detail::trapped("EltronPrintBingo",
                   [&](Messages &messages) { return buildEltronCard(station, ticket, args, messages); });
}

PrintOutcome DataMaxPrintBingo(const StationSetup &station, const TicketImage &ticket, const TicketArgs &args)
{
    return detail::trapped("DataMaxPrintBingo",
                   [&](Messages &messages) { return buildDataMaxCard(station, ticket, args, messages); });
}

PrintOutcome printTicket(Language language, const StationSetup &station, const TicketImage &ticket,
                         const TicketArgs &args, const std::string &cardType)
{
    // The card test comes first, so cardType "B" prints a card even when the special type is "P".
    // A special type of "B" is something else: it names a region and does not lead to a card.
    const bool card = cardType == "B" || ticket.specialType == "G";
    const bool orderMatters = ticket.specialType == "P";
    // Only EPL2 is tested for; any other language value takes the DPL path below.
    if (language == Language::EPL2) {
        if (card)
            return EltronPrintBingo(station, ticket, args);
        Messages messages;
        // The board is built before the print function enters detail::trapped, so an exception
        // raised here reaches the caller of printTicket instead of becoming a PrintOutcome.
        const EltronArray board = ticketBoardEltron(ticket, station, messages);
        PrintOutcome outcome = orderMatters ? EltronPrintOrderMatters(station, ticket, board, args)
                                            : EltronPrint(station, ticket, board, args);
        // Board messages go to the front, so the caller sees them in the order they arose. They
        // are kept whether or not the ticket was printed.
        outcome.messages.insert(outcome.messages.begin(), messages.begin(), messages.end());
        return outcome;
    }
    if (card)
        return DataMaxPrintBingo(station, ticket, args);
    Messages messages;
    const DataMaxArray board = ticketBoardDataMax(ticket, station, messages);
    PrintOutcome outcome = orderMatters ? DataMaxPrintOrderMatters(station, ticket, board, args)
                                        : DataMaxPrint(station, ticket, board, args);
    outcome.messages.insert(outcome.messages.begin(), messages.begin(), messages.end());
    return outcome;
}

} // namespace printing
