// Fonts whose numbers are the extremes a BMFont file or a saved font gives
// (heights, ascents, advances and kernings at and past int's range, infinite
// and not a number), kept as they are given: text clipped by the font's own
// drawing stops where its glyphs pass the clip, and the controls that
// measure and draw text with them keep their whole-pixel arithmetic in range
// (the sanitizers stop the test at a signed overflow).

#include "core/io/resource_loader.h"
#include "scene/gui/button.h"
#include "scene/gui/check_box.h"
#include "scene/gui/dialogs.h"
#include "scene/gui/item_list.h"
#include "scene/gui/line_edit.h"
#include "scene/gui/link_button.h"
#include "scene/gui/option_button.h"
#include "scene/gui/popup_menu.h"
#include "scene/gui/rich_text_label.h"
#include "scene/gui/tab_container.h"
#include "scene/gui/tabs.h"
#include "scene/gui/text_edit.h"
#include "scene/gui/tree.h"
#include "scene/resources/font.h"
#include "scene/resources/theme.h"
#include "tests/scene/gui/action_input.h"
#include "tests/scene/gui/gui_fixture.h"
#include "tests/support/temp_dir.h"

namespace QV_TEST_UNIT {

namespace {

// Each font as a file: a ".fnt" text or a saved ".tres" font. 'a' and ' '
// are the glyphs.
struct FontFile {
	const char *name;
	const char *text;
};

const FontFile FONTS[] = {
	{ "huge.fnt", "common lineHeight=2147483647 base=2147483647\n"
				  "char id=97 width=2147483647 height=2147483647 xoffset=-2147483647 yoffset=2147483647 xadvance=2147483647\n"
				  "char id=32 xadvance=2147483647\n" },
	{ "low.fnt", "common lineHeight=-2147483648 base=-2147483648\n"
				 "char id=97 x=-2147483648 width=-2147483648 height=-2147483648 xoffset=-2147483648 yoffset=-2147483648 xadvance=-2147483648\n"
				 "char id=32 xadvance=-2147483648\n"
				 "kerning first=97 second=97 amount=-2147483648\n" },
	{ "kerned.fnt", "common lineHeight=2147483647 base=-2147483648\n"
					"char id=97 width=2147483647 xadvance=2147483647\n"
					"char id=32 xadvance=2147483647\n"
					"kerning first=97 second=97 amount=2147483647\n"
					"kerning first=97 second=32 amount=2147483647\n" },
	{ "largest.tres", "[qv_resource type=\"BitmapFont\" format=2]\n\n[resource]\n"
					  "chars = PoolIntArray( 97, 0, 0, 0, 2147483647, 2147483647, 0, 0, 2147483647, 32, -1, 0, 0, 0, 0, 0, 0, 2147483647 )\n"
					  "kernings = PoolIntArray( 97, 97, -2147483648, 97, 32, -2147483648 )\n"
					  "height = 3.40282e+38\nascent = -3.40282e+38\n" },
	{ "infinite.tres", "[qv_resource type=\"BitmapFont\" format=2]\n\n[resource]\n"
					   "chars = PoolIntArray( 97, 0, 0, 0, 4, 4, 0, 0, 4, 32, -1, 0, 0, 0, 0, 0, 0, 4 )\n"
					   "height = inf\nascent = -inf\n" },
	{ "nan.tres", "[qv_resource type=\"BitmapFont\" format=2]\n\n[resource]\n"
				  "chars = PoolIntArray( 97, 0, 0, 0, 4, 4, 0, 0, 4, 32, -1, 0, 0, 0, 0, 0, 0, 4 )\n"
				  "height = nan\nascent = nan\n" },
};

class FontExtremeNumbersTest : public GuiFixture {
protected:
	TempDir dir;
	ActionInput input; // the mouse position the tabs' hover reads

