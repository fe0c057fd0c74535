/*
 * Tallies how often each of the 80 balls came up in a location's recent full draws and stores the
 * tally in keno_ball_frequency. WriteBallFrequency joins the two halves: count works out the range
 * of games and passes the draw strings of the live and history tables through countRows and
 * countDraw into one BallCounts, then writeTable replaces the table's rows. When count returns
 * nothing, writeTable is not reached and the earlier rows stay. The class is registered with the
 * component host as needing a transaction, and ballFrequencyAt creates it by server name.
 */
#include "BallFrequency.h"

#include <core/data/ADOUtility.h>

#include <component/ComError.h>
#include <component/ComponentRegistry.h>
#include <component/ObjectContext.h>
#include <component/TypedCall.h>
#include <vb/Conversions.h>

#include <cctype>

namespace balldraw {

namespace {

constexpr const char *kSource = "frmBallFrequency";

// A ball 1 to 80 written in digits only.
std::optional<int> ballOf(const std::string &piece)
{
    // Blanks around the number are dropped before its length is checked, so " 7" and "07" both
    // give 7. The limit of two characters also keeps std::stoi from overflowing.
    const std::string trimmed = vb::Trim(piece);
    if (trimmed.empty() || trimmed.size() > 2)
        return std::nullopt;
    // std::stoi alone would read "+5" or "5x" as 5, so each character has to be a digit first.
    for (char c : trimmed)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    const int ball = std::stoi(trimmed);
    if (ball < 1 || ball > 80)
        return std::nullopt;
    return ball;
}

void countRows(const platform::Recordset &rows, BallCounts &result)
{
    for (const auto &row : rows.rows()) {
        if (row[0].isNull())
            continue;
        if (BallFrequency::countDraw(vb::CStr(row[0]), result.counts))
            ++result.games;
    }
}

} // namespace

std::optional<double> BallFrequency::gamesAsked(const std::string &text)
{
    // Val reads text that is no number as 0, so this test is what tells a typed 0 from nonsense.
    if (!vb::IsNumeric(text))
        return std::nullopt;
    return vb::Val(vb::Trim(text));
}

bool BallFrequency::countDraw(const std::string &drawString, std::array<long, 80> &counts)
{
    // The numbers are gathered here first and counts is touched only once the whole string has
    // passed, so a refused draw leaves no partial tally behind.
    std::array<int, 20> balls{};
    std::size_t found = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = drawString.find(',', start);
        const std::string piece = drawString.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const auto ball = ballOf(piece);
        // The full-array test comes before the store below: a 21st number ends in false instead of
        // a write past the array. A trailing comma leaves an empty last piece, which ballOf
        // refuses too.
        if (!ball || found == balls.size())
            return false;
        balls[found++] = *ball;
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (found != balls.size())
        return false;
    for (int ball : balls)
        ++counts[static_cast<std::size_t>(ball - 1)];
    return true;
}

std::optional<BallCounts> BallFrequency::count(const std::string &gameLocation, double gamesAsked)
{
    core::ADOUtility ado;
    const platform::Recordset newest =
        ado.OpenClientRecordSet("SELECT MAX(absGameNumber) FROM keno_ball_draw WHERE GameLocation = ?", {gameLocation});
    // MAX without GROUP BY gives one row holding null when no game matches, so an unknown location
    // is caught by the null test.
    if (newest.RecordCount() == 0 || newest.rows()[0][0].isNull())
        return std::nullopt;
    // With a newest game of 1000 and N of 10, m is 999 and s is 989, so the queries below start at
    // game 990. With N of 2.5, 996.5 rounds to 996.
    const std::int32_t m = vb::CLng(newest.rows()[0][0]) - 1;
    const std::int32_t s = vb::CLng(static_cast<double>(m) - gamesAsked);

    const platform::Recordset live = ado.OpenClientRecordSet(
        "SELECT BallDrawString FROM keno_ball_draw WHERE GameLocation = ? AND absGameNumber > ? AND GameStatus <> 'O'",
        {gameLocation, static_cast<long long>(s)});
    const platform::Recordset archived = ado.OpenClientRecordSet(
        "SELECT BallDrawString FROM keno_ball_draw_hist WHERE GameLocation = ? AND absGameNumber > ?",
        {gameLocation, static_cast<long long>(s)});
    // This looks at rows, not at full draws: when rows exist but none is a full draw, the result
    // is all zeros with games at 0, and the table is still rewritten.
    if (live.RecordCount() == 0 && archived.RecordCount() == 0)
        return std::nullopt;
    BallCounts result;
    countRows(live, result);
    countRows(archived, result);
    return result;
}

void BallFrequency::writeTable(const BallCounts &counts, double gamesAsked)
{
    platform::runInContext(platform::TransactionAttribute::Required, [&]() -> platform::Variant {
        core::ADOUtility ado;
        // ExecuteSQL reports failure by its return value; turning that into an exception keeps the
        // statements after a failed one from running.
        auto run = [&ado](const std::string &sql, const platform::VariantList &params) {
            if (ado.ExecuteSQL(sql, params))
                throw platform::ComError(ado.LastErrorNumber(), kSource, ado.LastErrorDescription());
        };
        run("DELETE FROM keno_ball_frequency", {});
        for (int ball = 1; ball <= 80; ++ball)
            run("INSERT INTO keno_ball_frequency (ball_number, ball_count) VALUES (?, ?)",
                {ball, static_cast<long long>(counts.counts[static_cast<std::size_t>(ball - 1)])});
        run("INSERT INTO keno_ball_frequency (ball_number, ball_count) VALUES (81, ?)", {gamesAsked});
        return {};
    });
}

bool BallFrequency::WriteBallFrequency(const std::string &pstrGameLocation, double gamesAsked, const std::string &,
                                       const std::string &)
{
    const auto counts = count(pstrGameLocation, gamesAsked);
    if (!counts)
        return false;
    writeTable(*counts, gamesAsked);
    return true;
}

void registerBallFrequency()
{
    // Required: the counts are read in the transaction that writes them.
    platform::registerClass<BallFrequency>(kBallFrequencyProgId, platform::TransactionAttribute::Required)
        .member("WriteBallFrequency", &BallFrequency::WriteBallFrequency);
}

std::shared_ptr<platform::ComObject> ballFrequencyAt(const std::string &server)
{
    return platform::CreateObjectServedHere(kBallFrequencyProgId, server, registerBallFrequency);
}

} // namespace balldraw
