#ifndef QV_TEST_OS_H
#define QV_TEST_OS_H

// TestOS: the platform singleton of the test, benchmark and fuzz programs:
// the POSIX layer plus a windowless answer for every operation that only a
// window system supplies. Tests set the window size, the drawable flag and
// the data folder to drive the OS defaults that read them. The data folder
// follows XDG_DATA_HOME as the desktop platform does, so tests can move the
// user data directory into a temporary folder.
//
// Tests may also switch the clock to a fake one (sleeps advance it and are
// recorded), fix the date, and script standard input. Each test that does
// puts the switch back.

#include "core/base/memory.h"
#include "core/os/main_loop.h"
#include "drivers/unix/os_unix.h"
#include "drivers/unix/unix_terminal_logger.h"

#include <deque>
#include <string>
#include <vector>

class TestOS : public OS_Unix {
public:
	Size2 window_size = Size2(1024, 600); // what get_window_size answers
	bool drawable = true; // what can_draw answers
	bool fullscreen = false; // what is_window_fullscreen answers
	Point2 window_position; // the last set_window_position
	MainLoop *main_loop = nullptr; // owned once set

	bool fake_time = false; // the clock below, the date below, no real sleeps
	mutable uint64_t fake_ticks = 0; // the fake clock, microseconds
	mutable std::vector<uint32_t> sleeps; // every delay_usec while the clock is fake
	uint32_t oversleep = 0; // added to every fake sleep, as a busy machine would
	Date fake_date;
	Time fake_time_of_day;
	TimeZoneInfo fake_zone;

	std::deque<std::string> *scripted_stdin = nullptr; // lines handed out in order, then the end of input
	int refresh_rate = 0; // what get_refresh_rate answers
	int video_driver = VIDEO_DRIVER_GLES3; // what get_current_video_driver answers

	// The input method and the on-screen keyboard, as controls drive them.
	bool ime_active = false; // the last set_ime_active
	Point2 ime_position; // the last set_ime_position
	String ime_text; // what get_ime_text answers
	bool virtual_keyboard = false; // what has_virtual_keyboard answers
	String keyboard_text; // the text of the last show_virtual_keyboard
	int keyboard_cursor_start = -1, keyboard_cursor_end = -1; // and its range

	uint64_t get_ticks_usec() const override { return fake_time ? fake_ticks : OS_Unix::get_ticks_usec(); }
	int get_refresh_rate() const override { return refresh_rate; }
	void delay_usec(uint32_t p_usec) const override {
		if (!fake_time) {
			OS_Unix::delay_usec(p_usec);
			return;
		}
		sleeps.push_back(p_usec);
		fake_ticks += p_usec + oversleep;
	}
	Date get_date(bool utc = false) const override { return fake_time ? fake_date : OS_Unix::get_date(utc); }
	Time get_time(bool utc = false) const override { return fake_time ? fake_time_of_day : OS_Unix::get_time(utc); }
	TimeZoneInfo get_time_zone_info() const override { return fake_time ? fake_zone : OS_Unix::get_time_zone_info(); }
	String get_stdin_string(bool p_block = true) override {
		if (!scripted_stdin) {
			return OS_Unix::get_stdin_string(p_block);
		}
		if (scripted_stdin->empty()) {
			return String();
		}
		String line(scripted_stdin->front().c_str());
		scripted_stdin->pop_front();
		return line;
	}

	// The frame pacing's running target.
	static uint64_t &pacing_target() { return target_ticks; }

	// Back to the one terminal logger (drops loggers a test added).
	void restore_terminal_logger() {
		Logger *l = memnew(UnixTerminalLogger);
		_set_logger(memnew(CompositeLogger(&l, 1)));
	}

	Error initialize(const VideoMode &p_desired, int p_video_driver, int p_audio_driver) override { return OK; }
	void set_main_loop(MainLoop *p_main_loop) override { main_loop = p_main_loop; }
	void delete_main_loop() override {
		if (main_loop) {
			memdelete(main_loop);
		}
		main_loop = nullptr;
	}
	void finalize() override {}
	bool _check_internal_feature_support(const String &p_feature) override { return p_feature == "pc"; }
	Point2 get_mouse_position() const override { return Point2(); }
	int get_mouse_button_state() const override { return 0; }
	void set_window_title(const String &p_title) override {}
	void set_video_mode(const VideoMode &p_video_mode, int p_screen = 0) override {}
	VideoMode get_video_mode(int p_screen = 0) const override { return VideoMode(); }
	void get_fullscreen_mode_list(List<VideoMode> *p_list, int p_screen = 0) const override {}
	int get_current_video_driver() const override { return video_driver; }
	Size2 get_window_size() const override { return window_size; }
	bool is_window_fullscreen() const override { return fullscreen; }
	void set_window_position(const Point2 &p_position) override { window_position = p_position; }
	MainLoop *get_main_loop() const override { return main_loop; }
	bool can_draw() const override { return drawable; }
	void set_ime_active(const bool p_active) override { ime_active = p_active; }
	void set_ime_position(const Point2 &p_pos) override { ime_position = p_pos; }
	String get_ime_text() const override { return ime_text; }
	bool has_virtual_keyboard() const override { return virtual_keyboard; }
	void show_virtual_keyboard(const String &p_existing_text, const Rect2 &p_screen_rect, bool p_multiline, int p_max_input_length, int p_cursor_start, int p_cursor_end) override {
		keyboard_text = p_existing_text;
		keyboard_cursor_start = p_cursor_start;
		keyboard_cursor_end = p_cursor_end;
	}

	String get_data_path() const override {
		String xdg = get_environment("XDG_DATA_HOME");
		if (!xdg.empty()) {
			return xdg;
		}
		return get_environment("HOME").plus_file(".local/share");
	}
};

#endif // QV_TEST_OS_H
