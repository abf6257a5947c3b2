#include "core/os/os.h"

#include "core/base/error_macros.h"
#include "core/io/dir_access.h"
#include "core/io/file_access.h"
#include "core/object/object.h"
#include "core/object/resource.h"
#include "core/os/engine.h"
#include "core/os/input.h"
#include "core/os/midi_driver.h"
#include "core/string/print_string.h"

// The platform and the input singleton number modes and shapes alike.
static_assert((int)OS::MOUSE_MODE_CONFINED == (int)Input::MOUSE_MODE_CONFINED, "mouse modes differ");
static_assert((int)OS::CURSOR_HELP == (int)Input::CURSOR_HELP, "cursor shapes differ");

OS *OS::singleton = nullptr;
OS::SwitchVSyncCallback OS::switch_vsync_function = nullptr;
uint64_t OS::target_ticks = 0;
int (*OS::audio_driver_count_func)() = nullptr;
const char *(*OS::audio_driver_name_func)(int) = nullptr;
bool (*OS::custom_feature_func)(const String &p_feature) = nullptr;

OS::VideoMode::VideoMode(int p_width, int p_height, bool p_fullscreen, bool p_resizable, bool p_borderless, bool p_maximized, bool p_always_on_top, bool p_use_vsync, bool p_vsync_via_compositor) :
		width(p_width),
		height(p_height),
		fullscreen(p_fullscreen),
		resizable(p_resizable),
		borderless(p_borderless),
		maximized(p_maximized),
		always_on_top(p_always_on_top),
		use_vsync(p_use_vsync),
		vsync_via_compositor(p_vsync_via_compositor) {
}

String OS::_user_data_dir_hook() {
	return singleton ? singleton->get_user_data_dir() : String();
}

void OS::set_audio_driver_hooks(int (*p_count)(), const char *(*p_name)(int)) {
	audio_driver_count_func = p_count;
	audio_driver_name_func = p_name;
}

/* State */

void OS::set_cmdline(const char *p_execpath, const List<String> &p_args) {
	executable_path = p_execpath;
	command_line_args = p_args;
}

void OS::set_use_vsync(bool p_enable) {
	use_vsync = p_enable;
	swap_pacing = SwapPacing(); // whether the swap waits is found again
	if (switch_vsync_function) {
		switch_vsync_function(p_enable); // the threaded renderer runs it on its own thread
	} else {
		_set_use_vsync(p_enable);
	}
}

void OS::_ensure_user_data_dir() {
	String dd = get_user_data_dir();
	DirAccess *da = DirAccess::open(dd);
	if (da) {
		memdelete(da);
		return;
	}
	da = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
	ERR_FAIL_COND(!da);
	Error err = da->make_dir_recursive(dd);
	memdelete(da);
	ERR_FAIL_COND(err != OK);
}

/* Defaults that consult other subsystems */

const char *OS::get_video_driver_name(int p_driver) const {
	return p_driver == VIDEO_DRIVER_GLES2 ? "GLES2" : "GLES3";
}

int OS::get_audio_driver_count() const {
	return audio_driver_count_func ? audio_driver_count_func() : 0;
}

const char *OS::get_audio_driver_name(int p_driver) const {
	const char *driver = audio_driver_name_func ? audio_driver_name_func(p_driver) : nullptr;
	ERR_FAIL_COND_V(!driver, "");
	return driver;
}

PoolVector<String> OS::get_connected_midi_inputs() {
	if (MIDIDriver::get_singleton()) {
		return MIDIDriver::get_singleton()->get_connected_inputs();
	}
	PoolVector<String> list;
	ERR_FAIL_V(list);
}

void OS::open_midi_inputs() {
	if (MIDIDriver::get_singleton()) {
		MIDIDriver::get_singleton()->open();
	} else {
		ERR_PRINT("MIDI input isn't supported on " + get_name() + ".");
	}
}

void OS::close_midi_inputs() {
	if (MIDIDriver::get_singleton()) {
		MIDIDriver::get_singleton()->close();
	} else {
		ERR_PRINT("MIDI input isn't supported on " + get_name() + ".");
	}
}

Rect2 OS::get_window_safe_area() const {
	return Rect2(Vector2(), get_window_size());
}

void OS::vibrate_handheld(int p_duration_ms) {
	WARN_PRINT("vibrate_handheld() only works with Android and iOS");
}

String OS::get_unique_id() const {
	ERR_FAIL_V("");
}

String OS::get_quoven_dir_name() const {
	return "quoven";
}

