// What ItemList, Tabs and TabContainer register: their parents, what
// their constructors set up, their methods with the defaults scripts rely
// on, their properties in order with the hints and usages scene files
// depend on ("items" stored but not edited, "current_tab" edited but not
// stored), their plain integer constants, their signals with argument
// names, and the setting of type-to-search.

#include "core/config/project_settings.h"
#include "tests/scene/gui/item_views_fixture.h"

#include <set>

namespace QV_TEST_UNIT {

namespace {

// Reads back what the classes have put into ClassDB and compares it with tables written out here,
// so a changed name, default, hint or number has to be changed in the table as well. The class
// lists are asked for without what a class inherits. Properties are compared in order by
// expect_properties, signals as a set, constants by name, and methods by their number plus a few
// picked ones. One test also creates the objects and looks at what their constructors leave, and
// the last one reads a project setting.
class ItemViewsRegistrationTest : public ItemViewsFixture {};

// A group heading takes a row of its own, with type NIL and the group usage, so it counts toward
// both the size and the order.
struct PropertyRow {
	const char *name;
	Variant::Type type;
	PropertyHint hint;
	const char *hint_string;
	uint32_t usage;
};

void expect_properties(const char *p_class, const std::vector<PropertyRow> &p_rows) {
	List<PropertyInfo> list;
	ClassDB::get_property_list(p_class, &list, true);
	// Stops here when the sizes differ, since the loop indexes p_rows by the position in the list.
	// An ASSERT returns from this function alone, so the calling test goes on with its next class.
	ASSERT_EQ(list.size(), int(p_rows.size())) << p_class;
	int i = 0;
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next(), i++) {
		const PropertyInfo &p = E->get();
		EXPECT_EQ(String(p.name), p_rows[i].name) << p_class << " " << i;
		EXPECT_EQ(p.type, p_rows[i].type) << p_rows[i].name;
		EXPECT_EQ(p.hint, p_rows[i].hint) << p_rows[i].name;
		EXPECT_EQ(p.hint_string, p_rows[i].hint_string) << p_rows[i].name;
		EXPECT_EQ(p.usage, p_rows[i].usage) << p_rows[i].name;
	}
}

} // namespace

TEST_F(ItemViewsRegistrationTest, ClassesAndWhatTheirConstructorsSetUp) {
	const char *const parents[][2] = { { "ItemList", "Control" }, { "Tabs", "Control" }, { "TabContainer", "Container" } };
	for (const auto &p : parents) {
		EXPECT_EQ(String(ClassDB::get_parent_class(p[0])), p[1]);
		// Created by name, which also shows that the class can be instanced through ClassDB. The
		// test owns the object, and the null check has to come before memdelete.
		Object *o = ClassDB::instance(p[0]);
		ASSERT_NE(o, nullptr) << p[0];
		memdelete(o);
	}
	ItemList *l = memnew(ItemList);
	EXPECT_EQ(l->get_focus_mode(), Control::FOCUS_ALL);
	EXPECT_TRUE(l->is_clipping_contents());
	// The scroll bar is an ordinary child added by the constructor, so code that walks an
	// ItemList's children meets it at index 0.
	EXPECT_EQ(l->get_child_count(), 1);
	EXPECT_EQ(l->get_child(0), l->get_v_scroll());
	EXPECT_TRUE(l->get_v_scroll()->is_connected("value_changed", l, "_scroll_changed"));
	memdelete(l);
	for (const char *name : { "Tabs", "TabContainer" }) {
		Control *c = Object::cast_to<Control>(ClassDB::instance(name));
		EXPECT_TRUE(c->is_connected("mouse_exited", c, "_on_mouse_exited")) << name;
		// Read as a property by name, because the loop holds both types as plain Control, which
		// has no getter for the tab alignment.
		EXPECT_EQ(int(c->get("tab_align")), 1) << name; // centred
		memdelete(c);
	}
}

