// Start-up and shutdown of the X11 platform on the real display: the window
// and what it announces, the GL context and driver, the rendering server in
// each render-thread mode with pixels read back from the window, window
// sizes past what X and OpenGL allow, a shutdown after another client
// destroyed the window, a start without a display, and the boot splash on a
// window resized before its first present.

#include "tests/platform/x11/x11_test_support.h"

#include "core/config/project_settings.h"
#include "platform/x11/context_gl_x11.h"
#include "servers/redoru_rezize.h"
#include "tests/support/error_capture.h"
#include "tests/support/temp_dir.h"

#include <GL/glx.h>
#include <X11/Xutil.h>
#include <cstdlib>

namespace QV_TEST_UNIT {

class X11StartUp : public X11Suite {};

TEST_F(X11StartUp, WindowAnnouncesItselfToTheDesktop) {
	PeerClient peer;
	const Window w = X11TestAccess::window();
	XWindowAttributes xwa;
	XGetWindowAttributes(peer.display, w, &xwa);
	EXPECT_EQ(xwa.width, 320);
	EXPECT_EQ(xwa.height, 240);
	EXPECT_EQ(xwa.map_state, IsViewable);

	EXPECT_EQ(peer.property_longs(w, "XdndAware"), std::vector<long>{ 5 });
	EXPECT_EQ(peer.property_longs(w, "_NET_WM_PID"), std::vector<long>{ x11_os()->get_process_id() });
	EXPECT_EQ(peer.property_bytes(w, "WM_NAME"), "Quoven");

	Atom *protocols = nullptr;
	int count = 0;
	ASSERT_TRUE(XGetWMProtocols(peer.display, w, &protocols, &count));
	ASSERT_EQ(count, 1);
	EXPECT_EQ(protocols[0], peer.atom("WM_DELETE_WINDOW"));
	XFree(protocols);
}

TEST_F(X11StartUp, PlatformAnswersAndHandles) {
	OS_X11 *os = x11_os();
	EXPECT_EQ(os->get_name(), "X11");
	EXPECT_TRUE(os->_check_internal_feature_support("pc"));
	EXPECT_FALSE(os->_check_internal_feature_support("PC"));
	EXPECT_FALSE(os->_check_internal_feature_support("x11"));

	EXPECT_EQ(os->get_native_handle(OS::DISPLAY_HANDLE), (void *)X11TestAccess::display());
	EXPECT_EQ(os->get_native_handle(OS::WINDOW_HANDLE), (void *)X11TestAccess::window());
	EXPECT_NE(os->get_native_handle(OS::OPENGL_CONTEXT), nullptr);
	EXPECT_EQ(os->get_native_handle(OS::APPLICATION_HANDLE), nullptr);
	EXPECT_EQ(os->get_native_handle(OS::WINDOW_VIEW), nullptr);

	EXPECT_EQ(os->get_current_video_driver(), OS::VIDEO_DRIVER_GLES3);
	EXPECT_TRUE(os->can_draw());
	EXPECT_EQ(os->get_cursor_shape(), OS::CURSOR_BUSY);
}

TEST_F(X11StartUp, ContextIsAtLeastTheCoreVersionAsked) {
	// Mesa answers a 3.3 core request with its newest core context.
	const char *version = (const char *)glGetString(GL_VERSION);
	ASSERT_NE(version, nullptr);
	int major = 0, minor = 0;
	ASSERT_EQ(sscanf(version, "%d.%d", &major, &minor), 2);
	EXPECT_GE(major * 10 + minor, 33) << version;
	GLint profile = 0;
	glGetIntegerv(0x9126 /* GL_CONTEXT_PROFILE_MASK */, &profile);
	EXPECT_TRUE(profile & 1) << "core profile";
}

TEST_F(X11StartUp, DeletingTheMainLoopTwiceIsHarmless) {
	x11_os()->delete_main_loop();
	x11_os()->delete_main_loop();
	EXPECT_EQ(x11_os()->get_main_loop(), nullptr);
}

TEST_F(X11StartUp, ContextClassHints) {
	PeerClient peer;
	ProjectSettings *settings = ProjectSettings::get_singleton();
	struct Case {
		int context;
		const char *project_name;
		const char *instance;
		const char *class_name;
	} cases[] = {
		{ 2, "", "Quoven_Engine", "Quoven_Engine" },
		{ 2, "Dünen", "Quoven_Engine", "Dünen" },
		{ 0, "", "Quoven_Editor", "Quoven" },
		{ 1, "", "Quoven_ProjectList", "Quoven" },
	};
	for (const Case &c : cases) {
		String name;
		name.parse_utf8(c.project_name);
		settings->set("application/config/name", name);
		x11_os()->set_context(c.context);
		XSync(X11TestAccess::display(), False);
		XClassHint hint;
		XSync(peer.display, False);
		ASSERT_TRUE(XGetClassHint(peer.display, X11TestAccess::window(), &hint));
		EXPECT_STREQ(hint.res_name, c.instance) << c.context;
		EXPECT_STREQ(hint.res_class, c.class_name) << c.context;
		XFree(hint.res_name);
		XFree(hint.res_class);
	}
	settings->set("application/config/name", Variant());
}

TEST_F(X11StartUp, TransparencyOnlyWhereAllowed) {
	x11_os()->set_layered_allowed(false);
	x11_os()->set_window_per_pixel_transparency_enabled(true);
	EXPECT_FALSE(x11_os()->get_window_per_pixel_transparency_enabled());
	x11_os()->set_layered_allowed(true);
	x11_os()->set_window_per_pixel_transparency_enabled(true);
	EXPECT_TRUE(x11_os()->get_window_per_pixel_transparency_enabled());
	x11_os()->set_window_per_pixel_transparency_enabled(false);
	x11_os()->set_layered_allowed(false);
}

// Each render-thread mode draws: the clear colour of a viewport on the
// screen reaches the window.
class X11RenderModes : public testing::TestWithParam<OS::RenderThreadMode> {};

TEST_P(X11RenderModes, FrameReachesTheWindow) {
	x11_os()->set_render_thread_mode(GetParam());
	ASSERT_EQ(x11_os()->initialize(OS::VideoMode(160, 120), OS::VIDEO_DRIVER_GLES3, -1), OK);
	RedoruRezize *server = X11TestAccess::visual_server();
	// The window shows only what is put on it: a viewport covering it.
	const RID viewport = server->viewport_create();
	server->viewport_set_size(viewport, 160, 120);
	server->viewport_attach_to_screen(viewport, Rect2(0, 0, 160, 120));
	server->viewport_set_active(viewport, true);
	PeerClient peer;
	const struct {
		Color color;
		uint32_t rgb;
	} frames[] = { { Color(1, 0, 0), 0xff0000 }, { Color(0, 0, 1), 0x0000ff } };
	for (const auto &f : frames) {
		server->set_default_clear_color(f.color);
		// Drawn again at each look: a frame shown before the window is
		// mapped can be lost, and the main loop redraws on the expose that
		// follows, which this test does not run. A blocking query waits
		// for the queued frame without overtaking it (a sync right after
		// draw may skip that frame, by design).
		EXPECT_TRUE(wait_until([&]() {
			server->draw(true);
			server->has_changed();
			return peer.pixel(X11TestAccess::window(), 80, 60) == f.rgb;
		})) << std::hex << peer.pixel(X11TestAccess::window(), 80, 60);
	}
	// Vsync reaches the context on the thread that owns it, where the
	// server offers a swap-control extension (Xvfb offers none).
	const char *extensions = glXQueryExtensionsString(peer.display, 0);
	const bool offered = strstr(extensions, "GLX_MESA_swap_control") || strstr(extensions, "GLX_SGI_swap_control") || strstr(extensions, "GLX_EXT_swap_control");
	x11_os()->set_use_vsync(true);
	server->sync();
	EXPECT_EQ(X11TestAccess::gl_context()->is_using_vsync(), offered);
	x11_os()->set_use_vsync(false);
	server->sync();
	EXPECT_FALSE(X11TestAccess::gl_context()->is_using_vsync());
	server->free(viewport);
	x11_os()->finalize();
	x11_os()->set_render_thread_mode(OS::RENDER_THREAD_SINGLE_SAFE);
}

// What the canvas server records reaches the window through the GLES3
// driver: a viewport on the screen, a canvas, a rect and a texture.
TEST_P(X11RenderModes, CanvasItemsReachTheWindow) {
	x11_os()->set_render_thread_mode(GetParam());
	ASSERT_EQ(x11_os()->initialize(OS::VideoMode(160, 120), OS::VIDEO_DRIVER_GLES3, -1), OK);
	RedoruRezize *server = X11TestAccess::visual_server();
	server->set_default_clear_color(Color(0, 0, 1));
	const RID viewport = server->viewport_create();
	server->viewport_set_size(viewport, 160, 120);
	server->viewport_attach_to_screen(viewport, Rect2(0, 0, 160, 120));
	server->viewport_set_active(viewport, true);
	const RID canvas = server->canvas_create();
	server->viewport_attach_canvas(viewport, canvas);
	const RID item = server->canvas_item_create();
	server->canvas_item_set_parent(item, canvas);
	server->canvas_item_add_rect(item, Rect2(10, 10, 40, 20), Color(1, 0, 0));

	PoolVector<uint8_t> data;
	data.resize(2 * 2 * 4);
	{
		PoolVector<uint8_t>::Write w = data.write();
		const uint8_t texels[16] = { 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255 };
		memcpy(w.ptr(), texels, 16);
	}
	Ref<Image> image;
	image.instance();
	image->create(2, 2, false, Image::FORMAT_RGBA8, data);
	const RID texture = server->texture_create_from_image(image, 0);
	server->canvas_item_add_texture_rect(item, Rect2(100, 60, 30, 30), texture);

	PeerClient peer;
	const Window w = X11TestAccess::window();
	// Drawn again at each look, for the reason FrameReachesTheWindow gives.
	EXPECT_TRUE(wait_until([&]() {
		server->draw(true);
		server->has_changed();
		return peer.pixel(w, 20, 20) == 0xff0000 && peer.pixel(w, 110, 70) == 0x00ff00;
	}))
			<< std::hex << peer.pixel(w, 20, 20) << " " << peer.pixel(w, 110, 70);
	EXPECT_EQ(peer.pixel(w, 5, 5), 0x0000ffu);
	EXPECT_EQ(peer.pixel(w, 50, 20), 0x0000ffu); // just right of the rect
	EXPECT_EQ(peer.pixel(w, 49, 29), 0xff0000u); // its last pixel

	server->free(item);
	server->free(texture);
	server->free(canvas);
	server->free(viewport);
	x11_os()->finalize();
	x11_os()->set_render_thread_mode(OS::RENDER_THREAD_SINGLE_SAFE);
}

INSTANTIATE_TEST_SUITE_P(Modes, X11RenderModes, testing::Values(OS::RENDER_THREAD_SINGLE_UNSAFE, OS::RENDER_THREAD_SINGLE_SAFE, OS::RENDER_THREAD_MULTI));

TEST(X11StartUpAlone, GLES2DriverIsChosenWhenAsked) {
	ASSERT_EQ(x11_os()->initialize(OS::VideoMode(64, 64), OS::VIDEO_DRIVER_GLES2, -1), OK);
	EXPECT_EQ(x11_os()->get_current_video_driver(), OS::VIDEO_DRIVER_GLES2);
	x11_os()->finalize();
}

TEST(X11StartUpAlone, StartedStateFollowsTheRequestedMode) {
	// Not resizable: the window manager is told to keep the size.
	OS::VideoMode mode(200, 150);
	mode.resizable = false;
	mode.borderless = true;
	ASSERT_EQ(x11_os()->initialize(mode, OS::VIDEO_DRIVER_GLES3, -1), OK);
	PeerClient peer;
	XSizeHints hints;
	long supplied;
	ASSERT_TRUE(XGetWMNormalHints(peer.display, X11TestAccess::window(), &hints, &supplied));
	EXPECT_EQ(hints.flags & (PMinSize | PMaxSize), PMinSize | PMaxSize);
	EXPECT_EQ(hints.min_width, 200);
	EXPECT_EQ(hints.max_height, 150);
	EXPECT_TRUE(x11_os()->get_borderless_window());
	x11_os()->finalize();
}

// A side past X's 16 bits wrapped (65536 became 0 and no window was made)
// and one past the context's limit left no picture: both are held
// to the limits, with a warning, at start and when a script resizes. (The
// window manager may then shrink the window to the screen.)
TEST(X11StartUpAlone, SizesPastTheLimitsAreFittedWithAWarning) {
	const struct {
		int width, height;
	} cases[] = {
		{ 100000, 64 },
		{ 65536, 48 },
	};
	auto warning = [](int p_width, int p_height, const Vector2i &p_largest, int p_fitted_height) {
		return "Window size " + std::to_string(p_width) + "x" + std::to_string(p_height) + " is outside what X and OpenGL allow here (1x1 to " +
				std::to_string(p_largest.x) + "x" + std::to_string(p_largest.y) + "); the window is " + std::to_string(p_largest.x) + "x" + std::to_string(p_fitted_height) + ".";
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.width);
		ErrorCapture errors;
		ASSERT_EQ(x11_os()->initialize(OS::VideoMode(c.width, c.height), OS::VIDEO_DRIVER_GLES3, -1), OK);
		const Vector2i largest = X11TestAccess::gl_context()->get_max_window_size();
		EXPECT_LT(largest.x, c.width);
		EXPECT_LE(largest.x, 32767);
		EXPECT_TRUE(errors.has(warning(c.width, c.height, largest, c.height)));
		PeerClient peer;
		XWindowAttributes xwa;
		ASSERT_TRUE(XGetWindowAttributes(peer.display, X11TestAccess::window(), &xwa));
		EXPECT_GE(xwa.width, 1);
		EXPECT_LE(xwa.width, largest.x);
		EXPECT_EQ(xwa.height, c.height);

		errors.clear();
		x11_os()->set_window_size(Size2(c.width, 0));
		EXPECT_TRUE(errors.has(warning(c.width, 0, largest, 1)));
		x11_os()->finalize();
	}
}

