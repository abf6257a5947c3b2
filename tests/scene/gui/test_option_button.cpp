// OptionButton: adding, selecting (with and without the signal), removing
// and clearing, the stored "items" and "selected", where the list opens,
// the arrow, and the minimum size.

#include "core/os/engine.h"
#include "scene/gui/option_button.h"
#include "scene/gui/popup_menu.h"
#include "tests/scene/gui/button_fixture.h"
#include "tests/support/error_capture.h"

namespace QV_TEST_UNIT {

namespace {

using Log = std::vector<std::string>;
using CommandRect = RasterizerCanvas::Item::CommandRect;

// Changes an OptionButton's selection by direct calls, by choices in its popup list and through
// its stored properties, then compares the button's text, icon and index with the list. make()
// connects the log before items exist, so even the automatic selection of the first item would be
// recorded if it signalled. In these tests item_selected comes from choosing a different item in
// the list while the button is in the tree; the other routes stay silent. The button keeps its own
// text and icon, which can differ from the list after a removal.
class OptionButtonTest : public ButtonFixture {
protected:
	OptionButton *make(const Rect2 &p_rect = Rect2(10, 10, 100, 25)) {
		OptionButton *b = placed<OptionButton>(root(), p_rect, "option");
		flush();
		b->set_size(p_rect.size);
		log->listen(b, "option", "item_selected", 1);
		log->listen(b, "option", "item_focused", 1);
		return b;
	}
};

} // namespace

TEST_F(OptionButtonTest, AddingSelectsTheFirstItemSilently) {
	OptionButton *b = make();
	b->add_item("A");
	b->add_item("B");
	b->add_item("C", 10);
	// Without an id an item takes its index, so A gets 0 and B 1, while C keeps the 10 it was
	// given.
	EXPECT_EQ(b->get_item_id(0), 0);
	EXPECT_EQ(b->get_item_id(1), 1);
	EXPECT_EQ(b->get_item_id(2), 10);
	EXPECT_EQ(b->get_text(), "A");
	EXPECT_EQ(b->get_selected(), 0);
	EXPECT_EQ(b->get_item_index(10), 2);
	EXPECT_EQ(b->get_item_index(5), -1);
	b->add_item("D", 10);
	EXPECT_EQ(b->get_item_index(10), 2); // the lower index wins
	b->add_separator();
	// The separator occupies an index of its own, 4, after A, B, C and D.
	EXPECT_EQ(b->get_item_count(), 5);
	EXPECT_EQ(b->get_item_id(4), -1);
	EXPECT_TRUE(b->get_popup()->is_item_checked(0));
	EXPECT_TRUE(log->take().empty());
}

TEST_F(OptionButtonTest, SelectingByCallAndByChoice) {
	struct Case {
		const char *what;
		std::function<void(OptionButton *)> act;
		int selected;
		Log signals;
		bool reported;
	};
	// Each case starts with index 0 selected out of 0 to 2. An index of -1 is ignored quietly and
	// 3 is reported as an error, while the stored property drops an index past the end without a
	// report.
	const Case cases[] = {
		{ "select another: silent", [](OptionButton *b) { b->select(2); }, 2, {}, false },
		{ "select the selected", [](OptionButton *b) { b->select(0); }, 0, {}, false },
		{ "select -1", [](OptionButton *b) { b->select(-1); }, 0, {}, false },
		{ "select past the end: reported", [](OptionButton *b) { b->select(3); }, 0, {}, true },
		{ "choose another in the list", [](OptionButton *b) { b->get_popup()->activate_item(1); }, 1, { "option:item_selected(1)" }, false },
		{ "choose the selected again", [](OptionButton *b) { b->get_popup()->activate_item(0); }, 0, {}, false },
		{ "the stored property: silent", [](OptionButton *b) { b->set("selected", 2); }, 2, {}, false },
		{ "the stored property past the end: ignored", [](OptionButton *b) { b->set("selected", 7); }, 0, {}, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		ErrorCapture errors;
		OptionButton *b = make();
		for (const char *t : { "A", "B", "C" }) {
			b->add_item(t);
		}
		c.act(b);
		EXPECT_EQ(b->get_selected(), c.selected);
		EXPECT_EQ(b->get_text(), b->get_item_text(c.selected));
		// The check marks act as a radio group: after choosing 1, items 0 and 2 must be unchecked.
		for (int i = 0; i < 3; i++) {
			EXPECT_EQ(b->get_popup()->is_item_checked(i), i == c.selected);
		}
		EXPECT_EQ(log->take(), c.signals);
		EXPECT_EQ(errors.count() > 0, c.reported);
		memdelete(b);
	}
	// Outside the tree a choice selects without the signal.
	OptionButton *loose = memnew(OptionButton);
	log->listen(loose, "loose", "item_selected", 1);
	loose->add_item("A");
	loose->add_item("B");
	loose->get_popup()->activate_item(1);
	EXPECT_EQ(loose->get_selected(), 1);
	EXPECT_TRUE(log->take().empty());
	memdelete(loose);
}

TEST_F(OptionButtonTest, RemovingAndClearingLeaveTheButtonAsItWas) {
	OptionButton *b = make();
	Ref<SizedTexture> icon = texture(8, 8);
	b->add_icon_item(icon, "A", 4);
	b->set_item_metadata(0, "meta");
	b->add_item("B");
	EXPECT_EQ(b->get_selected_id(), 4);
	EXPECT_EQ(b->get_selected_metadata(), Variant("meta"));
	// B moves to index 0 and the selected index stays 0. The button's text and icon are its own
	// copies from A, but the id is looked up in the list by index, which now gives B's 1.
	b->remove_item(0);
	EXPECT_EQ(b->get_text(), "A");
	EXPECT_EQ(b->get_icon(), icon);
	EXPECT_EQ(b->get_selected(), 0);
	EXPECT_EQ(b->get_selected_id(), 1); // now names B
	b->clear();
	EXPECT_EQ(b->get_text(), "");
	EXPECT_EQ(b->get_selected(), -1);
	EXPECT_EQ(b->get_icon(), icon); // the icon stays
	// With nothing selected the id is 0, the same value an item added first without an id would
	// have.
	EXPECT_EQ(b->get_selected_id(), 0);
	EXPECT_EQ(b->get_selected_metadata(), Variant());
	// Item setters reach the button only for the selected index.
	b->add_item("X");
	b->add_item("Y");
	// X became selected when it was added to the emptied list, so changing index 1 leaves the
	// button's text alone.
	b->set_item_text(1, "Y2");
	EXPECT_EQ(b->get_text(), "X");
	b->set_item_text(0, "X2");
	EXPECT_EQ(b->get_text(), "X2");
	ErrorCapture errors;
	EXPECT_EQ(b->get_item_text(9), "");
	EXPECT_EQ(b->get_item_id(9), 0);
	EXPECT_FALSE(b->is_item_disabled(9));
	EXPECT_TRUE(b->get_item_icon(9).is_null());
	// One report for each of the four getters, which return an empty or zero value for the missing
	// index.
	EXPECT_EQ(errors.count(), 4u);
}

TEST_F(OptionButtonTest, TheStoredItemsAndSelection) {
	OptionButton *b = make();
	b->add_item("old");
	b->add_separator();
	Array stored = b->get("items");
	ASSERT_EQ(stored.size(), 10);
	// Five values describe one item and the id is the fourth, so the second item's id is at 5 + 3
	// = 8.
	EXPECT_EQ(int(stored[8]), -1); // the separator's id
	{
		ErrorCapture errors;
		Array seven;
		seven.resize(7);
		b->set("items", seven);
		// 7 % 5 is 2, so the array is refused before the old items are dropped.
		EXPECT_EQ(errors.last(), "Condition \"p_items.size() % 5\" is true.");
		EXPECT_EQ(b->get_item_count(), 2);
	}
	Ref<SizedTexture> icon = texture(8, 8);
	Array items;
	items.push_back("first");
	items.push_back(icon);
	items.push_back(false);
	items.push_back(3);
	items.push_back("m0");
	items.push_back("second");
	items.push_back(Variant());
	items.push_back(true);
	items.push_back(4);
	items.push_back(Variant());
	b->set("items", items);
	EXPECT_EQ(b->get_item_count(), 2);
	EXPECT_EQ(b->get_selected(), 0);
	EXPECT_EQ(b->get_icon(), icon);
	EXPECT_TRUE(b->is_item_disabled(1));
	const Array back = b->get("items");
	ASSERT_EQ(back.size(), 10);
	EXPECT_EQ(String(back[0]), "first");
	EXPECT_EQ(Object::cast_to<SizedTexture>(back[1]), icon.ptr());
	EXPECT_EQ(int(back[3]), 3);
	EXPECT_EQ(String(back[4]), "m0");
	EXPECT_TRUE(bool(back[7]));
	// Item 1 is disabled, yet the stored property can still select it.
	b->set("selected", 1);
	EXPECT_EQ(b->get_text(), "second");
	EXPECT_TRUE(log->take().empty());
}

TEST_F(OptionButtonTest, AClickOpensTheListBelowAndItsEndReleasesTheButton) {
	OptionButton *b = make(Rect2(10, 50, 100, 20));
	b->add_item("A");
	b->add_item("B");
	button(Vector2(20, 60), 1, true);
	PopupMenu *list = b->get_popup();
	EXPECT_TRUE(list->is_visible());
	// The button's bottom edge: 50 + 20 = 70.
	EXPECT_EQ(list->get_global_position(), Point2(10, 70));
	EXPECT_GE(list->get_size().width, 100);
	EXPECT_TRUE(b->is_pressed());
	button(Vector2(20, 60), 1, false);
	// Emitted by hand in place of moving over the list. B's id and index are both 1.
	list->emit_signal("id_focused", 1);
	list->activate_item(1);
	EXPECT_EQ(log->take(), (Log{ "option:item_focused(1)", "option:item_selected(1)" }));
	EXPECT_FALSE(list->is_visible());
	EXPECT_FALSE(b->is_pressed());
	// Hiding the button closes an open list.
	b->pressed();
	b->hide();
	EXPECT_FALSE(list->is_visible());
	EXPECT_FALSE(b->is_pressed());
}

TEST_F(OptionButtonTest, TheArrowAndTheMinimumSize) {
	OptionButton *b = make(Rect2(0, 0, 100, 25));
	b->add_style_override("normal", RecordingBox::make(4, 2, 4, 2));
	b->add_font_override("font", metric_font());
	b->add_constant_override("hseparation", 2);
	b->add_constant_override("arrow_margin", 2);
	Ref<SizedTexture> arrow = texture(12, 8);
	b->add_icon_override("arrow", arrow);
	b->set_text("abcd"); // Button's minimum: 40 + 8 by 14 + 4
	flush();
	b->set_size(Size2(100, 25));
	EXPECT_EQ(b->get_minimum_size(), Size2(48 + 12 + 2, 18));
	b->add_icon_override("arrow", texture(12, 24));
	// The taller arrow now sets the height, 24 plus the box's 2 + 2 = 28; the first one needed
	// just 8 + 4 = 12, less than the text's 18. The width stays 48 + 12 + 2 = 62.
	EXPECT_EQ(b->get_minimum_size(), Size2(62, 28));
	b->add_icon_override("arrow", arrow);
	b->update();
	frame();
	const CommandRect *drawn = nullptr;
	for (int i = 0; i < command_count(b); i++) {
		// The arrow is recognised among the button's draw commands by its texture, which is why
		// the first arrow was put back.
		if (command<CommandRect>(b, i)->texture == arrow->get_rid()) {
			drawn = command<CommandRect>(b, i);
		}
	}
	ASSERT_NE(drawn, nullptr);
	// From the right edge, 100 - 12 - 2 = 86; centred vertically, (25 - 8) / 2 = 8.5, cut to 8.
	EXPECT_EQ(drawn->rect.position, Point2(86, 8));
	EXPECT_EQ(drawn->modulate, Color(1, 1, 1, 1));
	// This constant makes the arrow take the font colour; until it is set the arrow is drawn in
	// plain white.
	b->add_constant_override("modulate_arrow", 1);
	b->add_color_override("font_color", Color(1, 0, 0, 1));
	b->update();
	frame();
	for (int i = 0; i < command_count(b); i++) {
		if (command<CommandRect>(b, i)->texture == arrow->get_rid()) {
			EXPECT_EQ(command<CommandRect>(b, i)->modulate, Color(1, 0, 0, 1));
		}
	}
}

} // namespace QV_TEST_UNIT
