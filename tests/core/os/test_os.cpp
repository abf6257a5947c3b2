// The OS base: the defaults of the virtual interface, feature tags, safe
// folder names, the ISO date, frame pacing (on a fake clock), the console
// dialogs (on scripted input, a closed input included), the resource dump
// and the user data folder.

#include "core/io/file_access.h"
#include "core/object/class_db.h"
#include "core/object/message_queue.h"
#include "core/object/resource.h"
#include "core/os/engine.h"
#include "core/os/os.h"
#include "core/config/project_settings.h"
#include "tests/support/error_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_os.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

std::string S(const String &p_str) {
	return p_str.utf8().get_data();
}

TestOS *test_os() {
	return static_cast<TestOS *>(OS::get_singleton());
}

// Switches the test platform to its fake clock for a scope.
class FakeTime {
public:
	FakeTime() {
		test_os()->fake_time = true;
		test_os()->fake_ticks = 1000000;
		test_os()->sleeps.clear();
		test_os()->oversleep = 0;
	}
	~FakeTime() { test_os()->fake_time = false; }
};

int audio_count() {
	return 2;
}
const char *audio_name(int p_driver) {
	static const char *names[] = { "PulseAudio", "ALSA" };
	return p_driver >= 0 && p_driver < 2 ? names[p_driver] : nullptr;
}
bool vsync_switched = false;
void switch_vsync(bool p_enable) {
	vsync_switched = p_enable;
}

} // namespace

TEST(OS, DefaultsOfTheVirtualInterface) {
	OS *os = OS::get_singleton();
	EXPECT_EQ(os->get_video_driver_count(), 2);
	EXPECT_STREQ(os->get_video_driver_name(1), "GLES2");
	for (int d : { 0, 2, -1 }) {
		EXPECT_STREQ(os->get_video_driver_name(d), "GLES3") << d;
	}
	EXPECT_EQ(S(os->get_clipboard()), "");
	os->set_clipboard("copied");
	EXPECT_EQ(S(os->get_clipboard()), "copied");
	os->set_clipboard("");
	EXPECT_EQ(os->get_free_static_memory(), 18446744073709551615ULL);
	EXPECT_EQ(os->get_screen_size(), os->get_window_size());
	EXPECT_EQ(os->get_window_safe_area(), Rect2(Vector2(), os->get_window_size()));
	EXPECT_TRUE(os->is_window_maximized());
	EXPECT_EQ(S(os->get_joy_guid(0)), "Default Joypad");
	EXPECT_EQ(S(os->get_quoven_dir_name()), "quoven");
	EXPECT_FALSE(os->has_touchscreen_ui_hint()); // no input singleton here

	ErrorCapture capture;
	EXPECT_EQ(os->get_audio_driver_count(), 0);
	EXPECT_STREQ(os->get_audio_driver_name(0), "");
	EXPECT_EQ(capture.last(), "Condition \"!driver\" is true. Returned: \"\"");
	OS::set_audio_driver_hooks(audio_count, audio_name);
	EXPECT_EQ(os->get_audio_driver_count(), 2);
	EXPECT_STREQ(os->get_audio_driver_name(1), "ALSA");
	OS::set_audio_driver_hooks(nullptr, nullptr);

	capture.clear();
	EXPECT_EQ(os->get_unique_id(), String());
	os->vibrate_handheld(10);
	EXPECT_EQ(os->get_connected_midi_inputs().size(), 0);
	os->open_midi_inputs();
	std::vector<std::string> reports;
	for (const CapturedError &e : capture.errors) {
		reports.push_back(e.error);
	}
	EXPECT_EQ(reports, (std::vector<std::string>{ "Method failed. Returning: \"\"", "vibrate_handheld() only works with Android and iOS", "Method failed. Returning: list", "MIDI input isn't supported on " + S(os->get_name()) + "." }));
	EXPECT_EQ(capture.errors[1].type, ERROR_TYPE_WARNING);

	// The threaded renderer's switch takes the change instead of the platform.
	os->set_use_vsync(false);
	OS::set_switch_vsync_function(switch_vsync);
	os->set_use_vsync(true);
	EXPECT_TRUE(vsync_switched);
	EXPECT_TRUE(os->is_vsync_enabled());
	OS::set_switch_vsync_function(nullptr);

	// Centring on a screen the size of the window: the origin; fullscreen: left alone.
	test_os()->window_position = Point2(5, 5);
	os->center_window();
	EXPECT_EQ(test_os()->window_position, Point2(0, 0));
	test_os()->fullscreen = true;
	test_os()->window_position = Point2(5, 5);
	os->center_window();
	EXPECT_EQ(test_os()->window_position, Point2(5, 5));
	test_os()->fullscreen = false;
}

