#ifndef QV_OS_UNIX_H
#define QV_OS_UNIX_H

// OS_Unix: the operations of the platform singleton that any POSIX system
// can serve. Its constructor installs the terminal logger; initialize_core
// installs the POSIX thread and lock factories and starts the clock.

#include "core/os/os.h"

class OS_Unix : public OS {
	uint64_t _clock_start = 0; // microseconds of the raw monotonic clock at initialize_core

	void _setup_clock();

public:
	virtual void initialize_core() override;
	virtual void finalize_core() override;

	virtual void alert(const char *p_alert, const char *p_title = "ALERT!") override;
	virtual const char *get_name() const override;

	virtual void delay_usec(uint32_t p_usec) const override;
	virtual uint64_t get_ticks_usec() const override;

	OS_Unix();
};

#endif // QV_OS_UNIX_H
