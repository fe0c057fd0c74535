#pragma once

#include "LabelJob.h"
#include "PrintArrays.h"

#include <composition/TicketArrays.h>
#include <composition/WayEngine.h>

#include <string>
#include <vector>

// The ticket a customer takes away after a sale or a replay: the standard ticket (plain, way and
// region tickets), the order-matters ticket and the ZIGBO card, each in EPL2 and DPL.
namespace printing {

// What the layouts read of the station and its location.
struct StationSetup {
    PrinterSettings printer;
    std::string casinoName;
    int numberOfBalls = 80;
    int gameRange = 999;
    int maxNumsInGroup = 15;
    std::string terminalNum; // printed after "COPY From"
};

// The ticket as the composition (or a recall or replay) holds it.
struct TicketImage {
    std::vector<composition::GcaRow> gca; // way rows: row i prices i + 1 spots
    std::string ticketType = "S";         // "P" and "D" print their one-game total
    int numOfGames = 1;                   // multiplies the amount
    std::string specialType;              // "", "N", "P" (order matters), "B" "T" "L" "R" "E" (regions), "G"
    std::string ogArray;                  // the groups as the original-group string
    bool quickPicked = false;             // heads the date block with "QP"
    std::vector<composition::Group> card; // ZIGBO card: five columns of five numbers, top to bottom
};

// The arguments every ticket layout takes: the server's reply to the sale or replay.
struct TicketArgs {
    std::string ticketNumber;   // "0007 1234"
    std::string date;           // the reply's date; the station's own date is printed
    std::string time;           // printed as given
    int numOfGames = 1;
    long absGameNumber = 0;     // absolute number of the first game
    std::string replay;         // "Y" for a replay
    std::string replayedTicket; // number of the replayed ticket, as typed or scanned
};


// The board of a ticket as sold: its group labels, or the region of a region ticket.
EltronArray ticketBoardEltron(const TicketImage &ticket, const StationSetup &station, Messages &messages);
DataMaxArray ticketBoardDataMax(const TicketImage &ticket, const StationSetup &station, Messages &messages);

PrintOutcome EltronPrint(const StationSetup &station, const TicketImage &ticket, const EltronArray &board,
                         const TicketArgs &args);
PrintOutcome EltronPrintOrderMatters(const StationSetup &station, const TicketImage &ticket,
                                     const EltronArray &board, const TicketArgs &args);
PrintOutcome DataMaxPrint(const StationSetup &station, const TicketImage &ticket, const DataMaxArray &board,
                          const TicketArgs &args);
PrintOutcome DataMaxPrintOrderMatters(const StationSetup &station, const TicketImage &ticket,
                                      const DataMaxArray &board, const TicketArgs &args);
PrintOutcome EltronPrintBingo(const StationSetup &station, const TicketImage &ticket, const TicketArgs &args);
PrintOutcome DataMaxPrintBingo(const StationSetup &station, const TicketImage &ticket, const TicketArgs &args);

// The sale's or replay's ticket in the station's language: a ZIGBO card (cardType "B" or special type
// "G") prints the card, special type "P" the order-matters ticket, any other the standard ticket,
// each on a board built afresh from the ticket's groups or region.
PrintOutcome printTicket(Language language, const StationSetup &station, const TicketImage &ticket,
                         const TicketArgs &args, const std::string &cardType = {});

} // namespace printing
