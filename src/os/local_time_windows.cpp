// Windows: the C runtime's localtime_s, and the calendar beyond its years.
#include "os/common_windows.h"  // first: windows.h

#include <chrono>
#include <ctime>

#include "os/local_time.h"

namespace qm::os {

std::optional<std::tm> local_time(std::time_t when) {
    std::tm result{};
    if (::localtime_s(&result, &when) == 0) return result;
    // The C runtime stops at 1970 and 3000. Beyond, within the years 1 to 9999, the time
    // takes the zone's standard offset (no daylight saving) on the Gregorian calendar.
    constexpr std::time_t first = -62135596800;  // 0001-01-01 00:00:00 UTC
    constexpr std::time_t last = 253402214400;   // 9999-12-31 00:00:00 UTC
    if (when < first || when > last) return std::nullopt;
    ::_tzset();
    const long west = _timezone;  // seconds west of UTC
    using namespace std::chrono;
    const sys_seconds local{seconds{when - west}};
    const sys_days day = floor<days>(local);
    const year_month_day date{day};
    const hh_mm_ss<seconds> clock{local - day};
    result.tm_year = static_cast<int>(date.year()) - 1900;
    result.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
    result.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
    result.tm_hour = static_cast<int>(clock.hours().count());
    result.tm_min = static_cast<int>(clock.minutes().count());
    result.tm_sec = static_cast<int>(clock.seconds().count());
    result.tm_wday = static_cast<int>(weekday{day}.c_encoding());
    result.tm_yday = static_cast<int>((day - sys_days{date.year() / January / 1}).count());
    result.tm_isdst = 0;
    return result;
}
}  // namespace qm::os
