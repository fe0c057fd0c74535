/*
 * Lets the settlement code run without a window, keeping what it does to the screen in public
 * fields that a test reads afterwards. The values the screen hands back, such as the clock and the
 * approver, are fields too, set by the test before the operation runs. Counters add up, single
 * texts keep only the latest value, and receipts, messages and questions pile up in call order.
 * account() condenses the accounting part into one string, which reads "0/0/0/0" on an untouched
 * screen.
 */
#pragma once

#include <writer/TicketSettlement.h>

#include <composition/RandomSource.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace writertest {

// The writer screen as the ticket operations leave it: its boxes, counts, queue and messages.
class RecordingScreen : public writer::SettlementScreen {
public:
    RecordingScreen()
        : ticket({80, 20, 15, 100, 0, 0, 0, 999}, {}, {"BI", 1, "BIG"}, random)
    {
    }

    void DisableAll() override { ++disabled; }
    void EnableAll() override { ++enabled; }
    composition::TicketComposition &composition() override { return ticket; }
    // A box nobody wrote reads "0", and the lookup adds no entry to the map, so reading a box
    // leaves account() unchanged.
    std::string boxText(writer::AccountBox box) const override { return boxes.count(box) ? boxes.at(box) : "0"; }
    void setBoxText(writer::AccountBox box, const std::string &text) override { boxes[box] = text; }
    void countVend() override { ++vendCount; }
    void countPaid() override { ++paidCount; }
    void countVoid() override { ++voidCount; }
    void lblTotal_Click() override {}
    void DisplayCustomerTotal(const std::string &message) override { pole = message; }
    void markTotalToClear() override { totalMarked = true; }
    void queuePaidReceipt(writer::PaidReceipt receipt) override { receipts.push_back(std::move(receipt)); }
    void setPaidMessage(const std::string &text) override { paidMessage = text; }
    void setGamesCaption(const std::string &text) override { gamesCaption = text; }
    void focusReplayScanner() override { ++replayFocus; }
    std::string clockText() const override { return clock; }
    void showMessage(const std::string &text) override { messages.push_back(text); }
    bool askYesNo(const std::string &text) override
    {
        // The answer is no every time, so code that asks takes its declined path.
        questions.push_back(text);
        return false;
    }
    std::optional<Approver> askApproval(const std::string &act) override
    {
        approvalsShown.push_back(act);
        ++approvalsAsked;
        return approver;
    }

    // What a refused or failed operation must leave as it was.
    std::string account() const
    {
        // The map is sorted by box, so the order of the writes does not matter. A box set to "0"
        // still appears and differs from one never written.
        std::string text;
        for (const auto &[box, value] : boxes)
            text += std::to_string(int(box)) + "=" + value + ";";
        return text + std::to_string(vendCount) + "/" + std::to_string(paidCount) + "/" + std::to_string(voidCount) +
               "/" + std::to_string(receipts.size());
    }

    // Must stay declared before ticket: members are built in declaration order, and ticket's
    // constructor is given this object.
    composition::OsRandomSource random;
    composition::TicketComposition ticket;
    std::map<writer::AccountBox, std::string> boxes;
    int vendCount = 0, paidCount = 0, voidCount = 0, disabled = 0, enabled = 0, replayFocus = 0;
    std::vector<writer::PaidReceipt> receipts;
    std::string pole, paidMessage, gamesCaption, clock = "04:00";
    bool totalMarked = false;
    std::optional<Approver> approver; // who logs on in the approval box; nobody by default
    int approvalsAsked = 0;
    std::vector<std::string> approvalsShown; // what each approval box showed
    std::vector<std::string> messages, questions;
};

} // namespace writertest
