// Controls' theme lookups (owners handed down the tree, class chains, the
// project's and the built-in default theme) and the viewport's own tooltip
// popup drawn with the theme's box, font, colours and shadow.

#include "core/config/project_settings.h"
#include "scene/2d/node_2d.h"
#include "scene/gui/button.h"
#include "scene/gui/gui_router.h"
#include "scene/gui/label.h"
#include "scene/gui/panel_container.h"
#include "scene/gui/tooltip.h"
#include "scene/resources/theme.h"
#include "tests/scene/gui/gui_fixture.h"

#include <functional>

namespace QV_TEST_UNIT {

namespace {

using Item = RasterizerCanvas::Item;

Ref<Theme> theme_with_color(const StringName &p_type, const Color &p_color) {
	Ref<Theme> t;
	t.instance();
	t->set_color("font_color", p_type, p_color);
	return t;
}

Ref<StyleBoxFlat> flat_box(const Color &p_bg, float p_l, float p_t, float p_r, float p_b) {
	Ref<StyleBoxFlat> box;
	box.instance();
	box->set_bg_color(p_bg);
	box->set_anti_aliased(false); // no fringe: the box covers exactly its rect
	const float margins[4] = { p_l, p_t, p_r, p_b };
	for (int m = 0; m < 4; m++) {
		box->set_default_margin(Margin(m), margins[m]);
	}
	return box;
}

// A control whose tooltips are its own popups, each answering its text.
class CustomTipControl : public Control {
	QVCLASS(CustomTipControl, Control);

public:
	class Tip : public Control {
		QVCLASS(Tip, Control);

	protected:
		static void _bind_methods() { ClassDB::bind_method("get_tooltip_text", &Tip::get_tooltip_text); }

