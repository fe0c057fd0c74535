#include "GameHours.h"

namespace core {

bool withinGameHours(int startSecond, int finishSecond, int nowSecond)
{
    if (startSecond < finishSecond)
        return startSecond <= nowSecond && nowSecond <= finishSecond;
    return nowSecond >= startSecond || nowSecond <= finishSecond;
}

} // namespace core
