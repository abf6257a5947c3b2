/*
 * Connects the engine's audio calls to whichever driver was selected, and keeps the registry it is
 * selected from. AudioDriverManager::initialize must pick a driver before AudioServer::init, which
 * reads its mix rate, builds the buses and then starts it. From then on the driver's calls to
 * audio_server_process reach the server's _process, while other threads use lock and unlock,
 * passed on to the same driver, to change what the mix reads. Sample data blocks are counted
 * separately under their own mutex.
 */
#include "servers/audio_server.h"

#include "core/base/error_macros.h"
#include "core/base/mutex.h"
#include "core/config/project_settings.h"
#include "core/os/os.h"
#include "servers/audio/audio_driver_dummy.h"

#include <cmath>

// Held from the heap so that it outlives every static that might still
// ask the registry during exit.
static AudioDriverDummy *_dummy_driver() {
	static AudioDriverDummy *dummy = new AudioDriverDummy;
	return dummy;
}

AudioDriver *AudioDriver::singleton = nullptr;

// Destroying a driver that is not the selected one leaves the selection alone.
AudioDriver::~AudioDriver() {
	if (singleton == this) {
		singleton = nullptr;
	}
}

Array AudioDriver::get_device_list() {
	Array list;
	list.push_back("Default");
	return list;
}

String AudioDriver::get_device() {
	return "Default";
}

String AudioDriver::capture_get_device() {
	return "Default";
}

Array AudioDriver::capture_get_device_list() {
	Array list;
	list.push_back("Default");
	return list;
}

void AudioDriver::audio_server_process(int p_frames, int32_t *p_buffer) {
	// Frames and time are recorded before mixing, so the timing queries count from the start of
	// the mix, not its end. Without a server, p_buffer is left as the driver passed it.
	last_process_frames = p_frames;
	if (OS::get_singleton()) {
		last_process_time_usec = OS::get_singleton()->get_ticks_usec();
	}
	if (AudioServer::get_singleton()) {
		AudioServer::get_singleton()->_process(p_frames, p_buffer);
	}
}

void AudioDriver::reset_input_buffer(unsigned int p_period_frames) {
	// Eight stereo-interleaved entries per frame hold four periods: 512 frames give 4096 entries.
	// Old samples need no clearing because input_fill marks how many are valid.
	input_buffer.resize(p_period_frames * 8);
	input_position = 0;
	input_fill = 0;
}

void AudioDriver::input_buffer_write(int32_t p_sample) {
	// Before the first reset the ring is empty, so position 0 already fails this test and the
	// sample is dropped with a warning. Once full, the ring overwrites its oldest entries and
	// input_fill stays at the ring size.
	if ((int)input_position < input_buffer.size()) {
		input_buffer.write[input_position++] = p_sample;
		if ((int)input_position >= input_buffer.size()) {
			input_position = 0;
		}
		if ((int)input_fill < input_buffer.size()) {
			input_fill++;
		}
	} else {
		WARN_PRINT("input_buffer_write: Invalid input_position=" + itos(input_position) + " input_buffer.size()=" + itos(input_buffer.size()));
	}
}

uint32_t audio_nearest_power_of_2(uint32_t p_x) {
	if (p_x == 0) {
		return 0;
	}
	uint32_t next = 1;
	// The cap stops the shift from overflowing to 0, which would loop forever; values above 2^31
	// therefore come back as 2^31.
	while (next < p_x && next < 0x80000000u) {
		next <<= 1;
	}
	if (next < p_x) {
		return next;
	}
	const uint32_t prev = next == p_x ? next : next >> 1;
	// For 700 the candidates are 512 and 1024, at distances 188 and 324, so 512 is returned. For
	// 768 both are 256 away and the strict comparison keeps 1024. An exact power has prev equal to
	// next and returns itself.
	return next - p_x > p_x - prev ? prev : next;
}

