/*
 * Keeps the state of one ticket while it is put together: the open numbers, the closed groups, the
 * ways exploded from them and one price row per spot count. Closing a group goes through
 * recalculate(), which explodes the groups into ways, rebuilds the rows from the ways and then
 * lays them out and totals them, in that order. Listeners are told once the state has changed.
 * Groups, rows and ways are also rolled up into delimited strings, and groups and rows can be read
 * back from such strings when a ticket is recalled.
 */
#include "TicketComposition.h"

#include "ZigboCard.h"

#include <component/ComError.h>
#include <component/Variant.h>
#include <vb/Conversions.h>

#include <algorithm>
#include <array>
#include <charconv>

namespace composition {
namespace {

// The grid always has 80 numbers, whatever the location's configuration says.
constexpr int kGridNumbers = 80;

// A run-time fault in a procedure is shown as its number with a sign position, a blank, the
// procedure's name, ": " and the fault's description.
std::string faultMessage(const platform::ComError &error, const std::string &procedure)
{
    // Error 9 in populateOGArrayInfo reads " 9 populateOGArrayInfo: Subscript out of range"; the
    // leading blank is the place of the sign.
    std::string text = vb::Str(static_cast<long long>(error.number())) + " ";
    if (!procedure.empty())
        text += procedure + ": ";
    return text + error.description();
}

void appendInt(std::string &out, int value)
{
    // The longest 32-bit value, -2147483648, takes 11 characters, so to_chars cannot run out of
    // room here. It writes no terminating null, which is why the end pointer bounds the append.
    char buffer[16];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end);
}

// Error 9 is the Visual Basic fault for an index outside an array. populateOGArrayInfo() and
// populateGCAInfo() catch it and turn it into a message; from UnrollGCAArray() and
// Generate_Bingo_Quick_Pick() it reaches the caller.
[[noreturn]] void subscriptOutOfRange(const char *source)
{
    throw platform::ComError(9, source, "Subscript out of range");
}

} // namespace

// RandomSource is abstract, so m_random can only refer to the caller's object, which must outlive
// this one.
TicketComposition::TicketComposition(CompositionConfig config, WagerTables tables, DefaultWager stationDefault,
                                     RandomSource &random)
    : m_config(config)
    , m_tables(std::move(tables))
    , m_station(std::move(stationDefault))
    , m_current(m_station)
    , m_random(random)
    , m_combinations(config.numberOfBalls, config.maxNumsInGroup)
{
    m_exploded.clear(m_config.maxNumsInGroup);
    ClearTheScreen();
}

void TicketComposition::addListener(CompositionListener *listener) { m_listeners.push_back(listener); }

void TicketComposition::removeListener(CompositionListener *listener)
{
    std::erase(m_listeners, listener);
}

void TicketComposition::notifyNumbers()
{
    // Loops over a copy, so a listener may add or remove listeners from inside its callback
    // without upsetting the loop. One that is removed during a round is still called in that
    // round, so it has to stay alive until the round ends. The other two notifications work the
    // same way.
    for (auto *listener : std::vector(m_listeners))
        listener->numbersChanged();
}

void TicketComposition::notifyDisplayed()
{
    for (auto *listener : std::vector(m_listeners))
        listener->groupsDisplayed();
}

void TicketComposition::notifyCleared()
{
    for (auto *listener : std::vector(m_listeners))
        listener->screenCleared();
}

// ---------------------------------------------------------------- the grid

NumberState TicketComposition::state(int number) const
{
    // The first match wins. A number found both in the open group and in a closed one counts as
    // Open, so a click takes it out of the open group and leaves the closed one alone.
    if (std::find(m_openGroup.begin(), m_openGroup.end(), number) != m_openGroup.end())
        return NumberState::Open;
    if (std::find(m_regionNumbers.begin(), m_regionNumbers.end(), number) != m_regionNumbers.end())
        return NumberState::Closed;
    // The card's free centre square is never shown on the grid.
    if (m_cardOnGrid && m_groups.size() > 2 && m_groups[2].size() > 2 && m_groups[2][2] == number)
        return NumberState::Unmarked;
    for (const auto &group : m_groups) {
        if (std::find(group.begin(), group.end(), number) != group.end())
            return NumberState::Closed;
    }
    return NumberState::Unmarked;
}

std::string TicketComposition::groupLabelOf(int number) const
{
    // This test also keeps a label off the card's centre number, which state() reports as Unmarked
    // although it is in a group.
    if (state(number) != NumberState::Closed)
        return {};
    if (std::find(m_regionNumbers.begin(), m_regionNumbers.end(), number) != m_regionNumbers.end())
        return m_regionLetter;
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        // The label comes from the group's position and is not stored, so removing a group
        // relabels those after it.
        if (std::find(m_groups[g].begin(), m_groups[g].end(), number) != m_groups[g].end())
            return GetGroupAssignment(int(g));
    }
    return {};
}

