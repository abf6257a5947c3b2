// Tabs with the fixture's measures (titles 5 pixels a character, "tab_fg"
// 8 wide, "tab_bg" 6, "tab_disabled" 4, close buttons 8 + 4, arrows 10
// each: a 200-wide row keeps 180 for tabs): the selection and what
// removals and moves do to it, widths by state and policy, the minimum
// size, drawing (whole tabs only, alignment, arrows, close buttons),
// clicks, close presses, hover, the wheel and the arrows, drag to
// rearrange within a row and between rows, and handlers that free the
// row in its own signals.

#include "tests/scene/gui/item_views_fixture.h"

namespace QV_TEST_UNIT {

namespace {

typedef std::vector<std::string> Tape;

class TabsTest : public ItemViewsFixture {
protected:
	Tabs *t = nullptr;

	// A themed row of p_titles, its signals watched, drawn once.
	Tabs *row(std::initializer_list<const char *> p_titles, const Rect2 &p_rect = Rect2(0, 0, 200, 30)) {
		t = themed<Tabs>(p_rect);
		for (const char *title : p_titles) {
			t->add_tab(title);
		}
		for (const char *s : { "tab_changed", "tab_clicked", "tab_close", "tab_hover", "reposition_active_tab_request" }) {
			signals->watch(t, s, 1);
		}
		redraw(t);
		return t;
	}
	std::vector<int> xs() const {
		std::vector<int> out;
		for (int i = 0; i < t->get_tab_count(); i++) {
			out.push_back(t->get_tab_record(i).x);
		}
		return out;
	}
	void point_at(const Vector2 &p_pos) {
		actions.input->set_mouse_position(p_pos);
		motion(p_pos);
	}
	void click_at(const Vector2 &p_pos) {
		press(p_pos);
		release(p_pos);
	}
	static Dictionary drag_of(const Tabs *p_from, int p_tab) {
		Dictionary d;
		d["type"] = "tab_element";
		d["tab_element"] = p_tab;
		d["from_path"] = p_from->get_path();
		return d;
	}
	std::string titles(const Tabs *p_tabs) const {
		std::string out;
		for (int i = 0; i < p_tabs->get_tab_count(); i++) {
			out += std::string(i ? "," : "") + p_tabs->get_tab_title(i).utf8().get_data();
		}
		return out;
	}
};

} // namespace

TEST_F(TabsTest, TheSelectionThroughAddingRemovingAndMoving) {
	row({});
	EXPECT_EQ(t->get_current_tab(), 0); // even without tabs
	t->set_current_tab(0);
	EXPECT_EQ(errors.count(), 0u);
	t->set_current_tab(1);
	EXPECT_TRUE(errors.has("Index p_current = 1 is out of bounds (get_tab_count() = 0)."));

	struct Case {
		const char *what;
		int current;
		std::function<void(Tabs *)> act;
		int current_after;
		int previous_after;
	};
	const Case cases[] = {
		{ "removing the current last tab selects the one before", 2, [](Tabs *p) { p->remove_tab(2); }, 1, 0 },
		{ "removing the current first tab selects the new first", 0, [](Tabs *p) { p->remove_tab(0); }, 0, 0 },
		{ "removing an earlier tab keeps the tab, one lower", 2, [](Tabs *p) { p->remove_tab(0); }, 1, 0 },
		{ "a move keeps the numbers", 0, [](Tabs *p) { p->move_tab(0, 2); }, 0, 0 },
		{ "removing every tab leaves none current", 1, [](Tabs *p) { p->remove_tab(0); p->remove_tab(0); p->remove_tab(0); }, -1, 0 },
		{ "a tab added after that is not selected", 1, [](Tabs *p) { for (int i = 0; i < 3; i++) { p->remove_tab(0); } p->add_tab("new"); }, -1, 0 },
	};
	for (const Case &c : cases) {
		memdelete(t);
		row({ "A", "B", "C" });
		t->set_current_tab(c.current);
		signals->take();
		c.act(t);
		EXPECT_EQ(t->get_current_tab(), c.current_after) << c.what;
		EXPECT_EQ(t->get_previous_tab(), c.previous_after) << c.what;
		EXPECT_TRUE(signals->take().empty()) << c.what; // none of these reports
	}
	memdelete(t);
	row({ "A", "B", "C" });
	t->set_current_tab(2);
	t->set_current_tab(1);
	EXPECT_EQ(signals->take(), (Tape{ "tab_changed 2", "tab_changed 1" }));
	EXPECT_EQ(t->get_previous_tab(), 2);
	t->move_tab(0, 2);
	EXPECT_EQ(titles(t), "B,C,A");
	t->move_tab(0, 3);
	EXPECT_TRUE(errors.has("Index to = 3 is out of bounds (tabs.size() = 3)."));
	t->move_tab(-1, 0);
	EXPECT_TRUE(errors.has("Index from = -1 is out of bounds (tabs.size() = 3)."));
	EXPECT_EQ(titles(t), "B,C,A");
	// A resize still asks the row to show the current tab, also when there
	// is none (every tab removed, then one added): the guard reports it.
	errors.clear();
	for (int i = 0; i < 3; i++) {
		t->remove_tab(0);
	}
	t->add_tab("D");
	t->set_size(Size2(150, 30));
	EXPECT_EQ(errors.last(), "Index p_idx = -1 is out of bounds (tabs.size() = 1).");
	EXPECT_EQ(t->get_tab_offset(), 0);
}

TEST_F(TabsTest, WidthsFollowTheStateThePolicyAndTheTranslation) {
	const Ref<SizedTexture> icon = texture(6, 30);
	struct Case {
		const char *what;
		std::function<void(Tabs *)> setup;
		int tab;
		int width;
	};
	const Case cases[] = {
		{ "current", [](Tabs *) {}, 0, 15 + 8 },
		{ "other", [](Tabs *) {}, 1, 15 + 6 },
		{ "disabled, even when current", [](Tabs *p) { p->set_tab_disabled(0, true); }, 0, 15 + 4 },
		{ "an icon and the separation", [&](Tabs *p) { p->set_tab_icon(1, icon); }, 1, 6 + 4 + 15 + 6 },
		{ "an icon without a title: no separation", [&](Tabs *p) { p->set_tab_icon(1, icon); p->set_tab_title(1, ""); }, 1, 6 + 6 },
		{ "close buttons always", [](Tabs *p) { p->set_tab_close_display_policy(Tabs::CLOSE_BUTTON_SHOW_ALWAYS); }, 1, 15 + 6 + 8 + 4 },
		{ "close button on the current tab only", [](Tabs *p) { p->set_tab_close_display_policy(Tabs::CLOSE_BUTTON_SHOW_ACTIVE_ONLY); }, 0, 15 + 8 + 8 + 4 },
		{ "... and not on the others", [](Tabs *p) { p->set_tab_close_display_policy(Tabs::CLOSE_BUTTON_SHOW_ACTIVE_ONLY); }, 1, 15 + 6 },
		{ "selecting moves the close button", [](Tabs *p) { p->set_tab_close_display_policy(Tabs::CLOSE_BUTTON_SHOW_ACTIVE_ONLY); p->set_current_tab(1); }, 1, 15 + 8 + 8 + 4 },
		{ "measured translated", [](Tabs *p) { p->set_tab_title(1, "Open"); }, 1, 6 * 5 + 6 },
	};
	TestTranslation translation; // "Open" reads "Ouvrir"
	for (const Case &c : cases) {
		row({ "One", "Two" });
		c.setup(t);
		t->_update_cache();
		EXPECT_EQ(t->get_tab_width(c.tab), c.width) << c.what;
		EXPECT_EQ(t->get_tab_record(c.tab).width, c.width) << c.what;
		memdelete(t);
	}
	row({ "Open" });
	EXPECT_EQ(t->get_tab_title(0), "Open"); // as given, not translated
	EXPECT_EQ(t->get_tab_width(3), 0);
	EXPECT_TRUE(errors.has("Index p_idx = 3 is out of bounds (tabs.size() = 1)."));

	// The minimum size: no width, the tallest box plus the font, or a tall icon.
	EXPECT_EQ(t->get_minimum_size(), Size2(0, 6 + 14.6f));
	t->set_tab_icon(0, icon);
	EXPECT_EQ(t->get_minimum_size(), Size2(0, 30));
}

TEST_F(TabsTest, OnlyWholeTabsAreDrawnAndTheArrowsShowWhenSomeAreOut) {
	row({ "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab" });
	// 23, then 21 each: the ninth would end at 191, past 180.
	EXPECT_EQ(xs(), (std::vector<int>{ 0, 23, 44, 65, 86, 107, 128, 149, 170, 191 }));
	EXPECT_TRUE(t->get_offset_buttons_visible());
	EXPECT_EQ(tab_fg->drawn.back(), Rect2(0, 0, 23, 30));
	EXPECT_EQ(tab_bg->drawn.back(), Rect2(149, 0, 21, 30));
	const auto faded = drawn_with(t, tabs_arrows[0]);
	ASSERT_EQ(faded.size(), 1u);
	EXPECT_EQ(faded[0].first.position, Point2(180, 9)); // nothing scrolled out yet
	EXPECT_EQ(faded[0].second, Color(1, 1, 1, 0.5));
	EXPECT_EQ(drawn_with(t, tabs_arrows[1])[0].second, Color(1, 1, 1));

	// The gap left of the arrows selects the tab that did not fit.
	click_at(Vector2(175, 15));
	EXPECT_EQ(signals->take(), (Tape{ "tab_changed 8", "tab_clicked 8" }));
	t->set_current_tab(0);
	redraw(t);
	signals->take();

	// The wheel and the arrows scroll by one tab.
	press(Vector2(50, 15), BUTTON_WHEEL_DOWN);
	EXPECT_EQ(t->get_tab_offset(), 1);
	redraw(t);
	EXPECT_EQ(t->get_tab_rect(1), Rect2(0, 0, 21, 30));
	EXPECT_EQ(drawn_with(t, tabs_arrows[0])[0].second, Color(1, 1, 1)); // the left arrow works now
	click_at(Vector2(195, 15));
	EXPECT_EQ(t->get_tab_offset(), 2);
	click_at(Vector2(185, 15));
	click_at(Vector2(185, 15));
	click_at(Vector2(185, 15));
	EXPECT_EQ(t->get_tab_offset(), 0);
	t->set_scrolling_enabled(false);
	press(Vector2(50, 15), BUTTON_WHEEL_DOWN);
	EXPECT_EQ(t->get_tab_offset(), 0);
	EXPECT_TRUE(signals->take().empty());

	// Making a later tab visible scrolls just enough; growing scrolls back.
	redraw(t);
	t->ensure_tab_visible(9);
	EXPECT_EQ(t->get_tab_offset(), 2);
	redraw(t);
	t->set_size(Size2(400, 30));
	EXPECT_EQ(t->get_tab_offset(), 0);
	redraw(t);
	EXPECT_FALSE(t->get_offset_buttons_visible());
	EXPECT_TRUE(drawn_with(t, tabs_arrows[0]).empty());
}

TEST_F(TabsTest, AlignmentPlacesTheRowWithinTheRoomLeftOfTheArrows) {
	struct Case {
		Tabs::TabAlign align;
		std::vector<int> x;
	};
	const Case cases[] = {
		{ Tabs::ALIGN_LEFT, { 0, 23 } },
		{ Tabs::ALIGN_CENTER, { 68, 91 } }, // (180 - 44) / 2
		{ Tabs::ALIGN_RIGHT, { 136, 159 } },
	};
	for (const Case &c : cases) {
		row({ "One", "Two" });
		t->set_tab_align(c.align);
		redraw(t);
		EXPECT_EQ(xs(), c.x) << c.align;
		memdelete(t);
	}
	row({ "One" });
	t->set_tab_align(Tabs::ALIGN_MAX);
	t->set_tab_close_display_policy(Tabs::CloseButtonDisplayPolicy(-1));
	EXPECT_TRUE(errors.has("Index p_align = 3 is out of bounds (ALIGN_MAX = 3)."));
	EXPECT_TRUE(errors.has("Index p_policy = -1 is out of bounds (CLOSE_BUTTON_MAX = 3)."));
	EXPECT_EQ(t->get_tab_align(), Tabs::ALIGN_CENTER);
}

TEST_F(TabsTest, ClicksCloseButtonsAndHover) {
	row({ "One", "Two", "Off" });
	t->set_tab_disabled(2, true);
	t->set_tab_align(Tabs::ALIGN_LEFT);
	t->set_tab_close_display_policy(Tabs::CLOSE_BUTTON_SHOW_ALWAYS);
	redraw(t);
	// Tab 0 spans 0 to 35 with its button at 23; tab 1 35 to 68, button at 57.
	EXPECT_EQ(t->get_tab_record(0).close_rect, Rect2(23, 10, 10, 10));
	EXPECT_EQ(t->get_tab_record(1).close_rect, Rect2(57, 10, 10, 10));
	EXPECT_EQ(drawn_with(t, close_icon)[0].first.position, Point2(24, 11));
	struct Case {
		const char *what;
		std::function<void()> act;
		Tape signals;
		int current;
	};
	const Case cases[] = {
		{ "a click selects and reports", [this] { click_at(Vector2(45, 5)); }, { "tab_changed 1", "tab_clicked 1" }, 1 },
		{ "the current tab reports the click only", [this] { click_at(Vector2(5, 5)); }, { "tab_clicked 0" }, 0 },
		{ "a disabled tab does nothing", [this] { click_at(Vector2(75, 5)); }, {}, 0 },
		{ "the right button needs select_with_rmb", [this] {
			 press(Vector2(45, 5), BUTTON_RIGHT);
			 t->set_select_with_rmb(true);
			 press(Vector2(45, 5), BUTTON_RIGHT);
		 },
				{ "tab_changed 1", "tab_clicked 1" }, 1 },
		{ "a close press reports on the release over any close button", [this] {
			 point_at(Vector2(27, 15));
			 press(Vector2(27, 15));
			 point_at(Vector2(60, 15));
			 release(Vector2(60, 15));
		 },
				{ "tab_hover 0", "tab_hover 1", "tab_close 1" }, 0 },
		{ "released away from any close button: nothing", [this] {
			 point_at(Vector2(27, 15));
			 press(Vector2(27, 15));
			 point_at(Vector2(45, 5));
			 release(Vector2(45, 5));
		 },
				{ "tab_hover 0", "tab_hover 1" }, 0 },
	};
	for (const Case &c : cases) {
		t->set_current_tab(0);
		t->set_select_with_rmb(false);
		redraw(t);
		signals->take();
		c.act();
		EXPECT_EQ(signals->take(), c.signals) << c.what;
		EXPECT_EQ(t->get_current_tab(), c.current) << c.what;
		point_at(Vector2(150, 15));
		t->_on_mouse_exited();
		signals->take();
	}
	// Leaving clears the hover without a signal; a new hover reports again.
	point_at(Vector2(45, 5));
	EXPECT_EQ(signals->take(), (Tape{ "tab_hover 1" }));
	t->_on_mouse_exited();
	point_at(Vector2(46, 5));
	EXPECT_EQ(signals->take(), (Tape{ "tab_hover 1" }));
}

TEST_F(TabsTest, DragToRearrangeWithinARowAndBetweenRowsOfAGroup) {
	row({ "A", "B", "C" });
	Tabs *first = t;
	t->set_tab_align(Tabs::ALIGN_LEFT);
	redraw(t);
	// Off: no drag, no drop.
	EXPECT_EQ(t->get_drag_data(Vector2(5, 5)).get_type(), Variant::NIL);
	t->set_drag_to_rearrange_enabled(true);
	const Dictionary data = t->get_drag_data(Vector2(5, 5)); // no drag under way: the preview is dropped
	ASSERT_EQ(data.size(), 3);
	const Array keys = data.keys();
	EXPECT_EQ(keys[0], Variant("type"));
	EXPECT_EQ(keys[1], Variant("tab_element"));
	EXPECT_EQ(data["type"], Variant("tab_element"));
	EXPECT_EQ(data["tab_element"], Variant(0));
	EXPECT_EQ(data["from_path"], Variant(t->get_path()));
	EXPECT_EQ(t->get_drag_data(Vector2(190, 5)).get_type(), Variant::NIL); // over no tab

	// Within the row: onto empty space moves the tab to the end and selects it.
	ASSERT_TRUE(t->can_drop_data(Vector2(), data));
	t->drop_data(Vector2(150, 5), data);
	EXPECT_EQ(titles(t), "B,C,A");
	EXPECT_EQ(signals->take(), (Tape{ "reposition_active_tab_request 2", "tab_changed 2" }));

	// Refused: other types, no type, not a dictionary.
	Dictionary other;
	other["type"] = "tabc_element";
	for (const Variant &v : { Variant(other), Variant(Dictionary()), Variant(7) }) {
		EXPECT_FALSE(t->can_drop_data(Vector2(), v));
	}

	// Another row: only with the same group other than -1.
	Tabs *second = row({ "X" }, Rect2(0, 50, 200, 30));
	second->set_drag_to_rearrange_enabled(true);
	redraw(second);
	const Dictionary from_first = drag_of(first, 0);
	EXPECT_FALSE(second->can_drop_data(Vector2(), from_first));
	first->set_tabs_rearrange_group(3);
	second->set_tabs_rearrange_group(4);
	EXPECT_FALSE(second->can_drop_data(Vector2(), from_first));
	second->set_tabs_rearrange_group(3);
	ASSERT_TRUE(second->can_drop_data(Vector2(), from_first));
	signals->take();
	second->drop_data(Vector2(150, 5), from_first); // past the tabs: appended
	EXPECT_EQ(titles(first), "C,A");
	EXPECT_EQ(titles(second), "X,B");
	EXPECT_EQ(second->get_current_tab(), 1);
	EXPECT_EQ(signals->take(), (Tape{ "tab_changed 1", "tab_changed 1" })); // the source says nothing
	second->drop_data(Vector2(3, 5), drag_of(first, 7)); // no such tab
	EXPECT_EQ(titles(first), "C,A");
	EXPECT_EQ(titles(second), "X,B");
	EXPECT_TRUE(signals->take().empty());
}

// A drag whose path names this same row in another spelling (relative,
// here) comes from no other row: dropping it moves nothing.
TEST_F(TabsTest, ADropFromThisRowUnderAnotherPathMovesNothing) {
	row({ "A", "B", "C" });
	t->set_tab_align(Tabs::ALIGN_LEFT);
	t->set_drag_to_rearrange_enabled(true);
	t->set_tabs_rearrange_group(1);
	redraw(t);
	Dictionary d = drag_of(t, 0);
	d["from_path"] = NodePath(".");
	signals->take();
	t->drop_data(Vector2(150, 5), d);
	EXPECT_EQ(titles(t), "A,B,C");
	EXPECT_TRUE(signals->take().empty());
}

// A real drag through the viewport: a press on a tab, a motion past the
// threshold with the button held, a release over the other row.
TEST_F(TabsTest, ARealDragCarriesATabIntoAnotherRow) {
	Tabs *from = row({ "A", "B" });
	from->set_tab_align(Tabs::ALIGN_LEFT);
	Tabs *to = row({ "X" }, Rect2(0, 50, 200, 30));
	to->set_tab_align(Tabs::ALIGN_LEFT);
	for (Tabs *r : { from, to }) {
		r->set_drag_to_rearrange_enabled(true);
		r->set_tabs_rearrange_group(1);
		redraw(r);
	}
	signals->take();
	press(Vector2(18, 10)); // tab B
	motion(Vector2(18, 40), Vector2(0, 30), 1);
	EXPECT_TRUE(root()->gui_is_dragging());
	motion(Vector2(5, 60), Vector2(-25, 20), 1);
	release(Vector2(5, 60));
	EXPECT_EQ(titles(from), "A");
	EXPECT_EQ(titles(to), "B,X");
	EXPECT_EQ(to->get_current_tab(), 0);
	flush();
	frame();
	EXPECT_FALSE(root()->gui_is_dragging());
}

TEST_F(TabsTest, HandlersMayFreeTheRowInItsSignals) {
	struct Case {
		const char *on;
		std::function<void()> act;
	};
	const Case cases[] = {
		{ "tab_changed 1", [this] { click_at(Vector2(45, 5)); } },
		{ "tab_clicked 0", [this] { click_at(Vector2(5, 5)); } },
		{ "tab_close 1", [this] { press(Vector2(60, 15)); point_at(Vector2(60, 15)); release(Vector2(60, 15)); } },
		{ "tab_hover 1", [this] { point_at(Vector2(45, 5)); } },
		{ "reposition_active_tab_request 2", [this] { t->set_drag_to_rearrange_enabled(true); t->drop_data(Vector2(150, 5), drag_of(t, 0)); } },
	};
	for (const Case &c : cases) {
		row({ "One", "Two", "Off" });
		t->set_tab_align(Tabs::ALIGN_LEFT);
		t->set_tab_close_display_policy(Tabs::CLOSE_BUTTON_SHOW_ALWAYS);
		redraw(t);
		point_at(Vector2(150, 29));
		signals->take();
		const ObjectID id = t->get_instance_id();
		Tabs *target = t;
		const std::string on = c.on;
		signals->on_record = [target, on](const std::string &p_entry) {
			if (p_entry == on) {
				memdelete(target);
			}
		};
		c.act();
		signals->on_record = nullptr;
		EXPECT_EQ(signals->take().back(), c.on);
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr) << c.on;
		errors.clear();
	}
}

} // namespace QV_TEST_UNIT