static Variant _setting(const char *p_name, const Variant &p_default) {
	ProjectSettings *ps = ProjectSettings::get_singleton();
	if (!ps || !ps->has_setting(p_name)) {
		return p_default;
	}
	return ps->get_setting(p_name);
}

uint32_t audio_mix_rate_as_set() {
	return _setting("audio/mix_rate", 44100).operator unsigned int();
}

uint32_t audio_mix_rate_setting() {
	const int rate = _setting("audio/mix_rate", 44100);
	// The rate comes from the project file, and a driver that takes it as
	// its rate hands it on to the server. A rate of 0 would divide by zero
	// wherever frames are turned into time (the latency text, the mix clock,
	// every stream's resampling step), and a negative one, read as unsigned,
	// is beyond what get_mix_rate's int holds: the server would mix at a
	// negative rate (at -1 a driver paced by the rate, the dummy one, spins
	// a core mixing for four billion frames a second and nothing plays).
	ERR_FAIL_COND_V_MSG(rate <= 0, 44100, "The setting \"audio/mix_rate\" must be above 0; using 44100.");
	return (uint32_t)rate;
}

int audio_output_latency_setting() {
	return _setting("audio/output_latency", 15);
}

// The dummy fills slot 0 from the start, because add_driver puts the new driver over the last slot
// and appends the dummy again.
AudioDriver *AudioDriverManager::drivers[MAX_DRIVERS] = { _dummy_driver() };
int AudioDriverManager::driver_count = 1;

static int _driver_count_hook() {
	return AudioDriverManager::get_driver_count();
}

static const char *_driver_name_hook(int p_driver) {
	AudioDriver *driver = AudioDriverManager::get_driver(p_driver);
	return driver ? driver->get_name() : nullptr;
}

void AudioDriverManager::add_driver(AudioDriver *p_driver) {
	// The first call turns { dummy } into { p_driver, dummy } with a count of 2. As the dummy
	// needs a slot too, at most nine other drivers fit; a further one is reported and not added.
	// The registry keeps the bare pointer and never deletes it.
	ERR_FAIL_COND(driver_count >= MAX_DRIVERS);
	drivers[driver_count - 1] = p_driver;
	drivers[driver_count++] = _dummy_driver();
	OS::set_audio_driver_hooks(_driver_count_hook, _driver_name_hook);
}

void AudioDriverManager::initialize(int p_driver) {
	// Defaults are registered before any driver's init, so a driver that reads the mix rate or
	// latency there finds them.
	_GLOBAL_DEF("audio/enable_audio_input", false, true);
	_GLOBAL_DEF("audio/mix_rate", 44100, true);
	_GLOBAL_DEF("audio/output_latency", 15, true);
	_GLOBAL_DEF("audio/output_latency.web", 50, true);

	// Remembers the requested driver if its init failed, so the fallback loop does not try it a
	// second time. An index out of range leaves -1, and every driver gets its turn in order.
	int failed = -1;
	if (p_driver >= 0 && p_driver < driver_count) {
		if (drivers[p_driver]->init() == OK) {
			drivers[p_driver]->set_singleton();
			return;
		}
		failed = p_driver;
	}
	for (int i = 0; i < driver_count; i++) {
		if (i != failed && drivers[i]->init() == OK) {
			drivers[i]->set_singleton();
			break;
		}
	}
	// A dummy that was asked for by index and started has already returned above, and a registry
	// holding only the dummy is no failure, so neither case warns.
	if (driver_count > 1 && AudioDriver::get_singleton() && String(AudioDriver::get_singleton()->get_name()) == "Dummy") {
		WARN_PRINT("All audio drivers failed, falling back to the dummy driver.");
	}
}

AudioDriver *AudioDriverManager::get_driver(int p_driver) {
	ERR_FAIL_INDEX_V(p_driver, driver_count, nullptr);
	return drivers[p_driver];
}

void AudioDriverManager::reset() {
	// Later slots keep their old pointers, but driver_count hides them. The selected singleton is
	// not changed.
	drivers[0] = _dummy_driver();
	driver_count = 1;
}

