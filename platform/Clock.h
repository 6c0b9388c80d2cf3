// Local wall-clock time, replaceable by tests so that CreationDate and FileID are fixed.
#pragma once

#include <functional>

namespace platform {

struct LocalTime {
    int Year = 1970, Month = 1, Day = 1;
    int Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
    int DayOfWeek = 4;  // 0 = Sunday
};

LocalTime Now();
// Installs a fixed clock (or restores the real one with an empty function).
void SetClock(std::function<LocalTime()> clock);

}  // namespace platform