TEST(OS, FeatureTags) {
	OS *os = OS::get_singleton();
	const String name = os->get_name();
	for (const char *yes : { "pc", "64", "x86_64", "release", "standalone" }) {
		EXPECT_TRUE(os->has_feature(yes)) << yes;
	}
	EXPECT_TRUE(os->has_feature(name));
	for (const char *no : { "debug", "Pc", "", "editor", "32" }) {
		EXPECT_FALSE(os->has_feature(no)) << no;
	}

	ProjectSettings settings;
	settings.set("_custom_features", "demo");
	os->set_has_server_feature_callback([](const String &p_feature) { return p_feature == "s3tc"; });
	EXPECT_TRUE(os->has_feature("demo"));
	EXPECT_TRUE(os->has_feature("s3tc"));
	os->set_has_server_feature_callback(nullptr);
	EXPECT_FALSE(os->has_feature("s3tc"));
}

TEST(OS, SafeDirNames) {
	struct Case {
		const char *name;
		bool separators;
		const char *safe;
	};
	const Case cases[] = {
		{ "My: Game/../Save", true, "My- Game/-/Save" },
		{ "a/b", false, "a-b" },
		{ "  a|b  ", false, "a-b" },
		{ "x\\y", false, "x-y" },
		{ "x\\y", true, "x/y" },
		{ "q*?\"<>", false, "q-----" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(S(OS::get_singleton()->get_safe_dir_name(c.name, c.separators)), c.safe) << c.name;
	}
}

TEST(OS, IsoDateTime) {
	FakeTime fake;
	TestOS *os = test_os();
	os->fake_date.year = 2021;
	os->fake_date.month = OS::MONTH_MAY;
	os->fake_date.day = 3;
	os->fake_time_of_day.hour = 14;
	os->fake_time_of_day.min = 5;
	os->fake_time_of_day.sec = 9;
	struct Case {
		int bias;
		bool utc;
		const char *text;
	};
	const Case cases[] = {
		{ -330, false, "2021-05-03T14:05:09-0530" },
		{ 0, false, "2021-05-03T14:05:09+0000" },
		{ -300, false, "2021-05-03T14:05:09-0500" },
		{ 60, false, "2021-05-03T14:05:09+0100" },
		{ -330, true, "2021-05-03T14:05:09Z" },
	};
	for (const Case &c : cases) {
		os->fake_zone.bias = c.bias;
		EXPECT_EQ(S(os->get_iso_date_time(c.utc)), c.text);
	}
}

TEST(OS, FramePacingKeepsARunningTarget) {
	FakeTime fake;
	TestOS *os = test_os();
	Engine engine;
	uint64_t &target = TestOS::pacing_target();

	// Nothing to pace: no sleep, the target untouched.
	target = 42;
	os->add_frame_delay(true);
	EXPECT_TRUE(os->sleeps.empty());
	EXPECT_EQ(target, 42u);

	// A fixed delay sleeps whatever the frame took.
	engine.set_frame_delay(5);
	os->add_frame_delay(true);
	EXPECT_EQ(os->sleeps, std::vector<uint32_t>{ 5000 });
	engine.set_frame_delay(0);

	// Low-processor mode: frames of 1000 us work sleep the rest of 6900 us.
	os->set_low_processor_usage_mode(true);
	os->set_low_processor_usage_mode_sleep_usec(6900);
	target = os->fake_ticks;
	os->sleeps.clear();
	for (int i = 0; i < 3; i++) {
		os->fake_ticks += 1000;
		os->add_frame_delay(true);
	}
	EXPECT_EQ(os->sleeps, (std::vector<uint32_t>{ 5900, 5900, 5900 }));

	// Sleeps that overshoot are made up by the next frames.
	os->oversleep = 300;
	os->sleeps.clear();
	for (int i = 0; i < 2; i++) {
		os->fake_ticks += 1000;
		os->add_frame_delay(true);
	}
	EXPECT_EQ(os->sleeps, (std::vector<uint32_t>{ 5900, 5600 }));
	os->oversleep = 0;

	// A slow frame: no sleep, and the target lags the clock by one delay only.
	os->sleeps.clear();
	os->fake_ticks += 50000;
	os->add_frame_delay(true);
	EXPECT_TRUE(os->sleeps.empty());
	EXPECT_EQ(target, os->fake_ticks - 6900);
	os->set_low_processor_usage_mode(false);

	// A window that cannot draw paces like low-processor mode; a target rate wins when longer.
	os->sleeps.clear();
	target = os->fake_ticks;
	os->add_frame_delay(false);
	engine.set_target_fps(30);
	target = os->fake_ticks;
	os->add_frame_delay(false);
	EXPECT_EQ(os->sleeps, (std::vector<uint32_t>{ 6900, 33333 }));

	// Rates of a million and more: 1 us, then no pacing at all.
	os->sleeps.clear();
	engine.set_target_fps(1000000);
	target = os->fake_ticks;
	os->add_frame_delay(true);
	engine.set_target_fps(2000000);
	uint64_t before = target;
	os->add_frame_delay(true);
	EXPECT_EQ(os->sleeps, std::vector<uint32_t>{ 1 });
	EXPECT_EQ(target, before);
}

// With vsync on, a swap that does not wait (Xvfb, a driver that ignores the
// swap interval) is found from how fast drawn frames are, and the loop then
// sleeps to the display's rate (60 when unknown); a swap that waits, vsync
// off and frames that cannot draw are left alone.
TEST(OS, FramePacingHoldsAnUnwaitedSwapToTheRefreshRate) {
	FakeTime fake;
	TestOS *os = test_os();
	Engine engine;
	const uint32_t period = 1000000 / 60;
	const int decide = OS::SWAP_PACING_FRAMES;
	TestOS::pacing_target() = os->fake_ticks;

	// Runs p_count frames whose work takes p_work us; the sleeps they made.
	auto frames = [&](int p_count, uint64_t p_work, bool p_can_draw = true) {
		os->sleeps.clear();
		for (int i = 0; i < p_count; i++) {
			os->fake_ticks += p_work;
			os->add_frame_delay(p_can_draw);
		}
		return os->sleeps;
	};

	// Vsync off: never paced.
	os->set_use_vsync(false);
	EXPECT_TRUE(frames(3 * decide, 1000).empty());

	// Vsync on, a swap that waits a whole period: no sleep.
	os->set_use_vsync(true);
	EXPECT_TRUE(frames(3 * decide, period).empty());

	// Frames of 1 ms: paced once a run of them shows the swap does not wait;
	// then every frame takes one period, work and sleep together.
	EXPECT_TRUE(frames(decide - 1, 1000).empty());
	const uint64_t start = os->fake_ticks;
	const std::vector<uint32_t> sleeps = frames(10 * 60, 1000);
	EXPECT_GE(sleeps.size(), 10u * 60 - 3); // the target catches up within three frames
	EXPECT_EQ(sleeps.back(), period - 1000);
	// 600 frames in ten seconds, give or take the frames of catching up.
	EXPECT_NEAR(double(os->fake_ticks - start), 10.0 * 60 * period, 3.0 * period);

	// Frames that cannot draw have no say: still paced after them.
	frames(3 * decide, 20000, false);
	EXPECT_FALSE(frames(3, 1000).empty());
	// The swap waiting again ends the pacing: fast frames need a new run to be paced.
	frames(decide, period);
	EXPECT_TRUE(frames(decide - 1, 1000).empty());

	// A rate the display reports replaces 60.
	os->set_use_vsync(false);
	EXPECT_TRUE(frames(decide, 1000).empty());
	os->set_use_vsync(true);
	os->refresh_rate = 144;
	frames(decide + 5, 1000);
	EXPECT_EQ(os->sleeps.back(), 1000000 / 144 - 1000);
	os->refresh_rate = 0;
	os->set_use_vsync(false);
}

namespace {
class DialogTarget : public Object {
	QVCLASS(DialogTarget, Object);

protected:
	static void _bind_methods() {
		ClassDB::bind_method("picked", &DialogTarget::picked);
		ClassDB::bind_method("typed", &DialogTarget::typed);
	}

public:
	std::vector<std::string> calls;
	void picked(int p_index) { calls.push_back("picked " + std::to_string(p_index)); }
	void typed(bool p_ok, const String &p_text) { calls.push_back(std::string("typed ") + (p_ok ? "true " : "false ") + S(p_text)); }
};

// Scripted standard input for a scope.
class ScriptedInput {
public:
	std::deque<std::string> lines;
	explicit ScriptedInput(std::initializer_list<std::string> p_lines) :
			lines(p_lines) { test_os()->scripted_stdin = &lines; }
	~ScriptedInput() { test_os()->scripted_stdin = nullptr; }
};
} // namespace

TEST(OS, ConsoleDialogs) {
	ClassDB::register_class<DialogTarget>();
	MessageQueue *own_queue = MessageQueue::get_singleton() ? nullptr : memnew(MessageQueue(64));
	DialogTarget target;
	OS *os = OS::get_singleton();
	Vector<String> buttons;
	buttons.push_back("Yes");
	buttons.push_back("No");
	buttons.push_back("Maybe");

	bool was_quiet = _print_line_enabled;
	_print_line_enabled = false; // the prompts stay off the test output
	{
		// Replies that are not digits with an optional minus, or name no
		// button, ask again; the prompt numbers from 1, and leading zeros
		// are only digits.
		ErrorCapture overflow; // the value past 32 bits is reported as it clamps
		ScriptedInput input({ "x\n", "-1\n", "0\n", "-\n", "+2\n", "2.0\n", "99999999999999999999\n", " 0000000002 \n" });
		EXPECT_EQ(os->dialog_show("T", "D", buttons, &target, "picked"), OK);
		EXPECT_TRUE(input.lines.empty());
	}
	{
		// A closed input cancels instead of asking for ever.
		ScriptedInput input({ "nope\n" });
		EXPECT_EQ(os->dialog_show("T", "D", buttons, &target, "picked"), ERR_UNAVAILABLE);
	}
	{
		ScriptedInput input({ "\n" });
		EXPECT_EQ(os->dialog_input_text("T", "D", "partial", &target, "typed"), OK);
	}
	{
		ScriptedInput input({});
		EXPECT_EQ(os->dialog_input_text("T", "D", "default", &target, "typed"), OK);
	}
	{
		ScriptedInput input({ "  words \n" });
		EXPECT_EQ(os->dialog_input_text("T", "D", "default", &target, "typed"), OK);
	}
	_print_line_enabled = was_quiet;

	ErrorCapture capture;
	EXPECT_EQ(os->dialog_input_text("T", "D", "", nullptr, "typed"), FAILED);
	EXPECT_EQ(capture.last(), "Condition \"!p_obj\" is true. Returned: FAILED");
	EXPECT_EQ(os->dialog_input_text("T", "D", "", &target, ""), FAILED);
	EXPECT_EQ(capture.last(), "Condition \"p_callback == \"\"\" is true. Returned: FAILED");
	EXPECT_EQ(os->dialog_show("T", "D", Vector<String>(), &target, "picked"), ERR_INVALID_PARAMETER);

	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(target.calls, (std::vector<std::string>{ "picked 1", "typed true partial", "typed true default", "typed true words" }));
	if (own_queue) {
		memdelete(own_queue);
	}
}

TEST(OS, PrintAllResourcesToAFile) {
	TempDir dir;
	Ref<Resource> named;
	named.instance();
	named->set_name("hero");
	Ref<Resource> bare;
	bare.instance();

	OS::get_singleton()->print_all_resources(dir.str("dump.txt"));
	std::string dump = dir.read("dump.txt");
	EXPECT_NE(dump.find(std::to_string(named->get_instance_id()) + "Resource:hero - \n"), std::string::npos) << dump;
	EXPECT_NE(dump.find(std::to_string(bare->get_instance_id()) + "Resource: - \n"), std::string::npos) << dump;

	ErrorCapture capture;
	OS::get_singleton()->print_all_resources(dir.str("no/such/dir/dump.txt"));
	EXPECT_EQ(capture.last(), "Method failed.");
}

TEST(OS, UserDataDirIsMadeWithItsParents) {
	TempDir dir;
	ScopedEnv xdg("XDG_DATA_HOME", dir.path("data").c_str());
	ProjectSettings settings;
	settings.set("application/config/name", "My Game");
	OS *os = OS::get_singleton();
	const std::string expected = dir.path("data/quoven/app_userdata/My Game");
	EXPECT_EQ(S(os->get_user_data_dir()), expected);

	os->_ensure_user_data_dir();
	EXPECT_TRUE(dir.exists("data/quoven/app_userdata/My Game"));
	// "user://" now leads there.
	FileAccessRef f(FileAccess::open("user://settings.cfg", FileAccess::WRITE));
	ASSERT_TRUE(f);
	EXPECT_EQ(S(f->get_path_absolute()), expected + "/settings.cfg");
}

TEST(OS, CommandLine) {
	OS *os = OS::get_singleton();
	String saved_path = os->get_executable_path();
	List<String> saved_args = os->get_cmdline_args();

	List<String> args;
	args.push_back("--verbose");
	args.push_back("scene.tscn");
	os->set_cmdline("/opt/game/quoven_x11", args);
	EXPECT_EQ(S(os->OS::get_executable_path()), "/opt/game/quoven_x11");
	List<String> got = os->get_cmdline_args();
	ASSERT_EQ(got.size(), 2);
	EXPECT_EQ(S(got[1]), "scene.tscn");

	os->set_cmdline(saved_path.utf8().get_data(), saved_args);
}

} // namespace QV_TEST_UNIT