std::string TicketComposition::caption(int number) const
{
    std::string text = std::to_string(number);
    if (state(number) != NumberState::Closed)
        return text;
    // A region's numbers keep their own width: "7 T", "40 T".
    if (std::find(m_regionNumbers.begin(), m_regionNumbers.end(), number) != m_regionNumbers.end())
        return text + " " + m_regionLetter;
    // The number always takes two places, so the label starts at the fourth character.
    text.resize(2, ' ');
    // In the first group, 7 becomes "7  A" and 40 becomes "40 A", which keeps the labels in line.
    return text + " " + groupLabelOf(number);
}

// What a click does depends on the number's present state. An unmarked number joins the open group
// and an open one leaves it; neither touches the ways, because the open group has no price until
// it is closed. A closed number breaks up its group if the open group is empty. If numbers are
// already open, the groups stay as they are and the ways are only worked out again.
Messages TicketComposition::cmdNums_Click(int index)
{
    if (index < 0 || index >= kGridNumbers)
        return {};
    // An empty special type, as a cleared ticket has, counts as ordinary, just like "N".
    if (specialType != "N" && !specialType.empty())
        return {"You have selected a pre-programmed special ticket or an order matters wager "
                "You cannot select or unselect numbers."};
    if (ticketType == "D" || ticketType == "P")
        return {"You have attempted to add numbers to a parlay wager.  Once the "
                " parlay wager is selected.  Numbers cannot be selected or unselected."};

    // Buttons count from 0 and grid numbers from 1, so button 79 is number 80.
    const int number = index + 1;
    switch (state(number)) {
    case NumberState::Unmarked:
        // The test comes before the push: with 20 balls drawn per game, the 20th number is
        // accepted and the 21st refused.
        if (int(m_openGroup.size()) >= m_config.ballsDrawnPerGame) {
            const std::string limit = std::to_string(m_config.ballsDrawnPerGame);
            return {"You have selected " + limit + " balls.  You cannot select more than " + limit + "."};
        }
        m_openGroup.push_back(number);
        notifyNumbers();
        return {};
    case NumberState::Open:
        std::erase(m_openGroup, number);
        notifyNumbers();
        return {};
    case NumberState::Closed:
        break;
    }

    if (m_openGroup.empty()) {
        // Taking the group apart: its other numbers become the open group and the later groups
        // move down a label.
        const auto group = std::find_if(m_groups.begin(), m_groups.end(), [number](const Group &g) {
            return std::find(g.begin(), g.end(), number) != g.end();
        });
        // The group is copied before it is erased, because the erase destroys what the iterator
        // points to. A click on 5 in the group 3, 5, 9 leaves 3 and 9 open.
        m_openGroup = *group;
        std::erase(m_openGroup, number);
        m_groups.erase(group);
    }
    ExplodeGroups();
    // ExplodeGroups() stores the number of ways less one, so -1 means that no way is left. The
    // rows then start afresh from the current wager, which also drops prices and types set by
    // hand; otherwise they are rebuilt from the remaining ways.
    if (m_egArrayColCount == -1)
        refresh_GCA();
    else
        Build_GCA();
    DisplayGCA();
    if (!m_groups.empty())
        RollUpOGArray();
    notifyNumbers();
    return {};
}

Messages TicketComposition::cmdGroup_Click()
{
    const int n = int(m_openGroup.size());
    // A group of 16 or more numbers must be alone on its ticket. This test refuses a large group
    // when another was closed before it, and the next one refuses a group of any size after a
    // large one. m_groupState is 1 from the first closed group until the ticket is cleared.
    if (n >= 16 && m_groupState == 1)
        return {"If you already have a group, you cannot add an additional group with more than 15 numbers."};
    if (m_largestGroupSize >= 16 && m_groupState == 1)
        return {"You cannot add a group when there is a group larger than 15 numbers."};
    if (n > m_config.maxNumsInGroup || n < 1)
        return {"cmdGroup_Click: the Current Group Array Zero "
                "Location is set to a number greater than the "
                "Max Numbers allowed in a Group.  Is this "
                " a Special Wager.  Or it is set to zero (i.e. "
                "there are no members in the current group."};
    m_largestGroupSize = std::max(m_largestGroupSize, n);
    // The open group has to be stored before refresh_CGArray() empties it, or an empty group would
    // be added.
    m_groups.push_back(m_openGroup);
    refresh_CGArray();
    recalculate();
    m_groupState = 1;
    notifyNumbers();
    return {};
}