// Shutdown wakes the event thread from its wait with a message: one sent to
// the game window went nowhere once another client had destroyed it (or
// when it was never made), and shutdown waited for ever unless some other
// event happened to arrive. Without an input method, and once the window
// manager is done with the window, none does.
TEST(X11StartUpAlone, ShutdownEndsWhenAnotherClientDestroyedTheWindow) {
	ScopedEnv no_input_method("XMODIFIERS", "@im=none");
	ASSERT_EQ(x11_os()->initialize(OS::VideoMode(64, 64), OS::VIDEO_DRIVER_GLES3, -1), OK);
	PeerClient peer;
	const Window window = X11TestAccess::window();
	EXPECT_TRUE(pump_until([&]() { return peer.property_longs(window, "_NET_FRAME_EXTENTS").size() == 4; }));
	XDestroyWindow(peer.display, window);
	XSync(peer.display, False);
	// Our connection past the window's end: everything it brought is read.
	XSync(X11TestAccess::display(), False);
	x11_os()->process_xevents();
	x11_os()->finalize();
}

// An input method that is not there: the start goes on without one, with
// the warnings of the start-up's steps.
TEST(X11StartUpAlone, AMissingInputMethodIsWarnedAboutByTheStart) {
	ScopedEnv missing_input_method("XMODIFIERS", "@im=nonexistent");
	ErrorCapture errors;
	ASSERT_EQ(x11_os()->initialize(OS::VideoMode(64, 64), OS::VIDEO_DRIVER_GLES3, -1), OK);
	EXPECT_TRUE(errors.has_from("initialize", "XOpenIM failed")) << errors.last();
	EXPECT_TRUE(errors.has_from("initialize", "XCreateIC couldn't create xic")) << errors.last();
	x11_os()->finalize();
}

