// The "OS" singleton: its script interface as registered, what it adds to
// the platform (driver names, the exit-code warning, key codes, vsync), the
// calendar conversions over the years from 0 on and either side of 1970,
// the clocks, and processes run for real with argument lists.

#include "core/bind/os_bind.h"
#include "core/io/file_access.h"
#include "core/object/class_db.h"
#include "core/object/resource.h"
#include "core/os/keyboard.h"
#include "core/variant/dictionary.h"
#include "tests/platform/x11/print_capture.h"
#include "tests/support/error_capture.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/string_text.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_os.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <sys/wait.h>

namespace QV_TEST_UNIT {

namespace {

TestOS &test_os() {
	return *static_cast<TestOS *>(OS::get_singleton());
}

// Calls a method through the script interface, with its registered defaults.
Variant call(Object &p_obj, const char *p_method, const std::vector<Variant> &p_args = {}) {
	Array args;
	for (const Variant &v : p_args) {
		args.push_back(v);
	}
	return p_obj.callv(p_method, args);
}

Dictionary datetime(int p_year, int p_month, int p_day, int p_hour = 0, int p_minute = 0, int p_second = 0) {
	Dictionary d;
	d["year"] = p_year;
	d["month"] = p_month;
	d["day"] = p_day;
	d["hour"] = p_hour;
	d["minute"] = p_minute;
	d["second"] = p_second;
	return d;
}

std::vector<std::string> keys_of(const Dictionary &p_dict) {
	std::vector<std::string> keys;
	for (const Variant *k = p_dict.next(); k; k = p_dict.next(k)) {
		keys.push_back(text(String(*k)));
	}
	return keys;
}

} // namespace

TEST(OSBind, ScriptInterfaceAsRegistered) {
	List<MethodInfo> methods;
	ClassDB::get_method_list("_OS", &methods, true);
	EXPECT_EQ(methods.size(), 150);

	List<PropertyInfo> properties;
	ClassDB::get_property_list("_OS", &properties, true);
	std::vector<std::string> names;
	for (const List<PropertyInfo>::Element *E = properties.front(); E; E = E->next()) {
		names.push_back(text(E->get().name));
	}
	// Twelve, the group, then its eight window properties.
	EXPECT_EQ(names, (std::vector<std::string>{ "tablet_driver", "clipboard", "current_screen", "exit_code", "vsync_enabled", "vsync_via_compositor",
							 "low_processor_usage_mode", "low_processor_usage_mode_sleep_usec", "keep_screen_on", "min_window_size", "max_window_size", "screen_orientation", "Window",
							 "window_borderless", "window_per_pixel_transparency_enabled", "window_fullscreen", "window_maximized", "window_minimized", "window_resizable", "window_position", "window_size" }));

	// Registered defaults are fixed values, not what the platform says now.
	test_os().window_size = Size2(1024, 600);
	const struct {
		const char *property;
		Variant value;
	} defaults[] = {
		{ "window_size", Vector2() },
		{ "window_resizable", true },
		{ "low_processor_usage_mode_sleep_usec", 6900 },
		{ "vsync_enabled", true },
		{ "keep_screen_on", true },
		{ "clipboard", "" },
	};
	for (const auto &d : defaults) {
		EXPECT_EQ(ClassDB::class_get_default_property_value("_OS", d.property), d.value) << d.property;
	}

	List<String> constants;
	ClassDB::get_integer_constant_list("_OS", &constants, true);
	EXPECT_EQ(constants.size(), 46);
	const struct {
		const char *name;
		int value;
	} some[] = { { "VIDEO_DRIVER_GLES2", 1 }, { "VIDEO_DRIVER_GLES3", 0 }, { "DAY_SATURDAY", 6 }, { "MONTH_JANUARY", 1 }, { "MONTH_DECEMBER", 12 },
		{ "OPENGL_CONTEXT", 4 }, { "SCREEN_ORIENTATION_SENSOR", 6 }, { "SYSTEM_DIR_RINGTONES", 7 }, { "POWERSTATE_CHARGED", 4 } };
	for (const auto &c : some) {
		bool found = false;
		EXPECT_EQ(ClassDB::get_integer_constant("_OS", c.name, &found), c.value) << c.name;
		EXPECT_TRUE(found) << c.name;
	}
}

TEST(OSBind, WhatItAddsToThePlatform) {
	_OS os;
	ErrorCapture errors;
	for (int driver : { 0, 2, -1, 7 }) {
		EXPECT_EQ(os.get_video_driver_name((_OS::VideoDriver)driver), "GLES3") << driver;
	}
	EXPECT_EQ(os.get_video_driver_name(_OS::VIDEO_DRIVER_GLES2), "GLES2");

	// No audio driver registry here: every index reports and gives "".
	EXPECT_EQ(os.get_audio_driver_name(-1), "");
	EXPECT_TRUE(errors.has("Condition \"!driver\" is true. Returned: \"\""));

	// Defaults through the script interface: the current screen, no text.
	test_os().window_size = Size2(640, 480);
	EXPECT_EQ(Vector2(call(os, "get_screen_size")), Vector2(640, 480));
	EXPECT_EQ(Rect2(call(os, "get_window_safe_area")), Rect2(0, 0, 640, 480));
	EXPECT_EQ(float(call(os, "get_screen_scale")), 1.0f);
	EXPECT_FALSE(bool(call(os, "is_debug_build")));
	test_os().window_size = Size2(1024, 600);

	os.set_use_vsync(true);
	EXPECT_TRUE(os.is_vsync_enabled());
	os.set_use_vsync(false);
	EXPECT_FALSE(os.is_vsync_enabled());

	os.set_use_file_access_save_and_swap(true);
	EXPECT_TRUE(FileAccess::is_backup_save_enabled());
	os.set_use_file_access_save_and_swap(false);
	EXPECT_FALSE(FileAccess::is_backup_save_enabled());
}

// A script's number outside the orientations or the folder kinds passes to
// the platform as given: the orientation is stored and read back, the
// folder is asked of the platform (which answers "." here for every kind).
TEST(OSBind, OrientationsAndFoldersOutsideTheirEnumerationsPassAsGiven) {
	_OS os;
	for (int number : { -1, int(_OS::SCREEN_ORIENTATION_SENSOR) + 1, 1 << 20 }) {
		SCOPED_TRACE(number);
		ErrorCapture errors;
		os.set("screen_orientation", number);
		EXPECT_EQ(os.get("screen_orientation"), Variant(number));
		EXPECT_EQ(String(call(os, "get_system_dir", { number })), ".");
		EXPECT_EQ(errors.count(), 0u);
	}
	os.set_screen_orientation(_OS::SCREEN_ORIENTATION_LANDSCAPE);
}

TEST(OSBind, ExitCodesOutsidePortableRangeWarnButAreKept) {
	_OS os;
	const int saved = os.get_exit_code();
	const struct {
		int code;
		bool warns;
	} cases[] = { { 0, false }, { 125, false }, { 126, true }, { -1, true }, { 255, true } };
	for (const auto &c : cases) {
		ErrorCapture errors;
		os.set_exit_code(c.code);
		EXPECT_EQ(os.get_exit_code(), c.code);
		EXPECT_EQ(errors.has("For portability reasons, the exit code should be set between 0 and 125 (inclusive)."), c.warns) << c.code;
		if (c.warns) {
			EXPECT_EQ(errors.errors.back().type, ERROR_TYPE_WARNING);
		}
	}
	os.set_exit_code(saved);
}

TEST(OSBind, KeyCodes) {
	_OS os;
	const uint32_t B = SPKEY;
	const struct {
		uint32_t code;
		bool unicode;
	} cases[] = { { 'a', true }, { B, true }, { B + 0x01, false }, { B + 0x33, false }, { B + 0x34, true }, { B + 0x3F, true },
		{ B + 0x40, false }, { B + 0x67, false }, { B + 0x68, true }, { KEY_KP_0, true } };
	for (const auto &c : cases) {
		EXPECT_EQ(os.is_scancode_unicode(c.code), c.unicode) << std::hex << c.code;
	}
	const struct {
		const char *name;
		int code;
	} names[] = { { "escape", KEY_ESCAPE }, { "ESCAPE", KEY_ESCAPE }, { "F12", KEY_F12 }, { "", 0 }, { "NoSuchKey", 0 } };
	for (const auto &n : names) {
		EXPECT_EQ(os.find_scancode_from_string(n.name), n.code) << n.name;
	}
	EXPECT_EQ(os.get_scancode_string(KEY_ESCAPE | KEY_MASK_SHIFT), "Shift+Escape");
	EXPECT_EQ(os.get_latin_keyboard_variant(), "QWERTY");
}

// Every timestamp has a date, the year a 64-bit script integer: the ends of
// the range are some 292 billion years from 1970 (their years pass what the
// date-to-timestamp direction holds, so they make no round trip).
TEST(OSBind, UnixTimeToDate) {
	_OS os;
	const struct {
		int64_t unix_time;
		int64_t year;
		int month, day, hour, minute, second, weekday;
		bool round_trip = true;
	} cases[] = {
		{ 0, 1970, 1, 1, 0, 0, 0, 4 },
		{ -1, 1969, 12, 31, 23, 59, 59, 3 },
		{ -86400, 1969, 12, 31, 0, 0, 0, 3 },
		{ -86401, 1969, 12, 30, 23, 59, 59, 2 },
		{ 951782400, 2000, 2, 29, 0, 0, 0, 2 }, // a leap day of a year divisible by 400
		{ 951782400 + 86400, 2000, 3, 1, 0, 0, 0, 3 },
		{ -2203891200LL, 1900, 3, 1, 0, 0, 0, 4 }, // 1900 has no leap day
		{ -62167219200LL, 0, 1, 1, 0, 0, 0, 6 }, // the first day of year 0
		{ 253402300799LL, 9999, 12, 31, 23, 59, 59, 5 },
		{ -62135596801LL, 0, 12, 31, 23, 59, 59, 0 },
		{ INT64_MAX, 292277026596LL, 12, 4, 15, 30, 7, 0, false },
		{ INT64_MIN, -292277022657LL, 1, 27, 8, 29, 52, 0, false },
	};
	for (const auto &c : cases) {
		ErrorCapture errors;
		const Dictionary d = os.get_datetime_from_unix_time(c.unix_time);
		EXPECT_EQ(errors.count(), 0u) << errors.last();
		EXPECT_EQ(keys_of(d), (std::vector<std::string>{ "hour", "minute", "second", "year", "month", "day", "weekday" }));
		EXPECT_EQ(int64_t(d["year"]), c.year) << c.unix_time;
		EXPECT_EQ(int(d["month"]), c.month) << c.unix_time;
		EXPECT_EQ(int(d["day"]), c.day) << c.unix_time;
		EXPECT_EQ(int(d["hour"]), c.hour) << c.unix_time;
		EXPECT_EQ(int(d["minute"]), c.minute) << c.unix_time;
		EXPECT_EQ(int(d["second"]), c.second) << c.unix_time;
		EXPECT_EQ(int(d["weekday"]), c.weekday) << c.unix_time;
		if (c.round_trip) {
			EXPECT_EQ(os.get_unix_time_from_datetime(d), c.unix_time);
		}
	}
}

TEST(OSBind, DatesAndTimestampsAgreeWithTheCLibrary) {
	// Every few days over five centuries, both directions, against timegm
	// and gmtime_r (64-bit time_t).
	_OS os;
	for (int64_t t = -8000000000LL; t < 8000000000LL; t += 3 * 86400 + 3671) {
		time_t tt = (time_t)t;
		struct tm tm;
		ASSERT_NE(gmtime_r(&tt, &tm), nullptr);
		const Dictionary d = os.get_datetime_from_unix_time(t);
		ASSERT_EQ(int(d["year"]), tm.tm_year + 1900) << t;
		ASSERT_EQ(int(d["month"]), tm.tm_mon + 1) << t;
		ASSERT_EQ(int(d["day"]), tm.tm_mday) << t;
		ASSERT_EQ(int(d["weekday"]), tm.tm_wday) << t;
		ASSERT_EQ(int(d["second"]) + 60 * int(d["minute"]) + 3600 * int(d["hour"]), tm.tm_sec + 60 * tm.tm_min + 3600 * tm.tm_hour) << t;
		ASSERT_EQ(os.get_unix_time_from_datetime(d), t);
	}
}

TEST(OSBind, DatesThatDoNotExistAreRefused) {
	_OS os;
	const struct {
		Dictionary date;
		const char *report; // empty: accepted
		int64_t result;
	} cases[] = {
		{ Dictionary(), "", -62167219200LL }, // year 0, 1 January
		{ datetime(1970, 1, 1), "", 0 },
		{ datetime(1970, 1, 1, 0, 0, 60), "Condition \"second > 59\" is true. Returned: 0", 0 },
		{ datetime(1970, 1, 1, 0, 60, 0), "Condition \"minute > 59\" is true. Returned: 0", 0 },
		{ datetime(1970, 1, 1, -1, 0, 0), "Condition \"hour > 23\" is true. Returned: 0", 0 },
		{ datetime(1970, 0, 1), "Condition \"month > 12 || month == 0\" is true. Returned: 0", 0 },
		{ datetime(1970, 13, 1), "Condition \"month > 12 || month == 0\" is true. Returned: 0", 0 },
		{ datetime(1970, 1, 0), "Condition \"day > MONTH_DAYS_TABLE[(!((year) % 4) && (((year) % 100) || !((year) % 400)))][month - 1] || day == 0\" is true. Returned: 0", 0 },
		{ datetime(1900, 2, 29), "Condition \"day > MONTH_DAYS_TABLE[(!((year) % 4) && (((year) % 100) || !((year) % 400)))][month - 1] || day == 0\" is true. Returned: 0", 0 },
		{ datetime(2000, 2, 29), "", 951782400 },
	};
	for (const auto &c : cases) {
		ErrorCapture errors;
		EXPECT_EQ(os.get_unix_time_from_datetime(c.date), c.result) << c.report;
		EXPECT_EQ(errors.last(), c.report);
	}
	// Keys it does not know, "weekday" and "dst" among them, play no part.
	Dictionary extra = datetime(1970, 1, 2);
	extra["weekday"] = 5;
	extra["dst"] = true;
	extra["zone"] = "CET";
	EXPECT_EQ(os.get_unix_time_from_datetime(extra), 86400);
}

TEST(OSBind, CurrentDateAndTimeDictionaries) {
	_OS os;
	TestOS &tos = test_os();
	tos.fake_time = true;
	tos.fake_date.year = 2021;
	tos.fake_date.month = OS::MONTH_MARCH;
	tos.fake_date.day = 28;
	tos.fake_date.weekday = OS::DAY_SUNDAY;
	tos.fake_date.dst = true;
	tos.fake_time_of_day.hour = 2;
	tos.fake_time_of_day.min = 30;
	tos.fake_time_of_day.sec = 7;
	tos.fake_zone.bias = 120;
	tos.fake_zone.name = "CEST";

	const Dictionary dt = call(os, "get_datetime");
	EXPECT_EQ(keys_of(dt), (std::vector<std::string>{ "year", "month", "day", "weekday", "dst", "hour", "minute", "second" }));
	EXPECT_EQ(int(dt["year"]), 2021);
	EXPECT_EQ(int(dt["month"]), 3);
	EXPECT_EQ(dt["dst"], Variant(true));
	EXPECT_EQ(int(dt["second"]), 7);
	const Dictionary zone = os.get_time_zone_info();
	EXPECT_EQ(keys_of(zone), (std::vector<std::string>{ "bias", "name" }));
	EXPECT_EQ(int(zone["bias"]), 120);
	EXPECT_EQ(String(zone["name"]), "CEST");

	// 32-bit millisecond ticks wrap; the microseconds go on.
	tos.fake_ticks = (4294967296ULL + 5) * 1000 + 999;
	EXPECT_EQ(os.get_ticks_msec(), 5u);
	EXPECT_EQ(os.get_ticks_usec(), tos.fake_ticks);
	// So does a millisecond sleep past 4294967 ms, computed in 32 bits.
	tos.sleeps.clear();
	os.delay_msec(1500);
	os.delay_msec(4294968);
	EXPECT_EQ(tos.sleeps, (std::vector<uint32_t>{ 1500000, 704 }));
	tos.fake_time = false;
}

TEST(OSBind, TimeZoneFollowsTZ) {
	_OS os;
	const char *saved = getenv("TZ");
	const std::string saved_tz = saved ? saved : "";
	const struct {
		const char *tz;
		int bias;
		const char *name;
	} zones[] = { { "UTC0", 0, "UTC" }, { "ABC-1", 60, "ABC" }, { "XYZ+5:30", -330, "XYZ" } };
	for (const auto &z : zones) {
		setenv("TZ", z.tz, 1);
		tzset();
		const Dictionary zone = os.get_time_zone_info();
		EXPECT_EQ(int(zone["bias"]), z.bias) << z.tz;
		EXPECT_EQ(text(zone["name"]), z.name) << z.tz;
		// UTC dates carry no daylight saving.
		EXPECT_EQ(Dictionary(os.get_date(true))["dst"], Variant(false));
	}
	if (saved) {
		setenv("TZ", saved_tz.c_str(), 1);
	} else {
		unsetenv("TZ");
	}
	tzset();
}

TEST(OSBind, ExecuteRunsTheProgramWithItsArgumentsAsGiven) {
	_OS os;
	const struct {
		const char *path;
		std::vector<const char *> args;
		bool read_stderr;
		int code;
		const char *output;
	} cases[] = {
		{ "/bin/true", {}, false, 0, "" },
		{ "/bin/echo", { "a" }, false, 0, "a<a>" },
		// Characters a shell would act on reach the program untouched.
		{ "/bin/echo", { "two words", "$HOME", "a;b", "'q'\"", "*", "`x`" }, false, 0, "two words $HOME a;b 'q'\" * `x`<a>" },
		{ "/bin/sh", { "-c", "echo out; echo err >&2; exit 3" }, false, 3, "out<a>" },
		{ "/bin/sh", { "-c", "echo out; echo err >&2; exit 3" }, true, 3, "out<a>err<a>" },
		// The shell's code for a program it cannot find.
		{ "/no/such/program", {}, false, 127, "" },
	};
	for (const auto &c : cases) {
		PoolVector<String> args;
		for (const char *a : c.args) {
			args.push_back(a);
		}
		Array output;
		output.push_back("left over");
		output.push_back(1);
		EXPECT_EQ(os.execute(c.path, args, true, output, c.read_stderr), c.code) << c.path;
		ASSERT_EQ(output.size(), 1) << c.path;
		EXPECT_EQ(text(output[0]), c.output) << c.path;
	}

	// Without waiting: the new process's id and an empty output.
	Array output;
	PoolVector<String> args;
	args.push_back("0");
	const int pid = os.execute("/bin/sleep", args, false, output);
	EXPECT_GT(pid, 0);
	EXPECT_EQ(output.size(), 1);
	EXPECT_EQ(String(output[0]), "");
	EXPECT_EQ(os.kill(pid), OK);

	// A program that does not exist: a process id all the same, and the
	// child's message on standard error.
	TempDir dir;
	const std::string err = capture_stderr([&] {
		const int missing = os.execute(dir.str("no-such-program"), PoolVector<String>(), false);
		EXPECT_GT(missing, 0);
		int status = 0;
		waitpid(missing, &status, 0);
	});
	EXPECT_NE(err.find("**ERROR** OS_Unix::execute - Could not create child process while executing: " + dir.path("no-such-program")), std::string::npos) << err;

	// No output array given: each call has a fresh one of its own.
	EXPECT_EQ(int(call(os, "execute", { "/bin/true", PoolVector<String>() })), 0);
	EXPECT_EQ(ClassDB::get_method("_OS", "execute")->get_default_argument(3), Variant());
}

TEST(OSBind, ShellOpenWarnsForEngineRoots) {
	_OS os;
	// No opener on the path: nothing is shown on any desktop.
	TempDir empty;
	const char *saved = getenv("PATH");
	const std::string saved_path = saved ? saved : "";
	setenv("PATH", empty.path().c_str(), 1);
	const struct {
		const char *uri;
		const char *root; // warned about, or null
	} cases[] = { { "res://icon.png", "res://" }, { "user://save.dat", "user://" }, { "https://example.invalid/", nullptr } };
	for (const auto &c : cases) {
		ErrorCapture errors;
		capture_stderr([&] { os.shell_open(c.uri); });
		const std::string warning = std::string("Attempting to open an URL with the \"") + (c.root ? c.root : "") + "\" protocol. Use `ProjectSettings.globalize_path()` to convert a Quoven-specific path to a system path before opening it with `OS.shell_open()`.";
		EXPECT_EQ(errors.has(warning), c.root != nullptr) << c.uri;
	}
	setenv("PATH", saved_path.c_str(), 1);
}

TEST(OSBind, EnvironmentFeaturesAndPlatformFacts) {
	_OS os;
	setenv("QV_BIND_SET", "value", 1);
	setenv("QV_BIND_EMPTY", "", 1);
	unsetenv("QV_BIND_UNSET");
	EXPECT_EQ(os.get_environment("QV_BIND_SET"), "value");
	EXPECT_TRUE(os.has_environment("QV_BIND_EMPTY"));
	EXPECT_EQ(os.get_environment("QV_BIND_UNSET"), "");
	EXPECT_FALSE(os.has_environment("QV_BIND_UNSET"));

	const struct {
		const char *feature;
		bool has;
	} features[] = { { "pc", true }, { "release", true }, { "64", true }, { "debug", false }, { "PC", false } };
	for (const auto &f : features) {
		EXPECT_EQ(os.has_feature(f.feature), f.has) << f.feature;
	}

	EXPECT_EQ(os.set_thread_name("bind-test"), OK);
	EXPECT_EQ(os.native_video_play("x.webm", 1, "", ""), FAILED);
	EXPECT_EQ(os.get_static_memory_usage(), 0u);
	EXPECT_EQ(os.get_process_id(), getpid());

	List<String> args;
	args.push_back("--one");
	args.push_back("two words");
	test_os().set_cmdline("/bin/quoven", args);
	const PoolVector<String> got = os.get_cmdline_args();
	ASSERT_EQ(got.size(), 2);
	EXPECT_EQ(got[1], "two words");
	test_os().set_cmdline("", List<String>());
}

TEST(OSBind, ResourceCountsByType) {
	_OS os;
	Ref<Resource> a = memnew(Resource);
	a->set_path("res://count_a.res");
	Ref<Resource> b = memnew(Resource);
	b->set_path("res://count_b.res");
	PrintCapture prints;
	PoolVector<String> types;
	types.push_back("Resource");
	os.print_resources_by_type(types);
	EXPECT_EQ(prints.count("Resource: 2"), 1);
	prints.lines.clear();
	types.set(0, "Image");
	os.print_resources_by_type(types);
	EXPECT_EQ(prints.count("Resource: 2"), 0);

	// A cached resource being freed (its count at 0, its entry not yet
	// erased) is listed as an empty reference: both listings pass over it.
	struct Released : Resource {
		std::function<void()> on_free;
		~Released() override { on_free(); }
	};
	Ref<Released> c = memnew(Released);
	c->set_path("res://count_c.res");
	types.set(0, "Resource");
	prints.lines.clear();
	c->on_free = [&]() {
		os.print_resources_by_type(types);
		os.print_all_textures_by_size();
	};
	c = Ref<Released>();
	EXPECT_EQ(prints.count("Resource: 2"), 1);
}

} // namespace QV_TEST_UNIT
