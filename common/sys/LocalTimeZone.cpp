#include "sys/LocalTimeZone.h"

#include <QtGlobal>
#include <ctime>

namespace sys {

void PinLocalTimeZone() {
    // A TZ the user set is theirs to keep; an unset one means the system's zone file.
    if (qEnvironmentVariableIsSet("TZ"))
        return;
    qputenv("TZ", ":/etc/localtime");
    tzset();
}

} // namespace sys
