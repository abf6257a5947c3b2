// Screens of a display with two Xinerama screens (a second Xvfb of the test
// command), and the keysym and keyboard-layout tables.

#include "tests/platform/x11/x11_test_support.h"

#include "core/os/keyboard.h"
#include "platform/x11/key_mapping_x11.h"
#include "tests/support/error_capture.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>
#include <cstdlib>

namespace QV_TEST_UNIT {

// Xvfb lays its two screens over each other: 800x600 and 640x480, both at
// the origin and 96 dpi.
class X11Screens : public testing::Test {
protected:
	static std::string saved_display;

	static void SetUpTestSuite() {
		const char *multi = getenv("QV_X11_MULTI_DISPLAY");
		if (!multi) {
			return;
		}
		saved_display = getenv("DISPLAY");
		setenv("DISPLAY", multi, 1);
		ASSERT_EQ(x11_os()->initialize(OS::VideoMode(200, 100), OS::VIDEO_DRIVER_GLES3, -1), OK);
	}
	static void TearDownTestSuite() {
		if (!saved_display.empty()) {
			x11_os()->finalize();
			setenv("DISPLAY", saved_display.c_str(), 1);
		}
	}
	void SetUp() override {
		if (saved_display.empty()) {
			GTEST_SKIP() << "QV_X11_MULTI_DISPLAY names no display with two screens";
		}
	}
};

std::string X11Screens::saved_display;

TEST_F(X11Screens, RectanglesDensityAndMoves) {
	OS_X11 *os = x11_os();
	ASSERT_EQ(os->get_screen_count(), 2);
	EXPECT_EQ(os->get_screen_position(0), Point2(0, 0));
	EXPECT_EQ(os->get_screen_size(0), Size2(800, 600));
	EXPECT_EQ(os->get_screen_position(1), Point2(0, 0));
	EXPECT_EQ(os->get_screen_size(1), Size2(640, 480));
	EXPECT_EQ(os->get_screen_size(2), Size2());
	EXPECT_EQ(os->get_screen_position(-2), Point2());
	for (int screen = 0; screen < 2; screen++) {
		EXPECT_NEAR(os->get_screen_dpi(screen), 96, 2) << screen;
	}
	{
		ErrorCapture errors;
		EXPECT_EQ(os->get_screen_dpi(2), 0);
		EXPECT_EQ(errors.count(), 1u);
	}

	// Overlapping screens: the window's corner is on the lowest index.
	os->set_window_position(Point2(700, 500));
	EXPECT_TRUE(wait_until([&]() { return os->get_window_position() == Point2(700, 500); }));
	EXPECT_EQ(os->get_current_screen(), 0);
	EXPECT_EQ(os->get_screen_size(-1), Size2(800, 600));
	os->set_current_screen(1); // to the origin of screen 1
	EXPECT_TRUE(wait_until([&]() { return os->get_window_position() == Point2(0, 0); }));
	EXPECT_EQ(os->get_current_screen(), 0);
	os->set_window_position(Point2(10, 10));
	ASSERT_TRUE(wait_until([&]() { return os->get_window_position() == Point2(10, 10); }));
	os->set_current_screen(5); // out of range: nothing moves
	EXPECT_EQ(os->get_window_position(), Point2(10, 10));
}

// The refresh rate the vsync pacing measures frames against: pixel clock
// over the pixels a refresh scans, rounded; a mode without timing gives 0.
TEST(X11RefreshRate, ModesGiveTheirRate) {
	struct Case {
		unsigned long dot_clock;
		unsigned int h_total;
		unsigned int v_total;
		XRRModeFlags flags;
		int rate;
	} cases[] = {
		{ 148500000, 2200, 1125, 0, 60 }, // 1920x1080 at 60
		{ 325080000, 2080, 1085, 0, 144 }, // 1920x1080 at 144
		{ 74250000, 2200, 1125, RR_Interlace, 60 }, // two fields a frame
		{ 25175000, 800, 525, RR_DoubleScan, 30 },
		{ 148500000, 0, 1125, 0, 0 },
		{ 0, 0, 0, 0, 0 },
	};
	for (const Case &c : cases) {
		XRRModeInfo mode = {};
		mode.dotClock = c.dot_clock;
		mode.hTotal = c.h_total;
		mode.vTotal = c.v_total;
		mode.modeFlags = c.flags;
		EXPECT_EQ(OS_X11::xrandr_mode_rate(mode), c.rate) << c.dot_clock << " " << c.flags;
	}
}

TEST(X11KeyMapping, KeysymsToCharacters) {
	const struct {
		KeySym keysym;
		unsigned unicode;
	} cases[] = {
		{ XK_a, 'a' },
		{ XK_A, 'A' },
		{ XK_eacute, 0xe9 }, // Latin-1 is its own code point
		{ XK_KP_Multiply, '*' },
		{ XK_KP_7, '7' },
		{ 0x0100263a, 0x263a }, // a code point in keysym form
		{ 0x01a1, 0x0104 }, // the table's first and last entries
		{ 0x20ac, 0x20ac },
		{ 0x06c1, 0x0430 }, // Cyrillic_a
		{ XK_Escape, 0 },
		{ 0x01a0, 0 }, // between entries
		{ 0x30000, 0 },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(KeyMappingX11::get_unicode_from_keysym(c.keysym), c.unicode) << std::hex << c.keysym;
	}
}

TEST(X11KeyMapping, KeysymsToKeyCodes) {
	const struct {
		KeySym keysym;
		unsigned keycode;
	} cases[] = {
		{ XK_a, 'a' }, // below 0x100: itself
		{ XK_Clear, KEY_DELETE },
		{ XK_Begin, KEY_CLEAR },
		{ XK_KP_End, KEY_KP_1 }, // Num Lock off
		{ XK_KP_Tab, KEY_TAB },
		{ XK_Shift_Lock, KEY_SHIFT },
		{ XK_F16, KEY_F16 },
		{ XF86XK_LaunchD, KEY_LAUNCHF },
		{ XF86XK_Calculator, KEY_LAUNCH1 },
		{ XK_F17, 0 },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(KeyMappingX11::get_keycode(c.keysym), c.keycode) << std::hex << c.keysym;
	}
}

TEST(X11KeyMapping, LayoutNames) {
	const struct {
		const char *symbols;
		int variant;
	} variants[] = {
		{ "pc+de(neo)+inet(evdev)", OS::LATIN_KEYBOARD_NEO },
		{ "pc+us", OS::LATIN_KEYBOARD_QWERTY },
		{ "pc+us(colemak)+de(qwertz)", OS::LATIN_KEYBOARD_COLEMAK },
		{ "pc+fr(azerty)", OS::LATIN_KEYBOARD_AZERTY },
		{ "pc+us(dvorak)", OS::LATIN_KEYBOARD_DVORAK },
	};
	for (const auto &v : variants) {
		EXPECT_EQ(KeyMappingX11::latin_variant_from_symbols(v.symbols), v.variant) << v.symbols;
	}
	{
		ErrorCapture errors;
		EXPECT_EQ(KeyMappingX11::latin_variant_from_symbols("pc"), OS::LATIN_KEYBOARD_QWERTY);
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.errors[0].function, "get_latin_keyboard_variant");
		EXPECT_EQ(errors.errors[0].error, "Index 1 = 1 is out of bounds (info.size() = 1).");
	}
	EXPECT_EQ(KeyMappingX11::layout_language_from_symbols("pc+us+ru:2+inet(evdev)", 0), "us");
	EXPECT_EQ(KeyMappingX11::layout_language_from_symbols("pc+us+ru:2+inet(evdev)", 1).substr(0, 2), "ru");
	EXPECT_EQ(KeyMappingX11::layout_language_from_symbols("pc", 0), "en");
}

class X11Keyboard : public X11Suite {};

TEST_F(X11Keyboard, LayoutsOfTheServer) {
	OS_X11 *os = x11_os();
	ASSERT_GE(os->keyboard_get_layout_count(), 1);
	EXPECT_EQ(os->keyboard_get_current_layout(), 0);
	EXPECT_EQ(os->keyboard_get_layout_language(0), "us");
	EXPECT_EQ(os->get_latin_keyboard_variant(), OS::LATIN_KEYBOARD_QWERTY);
	ErrorCapture errors;
	EXPECT_EQ(os->keyboard_get_layout_name(-1), "");
	EXPECT_EQ(os->keyboard_get_layout_language(99), "");
	os->keyboard_set_current_layout(99);
	EXPECT_EQ(errors.count(), 3u);
	EXPECT_EQ(os->keyboard_get_current_layout(), 0);
}

} // namespace QV_TEST_UNIT