// Server life cycle, lock, callbacks, data blocks and timing.

AudioServer *AudioServer::singleton = nullptr;

// The first server made is the engine's, the one the driver mixes. One a
// script makes (the class can be made by name) leaves it the singleton:
// taken over, every player and bus call would reach the new server, which
// has no bus and is never mixed, and none at all once it is freed.
AudioServer::AudioServer() {
	if (!singleton) {
		singleton = this;
	}
	audio_data_mutex = Mutex::create(true);
}

AudioServer::~AudioServer() {
	// After finish the list is already empty, so no bus is deleted twice; a server that never ran
	// finish frees its buses here.
	for (int i = 0; i < buses.size(); i++) {
		memdelete(buses[i]);
	}
	buses.resize(0);
	if (audio_data_mutex) {
		memdelete(audio_data_mutex);
	}
	if (singleton == this) {
		singleton = nullptr;
	}
}

void AudioServer::init() {
	disable_threshold_db = _GLOBAL_DEF("audio/channel_disable_threshold_db", -60.0, true);
	const float disable_time = _GLOBAL_DEF("audio/channel_disable_time", 2.0, true);
	// Seconds become frames at the driver's rate: 2.0 s at 44100 Hz is 88200 frames.
	disable_after_frames = (uint32_t)(disable_time * get_mix_rate());
	if (ProjectSettings::get_singleton()) {
		ProjectSettings::get_singleton()->set_custom_property_info("audio/channel_disable_time", PropertyInfo(Variant::REAL, "audio/channel_disable_time", PROPERTY_HINT_RANGE, "0,5,0.01,or_greater"));
	}
	// The step size comes before the buffers that are sized by it, and the driver starts only once
	// the Master bus exists, since its thread may ask for a mix at once.
	mix_step_frames = 1024;
	init_channels_and_buffers();
	set_bus_count(1);
	set_bus_name(0, "Master");
	if (AudioDriver::get_singleton()) {
		AudioDriver::get_singleton()->start();
	}
	_GLOBAL_DEF("audio/video_delay_compensation_ms", 0, true);
}

void AudioServer::finish() {
	// Drivers stop before the buses are deleted, or a driver thread could still be mixing through
	// them. Every registered driver gets the call, including those that were never started, so
	// finish must cope with that.
	for (int i = 0; i < AudioDriverManager::get_driver_count(); i++) {
		AudioDriverManager::get_driver(i)->finish();
	}
	for (int i = 0; i < buses.size(); i++) {
		memdelete(buses[i]);
	}
	buses.resize(0);
}

void AudioServer::update() {
	for (Set<CallbackItem>::Element *e = update_callback_set.front(); e; e = e->next()) {
		e->get().callback(e->get().userdata);
	}
}

void AudioServer::lock() {
	if (AudioDriver::get_singleton()) {
		AudioDriver::get_singleton()->lock();
	}
}

void AudioServer::unlock() {
	if (AudioDriver::get_singleton()) {
		AudioDriver::get_singleton()->unlock();
	}
}

// The set is keyed on the pair of function and userdata: adding the same pair twice keeps one
// entry, while one function with two userdata values runs for both.
void AudioServer::add_callback(AudioCallback p_callback, void *p_userdata) {
	lock();
	CallbackItem ci;
	ci.callback = p_callback;
	ci.userdata = p_userdata;
	mix_callback_set.insert(ci);
	unlock();
}

void AudioServer::remove_callback(AudioCallback p_callback, void *p_userdata) {
	// The driver mixes while holding this lock, so once the call returns on another thread the
	// callback is no longer running and its userdata can be released.
	lock();
	CallbackItem ci;
	ci.callback = p_callback;
	ci.userdata = p_userdata;
	mix_callback_set.erase(ci);
	unlock();
}

// No lock is taken for this set, so adding, removing and update must all happen on one thread.
void AudioServer::add_update_callback(AudioCallback p_callback, void *p_userdata) {
	CallbackItem ci;
	ci.callback = p_callback;
	ci.userdata = p_userdata;
	update_callback_set.insert(ci);
}