	public:
		String text;
		String get_tooltip_text() const { return text; }
	};
	int made = 0;
	// Frees itself while making its popup, as a script's maker may.
	bool free_self = false;
	Control *make_custom_tooltip(const String &p_text) const override {
		if (free_self) {
			memdelete(const_cast<CustomTipControl *>(this));
			Tip *orphan = memnew(Tip);
			orphan->text = p_text;
			return orphan;
		}
		Tip *tip = memnew(Tip);
		tip->text = p_text;
		tip->set_custom_minimum_size(Size2(30, 20));
		const_cast<CustomTipControl *>(this)->made++;
		return tip;
	}
};

const Color RED(1, 0, 0, 1);
const Color GREEN(0, 1, 0, 1);
const Color BLUE(0, 0, 1, 1);
const Color WHITE(1, 1, 1, 1);

class GuiThemeTest : public GuiFixture {
protected:
	void SetUp() override {
		GuiFixture::SetUp();
		register_classes<CustomTipControl, CustomTipControl::Tip>();
	}
	void TearDown() override {
		Theme::set_project_default(Ref<Theme>());
		Theme::set_default_font(Ref<Font>());
		GuiFixture::TearDown();
	}
	// 'A' advances 5 and 'B' 6, pulled 1 closer after 'A' (a kerning
	// amount is taken off the advance): "AB" is 10 by 8.
	Ref<BitmapFont> font() {
		Ref<BitmapFont> f;
		f.instance();
		f->set_height(8);
		f->set_ascent(6);
		f->add_texture(texture(16, 8));
		f->add_char('A', 0, Rect2(0, 0, 4, 8), Vector2(), 5);
		f->add_char('B', 0, Rect2(4, 0, 4, 8), Vector2(), 6);
		f->add_kerning_pair('A', 'B', 1);
		return f;
	}
	// Rests the pointer over p_control until its tooltip shows.
	Control *show_tooltip_at(const Vector2 &p_pos) {
		motion(p_pos);
		frame(0.6f);
		return gui()->get_tooltip_popup();
	}
};

} // namespace

TEST_F(GuiThemeTest, OwnersAreHandedDownAndSearchedAlongTheClassChain) {
	PanelContainer *outer = add<PanelContainer>(root());
	Control *middle = add<Control>(outer);
	Node2D *between = add<Node2D>(middle);
	Label *label = add<Label>(between);
	Node *plain = add<Node>(middle);
	Label *cut_off = add<Label>(plain);

	outer->set_theme(theme_with_color("Label", RED));
	// Through a plain control and a 2D node; not through a plain node.
	EXPECT_EQ(label->get_theme_owner(), outer);
	EXPECT_EQ(label->get_color("font_color"), RED);
	EXPECT_EQ(cut_off->get_theme_owner(), nullptr);
	EXPECT_EQ(cut_off->get_color("font_color"), WHITE); // the default theme's

	// A nearer theme shadows the outer one; what it lacks the outer gives.
	Ref<Theme> inner = theme_with_color("Label", GREEN);
	inner->set_constant("lines", "Label", 3);
	outer->get_theme()->set_constant("spacing", "Label", 7);
	middle->set_theme(inner);
	EXPECT_EQ(label->get_theme_owner(), middle);
	EXPECT_EQ(label->get_color("font_color"), GREEN);
	EXPECT_EQ(label->get_constant("lines"), 3);
	EXPECT_EQ(label->get_constant("spacing"), 7);
	EXPECT_TRUE(label->has_constant("spacing"));
	EXPECT_FALSE(label->has_constant("nothing"));

	// An entry for a base class answers through the class chain; an
	// explicit type that is no class finds only its own entries.
	inner->set_color("base_only", "Control", BLUE);
	EXPECT_EQ(label->get_color("base_only"), BLUE);
	EXPECT_EQ(label->get_color("base_only", "NoSuchType"), Color(0, 0, 0, 1));

	// Clearing a theme hands the subtree back to the parent's owner.
	middle->set_theme(Ref<Theme>());
	EXPECT_EQ(label->get_theme_owner(), outer);
	EXPECT_EQ(label->get_color("font_color"), RED);

	// A control added later under a themed one takes its owner; one taken
	// away loses it.
	Label *late = add<Label>(middle);
	EXPECT_EQ(late->get_theme_owner(), outer);
	middle->remove_child(late);
	EXPECT_EQ(late->get_theme_owner(), nullptr);
	memdelete(late);

	// Moved out under a 2D node, the label keeps its owner (no control
	// child left); once that owner is freed it reads as none, not freed memory.
	middle->remove_child(between);
	root()->add_child(between);
	EXPECT_EQ(label->get_theme_owner(), outer);
	memdelete(outer);
	EXPECT_EQ(label->get_theme_owner(), nullptr);
	EXPECT_EQ(label->get_color("font_color"), WHITE);
}

TEST_F(GuiThemeTest, DefaultThemesAndFontsAnswerLast) {
	Control *owner = add<Control>(root());
	Label *label = add<Label>(owner);
	Ref<Font> f = font();

	// The project's theme answers colours for the type itself.
	Ref<Theme> project = theme_with_color("Label", GREEN);
	project->set_font("font", "Label", f);
	project->set_stylebox("frame", "Control", flat_box(RED, 1, 1, 1, 1));
	Theme::set_project_default(project);
	EXPECT_EQ(label->get_color("font_color"), GREEN);
	// Fonts never come from the project's theme; style boxes only for the
	// type itself (the box for "Control" does not answer a label).
	EXPECT_TRUE(label->has_font("font"));
	EXPECT_NE(label->get_font("font"), f);
	EXPECT_FALSE(label->has_stylebox("frame"));
	// The fallback box: the error image with 2-pixel texture margins.
	ASSERT_TRUE(label->get_stylebox("frame").is_valid());
	EXPECT_EQ(label->get_stylebox("frame")->get_minimum_size(), Size2(4, 4));

	// An owner's theme with a default font ends every font search there.
	Ref<Theme> own;
	own.instance();
	own->set_default_theme_font(f);
	owner->set_theme(own);
	EXPECT_EQ(label->get_font("anything"), f);
	EXPECT_FALSE(label->has_font("anything"));

	// The built-in default theme gives the tooltip's items.
	EXPECT_EQ(label->get_color("font_color_shadow", "TooltipLabel"), Color(0, 0, 0, 0.1));
	EXPECT_EQ(label->get_constant("shadow_offset_x", "TooltipLabel"), 1);
	const Ref<StyleBox> panel = label->get_stylebox("panel", "TooltipPanel");
	ASSERT_TRUE(panel.is_valid());
	EXPECT_EQ(panel->get_offset(), Point2(4, 4));
}

TEST_F(GuiThemeTest, TheTooltipPanelFitsItsLabelInsideTheThemesBox) {
	root()->set_size_override(true, Size2(200, 200));
	ProjectSettings *ps = ProjectSettings::get_singleton();
	const Variant saved_offset = ps->get("display/mouse_cursor/tooltip_position_offset");
	ps->set("display/mouse_cursor/tooltip_position_offset", Vector2(20, 30));

	Ref<Theme> project;
	project.instance();
	project->set_stylebox("panel", "TooltipPanel", flat_box(GREEN, 3, 5, 7, 9));
	project->set_color("font_color", "TooltipLabel", RED);
	project->set_color("font_color_shadow", "TooltipLabel", Color(0, 0, 1, 0.5));
	project->set_constant("shadow_offset_x", "TooltipLabel", 2);
	project->set_constant("shadow_offset_y", "TooltipLabel", 1);
	Theme::set_project_default(project);
	Ref<BitmapFont> f = font();
	Theme::set_default_font(f);

	Control *target = add<Control>(root());
	target->set_size(Size2(200, 200));
	// Fonts skip the project theme: the test font reaches the tooltip's
	// label through its control's theme, over the built-in font.
	Ref<Theme> own;
	own.instance();
	own->set_font("font", "TooltipLabel", f);
	target->set_theme(own);
	target->set_tooltip("AB");
	Control *popup = show_tooltip_at(Vector2(40, 50));
	ASSERT_NE(popup, nullptr);
	ASSERT_EQ(popup->get_child_count(), 1);
	Label *label = Object::cast_to<TooltipLabel>(popup->get_child(0));
	ASSERT_NE(label, nullptr);
	EXPECT_TRUE(Object::cast_to<TooltipPanel>(popup));
	// The popup belongs to the control that shows it: a copy of the control
	// does not carry it along.
	EXPECT_TRUE(popup->is_created_by_parent());
	ASSERT_EQ(target->get_child_count(), 1);
	Node *copy = target->duplicate();
	EXPECT_EQ(copy->get_child_count(), 0);
	memdelete(copy);

	// "AB" is 10 by 8; the box adds 3 + 7 across and 5 + 9 down.
	EXPECT_EQ(popup->get_size(), Size2(20, 22));
	EXPECT_EQ(popup->get_position(), Vector2(60, 80));
	EXPECT_EQ(label->get_position(), Vector2(3, 5));
	EXPECT_EQ(label->get_size(), Size2(10, 8));

	// Near the right and bottom edges the popup is pushed back inside.
	motion(Vector2(0, 0));
	gui()->_gui_dismiss_tooltip();
	popup = show_tooltip_at(Vector2(190, 195));
	ASSERT_NE(popup, nullptr);
	EXPECT_EQ(popup->get_position(), Vector2(180, 178));

	// Drawn: the panel's box over its whole rect, then the label's shadow
	// glyphs (offset by 2, 1) under its glyphs, on the baseline 6 down.
	frame();
	ASSERT_GE(command_count(popup), 1);
	const Item::CommandPolygon *box = command<Item::CommandPolygon>(popup, 0);
	ASSERT_EQ(box->type, Item::Command::TYPE_POLYGON);
	Rect2 covered(box->points[0], Size2());
	for (int i = 1; i < box->points.size(); i++) {
		covered.expand_to(box->points[i]);
	}
	EXPECT_EQ(covered, Rect2(0, 0, 20, 22));
	EXPECT_EQ(box->colors[0], GREEN);
	label = Object::cast_to<TooltipLabel>(popup->get_child(0));
	ASSERT_EQ(command_count(label), 4);
	const Rect2 expected[4] = { Rect2(2, 1, 4, 8), Rect2(6, 1, 4, 8), Rect2(0, 0, 4, 8), Rect2(4, 0, 4, 8) };
	for (int i = 0; i < 4; i++) {
		const Item::CommandRect *glyph = command<Item::CommandRect>(label, i);
		EXPECT_EQ(glyph->rect, expected[i]) << i;
		EXPECT_EQ(glyph->modulate, i < 2 ? Color(0, 0, 1, 0.5) : RED) << i;
	}
	ps->set("display/mouse_cursor/tooltip_position_offset", saved_offset);
}

TEST_F(GuiThemeTest, TheTooltipTakesTheThemeOfTheControlItBelongsTo) {
	Ref<Theme> own;
	own.instance();
	own->set_stylebox("panel", "TooltipPanel", flat_box(BLUE, 1, 1, 1, 1));
	own->set_font("font", "TooltipLabel", font());
	Control *target = add<Control>(root());
	target->set_size(Size2(100, 100));
	target->set_tooltip("AB");
	target->set_theme(own);
	Control *popup = show_tooltip_at(Vector2(10, 10));
	ASSERT_NE(popup, nullptr);
	EXPECT_EQ(popup->get_theme_owner(), target);
	EXPECT_EQ(popup->get_size(), Size2(12, 10));
	EXPECT_EQ(Object::cast_to<Control>(popup->get_child(0))->get_position(), Vector2(1, 1));
}

TEST_F(GuiThemeTest, CustomTooltipsStayWhileTheirTextMatchesAndScaleWithTheControl) {
	root()->set_size_override(true, Size2(200, 200));
	CustomTipControl *target = add<CustomTipControl>(root());
	target->set_size(Size2(100, 100));
	target->set_scale(Vector2(2, 2));
	target->set_tooltip("first");
	Control *popup = show_tooltip_at(Vector2(150, 150));
	ASSERT_NE(popup, nullptr);
	EXPECT_TRUE(Object::cast_to<CustomTipControl::Tip>(popup));
	// Scaled by 2, 30 by 20 counts as 60 by 40 against the right and
	// bottom edges: 160 + 60 passes 200, 160 + 40 just fits.
	EXPECT_EQ(popup->get_scale(), Vector2(2, 2));
	EXPECT_EQ(popup->get_global_transform().get_origin(), Vector2(140, 160));
	EXPECT_EQ(popup->get_size(), Size2(30, 20));

	// The same text: the popup stays and nothing is re-armed.
	motion(Vector2(152, 152));
	EXPECT_EQ(gui()->get_tooltip_popup(), popup);
	EXPECT_LT(gui()->get_tooltip_timer(), 0);
	// Another text: it stays until the countdown shows the replacement.
	target->set_tooltip("second");
	motion(Vector2(154, 154));
	EXPECT_EQ(gui()->get_tooltip_popup(), popup);
	EXPECT_GE(gui()->get_tooltip_timer(), 0);
	frame(0.6f);
	Control *second = gui()->get_tooltip_popup();
	ASSERT_NE(second, nullptr);
	EXPECT_EQ(Object::cast_to<CustomTipControl::Tip>(second)->text, "second");
	EXPECT_EQ(target->made, 2);
}

TEST_F(GuiThemeTest, AControlFreedWhileMakingItsTooltipShowsNothing) {
	CustomTipControl *target = add<CustomTipControl>(root());
	const ObjectID id = target->get_instance_id();
	target->set_size(Size2(100, 100));
	target->set_tooltip("tip");
	target->free_self = true;
	EXPECT_EQ(show_tooltip_at(Vector2(50, 50)), nullptr);
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	// Nothing is left armed or shown.
	frame(0.6f);
	EXPECT_EQ(gui()->get_tooltip_popup(), nullptr);
}

// Controls keep their lookups' answers; each change below must reach the
// next lookup at once, also those that send the control no notice.
TEST_F(GuiThemeTest, KeptAnswersFollowEachChangeAtOnce) {
	Control *outer = add<Control>(root());
	Control *owner = add<Control>(outer);
	Label *label = add<Label>(owner);
	Ref<Theme> far = theme_with_color("Label", RED);
	outer->set_theme(far);
	Ref<Theme> near;
	near.instance();
	owner->set_theme(near);
	struct Step {
		const char *change;
		std::function<void()> apply;
		Color expected;
	};
	const Step steps[] = {
		{ "a colour stored again (no \"changed\")", [&] { far->set_color("font_color", "Label", GREEN); }, GREEN },
		{ "the nearer theme gains the item", [&] { near->set_color("font_color", "Label", BLUE); }, BLUE },
		{ "and loses it", [&] { near->clear_color("font_color", "Label"); }, GREEN },
		{ "an override", [&] { label->add_color_override("font_color", RED); }, RED },
		{ "the override cleared as a property", [&] { label->set("custom_colors/font_color", Variant()); }, GREEN },
		{ "the owner moved out from under the outer one", [&] {
			 outer->remove_child(owner);
			 root()->add_child(owner);
		 },
				WHITE },
		{ "and back", [&] {
			 root()->remove_child(owner);
			 outer->add_child(owner);
		 },
				GREEN },
		{ "the outer theme replaced", [&] { outer->set_theme(theme_with_color("Label", BLUE)); }, BLUE },
	};
	EXPECT_EQ(label->get_color("font_color"), RED);
	for (const Step &s : steps) {
		s.apply();
		EXPECT_EQ(label->get_color("font_color"), s.expected) << s.change;
		EXPECT_TRUE(label->has_color("font_color")) << s.change;
	}
}

TEST_F(GuiThemeTest, EditsOfAThemeReachItsControlsAtTheNextFlush) {
	Control *owner = add<Control>(root());
	ThemeWatch *watch = add<ThemeWatch>(owner);
	Ref<Theme> t;
	t.instance();
	owner->set_theme(t);
	EXPECT_EQ(watch->theme_changes, 1); // handed the new owner
	t->set_color("a", "Label", RED);
	t->set_color("b", "Label", RED);
	EXPECT_EQ(watch->theme_changes, 1);
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(watch->theme_changes, 3); // one deferred call per edit
	// A theme no longer set is no longer listened to.
	owner->set_theme(Ref<Theme>());
	const int after_clear = watch->theme_changes;
	t->set_color("c", "Label", RED);
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(watch->theme_changes, after_clear);
}

// A label and a button keep what their redraws read between redraws; each
// change to where that comes from reaches the next redraw.
TEST_F(GuiThemeTest, RedrawsFollowEachChangeOfTheirThemeItems) {
	Control *outer = add<Control>(root());
	Control *owner = add<Control>(outer);
	Label *label = add<Label>(owner);
	label->set_text("AB");
	Button *button = add<Button>(owner);
	button->set_text("AB");
	Ref<BitmapFont> first = font();
	Ref<BitmapFont> second = font();
	auto page_of = [](const Ref<BitmapFont> &p_font) { return p_font->get_texture(0)->get_rid(); };
	Ref<RecordingBox> normal_box = RecordingBox::make(0, 0, 0, 0);
	Ref<RecordingBox> other_box = RecordingBox::make(0, 0, 0, 0);
	Ref<Theme> t = theme_with_color("Label", RED);
	t->set_default_theme_font(first);
	t->set_color("font_color", "Button", RED);
	t->set_color("font_color_disabled", "Button", BLUE);
	for (const char *mode : { "normal", "disabled", "focus" }) {
		t->set_stylebox(mode, "Button", normal_box);
	}
	owner->set_theme(t);
	Ref<Theme> outer_theme = theme_with_color("Label", WHITE);
	outer_theme->set_color("font_color_disabled", "Button", WHITE);
	outer_theme->set_stylebox("disabled", "Button", other_box);
	outer_theme->set_default_theme_font(second);
	outer->set_theme(outer_theme);
	Control *another = add<Control>(root());
	Ref<Theme> another_theme = theme_with_color("Label", BLUE);
	another_theme->set_color("font_color_disabled", "Button", RED);
	another_theme->set_stylebox("disabled", "Button", normal_box);
	another_theme->set_default_theme_font(first);
	another->set_theme(another_theme);

	// The colour and page of each one's first glyph, and the box drawn last.
	struct Seen {
		Color label_color;
		RID label_page;
		Color button_color;
		RID button_page;
		const RecordingBox *box;
	};
	auto first_glyph = [&](CanvasItem *p_item, Color &r_color, RID &r_page) {
		for (int i = 0; i < command_count(p_item); i++) {
			const Item::CommandRect *r = command<Item::CommandRect>(p_item, i);
			if (r->type == Item::Command::TYPE_RECT) {
				r_color = r->modulate;
				r_page = r->texture;
				return;
			}
		}
	};
	auto redraw = [&]() {
		normal_box->drawn.clear();
		other_box->drawn.clear();
		label->update();
		button->update();
		frame();
		Seen seen = {};
		first_glyph(label, seen.label_color, seen.label_page);
		first_glyph(button, seen.button_color, seen.button_page);
		seen.box = other_box->drawn.size() ? other_box.ptr() : normal_box->drawn.size() ? normal_box.ptr() : nullptr;
		return seen;
	};
	struct Step {
		const char *change;
		std::function<void()> apply;
		Color label_color;
		Ref<BitmapFont> label_font;
		Color button_color;
		Ref<BitmapFont> button_font;
		Ref<RecordingBox> box;
	};
	const Step steps[] = {
		{ "as set up", [] {}, RED, first, RED, first, normal_box },
		{ "a theme colour", [&] { t->set_color("font_color", "Label", GREEN); }, GREEN, first, RED, first, normal_box },
		{ "a colour override", [&] { button->add_color_override("font_color", GREEN); }, GREEN, first, GREEN, first, normal_box },
		{ "the theme's font", [&] { t->set_default_theme_font(second); }, GREEN, second, GREEN, second, normal_box },
		{ "a font override", [&] { label->add_font_override("font", first); }, GREEN, first, GREEN, second, normal_box },
		{ "a box override", [&] { button->add_style_override("normal", other_box); }, GREEN, first, GREEN, second, other_box },
		{ "the draw mode", [&] { button->set_disabled(true); }, GREEN, first, BLUE, second, normal_box },
		{ "the owner's theme gone", [&] { owner->set_theme(Ref<Theme>()); }, WHITE, first, WHITE, second, other_box },
		{ "moved under another owner", [&] {
			 outer->remove_child(owner);
			 another->add_child(owner);
		 },
				BLUE, first, RED, first, normal_box },
	};
	for (const Step &s : steps) {
		s.apply();
		const Seen seen = redraw();
		EXPECT_EQ(seen.label_color, s.label_color) << s.change;
		EXPECT_EQ(seen.label_page, page_of(s.label_font)) << s.change;
		EXPECT_EQ(seen.button_color, s.button_color) << s.change;
		EXPECT_EQ(seen.button_page, page_of(s.button_font)) << s.change;
		EXPECT_EQ(seen.box, s.box.ptr()) << s.change;
	}
}

} // namespace QV_TEST_UNIT