TEST(X11StartUpAlone, NoDisplayIsReportedAndStartUpStops) {
	const std::string display = getenv("DISPLAY");
	unsetenv("DISPLAY");
	{
		ErrorCapture errors;
		EXPECT_EQ(x11_os()->initialize(OS::VideoMode(64, 64), OS::VIDEO_DRIVER_GLES3, -1), ERR_UNAVAILABLE);
		EXPECT_TRUE(errors.has("X11 Display is not available"));
	}
	// The whole process: the message on standard error and exit code 255.
	String output;
	int exit_code = 0;
	List<String> args;
	x11_os()->execute(QV_X11_FIRST_FRAME, args, true, nullptr, &output, &exit_code, true);
	setenv("DISPLAY", display.c_str(), 1);
	EXPECT_EQ(exit_code, 255);
	EXPECT_NE(output.find("X11 Display is not available"), -1) << output.utf8().get_data();
	// The failed start left its lock behind; a real start makes a new one.
	ASSERT_EQ(x11_os()->initialize(OS::VideoMode(64, 64), OS::VIDEO_DRIVER_GLES3, -1), OK);
	x11_os()->finalize();
}

TEST(X11StartUpAlone, FirstFrameProgramRuns) {
	List<String> args;
	int exit_code = -1;
	x11_os()->execute(QV_X11_FIRST_FRAME, args, true, nullptr, nullptr, &exit_code);
	EXPECT_EQ(exit_code, 0);
}

} // namespace QV_TEST_UNIT

