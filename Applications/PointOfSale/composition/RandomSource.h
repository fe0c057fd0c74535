#pragma once

#include <cstdint>
#include <functional>

namespace composition {

// Where quick picks and ZIGBO cards get their numbers: the operating system's generator, which a
// test can replace with a script.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual std::uint32_t next32() = 0; // uniform over all 32-bit values
};

// getrandom(2): no seed that a clock or a second station could repeat.
class OsRandomSource final : public RandomSource {
public:
    std::uint32_t next32() override;
};

// Uniform in 0..width-1 by rejection (no modulo bias); width must be at least 1.
int uniformBelow(RandomSource &source, int width);

} // namespace composition