Messages TicketComposition::cmdAllWays_Click()
{
    if (m_openGroup.empty() || m_groupState != 0)
        return {"cmdAllWays_Click: the All Ways button can only be utilized "
                "when at least one number has been selected and the "
                " group button has not been selected."};
    // Each number becomes a group of its own: 4, 9 and 17 give three groups of one number, which
    // the way engine can then combine.
    for (const int number : m_openGroup)
        m_groups.push_back({number});
    refresh_CGArray();
    recalculate();
    m_groupState = 1;
    notifyNumbers();
    return {};
}

void TicketComposition::refresh_CGArray() { m_openGroup.clear(); }

void TicketComposition::refresh_OGArray()
{
    m_groups.clear();
    // state() hides the third number of the third group while this flag is set, so it must go when
    // the card's groups go. Left set, it would hide a number of an ordinary third group.
    m_cardOnGrid = false;
}

void TicketComposition::refresh_GCA()
{
    // Row i stands for i + 1 spots. There is one row more than the largest group needs; the loop
    // stops before it, so it keeps price 0 and an empty type.
    m_gca.assign(std::size_t(m_config.maxNumsInGroup + 1), GcaRow{});
    for (int i = 0; i < m_config.maxNumsInGroup; ++i) {
        GcaRow &row = m_gca[std::size_t(i)];
        row.pricePerWay = m_current.baseUOM;
        row.wagerType = m_current.type;
        row.rowName = m_current.description;
    }
}

// Resets the ticket without telling the listeners, so that generateQuickPick() can clear and
// refill it before anything is shown. ClearTheScreen() is the variant that notifies.
void TicketComposition::clearTicketState()
{
    refresh_CGArray();
    refresh_OGArray();
    // A cleared screen has no combinations; a count left behind would describe ways that are gone.
    m_exploded.clear(m_config.maxNumsInGroup);
    m_egArrayColCount = -1;
    m_rolledEGArrayColCount = -1;
    refresh_GCA();
    layoutAndTotal();
    numOfGames = 1;
    m_gamesCaption = "  Games  " + std::to_string(numOfGames);
    ticketType = "S";
    specialType.clear();
    progressive.clear();
    cardType.clear();
    m_groupState = 0;
    // Replaces the total that layoutAndTotal() has just written, so a cleared ticket shows the
    // station's base price. It therefore has to stay after that call.
    m_currentTicketText = vb::CStr(m_station.baseUOM);
    m_current = m_station;
    m_largestGroupSize = 0;
    m_regionNumbers.clear();
    m_regionLetter.clear();
    quickPickCount = 0;
    quickPickTotal = 0;
    wagerTypeButtonEnabled = true;
    writerBusy = false;
    // Strings of an earlier ticket must not travel with the next one.
    m_strGCArray.clear();
    m_strOGArray.clear();
    m_strEGArray.clear();
}

// The one list of what a draft keeps: each field of the ticket beside its place in the draft, so that
// taking a draft and restoring it can never keep different things.
template <class Composition, class DraftOf, class Copy>
void TicketComposition::eachDraftField(Composition &composition, DraftOf &draft, Copy copy)
{
    // Both sides are template parameters, so one list serves a const composition with a writable
    // draft as well as the reverse. The callable passed in decides the direction of the copy.
    copy(composition.numOfGames, draft.numOfGames);
    copy(composition.ticketType, draft.ticketType);
    copy(composition.m_openGroup, draft.openGroup);
    copy(composition.m_groups, draft.groups);
    copy(composition.m_exploded, draft.exploded);
    copy(composition.m_egArrayColCount, draft.egArrayColCount);
    copy(composition.m_rolledEGArrayColCount, draft.rolledEGArrayColCount);
    copy(composition.m_gca, draft.gca);
    copy(composition.m_largestGrouping, draft.largestGrouping);
    copy(composition.m_largestGroupSize, draft.largestGroupSize);
    copy(composition.m_groupState, draft.groupState);
    copy(composition.m_waysTotal, draft.waysTotal);
    copy(composition.m_layout, draft.layout);
    copy(composition.m_currentTicketText, draft.currentTicketText);
    copy(composition.m_strGCArray, draft.gcArray);
    copy(composition.m_strOGArray, draft.ogArray);
    copy(composition.m_strEGArray, draft.egArray);
}

TicketComposition::Draft TicketComposition::draft() const
{
    Draft draft;
    eachDraftField(*this, draft, [](const auto &field, auto &kept) { kept = field; });
    return draft;
}