String OS::get_resource_dir() const {
	return FileAccess::get_resource_path();
}

bool OS::has_touchscreen_ui_hint() const {
	Input *input = Input::get_singleton();
	return input && input->is_emulating_touch_from_mouse();
}

/* Base services */

void OS::add_frame_delay(bool p_can_draw) {
	Engine *engine = Engine::get_singleton();
	const uint32_t frame_delay = engine ? engine->get_frame_delay() : 0;
	if (frame_delay) {
		// A fixed sleep, whatever the frame took.
		delay_usec(frame_delay * 1000);
	}

	uint64_t dynamic_delay = 0;
	if (is_in_low_processor_usage_mode() || !p_can_draw) {
		dynamic_delay = (uint64_t)MAX(get_low_processor_usage_mode_sleep_usec(), 0);
	}
	const int target_fps = engine ? engine->get_target_fps() : 0;
	if (target_fps > 0) {
		dynamic_delay = MAX(dynamic_delay, (uint64_t)(1000000 / target_fps));
	}
	if (use_vsync) {
		// Unpaced, a swap that does not wait spins a core at ~1000 frames
		// a second where vsync was asked to hold it to the display (see
		// SwapPacing). A drawn frame whose work (swap included) took under
		// half a refresh period was not held back by the swap;
		// SWAP_PACING_FRAMES such frames in a row turn pacing on, as many
		// slower ones off.
		const int rate = get_refresh_rate();
		const uint64_t period = 1000000 / (rate > 0 ? rate : 60);
		if (p_can_draw) {
			const bool fast = get_ticks_usec() - swap_pacing.frame_end < period / 2;
			swap_pacing.votes = fast != swap_pacing.paced ? swap_pacing.votes + 1 : 0;
			if (swap_pacing.votes >= SWAP_PACING_FRAMES) {
				swap_pacing.paced = fast;
				swap_pacing.votes = 0;
			}
		}
		if (swap_pacing.paced) {
			dynamic_delay = MAX(dynamic_delay, period);
		}
	}

	if (dynamic_delay) {
		// A running target, so the sleeps' imprecision does not add up; it never
		// lags the clock, nor runs ahead of it, by more than one delay.
		target_ticks += dynamic_delay;
		uint64_t current_ticks = get_ticks_usec();
		if (current_ticks < target_ticks) {
			delay_usec((uint32_t)(target_ticks - current_ticks));
		}
		current_ticks = get_ticks_usec();
		target_ticks = MIN(MAX(target_ticks, current_ticks - dynamic_delay), current_ticks + dynamic_delay);
	}
	swap_pacing.frame_end = get_ticks_usec();
}

static String _two_digits(int p_value) {
	return itos(p_value).pad_zeros(2);
}

String OS::get_iso_date_time(bool utc) const {
	OS::Date date = get_date(utc);
	OS::Time time = get_time(utc);

	String timezone;
	if (utc) {
		timezone = "Z";
	} else {
		TimeZoneInfo zone = get_time_zone_info();
		int bias = ABS(zone.bias);
		timezone = (zone.bias >= 0 ? "+" : "-") + _two_digits(bias / 60) + _two_digits(bias % 60);
	}
	return _two_digits(date.year) + "-" + _two_digits(date.month) + "-" + _two_digits(date.day) + "T" +
			_two_digits(time.hour) + ":" + _two_digits(time.min) + ":" + _two_digits(time.sec) + timezone;
}

bool OS::has_feature(const String &p_feature) {
	if (p_feature == get_name()) {
		return true;
	}
	// This build: a release run-time for 64-bit x86.
	static const char *const build_features[] = { "release", "standalone", "64", "x86_64" };
	for (const char *f : build_features) {
		if (p_feature == f) {
			return true;
		}
	}
	if (_check_internal_feature_support(p_feature)) {
		return true;
	}
	if (has_server_feature_callback && has_server_feature_callback(p_feature)) {
		return true;
	}
	return custom_feature_func && custom_feature_func(p_feature);
}

String OS::get_safe_dir_name(const String &p_dir_name, bool p_allow_dir_separator) const {
	Vector<String> invalid_chars = String(": * ? \" < > |").split(" ");
	invalid_chars.push_back(p_allow_dir_separator ? ".." : "/");

	String safe_dir_name = p_dir_name.replace("\\", "/").strip_edges();
	for (int i = 0; i < invalid_chars.size(); i++) {
		safe_dir_name = safe_dir_name.replace(invalid_chars[i], "-");
	}
	return safe_dir_name;
}

