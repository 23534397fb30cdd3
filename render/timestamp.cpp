/*
 * Reads the steady clock and truncates it to whole milliseconds.
 */
#include "render/timestamp.h"

#include <chrono>

TTimeStamp CurrentTimeStamp()
{
    using namespace std::chrono;
    return TTimeStamp{duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count()};
}
