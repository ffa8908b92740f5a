#pragma once

namespace sys {

// Without TZ, the C library checks the zone file on disk for every local-time conversion: a
// file-system call per date read from the database. Naming the same file once in TZ lets it
// read the zone a single time. Call first thing in main(), before any thread starts.
void PinLocalTimeZone();

} // namespace sys
