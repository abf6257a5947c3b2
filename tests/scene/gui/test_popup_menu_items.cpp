// PopupMenu's item list: ids given by the append, index guards, the use
// counts and connections of shared shortcuts, multistate toggling, the
// stored 10-values-per-item array, the submenu delay.

#include "core/object/object_connection.h"
#include "scene/gui/popup_menu.h"
#include "tests/scene/gui/popup_fixture.h"

namespace QV_TEST_UNIT {

namespace {

// Each test gets its own menu m from the fixture's menu(). Tests that need a second, unrelated
// menu call menu() again.
class PopupMenuItemsTest : public PopupFixture {
protected:
	PopupMenu *m = nullptr;

	void SetUp() override {
		PopupFixture::SetUp();
		m = menu();
	}
	Ref<ShortCut> shortcut(const String &p_name, int p_scancode) {
		Ref<ShortCut> sc;
		sc.instance();
		sc->set_name(p_name);
		// A scancode of 0 leaves the shortcut with a name but no input event.
		if (p_scancode) {
			sc->set_shortcut(ActionInput::key(p_scancode, true));
		}
		return sc;
	}
	// Counts the connections on the shortcut's "changed" signal whoever the receiver is, so the
	// expected numbers hold only while nothing but the menu under test listens to it.
	int connections(const Ref<ShortCut> &p_sc) const {
		List<Object::Connection> list;
		p_sc->get_signal_connection_list("changed", &list);
		return list.size();
	}
};

} // namespace

TEST_F(PopupMenuItemsTest, IdsComeFromTheAppendAndStayWhenIndicesMove) {
	m->add_item("a");
	m->add_item("b");
	// An explicit id is kept as given, while the two appends before it took their index as id. No
	// item has id 3, so looking that up gives -1.
	m->add_item("c", 7);
	EXPECT_EQ(m->get_item_id(0), 0);
	EXPECT_EQ(m->get_item_id(1), 1);
	EXPECT_EQ(m->get_item_id(2), 7);
	EXPECT_EQ(m->get_item_index(7), 2);
	EXPECT_EQ(m->get_item_index(3), -1);
	// Leaves b (id 1) at index 0 and c (id 7) at index 1. The next append lands at index 2 and so
	// gets id 2, while b and c keep their ids.
	m->remove_item(0);
	m->add_item("d");
	EXPECT_EQ(m->get_item_id(2), 2);
	EXPECT_EQ(m->get_item_index(2), 2);
	EXPECT_EQ(m->get_item_index(1), 0);
	// A separator has id -1, the same number get_item_index returns for a missing id. Looking up
	// -1 therefore finds the separator at index 3 here.
	m->add_separator();
	EXPECT_EQ(m->get_item_id(3), -1);
	EXPECT_EQ(m->get_item_index(-1), 3);
	EXPECT_TRUE(m->is_item_separator(3));
	EXPECT_EQ(m->get_item_text(3), "");
}

TEST_F(PopupMenuItemsTest, EachAppendSetsItsKind) {
	Ref<Texture> icon = texture(8, 8);
	m->add_icon_item(icon, "icon", -1, KEY_A);
	m->add_check_item("check");
	m->add_icon_radio_check_item(icon, "radio");
	// The numbers are the count of states and the starting state: three states, beginning at 1.
	m->add_multistate_item("multi", 3, 1);
	m->add_submenu_item("sub", "Sub", 40);
	m->add_separator("Group");
	EXPECT_EQ(m->get_item_icon(0), icon);
	EXPECT_EQ(m->get_item_accelerator(0), uint32_t(KEY_A));
	EXPECT_TRUE(m->is_item_checkable(1));
	EXPECT_FALSE(m->is_item_radio_checkable(1));
	EXPECT_TRUE(m->is_item_checkable(2));
	EXPECT_TRUE(m->is_item_radio_checkable(2));
	EXPECT_EQ(m->get_item(3).max_states, 3);
	EXPECT_EQ(m->get_item(3).state, 1);
	EXPECT_EQ(m->get_item_submenu(4), "Sub");
	EXPECT_EQ(m->get_item_id(4), 40);
	EXPECT_EQ(m->get_item_text(5), "Group");
	// Item 2 was a radio item, so this shows that switching checkable off clears the radio kind
	// too.
	m->set_item_as_checkable(2, false);
	EXPECT_FALSE(m->is_item_checkable(2));
	List<String> strings;
	// The list starts with one entry to show that get_translatable_strings appends to it. The
	// result is "kept", "one" and "two", and the separator without a label adds nothing.
	strings.push_back("kept");
	m->clear();
	m->add_item("one");
	m->add_item("two");
	m->add_separator();
	m->get_translatable_strings(&strings);
	EXPECT_EQ(strings.size(), 3);
	EXPECT_EQ(strings.back()->get(), "two");
}

TEST_F(PopupMenuItemsTest, BadIndicesAreReportedAndChangeNothing) {
	m->add_item("a");
	// With one item, index 0 is the only valid one, so 1 and -1 are the nearest misses on each
	// side. The getters still return a plain value: 0 for an id, an empty text, false for checked.
	const std::function<void()> calls[] = {
		[this]() { EXPECT_EQ(m->get_item_id(1), 0); },
		[this]() { EXPECT_EQ(m->get_item_text(5), ""); },
		[this]() { EXPECT_FALSE(m->is_item_checked(-1)); },
		[this]() { m->set_item_text(-1, "x"); },
		[this]() { m->remove_item(1); },
		[this]() { m->toggle_item_checked(2); },
		[this]() { m->activate_item(3); },
	};
	for (const auto &call : calls) {
		// Clearing before each call makes the count below belong to that call alone, so a guard
		// that reports twice fails as well as one that stays silent.
		errors.clear();
		call();
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_NE(errors.last().find("is out of bounds (items.size() = 1)."), std::string::npos) << errors.last();
	}
	EXPECT_EQ(m->get_item_text(0), "a");
	EXPECT_EQ(m->get_item_count(), 1);
}

TEST_F(PopupMenuItemsTest, SharedShortcutsAreCountedAndConnectedOnce) {
	Ref<ShortCut> save = shortcut("Save", KEY_S);
	m->add_shortcut(save);
	// The second item uses the same shortcut object. The menu counts the uses and connects on the
	// first one only, so there is still one connection.
	m->add_check_shortcut(save, 9, true);
	EXPECT_EQ(m->get_item_text(0), "Save");
	EXPECT_EQ(connections(save), 1);
	// Setting the same shortcut releases one use and takes one, so the count must come out
	// unchanged and the connection must survive.
	m->set_item_shortcut(1, save, true); // its own shortcut again
	EXPECT_EQ(connections(save), 1);
	// One of the two uses goes away. The connection has to stay, because the check item, now at
	// index 0, still needs it.
	m->remove_item(0);
	EXPECT_EQ(connections(save), 1);
	// A null shortcut is accepted here and takes the item's shortcut away. That was the last use,
	// so the connection goes too.
	m->set_item_shortcut(0, Ref<ShortCut>());
	EXPECT_EQ(connections(save), 0);
	EXPECT_TRUE(m->get_item_shortcut(0).is_null());

	// The shortcut is in use twice again, so clear() has to release it once per item before the
	// connection is dropped.
	m->add_shortcut(save);
	m->add_icon_shortcut(texture(4, 4), save);
	m->clear();
	EXPECT_EQ(connections(save), 0);
	EXPECT_EQ(m->get_current_index(), -1);

	// Unlike set_item_shortcut, the appends refuse a null shortcut: an error is reported and no
	// item is added.
	m->add_radio_check_shortcut(Ref<ShortCut>());
	EXPECT_EQ(errors.last(), "Condition \"p_shortcut.is_null()\" is true.");
	EXPECT_EQ(m->get_item_count(), 0);
}

TEST_F(PopupMenuItemsTest, AChangedShortcutRedrawsTheMenu) {
	Ref<ShortCut> save = shortcut("Save", KEY_S);
	m->add_shortcut(save);
	m->popup(Rect2(0, 0, 100, 40));
	frame();
	// The opening frames may draw the panel more than once, so the test compares against this
	// count instead of a fixed number.
	const size_t drawn = panel->drawn.size();
	// Nothing is called on the menu itself. The redraw can only come through its connection to the
	// shortcut's "changed" signal.
	save->set_shortcut(ActionInput::key(KEY_D, true));
	frame();
	EXPECT_EQ(panel->drawn.size(), drawn + 1);
}

TEST_F(PopupMenuItemsTest, MultistateTogglesWrap) {
	struct Case {
		int max_states;
		int start;
		std::vector<int> after;
	};
	// Each toggle adds one and goes back to 0 on reaching max_states: from 5 of 3 the next value,
	// 6, is past the end and becomes 0. A negative start just counts up, -2, -1, 0, 1. With no
	// states at all the item stays at 0.
	const Case cases[] = {
		{ 3, 0, { 1, 2, 0, 1 } },
		{ 3, 5, { 0, 1 } },
		{ 3, -2, { -1, 0, 1 } },
		{ 0, 0, { 0, 0 } },
	};
	for (const Case &c : cases) {
		m->clear();
		m->add_multistate_item("m", c.max_states, c.start);
		for (int expected : c.after) {
			m->toggle_item_multistate(0);
			EXPECT_EQ(m->get_item(0).state, expected) << c.max_states << " from " << c.start;
		}
	}
}

TEST_F(PopupMenuItemsTest, TheStoredArrayRoundTrips) {
	Ref<Texture> icon = texture(8, 8);
	m->add_icon_check_item(icon, "a", 5, KEY_MASK_CTRL | KEY_S);
	m->set_item_checked(0, true);
	m->set_item_metadata(0, "meta");
	m->set_item_tooltip(0, "tip");
	m->add_radio_check_item("b");
	m->set_item_disabled(1, true);
	m->add_separator("sep");
	m->add_submenu_item("c", "Sub");
	m->add_multistate_item("d", 3, 2);
	const Array stored = m->_get_items();
	// Five items of ten values each. The reads below index into this array, so a wrong size ends
	// the test here.
	ASSERT_EQ(stored.size(), 50);
	EXPECT_EQ(int64_t(stored[6]), int64_t(KEY_MASK_CTRL | KEY_S));

	PopupMenu *copy = menu();
	copy->_set_items(stored);
	ASSERT_EQ(copy->get_item_count(), 5);
	// Storing the copy again must give the same array, which compares all the stored values at
	// once.
	EXPECT_TRUE(Variant(copy->_get_items()) == Variant(stored));
	EXPECT_EQ(copy->get_item_id(2), -1);
	EXPECT_EQ(copy->get_item_icon(0), icon);
	EXPECT_EQ(copy->get_item_tooltip(0), ""); // not stored
	// The number of states is not stored either, so the item that had 3 comes back with 0.
	EXPECT_EQ(copy->get_item(4).max_states, 0);

	// The checkable value: zero none, 2 radio, anything else a check box.
	struct Case {
		Variant value;
		bool checkable;
		bool radio;
	};
	const Case cases[] = { { false, false, false }, { true, true, false }, { 2, true, true }, { 3, true, false } };
	for (const Case &c : cases) {
		Array one;
		// Ten values make one item, and only the third, the checkable value, differs between the
		// cases.
		for (const Variant &v : { Variant("x"), Variant(), c.value, Variant(false), Variant(false), Variant(1), Variant(0), Variant(), Variant(""), Variant(false) }) {
			one.push_back(v);
		}
		copy->_set_items(one);
		EXPECT_EQ(copy->is_item_checkable(0), c.checkable) << String(c.value).utf8().get_data();
		EXPECT_EQ(copy->is_item_radio_checkable(0), c.radio) << String(c.value).utf8().get_data();
	}
	// 15 is not a multiple of ten, so the array is refused before the current list is touched and
	// the item from the last case is still there.
	Array fifteen;
	fifteen.resize(15);
	copy->_set_items(fifteen);
	EXPECT_EQ(errors.last(), "Condition \"p_items.size() % 10\" is true.");
	EXPECT_EQ(copy->get_item_count(), 1);
	// An empty array passes the size check, since 0 is a multiple of ten, and empties the menu.
	copy->_set_items(Array());
	EXPECT_EQ(copy->get_item_count(), 0);
}

TEST_F(PopupMenuItemsTest, TheSubmenuDelayAndItsInheritance) {
	// Pairs of the delay set and the delay read back. Zero and negative delays become 0.01. The
	// last pair leaves m at 0.5, which the submenu below depends on.
	const float cases[][2] = { { 0, 0.01f }, { -1, 0.01f }, { 0.5f, 0.5f } };
	for (const auto &c : cases) {
		m->set_submenu_popup_delay(c[0]);
		EXPECT_FLOAT_EQ(m->get_submenu_popup_delay(), c[1]) << c[0];
	}
	PopupMenu *sub = memnew(PopupMenu);
	// Once added under m, the submenu reports m's 0.5 and not the default of 0.3 that a menu
	// outside m still has.
	m->add_child(sub);
	EXPECT_FLOAT_EQ(sub->get_submenu_popup_delay(), 0.5f);
	PopupMenu *elsewhere = menu();
	EXPECT_FLOAT_EQ(elsewhere->get_submenu_popup_delay(), 0.3f);
}

TEST_F(PopupMenuItemsTest, ScriptInterface) {
	List<MethodInfo> list;
	ClassDB::get_method_list("PopupMenu", &list, true);
	// Counts the methods bound on PopupMenu itself, without inherited ones, so binding or removing
	// a method means changing this number.
	EXPECT_EQ(list.size(), 67);
	// These calls go through the script bindings and leave out trailing arguments, so they check
	// the bound defaults: the id is chosen by the append and the state starts at 0.
	invoke(m, "add_item", { "x" });
	invoke(m, "add_multistate_item", { "y", 3 });
	invoke(m, "add_separator");
	EXPECT_EQ(m->get_item_id(0), 0);
	EXPECT_EQ(m->get_item(1).state, 0);
	EXPECT_TRUE(m->is_item_separator(2));
	// The property's name differs from the C++ getter's, which says "multistate", so this checks
	// that the two are tied together.
	m->set("hide_on_state_item_selection", true);
	EXPECT_TRUE(m->is_hide_on_multistate_item_selection());
	EXPECT_FLOAT_EQ(float(m->get("submenu_popup_delay")), 0.3f);
	// The window focus flag has a C++ setter but must not appear among the properties.
	bool has_focus_flag = false;
	List<PropertyInfo> props;
	m->get_property_list(&props);
	for (const List<PropertyInfo>::Element *e = props.front(); e; e = e->next()) {
		const PropertyInfo &p = e->get();
		has_focus_flag = has_focus_flag || p.name == "hide_on_window_lose_focus";
		if (p.name == "items") {
			EXPECT_EQ(p.usage, uint32_t(PROPERTY_USAGE_NOEDITOR | (1 << 20)));
		}
	}
	EXPECT_FALSE(has_focus_flag);
	Array stored = m->get("items");
	EXPECT_EQ(stored.size(), 30);
}

} // namespace QV_TEST_UNIT