void AudioServer::remove_update_callback(AudioCallback p_callback, void *p_userdata) {
	CallbackItem ci;
	ci.callback = p_callback;
	ci.userdata = p_userdata;
	update_callback_set.erase(ci);
}

void *AudioServer::audio_data_alloc(uint32_t p_data_len, const uint8_t *p_from_data) {
	void *ad = memalloc(p_data_len);
	ERR_FAIL_COND_V(!ad, NULL); // NULL: the report reads "Returned: __null"
	// Without source data the block's contents are uninitialised. Allocation and copy happen
	// before the mutex is taken, which keeps the lock short.
	if (p_from_data) {
		memcpy(ad, p_from_data, p_data_len);
	}
	MutexLock guard(audio_data_mutex);
	audio_data_blocks[ad] = p_data_len;
	audio_data_bytes += p_data_len;
	if (audio_data_bytes > audio_data_peak_bytes) {
		audio_data_peak_bytes = audio_data_bytes;
	}
	return ad;
}

void AudioServer::audio_data_free(void *p_data) {
	MutexLock guard(audio_data_mutex);
	// The recorded length is what gets subtracted from the total. A null pointer or one that
	// audio_data_alloc did not return is reported and not freed. The entry goes before the memory
	// does, so a reused address never meets a stale record.
	Map<void *, uint32_t>::Element *e = audio_data_blocks.find(p_data);
	if (!e) {
		ERR_FAIL();
	}
	audio_data_bytes -= e->value();
	audio_data_blocks.erase(e);
	memfree(p_data);
}

uint64_t AudioServer::get_audio_data_total_bytes() const {
	MutexLock guard(audio_data_mutex);
	return audio_data_bytes;
}

uint64_t AudioServer::get_audio_data_peak_bytes() const {
	MutexLock guard(audio_data_mutex);
	return audio_data_peak_bytes;
}

void AudioServer::set_global_rate_scale(float p_scale) {
	global_rate_scale.store(p_scale, std::memory_order_relaxed);
}

AudioServer::SpeakerMode AudioServer::get_speaker_mode() const {
	return AudioDriver::get_singleton()->get_speaker_mode();
}

float AudioServer::get_mix_rate() const {
	return (float)AudioDriver::get_singleton()->get_mix_rate();
}

double AudioServer::get_output_latency() const {
	return AudioDriver::get_singleton() ? AudioDriver::get_singleton()->get_latency() : 0.0;
}

double AudioServer::get_time_since_last_mix() const {
	const uint64_t now = OS::get_singleton()->get_ticks_usec();
	return (now - AudioDriver::get_singleton()->get_last_process_time_usec()) / 1000000.0;
}

double AudioServer::get_time_to_next_mix() const {
	const AudioDriver *ad = AudioDriver::get_singleton();
	const double rate = ad->get_mix_rate();
	// 1024 frames at 44100 Hz last about 23.2 ms, so 10 ms after a mix began the answer is about
	// 13.2 ms. It turns negative when the next mix is late.
	const double period = rate > 0 ? (double)ad->get_last_process_frames() / rate : 0.0;
	return period - get_time_since_last_mix();
}

Array AudioServer::get_device_list() {
	return AudioDriver::get_singleton()->get_device_list();
}

String AudioServer::get_device() {
	return AudioDriver::get_singleton()->get_device();
}

// Needs a selected driver, like the other device calls here. A driver that does not override
// set_device ignores the name.
void AudioServer::set_device(String p_device) {
	AudioDriver::get_singleton()->set_device(p_device);
}

Array AudioServer::capture_get_device_list() {
	return AudioDriver::get_singleton()->capture_get_device_list();
}

String AudioServer::capture_get_device() {
	return AudioDriver::get_singleton()->capture_get_device();
}

void AudioServer::capture_set_device(const String &p_name) {
	AudioDriver::get_singleton()->capture_set_device(p_name);
}
