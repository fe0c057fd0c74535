#pragma once

#include <core/data/ADOUtility.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// The outside number generator of the random draw. It is handed the ten values below (five seeds,
// the last verified game, the highest ball, the ball's position, the mixing value, the sequence
// position) and answers a ball number 1..max. The values are recorded with each draw for the
// auditors; the numbers themselves come from the operating system's generator, so no seed a clock or
// another station could repeat decides a ball.
class KissGenerator {
public:
    using Values = std::array<std::int64_t, 10>;
    virtual ~KissGenerator() = default;
    virtual std::int32_t NextNumber(const Values &values) = 0;
};

// Makes the generator of each call; empty: the operating system's generator again.
void setKissGeneratorForTests(std::function<std::unique_ptr<KissGenerator>()> factory);
std::unique_ptr<KissGenerator> createKissGenerator();

// The random-number ball source of the random draw: one ball number per call, for the position being
// drawn. Its seeds come from the location's verified games, the transaction count and the clock, and
// are kept between calls of one draw. Counts and sums are 64-bit: a busy day's transaction count
// passes 32,767 and must not end an unattended draw. Errors are raised as ComError with the source
// "clsRand.VBkiss_rnd" or "clsRand.GameSeeds".
class clsRand {
public:
    virtual ~clsRand() = default;
    // pintMax: balls on the board; pintBallIndex: the position being drawn (1..balls per game);
    // plngSequence: the console's sequence position. The answer is 1..pintMax.
    virtual std::int16_t VBkiss_rnd(std::int16_t pintMax, const std::string &pstrGameLocation,
                                    std::int16_t pintBallsPerGame, std::int16_t pintBallIndex,
                                    std::int64_t plngSequence);

    // The sum of the values, from the last to the first.
    static std::int64_t SumOfArray(const std::vector<std::int64_t> &values);

protected:
    void GameSeeds(const std::string &pstrGameLocation, std::int16_t pintBallsPerGame);
    void GetLastVerifiedGame(const std::string &pstrGameLocation);

    std::int64_t m_intTransLogCount = 0;
    std::int64_t m_intLastDrawSum = 0;
    std::int64_t m_intLastDrawFirstBall = 0;
    std::int64_t m_intLastDrawLastBall = 0;
    std::int64_t m_intSeedSecond = 0;
    std::int64_t m_lngLastVerifiedGame = 0;

private:
    core::ADOUtility m_ado;
};

// Makes the source of each random draw; empty: the seeded source above again.
void setRandomSourceForTests(std::function<std::unique_ptr<clsRand>()> factory);
std::unique_ptr<clsRand> createRandomSource();

} // namespace engine
