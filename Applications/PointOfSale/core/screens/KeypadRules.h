#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// The keypad's modes: the value a caller puts in g_dblCalcMode before it shows the keypad.
// 0 to 14 price the groups control row of that number.
inline constexpr int kModeLastGcaRow = 14;
inline constexpr int kModeNumberOfGames = 15;
inline constexpr int kModeQuickPickGroups = 16;
inline constexpr int kModeQuickPick = 17;
inline constexpr int kModeReplay = 18;
inline constexpr int kModeRecall = 19;
inline constexpr int kModeVoid = 20;
inline constexpr int kModeCustomerId = 21;
inline constexpr int kModeRecallSaved = 22;
inline constexpr int kModeAmountForRows = 23;
inline constexpr int kModeBallDraw = 24;
inline constexpr int kModeFirstGame = 25;
inline constexpr int kModeLastGame = 26;
inline constexpr int kModeCoupon = 27;
inline constexpr int kModeFillIn = 28;
inline constexpr int kModeTicketCopy = 29;
inline constexpr int kModePay = 30;
inline constexpr int kModeHandPayAmount = 31;
inline constexpr int kModeQuickPickOneGroup = 32;
inline constexpr int kModeSpecialPrice = 33;
inline constexpr int kModeAuthorize = 34;
inline constexpr int kModeCheck = 35;
inline constexpr int kModeAutoDrawGames = 36;
inline constexpr int kModeFillOut = 37;
inline constexpr int kModeNoReadBall = 38;
inline constexpr int kModeWriterCoupon = 39;

// The bar-code scanner ends its data with "-", which means Enter and never reaches the entry.
inline constexpr int kScannerTerminator = 45;
// A range of ball draws prints no more than this many, however wide the range.
inline constexpr int kMaxBallDrawsPerRange = 20;

// The mode as a whole number; -1 for a value that is not one (no mode acts on it).
int keypadMode(double calcMode);

// Why Enter refused an entry: the box's text, and whether the entry is emptied for a new try.
struct KeypadRefusal {
    std::string message;
    bool clearInput;
    friend bool operator==(const KeypadRefusal &, const KeypadRefusal &) = default;
};
using KeypadCheck = std::optional<KeypadRefusal>; // empty: accepted

// The check every Enter makes first, by the kind of entry the mode takes (ticket number,
// an optional number, a number).
KeypadCheck checkEntry(double calcMode, const std::string &input);
// A ticket number: the 4-digit terminal, one blank, the sequence number.
KeypadCheck checkTicketNumber(const std::string &input);

// The floor of an entry's leading number when it fits a 16-bit integer; the games, groups, game
// numbers and counts the writer and the console keep are 16-bit.
std::optional<std::int16_t> wholePart(std::string_view text);
// Rounded to the even neighbour on a half, when it fits.
std::optional<std::int16_t> roundedInteger(double value);
std::optional<std::int32_t> roundedLong(double value);
// The refusal of a number too large for the value it is meant for.
KeypadRefusal numberOutOfRange(const std::string &input, long long lowest, long long highest);
KeypadRefusal integerOutOfRange(const std::string &input);

KeypadCheck checkNumberOfGames(int games, int maxGamesOnTicket);
KeypadCheck checkQuickPickCount(int count, int maxNumsInGroup);
KeypadCheck checkAutoDrawGames(const std::string &input);
// A ball typed for a blower position the blower could not read: not one the blower already
// reported at positions 1 to 20 (entries 0 to 19), and on the board.
KeypadCheck checkNoReadBall(const std::string &input, const std::array<int, 21> &blowerBalls, int noReadPosition,
                            int numberOfBalls);

// The games a range prints, first to last, at most kMaxBallDrawsPerRange of them.
std::vector<int> ballDrawRange(int firstGame, int lastGame);

// The prompt of a mode that keeps the keypad up for ticket after ticket; empty for other modes.
std::string repeatedEntryPrompt(int mode);

} // namespace core
