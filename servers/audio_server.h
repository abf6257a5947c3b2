#ifndef QV_AUDIO_SERVER_H
#define QV_AUDIO_SERVER_H

// STAND-IN until the audio server is built: the driver interface and the
// driver registry that start-up picks the output driver from. A driver here
// only answers its name and whether it starts; nothing mixes or plays. The
// registry keeps its dummy driver behind every registered one, so the
// dummy always starts when the others fail.
//
// Main thread only; the registry is process-wide.

#include "core/base/error_list.h"

class AudioDriver {
	static AudioDriver *singleton; // the driver that started, or null

public:
	static AudioDriver *get_singleton() { return singleton; }
	void set_singleton() { singleton = this; }

	virtual const char *get_name() const = 0;
	virtual Error init() = 0;

	AudioDriver() {}
	virtual ~AudioDriver();
};

// Starts, so a game without sound still runs.
class AudioDriverDummy : public AudioDriver {
public:
	const char *get_name() const override { return "Dummy"; }
	Error init() override { return OK; }
};

class AudioDriverManager {
	enum {
		MAX_DRIVERS = 10
	};

	static AudioDriver *drivers[MAX_DRIVERS]; // registered drivers, the dummy last
	static int driver_count;

public:
	// Inserts p_driver in front of the dummy driver.
	static void add_driver(AudioDriver *p_driver);
	// Starts the driver at p_driver, else the first registered one that
	// starts; warns when only the dummy did.
	static void initialize(int p_driver);
	static int get_driver_count() { return driver_count; }
	// Null (reported) outside the registry.
	static AudioDriver *get_driver(int p_driver);
	// Forgets every driver but the dummy (the platform unregisters its own).
	static void reset();
};

#endif // QV_AUDIO_SERVER_H
