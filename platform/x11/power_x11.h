#ifndef QV_POWER_X11_H
#define QV_POWER_X11_H

// STAND-IN until the battery reader is built: the state is always unknown.

#include "core/os/os.h"

class PowerX11 {
public:
	OS::PowerState get_power_state() { return OS::POWERSTATE_UNKNOWN; }
	int get_power_seconds_left() { return -1; }
	int get_power_percent_left() { return -1; }
};

#endif // QV_POWER_X11_H
