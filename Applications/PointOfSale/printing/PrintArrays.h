#pragma once

#include "LabelJob.h"

#include <string>
#include <vector>

// The board every ticket image draws: per number 1 to 80 where its box and text stand on the label
// and the mark printed with it. A number with a mark prints reversed with the mark beside it.
//
// Each print builds its own array (the ticket being sold, a receipt, a copy, a ball draw), so a
// receipt or a draw never disturbs the marks of the ticket the writer is composing.
namespace printing {

struct EltronRecord {
    int BoxLeft = 0;
    int BoxTop = 0;
    int LineWidth = 0;
    int BoxRight = 0;
    int BoxBottom = 0;
    std::string Mark;
};

struct DataMaxRecord {
    int BoxRow = 0;
    int BoxColumn = 0;
    int TextRow = 0;
    int TextColumn = 0;
    std::string Mark;
};

// Record k is number k + 1; the record after the last number stays empty.
using EltronArray = std::vector<EltronRecord>;
using DataMaxArray = std::vector<DataMaxRecord>;

// Ticket grid (used by every EPL2 image).
EltronArray refresh_EltronArray(int numberOfBalls);
// Ticket grid of the DPL ticket, order-matters ticket and copy.
DataMaxArray refresh_DataMaxArray(int numberOfBalls);
// Receipt grid of the DPL receipts and ball draw.
DataMaxArray refresh_DataMaxArraySpecial(int numberOfBalls);

// The groups of an original-group string ("count;n;n;...;?" per group) as marks: each number gets
// its group's label, a number in several groups the last one's. A region ticket marks number 1 with
// its special type alone. A field that is not a number, or a number off the board, ends the marking
// with the writer's error message (" 13 PopulateEltronArray: Type mismatch"); marks written so far
// stay.
Messages PopulateEltronArray(EltronArray &array, const std::string &specialType, const std::string &ogArray,
                             int maxNumsInGroup);
Messages PopulateDataMaxArray(DataMaxArray &array, const std::string &specialType, const std::string &ogArray,
                              int maxNumsInGroup);

// The region of a region ticket (B, T, E, L, R) as marks on the 8 x 10 board. Any other special
// type marks nothing and answers "Not aware of select ticket type ...".
Messages PopulateEltronArraySpecial(EltronArray &array, const std::string &specialType);
Messages PopulateDataMaxArraySpecial(DataMaxArray &array, const std::string &specialType);

// The numbers of a group in the order they were marked (row `group` of an original-group string).
std::vector<int> groupNumbers(const std::string &ogArray, int group);
// Index of the ticket's last group (-1 without any): above 25 the labels have two letters.
int lastGroupIndex(const std::string &ogArray);

} // namespace printing