void TicketComposition::restore(const Draft &draft)
{
    // The ways, the layout and the amount text come back from the draft as well, so nothing is
    // recalculated here and only the listeners need telling. Fields outside the list, such as
    // m_current and the quick pick counts, keep their present values.
    eachDraftField(*this, draft, [](auto &field, const auto &kept) { field = kept; });
    notifyDisplayed();
    notifyNumbers();
}

void TicketComposition::ClearTheScreen()
{
    clearTicketState();
    notifyDisplayed();
    notifyNumbers();
    notifyCleared();
}

// ---------------------------------------------------------------- the way engine

void TicketComposition::ExplodeGroups()
{
    // The qualified name picks the free function; without it the call would find this member,
    // which takes no arguments.
    composition::ExplodeGroups(m_groups, m_combinations, m_config, m_exploded);
    // Held as the index of the last column: three ways give 2 and none gives -1.
    m_egArrayColCount = m_exploded.count() - 1;
}

void TicketComposition::Build_GCA()
{
    // Reads m_exploded, so ExplodeGroups() has to run first whenever the groups have changed.
    m_waysTotal = composition::Build_GCA(m_gca, m_exploded, m_tables, m_current, m_config, m_largestGroupSize);
}

void TicketComposition::layoutAndTotal()
{
    m_layout = layoutGroupsControl(m_gca, m_tables, m_config.maxNumsInGroup, m_largestGroupSize, m_largestGrouping);
    const double total = GetTotalWagerAmount();
    const bool parlay = ticketType == "P" || ticketType == "D";
    // A total of 5 over 4 games is shown as 20, but on a "P" or "D" ticket it stays 5, whatever
    // the number of games.
    m_currentTicketText = vb::Str(parlay ? total : total * numOfGames);
}

void TicketComposition::DisplayGCA()
{
    layoutAndTotal();
    notifyDisplayed();
}

double TicketComposition::GetTotalWagerAmount() const
{
    return composition::GetTotalWagerAmount(m_gca, m_config.maxNumsInGroup);
}

void TicketComposition::recalculate()
{
    ExplodeGroups();
    Build_GCA();
    DisplayGCA();
}

// ---------------------------------------------------------------- quick picks

Messages TicketComposition::Generate_Quick_Pick(int groups, int count)
{
    Messages messages;
    generateQuickPick(groups, count, messages);
    return messages;
}

// Returns how many numbers were drawn, or 0 when the pick is refused, so that the caller can add
// the result to its own count. A refusal puts its reason into messages, except for a group count
// or size below 1, which is ignored silently. All checks come before the first draw, so a refused
// pick adds no group, though the ticket may have been cleared by then.
int TicketComposition::generateQuickPick(int groups, int count, Messages &messages)
{
    if (groups < 1 || count < 1)
        return 0;
    int total = groups * count;
    // quickPickCount carries the earlier picks of this ticket. With 80 balls and 70 already
    // picked, two groups of 6 would make 82 and are refused.
    if (m_config.numberOfBalls < quickPickCount + total) {
        messages.push_back("You have selected more than " + std::to_string(m_config.numberOfBalls) + " balls. "
                           " You may want to clear the screen and start over.");
        return 0;
    }
    // A group has room for maxNumsInGroup numbers; a larger pick could never be played as a way.
    if (count > m_config.maxNumsInGroup) {
        messages.push_back("You cannot quick pick more than " + std::to_string(m_config.maxNumsInGroup) +
                           " numbers in a group.");
        return 0;
    }
    bool cleared = false;
    if (count >= 16 && !m_groups.empty()) {
        messages.push_back("You have quick picked more than 15 numbers, when you had previously selected "
                           " a group.  The screen will be cleared and the requested Quick Pick will be generated.");
        clearTicketState();
        cleared = true;
        groups = 1; // a group of more than 15 numbers is the only group of its ticket
        // The total has to follow the reduced group count: three groups of 18 become one, and 54
        // numbers become 18.
        total = count;
    }

    // Indexed by the number itself, so slot 0 stays unused. A number that stands in two groups is
    // counted once, which keeps the count of free numbers exact. Numbers of the open group are not
    // marked: they may be drawn, and that group is emptied after the pick.
    std::array<bool, kGridNumbers + 1> taken{};
    int inGroups = 0;
    for (const auto &group : m_groups) {
        for (const int number : group) {
            if (number >= 1 && number <= kGridNumbers && !taken[std::size_t(number)]) {
                taken[std::size_t(number)] = true;
                ++inGroups;
            }
        }
    }
    const int free = kGridNumbers - inGroups;
    if (total > free) {
        // Drawing would never end: refuse before the first number.
        messages.push_back("You cannot quick pick " + std::to_string(total) + " numbers when only " +
                           std::to_string(free) + " numbers are not in a group.");
        // clearTicketState() told no one, and no recalculation follows on this path, so the
        // listeners learn of the cleared ticket here.
        if (cleared) {
            notifyDisplayed();
            notifyNumbers();
            notifyCleared();
        }
        return 0;
    }

    for (int g = 0; g < groups; ++g) {
        Group group;
        group.reserve(std::size_t(count));
        for (int k = 0; k < count; ++k) {
            // Draws again until a free number comes up; the check against free ensures that one is
            // left for every draw. taken also covers the numbers drawn earlier in this pick, so
            // its groups never overlap.
            int number = 0;
            do
                number = uniformBelow(m_random, kGridNumbers) + 1;
            while (taken[std::size_t(number)]);
            taken[std::size_t(number)] = true;
            group.push_back(number);
        }
        m_groups.push_back(std::move(group));
    }
    // Counted only after the draw has succeeded, so refused picks do not use up the limit.
    quickPickCount += total;
    m_largestGroupSize = std::max(m_largestGroupSize, count);
    refresh_CGArray();
    recalculate();
    m_groupState = 1;
    notifyNumbers();
    if (cleared)
        notifyCleared();
    return total;
}

