#pragma once

#include "Combinations.h"
#include "RandomSource.h"
#include "TicketArrays.h"
#include "WagerTables.h"
#include "WayEngine.h"

#include <string>
#include <vector>

namespace composition {

// Told of changes by the ticket being composed: the number grid, the groups control and the writer
// form each listen and redraw from the composition, never from their own buttons.
class CompositionListener {
public:
    virtual ~CompositionListener() = default;
    virtual void numbersChanged() {}  // states of the numbers, the open group's count
    virtual void groupsDisplayed() {} // the way rows were shown anew: groups control and total
    virtual void screenCleared() {}   // the ticket was cleared; the writer resets its own controls
};

// Message boxes an action asks for, in order (OK only, the program's title). Empty: none.
using Messages = std::vector<std::string>;

enum class NumberState { Unmarked, Open, Closed };

// The ticket a writer composes: the open group, the closed groups with their labels, the way rows,
// the exploded combinations, quick picks and the ZIGBO card, and the three strings a sale sends.
// No widgets: the writer station's views and the tests drive it alike.
class TicketComposition {
public:
    TicketComposition(CompositionConfig config, WagerTables tables, DefaultWager stationDefault,
                      RandomSource &random);

    void addListener(CompositionListener *listener);
    void removeListener(CompositionListener *listener);

    // --- the number grid (numbers 1 to 80; a touch names the button index 0 to 79)
    NumberState state(int number) const;
    std::string caption(int number) const; // "12 A", "7  C" for closed numbers, else the number
    std::string groupLabelOf(int number) const; // its closed group's label (the print mark); "" otherwise
    Messages cmdNums_Click(int index);
    Messages cmdGroup_Click();
    Messages cmdAllWays_Click();
    void ClearTheScreen();
    void refresh_CGArray();
    void refresh_OGArray();
    void refresh_GCA();

    // --- the way engine
    void ExplodeGroups();
    void Build_GCA();
    void DisplayGCA();
    double GetTotalWagerAmount() const;

    // --- quick picks
    Messages Generate_Quick_Pick(int groups, int count);
    void Generate_Bingo_Quick_Pick();
    // A count chosen on the quick-pick dialog: g_intQuickPickGroups groups of `count`.
    Messages quickPickOfCount(int count);

    // --- the groups control and the wager-type pickers
    void cmdWay_Click(int row);              // the row is not played: price 0, kept by hand
    void beginRowPriceEntry(int row);        // the price comes from the keypad...
    void setRowPrice(int row, double price); // ...and is stored on Enter
    void beginRowWagerTypeChoice(int row);
    std::vector<std::string> rowWagerTypeCaptions(int spots) const; // frmWagerInfo's buttons
    Messages chooseRowWagerType(const std::string &caption);        // for the row begun
    std::vector<std::string> defaultWagerTypeCaptions() const;      // frmWagerInfoDefaults' buttons
    void chooseDefaultWagerType(const std::string &caption);

    // --- pre-programmed region wagers
    // The region as the ticket's one way on row 0 (price per way, one way, no combinations): its
    // numbers show closed under its letter, and the ticket takes the region's special type (and
    // ticket type, when one is given). Refused once a group was closed.
    Messages setRegionWager(const std::string &wagerType, const std::string &rowName, double pricePerWay,
                            const std::string &regionSpecialType, const std::string &regionTicketType,
                            const std::vector<int> &numbers);

    // --- the strings a sale or save sends, and a recall brings back
    std::string RollUpGCAArray(); // "", "-1" (mixed ticket types) or a parlayed code on a one-game ticket
    void RollUpOGArray();
    void RollUpEGArray(); // the count it sends: rolledEGArrayColCount(); the explosion is untouched
    void UnrollGCAArray(int rows, const std::string &text); // raises ComError 9 or 13 on a bad text
    Messages populateOGArrayInfo();
    Messages populateGCAInfo();
    void LoadRecalledTicket();

