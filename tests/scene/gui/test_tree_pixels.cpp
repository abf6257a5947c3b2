// Tree rows drawn for real (Xvfb + llvmpipe): the selected row's box and a
// check cell's mark reach the pixels where the layout puts them, and they
// follow a change of selection and of the check.

#include "scene/gui/tree.h"
#include "scene/resources/default_theme.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "tests/scene/2d/pixels_fixture.h"
#include "tests/scene/gui/gui_fixture.h"

namespace QV_TEST_UNIT {

namespace {

const Pixel TREE_BLACK = { 0, 0, 0, 255 };
const Pixel TREE_RED = { 255, 0, 0, 255 };
const Pixel TREE_GREEN = { 0, 255, 0, 255 };
const Pixel TREE_BLUE = { 0, 0, 255, 255 };

class TreePixelsTest : public PixelsFixture {
protected:
	Tree *t = nullptr;

	// A theme drawing nothing but the selection (green boxes), the check
	// marks (red on, blue off), 6 x 6 fold arrows and 5-wide glyphs; rows
	// are 16 apart from the top-left corner.
	void SetUp() override {
		PixelsFixture::SetUp();
		if (IsSkipped()) {
			return; // no display
		}
		// The tree's own editors and bars take their look from the default
		// theme, made here in this fixture's server (the teardown clears it).
		make_default_theme(false, Ref<Font>());
		if (!ClassDB::class_exists("RecordingBox")) {
			ClassDB::register_class<RecordingBox>();
		}
		Ref<Theme> theme;
		theme.instance();
		const char *T = "Tree";
		for (const char *name : { "bg", "bg_focus", "cursor", "cursor_unfocused", "button_pressed", "title_button_normal", "custom_button" }) {
			theme->set_stylebox(name, T, RecordingBox::make(0, 0, 0, 0));
		}
		Ref<StyleBoxFlat> green;
		green.instance();
		green->set_bg_color(Color(0, 1, 0));
		green->set_anti_aliased(false);
		theme->set_stylebox("selected", T, green);
		theme->set_stylebox("selected_focus", T, green);
		Ref<BitmapFont> f;
		f.instance();
		f->set_height(12);
		f->set_ascent(10);
		f->add_texture(texture(8, 16));
		for (CharType c = 32; c < 127; c++) {
			f->add_char(c, 0, Rect2(0, 0, 5, 12), Vector2(), 5);
		}
		theme->set_font("font", T, f);
		theme->set_font("title_button_font", T, f);
		theme->set_icon("checked", T, texture(8, 8, Color(1, 0, 0)));
		theme->set_icon("unchecked", T, texture(8, 8, Color(0, 0, 1)));
		theme->set_icon("arrow", T, texture(6, 6));
		theme->set_icon("arrow_collapsed", T, texture(6, 6));
		theme->set_constant("vseparation", T, 2);
		theme->set_constant("hseparation", T, 4);
		theme->set_constant("item_margin", T, 10);
		theme->set_constant("draw_guides", T, 0);
		theme->set_constant("draw_relationship_lines", T, 0);
		t = memnew(Tree);
		t->set_theme(theme);
		t->set_size(Size2(64, 64));
		root()->add_child(t);
	}
	void settle() {
		for (int i = 0; i < 3; i++) {
			frame();
		}
		render();
	}
};

} // namespace

TEST_F(TreePixelsTest, TheSelectedRowAndACheckedCellReachThePixels) {
	TreeItem *r = t->create_item();
	r->set_cell_mode(0, TreeItem::CELL_MODE_CHECK);
	r->set_checked(0, true);
	TreeItem *a = t->create_item(r);
	TreeItem *b = t->create_item(r);
	a->select(0);
	settle();
	// The root's mark: after the 10 of fold margin, centred in the first row.
	EXPECT_TRUE(pixel_near(at(12, 7), TREE_RED));
	EXPECT_TRUE(pixel_near(at(17, 11), TREE_RED));
	EXPECT_TRUE(pixel_near(at(19, 7), TREE_BLACK)) << "the mark is 8 wide";
	// A (depth 1) selected: its cell from x 20 over its whole row.
	EXPECT_TRUE(pixel_near(at(40, 17), TREE_GREEN));
	EXPECT_TRUE(pixel_near(at(63, 31), TREE_GREEN));
	EXPECT_TRUE(pixel_near(at(18, 24), TREE_BLACK)) << "the indentation is not selected";
	EXPECT_TRUE(pixel_near(at(40, 40), TREE_BLACK)) << "B is not";

	b->select(0);
	r->set_checked(0, false);
	settle();
	EXPECT_TRUE(pixel_near(at(40, 24), TREE_BLACK));
	EXPECT_TRUE(pixel_near(at(40, 40), TREE_GREEN));
	EXPECT_TRUE(pixel_near(at(12, 7), TREE_BLUE));
}

} // namespace QV_TEST_UNIT