void TicketComposition::Generate_Bingo_Quick_Pick()
{
    if (m_config.maxNumsInGroup < 8)
        subscriptOutOfRange("Generate_Bingo_Quick_Pick"); // the card plays an 8-spot way
    std::vector<Group> card(kCardColumns);
    for (int c = 0; c < kCardColumns; ++c) {
        Group &column = card[std::size_t(c)];
        while (int(column.size()) < kCardRows) {
            // uniformBelow() gives 0 to width - 1, which the base shifts into the column's range.
            // A repeat is dropped and drawn again, so each column must be at least kCardRows wide
            // or the loop would not end. Only the column itself is searched, so two columns stay
            // apart only if their ranges do.
            const int number = uniformBelow(m_random, kCardColumnWidth[c]) + kCardColumnBase[c];
            if (std::find(column.begin(), column.end(), number) == column.end())
                column.push_back(number);
        }
    }
    // The card replaces all groups that were on the ticket; it is not added to them.
    m_groups = std::move(card);
    m_cardOnGrid = true;
    refresh_CGArray();
    // A card has its own lines and price rows, so ExplodeGroups() and the ordinary Build_GCA() are
    // not used for it.
    BuildCardLines(m_groups, m_exploded);
    BuildCardGCA(m_gca, m_config.maxNumsInGroup);
    DisplayGCA();
    // Set by hand because ExplodeGroups(), which normally sets it, did not run. RollUpEGArray()
    // uses it as the upper bound of the columns it sends.
    m_egArrayColCount = kCardPatterns - 1;
    m_groupState = 1;
    notifyNumbers();
}

Messages TicketComposition::quickPickOfCount(int count)
{
    Messages messages;
    const int wanted = count * quickPickGroups;
    // An overrun here clears the whole ticket, which also sets quickPickTotal back to 0. If the
    // pick itself clears the ticket, the total counts the new pick alone, because += evaluates its
    // right side before it reads the left.
    if (quickPickTotal + wanted > m_config.numberOfBalls) {
        messages.push_back("You have quick picked more than " + std::to_string(m_config.numberOfBalls) + " numbers.");
        ClearTheScreen();
    } else {
        // Only numbers actually picked count towards the limit.
        quickPickTotal += generateQuickPick(quickPickGroups, count, messages);
    }
    // The group count holds for one pick, successful or not; the next one starts again with a
    // single group.
    quickPickGroups = 1;
    return messages;
}

// ---------------------------------------------------------------- groups control and pickers

void TicketComposition::cmdWay_Click(int row)
{
    if (row < 0 || row >= m_config.maxNumsInGroup)
        return;
    // Price 0 takes this spot count out of play, and RollUpEGArray() then leaves out its ways. The
    // mark on the next line makes the engine keep the zero when the rows are rebuilt.
    m_gca[std::size_t(row)].pricePerWay = 0;
    m_gca[std::size_t(row)].manualPrice = 1;
    DisplayGCA();
}

// Marks the price as set by hand before it is entered. setRowPrice() does not set the mark itself,
// so without this call a later rebuild could replace the price entered.
void TicketComposition::beginRowPriceEntry(int row)
{
    if (row >= 0 && row < m_config.maxNumsInGroup)
        m_gca[std::size_t(row)].manualPrice = 1;
}