TEST_F(ItemViewsRegistrationTest, MethodsAndTheirDefaults) {
	const struct {
		const char *name;
		int count;
	} counts[] = { { "ItemList", 66 }, { "Tabs", 32 }, { "TabContainer", 29 } };
	for (const auto &c : counts) {
		List<MethodInfo> methods;
		ClassDB::get_method_list(c.name, &methods, true);
		std::set<std::string> names;
		for (const List<MethodInfo>::Element *E = methods.front(); E; E = E->next()) {
			names.insert(String(E->get().name).utf8().get_data());
		}
		// The exact number of methods each class binds itself: binding or dropping one means
		// changing the number in the table too.
		EXPECT_EQ(names.size(), size_t(c.count)) << c.name;
		for (const char *reached_by_name : { "_gui_input" }) {
			EXPECT_EQ(names.count(reached_by_name), 1u) << c.name;
		}
	}
	struct Defaults {
		const char *cls;
		const char *method;
		int arguments;
		std::vector<Variant> defaults;
	};
	const Defaults defaults[] = {
		{ "ItemList", "add_item", 3, { Variant(), true } },
		{ "ItemList", "add_icon_item", 2, { true } },
		{ "ItemList", "select", 2, { true } },
		{ "ItemList", "get_item_at_position", 2, { false } },
		{ "ItemList", "move_item", 2, {} },
		{ "Tabs", "add_tab", 2, { "", Variant() } },
		{ "Tabs", "move_tab", 2, {} },
		{ "TabContainer", "set_popup", 1, {} },
	};
	for (const Defaults &d : defaults) {
		const MethodBind *m = ClassDB::get_method(d.cls, d.method);
		ASSERT_NE(m, nullptr) << d.method;
		EXPECT_EQ(m->get_argument_count(), d.arguments) << d.method;
		ASSERT_EQ(m->get_default_argument_count(), int(d.defaults.size())) << d.method;
		for (size_t i = 0; i < d.defaults.size(); i++) {
			// Defaults fill the last arguments, so the index counts back from the end. For
			// add_item, 3 arguments and 2 defaults give 3 - 2 + 0 = 1 and 3 - 2 + 1 = 2: the icon
			// defaults to Nil and the last flag to true.
			EXPECT_EQ(m->get_default_argument(d.arguments - d.defaults.size() + i), d.defaults[i]) << d.method << " " << i;
		}
	}
	// Internal: no script reaches these.
	EXPECT_EQ(ClassDB::get_method("Tabs", "get_tab_width"), nullptr);
	EXPECT_EQ(ClassDB::get_method("TabContainer", "get_tab_hidden"), nullptr);
}

TEST_F(ItemViewsRegistrationTest, PropertiesWithTheirHintsAndUsages) {
	const uint32_t D = PROPERTY_USAGE_DEFAULT;
	// The order carries meaning: a group heading gathers the properties after it, so max_columns,
	// same_column_width and fixed_column_width fall under Columns, and a row moved below Icon
	// would change its group.
	expect_properties("ItemList", {
										  { "items", Variant::ARRAY, PROPERTY_HINT_NONE, "", 1048581 },
										  { "select_mode", Variant::INT, PROPERTY_HINT_ENUM, "Single,Multi", D },
										  { "allow_reselect", Variant::BOOL, PROPERTY_HINT_NONE, "", D },
										  { "allow_rmb_select", Variant::BOOL, PROPERTY_HINT_NONE, "", D },
										  { "max_text_lines", Variant::INT, PROPERTY_HINT_RANGE, "1,10,1,or_greater", D },
										  { "auto_height", Variant::BOOL, PROPERTY_HINT_NONE, "", D },
										  { "Columns", Variant::NIL, PROPERTY_HINT_NONE, "", PROPERTY_USAGE_GROUP },
										  { "max_columns", Variant::INT, PROPERTY_HINT_RANGE, "0,10,1,or_greater", D },
										  { "same_column_width", Variant::BOOL, PROPERTY_HINT_NONE, "", D },
										  { "fixed_column_width", Variant::INT, PROPERTY_HINT_RANGE, "0,100,1,or_greater", D },
										  { "Icon", Variant::NIL, PROPERTY_HINT_NONE, "", PROPERTY_USAGE_GROUP },
										  { "icon_mode", Variant::INT, PROPERTY_HINT_ENUM, "Top,Left", D },
										  { "icon_scale", Variant::REAL, PROPERTY_HINT_NONE, "", D },
										  { "fixed_icon_size", Variant::VECTOR2, PROPERTY_HINT_NONE, "", D },
								  });
	expect_properties("Tabs", {
									  { "current_tab", Variant::INT, PROPERTY_HINT_RANGE, "-1,4096,1", PROPERTY_USAGE_EDITOR },
									  { "tab_align", Variant::INT, PROPERTY_HINT_ENUM, "Left,Center,Right", D },
									  { "tab_close_display_policy", Variant::INT, PROPERTY_HINT_ENUM, "Show Never,Show Active Only,Show Always", D },
									  { "scrolling_enabled", Variant::BOOL, PROPERTY_HINT_NONE, "", D },
									  { "drag_to_rearrange_enabled", Variant::BOOL, PROPERTY_HINT_NONE, "", D },
							  });
	expect_properties("TabContainer", {
											  { "tab_align", Variant::INT, PROPERTY_HINT_ENUM, "Left,Center,Right", D },
											  { "current_tab", Variant::INT, PROPERTY_HINT_RANGE, "-1,4096,1", PROPERTY_USAGE_EDITOR },
											  { "tabs_visible", Variant::BOOL, PROPERTY_HINT_NONE, "", D },
											  { "drag_to_rearrange_enabled", Variant::BOOL, PROPERTY_HINT_NONE, "", D },
											  { "use_hidden_tabs_for_min_size", Variant::BOOL, PROPERTY_HINT_NONE, "", D },
									  });
	// An instance lists its parents' properties, then its class, then its own.
	TabContainer *c = memnew(TabContainer);
	List<PropertyInfo> list;
	c->get_property_list(&list);
	// The check inside the loop runs only when the category turns up, so without this flag a
	// missing category would pass unnoticed.
	bool seen_category = false;
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		if (E->get().usage == PROPERTY_USAGE_CATEGORY && E->get().name == "TabContainer") {
			seen_category = true;
			EXPECT_EQ(String(E->next()->get().name), "tab_align");
		}
	}
	EXPECT_TRUE(seen_category);
	memdelete(c);
}

