#pragma once

#include "TicketSale.h"
#include "WriterConfiguration.h"

#include <composition/TicketComposition.h>

#include <functional>
#include <optional>
#include <string>

namespace core {
class ADOUtility;
}

namespace writer {

// How a sale ended, for the form to finish it.
enum class SaleRoad {
    Refused,     // a station rule said no: the ticket stays on the screen as it was
    Redisplayed, // nothing or too much to pay: the groups were shown again and stay
    ServerCode,  // the ticket server refused: its message was shown and the screen cleared
    Trapped,     // the server or its answer failed: the trapped-error message, nothing counted
    Sold,        // written: the form counts, prints and clears
};

struct SaleOutcome {
    SaleOutcome(SaleRoad ended) : road(ended) {}
    explicit SaleOutcome(SoldTicket sold) : road(SaleRoad::Sold), ticket(std::move(sold)) {}
    SaleRoad road;
    SoldTicket ticket; // the written ticket (road Sold)
};

// The Print button's rules up to the written ticket: the station's own refusals, the roll-ups, the
// enciphered write_ticket call and the reading of its answer. No widgets: the messages go through
// the callback, and the form does the counting, the printing and the clearing.
class TicketSeller {
public:
    using MessageFn = std::function<void(const std::string &)>;

    TicketSeller(core::ADOUtility &data, const GameConfiguration &game, composition::TicketComposition &ticket,
                 MessageFn message);

    // quickPick is the mark sent with the sale ("Y" once the ticket was quick picked).
    SaleOutcome sell(const std::string &quickPick);
    // Save Ticket: the server's answer (a saved number or a code), or none when the station refused
    // or the call failed (its message was shown). The ticket's own texts stay plain.
    std::optional<std::string> save();

    long m_lngErrNum = 0; // the last trapped failure
    std::string m_strErrText;

private:
    SaleRoad refuse(const std::string &message); // shows it; always Refused
    bool specialTicketHasPayTable();
    std::string writeTicket(const std::string &quickPick);

    core::ADOUtility &m_data;
    const GameConfiguration &m_game;
    composition::TicketComposition &m_ticket;
    MessageFn m_message;
};

// The end-of-day refusal at this moment of the station's clock.
std::optional<std::string> endOfDayRefusalNow(const std::string &gameFinishTime);

// The region wagers and the ZIGBO card: their tickets need the wager type's pay table on the
// station, and the region wagers send no groups of their own.
bool isSpecialTicket(const std::string &specialType);
// The tickets whose groups the station rolls up and sends: plain, order matters, the card.
bool rollsUpGroups(const std::string &specialType);

} // namespace writer
