// ColorPicker: the colour written into the sliders, spin boxes and text
// field in RGB, HSV and raw mode (over-bright colours widening their
// sliders), the user's edits read back with one "color_changed" each and
// the script's settings with none, the modes that exclude each other, the
// hexadecimal text in and out with and without alpha (text that is no
// colour refused), the code form, focus handling and a popup parent sized
// to the picker.

#include "scene/gui/popup.h"
#include "scene/gui/popup_menu.h"
#include "tests/scene/gui/color_picker_fixture.h"

namespace QV_TEST_UNIT {

namespace {

class ColorPickerTest : public ColorPickerFixture {};

const Color RED(1, 0, 0, 1);

} // namespace

TEST_F(ColorPickerTest, ItStartsWhiteAndWritesItsControlsOnEnteringTheTree) {
	ColorPicker *outside = memnew(ColorPicker);
	EXPECT_EQ(outside->get_pick_color(), Color(1, 1, 1, 1));
	EXPECT_TRUE(outside->get_text_field()->get_text().empty());
	memdelete(outside);

	EXPECT_EQ(text(), "ffffff");
	EXPECT_EQ(sliders(), (std::vector<std::string>{ "255/255/1", "255/255/1", "255/255/1", "255/255/1" }));
	const char *const letters[4] = { "R", "G", "B", "A" };
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(label(i)->get_text(), letters[i]);
		EXPECT_EQ(spin(i)->get_value(), slider(i)->get_value());
	}
	EXPECT_FALSE(picker->is_hsv_mode() || picker->is_raw_mode() || picker->is_deferred_mode());
	EXPECT_TRUE(picker->is_editing_alpha() && picker->are_presets_enabled() && picker->are_presets_visible());
}

TEST_F(ColorPickerTest, OnlyTheUsersEditsReportTheColourOnceEach) {
	picker->set_pick_color(Color(0.2f, 0.4f, 0.6f, 1));
	picker->set("color", RED);
	EXPECT_TRUE(log->take().empty());
	EXPECT_EQ(text(), "ff0000");

	slider(1)->set_value(51);
	EXPECT_EQ(log->take(), (Entries{ "color_changed 1,0.2,0,1" }));
	EXPECT_EQ(text(), "ff3300");
	spin(3)->set_value(0);
	EXPECT_EQ(log->take(), (Entries{ "color_changed 1,0.2,0,0" }));
	EXPECT_EQ(text(), "00ff3300");
	// The same text again still reports, on Enter and on leaving the field.
	enter("00ff3300");
	picker->_html_focus_exit();
	EXPECT_EQ(log->take(), (Entries{ "color_changed 1,0.2,0,0", "color_changed 1,0.2,0,0" }));
	// Deferred mode is for the area and the bar only.
	picker->set_deferred_mode(true);
	slider(0)->set_value(0);
	EXPECT_EQ(log->take(), (Entries{ "color_changed 0,0.2,0,0" }));
}

