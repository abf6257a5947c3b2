// ItemList input as sequences of events through the viewport, with the
// signals they give in order: clicks, double clicks, right clicks and
// empty space in single-select mode; control and shift clicks, the
// selection a press leaves for its release and a drag that keeps the
// multi-selection; the "ui_*" moves in one and several columns; searches
// by typed letters (with the clock frozen); the wheel; and handlers that
// free the list or remove items inside its own signals.

#include "tests/scene/gui/item_views_fixture.h"

namespace QV_TEST_UNIT {

namespace {

typedef std::vector<std::string> Tape;

// Counts the wheel presses that reach it.
class WheelWatch : public Control {
	QVCLASS(WheelWatch, Control);

protected:
	static void _bind_methods() { ClassDB::bind_method("_gui_input", &WheelWatch::_gui_input); }

public:
	int wheels = 0;
	void _gui_input(const Ref<InputEvent> &p_event) override {
		const InputEventMouseButton *mb = Object::cast_to<InputEventMouseButton>(p_event.ptr());
		wheels += mb && mb->is_pressed() && (mb->get_button_index() == BUTTON_WHEEL_UP || mb->get_button_index() == BUTTON_WHEEL_DOWN);
	}
};

class ItemListInputTest : public ItemViewsFixture {
protected:
	ItemList *l = nullptr;

	void SetUp() override {
		ItemViewsFixture::SetUp();
		register_classes<WheelWatch>();
	}

