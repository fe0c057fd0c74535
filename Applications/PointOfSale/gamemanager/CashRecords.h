#pragma once

#include <string>
#include <vector>

// The cash records a game manager charges to a writer (coupons, checks, fills, hand pays and hand
// voids) without the dialogs: the writer list, the checks before the keypad opens, the calls to the
// ticket transaction server under the acting manager, and what each result means to the manager.
namespace gamemanager {

inline constexpr const char *kAmountNotPositive = "The amount must be greater than zero.";
inline constexpr const char *kWriterNotNumeric = "Writer id must be numeric.  Please select from drop down list.";

// A writer id as the manager typed or picked it: a whole number, nothing else (no sign, point or
// exponent, which the server would read differently from the list).
bool isWholeNumber(const std::string &text);
std::string writerNotFound(const std::string &trimmedId);

// The message of a coupon, check or fill result. Only "0" is success; an answer the table does not
// know is taken for the failed insert, so nothing unwritten passes for written.
std::string cashResultMessage(const std::string &result, const std::string &success);
bool cashSucceeded(const std::string &result);

// The message of a hand pay or hand void result; success is the server's "date|time".
std::string handResultMessage(const std::string &result, const std::string &success);
bool handSucceeded(const std::string &result);

struct WriterEntry {
    std::string logId;
    std::string userName;
};

class CashRecords {
public:
    // The writers of the location in log id order, ids trimmed. Raises the query's errors.
    std::vector<WriterEntry> Writers();
    // Exactly one writer row of the location has this whole-number id.
    bool WriterExists(const std::string &trimmedId);

    // The server's answers, unmapped. The amount goes as its text form, signed as the caller says.
    std::string WriteAdjustment(double signedAmount, const std::string &code, const std::string &writerId);
    std::string WriteCheck(double amount, const std::string &writerId);
    std::string WriteHandTicket(const std::string &writerId, const std::string &amountText, const std::string &kind);
};

} // namespace gamemanager
