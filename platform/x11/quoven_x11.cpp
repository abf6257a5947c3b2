// Process entry of the Linux/X11 run-time.

#include "drivers/unix/os_unix.h"
#include "main/main.h"

// STAND-IN until the X11 platform layer is built: the window system's
// operations answered for a run without a window.
class OS_X11 : public OS_Unix {
	MainLoop *main_loop = nullptr; // not owned: start-up has none yet

public:
	Error initialize(const VideoMode &p_desired, int p_video_driver, int p_audio_driver) override { return ERR_UNAVAILABLE; }
	void set_main_loop(MainLoop *p_main_loop) override { main_loop = p_main_loop; }
	void delete_main_loop() override { main_loop = nullptr; }
	void finalize() override {}
	bool _check_internal_feature_support(const String &p_feature) override { return p_feature == "pc"; }
	Point2 get_mouse_position() const override { return Point2(); }
	int get_mouse_button_state() const override { return 0; }
	void set_window_title(const String &p_title) override {}
	void set_video_mode(const VideoMode &p_video_mode, int p_screen = 0) override {}
	VideoMode get_video_mode(int p_screen = 0) const override { return VideoMode(); }
	void get_fullscreen_mode_list(List<VideoMode> *p_list, int p_screen = 0) const override {}
	int get_current_video_driver() const override { return VIDEO_DRIVER_GLES3; }
	Size2 get_window_size() const override { return Size2(); }
	MainLoop *get_main_loop() const override { return main_loop; }
	bool can_draw() const override { return false; }
};

int main(int argc, char *argv[]) {
	OS_X11 os;

	Error err = Main::setup(argv[0], argc - 1, &argv[1]);
	if (err != OK) {
		return 255;
	}

	Main::cleanup();
	return os.get_exit_code();
}