	// A fresh focused list of p_texts with its signals watched.
	ItemList *watched(std::initializer_list<const char *> p_texts, ItemList::SelectMode p_mode = ItemList::SELECT_SINGLE) {
		l = list(p_texts);
		l->set_select_mode(p_mode);
		for (const char *s : { "item_selected", "item_activated" }) {
			signals->watch(l, s, 1);
		}
		signals->watch(l, "rmb_clicked", 1);
		signals->watch(l, "nothing_selected", 0);
		signals->watch(l, "multi_selected", 2);
		signals->watch(l, "item_rmb_selected", 2);
		redraw(l);
		l->grab_focus();
		return l;
	}
	// The middle of row p_row of a one-column list.
	static Vector2 row(int p_row) { return Vector2(20, 3 + 18 * p_row + 8); }
	void click(int p_row, bool p_shift = false, bool p_command = false) {
		press(row(p_row), BUTTON_LEFT, p_shift, p_command);
		release(row(p_row));
	}
	std::vector<int> selection() const {
		std::vector<int> out;
		for (int i = 0; i < l->get_item_count(); i++) {
			if (l->is_selected(i)) {
				out.push_back(i);
			}
		}
		return out;
	}
	// Where the input singleton has the pointer, which the right-click signals report.
	void point_at(const Vector2 &p_pos) { actions.input->set_mouse_position(p_pos); }
	void type(uint32_t p_char) { key(KEY_A + (p_char | 32) - 'a', p_char); }
};

} // namespace

TEST_F(ItemListInputTest, SingleSelectClicks) {
	struct Case {
		const char *what;
		std::function<void()> act;
		Tape signals;
		std::vector<int> selected;
	};
	const Case cases[] = {
		{ "a click selects", [this] { click(1); }, { "item_selected 1" }, { 1 } },
		{ "a second click reports nothing", [this] { click(1); click(1); }, { "item_selected 1" }, { 1 } },
		{ "reselect reports it again", [this] { l->set_allow_reselect(true); click(1); click(1); }, { "item_selected 1", "item_selected 1" }, { 1 } },
		{ "a double click activates after selecting", [this] {
			 click(1);
			 press(row(1), BUTTON_LEFT, false, false, true);
		 },
				{ "item_selected 1", "item_activated 1" }, { 1 } },
		{ "a disabled item reports but stays unselected", [this] { l->set_item_disabled(2, true); click(2); }, { "item_selected 2" }, {} },
		{ "below the rows: nothing selected, selection kept", [this] { click(0); click(4); }, { "item_selected 0", "nothing_selected" }, { 0 } },
		{ "the right button without rmb select does nothing", [this] { press(row(1), BUTTON_RIGHT); }, {}, {} },
		{ "rmb select on empty space", [this] { l->set_allow_rmb_select(true); press(Vector2(30, 90), BUTTON_RIGHT); }, { "rmb_clicked (30, 90)" }, {} },
		{ "rmb select on an item selects it too", [this] { l->set_allow_rmb_select(true); point_at(row(1)); press(row(1), BUTTON_RIGHT); }, { "item_selected 1", "item_rmb_selected 1 (20, 29)" }, { 1 } },
		{ "rmb on a selected item only reports", [this] { l->set_allow_rmb_select(true); click(1); point_at(row(1)); press(row(1), BUTTON_RIGHT); }, { "item_selected 1", "item_rmb_selected 1 (20, 29)" }, { 1 } },
		{ "right of the text still hits the row", [this] { press(Vector2(195, row(2).y)); }, { "item_selected 2" }, { 2 } },
	};
	for (const Case &c : cases) {
		watched({ "a", "b", "c", "d" });
		c.act();
		EXPECT_EQ(signals->take(), c.signals) << c.what;
		EXPECT_EQ(selection(), c.selected) << c.what;
		memdelete(l);
	}
}

// A press the list gets from past its right edge (the mouse focus it holds
// through a drag brings such presses) still hits the last column: its hit
// box is the item's left edge plus the list's whole width.
TEST_F(ItemListInputTest, APressPastTheRightEdgeHitsTheLastColumn) {
	watched({ "a", "b", "c", "d" });
	l->set_max_columns(2);
	l->set_fixed_column_width(60);
	redraw(l);
	int left = 0; // where the second column starts
	while (left < 200 && l->get_item_at_position(Vector2(left, 8), true) != 1) {
		left++;
	}
	ASSERT_GT(left, 60);
	ASSERT_LT(left, 200);
	for (float x : { 190.0f, left + 190.0f }) {
		Ref<InputEventMouseButton> mb = new_event<InputEventMouseButton>();
		mb->set_position(Vector2(x, 8) + l->get_stylebox("bg")->get_offset());
		mb->set_button_index(BUTTON_LEFT);
		mb->set_pressed(true);
		l->_gui_input(mb);
		EXPECT_EQ(signals->take(), Tape({ "item_selected 1" })) << x;
		l->unselect_all();
	}
	memdelete(l);
}

TEST_F(ItemListInputTest, MultiSelectClicks) {
	struct Case {
		const char *what;
		std::function<void()> act;
		Tape signals;
		std::vector<int> selected;
		int current;
	};
	const Case cases[] = {
		{ "a click selects alone and moves the cursor", [this] { click(1); }, { "multi_selected 1 True" }, { 1 }, 1 },
		{ "control adds without moving the cursor", [this] { click(1); click(3, false, true); }, { "multi_selected 1 True", "multi_selected 3 True" }, { 1, 3 }, 1 },
		{ "control on a selected item takes it out", [this] { click(1); click(3, false, true); click(1, false, true); },
				{ "multi_selected 1 True", "multi_selected 3 True", "multi_selected 1 False" }, { 3 }, 1 },
		{ "shift selects the range from the cursor", [this] { click(1); click(4, true); },
				{ "multi_selected 1 True", "multi_selected 2 True", "multi_selected 3 True", "multi_selected 4 True" }, { 1, 2, 3, 4 }, 1 },
		{ "shift reports only what was not selected", [this] { click(1); click(3, false, true); click(4, true); },
				{ "multi_selected 1 True", "multi_selected 3 True", "multi_selected 2 True", "multi_selected 4 True" }, { 1, 2, 3, 4 }, 1 },
		{ "shift upward, keeping a selection outside the range", [this] { click(4); click(0, false, true); click(2, true); },
				{ "multi_selected 4 True", "multi_selected 0 True", "multi_selected 2 True", "multi_selected 3 True" }, { 0, 2, 3, 4 }, 4 },
		{ "shift on the cursor itself: a plain click", [this] { click(2); click(2, true); }, { "multi_selected 2 True", "multi_selected 2 True" }, { 2 }, 2 },
		{ "a press on a selected item selects it alone on release", [this] {
			 click(1);
			 click(3, false, true);
			 press(row(3));
			 EXPECT_EQ(signals->entries.size(), 2u);
			 release(Vector2(150, 5)); // wherever it ends
		 },
				{ "multi_selected 1 True", "multi_selected 3 True", "multi_selected 3 True" }, { 3 }, 3 },
		{ "dragging from a selected item keeps the selection", [this] {
			 click(1);
			 click(3, false, true);
			 press(row(3));
			 motion(row(4));
			 release(row(4));
		 },
				{ "multi_selected 1 True", "multi_selected 3 True" }, { 1, 3 }, 1 },
		{ "a shift range with the right button also reports the press", [this] {
			 l->set_allow_rmb_select(true);
			 click(0);
			 point_at(row(1));
			 press(row(1), BUTTON_RIGHT, true);
		 },
				{ "multi_selected 0 True", "multi_selected 1 True", "item_rmb_selected 1 (20, 29)" }, { 0, 1 }, 0 },
	};
	for (const Case &c : cases) {
		watched({ "a", "b", "c", "d", "e" }, ItemList::SELECT_MULTI);
		c.act();
		EXPECT_EQ(signals->take(), c.signals) << c.what;
		EXPECT_EQ(selection(), c.selected) << c.what;
		EXPECT_EQ(l->get_current(), c.current) << c.what;
		memdelete(l);
	}
}

TEST_F(ItemListInputTest, KeysMoveTheCurrentItemByRowsColumnsAndPages) {
	struct Case {
		const char *what;
		int columns; // max_columns; 0 unbounded
		ItemList::SelectMode mode;
		int start; // -1: none
		std::vector<int> keys;
		Tape signals;
		int current;
	};
	const ItemList::SelectMode single = ItemList::SELECT_SINGLE, multi = ItemList::SELECT_MULTI;
	const Case cases[] = {
		{ "page down takes as many rows as fit", 3, single, 1, { KEY_PAGEDOWN, KEY_DOWN }, { "item_selected 7" }, 7 },
		{ "down and up by a row", 3, single, 1, { KEY_DOWN, KEY_UP, KEY_UP }, { "item_selected 4", "item_selected 1" }, 1 },
		{ "right stops at the row's end", 3, single, 1, { KEY_RIGHT, KEY_RIGHT }, { "item_selected 2" }, 2 },
		{ "left stops at the row's start", 3, single, 1, { KEY_LEFT, KEY_LEFT }, { "item_selected 0" }, 0 },
		{ "page up with no row above", 3, single, 1, { KEY_PAGEUP }, {}, 1 },
		{ "page up by three rows", 3, single, 9, { KEY_PAGEUP }, { "item_selected 0" }, 0 },
		{ "no current item: right takes the first", 3, single, -1, { KEY_RIGHT }, { "item_selected 0" }, 0 },
		{ "no current item in one column: right does nothing", 1, single, -1, { KEY_RIGHT, KEY_LEFT }, {}, -1 },
		{ "one row: left and right by one, pages and rows not at all", 0, single, 1, { KEY_RIGHT, KEY_PAGEDOWN, KEY_DOWN, KEY_UP, KEY_LEFT }, { "item_selected 2", "item_selected 1" }, 1 },
		{ "enter activates", 3, single, 4, { KEY_ENTER }, { "item_activated 4" }, 4 },
		{ "multi: moves carry only the cursor", 1, multi, 0, { KEY_DOWN, KEY_DOWN }, {}, 2 },
		{ "multi: space toggles the current item", 1, multi, 0, { KEY_DOWN, KEY_SPACE, KEY_SPACE }, { "multi_selected 1 True", "multi_selected 1 False" }, 1 },
	};
	for (const Case &c : cases) {
		watched({ "a", "b", "c", "d", "e", "f", "g", "h", "i", "j" }, c.mode);
		l->set_max_columns(c.columns);
		if (c.start >= 0) {
			l->select(c.start);
		}
		if (c.mode == multi) {
			l->unselect_all();
			if (c.start >= 0) {
				l->set_current(c.start);
			}
		}
		redraw(l);
		for (int k : c.keys) {
			key(k);
		}
		EXPECT_EQ(signals->take(), c.signals) << c.what;
		EXPECT_EQ(l->get_current(), c.current) << c.what;
		memdelete(l);
	}
}

// A disabled item cannot become current by key in single mode: the signal
// names the unchanged current item; a page move passes over it.
TEST_F(ItemListInputTest, KeysMeetingADisabledItem) {
	watched({ "a", "b", "c" });
	l->set_item_disabled(1, true);
	l->select(0);
	key(KEY_DOWN);
	key(KEY_DOWN);
	EXPECT_EQ(signals->take(), (Tape{ "item_selected 0", "item_selected 0" }));
	key(KEY_PAGEDOWN);
	EXPECT_EQ(signals->take(), (Tape{ "item_selected 2" }));
	EXPECT_EQ(l->get_current(), 2);
	l->set_select_mode(ItemList::SELECT_MULTI);
	key(KEY_UP);
	EXPECT_EQ(l->get_current(), 1);
	EXPECT_TRUE(signals->take().empty());
}

TEST_F(ItemListInputTest, TypedLettersSearchByPrefix) {
	freeze_clock(100000);
	watched({ "Apple", "apricot", "Banana" });
	type('a');
	type('a'); // the same letter again: the next item with it
	type('p'); // "ap", from the item after the current one, wrapping
	EXPECT_EQ(signals->take(), (Tape{ "item_selected 0", "item_selected 1", "item_selected 0" }));
	freeze_clock(100000 + 2001); // longer than the interval: a new prefix
	type('b');
	EXPECT_EQ(signals->take(), (Tape{ "item_selected 2" }));
	type('x');
	EXPECT_TRUE(signals->take().empty());
	EXPECT_EQ(l->get_current(), 2);

	// While the text is fresh, up and down jump between the items that
	// begin with it, case-sensitively; later they move by rows again.
	memdelete(l);
	freeze_clock(200000);
	watched({ "bx", "Bill", "by", "cat" });
	l->select(3);
	type('b'); // from the end, wrapping to "bx"
	l->select(3);
	EXPECT_EQ(signals->take(), (Tape{ "item_selected 0" }));
	tree->input_event(ActionInput::key(KEY_UP, true));
	EXPECT_TRUE(tree->is_input_handled());
	tree->input_event(ActionInput::key(KEY_UP, false));
	key(KEY_UP); // "Bill" does not begin with "b"
	key(KEY_DOWN);
	EXPECT_EQ(signals->take(), (Tape{ "item_selected 2", "item_selected 0", "item_selected 2" }));
	freeze_clock(200000 + 4001); // twice the interval: rows again
	key(KEY_DOWN);
	EXPECT_EQ(signals->take(), (Tape{ "item_selected 3" }));
	// A click clears the text.
	freeze_clock(200000 + 4002);
	type('b');
	click(1);
	key(KEY_DOWN);
	EXPECT_EQ(signals->take(), (Tape{ "item_selected 0", "item_selected 1", "item_selected 2" }));
}

// After 49.7 days of running the millisecond count passes 2^32: letters
// typed on both sides of that mark still make one prefix.
TEST_F(ItemListInputTest, APrefixGoesOnAcrossTheMillisecondCountsWrapOf32Bits) {
	const uint64_t wrap_msec = uint64_t(1) << 32;
	freeze_clock(wrap_msec - 100);
	watched({ "Apple", "apricot", "Banana" });
	type('a');
	freeze_clock(wrap_msec + 100);
	type('p'); // "ap", from the item after "Apple"
	EXPECT_EQ(signals->take(), (Tape{ "item_selected 0", "item_selected 1" }));
}

TEST_F(ItemListInputTest, TheWheelScrollsAnEighthOfAPageAndIsHandledOnlyWhenItMoves) {
	// What the list does not take climbs to its parent.
	WheelWatch *parent = placed<WheelWatch>(root(), Rect2(0, 0, 300, 300));
	l = list({ "0", "1", "2", "3", "4", "5", "6", "7", "8", "9" });
	root()->remove_child(l);
	parent->add_child(l);
	redraw(l);
	press(row(1), BUTTON_WHEEL_UP);
	EXPECT_EQ(parent->wheels, 1); // at the top already
	press(row(1), BUTTON_WHEEL_DOWN);
	EXPECT_EQ(parent->wheels, 1);
	EXPECT_DOUBLE_EQ(l->get_v_scroll()->get_value(), 92 * 0.125);
	Ref<InputEventPanGesture> pan = new_event<InputEventPanGesture>();
	pan->set_position(row(1));
	pan->set_delta(Vector2(0, 2));
	tree->input_event(pan);
	EXPECT_DOUBLE_EQ(l->get_v_scroll()->get_value(), 92 * 0.125 * 3);
}

// Handlers that free the list, or take items out, while it emits: the
// rest of the handling touches nothing freed (the sanitizers watch), and
// signals after the list is gone are not sent.
TEST_F(ItemListInputTest, HandlersMayFreeTheListOrRemoveItemsInItsSignals) {
	typedef std::function<void()> Step;
	struct Case {
		const char *what;
		ItemList::SelectMode mode;
		Step prepare; // before the handler acts
		const char *on; // the entry whose handler acts
		bool free_list; // else the list is cleared
		Step act;
		Tape signals;
	};
	const ItemList::SelectMode single = ItemList::SELECT_SINGLE, multi = ItemList::SELECT_MULTI;
	const Step nothing = []() {};
	const Case cases[] = {
		{ "a double click's selection", single, nothing, "item_selected 1", true, [this] { press(row(1), BUTTON_LEFT, false, false, true); }, { "item_selected 1" } },
		{ "a double click's selection, cleared", single, nothing, "item_selected 1", false, [this] { press(row(1), BUTTON_LEFT, false, false, true); }, { "item_selected 1", "item_activated 1" } },
		{ "empty space", single, nothing, "nothing_selected", true, [this] { press(Vector2(20, 95)); }, { "nothing_selected" } },
		{ "a shift range, freed", multi, [this] { click(0); }, "multi_selected 1 True", true, [this] { click(3, true); }, { "multi_selected 1 True" } },
		{ "a shift range, cleared", multi, [this] { click(0); }, "multi_selected 1 True", false, [this] { click(3, true); }, { "multi_selected 1 True" } },
		{ "the release of a press on a selected item", multi, [this] { l->select(0); press(row(0)); }, "multi_selected 0 True", true, [this] { release(row(0)); }, { "multi_selected 0 True" } },
		{ "a key move", single, [this] { l->select(0); }, "item_selected 1", true, [this] { key(KEY_DOWN); }, { "item_selected 1" } },
		{ "enter", single, [this] { l->select(0); }, "item_activated 0", true, [this] { key(KEY_ENTER); }, { "item_activated 0" } },
		{ "space", multi, [this] { l->set_current(0); }, "multi_selected 0 True", true, [this] { key(KEY_SPACE); }, { "multi_selected 0 True" } },
		{ "a typed letter", single, nothing, "item_selected 2", true, [this] { type('c'); }, { "item_selected 2" } },
		{ "a right click on empty space", single, [this] { l->set_allow_rmb_select(true); }, "rmb_clicked (20, 95)", true, [this] { press(Vector2(20, 95), BUTTON_RIGHT); }, { "rmb_clicked (20, 95)" } },
	};
	for (const Case &c : cases) {
		watched({ "a", "b", "c", "d" }, c.mode);
		c.prepare();
		signals->take();
		const ObjectID id = l->get_instance_id();
		ItemList *target = l;
		signals->on_record = [&c, target](const std::string &p_entry) {
			if (p_entry != c.on) {
				return;
			}
			if (c.free_list) {
				memdelete(target);
			} else {
				target->clear();
			}
		};
		c.act();
		signals->on_record = nullptr;
		EXPECT_EQ(signals->take(), c.signals) << c.what;
		EXPECT_EQ(ObjectDB::get_instance(id) == nullptr, c.free_list) << c.what;
		if (!c.free_list) {
			memdelete(l);
		}
		errors.clear(); // freeing during an emission is reported
	}
}

} // namespace QV_TEST_UNIT
