// TabContainer with the fixture's measures (a header 6 + 14 high, a panel
// inset 2, 3, 4, 5, side margins 8, arrows 10 and a menu icon 12 wide;
// titles 5 pixels a character, "tab_fg" 8 wide, "tab_bg" 6): which
// children are tabs, the current tab and its signals, removals and the
// deferred clamp, the per-tab metadata, the page's place, the minimum
// size, the header row with its alignment, arrows and menu button,
// presses, hover, the popup, drag to rearrange, and handlers that free
// the container in its own signals.

#include "scene/gui/popup.h"
#include "scene/main/timer.h"
#include "tests/scene/gui/item_views_fixture.h"
#include "tests/scene/gui/local_mouse_events.h"

namespace QV_TEST_UNIT {

namespace {

typedef std::vector<std::string> Tape;

class TabContainerTest : public ItemViewsFixture {
protected:
	TabContainer *c = nullptr;

	// A themed container with pages named p_names, its signals watched.
	TabContainer *container(std::initializer_list<const char *> p_names, const Rect2 &p_rect = Rect2(0, 0, 200, 150), bool p_watch = true) {
		c = themed<TabContainer>(p_rect);
		if (p_watch) {
			signals->watch(c, "tab_changed", 1);
			signals->watch(c, "tab_selected", 1);
			signals->watch(c, "pre_popup_pressed", 0);
		}
		for (const char *name : p_names) {
			page(c, name);
		}
		redraw(c);
		return c;
	}
	static Control *page(TabContainer *p_container, const char *p_name) {
		Control *p = memnew(Control);
		p->set_name(p_name);
		p_container->add_child(p);
		return p;
	}
	std::string names(const TabContainer *p_container) const {
		std::string out;
		for (int i = 0; i < p_container->get_tab_count(); i++) {
			out += std::string(i ? "," : "") + String(p_container->get_tab_control(i)->get_name()).utf8().get_data();
		}
		return out;
	}
	std::vector<bool> shown() const {
		std::vector<bool> out;
		for (int i = 0; i < c->get_tab_count(); i++) {
			out.push_back(c->get_tab_control(i)->is_visible());
		}
		return out;
	}
	// The header's tab boxes as the last draw left them, left to right.
	std::vector<Rect2> tab_boxes() {
		flush();
		tab_fg->drawn.clear();
		tab_bg->drawn.clear();
		tab_disabled->drawn.clear();
		redraw(c);
		std::vector<Rect2> out;
		for (const Ref<RecordingBox> &b : { tab_fg, tab_bg, tab_disabled }) {
			out.insert(out.end(), b->drawn.begin(), b->drawn.end());
		}
		std::sort(out.begin(), out.end(), [](const Rect2 &a, const Rect2 &b) { return a.position.x < b.position.x; });
		return out;
	}
	void click_at(const Vector2 &p_pos) {
		press(p_pos);
		release(p_pos);
	}
	static Dictionary drag_of(const TabContainer *p_from, int p_tab) {
		Dictionary d;
		d["type"] = "tabc_element";
		d["tabc_element"] = p_tab;
		d["from_path"] = p_from->get_path();
		return d;
	}
};

} // namespace

TEST_F(TabContainerTest, ControlChildrenAreTabsAndTheFirstIsShown) {
	container({});
	EXPECT_EQ(c->get_tab_count(), 0);
	EXPECT_EQ(c->get_current_tab_control(), nullptr);
	c->set_current_tab(0);
	EXPECT_TRUE(errors.has("Index p_current = 0 is out of bounds (get_tab_count() = 0)."));

	c->add_child(memnew(Timer)); // not a tab
	Control *a = page(c, "A");
	EXPECT_EQ(signals->take(), (Tape{ "tab_changed 0" }));
	Control *top = memnew(Control);
	top->set_as_toplevel(true);
	c->add_child(top); // not a tab either
	Control *b = page(c, "B");
	EXPECT_TRUE(signals->take().empty());
	EXPECT_EQ(c->get_tab_count(), 2);
	EXPECT_EQ(c->get_tab_control(1), b); // its index skips the others
	EXPECT_EQ(c->get_tab_control(2), nullptr);
	EXPECT_EQ(shown(), (std::vector<bool>{ true, false }));
	EXPECT_TRUE(top->is_visible());

	c->set_current_tab(1);
	EXPECT_EQ(signals->take(), (Tape{ "tab_selected 1", "tab_changed 1" }));
	EXPECT_EQ(shown(), (std::vector<bool>{ false, true }));
	EXPECT_EQ(c->get_previous_tab(), 0);
	c->set_current_tab(1);
	EXPECT_EQ(signals->take(), (Tape{ "tab_selected 1" }));
	EXPECT_EQ(c->get_previous_tab(), 0);
	c->set_current_tab(-1);
	EXPECT_TRUE(errors.has("Index p_current = -1 is out of bounds (get_tab_count() = 2)."));
	EXPECT_EQ(c->get_current_tab_control(), b);
	(void)a;
}

TEST_F(TabContainerTest, RemovalsClampTheCurrentTabOnceTheQueueRuns) {
	struct Case {
		const char *what;
		int current;
		int removed;
		int current_after;
		const char *page_after;
		Tape signals;
	};
	const Case cases[] = {
		{ "the current last of three", 2, 2, 1, "B", { "tab_selected 1" } },
		{ "the current middle one: the next page", 1, 1, 1, "C", { "tab_selected 1" } },
		// The index stays: the page after the current one moves into it.
		{ "an earlier one: the next page takes the index", 1, 0, 1, "C", { "tab_selected 1" } },
		{ "a later one", 0, 2, 0, "A", { "tab_selected 0" } },
	};
	for (const Case &k : cases) {
		container({ "A", "B", "C" });
		c->set_current_tab(k.current);
		const int previous = c->get_previous_tab();
		signals->take();
		Control *gone = c->get_tab_control(k.removed);
		c->remove_child(gone);
		memdelete(gone);
		flush();
		EXPECT_EQ(signals->take(), k.signals) << k.what;
		EXPECT_EQ(c->get_current_tab(), k.current_after) << k.what;
		EXPECT_EQ(String(c->get_current_tab_control()->get_name()), k.page_after) << k.what;
		EXPECT_TRUE(c->get_current_tab_control()->is_visible()) << k.what;
		EXPECT_EQ(c->get_previous_tab(), previous) << k.what;
		memdelete(c);
	}
	container({ "A" });
	signals->take();
	memdelete(c->get_tab_control(0));
	flush();
	EXPECT_TRUE(signals->take().empty());
	EXPECT_EQ(c->get_current_tab(), 0);
}

TEST_F(TabContainerTest, PerTabValuesLiveOnThePages) {
	container({ "Alpha", "B" });
	Control *alpha = c->get_tab_control(0);
	EXPECT_EQ(c->get_tab_title(0), "Alpha"); // the node name
	c->set_tab_title(0, "First");
	c->set_tab_disabled(1, true);
	const Ref<SizedTexture> icon = texture(4, 4);
	c->set_tab_icon(1, icon);
	EXPECT_EQ(alpha->get_meta("_tab_name"), Variant("First"));
	EXPECT_EQ(c->get_tab_title(0), "First");
	EXPECT_TRUE(c->get_tab_disabled(1));
	EXPECT_EQ(c->get_tab_icon(1), Ref<Texture>(icon));
	EXPECT_FALSE(c->get_tab_hidden(0));
	alpha->set_meta("_tab_hidden", true);
	EXPECT_TRUE(c->get_tab_hidden(0));
	c->set_tab_title(1, "");
	List<String> strings;
	c->get_translatable_strings(&strings);
	ASSERT_EQ(strings.size(), 1);
	EXPECT_EQ(strings.front()->get(), "First"); // empty titles and node names are not listed

	// The values travel with the page.
	TabContainer *other = container({}, Rect2(0, 200, 200, 150), false);
	c = other;
	alpha->get_parent()->remove_child(alpha);
	other->add_child(alpha);
	EXPECT_EQ(other->get_tab_title(0), "First");

	errors.clear();
	EXPECT_EQ(other->get_tab_title(4), "");
	EXPECT_FALSE(other->get_tab_disabled(4));
	other->set_tab_title(4, "x");
	EXPECT_TRUE(errors.has("Condition \"!child\" is true. Returned: \"\""));
	EXPECT_TRUE(errors.has("Condition \"!child\" is true. Returned: false"));
	EXPECT_TRUE(errors.has("Condition \"!child\" is true."));
}

TEST_F(TabContainerTest, ThePageFillsThePanelBelowTheHeader) {
	container({ "A", "B" });
	EXPECT_EQ(c->_get_top_margin(), 6 + 14);
	EXPECT_EQ(c->get_tab_control(0)->get_rect(), Rect2(2, 20 + 3, 200 - 6, 150 - 20 - 8));
	EXPECT_EQ(panel_box->drawn.back(), Rect2(0, 20, 200, 130));
	c->set_size(Size2(300, 200));
	EXPECT_EQ(c->get_tab_control(0)->get_rect(), Rect2(2, 23, 294, 172));

	// An icon taller than the font raises the header: every page moves down.
	c->set_tab_icon(1, texture(4, 30));
	EXPECT_EQ(c->_get_top_margin(), 6 + 30);
	c->set_current_tab(1);
	EXPECT_EQ(c->get_tab_control(1)->get_rect().position.y, 36 + 3);

	// Without the header the pages start at 0 until placed again.
	c->set_tabs_visible(false);
	EXPECT_EQ(c->get_tab_control(1)->get_rect().position.y, 0);
	redraw(c);
	EXPECT_EQ(panel_box->drawn.back(), Rect2(0, 0, 300, 200));
	c->set_current_tab(0);
	EXPECT_EQ(c->get_tab_control(0)->get_rect().position.y, 3);
}

TEST_F(TabContainerTest, TheMinimumSizeCountsTheShownPageTheHeaderAndThePanel) {
	container({ "A", "B" });
	c->get_tab_control(0)->set_custom_minimum_size(Size2(40, 10));
	c->get_tab_control(1)->set_custom_minimum_size(Size2(60, 50));
	c->set_tab_icon(0, texture(4, 30)); // icons do not count here
	EXPECT_EQ(c->get_minimum_size(), Size2(40 + 6, 10 + 6 + 14.6f + 8));
	c->set_use_hidden_tabs_for_min_size(true);
	EXPECT_EQ(c->get_minimum_size(), Size2(60 + 6, 50 + 6 + 14.6f + 8));
	c->set_tabs_visible(false);
	EXPECT_EQ(c->get_minimum_size(), Size2(60 + 6, 50 + 8));
}

TEST_F(TabContainerTest, TheHeaderRowItsAlignmentAndHiddenAndDisabledTabs) {
	struct Case {
		const char *what;
		TabContainer::TabAlign align;
		std::function<void()> setup;
		std::vector<Rect2> boxes;
	};
	// "A" current 13 wide, the others 11; the header runs from 8 for 184.
	const Case cases[] = {
		{ "left", TabContainer::ALIGN_LEFT, [] {}, { Rect2(8, 0, 13, 20), Rect2(21, 0, 11, 20), Rect2(32, 0, 11, 20) } },
		{ "centre: halves truncated", TabContainer::ALIGN_CENTER, [] {}, { Rect2(83, 0, 13, 20), Rect2(96, 0, 11, 20), Rect2(107, 0, 11, 20) } },
		{ "right", TabContainer::ALIGN_RIGHT, [] {}, { Rect2(157, 0, 13, 20), Rect2(170, 0, 11, 20), Rect2(181, 0, 11, 20) } },
		{ "a hidden tab takes no room", TabContainer::ALIGN_LEFT, [this] { c->get_tab_control(1)->set_meta("_tab_hidden", true); }, { Rect2(8, 0, 13, 20), Rect2(21, 0, 11, 20) } },
		{ "a disabled current tab: its own box", TabContainer::ALIGN_LEFT, [this] { c->set_tab_disabled(0, true); }, { Rect2(8, 0, 9, 20), Rect2(17, 0, 11, 20), Rect2(28, 0, 11, 20) } },
	};
	for (const Case &k : cases) {
		container({ "A", "B", "C" });
		c->set_tab_align(k.align);
		k.setup();
		EXPECT_EQ(tab_boxes(), k.boxes) << k.what;
		memdelete(c);
	}
	// Titles sit on the box's content; the node name is drawn translated.
	container({ "Open" });
	c->set_tab_align(TabContainer::ALIGN_LEFT);
	TestTranslation translation;
	redraw(c);
	const auto glyph_rects = drawn_with(c, glyphs);
	ASSERT_EQ(glyph_rects.size(), 6u); // "Ouvrir", measured as "Open"
	EXPECT_EQ(glyph_rects[0].first.position, Point2(8 + 4, 2)); // baseline at 2 + 8 - 7.3 + 11, truncated
	c->set_tab_align(TabContainer::TabAlign(3));
	EXPECT_TRUE(errors.has("Index p_align = 3 is out of bounds (3 = 3)."));
}

TEST_F(TabContainerTest, OverflowingTabsScrollBehindTheArrows) {
	container({ "Tab0", "Tab1", "Tab2", "Tab3", "Tab4", "Tab5" }, Rect2(0, 0, 100, 150));
	c->set_tab_align(TabContainer::ALIGN_LEFT);
	signals->take();
	// 28, then 26 each, into 84 less the arrows plus a side margin: 72.
	EXPECT_EQ(tab_boxes(), (std::vector<Rect2>{ Rect2(8, 0, 28, 20), Rect2(36, 0, 26, 20) }));
	EXPECT_TRUE(c->are_arrows_shown());
	EXPECT_EQ(drawn_with(c, tabc_arrows[1])[0], std::make_pair(Rect2(90, 5, 10, 10), Color(1, 1, 1)));
	EXPECT_EQ(drawn_with(c, tabc_arrows[0])[0], std::make_pair(Rect2(80, 5, 10, 10), Color(1, 1, 1, 0.5)));

	click_at(Vector2(70, 5)); // after the last shown tab: nothing
	click_at(Vector2(95, 5)); // the right arrow
	EXPECT_EQ(c->get_first_shown_tab(), 1);
	EXPECT_EQ(tab_boxes(), (std::vector<Rect2>{ Rect2(8, 0, 26, 20), Rect2(34, 0, 26, 20) }));
	for (int i = 0; i < 5; i++) {
		click_at(Vector2(95, 5));
		redraw(c);
	}
	EXPECT_EQ(c->get_first_shown_tab(), 4); // the last tab shows: no further
	click_at(Vector2(85, 5)); // the left arrow
	EXPECT_EQ(c->get_first_shown_tab(), 3);
	EXPECT_TRUE(signals->take().empty()); // arrows select nothing

	// Growing brings the tabs on the left back while they fit.
	c->set_size(Size2(300, 150));
	EXPECT_EQ(c->get_first_shown_tab(), 0);
	redraw(c);
	EXPECT_FALSE(c->are_arrows_shown());

	// A single tab wider than the header is still drawn, under the arrows.
	memdelete(c);
	container({ "Averyveryverylongname" }, Rect2(0, 0, 100, 150));
	c->set_tab_align(TabContainer::ALIGN_LEFT);
	EXPECT_EQ(tab_boxes(), (std::vector<Rect2>{ Rect2(8, 0, 21 * 5 + 8, 20) }));
	EXPECT_TRUE(c->are_arrows_shown());
}

TEST_F(TabContainerTest, PressesSelectTabsButNotDisabledOnes) {
	container({ "A", "B", "C", "D" });
	c->set_tab_align(TabContainer::ALIGN_CENTER);
	c->set_tab_disabled(2, true);
	c->get_tab_control(3)->set_meta("_tab_hidden", true);
	redraw(c);
	// Centred: 13 + 11 + 9 = 33 from 8 + 92 - 16 = 84.
	EXPECT_EQ(c->get_tab_row_offset(), 84);
	struct Case {
		Vector2 at;
		int tab; // get_tab_idx_at_point
		Tape signals;
	};
	const Case cases[] = {
		{ Vector2(90, 5), 0, { "tab_selected 0" } },
		{ Vector2(100, 5), 1, { "tab_selected 1", "tab_changed 1" } },
		{ Vector2(110, 5), 2, {} }, // disabled: hit, not selected
		{ Vector2(80, 5), -1, {} }, // left of the row
		{ Vector2(90, 25), -1, {} }, // below the header
		{ Vector2(150, 5), -1, {} },
	};
	for (const Case &k : cases) {
		c->set_current_tab(0);
		redraw(c);
		signals->take();
		EXPECT_EQ(c->get_tab_idx_at_point(k.at), k.tab) << k.at.x;
		click_at(k.at);
		EXPECT_EQ(signals->take(), k.signals) << k.at.x;
	}
	// A hidden tab can still be current: its page shows, no tab lights.
	c->set_current_tab(3);
	EXPECT_TRUE(c->get_tab_control(3)->is_visible());
	tab_boxes();
	EXPECT_TRUE(tab_fg->drawn.empty());
}

TEST_F(TabContainerTest, TheMenuButtonOpensThePopupAlignedRight) {
	container({ "A" }, Rect2(20, 10, 200, 150));
	Popup *popup = memnew(Popup);
	root()->add_child(popup);
	popup->set_size(Size2(50, 40));
	signals->watch(popup, "about_to_show", 0);
	c->set_popup(popup);
	redraw(c);
	EXPECT_EQ(drawn_with(c, menu_icons[0])[0].first, Rect2(188, 4, 12, 12));
	c->_gui_input(local_mouse_motion(Vector2(190, 5)));
	redraw(c);
	EXPECT_EQ(drawn_with(c, menu_icons[1]).size(), 1u);
	c->_gui_input(local_mouse_motion(Vector2(190, 40))); // below the header: no highlight
	redraw(c);
	EXPECT_EQ(drawn_with(c, menu_icons[1]).size(), 0u);

	signals->take();
	click_at(Vector2(20 + 195, 10 + 5));
	EXPECT_EQ(signals->take(), (Tape{ "pre_popup_pressed", "about_to_show" }));
	EXPECT_TRUE(popup->is_visible());
	EXPECT_EQ(popup->get_global_position(), Vector2(20 + 200 - 50, 10 + 12));
	popup->hide();

	// Scaled, the popup's right edge still meets the container's.
	c->set_scale(Vector2(2, 2));
	click_at(Vector2(20 + 195 * 2, 10 + 5 * 2));
	EXPECT_EQ(popup->get_global_position(), Vector2(20 + 400 - 50, 10 + 24));
	popup->hide();

	// Not a popup: no menu button. A freed popup is forgotten.
	c->set_popup(placed<Control>(root(), Rect2()));
	EXPECT_EQ(c->get_popup(), nullptr);
	c->set_popup(popup);
	memdelete(popup);
	EXPECT_EQ(c->get_popup(), nullptr);
	c->set_popup(nullptr);
	EXPECT_TRUE(errors.has("Parameter \"p_popup\" is null."));
}

TEST_F(TabContainerTest, DragToRearrangeMovesPagesWithinAndBetweenContainers) {
	container({ "A", "B", "C", "D", "E" });
	TabContainer *first = c;
	c->set_tab_align(TabContainer::ALIGN_LEFT);
	redraw(c);
	EXPECT_EQ(c->get_drag_data(Vector2(10, 5)).get_type(), Variant::NIL); // off
	c->set_drag_to_rearrange_enabled(true);
	// "C" spans 32 to 43.
	const Dictionary data = c->get_drag_data(Vector2(35, 5));
	EXPECT_EQ(data.keys()[1], Variant("tabc_element"));
	EXPECT_EQ(data["tabc_element"], Variant(2));
	signals->take();
	ASSERT_TRUE(c->can_drop_data(Vector2(), data));
	c->drop_data(Vector2(10, 5), data);
	EXPECT_EQ(names(c), "C,A,B,D,E");
	EXPECT_EQ(c->get_current_tab(), 0);
	EXPECT_EQ(signals->take(), (Tape{ "tab_selected 0" }));
	redraw(c);
	c->drop_data(Vector2(150, 5), drag_of(c, 0)); // empty header: to the end
	EXPECT_EQ(names(c), "A,B,D,E,C");
	EXPECT_EQ(c->get_current_tab(), 4);
	// A bad index moves nothing, and the drop still selects the tab it
	// lands on; another type moves and selects nothing.
	signals->take();
	errors.clear();
	c->drop_data(Vector2(10, 5), drag_of(c, 9));
	EXPECT_EQ(errors.last(), "Parameter \"p_child\" is null.");
	EXPECT_EQ(names(c), "A,B,D,E,C");
	EXPECT_EQ(signals->take(), (Tape{ "tab_selected 0", "tab_changed 0" }));
	Dictionary other;
	other["type"] = "tab_element";
	c->drop_data(Vector2(10, 5), other);
	EXPECT_EQ(names(c), "A,B,D,E,C");
	EXPECT_TRUE(signals->take().empty());

	// Into an empty container of the same group.
	TabContainer *second = container({}, Rect2(0, 200, 200, 150));
	second->set_drag_to_rearrange_enabled(true);
	EXPECT_FALSE(second->can_drop_data(Vector2(), drag_of(first, 0)));
	first->set_tabs_rearrange_group(3);
	second->set_tabs_rearrange_group(3);
	ASSERT_TRUE(second->can_drop_data(Vector2(), drag_of(first, 0)));
	second->drop_data(Vector2(10, 5), drag_of(first, 0));
	EXPECT_EQ(signals->take(), (Tape{ "tab_changed 0", "tab_selected 0", "tab_changed 0" }));
	EXPECT_EQ(names(second), "A");
	EXPECT_TRUE(second->get_tab_control(0)->is_visible());
	EXPECT_EQ(names(first), "B,D,E,C");
	errors.clear();
	second->drop_data(Vector2(10, 5), drag_of(first, 9));
	EXPECT_EQ(names(second), "A");
	EXPECT_EQ(errors.count(), 3u); // removing, adding and moving no page
	EXPECT_EQ(errors.last(), "Parameter \"p_child\" is null.");
	EXPECT_EQ(signals->take(), (Tape{ "tab_selected 0", "tab_changed 0" }));
	// A page holding the container cannot move into it.
	TabContainer *inner = memnew(TabContainer);
	first->get_tab_control(0)->add_child(inner);
	inner->set_drag_to_rearrange_enabled(true);
	inner->set_tabs_rearrange_group(3);
	inner->drop_data(Vector2(10, 5), drag_of(first, 0));
	EXPECT_EQ(names(first), "B,D,E,C");
	// A path that names the container by another spelling is taken as
	// another container of the group: the page goes out and comes back last.
	first->set_current_tab(0);
	signals->take();
	Dictionary self_relative = drag_of(first, 1);
	self_relative["from_path"] = NodePath(".");
	ASSERT_TRUE(first->can_drop_data(Vector2(), self_relative));
	first->drop_data(Vector2(150, 5), self_relative);
	EXPECT_EQ(names(first), "B,E,C,D");
	EXPECT_EQ(signals->take(), (Tape{ "tab_selected 3", "tab_changed 3", "tab_changed 3" }));
	second->set_tabs_rearrange_group(4);
	EXPECT_FALSE(second->can_drop_data(Vector2(), drag_of(first, 0)));
}

TEST_F(TabContainerTest, HandlersMayFreeTheContainerInItsSignals) {
	struct Case {
		const char *on;
		std::function<void()> act;
	};
	const Case cases[] = {
		{ "tab_selected 1", [this] { click_at(Vector2(25, 5)); } },
		{ "tab_changed 1", [this] { click_at(Vector2(25, 5)); } },
		{ "pre_popup_pressed", [this] { click_at(Vector2(195, 5)); } },
	};
	Popup *popup = memnew(Popup);
	root()->add_child(popup);
	for (const Case &k : cases) {
		container({ "A", "B" });
		c->set_tab_align(TabContainer::ALIGN_LEFT);
		c->set_popup(popup);
		redraw(c);
		signals->take();
		const ObjectID id = c->get_instance_id();
		TabContainer *target = c;
		const std::string on = k.on;
		signals->on_record = [target, on](const std::string &p_entry) {
			if (p_entry == on) {
				memdelete(target);
			}
		};
		k.act();
		signals->on_record = nullptr;
		EXPECT_EQ(signals->take().back(), k.on);
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr) << k.on;
		errors.clear();
	}
	// A handler that frees the popup before it opens.
	container({ "A" });
	c->set_popup(popup);
	redraw(c);
	signals->on_record = [popup](const std::string &p_entry) {
		if (p_entry == "pre_popup_pressed") {
			memdelete(popup);
		}
	};
	click_at(Vector2(195, 5));
	signals->on_record = nullptr;
	EXPECT_EQ(c->get_popup(), nullptr);
}

} // namespace QV_TEST_UNIT
