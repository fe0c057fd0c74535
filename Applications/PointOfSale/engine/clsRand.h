#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace engine {

// The random-number source of the random draw. The arguments are those the draw has always handed
// its generator (board size, location, balls per draw, the position being drawn, the draw counter);
// the numbers themselves come from the operating system's generator, uniform over 1..number of
// balls, never from a seed a clock or another station could repeat.
class clsRand {
public:
    virtual ~clsRand() = default;
    virtual std::int16_t VBkiss_rnd(std::int16_t pintNumberOfBalls, const std::string &pstrGameLocation,
                                    std::int16_t pintBallsPerDraw, std::int16_t pintBallIndex,
                                    std::int16_t pintDrawCounter);
};

// Makes the source of each random draw; empty: the operating system's source again.
void setRandomSourceForTests(std::function<std::unique_ptr<clsRand>()> factory);
std::unique_ptr<clsRand> createRandomSource();

} // namespace engine
