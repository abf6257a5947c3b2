#include "servers/audio_server.h"

#include "core/base/error_macros.h"
#include "core/os/os.h"
#include "core/config/project_settings.h"

static AudioDriverDummy dummy_driver;

AudioDriver *AudioDriver::singleton = nullptr;

AudioDriver::~AudioDriver() {
	if (singleton == this) {
		singleton = nullptr;
	}
}

AudioDriver *AudioDriverManager::drivers[MAX_DRIVERS] = { &dummy_driver };
int AudioDriverManager::driver_count = 1;

static int _driver_count_hook() {
	return AudioDriverManager::get_driver_count();
}

static const char *_driver_name_hook(int p_driver) {
	AudioDriver *driver = AudioDriverManager::get_driver(p_driver);
	return driver ? driver->get_name() : nullptr;
}

void AudioDriverManager::add_driver(AudioDriver *p_driver) {
	ERR_FAIL_COND(driver_count >= MAX_DRIVERS);
	drivers[driver_count - 1] = p_driver;
	drivers[driver_count++] = &dummy_driver;
	OS::set_audio_driver_hooks(_driver_count_hook, _driver_name_hook);
}

void AudioDriverManager::initialize(int p_driver) {
	GLOBAL_DEF("audio/enable_audio_input", false);
	GLOBAL_DEF("audio/mix_rate", 44100);
	GLOBAL_DEF("audio/output_latency", 15);
	GLOBAL_DEF("audio/output_latency.web", 50);

	if (p_driver >= 0 && p_driver < driver_count && drivers[p_driver]->init() == OK) {
		drivers[p_driver]->set_singleton();
		return;
	}
	for (int i = 0; i < driver_count; i++) {
		if (i != p_driver && drivers[i]->init() == OK) {
			drivers[i]->set_singleton();
			break;
		}
	}
	if (driver_count > 1 && AudioDriver::get_singleton() && String(AudioDriver::get_singleton()->get_name()) == "Dummy") {
		WARN_PRINT("All audio drivers failed, falling back to the dummy driver.");
	}
}

AudioDriver *AudioDriverManager::get_driver(int p_driver) {
	ERR_FAIL_INDEX_V(p_driver, driver_count, nullptr);
	return drivers[p_driver];
}

void AudioDriverManager::reset() {
	drivers[0] = &dummy_driver;
	driver_count = 1;
}

AudioServer *AudioServer::singleton = nullptr;

AudioServer::AudioServer() {
	singleton = this;
}

AudioServer::~AudioServer() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