void TicketComposition::setRowPrice(int row, double price)
{
    if (row < 0 || row >= m_config.maxNumsInGroup)
        return;
    m_gca[std::size_t(row)].pricePerWay = price;
    DisplayGCA();
}

void TicketComposition::beginRowWagerTypeChoice(int row)
{
    if (row < 0 || row >= m_config.maxNumsInGroup)
        return;
    // chooseRowWagerType() gets only a caption and applies it to this remembered row, so this call
    // has to come first.
    gcaRow = row;
    m_gca[std::size_t(row)].manualType = 1;
}

std::vector<std::string> TicketComposition::rowWagerTypeCaptions(int spots) const
{
    std::vector<std::string> captions;
    for (const auto &pair : m_tables.info) {
        if ((pair.specialType == "N" || pair.specialType == "P") && pair.spots == spots)
            captions.push_back(wagerButtonCaption(pair.code, pair.description));
    }
    return captions;
}

Messages TicketComposition::chooseRowWagerType(const std::string &caption)
{
    Messages messages;
    // The code is taken from the first two characters, so captions passed in must begin with it,
    // as those from rowWagerTypeCaptions() are meant to.
    const std::string code = caption.substr(0, 2);
    GcaRow &chosenRow = m_gca[std::size_t(gcaRow)];
    const WagerType *type = m_tables.findType(code);
    if (!type) {
        messages.push_back("Combination of Wager type and number of spots "
                           "selected not found in pay table.  The price "
                           "will be set to zero.  The wager type will remain "
                           "unchanged.");
        chosenRow.pricePerWay = 0;
    } else {
        ticketType = type->ticketType;
        specialType = type->specialType;
        progressive = type->progressive;
        // Sets both marks, so the engine keeps the chosen type, name and price when the rows are
        // rebuilt.
        auto apply = [&](GcaRow &row, double price) {
            row.wagerType = code;
            row.pricePerWay = price;
            row.manualPrice = 1;
            row.manualType = 1;
            row.rowName = type->description;
        };
        // A parlay is one wager over the whole ticket: every row takes its type.
        if (type->ticketType != "S") {
            for (int i = 0; i < m_largestGrouping; ++i)
                apply(m_gca[std::size_t(i)], 0);
        }
        // Has to follow the loop, which may also have set the chosen row to 0. After it, only this
        // row of a parlay carries the price.
        apply(chosenRow, type->baseUOM);
    }
    DisplayGCA();
    return messages;
}

std::vector<std::string> TicketComposition::defaultWagerTypeCaptions() const
{
    static const std::array<std::string_view, 7> kNotDefault = {"B", "T", "R", "L", "E", "G", "P"};
    std::vector<std::string> captions;
    for (const auto &type : m_tables.types) {
        const bool special = std::find(kNotDefault.begin(), kNotDefault.end(), type.specialType) != kNotDefault.end();
        if (!special && type.ticketType != "P" && type.ticketType != "L")
            captions.push_back(wagerButtonCaption(type.code, type.description));
    }
    return captions;
}

void TicketComposition::chooseDefaultWagerType(const std::string &caption)
{
    const std::string firstTwo = caption.substr(0, 2);
    for (const auto &type : m_tables.types) {
        // The first match supplies price and name; if nothing matches, both keep their earlier
        // values.
        if (vb::Trim(type.code) == firstTwo) {
            m_current.baseUOM = type.baseUOM;
            m_current.description = type.description;
            break;
        }
    }
    m_current.type = vb::Trim(caption).substr(0, 2);
    for (int i = 0; i < m_largestGrouping; ++i) {
        GcaRow &row = m_gca[std::size_t(i)];
        // A spot count without a pay table for this type gets price 0 and is not played. Row 0
        // asks for 1 spot, row 1 for 2, and so on.
        row.pricePerWay = m_tables.hasPayTable(m_current.type, i + 1) ? m_current.baseUOM : 0;
        row.wagerType = m_current.type;
        row.rowName = m_current.description;
        // Clearing both marks hands the row back to the engine, so a new default overrides what
        // was set by hand.
        row.manualPrice = 0;
        row.manualType = 0;
    }
    DisplayGCA();
}

// ---------------------------------------------------------------- strings

