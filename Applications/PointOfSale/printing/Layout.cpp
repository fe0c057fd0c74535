/*
 * Turns wager rows and board arrays into positioned printer lines for the ticket, receipt, copy
 * and card layouts. Board records already carry their marks; eltronBoard and dataMaxInverseBoard
 * only draw them, box first and text after. The way lines need two passes over the wager rows, one
 * to count what prints and one to place it, because the count decides the font and the second
 * column. Nothing is kept between calls: jobs and message lists belong to the caller and are
 * appended to.
 */
#include "Layout_p.h"

#include <component/ComError.h>
#include <composition/WayEngine.h>
#include <vb/Conversions.h>

#include <stdexcept>

namespace printing::detail {

ReplayParts replayParts(const std::string &replayedTicket)
{
    const std::string trimmed = vb::Trim(replayedTicket);
    if (trimmed.empty())
        return {};
    // The count comes from the untrimmed text, so outer blanks make it larger than what is left in
    // trimmed; substr stops at the end of the string, so the surplus is harmless. For "0007 1234"
    // it is 9 - 5 = 4.
    const long length = long(replayedTicket.size()) - 5;
    if (length < 0)
        throw platform::ComError(5, "frmWriter", "Invalid procedure call or argument");
    ReplayParts parts;
    parts.terminal = trimmed.substr(0, 4);
    // Position 4 is the separator and is skipped. The size test keeps substr from throwing when
    // the trimmed number ends before position 5, and sequence then stays empty.
    if (trimmed.size() > 5)
        parts.sequence = trimmed.substr(5, std::size_t(length));
    return parts;
}

long firstGame(long absGameNumber, int gameRange)
{
    // Tested first because an integer remainder by zero is undefined in C++. With a range of 999,
    // game 1234 is shown as 1234 % 1000 = 234, and game 1000 as 0.
    if (gameRange + 1 == 0)
        throw platform::ComError(11, "frmWriter", "Division by zero");
    return absGameNumber % (gameRange + 1);
}

std::string wayLineText(const composition::GcaRow &row, int spots)
{
    return vb::Str(row.ways) + "/" + plainInteger(spots) + " @" + vb::Str(row.pricePerWay) + " " + row.rowName;
}

double ticketAmount(const std::vector<composition::GcaRow> &gca, int maxNumsInGroup, const std::string &ticketType,
                    int numOfGames)
{
    const double total = composition::GetTotalWagerAmount(gca, maxNumsInGroup);
    return ticketType == "D" || ticketType == "P" ? total : total * numOfGames;
}

namespace {

bool printable(const std::vector<composition::GcaRow> &gca, int i)
{
    // The size test comes first so that maxNumsInGroup may exceed the number of rows; the missing
    // ones count as not printed.
    return i < int(gca.size()) && gca[std::size_t(i)].ways > 0 && gca[std::size_t(i)].pricePerWay > 0;
}

} // namespace

int printableRows(const std::vector<composition::GcaRow> &gca, int maxNumsInGroup)
{
    int count = 0;
    for (int i = 0; i < maxNumsInGroup; ++i)
        count += printable(gca, i) ? 1 : 0;
    return count;
}

std::vector<WayLine> wayLines(const std::vector<composition::GcaRow> &gca, int maxNumsInGroup, const SlotRule &rule,
                              Messages &messages)
{
    // Counted before any line is placed, since the sixth line's column already depends on how many
    // follow.
    const int total = printableRows(gca, maxNumsInGroup);
    const std::string overflow = "Number of Groups Printed has gone beyond " + plainInteger(maxNumsInGroup);
    std::vector<WayLine> lines;
    for (int i = 0; i < maxNumsInGroup; ++i) {
        // Lines printed so far, which is the slot of the next one. It lags behind i whenever a row
        // is skipped, so the slots fill without gaps while the spots in the text stay i + 1.
        const int k = int(lines.size());
        const bool isPrinted = printable(gca, i);
        if (k >= 15 && (isPrinted || rule.messageEveryRow))
            messages.push_back(overflow);
        if (!isPrinted)
            continue;
        WayLine line;
        if (k >= 15) {
            line.column = rule.columns[2];
            line.row = rule.overflowRow;
        } else {
            // The eighth line (k = 7) takes the second column and rows[2]. With 8 lines in total
            // that column is secondColumnWide, with 12 it is columns[1].
            line.column = k < 5 ? rule.columns[0]
                        : k < 10 ? (total >= 6 && total <= 10 ? rule.secondColumnWide : rule.columns[1])
                                 : rule.columns[2];
            line.row = rule.rows[k % 5];
        }
        line.text = wayLineText(gca[std::size_t(i)], i + 1);
        lines.push_back(std::move(line));
    }
    return lines;
}

char wayLineFont(int lines)
{
    if (lines >= 1 && lines <= 5)
        return '2';
    if (lines >= 6 && lines <= 10)
        return '1';
    return '0';
}

std::string at(int x, int y)
{
    return plainInteger(x) + "," + plainInteger(y);
}

PrintOutcome trapped(const char *procedure, const std::function<std::string(Messages &)> &build)
{
    // The build function writes straight into the outcome's messages, so those added before a
    // failure stay, ahead of the error. Exceptions of other types pass through to the caller.
    PrintOutcome outcome;
    try {
        const std::string job = build(outcome.messages);
        sendToTicketPrinter(job);
        outcome.printed = true;
    } catch (const platform::ComError &e) {
        outcome.messages.push_back(trappedMessage(e.number(), procedure, e.description()));
    } catch (const std::out_of_range &) {
        // A print array that was never built for this board.
        outcome.messages.push_back(trappedMessage(9, procedure, "Subscript out of range"));
    }
    return outcome;
}

void eltronBoard(Epl2Writer &job, const EltronArray &board, int numberOfBalls,
                 const std::function<std::string(int number, const std::string &mark)> &markText)
{
    for (int n = 1; n <= numberOfBalls; ++n) {
        const auto &record = board.at(std::size_t(n - 1));
        job.line("X" + plainInteger(record.BoxLeft) + "," + plainInteger(record.BoxTop) + "," +
                 plainInteger(record.LineWidth) + "," + plainInteger(record.BoxRight) + "," +
                 plainInteger(record.BoxBottom));
        // Text stands 10 below the top of the box from refresh_EltronArray, so both formulas must
        // change together. Number 57 gives x = 70 * 6 = 420 and y = 90 * 5 + 130 = 580, with its
        // mark at 625.
        const int x = 70 * ((n - 1) % 10);
        const int y = 90 * ((n - 1) / 10) + (n <= 40 ? 40 : 130);
        if (record.Mark.empty()) {
            job.text("A" + at(x, y) + ",0,2,2,2,N,", plainInteger(n));
        } else {
            job.text("A" + at(x, y) + ",0,2,2,2,R,", plainInteger(n));
            job.text("A" + at(x, y + 45) + ",0,2,2,2,R,", markText(n, record.Mark));
        }
    }
}

void dplTicketOpening(DplWriter &job, const PrinterSettings &printer, std::string_view length, std::string_view stop)
{
    job.system("d");
    job.system(length);
    job.system(stop);
    // Speed and heat are label formatting commands, so they have to follow the "L" that enters
    // that mode.
    job.system("L");
    job.line("P" + printer.speed);
    job.line("H" + plainInteger(printer.heat));
}

void dataMaxInverseBoard(DplWriter &job, const DataMaxArray &board, int numberOfBalls)
{
    for (int n = numberOfBalls; n >= 1; --n) {
        const auto &record = board.at(std::size_t(n - 1));
        job.record("1X11000", record.BoxRow, record.BoxColumn, "B035045001001 ");
        if (record.Mark.empty()) {
            job.record("1211000", record.TextRow, record.TextColumn, plainInteger(n));
        } else {
            job.line("A5");
            job.record("1211000", record.TextRow, record.TextColumn, plainInteger(n));
            // The attribute stays in force until changed; without this line the mark and the
            // numbers after it would print in inverse too.
            job.line("A1");
            job.record("1211000", record.TextRow - 20, record.TextColumn, record.Mark);
        }
    }
}

} // namespace printing::detail