	Ref<BitmapFont> load(const FontFile &p_file) {
		dir.write(p_file.name, p_file.text);
		const Ref<BitmapFont> font = ResourceLoader::load(dir.str(p_file.name), "", true);
		if (font.is_valid()) {
			font->add_texture(texture(1, 1)); // the glyphs' page: each one drawn is a command
		}
		return font;
	}
};

} // namespace

// A glyph whose advance alone passes the clip is not drawn, nor anything
// after it, however far past int's range the advance is.
TEST_F(FontExtremeNumbersTest, ClippedTextStopsAtAGlyphPastTheClip) {
	const FontFile *huge = &FONTS[0];
	const Ref<BitmapFont> font = load(*huge);
	ASSERT_TRUE(font.is_valid());
	Ref<BitmapFont> fallback_user;
	fallback_user.instance();
	fallback_user->set_fallback(font); // every glyph is the fallback's
	Control *c = placed<Control>(root(), Rect2(0, 0, 100, 40));
	frame();
	struct Case {
		const Font *font;
		const char *text;
	};
	const Case cases[] = {
		{ font.ptr(), "a" }, // the font's own run
		{ font.ptr(), " a" },
		{ fallback_user.ptr(), "a" }, // glyphs the fallback answers
	};
	for (const Case &k : cases) {
		RID ci = c->get_canvas_item();
		// The run of the font itself, and the one a font without its own
		// runs makes glyph by glyph.
		int drawn = -1;
		EXPECT_EQ(k.font->draw_run(ci, Point2(0, 10), String(k.text).c_str(), String(k.text).length(), Color(1, 1, 1), false, 100, &drawn), 0) << k.text;
		EXPECT_EQ(drawn, 0) << k.text;
		drawn = -1;
		EXPECT_EQ(k.font->Font::draw_run(ci, Point2(0, 10), String(k.text).c_str(), String(k.text).length(), Color(1, 1, 1), false, 100, &drawn), 0) << k.text;
		EXPECT_EQ(drawn, 0) << k.text;
		k.font->draw(ci, Point2(0, 10), k.text, Color(1, 1, 1), 100);
		k.font->draw_halign(ci, Point2(0, 10), HALIGN_CENTER, 100, k.text);
		frame();
		EXPECT_EQ(command_count(c), 0) << k.text;
	}
}

// Every control that measures or draws text, laid out and drawn in each font.
TEST_F(FontExtremeNumbersTest, ControlsMeasureAndDrawInRange) {
	for (const FontFile &f : FONTS) {
		SCOPED_TRACE(f.name);
		const Ref<BitmapFont> font = load(f);
		ASSERT_TRUE(font.is_valid());
		Ref<Theme> theme;
		theme.instance();
		theme->set_default_theme_font(font);
		Control *parent = placed<Control>(root(), Rect2(0, 0, 300, 200));
		parent->set_theme(theme);

		placed<Button>(parent, Rect2(0, 0, 100, 30))->set_text("aa a");
		Button *clipped = placed<Button>(parent, Rect2(0, 0, 100, 30));
		clipped->set_text("aa a");
		clipped->set_clip_text(true);
		placed<CheckBox>(parent, Rect2(0, 0, 100, 30))->set_text("a a");
		placed<LinkButton>(parent, Rect2(0, 0, 100, 30))->set_text("aa a");
		OptionButton *option = placed<OptionButton>(parent, Rect2(0, 0, 100, 30));
		option->add_item("aa");
		option->add_item("a a");
		LineEdit *line = placed<LineEdit>(parent, Rect2(0, 0, 100, 30));
		line->set_text("aa a\taa");
		line->set_placeholder("a");
		RichTextLabel *rich = placed<RichTextLabel>(parent, Rect2(0, 0, 100, 60));
		rich->set_use_bbcode(true);
		rich->set_bbcode("aa [u]a[/u] a\n[center]aa a[/center]\n[table=2][cell]a[/cell][cell]aa[/cell][/table]");
		TextEdit *edit = placed<TextEdit>(parent, Rect2(0, 0, 100, 60));
		edit->set_text("aa a\n\taa a\na");
		edit->set_show_line_numbers(true);
		edit->set_wrap_enabled(true);
		edit->cursor_set_line(1);
		edit->cursor_set_column(2);
		ItemList *list = placed<ItemList>(parent, Rect2(0, 0, 100, 60));
		list->add_item("aa a");
		list->add_item("a");
		list->set_max_columns(2);
		Tree *tree = placed<Tree>(parent, Rect2(0, 0, 100, 60));
		tree->set_column_titles_visible(true);
		tree->set_column_title(0, "aa");
		TreeItem *top = tree->create_item();
		top->set_text(0, "aa a");
		TreeItem *child = tree->create_item(top);
		child->set_cell_mode(0, TreeItem::CELL_MODE_RANGE);
		child->set_range(0, 3);
		tree->get_item_height(top);
		Tabs *tabs = placed<Tabs>(parent, Rect2(0, 0, 100, 30));
		tabs->add_tab("aa a");
		tabs->add_tab("a");
		tabs->get_tab_width(0);
		TabContainer *tab_container = placed<TabContainer>(parent, Rect2(0, 0, 100, 60));
		placed<Control>(tab_container, Rect2(0, 0, 10, 10), "aa a");
		placed<Control>(tab_container, Rect2(0, 0, 10, 10), "a");
		WindowDialog *dialog = placed<WindowDialog>(parent, Rect2(0, 0, 100, 60));
		dialog->set_title("aa a");
		dialog->show();
		PopupMenu *menu = placed<PopupMenu>(parent, Rect2(0, 0, 100, 60));
		menu->add_item("aa a", 1, KEY_A);
		menu->add_separator("a");
		menu->add_check_item("a");
		menu->show();
		flush();
		for (int i = 0; i < parent->get_child_count(); i++) {
			Control *child_control = Object::cast_to<Control>(parent->get_child(i));
			child_control->get_combined_minimum_size();
			child_control->update();
		}
		frame();
		frame();
		memdelete(parent);
	}
}

} // namespace QV_TEST_UNIT