void OS::center_window() {
	if (is_window_fullscreen()) {
		return;
	}
	Point2 sp = get_screen_position(get_current_screen());
	Size2 scr = get_screen_size(get_current_screen());
	Size2 wnd = get_real_window_size();
	int x = (int)(sp.x + (scr.x - wnd.x) * 0.5f);
	int y = (int)(sp.y + (scr.y - wnd.y) * 0.5f);
	set_window_position(Vector2(x, y));
}

/* Console dialogs */

// One reply line without surrounding blanks; false when standard input has ended.
static bool _read_reply(OS *p_os, String &r_reply) {
	String line = p_os->get_stdin_string(true);
	if (line.empty()) {
		return false; // a blank line still holds its newline
	}
	r_reply = line.strip_edges();
	return true;
}

// Decimal digits with an optional leading minus; a lone "-" counts (its
// value, 0, names no button).
static bool _is_numeric(const String &p_text) {
	if (p_text.empty()) {
		return false;
	}
	for (int i = p_text[0] == '-' ? 1 : 0; i < p_text.length(); i++) {
		if (p_text[i] < '0' || p_text[i] > '9') {
			return false;
		}
	}
	return true;
}

Error OS::dialog_show(String p_title, String p_description, Vector<String> p_buttons, Object *p_obj, String p_callback) {
	ERR_FAIL_COND_V(p_buttons.empty(), ERR_INVALID_PARAMETER); // no reply could ever be valid

	while (true) {
		print("%s\n--------\n%s\n", p_title.utf8().get_data(), p_description.utf8().get_data());
		for (int i = 0; i < p_buttons.size(); i++) {
			if (i > 0) {
				print(", ");
			}
			print("%i=%s", i + 1, p_buttons[i].utf8().get_data());
		}
		print("\n");

		String reply;
		if (!_read_reply(this, reply)) {
			// A closed input never brings a reply: asking again would spin a
			// core for ever, so the dialog ends with no button chosen.
			return ERR_UNAVAILABLE;
		}
		// The prompt numbers the buttons from 1; the callback gets the index.
		if (!_is_numeric(reply)) {
			continue;
		}
		const int choice = reply.to_int(); // past 32 bits: reported, clamped, no button
		if (choice < 1 || choice > p_buttons.size()) {
			continue;
		}
		if (p_obj && p_callback != "") {
			p_obj->call_deferred(p_callback, (int)(choice - 1), Variant(), Variant(), Variant(), Variant());
		}
		return OK;
	}
}

Error OS::dialog_input_text(String p_title, String p_description, String p_partial, Object *p_obj, String p_callback) {
	ERR_FAIL_COND_V(!p_obj, FAILED);
	ERR_FAIL_COND_V(p_callback == "", FAILED);

	print("%s\n---------\n%s\n[%s]:\n", p_title.utf8().get_data(), p_description.utf8().get_data(), p_partial.utf8().get_data());

	String response;
	if (!_read_reply(this, response) || response.empty()) {
		response = p_partial; // the default answer, also for a closed input
	}
	p_obj->call_deferred(p_callback, true, response, Variant(), Variant(), Variant());
	return OK;
}

/* Resource dump */

static FileAccess *_OSPRF = nullptr; // the dump's file while one runs

static void _print_resource(Object *p_obj, void *) {
	Resource *res = Object::cast_to<Resource>(p_obj);
	if (!res) {
		return;
	}
	String str = itos(res->get_instance_id()) + res->get_class() + ":" + res->get_name() + " - " + res->get_path();
	if (_OSPRF) {
		_OSPRF->store_line(str);
	} else {
		print_line(str);
	}
}

void OS::print_all_resources(String p_to_file) {
	ERR_FAIL_COND(p_to_file != "" && _OSPRF);
	if (p_to_file != "") {
		Error err;
		_OSPRF = FileAccess::open(p_to_file, FileAccess::WRITE, &err);
		if (err != OK) {
			_OSPRF = nullptr;
			ERR_FAIL();
		}
	}

	ObjectDB::for_each_object(_print_resource, nullptr);

	if (p_to_file != "") {
		memdelete(_OSPRF);
		_OSPRF = nullptr;
	}
}

OS::OS() {
	singleton = this;
	FileAccess::set_user_data_dir_func(&_user_data_dir_hook);
}

OS::~OS() {
	if (singleton == this) {
		singleton = nullptr;
		FileAccess::set_user_data_dir_func(nullptr);
	}
}
