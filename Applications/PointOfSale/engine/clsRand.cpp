/*
 * Answers one ball number per call. clsRand looks up the last verified game, refreshes its other
 * seeds from the database and the clock when a draw or sequence starts, and packs ten values for a
 * KissGenerator. The default generator reads just the highest ball from them and draws from the
 * operating system's random source. The seeds stay in the object between calls, so one object
 * should serve a whole draw, starting with ball index 1 or sequence 1.
 */
#include <engine/clsRand.h>

#include <clock/Clock.h>
#include <component/ComError.h>
#include <composition/RandomSource.h>
#include <vb/Conversions.h>

#include <ctime>
#include <limits>
#include <mutex>

namespace engine {

namespace {

// Guards both factories and stays held while a factory runs. A factory must therefore not call the
// set or create functions here itself: std::mutex is not recursive.
std::mutex g_factoryMutex;
std::function<std::unique_ptr<clsRand>()> g_factory;
std::function<std::unique_ptr<KissGenerator>()> g_generatorFactory;

// Answers by rejection from the operating system's generator: every ball equally likely.
class OsKissGenerator final : public KissGenerator {
public:
    std::int32_t NextNumber(const Values &values) override
    {
        // Slot 6 is pintMax as VBkiss_rnd packs it. With 80 the answer is 1..80; a maximum of 0 or
        // below counts as 1.
        const std::int64_t max = values[6];
        composition::OsRandomSource source;
        return static_cast<std::int32_t>(1 + composition::uniformBelow(source, max < 1 ? 1 : static_cast<int>(max)));
    }
};

// Splits at most `limit` parts; the last keeps the remaining separators.
std::vector<std::string> splitLimited(const std::string &text, std::size_t limit)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    // With limit 3, "4,9,17,22" gives "4", "9" and "17,22".
    while (parts.size() + 1 < limit) {
        const std::size_t comma = text.find(',', start);
        if (comma == std::string::npos)
            break;
        parts.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    // Pushed even for an empty text, so the result has at least one part and front() and back()
    // are valid on it.
    parts.push_back(text.substr(start));
    return parts;
}

// A raised error keeps its number and text; anything else becomes error 5.
template <typename Work> auto trapped(const char *source, Work work)
{
    // Traps nest: an error raised in GameSeeds during VBkiss_rnd passes both, and the outer one
    // sets the final source. Exceptions not derived from std::exception pass unchanged.
    try {
        return work();
    } catch (const platform::ComError &error) {
        throw platform::ComError(error.number(), source, error.description());
    } catch (const std::exception &error) {
        throw platform::ComError(5, source, error.what());
    }
}

} // namespace

void setKissGeneratorForTests(std::function<std::unique_ptr<KissGenerator>()> factory)
{
    std::lock_guard lock(g_factoryMutex);
    g_generatorFactory = std::move(factory);
}

std::unique_ptr<KissGenerator> createKissGenerator()
{
    std::lock_guard lock(g_factoryMutex);
    return g_generatorFactory ? g_generatorFactory() : std::make_unique<OsKissGenerator>();
}

std::int16_t clsRand::VBkiss_rnd(std::int16_t pintMax, const std::string &pstrGameLocation,
                                 std::int16_t pintBallsPerGame, std::int16_t pintBallIndex, std::int64_t plngSequence)
{
    return trapped("clsRand.VBkiss_rnd", [&] {
        std::unique_ptr<KissGenerator> generator = createKissGenerator();
        // Must come before GameSeeds, which looks up the draw of the game found here.
        GetLastVerifiedGame(pstrGameLocation);
        // Later balls reuse the stored seeds; an object first called at ball 5, sequence 12 would
        // still hold the zeros of its initialisers.
        if (pintBallIndex == 1 || plngSequence == 1)
            GameSeeds(pstrGameLocation, pintBallsPerGame);
        // With no verified game, 500 log rows and second 30: 999 + 500 + 1001 + 2001 + 30 + 1 =
        // 4532, so the mixing value is 532.
        const std::int64_t total = m_intLastDrawSum + m_intTransLogCount + m_intLastDrawFirstBall
                                   + m_intLastDrawLastBall + m_intSeedSecond + m_lngLastVerifiedGame;
        const KissGenerator::Values values{m_intTransLogCount, m_intLastDrawSum,     m_intLastDrawFirstBall,
                                           m_intLastDrawLastBall, m_intSeedSecond,    m_lngLastVerifiedGame,
                                           pintMax,              pintBallIndex,      total % 2000,
                                           plngSequence};
        const std::int32_t number = generator->NextNumber(values);
        // Checked before narrowing, so an answer of 40000 from a replaced generator raises error 6
        // and does not wrap to -25536.
        if (number < std::numeric_limits<std::int16_t>::min() || number > std::numeric_limits<std::int16_t>::max())
            throw platform::ComError(6, "clsRand.VBkiss_rnd", "Overflow");
        return static_cast<std::int16_t>(number);
    });
}

void clsRand::GetLastVerifiedGame(const std::string &pstrGameLocation)
{
    platform::Recordset rs = m_ado.OpenClientRecordSet(
        "select max(absGameNumber) from keno_trans_log where GameLocation = ? and trans_type = 'VG'",
        {vb::Trim(pstrGameLocation)});
    rs.MoveFirst();
    const platform::Variant &value = rs.field(std::size_t{0});
    // max() over no rows is Null; the 1 stored then tells GameSeeds that there is no earlier draw
    // to read.
    m_lngLastVerifiedGame = value.isNull() ? 1 : static_cast<std::int64_t>(vb::CLng(value));
}

void clsRand::GameSeeds(const std::string &pstrGameLocation, std::int16_t pintBallsPerGame)
{
    trapped("clsRand.GameSeeds", [&] {
        platform::Recordset count = m_ado.OpenClientRecordSet("select count(*) from keno_trans_log");
        count.MoveFirst();
        m_intTransLogCount = static_cast<std::int64_t>(vb::CDbl(count.field(std::size_t{0})));

        m_intLastDrawSum = 999;
        m_intLastDrawFirstBall = 1001;
        m_intLastDrawLastBall = 2001;
        if (m_lngLastVerifiedGame != 1) {
            platform::Recordset draw = m_ado.OpenClientRecordSet(
                "select balldrawstring from keno_ball_draw where GameLocation = ? and absGameNumber = ?",
                {vb::Trim(pstrGameLocation), m_lngLastVerifiedGame});
            draw.MoveFirst();
            const platform::Variant &text = draw.field(std::size_t{0});
            if (text.isNull())
                throw platform::ComError(94, "clsRand.GameSeeds", "Invalid use of Null");
            const std::string balls = vb::CStr(text);
            if (!balls.empty()) {
                const auto parts = splitLimited(balls, pintBallsPerGame < 1 ? 1 : static_cast<std::size_t>(pintBallsPerGame));
                std::vector<std::int64_t> values;
                for (const auto &part : parts)
                    values.push_back(static_cast<std::int64_t>(vb::Val(part)));
                // "5,12,80" with three balls per game gives sum 97, first 5 and last 80.
                m_intLastDrawSum = SumOfArray(values);
                m_intLastDrawFirstBall = values.front();
                m_intLastDrawLastBall = values.back();
            }
        }
        const std::time_t seconds = platform::Clock::to_time_t(platform::now());
        std::tm local{};
        localtime_r(&seconds, &local);
        m_intSeedSecond = local.tm_sec;
        return 0;
    });
}

std::int64_t clsRand::SumOfArray(const std::vector<std::int64_t> &values)
{
    std::int64_t sum = 0;
    for (auto it = values.rbegin(); it != values.rend(); ++it)
        sum += *it;
    return sum;
}

void setRandomSourceForTests(std::function<std::unique_ptr<clsRand>()> factory)
{
    std::lock_guard lock(g_factoryMutex);
    g_factory = std::move(factory);
}

std::unique_ptr<clsRand> createRandomSource()
{
    std::lock_guard lock(g_factoryMutex);
    return g_factory ? g_factory() : std::make_unique<clsRand>();
}

} // namespace engine
