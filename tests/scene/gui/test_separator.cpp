// Separators: the room they ask for across the line, and the line box
// centred across the control by integer halving (overflowing both sides
// when thicker than the control).

#include "core/object/class_db.h"
#include "scene/gui/separator.h"
#include "tests/scene/gui/gui_fixture.h"

namespace QV_TEST_UNIT {

namespace {

class SeparatorTest : public GuiFixture {};

} // namespace

TEST_F(SeparatorTest, TheSeparationIsTheRoomAcrossTheLine) {
	struct Case {
		const char *name;
		Size2 minimum;
	};
	const Case cases[] = { { "HSeparator", Size2(3, 4) }, { "VSeparator", Size2(4, 3) } };
	for (const Case &c : cases) {
		Control *s = Object::cast_to<Control>(ClassDB::instance(c.name));
		ASSERT_NE(s, nullptr) << c.name;
		EXPECT_EQ(String(ClassDB::get_parent_class(c.name)), "Separator");
		s->add_constant_override("separation", 4);
		EXPECT_EQ(s->get_minimum_size(), c.minimum) << c.name;
		memdelete(s);
	}
	errors.clear();
	EXPECT_EQ(ClassDB::instance("Separator"), nullptr);
	EXPECT_EQ(String(ClassDB::get_parent_class("Separator")), "Control");
}

TEST_F(SeparatorTest, TheLineIsCentredAcrossAndSpansTheLength) {
	struct Case {
		bool vertical;
		Size2 size;
		Size2 box_min; // the style's margins summed; its centre adds 1 across
		Rect2 line;
	};
	const Case cases[] = {
		{ false, Size2(200, 10), Size2(0, 1), Rect2(0, 4, 200, 2) },
		{ false, Size2(200, 9), Size2(0, 1), Rect2(0, 3, 200, 2) }, // 7 halved toward zero
		{ false, Size2(200, 3), Size2(0, 5), Rect2(0, -1, 200, 6) }, // thicker: -1.5 toward zero
		{ false, Size2(200.9, 9.9), Size2(0, 1), Rect2(0, 3, 200, 2) }, // the size truncated first
		{ true, Size2(10, 50), Size2(1, 0), Rect2(4, 0, 2, 50) },
		{ true, Size2(9, 50), Size2(2, 7), Rect2(3, 0, 3, 50) }, // (9 - 3) / 2; the length is not the box's
	};
	for (const Case &c : cases) {
		Separator *s = c.vertical ? static_cast<Separator *>(placed<VSeparator>(root(), Rect2(Point2(), c.size))) : placed<HSeparator>(root(), Rect2(Point2(), c.size));
		Ref<RecordingBox> box = RecordingBox::make(c.box_min.x, c.box_min.y, 0, 0, c.vertical ? Size2(1, 0) : Size2(0, 1));
		s->add_style_override("separator", box);
		frame();
		EXPECT_EQ(box->drawn, std::vector<Rect2>{ c.line }) << "case " << (&c - cases);
		memdelete(s);
	}
}

} // namespace QV_TEST_UNIT