Messages TicketComposition::setRegionWager(const std::string &wagerType, const std::string &rowName,
                                           double pricePerWay, const std::string &regionSpecialType,
                                           const std::string &regionTicketType, const std::vector<int> &numbers)
{
    // Region wagers need a ticket on which no group has been closed and no other region chosen, as
    // both set m_groupState to 1.
    if (m_groupState != 0)
        return {"You must select clear screen before selecting a pre-programmed wager."};
    wagerTypeButtonEnabled = false;
    GcaRow &row = m_gca.front();
    row.wagerType = wagerType;
    row.pricePerWay = pricePerWay;
    row.ways = 1;
    row.rowName = rowName;
    specialType = regionSpecialType;
    if (!regionTicketType.empty())
        ticketType = regionTicketType;
    // A region counts as one way in the first row, however many numbers it has. The row count is
    // therefore 1, and both column counts are 0, the index of a single column. Its numbers are
    // kept apart from m_groups and are not exploded.
    m_largestGrouping = 1;
    m_groupState = 1;
    m_currentTicketText = vb::CStr(pricePerWay);
    m_egArrayColCount = 0;
    m_rolledEGArrayColCount = 0;
    m_regionNumbers = numbers;
    // The special type doubles as the letter that caption() puts after the region's numbers.
    m_regionLetter = regionSpecialType;
    notifyNumbers();
    return {};
}

// Returns an empty text when all rows were written, "-1" when a row's wager type belongs to
// another ticket type, or the type's code when a parlay has fewer than 2 games. After either
// refusal m_strGCArray holds only the rows before the refused one, so callers must check the
// result before using the string.
std::string TicketComposition::RollUpGCAArray()
{
    m_strGCArray.clear();
    for (int i = 0; i < m_largestGrouping; ++i) {
        const GcaRow &row = m_gca[std::size_t(i)];
        if (const WagerType *type = m_tables.findType(row.wagerType)) {
            if (!ticketType.empty() && ticketType != type->ticketType)
                return "-1";
            // With no ticket type set, the first row of a known type decides it, and later rows
            // are measured against that.
            if (ticketType.empty())
                ticketType = type->ticketType;
            if ((ticketType == "P" || ticketType == "D") && numOfGames < 2)
                return type->code;
        }
        // A row of 10 ways at price 2 with type "AB" is written as "10;2;AB;?".
        m_strGCArray += vb::Trim(vb::CStr(row.ways));
        m_strGCArray += ';';
        m_strGCArray += vb::Trim(vb::CStr(row.pricePerWay));
        m_strGCArray += ';';
        m_strGCArray += vb::Trim(row.wagerType);
        m_strGCArray += ";?";
    }
    return {};
}

// Writes each group as its size, its numbers and a closing "?": the groups 3, 17 and 5 give
// "2;3;17;?1;5;?". populateOGArrayInfo() checks the leading size against the numbers when it reads
// the string back.
void TicketComposition::RollUpOGArray()
{
    m_strOGArray.clear();
    for (const auto &group : m_groups) {
        appendInt(m_strOGArray, int(group.size()));
        m_strOGArray += ';';
        for (const int number : group) {
            appendInt(m_strOGArray, number);
            m_strOGArray += ';';
        }
        m_strOGArray += '?';
    }
}

void TicketComposition::RollUpEGArray()
{
    // Computed afresh from the explosion every time, so a sale refused by the server and sent
    // again carries the same ways.
    m_strEGArray.clear();
    // The column count is set by hand for cards and regions, so the smaller of the two bounds
    // keeps the loop within the columns that are really stored.
    const int columns = std::min(m_exploded.count(), m_egArrayColCount + 1);
    int sent = 0;
    for (int c = 0; c < columns; ++c) {
        const int spots = m_exploded.spots(c);
        // Skips ways whose spot count has no row or is not played. Written as "not above 0", the
        // test also skips a price that is not a number.
        if (spots < 1 || spots > int(m_gca.size()) || !(m_gca[std::size_t(spots - 1)].pricePerWay > 0))
            continue;
        // A way of 4 and 9 becomes "2|4|9|?".
        appendInt(m_strEGArray, spots);
        m_strEGArray += '|';
        for (const std::uint8_t number : m_exploded.numbers(c)) {
            appendInt(m_strEGArray, number);
            m_strEGArray += '|';
        }
        m_strEGArray += '?';
        ++sent;
    }
    // Again the count less one, so -1 means that no way was sent.
    m_rolledEGArrayColCount = sent - 1;
}

