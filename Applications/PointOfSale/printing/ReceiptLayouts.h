#pragma once

#include "LabelJob.h"
#include "PrintArrays.h"
#include "TicketLayouts.h"

#include <composition/TicketArrays.h>

#include <string>
#include <vector>

// The customer's VOID, PAID and LATE PAID receipts and the copy of a written ticket, each in EPL2 and
// DPL. They have no error trap of their own: a failure to build or submit the job raises the
// ComError to the calling command, which reports it and prints no further copies.
namespace printing {

struct ReceiptArgs {
    std::string ticketNumber;
    std::string date;          // the server's reply; the station's own date is printed
    std::string time;          // printed as given
    int numOfGames = 1;        // games the receipt covers
    long firstGame = 0;        // absolute or displayed number of the first of them
    double valueOfTicket = 0;  // as the server returned it: negative for a refund or payout
    std::string latePay;       // PAID: "Y" (blanks around it ignored) prints "LATE PAID"
};

// What a receipt shows of its own ticket: the ticket's groups (or region) and way rows, as the void
// or payment returned them. A PAID receipt printed at cash-out is built from these, never from the
// ticket the writer is composing then.
struct ReceiptTicket {
    std::string specialType;
    std::string ogArray;
    std::vector<composition::GcaRow> gca;
};

// The receipt boards: the ticket grid in EPL2, the receipt grid in DPL, with the ticket's marks.
EltronArray receiptBoardEltron(const ReceiptTicket &ticket, const StationSetup &station, Messages &messages);
DataMaxArray receiptBoardDataMax(const ReceiptTicket &ticket, const StationSetup &station, Messages &messages);

// Each returns the layout's own messages (too many group lines) after the job was submitted.
Messages EltronPrintVoid(const StationSetup &station, const std::vector<composition::GcaRow> &gca,
                         const EltronArray &board, const ReceiptArgs &args);
Messages EltronPrintPaid(const StationSetup &station, const std::vector<composition::GcaRow> &gca,
                         const EltronArray &board, const ReceiptArgs &args);
Messages DataMaxPrintVoid(const StationSetup &station, const std::vector<composition::GcaRow> &gca,
                          const DataMaxArray &board, const ReceiptArgs &args);
// Pauses printerPaidDelayMs (BallBoard.ini, General, PrinterPaidDelay) after the job, so a DataMax
// printer has finished before the next receipt comes.
Messages DataMaxPrintPaid(const StationSetup &station, const std::vector<composition::GcaRow> &gca,
                          const DataMaxArray &board, const ReceiptArgs &args, int printerPaidDelayMs);

// A receipt of the station's language on a board built from its own ticket.
Messages printVoidReceipt(Language language, const StationSetup &station, const ReceiptTicket &ticket,
                          const ReceiptArgs &args);
Messages printPaidReceipt(Language language, const StationSetup &station, const ReceiptTicket &ticket,
                          const ReceiptArgs &args, int printerPaidDelayMs);

struct CopyArgs {
    std::string ticketNumber; // as typed: printed and bar-coded unchanged
    std::string date;         // when the recall started; the station's own date is printed
    std::string time;         // when the recall started; printed
    int numOfGames = 1;
    long absGameNumber = 0;   // the recalled ticket's first game
};

// The copy of a recalled ticket, with "COPY From" and this station's terminal number. The board
// carries the recalled ticket's group labels (ticketBoardEltron / ticketBoardDataMax).
Messages EltronPrintCopy(const StationSetup &station, const TicketImage &ticket, const EltronArray &board,
                         const CopyArgs &args);
Messages DataMaxPrintCopy(const StationSetup &station, const TicketImage &ticket, const DataMaxArray &board,
                          const CopyArgs &args);

} // namespace printing
