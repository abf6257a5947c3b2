// What the controls register: which classes can be made by name, the
// values their constructors give, and Control's script interface (its
// methods with their defaults, its properties in their groups with the
// usages scene files depend on, its constants and signals).

#include "scene/gui/box_container.h"
#include "scene/gui/grid_container.h"
#include "scene/gui/scroll_bar.h"
#include "scene/gui/scroll_container.h"
#include "scene/gui/viewport_container.h"
#include "tests/scene/gui/gui_fixture.h"

#include <set>

namespace QV_TEST_UNIT {

namespace {

// Asks ClassDB about the controls by class and member name, the way scripts and scene files reach
// them, and compares the answers with tables written out in each test. One test makes objects by
// name, one reads the state they have straight after construction, and three check Control's own
// methods, properties, constants and signals. The checks on lists compare the whole list or its
// size, so an added entry fails as surely as a lost one, and an intended change to a binding has
// to be made in the table too. The tests share no objects: what a test makes outside the tree it
// also deletes, and the one project setting changed here is set again before its test ends.
class GuiRegistrationTest : public GuiFixture {};

// Collects only the names, for method and signal lists alike. The set drops the order of
// registration and merges repeated names, so callers can compare contents but can't notice a
// duplicate.
std::set<std::string> names_of(const List<MethodInfo> &p_list) {
	std::set<std::string> names;
	for (const List<MethodInfo>::Element *E = p_list.front(); E; E = E->next()) {
		// The character data belongs to temporaries that die at the end of this statement; the
		// std::string made by insert copies it in time.
		names.insert(String(E->get().name).utf8().get_data());
	}
	return names;
}

} // namespace

TEST_F(GuiRegistrationTest, ClassesAreMadeByNameExceptTheAbstractBases) {
	// The parent is the direct one, and creatable says whether making the class by name must
	// succeed.
	struct Case {
		const char *name;
		const char *parent;
		bool creatable;
	};
	// The four entries marked false are bases that are registered all the same: their subclasses
	// name them as parent, as HScrollBar does ScrollBar and ScrollBar does Range.
	const Case cases[] = {
		{ "Control", "CanvasItem", true }, { "Container", "Control", true }, { "BoxContainer", "Container", false },
		{ "HBoxContainer", "BoxContainer", true }, { "VBoxContainer", "BoxContainer", true }, { "CenterContainer", "Container", true },
		{ "PanelContainer", "Container", true }, { "MarginContainer", "Container", true }, { "GridContainer", "Container", true },
		{ "ScrollContainer", "Container", true }, { "ViewportContainer", "Container", true }, { "SplitContainer", "Container", false },
		{ "HSplitContainer", "SplitContainer", true }, { "VSplitContainer", "SplitContainer", true }, { "Range", "Control", false },
		{ "ScrollBar", "Range", false }, { "HScrollBar", "ScrollBar", true }, { "VScrollBar", "ScrollBar", true },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(String(ClassDB::get_parent_class(c.name)), c.parent) << c.name;
		// The error count below is per class, so reports from the class before must not be carried
		// over.
		errors.clear();
		Object *o = ClassDB::instance(c.name);
		EXPECT_EQ(o != nullptr, c.creatable) << c.name;
		// A refusal must be reported exactly once and a success not at all; a null result without
		// an error fails here.
		EXPECT_EQ(errors.count(), c.creatable ? 0u : 1u) << c.name;
		// The object was never put in a tree, so nothing else would free it.
		if (o) {
			memdelete(o);
		}
	}
}

TEST_F(GuiRegistrationTest, ConstructorsSetTheirDefaults) {
	struct Case {
		const char *name;
		Control::MouseFilter filter;
	};
	// The grid and the two boxes let the mouse through to their parent, while the other classes
	// stop it. Each name here is one the test above expects to be creatable, which the cast and
	// the calls on its result rely on.
	const Case cases[] = {
		{ "Control", Control::MOUSE_FILTER_STOP }, { "PanelContainer", Control::MOUSE_FILTER_STOP }, { "MarginContainer", Control::MOUSE_FILTER_STOP },
		{ "GridContainer", Control::MOUSE_FILTER_PASS }, { "HBoxContainer", Control::MOUSE_FILTER_PASS }, { "VBoxContainer", Control::MOUSE_FILTER_PASS },
		{ "CenterContainer", Control::MOUSE_FILTER_STOP }, { "ScrollContainer", Control::MOUSE_FILTER_STOP },
	};
	for (const Case &c : cases) {
		Control *ctl = Object::cast_to<Control>(ClassDB::instance(c.name));
		EXPECT_EQ(ctl->get_mouse_filter(), c.filter) << c.name;
		EXPECT_EQ(ctl->get_focus_mode(), Control::FOCUS_NONE) << c.name;
		EXPECT_EQ(ctl->get_h_size_flags(), Control::SIZE_FILL) << c.name;
		memdelete(ctl);
	}
	GridContainer *grid = memnew(GridContainer);
	EXPECT_EQ(grid->get_columns(), 1);
	memdelete(grid);
	ViewportContainer *vc = memnew(ViewportContainer);
	EXPECT_FALSE(vc->is_stretch_enabled());
	EXPECT_EQ(vc->get_stretch_shrink(), 1);
	// This container never enters a tree, so both flags can only have been turned on during
	// construction.
	EXPECT_TRUE(vc->is_processing_input());
	EXPECT_TRUE(vc->is_processing_unhandled_input());
	memdelete(vc);
	HScrollBar *h = memnew(HScrollBar);
	VScrollBar *v = memnew(VScrollBar);
	EXPECT_EQ(h->get_step(), 0);
	// Each bar gives up the fill flag across its own direction, the horizontal bar vertically and
	// the vertical bar horizontally, where a plain Control has SIZE_FILL.
	EXPECT_EQ(h->get_v_size_flags(), 0);
	EXPECT_EQ(v->get_h_size_flags(), 0);
	EXPECT_EQ(v->get_custom_step(), -1);
	memdelete(h);
	memdelete(v);
	// This has to come before the container is made: the deadzone is expected to be 7 right after
	// construction, with no setter called.
	ProjectSettings::get_singleton()->set("gui/common/default_scroll_deadzone", 7);
	ScrollContainer *sc = memnew(ScrollContainer);
	EXPECT_EQ(sc->get_deadzone(), 7);
	EXPECT_TRUE(sc->is_clipping_contents());
	// The bars are children the container makes for itself, in this order, and they are deleted
	// along with it.
	EXPECT_EQ(String(sc->get_child(0)->get_name()), "_h_scroll");
	EXPECT_EQ(String(sc->get_child(1)->get_name()), "_v_scroll");
	memdelete(sc);
	// Project settings outlive the test, so the 7 must not reach containers made later. The EXPECT
	// checks above don't return on failure, so this line still runs after one fails.
	ProjectSettings::get_singleton()->set("gui/common/default_scroll_deadzone", 0);
}

TEST_F(GuiRegistrationTest, ControlBindsItsMethodsWithTheirDefaults) {
	List<MethodInfo> methods;
	// The last argument leaves out inherited methods, so changes to CanvasItem or Node don't
	// disturb the table.
	ClassDB::get_method_list("Control", &methods, true);
	const std::set<std::string> names = names_of(methods);
	const char *const expected[] = { "_size_changed", "_update_minimum_size", "accept_event", "get_minimum_size", "get_combined_minimum_size", "set_anchors_preset", "set_margins_preset", "set_anchors_and_margins_preset", "_set_anchor", "set_anchor", "get_anchor", "set_margin", "set_anchor_and_margin", "set_begin", "set_end", "set_position", "_set_position", "set_size", "_set_size", "set_custom_minimum_size", "set_global_position", "_set_global_position", "set_rotation", "set_rotation_degrees", "set_scale", "set_pivot_offset", "get_margin", "get_begin", "get_end", "get_position", "get_size", "get_rotation", "get_rotation_degrees", "get_scale", "get_pivot_offset", "get_custom_minimum_size", "get_parent_area_size", "get_global_position", "get_rect", "get_global_rect", "show_modal", "set_focus_mode", "get_focus_mode", "has_focus", "grab_focus", "release_focus", "get_focus_owner", "set_h_size_flags", "get_h_size_flags", "set_stretch_ratio", "get_stretch_ratio", "set_v_size_flags", "get_v_size_flags", "set_theme", "get_theme", "add_icon_override", "add_shader_override", "add_stylebox_override", "add_font_override", "add_color_override", "add_constant_override", "get_icon", "get_stylebox", "get_font", "get_color", "get_constant", "has_icon_override", "has_shader_override", "has_stylebox_override", "has_font_override", "has_color_override", "has_constant_override", "has_icon", "has_stylebox", "has_font", "has_color", "has_constant", "get_parent_control", "set_h_grow_direction", "get_h_grow_direction", "set_v_grow_direction", "get_v_grow_direction", "set_tooltip", "get_tooltip", "_get_tooltip", "set_default_cursor_shape", "get_default_cursor_shape", "get_cursor_shape", "set_focus_neighbour", "get_focus_neighbour", "set_focus_next", "get_focus_next", "set_focus_previous", "get_focus_previous", "force_drag", "set_mouse_filter", "get_mouse_filter", "set_clip_contents", "is_clipping_contents", "grab_click_focus", "set_drag_forwarding", "set_drag_preview", "warp_mouse", "minimum_size_changed", "_theme_changed", "_override_changed" };
	// Equality works both ways: a method that is gone fails, and so does a newly bound one until
	// it is listed here.
	EXPECT_EQ(names, std::set<std::string>(std::begin(expected), std::end(expected)));
	EXPECT_EQ(names.size(), 106u);
	// In C++ the method is add_style_override; scripts must find it only under the name
	// add_stylebox_override.
	EXPECT_EQ(names.count("add_style_override"), 0u);
	// The arguments field counts all of a method's arguments, those with defaults included.
	struct Defaults {
		const char *method;
		int arguments;
		std::vector<Variant> defaults; // trailing, in argument order
	};
	const Defaults defaults[] = {
		{ "set_anchor", 4, { false, true } },
		{ "set_anchor_and_margin", 4, { false } },
		{ "set_margins_preset", 3, { 0, 0 } },
		{ "set_anchors_preset", 2, { false } },
		{ "set_position", 2, { false } },
		{ "get_icon", 2, { StringName() } },
		{ "get_tooltip", 1, { Vector2() } },
		{ "show_modal", 1, { false } },
		{ "_set_anchor", 2, {} },
	};
	for (const Defaults &d : defaults) {
		const MethodBind *m = ClassDB::get_method("Control", d.method);
		// The lines below dereference the bind, so a missing method has to end the test here.
		ASSERT_NE(m, nullptr) << d.method;
		EXPECT_EQ(m->get_argument_count(), d.arguments) << d.method;
		// The loop below asks for as many defaults as the table lists, so the counts must agree
		// first.
		ASSERT_EQ(m->get_default_argument_count(), int(d.defaults.size())) << d.method;
		for (size_t i = 0; i < d.defaults.size(); i++) {
			// Defaults are looked up by argument position, and they fill the last positions. For
			// set_anchor, 4 arguments with 2 defaults give 4 - 2 + 0 = 2 for false and 4 - 2 + 1 =
			// 3 for true. With no defaults, as for _set_anchor, the loop doesn't run.
			EXPECT_EQ(m->get_default_argument(d.arguments - d.defaults.size() + i), d.defaults[i]) << d.method << " " << i;
		}
	}
}

TEST_F(GuiRegistrationTest, ControlPropertiesComeInTheirGroupsWithTheirUsage) {
	List<PropertyInfo> list;
	ClassDB::get_property_list("Control", &list, true);
	struct Entry {
		const char *name;
		Variant::Type type;
		PropertyHint hint;
		uint32_t usage;
	};
	// Order matters: a group entry takes in the properties after it up to the next group entry.
	// The last one, with an empty name, closes "Theme", so that properties registered later by
	// subclasses don't land in it.
	const Entry expected[] = {
		{ "Anchor", Variant::NIL, PROPERTY_HINT_NONE, PROPERTY_USAGE_GROUP },
		{ "anchor_left", Variant::REAL, PROPERTY_HINT_RANGE, 7 }, { "anchor_top", Variant::REAL, PROPERTY_HINT_RANGE, 7 },
		{ "anchor_right", Variant::REAL, PROPERTY_HINT_RANGE, 7 }, { "anchor_bottom", Variant::REAL, PROPERTY_HINT_RANGE, 7 },
		{ "Margin", Variant::NIL, PROPERTY_HINT_NONE, PROPERTY_USAGE_GROUP },
		{ "margin_left", Variant::INT, PROPERTY_HINT_RANGE, 7 }, { "margin_top", Variant::INT, PROPERTY_HINT_RANGE, 7 },
		{ "margin_right", Variant::INT, PROPERTY_HINT_RANGE, 7 }, { "margin_bottom", Variant::INT, PROPERTY_HINT_RANGE, 7 },
		{ "Grow Direction", Variant::NIL, PROPERTY_HINT_NONE, PROPERTY_USAGE_GROUP },
		{ "grow_horizontal", Variant::INT, PROPERTY_HINT_ENUM, 7 }, { "grow_vertical", Variant::INT, PROPERTY_HINT_ENUM, 7 },
		{ "Rect", Variant::NIL, PROPERTY_HINT_NONE, PROPERTY_USAGE_GROUP },
		// Position and size are restored through anchors and margins: not stored.
		{ "rect_position", Variant::VECTOR2, PROPERTY_HINT_NONE, 2 }, { "rect_global_position", Variant::VECTOR2, PROPERTY_HINT_NONE, 0 },
		{ "rect_size", Variant::VECTOR2, PROPERTY_HINT_NONE, 2 }, { "rect_min_size", Variant::VECTOR2, PROPERTY_HINT_NONE, 7 },
		{ "rect_rotation", Variant::REAL, PROPERTY_HINT_RANGE, 7 }, { "rect_scale", Variant::VECTOR2, PROPERTY_HINT_NONE, 7 },
		{ "rect_pivot_offset", Variant::VECTOR2, PROPERTY_HINT_NONE, 7 }, { "rect_clip_content", Variant::BOOL, PROPERTY_HINT_NONE, 7 },
		{ "Hint", Variant::NIL, PROPERTY_HINT_NONE, PROPERTY_USAGE_GROUP },
		{ "hint_tooltip", Variant::STRING, PROPERTY_HINT_MULTILINE_TEXT, 7 },
		{ "Focus", Variant::NIL, PROPERTY_HINT_NONE, PROPERTY_USAGE_GROUP },
		{ "focus_neighbour_left", Variant::NODE_PATH, PROPERTY_HINT_NODE_PATH_VALID_TYPES, 7 }, { "focus_neighbour_top", Variant::NODE_PATH, PROPERTY_HINT_NODE_PATH_VALID_TYPES, 7 },
		{ "focus_neighbour_right", Variant::NODE_PATH, PROPERTY_HINT_NODE_PATH_VALID_TYPES, 7 }, { "focus_neighbour_bottom", Variant::NODE_PATH, PROPERTY_HINT_NODE_PATH_VALID_TYPES, 7 },
		{ "focus_next", Variant::NODE_PATH, PROPERTY_HINT_NODE_PATH_VALID_TYPES, 7 }, { "focus_previous", Variant::NODE_PATH, PROPERTY_HINT_NODE_PATH_VALID_TYPES, 7 },
		{ "focus_mode", Variant::INT, PROPERTY_HINT_ENUM, 7 },
		{ "Mouse", Variant::NIL, PROPERTY_HINT_NONE, PROPERTY_USAGE_GROUP },
		{ "mouse_filter", Variant::INT, PROPERTY_HINT_ENUM, 7 }, { "mouse_default_cursor_shape", Variant::INT, PROPERTY_HINT_ENUM, 7 },
		{ "Size Flags", Variant::NIL, PROPERTY_HINT_NONE, PROPERTY_USAGE_GROUP },
		{ "size_flags_horizontal", Variant::INT, PROPERTY_HINT_FLAGS, 7 }, { "size_flags_vertical", Variant::INT, PROPERTY_HINT_FLAGS, 7 },
		{ "size_flags_stretch_ratio", Variant::REAL, PROPERTY_HINT_RANGE, 7 },
		{ "Theme", Variant::NIL, PROPERTY_HINT_NONE, PROPERTY_USAGE_GROUP },
		{ "theme", Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, 7 },
		{ "", Variant::NIL, PROPERTY_HINT_NONE, PROPERTY_USAGE_GROUP },
	};
	// The loop indexes the table by list position, so a longer list would read past its end.
	ASSERT_EQ(list.size(), int(std::size(expected)));
	int i = 0;
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next(), i++) {
		const PropertyInfo &p = E->get();
		// The position is printed here because the name itself may be what is wrong; the other
		// checks print the expected name.
		EXPECT_EQ(String(p.name), expected[i].name) << i;
		EXPECT_EQ(p.type, expected[i].type) << expected[i].name;
		EXPECT_EQ(p.hint, expected[i].hint) << expected[i].name;
		// The usage is compared as a whole number, so a single flag gained or lost fails.
		EXPECT_EQ(p.usage, expected[i].usage) << expected[i].name;
	}
	// The indexed ones reach their setter with the index first.
	Control *c = add<Control>(root());
	c->set("margin_right", 12);
	EXPECT_EQ(c->get_margin(MARGIN_RIGHT), 12);
	// The path is kept as given: no node called x is made here.
	c->set("focus_neighbour_bottom", NodePath("../x"));
	EXPECT_EQ(c->get_focus_neighbour(MARGIN_BOTTOM), NodePath("../x"));
	// The property is in degrees and the getter in radians, so 90 comes back as half of pi. The
	// cast rounds the expected value to float, since EXPECT_EQ compares exactly.
	c->set("rect_rotation", 90);
	EXPECT_EQ(c->get_rotation(), float(Math_PI / 2));
}

