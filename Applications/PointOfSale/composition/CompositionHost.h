#pragma once

namespace composition {

// What the composition's views need of the writer form that embeds them.
class CompositionHost {
public:
    virtual ~CompositionHost() = default;
    // The keypad asks the price per way of a row ("Enter Dollar Amount"); its Enter stores it with
    // TicketComposition::setRowPrice, which shows the groups control again.
    virtual void askRowPrice(int row) = 0;
    // A station with two monitors places the pickers on the second one instead of maximising them.
    virtual bool secondScreen() const { return false; }
};

} // namespace composition