    // --- the ticket as the writer left it. A sale closes the open group, works the ways out again
    // and rolls up the strings it sends; when its send fails it puts all that back, so that the
    // writer goes on from the ticket as it stood before Print.
    class Draft {
        friend class TicketComposition;
        int numOfGames = 1;
        std::string ticketType;
        std::vector<int> openGroup;
        std::vector<Group> groups;
        ExplodedCombinations exploded;
        int egArrayColCount = -1;
        int rolledEGArrayColCount = -1;
        std::vector<GcaRow> gca;
        int largestGrouping = 0;
        int largestGroupSize = 0;
        int groupState = 0;
        double waysTotal = 0;
        GroupsControlLayout layout;
        std::string currentTicketText;
        std::string gcArray;
        std::string ogArray;
        std::string egArray;
    };
    Draft draft() const;
    void restore(const Draft &draft); // the grid and the groups are drawn again

    // --- state read and set by the writer station
    const CompositionConfig &config() const { return m_config; }
    const WagerTables &wagerTables() const { return m_tables; }
    const std::vector<int> &openGroup() const { return m_openGroup; }
    const std::vector<Group> &groups() const { return m_groups; }
    int OGArrayCount() const { return int(m_groups.size()) - 1; }
    const ExplodedCombinations &exploded() const { return m_exploded; }
    int EGArrayColCount() const { return m_egArrayColCount; }
    int rolledEGArrayColCount() const { return m_rolledEGArrayColCount; }
    const std::vector<GcaRow> &gca() const { return m_gca; }
    std::vector<GcaRow> &gca() { return m_gca; }
    int largestGrouping() const { return m_largestGrouping; }
    int largestGroupSize() const { return m_largestGroupSize; }
    int groupState() const { return m_groupState; }
    double waysTotal() const { return m_waysTotal; }
    const GroupsControlLayout &groupsControl() const { return m_layout; }
    const std::string &currentTicketText() const { return m_currentTicketText; } // lblCurrentTicketText
    std::string numsInGroupCountText() const { return std::to_string(m_openGroup.size()); }
    const std::string &gamesCaption() const { return m_gamesCaption; }

    const std::string &GCArrayString() const { return m_strGCArray; }
    const std::string &OGArrayString() const { return m_strOGArray; }
    const std::string &EGArrayString() const { return m_strEGArray; }
    void setGCArrayString(std::string text) { m_strGCArray = std::move(text); }
    void setOGArrayString(std::string text) { m_strOGArray = std::move(text); }

    const DefaultWager &currentDefault() const { return m_current; }
    const DefaultWager &stationDefault() const { return m_station; }

    int numOfGames = 1;
    std::string ticketType = "S";
    std::string specialType;
    std::string progressive;
    std::string cardType;    // "B" while a ZIGBO card is on the grid
    std::string quickPick;   // "Y" when the ticket was quick picked
    bool wagerTypeButtonEnabled = true;
    bool writerBusy = false;
    int quickPickCount = 0;  // numbers quick picked since the last clear
    int quickPickTotal = 0;  // numbers chosen on the count dialog since the last clear
    int quickPickGroups = 1; // groups the next quick pick makes
    bool multiQuickPick = false;
    int gcaRow = 0;          // the row whose wager type is being chosen

private:
    void recalculate(); // explosion, rows, display after the closed groups changed
    void layoutAndTotal();
    int generateQuickPick(int groups, int count, Messages &messages); // numbers picked, 0 when refused
    void clearTicketState();
    void notifyNumbers();
    void notifyDisplayed();
    void notifyCleared();

    CompositionConfig m_config;
    WagerTables m_tables;
    DefaultWager m_station;
    template <class Composition, class DraftOf, class Copy>
    static void eachDraftField(Composition &composition, DraftOf &draft, Copy copy);

    DefaultWager m_current;
    RandomSource &m_random;
    CombinationsTable m_combinations;

    std::vector<int> m_openGroup;
    std::vector<Group> m_groups;
    ExplodedCombinations m_exploded;
    int m_egArrayColCount = -1;
    int m_rolledEGArrayColCount = -1;
    std::vector<GcaRow> m_gca;
    int m_largestGrouping = 0;
    int m_largestGroupSize = 0;
    int m_groupState = 0;
    bool m_cardOnGrid = false;
    std::vector<int> m_regionNumbers; // a region wager's numbers, shown under its letter
    std::string m_regionLetter;
    double m_waysTotal = 0;
    GroupsControlLayout m_layout;
    std::string m_currentTicketText;
    std::string m_gamesCaption;
    std::string m_strGCArray;
    std::string m_strOGArray;
    std::string m_strEGArray;
    std::vector<CompositionListener *> m_listeners;
};

} // namespace composition
