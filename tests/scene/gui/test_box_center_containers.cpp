// Box and centre containers: whole-pixel sharing with the fractional
// accumulator, the last expanding child taking the remainder, children
// dropped from the sharing when their share is below their minimum, the
// alignment of a row that does not expand, truncated sizes, hidden and
// top-level children, children a handler hides or frees while the box
// places, spacers and labelled margin children; centring by
// the floor of half the spare space, and on the top-left corner.

#include "scene/gui/box_container.h"
#include "scene/gui/center_container.h"
#include "scene/gui/label.h"
#include "scene/gui/margin_container.h"
#include "tests/scene/gui/gui_fixture.h"
#include "tests/support/error_capture.h"

#include <functional>

namespace QV_TEST_UNIT {

namespace {

struct Child {
	float min; // along the axis
	int flags; // along the axis
	float ratio;
};

class BoxCenterTest : public GuiFixture {
protected:
	// A box of p_length along its axis (40 across) with the given children
	// and separation; sorted.
	BoxContainer *box(bool p_vertical, float p_length, int p_separation, std::initializer_list<Child> p_children, BoxContainer::AlignMode p_align = BoxContainer::ALIGN_BEGIN) {
		BoxContainer *b = p_vertical ? static_cast<BoxContainer *>(memnew(VBoxContainer)) : static_cast<BoxContainer *>(memnew(HBoxContainer));
		b->add_constant_override("separation", p_separation);
		b->set_position(Point2());
		b->set_size(p_vertical ? Size2(40, p_length) : Size2(p_length, 40));
		root()->add_child(b);
		for (const Child &c : p_children) {
			Control *ch = add<Control>(b);
			ch->set_custom_minimum_size(p_vertical ? Size2(0, c.min) : Size2(c.min, 0));
			if (p_vertical) {
				ch->set_v_size_flags(c.flags);
			} else {
				ch->set_h_size_flags(c.flags);
			}
			ch->set_stretch_ratio(c.ratio);
		}
		b->set_alignment(p_align);
		flush();
		return b;
	}
	// The [from, to) cells of the laid-out children along the axis.
	static std::vector<std::pair<float, float>> cells(BoxContainer *p_box, bool p_vertical) {
		std::vector<std::pair<float, float>> out;
		for (int i = 0; i < p_box->get_child_count(); i++) {
			const Control *c = Object::cast_to<Control>(p_box->get_child(i));
			if (c && c->is_visible_in_tree() && !c->is_set_as_toplevel()) {
				const int axis = p_vertical ? 1 : 0;
				out.push_back({ c->get_position()[axis], c->get_position()[axis] + c->get_size()[axis] });
			}
		}
		return out;
	}
};

// Runs on_resized the first time the box resizes it (the handler is
// then dropped).
class ResizeHook : public Control {
	QVCLASS(ResizeHook, Control);

public:
	std::function<void()> on_resized;
	void _notification(int p_what) {
		if (p_what == NOTIFICATION_RESIZED && on_resized) {
			const std::function<void()> run = on_resized;
			on_resized = nullptr;
			run();
		}
	}
};

// Runs on_measured the first time its own minimum size is asked (the
// handler is then dropped), as a script's "_get_minimum_size" may.
class MeasureHook : public Control {
	QVCLASS(MeasureHook, Control);

public:
	std::function<void()> on_measured;
	Size2 get_minimum_size() const override {
		if (on_measured) {
			const std::function<void()> run = on_measured;
			const_cast<MeasureHook *>(this)->on_measured = nullptr;
			run();
		}
		return Size2();
	}
};

const int E = Control::SIZE_EXPAND_FILL;
const int F = Control::SIZE_FILL;

} // namespace

TEST_F(BoxCenterTest, BoxesShareTheSpareLengthInWholePixels) {
	struct Case {
		const char *what;
		float length;
		int separation;
		std::vector<Child> children;
		BoxContainer::AlignMode align;
		std::vector<std::pair<float, float>> cells;
	};
	const Case cases[] = {
		{ "fractions carried", 101, 0, { { 0, E, 1 }, { 0, E, 1 } }, BoxContainer::ALIGN_BEGIN, { { 0, 50 }, { 50, 101 } } },
		{ "last takes the rest", 100, 0, { { 0, E, 1 }, { 0, E, 1 }, { 0, E, 1 } }, BoxContainer::ALIGN_BEGIN, { { 0, 33 }, { 33, 66 }, { 66, 100 } } },
		{ "share below the minimum", 100, 0, { { 80, E, 1 }, { 0, E, 1 } }, BoxContainer::ALIGN_BEGIN, { { 0, 80 }, { 80, 100 } } },
		{ "ratios", 100, 0, { { 0, E, 1 }, { 0, E, 3 } }, BoxContainer::ALIGN_BEGIN, { { 0, 25 }, { 25, 100 } } },
		{ "separation", 100, 10, { { 0, E, 1 }, { 20, F, 1 }, { 0, E, 1 } }, BoxContainer::ALIGN_BEGIN, { { 0, 30 }, { 40, 60 }, { 70, 100 } } },
		{ "begin", 100, 4, { { 10, F, 1 }, { 10, F, 1 }, { 10, F, 1 } }, BoxContainer::ALIGN_BEGIN, { { 0, 10 }, { 14, 24 }, { 28, 38 } } },
		{ "center", 100, 4, { { 10, F, 1 }, { 10, F, 1 }, { 10, F, 1 } }, BoxContainer::ALIGN_CENTER, { { 31, 41 }, { 45, 55 }, { 59, 69 } } },
		{ "end", 100, 4, { { 10, F, 1 }, { 10, F, 1 }, { 10, F, 1 } }, BoxContainer::ALIGN_END, { { 62, 72 }, { 76, 86 }, { 90, 100 } } },
		{ "center, odd spare", 99, 4, { { 10, F, 1 }, { 10, F, 1 }, { 10, F, 1 } }, BoxContainer::ALIGN_CENTER, { { 30, 40 }, { 44, 54 }, { 58, 68 } } },
		{ "any other alignment starts", 100, 0, { { 10, F, 1 } }, BoxContainer::AlignMode(7), { { 0, 10 } } },
		// Ratios adding up to 0: no sharing, the alignment applies, yet the
		// last expanding child still ends at the box's end.
		{ "ratio 0", 100, 0, { { 10, F, 1 }, { 10, E, 0 } }, BoxContainer::ALIGN_BEGIN, { { 0, 10 }, { 10, 100 } } },
		{ "ratio 0, centred", 100, 0, { { 10, E, 0 }, { 10, F, 1 } }, BoxContainer::ALIGN_CENTER, { { 40, 50 }, { 50, 60 } } },
		{ "too small", 30, 5, { { 20, F, 1 }, { 20, E, 1 } }, BoxContainer::ALIGN_END, { { 0, 20 }, { 25, 45 } } },
		{ "truncated", 99.7f, 0, { { 10.9f, F, 1 }, { 0, E, 1 } }, BoxContainer::ALIGN_BEGIN, { { 0, 10.9f }, { 10, 99 } } },
	};
	for (bool vertical : { false, true }) {
		for (const Case &c : cases) {
			BoxContainer *b = box(vertical, c.length, c.separation, {}, c.align);
			for (const Child &ch : c.children) {
				Control *n = add<Control>(b);
				n->set_custom_minimum_size(vertical ? Size2(0, ch.min) : Size2(ch.min, 0));
				if (vertical) {
					n->set_v_size_flags(ch.flags);
				} else {
					n->set_h_size_flags(ch.flags);
				}
				n->set_stretch_ratio(ch.ratio);
			}
			flush();
			EXPECT_EQ(cells(b, vertical), c.cells) << c.what << (vertical ? " (vertical)" : "");
			// Every cell spans the whole box across the axis.
			const Control *first = Object::cast_to<Control>(b->get_child(0));
			EXPECT_EQ(first->get_size()[vertical ? 0 : 1], 40) << c.what;
			memdelete(b);
		}
	}
}

// The separation a sort reads is the theme's as it stands: each change to
// the box's theme, to that theme's constant or to the override shows in
// the next sort.
// A separation is any int a script overrides: over a few children the
// lengths add up past what an int holds, and the cells still lie where the
// sums put them.
TEST_F(BoxCenterTest, SeparationsBeyondAnIntSumStillAddUp) {
	BoxContainer *b = box(false, 100, INT32_MAX, { { 10, Control::SIZE_FILL, 1 }, { 10, Control::SIZE_FILL, 1 }, { 10, Control::SIZE_FILL, 1 } });
	EXPECT_EQ(b->get_minimum_size().x, float(30 + int64_t(INT32_MAX) * 2));
	const float second = float(10 + int64_t(INT32_MAX));
	const float third = float(20 + int64_t(INT32_MAX) * 2);
	EXPECT_EQ(cells(b, false), (std::vector<std::pair<float, float>>{ { 0, 10 }, { second, second + 10 }, { third, third + 10 } }));
}

TEST_F(BoxCenterTest, TheNextSortReadsTheChangedSeparation) {
	struct Case {
		const char *what;
		void (*change)(BoxContainer *, const Ref<Theme> &);
		int separation; // after the change; -1: the default theme's
	};
	const Case cases[] = {
		{ "theme constant", [](BoxContainer *, const Ref<Theme> &t) { t->set_constant("separation", "HBoxContainer", 9); }, 9 },
		{ "theme constant cleared", [](BoxContainer *, const Ref<Theme> &t) { t->clear_constant("separation", "HBoxContainer"); }, -1 },
		{ "other theme", [](BoxContainer *b, const Ref<Theme> &) {
			 Ref<Theme> other;
			 other.instance();
			 other->set_constant("separation", "HBoxContainer", 11);
			 b->set_theme(other);
		 },
				11 },
		{ "override", [](BoxContainer *b, const Ref<Theme> &) { b->add_constant_override("separation", 7); }, 7 },
	};
	// The default theme's separation, for the case that clears the theme's.
	HBoxContainer *plain = add<HBoxContainer>(root());
	const int default_separation = plain->get_constant("separation");
	memdelete(plain);
	for (const Case &c : cases) {
		Ref<Theme> theme;
		theme.instance();
		theme->set_constant("separation", "HBoxContainer", 3);
		HBoxContainer *b = memnew(HBoxContainer);
		b->set_theme(theme);
		b->set_size(Size2(100, 40));
		root()->add_child(b);
		for (int i = 0; i < 2; i++) {
			add<Control>(b)->set_custom_minimum_size(Size2(10, 0));
		}
		flush();
		ASSERT_EQ(cells(b, false)[1].first, 13) << c.what;
		c.change(b, theme);
		b->queue_sort();
		flush();
		const float expected = 10 + (c.separation < 0 ? default_separation : c.separation);
		EXPECT_EQ(cells(b, false)[1].first, expected) << c.what;
		EXPECT_EQ(b->get_minimum_size().x, expected + 10) << c.what;
		memdelete(b);
	}
}

TEST_F(BoxCenterTest, HiddenAndTopLevelChildrenTakeNoSpace) {
	BoxContainer *b = box(false, 100, 5, { { 10, F, 1 }, { 10, F, 1 }, { 10, F, 1 } });
	Control *hidden = Object::cast_to<Control>(b->get_child(1));
	hidden->hide();
	Control *top = Object::cast_to<Control>(b->get_child(2));
	top->set_as_toplevel(true);
	top->set_position(Vector2(77, 3));
	flush();
	EXPECT_EQ(cells(b, false), (std::vector<std::pair<float, float>>{ { 0, 10 } }));
	EXPECT_EQ(top->get_position(), Vector2(77, 3));
	EXPECT_EQ(b->get_minimum_size(), Size2(10, 0));
	// Outside the tree the minimum counts the own visible flags; a layout
	// there places nothing.
	root()->remove_child(b);
	hidden->show();
	EXPECT_EQ(b->get_minimum_size(), Size2(25, 0));
	memdelete(b);
	BoxContainer *v = box(true, 100, 3, { { 10.9f, F, 1 }, { 20, F, 1 } });
	Object::cast_to<Control>(v->get_child(0))->set_custom_minimum_size(Size2(7.5f, 10.9f));
	EXPECT_EQ(v->get_minimum_size(), Size2(7, 33));
}

TEST_F(BoxCenterTest, AChildHiddenOrFreedWhileTheBoxPlacesLeavesTheRestTheirOwnCells) {
	register_classes<ResizeHook>();
	struct Case {
		const char *what;
		void (*drop)(Control *);
	};
	const Case cases[] = {
		{ "hidden", [](Control *c) { c->hide(); } },
		{ "freed", [](Control *c) { memdelete(c); } },
	};
	for (const Case &c : cases) {
		BoxContainer *b = box(false, 100, 5, { { 30, F, 1 }, { 20, F, 1 } });
		Control *second = Object::cast_to<Control>(b->get_child(0));
		ResizeHook *hook = memnew(ResizeHook);
		hook->set_custom_minimum_size(Size2(10, 0));
		hook->set_h_size_flags(E);
		b->add_child(hook);
		b->move_child(hook, 0);
		flush();
		ASSERT_EQ(cells(b, false), (std::vector<std::pair<float, float>>{ { 0, 40 }, { 45, 75 }, { 80, 100 } })) << c.what;
		// The next placing pass widens the hook first, which drops the child
		// after it; the sort that drop asks for is the running one.
		hook->on_resized = [second, &c]() { c.drop(second); };
		b->set_size(Size2(120, 40));
		flush();
		EXPECT_EQ(cells(b, false), (std::vector<std::pair<float, float>>{ { 0, 60 }, { 65, 85 } })) << c.what;
		memdelete(b);
	}
}

// A minimum-size answer that shows or frees a sibling while the box
// measures: a shown child has no record, and neither has the last child
// once a freed one moved it up past the measure; either way the sort
// reports it and places nothing, and the freed child is never read again.
TEST_F(BoxCenterTest, AChildShownOrFreedWhileTheBoxMeasuresStopsThatSort) {
	register_classes<MeasureHook>();
	using Cells = std::vector<std::pair<float, float>>;
	struct Case {
		const char *what;
		bool first_hidden; // the first child, until the hook's measure changes it
		void (*change)(Control *);
		Cells before; // the laid-out children's cells before that sort, kept by it
		Cells after; // at the next sort, with the hook 70 wide
	};
	const Case cases[] = {
		{ "shown", true, [](Control *c) { c->show(); }, { { 0, 50 }, { 50, 100 } }, { { 0, 15 }, { 15, 85 }, { 85, 100 } } },
		{ "freed", false, [](Control *c) { memdelete(c); }, { { 0, 33 }, { 33, 66 }, { 66, 100 } }, { { 0, 70 }, { 70, 100 } } },
	};
	for (const Case &c : cases) {
		BoxContainer *b = box(false, 100, 0, { { 10, E, 1 } });
		Control *first = Object::cast_to<Control>(b->get_child(0));
		MeasureHook *hook = memnew(MeasureHook);
		hook->set_h_size_flags(E);
		b->add_child(hook);
		add<Control>(b)->set_h_size_flags(E);
		if (c.first_hidden) {
			first->hide();
		}
		flush();
		ASSERT_EQ(cells(b, false), c.before) << c.what;
		const Rect2 hook_before = hook->get_rect();
		// The hook's next measure happens inside the sort that alignment runs.
		hook->set_custom_minimum_size(Size2(70, 0));
		hook->on_measured = [first, &c]() { c.change(first); };
		ErrorCapture errors;
		b->set_alignment(BoxContainer::ALIGN_BEGIN);
		EXPECT_EQ(errors.count(), 1u) << c.what;
		EXPECT_EQ(errors.last(), "Condition \"!record\" is true.") << c.what;
		EXPECT_EQ(hook->get_rect(), hook_before) << c.what;
		// A sort of the children as they now stand places every one.
		b->queue_sort();
		flush();
		EXPECT_EQ(cells(b, false), c.after) << c.what;
		memdelete(b);
	}
}

TEST_F(BoxCenterTest, SpacersAndLabelledMarginChildren) {
	BoxContainer *b = box(false, 100, 0, { { 10, F, 1 } });
	b->add_spacer(true);
	b->add_spacer(false);
	ASSERT_EQ(b->get_child_count(), 3);
	const Control *first = Object::cast_to<Control>(b->get_child(0));
	EXPECT_EQ(first->get_h_size_flags(), Control::SIZE_EXPAND_FILL);
	EXPECT_EQ(first->get_v_size_flags(), Control::SIZE_FILL);
	EXPECT_EQ(first->get_mouse_filter(), Control::MOUSE_FILTER_PASS);
	flush();
	EXPECT_EQ(cells(b, false), (std::vector<std::pair<float, float>>{ { 0, 45 }, { 45, 55 }, { 55, 100 } }));

	VBoxContainer *v = add<VBoxContainer>(root());
	Control *edit = memnew(Control);
	MarginContainer *mc = v->add_margin_child("Name", edit, true);
	ASSERT_EQ(v->get_child_count(), 2);
	EXPECT_EQ(Object::cast_to<Label>(v->get_child(0))->get_text(), "Name");
	EXPECT_EQ(v->get_child(1), mc);
	EXPECT_EQ(edit->get_parent(), mc);
	EXPECT_EQ(mc->get_v_size_flags(), Control::SIZE_EXPAND_FILL);
	EXPECT_TRUE(mc->has_constant_override("margin_left"));
	EXPECT_EQ(v->add_margin_child("Other", memnew(Control))->get_v_size_flags(), Control::SIZE_FILL);
}

TEST_F(BoxCenterTest, CentresFloorHalfTheSpareSpace) {
	struct Case {
		Size2 container;
		Size2 child;
		bool top_left;
		bool hidden; // placed all the same, but not counted: the container can be smaller
		Point2 position;
	};
	const Case cases[] = {
		{ Size2(100, 50), Size2(30, 10), false, false, Point2(35, 20) },
		{ Size2(101, 50), Size2(30, 10), false, false, Point2(35, 20) },
		{ Size2(20, 50), Size2(30, 10), false, true, Point2(-5, 20) },
		{ Size2(20, 50), Size2(31, 10), false, true, Point2(-6, 20) },
		{ Size2(100, 50), Size2(30, 11), true, false, Point2(-15, -6) },
	};
	for (const Case &c : cases) {
		CenterContainer *cc = placed<CenterContainer>(root(), Rect2(Point2(), c.container));
		cc->set_use_top_left(c.top_left);
		Control *ch = add<Control>(cc);
		ch->set_custom_minimum_size(c.child);
		if (c.hidden) {
			ch->hide();
		}
		flush();
		EXPECT_EQ(ch->get_rect(), Rect2(c.position, c.child)) << c.container.x << " " << c.child.x;
		EXPECT_EQ(cc->get_minimum_size(), c.top_left || c.hidden ? Size2() : c.child);
		memdelete(cc);
	}
}

} // namespace QV_TEST_UNIT