TEST_F(GuiRegistrationTest, ControlConstantsAndSignals) {
	List<String> constants;
	ClassDB::get_integer_constant_list("Control", &constants, true);
	// Only the number of constants is checked for the full list; the values are sampled below.
	EXPECT_EQ(constants.size(), 62);
	struct Constant {
		const char *name;
		int value;
	};
	// Properties such as mouse_filter and size_flags_horizontal are integers, so a renumbered
	// constant would change what a saved number means. In an enum numbered in sequence, a new
	// shape placed before CURSOR_HELP would move it from 16 to 17. No expected value is 0, so a
	// lookup that answers 0 can't pass.
	const Constant values[] = { { "FOCUS_ALL", 2 }, { "NOTIFICATION_SCROLL_END", 48 }, { "CURSOR_HELP", 16 }, { "PRESET_WIDE", 15 }, { "PRESET_MODE_KEEP_SIZE", 3 }, { "SIZE_EXPAND_FILL", 3 }, { "SIZE_SHRINK_END", 8 }, { "MOUSE_FILTER_IGNORE", 2 }, { "GROW_DIRECTION_BOTH", 2 }, { "ANCHOR_END", 1 } };
	for (const Constant &k : values) {
		EXPECT_EQ(ClassDB::get_integer_constant("Control", k.name), k.value) << k.name;
	}
	EXPECT_EQ(ClassDB::get_integer_constant("Container", "NOTIFICATION_SORT_CHILDREN"), 50);
	EXPECT_EQ(ClassDB::get_integer_constant("BoxContainer", "ALIGN_END"), 2);
	EXPECT_EQ(ClassDB::get_integer_constant("SplitContainer", "DRAGGER_HIDDEN_COLLAPSED"), 2);
	List<MethodInfo> signals;
	ClassDB::get_signal_list("Control", &signals, true);
	// The name minimum_size_changed is also among the methods, but signals are listed separately.
	// The parentheses around the set are needed because the macro would otherwise split its
	// argument at the commas inside the braces.
	EXPECT_EQ(names_of(signals), (std::set<std::string>{ "resized", "gui_input", "mouse_entered", "mouse_exited", "focus_entered", "focus_exited", "size_flags_changed", "minimum_size_changed", "modal_closed" }));
}

} // namespace QV_TEST_UNIT
