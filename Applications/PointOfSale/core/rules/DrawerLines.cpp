/*
 * Folds the sums by code into report lines through one table, whose order is the order shown,
 * gathering both closing totals in the same pass.
 */
#include <core/rules/DrawerLines.h>

#include <initializer_list>

namespace core {

namespace {

struct LineCodes {
    const char *name;
    std::initializer_list<const char *> codes;
    bool inNetHandle;
};

const LineCodes kLines[] = {
    {"Write", {"CT"}, true},       {"Replays", {"RT"}, true},     {"Paid", {"PT", "LP"}, false},
    {"Hand Paid", {"HP"}, false},  {"Void", {"VT"}, true},        {"Hand Void", {"HV"}, true},
    {"Quit Race", {"QR"}, true},   {"Coupons", {"CO"}, false},    {"Checks", {"CH"}, false},
    {"Fill In", {"FI"}, false},    {"Fill Out", {"FO"}, false},
};

} // namespace

std::vector<DrawerLine> drawerLines(const std::map<std::string, std::int64_t> &centsByCode)
{
    std::vector<DrawerLine> lines;
    std::int64_t cash = 0;
    std::int64_t netHandle = 0;
    for (const LineCodes &line : kLines) {
        std::int64_t total = 0;
        // A code without a sum counts as zero; a sum whose code is not in the table reaches no
        // line, nor Cash.
        for (const char *code : line.codes)
            if (const auto found = centsByCode.find(code); found != centsByCode.end())
                total += found->second;
        // Nothing is subtracted, so the sums must carry their signs: CT 5000 and PT -2000 give
        // Cash 3000 and Net Handle 5000.
        cash += total;
        if (line.inNetHandle)
            netHandle += total;
        if (total != 0)
            lines.push_back({line.name, total});
    }
    lines.push_back({"Cash", cash});
    lines.push_back({"Net Handle", netHandle});
    return lines;
}

} // namespace core
