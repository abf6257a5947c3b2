// ItemList's items and selection without input: moving, sorting and
// removing items with what happens to the current item, the selection
// operations in both modes (disabled and unselectable items refused),
// the index guards and their defaults, icon regions, the settings' guards
// and the stored "items" array.

#include "tests/scene/gui/item_views_fixture.h"

#include <string>

namespace QV_TEST_UNIT {

namespace {

// Each test puts items into a list, runs an operation and compares the texts, the selection and
// the current index that come out. The class adds two readers that turn a list's order and
// selection into standard types, which the case tables can hold. Selection and cursor are checked
// separately, because several operations change one and leave the other. Messages pile up in the
// errors recorder, so a test that counts them clears it first.
class ItemListItemsTest : public ItemViewsFixture {
protected:
	static std::string texts(const ItemList *p_list) {
		std::string out;
		for (int i = 0; i < p_list->get_item_count(); i++) {
			out += std::string(i ? "," : "") + p_list->get_item_text(i).utf8().get_data();
		}
		return out;
	}
	static std::vector<int> selected_of(const ItemList *p_list) {
		std::vector<int> out;
		// Holds what the list reports, not each item's own flag: in single mode that is one index
		// at most, even when more items are still selected.
		const Vector<int> s = p_list->get_selected_items();
		for (int i = 0; i < s.size(); i++) {
			out.push_back(s[i]);
		}
		return out;
	}
};

} // namespace

// In these cases the cursor changes only when the moved item was the first selected one before the
// move. With B and C selected, B going from 1 to 3 takes the cursor to 3, although C at 1 is now
// the first selected. C going from 2 to 0 leaves the cursor at 1, where A now stands.
TEST_F(ItemListItemsTest, MovingAnItemShiftsTheOthersAndTheCursorFollowsTheFirstSelection) {
	struct Case {
		const char *what;
		int from, to;
		std::vector<int> selected; // before the move, in multi mode
		int current_before;
		const char *order;
		int current_after;
	};
	const Case cases[] = {
		{ "forward", 0, 2, {}, 3, "B,C,A,D", 3 },
		{ "backward", 3, 1, {}, 0, "A,D,B,C", 0 },
		{ "the first selected moves: the cursor goes with it", 1, 3, { 1, 2 }, 0, "A,C,D,B", 3 },
		{ "a later selected one moves: the cursor stays", 2, 0, { 1, 2 }, 1, "C,A,B,D", 1 },
	};
	for (const Case &c : cases) {
		ItemList *l = list({ "A", "B", "C", "D" });
		l->set_select_mode(ItemList::SELECT_MULTI);
		for (int i : c.selected) {
			l->select(i, false);
		}
		// Needs the multi mode set above: there it moves just the cursor, while in single mode it
		// would select the item and replace the case's starting selection.
		l->set_current(c.current_before);
		l->move_item(c.from, c.to);
		EXPECT_EQ(texts(l), c.order) << c.what;
		EXPECT_EQ(l->get_current(), c.current_after) << c.what;
		memdelete(l);
	}
	ItemList *l = list({ "A", "B" });
	l->move_item(0, 2);
	EXPECT_TRUE(errors.has("Index p_to_idx = 2 is out of bounds (items.size() = 2)."));
	EXPECT_EQ(texts(l), "A,B");
}

TEST_F(ItemListItemsTest, SortingIsByCodeUnitsAndASingleSelectionKeepsTheCursor) {
	// Capitals come before small letters (A 65, B 66, a 97) and a text before a longer one that
	// starts with it. The selected "B" goes from 0 to 2 and takes the cursor along.
	ItemList *l = list({ "B", "a", "A", "ab", "" });
	l->select(0); // "B"
	l->sort_items_by_text();
	EXPECT_EQ(texts(l), ",A,B,a,ab");
	EXPECT_EQ(l->get_current(), 2);
	EXPECT_EQ(selected_of(l), std::vector<int>{ 2 });

	// Nothing selected: the cursor keeps its number; in multi mode too.
	for (ItemList::SelectMode mode : { ItemList::SELECT_SINGLE, ItemList::SELECT_MULTI }) {
		ItemList *m = list({ "c", "b", "a" });
		m->set_select_mode(mode);
		m->set_current(2);
		if (mode == ItemList::SELECT_SINGLE) {
			m->unselect(2); // the cursor goes with it
		}
		// Single mode gives -1 here, multi mode 2 with nothing selected. After the sort 2 names
		// "c" instead of "a": the number stays, not the item.
		const int before = m->get_current();
		m->sort_items_by_text();
		EXPECT_EQ(texts(m), "a,b,c");
		EXPECT_EQ(m->get_current(), before) << mode;
	}
}

TEST_F(ItemListItemsTest, RemovingAndClearing) {
	ItemList *l = list({ "A", "B", "C" });
	// The selection goes away with the removed item, but remove_item leaves the cursor's number
	// alone. Code that uses get_current after a removal has to compare it with the item count
	// first.
	l->select(2);
	l->remove_item(2);
	EXPECT_EQ(l->get_current(), 2); // past the end now
	EXPECT_FALSE(l->is_anything_selected());
	l->select(0);
	l->remove_item(0);
	EXPECT_EQ(l->get_current(), 0); // names "B", which moved in
	EXPECT_EQ(texts(l), "B");
	l->remove_item(5);
	EXPECT_TRUE(errors.has("Index p_idx = 5 is out of bounds (items.size() = 1)."));
	l->clear();
	EXPECT_EQ(l->get_item_count(), 0);
	EXPECT_EQ(l->get_current(), -1);
}

// The mode decides whether selection and cursor move together. In single mode set_current selects,
// so a disabled item is refused; in multi mode it moves the cursor alone, so the same item is
// accepted. They can part in single mode too: unselect(3) leaves item 0 selected with the cursor
// at -1.
TEST_F(ItemListItemsTest, SelectionOperationsInBothModes) {
	struct Case {
		const char *what;
		ItemList::SelectMode mode;
		std::function<void(ItemList *)> act;
		std::vector<int> selected;
		int current;
	};
	// Items 0, 1 (disabled), 2 (unselectable), 3; item 0 selected and current first.
	const Case cases[] = {
		{ "single: select replaces", ItemList::SELECT_SINGLE, [](ItemList *l) { l->select(3, false); }, { 3 }, 3 },
		{ "single: a disabled item is refused", ItemList::SELECT_SINGLE, [](ItemList *l) { l->select(1); }, { 0 }, 0 },
		{ "single: an unselectable item is refused", ItemList::SELECT_SINGLE, [](ItemList *l) { l->select(2); }, { 0 }, 0 },
		{ "single: set_current selects", ItemList::SELECT_SINGLE, [](ItemList *l) { l->set_current(3); }, { 3 }, 3 },
		{ "single: set_current on a disabled item does nothing", ItemList::SELECT_SINGLE, [](ItemList *l) { l->set_current(1); }, { 0 }, 0 },
		{ "single: unselect drops the cursor, whichever item it named", ItemList::SELECT_SINGLE, [](ItemList *l) { l->unselect(3); }, { 0 }, -1 },
		{ "multi: select adds", ItemList::SELECT_MULTI, [](ItemList *l) { l->select(3, false); }, { 0, 3 }, 0 },
		{ "multi: select single replaces", ItemList::SELECT_MULTI, [](ItemList *l) { l->select(3); }, { 3 }, 3 },
		{ "multi: a disabled item is not added", ItemList::SELECT_MULTI, [](ItemList *l) { l->select(1, false); }, { 0 }, 0 },
		{ "multi: set_current moves only the cursor", ItemList::SELECT_MULTI, [](ItemList *l) { l->set_current(1); }, { 0 }, 1 },
		{ "multi: unselect keeps the cursor", ItemList::SELECT_MULTI, [](ItemList *l) { l->unselect(0); }, {}, 0 },
		{ "unselect_all", ItemList::SELECT_MULTI, [](ItemList *l) { l->select(3, false); l->unselect_all(); }, {}, -1 },
	};
	for (const Case &c : cases) {
		ItemList *l = list({ "a", "b", "c", "d" });
		l->set_item_disabled(1, true);
		l->set_item_selectable(2, false);
		// Done before the mode is set, so the refused cases also show that setting the mode resets
		// neither the selection nor the cursor.
		l->select(0);
		l->set_select_mode(c.mode);
		c.act(l);
		EXPECT_EQ(selected_of(l), c.selected) << c.what;
		EXPECT_EQ(l->get_current(), c.current) << c.what;
		memdelete(l);
	}
	// A list switched to single mode keeps its selections, and reports the first.
	ItemList *l = list({ "a", "b", "c" });
	l->set_select_mode(ItemList::SELECT_MULTI);
	l->select(1, false);
	l->select(2, false);
	l->set_select_mode(ItemList::SELECT_SINGLE);
	EXPECT_EQ(selected_of(l), std::vector<int>{ 1 });
	EXPECT_TRUE(l->is_selected(2));
	// Making an item unselectable or disabled keeps its selection.
	l->set_item_disabled(1, true);
	l->set_item_selectable(2, false);
	// Asked item by item, because the list is still in single mode, where selected_of would show
	// item 1 alone.
	EXPECT_TRUE(l->is_selected(1));
	EXPECT_TRUE(l->is_selected(2));
}

TEST_F(ItemListItemsTest, BadIndexesReportAndAnswerTheDefaults) {
	ItemList *l = list({ "a" });
	struct Case {
		const char *what;
		std::function<Variant()> get;
		Variant expected;
	};
	const Case cases[] = {
		{ "text", [l]() { return l->get_item_text(3); }, String() },
		{ "icon", [l]() { return l->get_item_icon(3); }, Variant(Ref<Texture>()) },
		{ "region", [l]() { return l->get_item_icon_region(-1); }, Rect2() },
		{ "modulate", [l]() { return l->get_item_icon_modulate(3); }, Color(0, 0, 0, 1) },
		{ "custom bg", [l]() { return l->get_item_custom_bg_color(3); }, Color(0, 0, 0, 1) },
		{ "metadata", [l]() { return l->get_item_metadata(3); }, Variant() },
		{ "tooltip enabled", [l]() { return l->is_item_tooltip_enabled(3); }, false },
		{ "selectable", [l]() { return l->is_item_selectable(3); }, false },
		{ "selected", [l]() { return l->is_selected(3); }, false },
	};
	for (const Case &c : cases) {
		// Cleared for each row so that the count of 1 belongs to this getter: a bad index is
		// reported once, neither silently nor twice.
		errors.clear();
		EXPECT_EQ(c.get(), c.expected) << c.what;
		EXPECT_EQ(errors.count(), 1u) << c.what;
	}
	errors.clear();
	l->set_item_text(1, "x");
	l->select(1);
	l->set_current(7);
	EXPECT_TRUE(errors.has("Index p_idx = 1 is out of bounds (items.size() = 1)."));
	EXPECT_TRUE(errors.has("Index p_current = 7 is out of bounds (items.size() = 1)."));
	EXPECT_EQ(l->get_item_text(0), "a");
	EXPECT_EQ(l->get_current(), -1);
}

TEST_F(ItemListItemsTest, IconRegionsTruncateAndCountByTheirMagnitude) {
	ItemList *l = list();
	l->add_icon_item(texture(20, 10));
	EXPECT_EQ(l->get_item_record(0).get_icon_size(), Size2(20, 10));
	// Parts are cut toward zero, not floored: -4.5 becomes -4, where flooring would give -5. The
	// stored region keeps the minus sign; only the icon size takes the magnitude, 3 by 4.
	l->set_item_icon_region(0, Rect2(1.7, 2.2, 3.9, -4.5));
	EXPECT_EQ(l->get_item_icon_region(0), Rect2(1, 2, 3, -4));
	EXPECT_EQ(l->get_item_record(0).get_icon_size(), Size2(3, 4));
	l->set_item_icon_transposed(0, true);
	EXPECT_EQ(l->get_item_record(0).get_icon_size(), Size2(4, 3));
	// The transposing set above still holds, so the whole 20 by 10 texture counts as 10 by 20.
	l->set_item_icon_region(0, Rect2(1, 1, 0, 5)); // a zero size: the whole texture
	EXPECT_EQ(l->get_item_record(0).get_icon_size(), Size2(10, 20));
	l->add_item("no icon");
	EXPECT_EQ(l->get_item_record(1).get_icon_size(), Size2());
}

TEST_F(ItemListItemsTest, SettingGuardsKeepTheSetting) {
	// One fresh list serves all the rows, since a refused value must leave its setting alone; the
	// getters at the end therefore read the starting values.
	ItemList *l = list();
	struct Case {
		std::function<void()> act;
		const char *message;
	};
	const Case cases[] = {
		{ [l]() { l->set_fixed_column_width(-1); }, "Condition \"p_size < 0\" is true." },
		{ [l]() { l->set_max_text_lines(0); }, "Condition \"p_lines < 1\" is true." },
		{ [l]() { l->set_max_columns(-2); }, "Condition \"p_amount < 0\" is true." },
		{ [l]() { l->set_icon_mode(ItemList::IconMode(2)); }, "Index (int)p_mode = 2 is out of bounds (2 = 2)." },
	};
	for (const Case &c : cases) {
		errors.clear();
		c.act();
		EXPECT_TRUE(errors.has(c.message)) << c.message << " got " << errors.last();
	}
	EXPECT_EQ(l->get_fixed_column_width(), 0);
	EXPECT_EQ(l->get_max_text_lines(), 1);
	EXPECT_EQ(l->get_max_columns(), 1);
	EXPECT_EQ(l->get_icon_mode(), ItemList::ICON_MODE_LEFT);
}

TEST_F(ItemListItemsTest, TheStoredArrayHoldsTextIconAndDisabledFlag) {
	const Ref<SizedTexture> icon = texture(4, 4);
	ItemList *l = list({ "a" });
	l->add_item("b", icon);
	l->set_item_disabled(1, true);
	l->set_item_tooltip(0, "tip");
	const Array stored = l->_get_items();
	// Three entries per item, so item i starts at 3 * i: item 1 has its text at 3, its icon at 4
	// and its disabled flag at 5.
	ASSERT_EQ(stored.size(), 6);
	EXPECT_EQ(stored[0], Variant("a"));
	EXPECT_EQ(stored[1].get_type(), Variant::OBJECT); // a null object, not Nil
	EXPECT_EQ(stored[1].operator Object *(), nullptr);
	EXPECT_EQ(stored[2], Variant(false));
	EXPECT_EQ(stored[4].operator Object *(), icon.ptr());
	EXPECT_EQ(stored[5], Variant(true));

	ItemList *copy = list({ "old" });
	copy->select(0);
	Array four;
	for (int i = 0; i < 4; i++) {
		four.push_back(i);
	}
	// 4 % 3 is 1, so the array is refused before anything is cleared, and "old" is still there.
	copy->_set_items(four);
	EXPECT_TRUE(errors.has("Condition \"p_items.size() % 3\" is true."));
	EXPECT_EQ(copy->get_item_count(), 1);

	// Replaces the items instead of adding to them: two are left, not three, and the cursor that
	// select(0) put on "old" is back at -1.
	copy->_set_items(stored);
	ASSERT_EQ(copy->get_item_count(), 2);
	EXPECT_EQ(copy->get_item_icon(1), Ref<Texture>(icon));
	EXPECT_TRUE(copy->is_item_disabled(1));
	EXPECT_EQ(copy->get_item_tooltip(0), ""); // not part of the array
	EXPECT_EQ(copy->get_current(), -1);
	// Other values convert: a number for the text, a non-texture for the icon.
	Array odd;
	odd.push_back(12);
	odd.push_back(Variant("not an icon"));
	odd.push_back(1);
	copy->_set_items(odd);
	EXPECT_EQ(copy->get_item_text(0), "12");
	EXPECT_TRUE(copy->get_item_icon(0).is_null());
	EXPECT_TRUE(copy->is_item_disabled(0));
	// Zero is divisible by three, so an empty array passes the guard and empties the list.
	copy->_set_items(Array());
	EXPECT_EQ(copy->get_item_count(), 0);
}

} // namespace QV_TEST_UNIT