namespace QV_TEST_UNIT {

// The boot splash on a window resized after its context was made and
// before anything was presented (a start in fullscreen, where the window
// manager answers after the context is made): the whole window at its new
// size shows the boot colour with the image centred in it, not only the
// corner of the size the context first met. Both GL drivers.
class X11BootImage : public testing::TestWithParam<OS::VideoDriver> {};

TEST_P(X11BootImage, FillsAWindowResizedBeforeItsFirstPresent) {
	ASSERT_EQ(x11_os()->initialize(OS::VideoMode(160, 120), GetParam(), -1), OK);
	x11_os()->set_window_size(Size2(320, 240));
	ASSERT_EQ(x11_os()->get_window_size(), Size2(320, 240));
	Ref<Image> image;
	image.instance();
	image->create(8, 8, false, Image::FORMAT_RGBA8);
	image->fill(Color(0, 1, 0));
	X11TestAccess::visual_server()->set_boot_image(image, Color(1, 0, 0), false, false);
	// The image covers (156, 116) to (164, 124).
	const struct {
		int x, y;
		uint32_t rgb;
	} looks[] = { { 156, 116, 0x00ff00 }, { 163, 123, 0x00ff00 }, { 5, 5, 0xff0000 }, { 155, 120, 0xff0000 }, { 300, 10, 0xff0000 }, { 10, 230, 0xff0000 }, { 315, 235, 0xff0000 } };
	PeerClient peer;
	for (const auto &l : looks) {
		EXPECT_TRUE(wait_until([&]() { return peer.pixel(X11TestAccess::window(), l.x, l.y) == l.rgb; }, 2))
				<< l.x << "," << l.y << ": " << std::hex << peer.pixel(X11TestAccess::window(), l.x, l.y);
	}
	x11_os()->finalize();
}

INSTANTIATE_TEST_SUITE_P(Drivers, X11BootImage, testing::Values(OS::VIDEO_DRIVER_GLES3, OS::VIDEO_DRIVER_GLES2));

} // namespace QV_TEST_UNIT
