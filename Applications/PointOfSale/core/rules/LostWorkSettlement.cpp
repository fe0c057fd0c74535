// The witness's settling of what a database lost: the restore command's writing back of the lost
// voids, games and payments and its moving of the numbering, the open game and the day.
#include "DayFilesWitness.h"
#include "SiteClock.h"

#include <core/data/ADOUtility.h>
#include <core/data/DatabaseConnection.h>
#include <core/SYSGetComputerName.h>
#include <core/rules/GameLock.h>
#include <vb/Conversions.h>

#include <component/CreateObject.h>
#include <component/ObjectContext.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

namespace core {

using namespace witness;

namespace {

std::int64_t gameAfter(std::int64_t game, std::int64_t gameRange)
{
    const std::int64_t next = game + 1;
    return gameRange + 1 > 0 && next % (gameRange + 1) == 0 ? next + 1 : next;
}

// Moves the table's numbering to its highest printed number, and records the numbers the database
// never held as a block of the restore: they were printed, so no day end names them unused.
void moveNumbering(DatabaseConnection &connection, const NumberedTable &numbered, const DayFilesAndDatabase &found,
                   std::vector<std::string> &manager)
{
    const std::int64_t printed = found.printed.*numbered.printed;
    const std::int64_t held = found.*numbered.numbered;
    if (printed <= held)
        return;
    if (connection.dialect() == Dialect::PostgreSQL) {
        connection.query("select setval(pg_get_serial_sequence(?, 'seqnumber'), ?)",
                         {numbered.table, static_cast<long long>(printed)});
    } else if (connection.execute("update sqlite_sequence set seq = ? where name = ?",
                                  {static_cast<long long>(printed), numbered.table})
               == 0) {
        connection.execute("insert into sqlite_sequence (name, seq) values (?, ?)",
                           {numbered.table, static_cast<long long>(printed)});
    }
    connection.execute("insert into keno_ticket_number_block (NumberedTable, FirstNumber, Numbers, GameLocation, "
                       "ReservedBy, T_stamp, DayEnded) values (?, ?, ?, ?, ?, ?, ?)",
                       {numbered.table, static_cast<long long>(held + 1), static_cast<long long>(printed - held),
                        found.location, std::string(kRestoredNumbersBy) + " on " + GetMachineName(),
                        siteStamp().dateTime(), static_cast<long long>(found.databaseDay)});
    manager.push_back("The " + std::string(numbered.what) + " numbers " + std::to_string(held + 1) + " to " +
                      std::to_string(printed) + " may have been printed before the restore; the next " +
                      numbered.what + " is numbered " + std::to_string(printed + 1) + ".");
}

bool hasRow(DatabaseConnection &connection, const char *table, const std::string &number)
{
    return integerOr0(connection.query(std::string("select count(*) from ") + table + " where SeqNumber = ?",
                                       {static_cast<long long>(std::stoll(number))})
                          .field(std::size_t{0}))
        > 0;
}

// The absolute number of a game a line prints by its displayed number (a payment's and a void's
// line print the open game so): the one of that display nearest the game given.
std::int64_t absoluteGame(std::int64_t printed, std::int64_t near, std::int64_t range)
{
    const std::int64_t modulus = range + 1;
    if (modulus <= 1 || printed >= modulus)
        return printed;
    std::int64_t game = near - near % modulus + printed;
    if (game > near + modulus / 2)
        game -= modulus;
    else if (game < near - modulus / 2)
        game += modulus;
    return std::max(game, printed);
}

std::int64_t displayedGame(std::int64_t game, std::int64_t range)
{
    return range + 1 > 0 ? game % (range + 1) : game;
}

platform::Variant numberOrNull(const std::string &digits)
{
    return digits.empty() ? platform::Variant() : platform::Variant(static_cast<long long>(std::stoll(digits)));
}

// Writes again, from its line, the log row of a lost payment or void: the ticket's station, the
// writer, the moment and the amount the line shows, the game it was made in, and the location's
// shift. False, and nothing written, when the database holds no ticket of the line's number: the
// row has no station to name then.
bool writeLostMoneyRow(DatabaseConnection &connection, const DayFilesAndDatabase &found, const PrintedLine &line)
{
    const long long sequence = std::stoll(line.ticket);
    const platform::Recordset ticket = connection.query(
        "select TerminalNum from keno_parent where GameLocation = ? and SeqNumber = ?", {found.location, sequence});
    if (ticket.rows().empty())
        return false;
    const platform::Recordset config =
        connection.query("select GameRange from keno_game_config where GameLocation = ?", {found.location});
    const std::int64_t range = config.rows().empty() ? 0 : integerOr0(config.field(std::size_t{0}));
    const platform::Recordset shift =
        connection.query("select Shift from keno_shift where GameLocation = ?", {found.location});
    const std::int64_t game =
        absoluteGame(line.game.empty() ? found.highestGame : std::stoll(line.game), found.highestGame, range);
    // Money out: the row holds it negative, as the call wrote it.
    const double amount = -static_cast<double>(centsOf(line.amount)) / 100.0;
    const platform::VariantList values{ticket.field(std::size_t{0}),
                                       sequence,
                                       rowDate(line),
                                       static_cast<long long>(displayedGame(game, range)),
                                       static_cast<long long>(game),
                                       line.code,
                                       found.location,
                                       line.time,
                                       amount,
                                       numberOrNull(line.logId),
                                       shift.rows().empty() ? platform::Variant() : shift.field(std::size_t{0})};
    if (line.code == "PT") {
        platform::VariantList payment = values;
        payment.emplace_back(std::string(line.notes.find("Late Pay") != std::string::npos ? "Y" : "N"));
        payment.emplace_back(line.notes);
        connection.execute("insert into keno_trans_log (TerminalNum, SeqNumber, T_stamp_date, GameNumber, absGameNumber, "
                           "Trans_Type, GameLocation, t_stamp_time, amount, logid, shift, latepay, notes) "
                           "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                           payment);
    } else {
        connection.execute("insert into keno_trans_log (TerminalNum, SeqNumber, T_stamp_date, GameNumber, absGameNumber, "
                           "Trans_Type, GameLocation, t_stamp_time, amount, logid, shift) "
                           "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                           values);
    }
    return true;
}

// A game the day's files show closed that the database lost the close, the draw or the
// verification of, with the lines that show them.
struct LostGame {
    std::int64_t game = 0; // absolute, as the close's and the verification's lines print it
    long long day = 0;
    std::optional<PrintedLine> close;
    std::optional<PrintedLine> opening; // of the game after it
    std::optional<PrintedLine> verification;
    std::vector<PrintedLine> ballLines;      // in the order printed
    std::map<int, std::string> ballsByPlace; // the draw as the file shows it last (an edit's ball in its place)
};

// The games whose close or verification the database lost, in the order played, each with its
// lines from the location's day's files.
std::vector<LostGame> lostGames(const DayFilesAndDatabase &found, std::int64_t range)
{
    std::map<std::int64_t, LostGame> games;
    for (const LostLine &lost : found.lost)
        if (namesGameRow(lost.line.code) && !lost.line.game.empty()) {
            LostGame &game = games[std::stoll(lost.line.game)];
            game.game = std::stoll(lost.line.game);
            game.day = lost.day;
        }
    if (games.empty())
        return {};
    const std::vector<DayLine> lines = linesSince(found);
    for (auto &[number, game] : games) {
        const std::string absolute = std::to_string(number);
        const std::string displayed = std::to_string(displayedGame(number, range));
        const std::string next = std::to_string(gameAfter(number, range));
        // The game's balls are the lines after its close, up to the next close.
        bool afterClose = false;
        for (const DayLine &each : lines) {
            const PrintedLine &line = each.line;
            if (line.code == "CG") {
                afterClose = line.game == absolute;
                if (afterClose) {
                    game.close = line;
                    game.ballLines.clear();
                    game.ballsByPlace.clear();
                }
            } else if (line.code == "OG" && line.game == next) {
                game.opening = line;
            } else if (line.code == "VG" && line.game == absolute) {
                game.verification = line;
            } else if (afterClose && (line.code == "NR" || line.code == "EB") &&
                       (line.game == displayed || line.game == absolute)) {
                game.ballLines.push_back(line);
                if (const auto ball = placedBall(line))
                    game.ballsByPlace[ball->first] = ball->second;
            }
        }
    }
    std::vector<LostGame> ordered;
    for (auto &[number, game] : games)
        ordered.push_back(std::move(game));
    return ordered;
}

// The game's draw as the file shows it, as keno_ball_draw keeps it ("7,19,33,..."), when the file
// shows it whole: a ball in each place up to the location's balls drawn a game.
std::optional<std::string> wholeDraw(const LostGame &game, std::int64_t ballsPerGame)
{
    std::string draw;
    for (std::int64_t place = 1; place <= ballsPerGame; ++place) {
        const auto ball = game.ballsByPlace.find(static_cast<int>(place));
        if (ball == game.ballsByPlace.end())
            return std::nullopt;
        draw += (draw.empty() ? "" : ",") + ball->second;
    }
    if (game.ballsByPlace.size() != static_cast<std::size_t>(ballsPerGame))
        return std::nullopt;
    return draw;
}

// Writes the lost game's close, draw and the next game's opening again from the file's lines, and
// verifies the game on the file's balls with the pay calculation the console runs, in one
// transaction: the game is never drawn again, and its tickets are judged on the balls the day's
// file shows drawn. Answers the manager's line; none, and nothing changed, when the file does not
// show the game's draw whole (its tickets are then settled by hand). A calculation that fails
// raises ComError with nothing changed.
std::optional<std::string> restoreLostGame(const std::string &location, const LostGame &lost)
{
    std::optional<std::string> told;
    platform::runInContext(platform::TransactionAttribute::Required, [&] {
        ADOUtility ado(Deliverable::Winreckon);
        const auto run = [&](const std::string &sql, const platform::VariantList &params) {
            if (ado.ExecuteSQL(sql, params))
                throw platform::ComError(ado.LastErrorNumber(), "kenosetup", ado.LastErrorDescription());
        };
        const auto held = [&](const std::string &sql, const platform::VariantList &params) {
            return integerOr0(ado.OpenClientRecordSet(sql, params).field(std::size_t{0})) > 0;
        };
        const platform::Recordset config = ado.OpenClientRecordSet(
            "select GameRange, BallsDrawnPerGame, Inkrolling from keno_game_config where GameLocation = ?", {location});
        const std::int64_t range = integerOr0(config.field(std::size_t{0}));
        // Twenty where the location names no other number: the boards know a draw as twenty balls.
        const std::int64_t ballsPerGame =
            integerOr0(config.field(std::size_t{1})) > 0 ? integerOr0(config.field(std::size_t{1})) : 20;
        const std::string inkrolling =
            config.field(std::size_t{2}).isNull() ? std::string() : vb::Trim(config.field(std::size_t{2}).text());
        const platform::Recordset shiftRow =
            ado.OpenClientRecordSet("select Shift from keno_shift where GameLocation = ?", {location});
        const platform::Variant shift = shiftRow.rows().empty() ? platform::Variant() : shiftRow.field(std::size_t{0});
        const long long game = lost.game;
        const long long displayed = displayedGame(game, range);
        const long long next = gameAfter(game, range);
        const std::optional<std::string> draw = wholeDraw(lost, ballsPerGame);
        const bool closeHeld =
            held("select count(*) from keno_trans_log where GameLocation = ? and Trans_Type = 'CG' and absGameNumber = ?",
                 {location, game});
        if (!draw && (!closeHeld || !lost.ballLines.empty()))
            return platform::Variant();
        const auto gameRow = [&](const std::string &code, const PrintedLine &line) {
            run("insert into keno_trans_log (TerminalNum, SeqNumber, GameNumber, absGameNumber, t_stamp_date, t_stamp_time, "
                "Trans_Type, GameLocation, Shift, logid, notes) values (?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {numberOrNull(line.terminal), code == "OG" ? displayedGame(next, range) : displayed,
                 code == "OG" ? next : game, rowDate(line), line.time, code, location, shift, numberOrNull(line.logId),
                 line.notes});
        };
        if (draw) {
            const std::string closed = lost.close ? rowDate(*lost.close) + " " + lost.close->time : siteStamp().dateTime();
            if (held("select count(*) from keno_ball_draw where GameLocation = ? and absGameNumber = ?", {location, game}))
                run("update keno_ball_draw set GameStatus = 'C', BallDrawString = ?, t_stamp_finish = coalesce(t_stamp_finish, ?) "
                    "where GameLocation = ? and absGameNumber = ?",
                    {*draw, closed, location, game});
            else
                run("insert into keno_ball_draw (GameNumber, absGameNumber, TerminalNum, GameLocation, t_stamp_finish, "
                    "BallDrawString, GameStatus) values (?, ?, ?, ?, ?, ?, 'C')",
                    {displayed, game, lost.close ? numberOrNull(lost.close->terminal) : platform::Variant(), location,
                     closed, *draw});
            if (!closeHeld && lost.close)
                gameRow("CG", *lost.close);
            // The balls' rows are the file's lines: those the database kept are the same lines'.
            run("delete from keno_trans_log where GameLocation = ? and Trans_Type in ('NR', 'EB') and absGameNumber = ?",
                {location, game});
            for (const PrintedLine &ball : lost.ballLines)
                gameRow(ball.code, ball);
        }
        if (!held("select count(*) from keno_ball_draw where GameLocation = ? and absGameNumber = ?", {location, next})) {
            run("insert into keno_ball_draw (GameNumber, absGameNumber, TerminalNum, GameLocation, t_stamp_start, "
                "GameStatus) values (?, ?, ?, ?, ?, 'O')",
                {displayedGame(next, range), next,
                 lost.opening ? numberOrNull(lost.opening->terminal) : platform::Variant(), location,
                 lost.opening ? rowDate(*lost.opening) + " " + lost.opening->time : siteStamp().dateTime()});
            if (lost.opening &&
                !held("select count(*) from keno_trans_log where GameLocation = ? and Trans_Type = 'OG' and "
                      "absGameNumber = ?",
                      {location, next}))
                gameRow("OG", *lost.opening);
        }
        // The console goes on with the next game, as after its own verification.
        run("update KENO_BDRAWPARAM2 set intGameNumber = ?, intBallCount = 0, strBallDrawString = '', fEdit = 0, "
            "fReset = 0 where gamelocation = ? and (intGameNumber is null or intGameNumber <= ?)",
            {next, location, game});
        const std::string at = lost.close ? " at " + lost.close->time + " (day " + std::to_string(lost.day) + ")" : "";
        std::string balls;
        for (const auto &[place, ball] : lost.ballsByPlace)
            balls += (balls.empty() ? "" : ", ") + ball;
        if (!held("select count(*) from keno_trans_log where GameLocation = ? and Trans_Type in ('VG', 'EV') and "
                  "(absGameNumber = ? or GameNumber = ?)",
                  {location, game, game})) {
            const PrintedLine &by = lost.verification ? *lost.verification : *lost.close;
            // The calculation verifies the game before the open one: with another open, it would
            // judge another game's tickets on this game's balls.
            const platform::Recordset open = ado.OpenClientRecordSet(
                "select absGameNumber from keno_ball_draw where GameLocation = ? and GameStatus = 'O'", {location});
            if (open.rows().size() != 1 || integerOr0(open.field(std::size_t{0})) != next)
                throw platform::ComError(kDatabaseOlderThanDayFiles, "kenosetup",
                                         "Game " + std::to_string(game) + " of location " + location +
                                             " is not verified: the database's open game is not game " +
                                             std::to_string(next) + ", the one after it. Nothing of it was changed.");
            try {
                const std::string answer = vb::Trim(vb::CStr(platform::CreateObject("Winreckon.clsWinreckon")
                                                                  ->call("CalculateTickets",
                                                                         {location, by.terminal, by.logId, std::string(),
                                                                          static_cast<int>(range), inkrolling})));
                if (answer != "0")
                    throw platform::ComError(static_cast<long>(vb::Val(answer)), "clsWinreckon.CalculateTickets",
                                             "the calculation answered " + answer);
            } catch (const platform::ComError &error) {
                throw platform::ComError(error.number(), "kenosetup",
                                         "Game " + std::to_string(game) + " of location " + location +
                                             ", whose close, draw or verification the database lost, could not be "
                                             "verified on its balls from the day's file (" + error.description() +
                                             "): nothing of it was changed. Settle the cause and run the command again.");
            }
        }
        told = draw && !closeHeld
                   ? "Game " + std::to_string(game) + " was closed" + at + " and drawn on " + balls +
                         "; the database had lost its close and draw: they are written again from the day's file and "
                         "the game is verified on those balls, never drawn again. Game " + std::to_string(next) +
                         " is open."
                   : "Game " + std::to_string(game) +
                         " was verified before the restore; the database had lost its verification: the game is "
                         "verified again on its balls as the day's file shows them.";
        return platform::Variant();
    });
    return told;
}

// Each lost game restored and verified in the order played, each in a transaction of its own (the
// calculation verifies the game before the open one). The first whose draw the file does not show
// whole ends the run: the games after it are named for the manager instead, and the open game is
// numbered past them. Answers whether any game was restored.
bool restoreLostGames(DatabaseConnection &connection, const DayFilesAndDatabase &found,
                      std::vector<std::string> &manager)
{
    const platform::Recordset config =
        connection.query("select GameRange from keno_game_config where GameLocation = ?", {found.location});
    const std::int64_t range = config.rows().empty() ? 0 : integerOr0(config.field(std::size_t{0}));
    bool restored = false;
    for (const LostGame &game : lostGames(found, range)) {
        if (!game.close && !game.verification)
            break;
        const std::optional<std::string> told = restoreLostGame(found.location, game);
        if (!told)
            break;
        manager.push_back(*told);
        restored = true;
    }
    return restored;
}

// What left the drawers in the payments and voids the database lost, in cents: written again in
// their rows, and missing from the rows where a ticket was not on file to write one for.
struct LostMoney {
    std::int64_t paidOut = 0;
    std::int64_t refunded = 0;
    std::int64_t paidOutMissing = 0;
    std::int64_t refundedMissing = 0;
};

std::string lostLineKey(long long day, const PrintedLine &line)
{
    return std::to_string(day) + ' ' + line.code + ' ' + line.ticket + ' ' + line.game + ' ' + line.time;
}

std::set<std::string> lostLineKeys(const DayFilesAndDatabase &found)
{
    std::set<std::string> lost;
    for (const LostLine &each : found.lost)
        lost.insert(lostLineKey(each.day, each.line));
    return lost;
}

std::string atText(const DayLine &each)
{
    return " at " + each.line.time + " (day " + std::to_string(each.day) + ")";
}

// Each void the database lost: its ticket marked voided and its row written again from its line, so
// that a lost game written back after it neither judges the ticket nor pays it, and nothing is
// refunded on it again.
void settleLostVoids(DatabaseConnection &connection, const DayFilesAndDatabase &found, LostMoney &money,
                     std::vector<std::string> &manager)
{
    const std::set<std::string> lost = lostLineKeys(found);
    for (const DayLine &each : linesSince(found)) {
        const PrintedLine &line = each.line;
        if ((line.code != "VT" && line.code != "QR") || line.ticket.empty() ||
            !lost.contains(lostLineKey(each.day, line)))
            continue;
        // A void of a ticket in progress pays its winnings first (its PT line), in the same call:
        // the void is the later line and the ticket ends voided, its prevstatus the one before the
        // void. A void takes only an unsettled ticket, so a ticket held paid here was marked so by
        // that PT line written back before.
        connection.execute("update keno_parent set prevstatus = case when status = 'P' then prevstatus else status "
                           "end, status = 'V' where GameLocation = ? and SeqNumber = ? and (status is null or "
                           "status = 'P')",
                           {found.location, static_cast<long long>(std::stoll(line.ticket))});
        const std::string refund = dollarsOf(centsOf(line.amount));
        if (writeLostMoneyRow(connection, found, line)) {
            money.refunded += centsOf(line.amount);
            manager.push_back("Ticket " + line.ticket + " was voided" + atText(each) + ", " + refund +
                              " refunded; the database had lost the void: its row is written again from the "
                              "day's file and the ticket is voided: refund nothing on it again.");
        } else {
            money.refundedMissing += centsOf(line.amount);
            manager.push_back("Ticket " + line.ticket + " was voided" + atText(each) + ", " + refund +
                              " refunded; the database had lost the void and now holds the ticket voided, "
                              "without the refund's row: refund nothing on it again.");
        }
    }
}

// Each ticket a day's file shows sold, saved or paid that the database does not hold so, for the
// manager; a ticket shown paid is marked paid, so that it is not paid again without the manager,
// and a lost payment's row is written again. Each lost game is named with its balls.
void listLostTickets(DatabaseConnection &connection, const DayFilesAndDatabase &found, LostMoney &money,
                     std::vector<std::string> &manager)
{
    std::set<std::string> told;
    const std::set<std::string> lost = lostLineKeys(found);
    const std::vector<DayLine> lines = linesSince(found);
    for (const DayLine &each : lines) {
        const PrintedLine &line = each.line;
        const bool isLost = lost.contains(lostLineKey(each.day, line));
        const std::string at = atText(each);
        if (line.code == "CG" && isLost) {
            const std::vector<std::string> balls = ballsOf(lines, line.game);
            std::string drawn;
            for (const std::string &ball : balls)
                drawn += (drawn.empty() ? "" : ", ") + ball;
            manager.push_back("Game " + line.game + " was closed" + at +
                              (drawn.empty() ? std::string() : " and drawn on " + drawn) +
                              "; the database had lost its close and draw: the game is not drawn again, and its "
                              "tickets are settled from the day's file.");
        }
        if (line.ticket.empty())
            continue;
        if ((line.code == "CT" || line.code == "RT") && !hasRow(connection, "keno_parent", line.ticket)) {
            if (told.insert("T" + line.ticket).second)
                manager.push_back("Ticket " + line.ticket + " was sold" + at + " for " + line.amount +
                                  " and is not on file: settle its paper by hand.");
        } else if (line.code == "ST" && !hasRow(connection, "keno_parent_saved", line.ticket)) {
            if (told.insert("S" + line.ticket).second)
                manager.push_back("Saved ticket " + line.ticket + " was saved" + at + " and is not on file.");
        } else if (line.code == "PT") {
            const long changed = connection.execute(
                "update keno_parent set prevstatus = status, status = 'P' where GameLocation = ? and SeqNumber = ? "
                "and (status is null or status in ('F', 'G'))",
                {found.location, static_cast<long long>(std::stoll(line.ticket))});
            const std::string paid = dollarsOf(centsOf(line.amount)); // money out prints in brackets
            const bool rowWritten = isLost && writeLostMoneyRow(connection, found, line);
            if (rowWritten)
                money.paidOut += centsOf(line.amount);
            else if (isLost)
                money.paidOutMissing += centsOf(line.amount);
            if (rowWritten)
                manager.push_back("Ticket " + line.ticket + " was paid " + paid + at +
                                  "; the database had lost the payment: its row is written again from the day's "
                                  "file and the ticket is paid: pay nothing on it again.");
            else if (changed > 0 || isLost)
                manager.push_back("Ticket " + line.ticket + " was paid " + paid + at +
                                  "; the database had lost the payment and now holds the ticket paid, without the "
                                  "payment's row: pay nothing on it again.");
            if (rowWritten && line.notes.find("Last Ball Bonus") != std::string::npos)
                manager.push_back("Ticket " + line.ticket + "'s payment" + at + " included a last ball bonus (\"" +
                                  line.notes + "\") whose row is not written again: count it against the day's file.");
        }
    }
}

// The manager's figures for the drawers: what the lost payments and voids took from them, and what
// of it their rows still miss.
void tellLostMoney(const LostMoney &money, std::vector<std::string> &manager)
{
    const std::int64_t paidOut = money.paidOut + money.paidOutMissing;
    const std::int64_t refunded = money.refunded + money.refundedMissing;
    if (paidOut > 0 || refunded > 0)
        manager.push_back("The drawers paid out " + dollarsOf(paidOut) + " and refunded " + dollarsOf(refunded) +
                          " in the payments and voids the database had lost; their rows written again hold " +
                          dollarsOf(money.paidOut) + " paid out and " + dollarsOf(money.refunded) + " refunded.");
    if (money.paidOutMissing > 0 || money.refundedMissing > 0)
        manager.push_back("The drawers' rows miss " + dollarsOf(money.paidOutMissing) + " paid out and " +
                          dollarsOf(money.refundedMissing) +
                          " refunded by the payments and voids above whose rows could not be written again (their "
                          "tickets are not on file): count the drawers against the day's file.");
}

// Runs the work in one transaction on the connection, holding the location's calls out on
// PostgreSQL; rolled back, and the failure raised, when it fails.
template <class Work> void inLocationTransaction(DatabaseConnection &connection, const std::string &location, Work &&work)
{
    connection.execute(connection.dialect() == Dialect::PostgreSQL ? "BEGIN" : "BEGIN IMMEDIATE");
    try {
        if (connection.dialect() == Dialect::PostgreSQL) {
            const BoundStatement lock = boundaryLock(location);
            connection.query(lock.text, lock.params);
        }
        work();
        connection.execute("COMMIT");
    } catch (...) {
        try {
            connection.execute("ROLLBACK");
        } catch (...) {
            // The first failure is the one to tell; a connection whose rollback failed is dropped.
        }
        throw;
    }
}

// The location's open game, where its number was drawn before the restore, is numbered past every
// game the files show; its tickets, sold for the game the files show drawn, are listed.
void moveOpenGame(DatabaseConnection &connection, const DayFilesAndDatabase &found, std::vector<std::string> &manager)
{
    const platform::Recordset config =
        connection.query("select GameRange from keno_game_config where GameLocation = ?", {found.location});
    const std::int64_t range = config.rows().empty() ? 0 : integerOr0(config.field(std::size_t{0}));
    const platform::Recordset open = connection.query(
        "select absGameNumber from keno_ball_draw where GameLocation = ? and GameStatus = 'O' and absGameNumber <= ?",
        {found.location, static_cast<long long>(found.printed.highestGame)});
    for (const auto &row : open.rows()) {
        const std::int64_t old = integerOr0(row.at(0));
        const std::int64_t next = gameAfter(std::max(found.printed.highestGame, found.highestGame), range);
        const long long displayed = range + 1 > 0 ? next % (range + 1) : next;
        connection.execute("update keno_ball_draw set absGameNumber = ?, GameNumber = ? where GameLocation = ? "
                           "and absGameNumber = ?",
                           {static_cast<long long>(next), displayed, found.location, static_cast<long long>(old)});
        connection.execute("update KENO_BDRAWPARAM2 set intGameNumber = ? where gamelocation = ? and intGameNumber = ?",
                           {static_cast<long long>(next), found.location, static_cast<long long>(old)});
        manager.push_back("Game " + std::to_string(old) + " was drawn before the restore; the open game is numbered " +
                          std::to_string(next) + ".");
    }
    const platform::Recordset unsettled = connection.query(
        "select SeqNumber, absGameNumber from keno_parent where GameLocation = ? and (status is null or status = 'G') "
        "and absGameNumber <= ? order by SeqNumber",
        {found.location, static_cast<long long>(found.printed.highestGame)});
    for (const auto &row : unsettled.rows())
        manager.push_back("Ticket " + std::to_string(integerOr0(row.at(0))) + " plays game " +
                          std::to_string(integerOr0(row.at(1))) +
                          ", drawn before the restore: the database will not settle it; settle it by hand from "
                          "the day's file.");
}

} // namespace

std::vector<std::string> settleRestoredDatabase(DatabaseConnection &connection, const std::string &location)
{
    // What the database lost is read once, before anything is written back: a game written back
    // holds rows below lost lines, and its verification judges every live ticket on it. So the lost
    // voids are settled first, and a voided ticket is neither judged nor paid; then the lost games,
    // each verified on the file's balls, so that the tickets on them are judged before the payments
    // the files show made on them are recorded again; then the rest.
    std::vector<std::string> manager;
    LostMoney money;
    const DayFilesAndDatabase before = compareLineByLine(connection, location);
    if (!before.lost.empty())
        inLocationTransaction(connection, location, [&] { settleLostVoids(connection, before, money, manager); });
    const bool gamesRestored = restoreLostGames(connection, before, manager);
    std::optional<std::string> notedDay;
    inLocationTransaction(connection, location, [&] {
        const DayFilesAndDatabase found = compareLineByLine(connection, location);
        if (!gamesRestored && before.lost.empty() && !found.databaseOlder() &&
            found.printed.highestGame <= found.highestGame)
            return;
        if (!blockRecordExists(connection))
            throw platform::ComError(5, "kenosetup",
                                     "The site database has no table keno_ticket_number_block: start kenohost "
                                     "once, which makes it, stop it and run the command again.");
        for (const NumberedTable &numbered : kNumberedTables)
            moveNumbering(connection, numbered, found, manager);
        // The tickets shown paid first: they are settled, and no game's list names them.
        listLostTickets(connection, found, money, manager);
        tellLostMoney(money, manager);
        moveOpenGame(connection, found, manager);
        long long day = found.databaseDay;
        if (found.printed.lastDay > found.databaseDay || found.databaseDayEnded) {
            const long long last = std::max(found.printed.lastDay, found.databaseDay);
            day = dayEnded(location, last) ? last + 1 : last;
            connection.execute("update keno_game_config set TransLogNum = ? where GameLocation = ?", {day, location});
            manager.push_back("The database was at day " + std::to_string(found.databaseDay) +
                              ", whose day end ran before the restore: the location goes on with day " +
                              std::to_string(day) + ". The database's rows of day " +
                              std::to_string(found.databaseDay) +
                              " are counted again by the next day end: settle its totals from the day's report.");
        }
        noteRestoreFound(connection, found, "kenosetup restored");
        notedDay = dayFilePath(translogFolder(), location, day);
    });
    // The day end that closes the day tells the lines above the note from those of a rollback.
    if (notedDay)
        noteRestore(*notedDay, siteStamp().dateTime());
    return manager;
}

} // namespace core
