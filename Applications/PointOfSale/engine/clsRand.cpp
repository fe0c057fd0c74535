#include <engine/clsRand.h>

#include <composition/RandomSource.h>

#include <mutex>

namespace engine {

namespace {
std::mutex g_factoryMutex;
std::function<std::unique_ptr<clsRand>()> g_factory;
} // namespace

std::int16_t clsRand::VBkiss_rnd(std::int16_t pintNumberOfBalls, const std::string &, std::int16_t,
                                 std::int16_t, std::int16_t)
{
    composition::OsRandomSource source;
    return static_cast<std::int16_t>(1 + composition::uniformBelow(source, pintNumberOfBalls < 1 ? 1 : pintNumberOfBalls));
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
