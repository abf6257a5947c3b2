#ifndef QV_AUDIO_SERVER_H
#define QV_AUDIO_SERVER_H

// STAND-IN until the audio server is built: the driver interface, the
// driver registry that start-up picks the output driver from, and the
// server's life cycle as start-up, the frame loop and shutdown drive it. A
// driver here only answers its name and whether it starts; nothing mixes
// or plays. The registry keeps its dummy driver behind every registered
// one, so the dummy always starts when the others fail.
//
// Main thread only; the registry is process-wide.

#include "core/base/error_list.h"
#include "core/object/object.h"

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

// AudioServer: the mixer and its buses. The object made last is the
// singleton until it is deleted.
class AudioServer : public Object {
	QVCLASS(AudioServer, Object);

	static AudioServer *singleton;

	int bus_count = 0; // "Master" alone once init ran

public:
	static AudioServer *get_singleton() { return singleton; }

	// Makes the "Master" bus.
	void init() { bus_count = 1; }
	// The per-frame work on the main thread: nothing registers any yet.
	void update() {}
	// Nothing to load: no bus layout resource can be read yet.
	void load_default_bus_layout() {}
	void finish() { bus_count = 0; }
	int get_bus_count() const { return bus_count; }
	// The driver's latency in seconds; the stand-in drivers measure none.
	double get_output_latency() const { return 0.0; }

	AudioServer();
	~AudioServer() override;
};

#endif // QV_AUDIO_SERVER_H
