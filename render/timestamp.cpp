#include "render/timestamp.h"

#include <chrono>
#include <ctime>

TTimeStamp AddMilliseconds(TTimeStamp Stamp, int Ms)
{
    TTimeStamp Result;
    Result.Time = Stamp.Time + Ms % MillisecondsPerDay;
    Result.Date = Stamp.Date + Ms / MillisecondsPerDay;
    return Result;
}

TTimeStamp CurrentTimeStamp()
{
    using namespace std::chrono;
    const auto Now = system_clock::now();
    const std::time_t Seconds = system_clock::to_time_t(Now);
    std::tm Local{};
    localtime_r(&Seconds, &Local);
    const auto SubSecond = duration_cast<milliseconds>(Now.time_since_epoch()) % 1000;

    const year_month_day Day{year{Local.tm_year + 1900}, month{unsigned(Local.tm_mon + 1)},
                             day{unsigned(Local.tm_mday)}};
    TTimeStamp Stamp;
    Stamp.Time = std::int32_t(((Local.tm_hour * 60 + Local.tm_min) * 60 + Local.tm_sec) * 1000 +
                              SubSecond.count());
    Stamp.Date = std::int32_t(sys_days{Day}.time_since_epoch().count());
    return Stamp;
}