void TicketComposition::UnrollGCAArray(int rows, const std::string &text)
{
    // Filled aside and moved into m_gca at the end, so a fault halfway leaves the old rows
    // untouched.
    std::vector<GcaRow> unrolled(std::size_t(m_config.maxNumsInGroup + 1));
    const auto pieces = splitLimited(text, '?', rows);
    for (int i = 0; i < rows; ++i) {
        if (i >= int(pieces.size()) || i >= int(unrolled.size()))
            subscriptOutOfRange("UnrollGCAArray");
        const auto fields = splitLimited(pieces[std::size_t(i)], ';', 3);
        if (fields.size() < 3)
            subscriptOutOfRange("UnrollGCAArray");
        GcaRow &row = unrolled[std::size_t(i)];
        row.ways = vb::Val(fields[0]);
        row.pricePerWay = vb::CDbl(platform::Variant(fields[1]));
        // The last piece of a limited split keeps the rest of the text, so the field may read
        // "AB;?"; two characters are enough for the code.
        row.wagerType = fields[2].substr(0, 2);
        row.rowName = m_tables.FindWagerTypeEntry(row.wagerType);
        // Both marks are set, so a rebuild keeps the recalled price and type and does not put
        // today's defaults in their place.
        row.manualPrice = 1;
        row.manualType = 1;
    }
    m_gca = std::move(unrolled);
}

Messages TicketComposition::populateOGArrayInfo()
{
    if (!specialType.empty() && specialType != "N" && specialType != "P" && specialType != "G")
        return {}; // a region ticket's numbers come from its region, not from groups
    // Groups are collected here first, so a fault in the text adds none of them to the ticket and
    // comes back as a message.
    std::vector<Group> read;
    try {
        // One piece more than the groups read, so that the 80th never keeps the final "?".
        const auto rows = splitLimited(m_strOGArray, '?', m_config.numberOfBalls + 1);
        for (const auto &rowText : rows) {
            if (int(read.size()) >= m_config.numberOfBalls || vb::Trim(rowText).empty())
                break;
            // One piece more than the count and a full group, so that the last number of a group
            // of the largest size never keeps the ";" that closes it.
            const auto fields = splitLimited(rowText, ';', m_config.maxNumsInGroup + 2);
            std::vector<int> values;
            // Stops at the empty field behind the closing ";". "2;3;17;" splits into 2, 3, 17 and
            // an empty piece, so values holds three entries and the leading 2 matches 3 - 1.
            for (std::size_t j = 0; j < fields.size() && int(j) <= m_config.maxNumsInGroup && !fields[j].empty(); ++j)
                values.push_back(vb::CInt(platform::Variant(fields[j])));
            // The count must match the numbers, and each must be on the grid.
            if (values.empty() || values[0] != int(values.size()) - 1)
                subscriptOutOfRange("populateOGArrayInfo");
            Group group(values.begin() + 1, values.end());
            for (const int number : group) {
                if (number < 1 || number > kGridNumbers)
                    subscriptOutOfRange("populateOGArrayInfo");
            }
            read.push_back(std::move(group));
        }
        if (m_groups.size() + read.size() > std::size_t(kMaxGroups))
            subscriptOutOfRange("populateOGArrayInfo"); // more groups than there are labels
    } catch (const platform::ComError &error) {
        return {faultMessage(error, "populateOGArrayInfo")};
    }
    // Adds to the groups already on the ticket, so a caller who wants only the recalled ones has
    // to clear it first.
    for (auto &group : read)
        m_groups.push_back(std::move(group));
    return {};
}

Messages TicketComposition::populateGCAInfo()
{
    // Works on a copy: rows without a piece of text keep their values, and a fault leaves m_gca
    // unchanged. Unlike UnrollGCAArray(), it accepts fewer rows than there is room for and leaves
    // the manual marks alone.
    std::vector<GcaRow> rows = m_gca;
    try {
        const auto pieces = splitLimited(m_strGCArray, '?', m_config.numberOfBalls);
        for (int r = 0; r < m_config.maxNumsInGroup && r < int(pieces.size()); ++r) {
            if (vb::Trim(pieces[std::size_t(r)]).empty())
                break;
            const auto fields = splitLimited(pieces[std::size_t(r)], ';', 3);
            if (fields.size() < 3)
                subscriptOutOfRange("populateGCAInfo");
            GcaRow &row = rows[std::size_t(r)];
            row.ways = vb::Val(fields[0]);
            row.pricePerWay = vb::CDbl(platform::Variant(fields[1]));
            // The code without the ";" that closes its field.
            row.wagerType = fields[2].substr(0, fields[2].find(';'));
            row.rowName = m_tables.FindWagerTypeEntry(row.wagerType);
        }
    } catch (const platform::ComError &error) {
        return {faultMessage(error, "populateGCAInfo")};
    }
    m_gca = std::move(rows);
    return {};
}

// Only tells the listeners. populateOGArrayInfo() and populateGCAInfo() read the groups and rows
// in without notifying anyone, so this call belongs after them.
void TicketComposition::LoadRecalledTicket() { notifyNumbers(); }

} // namespace composition
