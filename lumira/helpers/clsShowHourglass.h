#pragma once

namespace lumira {

// Busy pointer held for the length of an operation. Objects nest: the hourglass stays until
// the last live one is destroyed (counted in state().BusyCount).
class clsShowHourglass {
public:
    clsShowHourglass();
    ~clsShowHourglass();
    clsShowHourglass(const clsShowHourglass&) = delete;
    clsShowHourglass& operator=(const clsShowHourglass&) = delete;
};

} // namespace lumira
