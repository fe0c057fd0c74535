#include "RandomSource.h"

#include <component/ComError.h>

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace composition {

std::uint32_t OsRandomSource::next32()
{
    std::uint32_t value = 0;
    auto *bytes = reinterpret_cast<unsigned char *>(&value);
    std::size_t have = 0;
    while (have < sizeof value) {
        const ssize_t got = getrandom(bytes + have, sizeof value - have, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw platform::ComError(5, "OsRandomSource", std::string("getrandom: ") + std::strerror(errno));
        }
        have += std::size_t(got);
    }
    return value;
}

int uniformBelow(RandomSource &source, int width)
{
    const std::uint64_t range = std::uint64_t(width);
    // The largest multiple of width that fits in 32 bits; values at or above it would favour the
    // low numbers, so they are drawn again.
    const std::uint64_t limit = (std::uint64_t(1) << 32) / range * range;
    while (true) {
        const std::uint64_t value = source.next32();
        if (value < limit)
            return int(value % range);
    }
}

} // namespace composition