TEST_F(ColorPickerTest, EachModeGivesTheSlidersTheirRangesAndNeverCutsTheColour) {
	struct Case {
		const char *what;
		bool hsv;
		bool raw;
		Color color;
		std::vector<std::string> sliders;
		const char *letters;
		bool text_shown;
	};
	const Case cases[] = {
		{ "RGB", false, false, Color(0.2f, 0.4f, 1, 0.6f), { "51/255/1", "102/255/1", "255/255/1", "153/255/1" }, "RGB", true },
		{ "over-bright RGB", false, false, Color(2, 0.5f, 0, 1), { "510/511/1", "128/255/1", "0/255/1", "255/255/1" }, "RGB", false },
		{ "far over-bright", false, false, Color(3, 0, 0, 1), { "765/1023/1", "0/255/1", "0/255/1", "255/255/1" }, "RGB", false },
		{ "negative", false, false, Color(-1, 0, 0, 1), { "0/255/1", "0/255/1", "0/255/1", "255/255/1" }, "RGB", false },
		// Past 2^31 the next power of two has no 32-bit form, and past 2^32
		// the byte value has no 32-bit integer at all.
		{ "byte value past 2^31", false, false, Color(1e7f, 0, 0, 1), { "2550000128/4294967295/1", "0/255/1", "0/255/1", "255/255/1" }, "RGB", false },
		{ "byte value past 2^32", false, false, Color(1e10f, 0, 0, 1), { "2549999992832/4398046511103/1", "0/255/1", "0/255/1", "255/255/1" }, "RGB", false },
		{ "infinite", false, false, Color(INFINITY, 0, 0, 1), { "255/255/1", "0/255/1", "0/255/1", "255/255/1" }, "RGB", false },
		{ "raw", false, true, Color(1.5f, 0.25f, 0, 0.5f), { "1.5/100/0.01", "0.25/100/0.01", "0/100/0.01", "0.5/1/0.01" }, "RGB", false },
		{ "HSV", true, false, RED, { "0/359/1", "100/100/1", "100/100/1", "255/255/1" }, "HSV", true },
		{ "HSV of a blue-green", true, false, Color(0, 0.5f, 0.5f, 1), { "180/359/1", "100/100/1", "50/100/1", "255/255/1" }, "HSV", true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		picker->set_hsv_mode(false);
		picker->set_raw_mode(false);
		picker->set_hsv_mode(c.hsv);
		picker->set_raw_mode(c.raw);
		picker->set_pick_color(c.color);
		EXPECT_EQ(sliders(), c.sliders);
		for (int i = 0; i < 3; i++) {
			EXPECT_EQ(label(i)->get_text(), String::chr(c.letters[i]));
		}
		EXPECT_EQ(field()->is_visible(), c.text_shown);
		EXPECT_EQ(text_type()->is_visible(), c.text_shown);
		EXPECT_EQ(picker->get_pick_color(), c.color);
	}
	// A component that is not a number is neither above 1 nor below 0: the
	// text stays, with the hexadecimal form (00 for that component).
	picker->set_hsv_mode(false);
	picker->set_raw_mode(false);
	picker->set_pick_color(Color(NAN, 0.5f, 0, 1));
	EXPECT_TRUE(field()->is_visible());
	EXPECT_TRUE(text_type()->is_visible());
	EXPECT_EQ(field()->get_text(), String("008000"));
	EXPECT_TRUE(log->take().empty());
}

TEST_F(ColorPickerTest, HsvAndRawModeExcludeEachOther) {
	picker->set_hsv_mode(true);
	picker->set_raw_mode(true);
	EXPECT_TRUE(picker->is_hsv_mode());
	EXPECT_FALSE(picker->is_raw_mode());
	EXPECT_TRUE(hsv_toggle()->is_pressed());
	EXPECT_FALSE(raw_toggle()->is_pressed());
	EXPECT_TRUE(raw_toggle()->is_disabled());
	picker->set_hsv_mode(false);
	EXPECT_FALSE(raw_toggle()->is_disabled() || hsv_toggle()->is_disabled());
	// The toggles are the user's way in.
	raw_toggle()->set_pressed(true);
	EXPECT_TRUE(picker->is_raw_mode());
	EXPECT_TRUE(hsv_toggle()->is_disabled());
	EXPECT_EQ(slider(0)->get_step(), 0.01);
	EXPECT_TRUE(log->take().empty());
}

TEST_F(ColorPickerTest, HexadecimalTextRoundTripsAndTextThatIsNoColourGivesBlack) {
	struct Case {
		const char *typed;
		bool alpha;
		Color color; // from (0.2, 0.4, 0.6, 0.8)
		const char *shown;
		bool malformed; // reported by the parser
	};
	const Color start(0.2f, 0.4f, 0.6f, 0.8f);
	const Color black(0, 0, 0, 1);
	const Case cases[] = {
		{ "#f00", true, RED, "ff0000", false },
		{ "F0A", true, Color(1, 0, 170 / 255.0f, 1), "ff00aa", false },
		{ "80ff0000", true, Color(1, 0, 0, 128 / 255.0f), "80ff0000", false },
		{ "80ff0000", false, Color(1, 0, 0, 0.8f), "ff0000", false },
		{ "#8f00", true, Color(1, 0, 0, 136 / 255.0f), "88ff0000", false },
		{ "336699", false, start, "336699", false },
		// Text that is no colour is opaque black, the old alpha kept when
		// alpha is not edited; an emptied field is black without a report.
		{ "12345", true, black, "000000", true },
		{ "#12g456", true, black, "000000", true },
		{ "zz", false, Color(0, 0, 0, 0.8f), "000000", true },
		{ "#", true, black, "000000", true },
		{ "", true, black, "000000", false },
		{ "1234567890", true, black, "000000", true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.typed);
		picker->set_edit_alpha(c.alpha);
		picker->set_pick_color(start);
		errors.clear();
		enter(c.typed);
		EXPECT_EQ(picker->get_pick_color(), c.color);
		EXPECT_EQ(text(), c.shown);
		EXPECT_EQ(log->take(), Entries{ std::string("color_changed ") + String(Variant(c.color)).utf8().get_data() });
		EXPECT_EQ(errors.count(), c.malformed ? 1u : 0u);
	}

	// What the field shows reads back as the same colour, alpha on or off.
	const Color colors[] = { Color(0, 0, 0, 1), Color(1, 1, 1, 1), Color(18 / 255.0f, 52 / 255.0f, 86 / 255.0f, 1), Color(1, 0.5f, 0.25f, 0.2f) };
	for (bool alpha : { true, false }) {
		picker->set_edit_alpha(alpha);
		for (const Color &c : colors) {
			picker->set_pick_color(c);
			const String shown = field()->get_text();
			EXPECT_EQ(shown.length(), alpha && c.a < 1 ? 8 : 6);
			picker->set_pick_color(Color(0.5f, 0.5f, 0.5f, c.a));
			enter(shown);
			EXPECT_EQ(picker->get_pick_color().to_html(true), c.to_html(true)) << shown.utf8().get_data();
		}
	}
	log->take();
	// Hidden for an over-bright colour: typing is ignored.
	picker->set_pick_color(Color(2, 0, 0, 1));
	picker->_html_entered("00ff00");
	EXPECT_EQ(picker->get_pick_color(), Color(2, 0, 0, 1));
	EXPECT_TRUE(log->take().empty());
}

TEST_F(ColorPickerTest, TheCodeFormIsReadOnlyAndCarriesAlphaOnlyWhenEdited) {
	picker->set_pick_color(Color(1, 0, 0, 0.5f));
	picker->_text_type_toggled();
	EXPECT_EQ(text(), "Color(1, 0, 0, 0.5)");
	EXPECT_FALSE(field()->is_editable());
	EXPECT_TRUE(text_type()->get_text().empty());
	picker->set_pick_color(Color(1.0f / 3, 1, 0.25f, 1));
	EXPECT_EQ(text(), "Color(0.333333, 1, 0.25)");
	enter("00ff00");
	EXPECT_EQ(picker->get_pick_color(), Color(1.0f / 3, 1, 0.25f, 1));
	picker->set_edit_alpha(false);
	picker->set_pick_color(Color(0, 0, 0, 0.5f));
	EXPECT_EQ(text(), "Color(0, 0, 0)");
	EXPECT_TRUE(log->take().empty());

	picker->_text_type_toggled();
	EXPECT_EQ(text_type()->get_text(), "#");
	EXPECT_TRUE(field()->is_editable());
	EXPECT_EQ(text(), "000000");
}

TEST_F(ColorPickerTest, LeavingTheFieldAppliesItsTextUnlessItsMenuTookTheFocus) {
	field()->set_text("0000ff");
	field()->get_menu()->set_visible(true);
	picker->_html_focus_exit();
	EXPECT_EQ(picker->get_pick_color(), Color(1, 1, 1, 1));
	field()->get_menu()->set_visible(false);
	picker->_html_focus_exit();
	EXPECT_EQ(picker->get_pick_color(), Color(0, 0, 1, 1));
	EXPECT_EQ(log->take(), (Entries{ "color_changed 0,0,1,1" }));

	// Focus selects the field's text; another field's focus clears it.
	field()->grab_focus();
	EXPECT_TRUE(field()->get_selection().enabled);
	spin(0)->get_line_edit()->grab_focus();
	EXPECT_FALSE(field()->get_selection().enabled);
	EXPECT_TRUE(spin(0)->get_line_edit()->get_selection().enabled);
}

TEST_F(ColorPickerTest, APopupParentTakesThePickersSizeAndMargins) {
	PopupPanel *popup = memnew(PopupPanel);
	root()->add_child(popup);
	ColorPicker *held = memnew(ColorPicker);
	popup->add_child(held);
	settle();
	popup->popup();
	settle();
	const int margin = held->get_constant("margin", "ColorPicker");
	EXPECT_EQ(popup->get_size(), held->get_combined_minimum_size() + Size2(margin * 2, margin * 2));
	held->set_presets_visible(false);
	held->hide();
	held->show();
	settle();
	EXPECT_EQ(popup->get_size().height, held->get_combined_minimum_size().height + margin * 2);
}

} // namespace QV_TEST_UNIT
