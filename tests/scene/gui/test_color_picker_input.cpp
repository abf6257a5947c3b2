// ColorPicker drawing, pointer input and presets: the saturation/value
// area and the hue bar pressed and dragged (clamped, with deferred
// reporting), the cached hue kept through greys, their cursors and the
// sample as drawn, the screen-pick overlay's life, and the preset
// swatches laid out, hit, removed and described.

#include "scene/gui/popup.h"
#include "tests/scene/gui/color_picker_fixture.h"
#include "tests/scene/gui/local_mouse_events.h"

namespace QV_TEST_UNIT {

namespace {

using Item = RedoruRezizeCanvas::Item;

// The area and the bar are 256 high, the area 256 wide, in the default theme.
class ColorPickerInputTest : public ColorPickerFixture {
protected:
	// The handler is called directly, with coordinates local to the area, so a test can hand it
	// points beyond the edges.
	void press_area(const Vector2 &p_at, int p_button = BUTTON_LEFT) { picker->_uv_input(local_mouse_button(p_at, p_button, true)); }
	void release_area(const Vector2 &p_at, int p_button = BUTTON_LEFT) { picker->_uv_input(local_mouse_button(p_at, p_button, false)); }
	// Press and release at the same height. Outside deferred mode this adds two reports to the
	// log, so a caller that goes on to check the log must count both or take them first.
	void click_bar(float p_y, int p_button = BUTTON_LEFT) {
		picker->_w_input(local_mouse_button(Vector2(10, p_y), p_button, true));
		picker->_w_input(local_mouse_button(Vector2(10, p_y), p_button, false));
	}
	// Returns pointers to the drawn commands, not copies. Call it after settle(), and again after
	// anything that redraws the item.
	std::vector<const Item::Command *> commands_of(const CanvasItem *p_item) const {
		std::vector<const Item::Command *> out;
		for (int i = 0; i < command_count(p_item); i++) {
			out.push_back(command<Item::Command>(p_item, i));
		}
		return out;
	}
	// The expected positions are multiples of the add button's size, so this is read only after
	// settle() has laid the picker out.
	Size2 swatch() const { return add_preset_button()->get_size(); }
};

} // namespace

TEST_F(ColorPickerInputTest, TheAreaSetsSaturationAndValueClampedToItself) {
	// The numbers below depend on this size: saturation is x / 256 and value is 1 - y / 256.
	ASSERT_EQ(sv_area()->get_size(), Size2(256, 256));
	picker->set_pick_color(Color(1, 0, 0, 0.5f));
	// Saturation is 64 / 256 = 0.25 and value 1 - 0.25 = 0.75. With hue 0, red is the value itself
	// and the other two channels are 0.75 * (1 - 0.25) = 0.5625. Alpha is not the area's to change
	// and stays 0.5.
	press_area(Vector2(64, 64));
	EXPECT_EQ(picker->get_pick_color(), Color(0.75f, 0.5625f, 0.5625f, 0.5f));
	EXPECT_EQ(slider(1)->get_value(), 143); // 0.5625 * 255, stepped
	// The button is still held from the press, so this motion drags. -10 clamps to saturation 0
	// and 300 to value 0, which is black.
	picker->_uv_input(local_mouse_motion(Vector2(-10, 300)));
	EXPECT_EQ(picker->get_pick_color(), Color(0, 0, 0, 0.5f));
	// The hue stays through black: up the right edge it comes back red.
	picker->_uv_input(local_mouse_motion(Vector2(400, -5)));
	// 400 clamps to 256 and -5 to 0, so saturation and value are both 1.
	EXPECT_EQ(picker->get_pick_color(), Color(1, 0, 0, 0.5f));
	release_area(Vector2(400, -5));
	// The release has ended the drag, so this motion must change nothing. The log shows it with
	// three entries: the press and the two motions before the release.
	picker->_uv_input(local_mouse_motion(Vector2(10, 10)));
	EXPECT_EQ(log->take(), (Entries{ "color_changed 0.75,0.5625,0.5625,0.5", "color_changed 0,0,0,0.5", "color_changed 1,0,0,0.5" }));

	// The bar sets the hue, top to bottom.
	click_bar(128);
	// Hue is 128 / 256 = 0.5, cyan. It comes out pure because saturation and value are still 1
	// from the end of the drag.
	EXPECT_EQ(picker->get_pick_color(), Color(0, 1, 1, 0.5f));
	EXPECT_EQ(log->take(), (Entries{ "color_changed 0,1,1,0.5", "color_changed 0,1,1,0.5" }));
	// Above the bar clamps to its top, hue 0.
	click_bar(-40);
	EXPECT_EQ(picker->get_pick_color(), Color(1, 0, 0, 0.5f));
	log->take();
}

TEST_F(ColorPickerInputTest, ClicksReportOnPressOrInDeferredModeOnceOnRelease) {
	struct Case {
		const char *what;
		bool deferred;
		std::function<void()> input;
		size_t reports;
	};
	// On the area a left press reports once, a motion while held once more and the release not at
	// all; the right button is ignored. The bar reports twice for a click of either button. In
	// deferred mode a whole drag gives one report, on either control.
	const Case cases[] = {
		{ "an area click", false, [&] { press_area(Vector2(10, 10)); release_area(Vector2(10, 10)); }, 1 },
		{ "an area drag", false, [&] { press_area(Vector2(10, 10)); picker->_uv_input(local_mouse_motion(Vector2(20, 20))); release_area(Vector2(20, 20)); }, 2 },
		{ "a right click on the area", false, [&] { press_area(Vector2(10, 10), BUTTON_RIGHT); release_area(Vector2(10, 10), BUTTON_RIGHT); }, 0 },
		{ "a bar click", false, [&] { click_bar(30); }, 2 },
		{ "a right click on the bar", false, [&] { click_bar(30, BUTTON_RIGHT); }, 2 },
		{ "a deferred area drag", true, [&] { press_area(Vector2(10, 10)); picker->_uv_input(local_mouse_motion(Vector2(30, 30))); release_area(Vector2(30, 30)); }, 1 },
		{ "a deferred bar drag", true, [&] { picker->_w_input(local_mouse_button(Vector2(5, 30))); picker->_w_input(local_mouse_motion(Vector2(5, 60))); picker->_w_input(local_mouse_button(Vector2(5, 60), BUTTON_LEFT, false)); }, 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		picker->set_deferred_mode(c.deferred);
		c.input();
		// Taking the log also empties it, so one case's reports are not counted in the next. The
		// mode is not reset: the last case leaves it deferred, and the steps after the loop rely
		// on that.
		EXPECT_EQ(log->take().size(), c.reports);
	}
	// Deferred, the sliders still follow live: value 0.5 is grey 127.5.
	press_area(Vector2(0, 0));
	// At x = 0 saturation is 0, so all three channels equal the value, 1 - 128 / 256 = 0.5.
	picker->_uv_input(local_mouse_motion(Vector2(0, 128)));
	// The slider shows a whole number, 127.5 going up to 128, but the colour keeps its exact
	// value: the report below says 0.5, not 128 / 255.
	EXPECT_EQ(slider(0)->get_value(), 128);
	EXPECT_TRUE(log->take().empty());
	release_area(Vector2(0, 128));
	EXPECT_EQ(log->take(), (Entries{ "color_changed 0.5,0.5,0.5,1" }));
}

TEST_F(ColorPickerInputTest, TheAreaTheBarAndTheSampleDrawTheCurrentChoice) {
	// Saturation 1 and value 0: the cursor lines at the far edges.
	picker->set_pick_color(Color(0, 0, 0, 1));
	// Both coordinates clamp to 256. Setting black alone would not fix the saturation, since black
	// has the same colour at any saturation; the press does.
	press_area(Vector2(300, 300));
	settle();
	std::vector<const Item::Command *> area = commands_of(sv_area());
	// Two polygons come first, then the vertical line, the horizontal line and the dot on top of
	// them.
	ASSERT_EQ(area.size(), 5u);
	EXPECT_EQ(area[0]->type, Item::Command::TYPE_POLYGON);
	EXPECT_EQ(area[1]->type, Item::Command::TYPE_POLYGON);
	const auto *vertical = static_cast<const Item::CommandLine *>(area[2]);
	const auto *horizontal = static_cast<const Item::CommandLine *>(area[3]);
	EXPECT_EQ(vertical->from, Vector2(256, 0));
	EXPECT_EQ(horizontal->from, Vector2(0, 256));
	EXPECT_EQ(vertical->color, Color(1, 1, 1, 1)); // black inverted
	const auto *dot = static_cast<const Item::CommandLine *>(area[4]);
	// The dot is a line of no length, so only its width makes it visible.
	EXPECT_EQ(dot->from, dot->to);
	EXPECT_EQ(dot->width, 2);

	// Saturation 1 and value 0 remain from the press, so the picked colour is still black. The
	// marker inverts the pure hue at 0.5 instead; inverting the picked colour would make it white.
	click_bar(128);
	settle();
	std::vector<const Item::Command *> bar = commands_of(hue_bar());
	ASSERT_EQ(bar.size(), 2u);
	const auto *marker = static_cast<const Item::CommandLine *>(bar[1]);
	EXPECT_EQ(marker->from, Vector2(0, 128));
	EXPECT_EQ(marker->to, Vector2(30, 128));
	EXPECT_EQ(marker->color, Color(1, 0, 0, 1)); // cyan inverted

	struct Case {
		Color color;
		std::vector<Item::Command::Type> drawn; // checkerboard, fill, mark
	};
	// An opaque colour within range needs the fill alone. Alpha below 1 puts a checkerboard under
	// the fill, and a channel above 1 puts a mark over it.
	const Case cases[] = {
		{ Color(0.5f, 0.5f, 0.5f, 1), { Item::Command::TYPE_RECT } },
		{ Color(0.5f, 0.5f, 0.5f, 0.5f), { Item::Command::TYPE_RECT, Item::Command::TYPE_RECT } },
		{ Color(2, 0, 0, 1), { Item::Command::TYPE_RECT, Item::Command::TYPE_RECT } },
	};
	for (const Case &c : cases) {
		picker->set_pick_color(c.color);
		settle();
		std::vector<Item::Command::Type> types;
		for (const Item::Command *k : commands_of(sample())) {
			types.push_back(k->type);
		}
		EXPECT_EQ(types, c.drawn) << String(Variant(c.color)).utf8().get_data();
		// The fill is second only when a checkerboard lies beneath it. For the colour with red 2
		// it is first, and the second rect is the mark.
		const auto *fill = static_cast<const Item::CommandRect *>(commands_of(sample())[c.color.a < 1 ? 1 : 0]);
		EXPECT_EQ(fill->rect, Rect2(0, 0, 256, float(0.95 * sample()->get_size().height)));
		// The fill carries the colour unclamped, so red 2 reaches the canvas as 2.
		EXPECT_EQ(fill->modulate, c.color);
	}
	log->take();
}

TEST_F(ColorPickerInputTest, ACollapsedAreaGivesNoNotANumberColour) {
	ColorPicker *outside = memnew(ColorPicker); // never laid out: 0 x 0
	// With no extent to divide by, a position over size would be 0 / 0. The colour has to stay at
	// its initial white; the comparison also catches a NaN, which equals nothing.
	outside->_uv_input(local_mouse_button(Vector2(5, 5)));
	outside->_w_input(local_mouse_button(Vector2(5, 5)));
	const Color c = outside->get_pick_color();
	EXPECT_EQ(c, Color(1, 1, 1, 1));
	// It was given no parent, so the test has to free it.
	memdelete(outside);
}

TEST_F(ColorPickerInputTest, PresetsKeepTheirOrderAndFillRowsOfTen) {
	picker->add_preset(Color(1, 0, 0, 1));
	picker->add_preset(Color(0, 1, 0, 1));
	picker->add_preset(Color(1, 0, 0, 1)); // moves to the end
	// Blue is not in the list, so erasing it leaves both presets in place.
	picker->erase_preset(Color(0, 0, 1, 1));
	PoolVector<Color> presets = picker->get_presets();
	ASSERT_EQ(presets.size(), 2);
	EXPECT_EQ(presets[0], Color(0, 1, 0, 1));
	EXPECT_EQ(presets[1], Color(1, 0, 0, 1));
	picker->set_pick_color(Color(0, 0, 1, 1));
	picker->_add_preset_pressed();
	// The log has not been taken before in this test, so the single entry also shows that
	// add_preset, erase_preset and set_pick_color report nothing when called from code.
	EXPECT_EQ(log->take(), (Entries{ "preset_added 0,0,1,1" }));
	EXPECT_EQ(picker->get_presets().size(), 3);
	// Empties the list, so that below a preset's index equals the number it was added with.
	for (const Color &c : { Color(0, 1, 0, 1), Color(1, 0, 0, 1), Color(0, 0, 1, 1) }) {
		picker->erase_preset(c);
	}

	// 25 presets: ten to a row, as large as the add button.
	for (int i = 0; i < 25; i++) {
		// The red channel encodes the index. It also keeps the colours distinct; a repeated one
		// would move to the end instead of adding a swatch.
		picker->add_preset(Color(i / 100.0f, 0, 0, 1));
	}
	settle();
	const Size2 s = swatch();
	EXPECT_EQ(preset_area()->get_custom_minimum_size(), Size2(10 * s.width, 3 * s.height));
	EXPECT_EQ(preset_area()->get_size(), Size2(10 * s.width, 3 * s.height));
	std::vector<const Item::Command *> drawn = commands_of(preset_area());
	ASSERT_EQ(drawn.size(), 25u);
	// Index 24 falls in column 24 % 10 = 4 and row 24 / 10 = 2.
	EXPECT_EQ(static_cast<const Item::CommandRect *>(drawn[24])->rect, Rect2(Point2(4 * s.width, 2 * s.height), s));

	// The last swatch whose corner lies up and left of the pointer.
	struct Case {
		Vector2 at;
		int preset;
	};
	// The index is row * 10 + column: one swatch in and one down is 1 * 10 + 1 = 11. Column 9 of
	// row 2 would be 29, past the end, so the last preset, 24, is taken.
	const Case cases[] = {
		{ Vector2(4 * s.width + 5, 2 * s.height + 5), 24 },
		{ Vector2(9.5f * s.width, 2 * s.height + 5), 24 }, // right of the last swatch
		{ Vector2(s.width + 5, s.height + 5), 11 },
		{ Vector2(0, 0), 0 },
		{ Vector2(3 * s.width + 5, 5), 3 },
	};
	for (const Case &c : cases) {
		picker->_preset_input(local_mouse_button(c.at));
		EXPECT_EQ(picker->get_pick_color(), Color(c.preset / 100.0f, 0, 0, 1)) << c.preset;
		EXPECT_EQ(log->take().size(), 1u);
	}
	// Releases do nothing.
	picker->_preset_input(local_mouse_button(Vector2(5, 5), BUTTON_LEFT, false));
	EXPECT_TRUE(log->take().empty());
}

TEST_F(ColorPickerInputTest, TheRightButtonRemovesAPresetWhilePresetsAreEnabled) {
	for (int i = 0; i < 25; i++) {
		picker->add_preset(Color(i / 100.0f, 0, 0, 1));
	}
	settle();
	const Size2 s = swatch();
	// Column 3 of row 1, a few pixels inside the swatch: 1 * 10 + 3 = 13.
	const Vector2 on_13(3 * s.width + 5, s.height + 5);

	picker->set_presets_enabled(false);
	EXPECT_TRUE(add_preset_button()->is_disabled());
	EXPECT_EQ(add_preset_button()->get_focus_mode(), Control::FOCUS_NONE);
	picker->_preset_input(local_mouse_button(on_13, BUTTON_RIGHT));
	EXPECT_EQ(picker->get_presets().size(), 25);
	picker->_preset_input(local_mouse_button(on_13)); // choosing still works
	// One entry only, so the refused right click before it reported nothing either.
	EXPECT_EQ(log->take(), (Entries{ "color_changed 0.13,0,0,1" }));

	picker->set_presets_enabled(true);
	EXPECT_EQ(add_preset_button()->get_focus_mode(), Control::FOCUS_ALL);
	// Hidden by hand to show that removing a preset brings the button back, as checked below.
	add_preset_button()->hide();
	picker->_preset_input(local_mouse_button(on_13, BUTTON_RIGHT));
	EXPECT_EQ(log->take(), (Entries{ "preset_removed 0.13,0,0,1" }));
	EXPECT_EQ(picker->get_presets().size(), 24);
	EXPECT_TRUE(add_preset_button()->is_visible());

	// Hovering names the swatch's colour.
	picker->add_preset(Color(1, 0, 0, 128 / 255.0f));
	picker->_preset_input(local_mouse_motion(Vector2(5, 5)));
	EXPECT_EQ(preset_area()->_get_tooltip(), "Color: #000000\nLMB: Set color\nRMB: Remove preset");
	settle();
	picker->_preset_input(local_mouse_motion(Vector2(4 * s.width + 5, 2 * s.height + 5)));
	EXPECT_EQ(preset_area()->_get_tooltip(), "Color: #80ff0000\nLMB: Set color\nRMB: Remove preset");

	picker->set_presets_visible(false);
	EXPECT_FALSE(preset_area()->is_visible_in_tree());
	EXPECT_FALSE(add_preset_button()->is_visible_in_tree());
	// Hiding the presets keeps the list: 25, less the one removed, plus the one added.
	EXPECT_EQ(picker->get_presets().size(), 25);
}

TEST_F(ColorPickerInputTest, AScreenPickCoversTheWindowAndReportsOnlyOnRelease) {
	picker->set_pick_color(Color(0.5f, 0.5f, 0.5f, 1));
	// Calling the handler directly does not toggle the button, so it is pressed here for the pick
	// to release at its end.
	pick_button()->set_pressed(true);
	picker->_screen_pick_pressed();
	// Counted with the overlay already added: it is the last child now, and the same count after
	// the second pick proves that no other was made.
	const int children = root()->get_child_count();
	Control *overlay = Object::cast_to<Control>(root()->get_child(children - 1));
	ASSERT_TRUE(overlay && overlay != picker);
	EXPECT_TRUE(overlay->is_set_as_toplevel());
	EXPECT_EQ(overlay->get_default_cursor_shape(), Control::CURSOR_POINTING_HAND);
	EXPECT_EQ(overlay->get_rect(), Rect2(Point2(), root()->get_visible_rect().size));
	flush(); // the deferred "hide" connection

	motion(Vector2(20, 20));
	EXPECT_TRUE(log->take().empty());
	// A right click neither reports nor ends the pick; the left click after it still does both.
	mouse(Vector2(20, 20), BUTTON_RIGHT, true);
	mouse(Vector2(20, 20), BUTTON_RIGHT, false);
	mouse(Vector2(20, 20), BUTTON_LEFT, true);
	EXPECT_TRUE(log->take().empty());
	mouse(Vector2(20, 20), BUTTON_LEFT, false);
	EXPECT_EQ(log->take().size(), 1u);
	EXPECT_FALSE(overlay->is_visible());
	EXPECT_FALSE(pick_button()->is_pressed());

	// The same overlay again, on top.
	picker->_screen_pick_pressed();
	EXPECT_EQ(root()->get_child(root()->get_child_count() - 1), overlay);
	EXPECT_EQ(root()->get_child_count(), children);
	EXPECT_TRUE(overlay->is_visible());
	// A quit request closes the overlay without reporting a colour.
	picker->notification(Node::NOTIFICATION_WM_QUIT_REQUEST);
	EXPECT_FALSE(overlay->is_visible());
	EXPECT_TRUE(log->take().empty());
}


// Whoever walks the root's children may free the overlay (a script's
// clean-up does); the next pick makes a new one that works as the first.
TEST_F(ColorPickerInputTest, AScreenPickAfterTheOverlayWasFreedMakesANewOne) {
	pick_button()->set_pressed(true);
	picker->_screen_pick_pressed();
	const int children = root()->get_child_count();
	// Frees the overlay behind the picker's back. The flush and the quit request that follow must
	// both cope with its absence before a new pick starts.
	memdelete(root()->get_child(children - 1));
	flush();
	picker->notification(Node::NOTIFICATION_WM_QUIT_REQUEST);

	picker->_screen_pick_pressed();
	// The same count as before the overlay was freed: exactly one replacement was added.
	ASSERT_EQ(root()->get_child_count(), children);
	Control *overlay = Object::cast_to<Control>(root()->get_child(children - 1));
	ASSERT_TRUE(overlay && overlay != picker);
	EXPECT_TRUE(overlay->is_visible());
	EXPECT_EQ(overlay->get_default_cursor_shape(), Control::CURSOR_POINTING_HAND);
	// The new overlay has its own deferred connection, which has to be made before the click.
	flush();
	mouse(Vector2(20, 20), BUTTON_LEFT, true);
	mouse(Vector2(20, 20), BUTTON_LEFT, false);
	EXPECT_EQ(log->take().size(), 1u);
	EXPECT_FALSE(overlay->is_visible());
	EXPECT_FALSE(pick_button()->is_pressed());
}

} // namespace QV_TEST_UNIT