TEST_F(ItemViewsRegistrationTest, PlainConstantsSignalsAndTheSearchSetting) {
	const struct {
		const char *cls;
		std::vector<std::pair<const char *, int>> constants;
	} tables[] = {
		{ "ItemList", { { "ICON_MODE_TOP", 0 }, { "ICON_MODE_LEFT", 1 }, { "SELECT_SINGLE", 0 }, { "SELECT_MULTI", 1 } } },
		{ "Tabs", { { "ALIGN_LEFT", 0 }, { "ALIGN_CENTER", 1 }, { "ALIGN_RIGHT", 2 }, { "ALIGN_MAX", 3 }, { "CLOSE_BUTTON_SHOW_NEVER", 0 }, { "CLOSE_BUTTON_SHOW_ACTIVE_ONLY", 1 }, { "CLOSE_BUTTON_SHOW_ALWAYS", 2 }, { "CLOSE_BUTTON_MAX", 3 } } },
		{ "TabContainer", { { "ALIGN_LEFT", 0 }, { "ALIGN_CENTER", 1 }, { "ALIGN_RIGHT", 2 } } },
	};
	for (const auto &t : tables) {
		List<String> names;
		ClassDB::get_integer_constant_list(t.cls, &names, true);
		ASSERT_EQ(names.size(), int(t.constants.size())) << t.cls;
		for (const auto &k : t.constants) {
			// Tells a missing constant from one whose value is 0: several expected values are 0,
			// so the number alone would not prove that the constant exists. With the sizes equal
			// and each name found, there is no room for an extra constant.
			bool ok = false;
			EXPECT_EQ(ClassDB::get_integer_constant(t.cls, k.first, &ok), k.second) << k.first;
			EXPECT_TRUE(ok) << k.first;
		}
	}
	const struct {
		const char *cls;
		std::vector<std::string> signals; // name(argument names)
	} signal_tables[] = {
		{ "ItemList", { "item_selected(index)", "item_rmb_selected(index,at_position)", "multi_selected(index,selected)", "item_activated(index)", "rmb_clicked(at_position)", "nothing_selected()" } },
		{ "Tabs", { "tab_changed(tab)", "right_button_pressed(tab)", "tab_close(tab)", "tab_hover(tab)", "reposition_active_tab_request(idx_to)", "tab_clicked(tab)" } },
		{ "TabContainer", { "tab_changed(tab)", "tab_selected(tab)", "pre_popup_pressed()" } },
	};
	for (const auto &t : signal_tables) {
		List<MethodInfo> list;
		ClassDB::get_signal_list(t.cls, &list, true);
		std::set<std::string> got;
		for (const List<MethodInfo>::Element *E = list.front(); E; E = E->next()) {
			std::string s = String(E->get().name).utf8().get_data();
			// Builds the same form as the table: a signal with two arguments becomes
			// "item_rmb_selected(index,at_position)", and one without arguments ends in "()". A
			// renamed argument therefore fails the comparison too.
			s += "(";
			for (int i = 0; i < E->get().arguments.size(); i++) {
				s += std::string(i ? "," : "") + String(E->get().arguments[i].name).utf8().get_data();
			}
			got.insert(s + ")");
		}
		// Whole sets are compared, so an extra signal fails as well as a missing one, while the
		// order of registration does not count.
		EXPECT_EQ(got, std::set<std::string>(t.signals.begin(), t.signals.end())) << t.cls;
	}
	ProjectSettings *ps = ProjectSettings::get_singleton();
	EXPECT_EQ(int(ps->get("gui/timers/incremental_search_max_interval_msec")), 2000);
	List<PropertyInfo> settings;
	ps->get_property_list(&settings);
	// get() gives the value alone; the hint has to be looked up in the property list, and this
	// flag makes sure that the entry was there at all.
	bool found = false;
	for (const List<PropertyInfo>::Element *E = settings.front(); E; E = E->next()) {
		if (E->get().name == "gui/timers/incremental_search_max_interval_msec") {
			found = true;
			EXPECT_EQ(E->get().hint, PROPERTY_HINT_RANGE);
			EXPECT_EQ(E->get().hint_string, "0,10000,1,or_greater");
		}
	}
	EXPECT_TRUE(found);
}

} // namespace QV_TEST_UNIT
