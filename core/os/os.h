#ifndef QV_OS_H
#define QV_OS_H

// OS: the platform singleton, through which the engine reaches the operating
// system. Exactly one exists per process: the process entry constructs the
// concrete platform object (derived from OS) before anything else and
// destroys it last. The loggers, the clock and the verbose switch live in
// its base, OSCore, where the lowest layers reach them.

#include "core/base/os_core.h"

class OS : public OSCore {
	static OS *singleton;

public:
	static OS *get_singleton() { return singleton; }

	OS();
	virtual ~OS();
};

#endif // QV_OS_H
