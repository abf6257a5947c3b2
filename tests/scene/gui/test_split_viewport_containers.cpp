// Split containers (the base position from which children expand, the
// clamped offset written back only on request, collapsing, the dragger's
// visibility, autohide and the drag with its unclamped signal) and viewport
// containers (stretched and shrunk child viewports, their update modes,
// their textures drawn upright, and input forwarded in their coordinates).

#include "scene/gui/split_container.h"
#include "scene/gui/viewport_container.h"
#include "scene/main/viewport.h"
#include "servers/visual/redoru_rezize_canvas.h"
#include "tests/scene/gui/gui_fixture.h"

namespace QV_TEST_UNIT {

namespace {

// Records the positions of the mouse events its viewport hands "_input",
// and the "dragged" offsets of a split container.
class InputProbe : public Node {
	QVCLASS(InputProbe, Node);

	void _input(const Ref<InputEvent> &p_event) {
		if (const InputEventMouse *m = Object::cast_to<InputEventMouse>(p_event.ptr())) {
			seen.push_back(m->get_position());
		}
	}
	void _on_dragged(int p_offset) { offsets.push_back(p_offset); }

protected:
	static void _bind_methods() {
		ClassDB::bind_method("_input", &InputProbe::_input);
		ClassDB::bind_method("_on_dragged", &InputProbe::_on_dragged);
	}

public:
	std::vector<Vector2> seen;
	std::vector<int> offsets;
	InputProbe() { set_process_input(true); }
};

class SplitViewportTest : public GuiFixture {
protected:
	void SetUp() override {
		GuiFixture::SetUp();
		register_classes<InputProbe>();
	}
	// A split of 400 x 100 with "separation" 12 and a grabber icon of the
	// given width, and two children.
	template <class T = HSplitContainer>
	T *split(int p_grabber_width = 8, int p_autohide = 0) {
		T *s = placed<T>(root(), Rect2(0, 0, 400, 100));
		s->add_constant_override("separation", 12);
		s->add_constant_override("autohide", p_autohide);
		s->add_icon_override("grabber", texture(p_grabber_width, 8));
		return s;
	}
	Control *child(Node *p_parent, const Size2 &p_min, int p_flags = Control::SIZE_FILL) {
		Control *c = add<Control>(p_parent);
		c->set_custom_minimum_size(p_min);
		c->set_h_size_flags(p_flags);
		c->set_v_size_flags(p_flags);
		return c;
	}
	Ref<InputEvent> left(float p_x, bool p_pressed) {
		Ref<InputEventMouseButton> mb = new_event<InputEventMouseButton>();
		mb->set_position(Vector2(p_x, 50));
		mb->set_button_index(BUTTON_LEFT);
		mb->set_pressed(p_pressed);
		return mb;
	}
	Ref<InputEvent> move_to(float p_x) {
		Ref<InputEventMouseMotion> mm = new_event<InputEventMouseMotion>();
		mm->set_position(Vector2(p_x, 50));
		return mm;
	}
};

const int XF = Control::SIZE_EXPAND_FILL;

} // namespace

TEST_F(SplitViewportTest, TheBasePositionComesFromWhichChildrenExpand) {
	struct Case {
		const char *what;
		int first_flags;
		float first_ratio;
		int second_flags;
		float second_ratio;
		int offset;
		Rect2 first;
		Rect2 second;
	};
	const Case cases[] = {
		{ "both expand 1:3", XF, 1, XF, 3, 0, Rect2(0, 0, 94, 100), Rect2(106, 0, 294, 100) },
		// No share to divide by: halves.
		{ "both expand 0:0", XF, 0, XF, 0, 0, Rect2(0, 0, 194, 100), Rect2(206, 0, 194, 100) },
		{ "both expand 1:-1", XF, 1, XF, -1, 0, Rect2(0, 0, 194, 100), Rect2(206, 0, 194, 100) },
		{ "first expands", XF, 1, Control::SIZE_FILL, 1, 0, Rect2(0, 0, 358, 100), Rect2(370, 0, 30, 100) },
		{ "first does not", Control::SIZE_FILL, 1, XF, 1, 0, Rect2(0, 0, 20, 100), Rect2(32, 0, 368, 100) },
		{ "offset", Control::SIZE_FILL, 1, XF, 1, 50, Rect2(0, 0, 70, 100), Rect2(82, 0, 318, 100) },
		// Far below what the first child's minimum allows: its minimum.
		{ "clamped low", XF, 1, XF, 1, -1000, Rect2(0, 0, 20, 100), Rect2(32, 0, 368, 100) },
		{ "clamped high", XF, 1, XF, 1, 1000, Rect2(0, 0, 358, 100), Rect2(370, 0, 30, 100) },
	};
	for (const Case &c : cases) {
		HSplitContainer *s = split();
		Control *a = child(s, Size2(20, 0), c.first_flags);
		Control *b = child(s, Size2(30, 0), c.second_flags);
		a->set_stretch_ratio(c.first_ratio);
		b->set_stretch_ratio(c.second_ratio);
		s->set_split_offset(c.offset);
		flush();
		EXPECT_EQ(a->get_rect(), c.first) << c.what;
		EXPECT_EQ(b->get_rect(), c.second) << c.what;
		EXPECT_EQ(s->get_split_offset(), c.offset) << c.what; // stored as given
		EXPECT_EQ(s->get_minimum_size(), Size2(20 + 12 + 30, 0)) << c.what;
		memdelete(s);
	}
	// A vertical split the same on y.
	VSplitContainer *v = split<VSplitContainer>();
	v->set_size(Size2(100, 400));
	Control *a = child(v, Size2(0, 20));
	child(v, Size2(0, 30), XF);
	flush();
	EXPECT_EQ(a->get_rect(), Rect2(0, 0, 100, 20));
	EXPECT_EQ(v->get_minimum_size(), Size2(0, 62));
}

TEST_F(SplitViewportTest, OnlyTheFirstTwoVisibleChildrenAreSplit) {
	HSplitContainer *s = split();
	Control *hidden = child(s, Size2(5, 5));
	hidden->hide();
	add<Node>(s);
	Control *top = child(s, Size2(5, 5));
	top->set_as_toplevel(true);
	Control *only = child(s, Size2(20, 10));
	flush();
	EXPECT_EQ(only->get_rect(), Rect2(0, 0, 400, 100)); // one child: the whole rect
	EXPECT_EQ(s->get_minimum_size(), Size2(20, 10));
	frame();
	EXPECT_EQ(command_count(s), 0); // no grabber
	Control *second = child(s, Size2(30, 10));
	Control *third = child(s, Size2(1, 1));
	third->set_position(Vector2(7, 7));
	flush();
	EXPECT_EQ(second->get_position().x, 32);
	EXPECT_EQ(third->get_position(), Vector2(7, 7)); // never placed
}

TEST_F(SplitViewportTest, TheClampedOffsetIsWrittenBackOnlyOnRequest) {
	HSplitContainer *s = split();
	child(s, Size2(20, 0));
	Control *b = child(s, Size2(30, 0), XF);
	s->set_split_offset(-100);
	flush();
	EXPECT_EQ(s->get_split_offset(), -100);
	s->clamp_split_offset();
	flush();
	EXPECT_EQ(s->get_split_offset(), 0);
	// Collapsed: the offset is ignored until cleared.
	s->set_collapsed(true);
	s->set_split_offset(100);
	flush();
	EXPECT_EQ(b->get_position().x, 32);
	s->set_collapsed(false);
	flush();
	EXPECT_EQ(b->get_position().x, 132);
	// Collapsed away: no gap in the layout or the minimum.
	s->set_dragger_visibility(SplitContainer::DRAGGER_HIDDEN_COLLAPSED);
	flush();
	EXPECT_EQ(b->get_position().x, 120);
	EXPECT_EQ(s->get_minimum_size().x, 50);
	s->set_dragger_visibility(SplitContainer::DRAGGER_HIDDEN);
	flush();
	EXPECT_EQ(b->get_position().x, 132);
	EXPECT_EQ(s->get_minimum_size().x, 62);
}

TEST_F(SplitViewportTest, DraggingTheStripSignalsTheUnclampedOffset) {
	HSplitContainer *s = split();
	child(s, Size2(20, 0));
	child(s, Size2(30, 0), XF);
	flush(); // the strip at 20..32
	InputProbe *probe = add<InputProbe>(root());
	s->connect("dragged", probe, "_on_dragged");
	EXPECT_EQ(s->get_cursor_shape(Point2(25, 50)), Control::CURSOR_HSPLIT);
	EXPECT_EQ(s->get_cursor_shape(Point2(20, 50)), Control::CURSOR_ARROW); // the ends are outside
	s->_gui_input(left(10, true)); // outside the strip
	s->_gui_input(move_to(60));
	EXPECT_TRUE(probe->offsets.empty());
	s->_gui_input(left(25.7f, true));
	s->_gui_input(move_to(75));
	s->_gui_input(move_to(-500));
	EXPECT_EQ(probe->offsets, (std::vector<int>{ 50, -525 }));
	EXPECT_EQ(s->get_cursor_shape(Point2(300, 50)), Control::CURSOR_HSPLIT); // anywhere while dragging
	flush();
	EXPECT_EQ(s->get_split_offset(), 0); // the clamped value, without another signal
	EXPECT_EQ(probe->offsets.size(), 2u);
	s->_gui_input(left(300, false)); // a release anywhere ends it
	s->_gui_input(move_to(100));
	EXPECT_EQ(probe->offsets.size(), 2u);
	// A hidden dragger takes no drags.
	s->set_dragger_visibility(SplitContainer::DRAGGER_HIDDEN);
	flush();
	s->_gui_input(left(25, true));
	s->_gui_input(move_to(100));
	EXPECT_EQ(probe->offsets.size(), 2u);
	EXPECT_EQ(s->get_cursor_shape(Point2(25, 50)), Control::CURSOR_ARROW);
}

TEST_F(SplitViewportTest, AWideGrabberWidensTheGapButNotTheStripAndAutohideDrawsOnHover) {
	HSplitContainer *s = split(20, 1);
	Control *a = child(s, Size2(20, 0));
	Control *b = child(s, Size2(30, 0), XF);
	flush();
	EXPECT_EQ(b->get_position().x, a->get_size().x + 20);
	EXPECT_EQ(s->get_cursor_shape(Point2(35, 50)), Control::CURSOR_ARROW); // the strip stays 12 wide
	frame();
	EXPECT_EQ(command_count(s), 0); // autohide: not hovered
	s->_gui_input(move_to(25));
	frame();
	ASSERT_EQ(command_count(s), 1);
	// Centred on the 12-pixel strip: 20 + (12 - 20) / 2, truncated toward zero.
	EXPECT_EQ(command<RasterizerCanvas::Item::CommandRect>(s, 0)->rect, Rect2(16, 46, 20, 8));
	s->notification(Control::NOTIFICATION_MOUSE_EXIT);
	frame();
	EXPECT_EQ(command_count(s), 0);
}

TEST_F(SplitViewportTest, StretchedViewportsFollowTheContainerShrunk) {
	ViewportContainer *vc = placed<ViewportContainer>(root(), Rect2(0, 0, 100, 100));
	Viewport *vp = add<Viewport>(vc);
	vp->set_size(Size2(64, 48));
	Control *other = placed(vc, Rect2(1, 2, 3, 4));
	EXPECT_EQ(vc->get_minimum_size(), Size2(64, 48));
	EXPECT_EQ(vp->get_update_mode(), Viewport::UPDATE_WHEN_VISIBLE); // added after the container entered
	vc->set_stretch(true);
	EXPECT_EQ(vp->get_size(), Size2(64, 48)); // not until the next resize
	EXPECT_EQ(vc->get_minimum_size(), Size2());
	errors.clear();
	vc->set_stretch_shrink(0);
	EXPECT_EQ(errors.count(), 1u);
	vc->set_stretch_shrink(2);
	EXPECT_EQ(vp->get_size(), Size2(50, 50));
	vc->set_size(Size2(640, 480));
	EXPECT_EQ(vp->get_size(), Size2(320, 240));
	EXPECT_EQ(other->get_rect(), Rect2(1, 2, 3, 4)); // not a viewport: left alone
	frame();
	ASSERT_EQ(command_count(vc), 1);
	const RasterizerCanvas::Item::CommandRect *drawn = command<RasterizerCanvas::Item::CommandRect>(vc, 0);
	EXPECT_EQ(drawn->rect, Rect2(0, 0, 640, 480));
	EXPECT_TRUE(drawn->flags & RasterizerCanvas::Item::FLAG_FLIP_V); // the render target's rows run bottom up
	// Hidden, the children stop rendering; shown, they render every frame.
	vc->hide();
	EXPECT_EQ(vp->get_update_mode(), Viewport::UPDATE_DISABLED);
	vc->show();
	EXPECT_EQ(vp->get_update_mode(), Viewport::UPDATE_ALWAYS);
	EXPECT_FALSE(vp->is_handling_input_locally());
	vc->set_stretch(false);
	vc->set_stretch_shrink(4); // only stored
	EXPECT_EQ(vp->get_size(), Size2(320, 240));
}

TEST_F(SplitViewportTest, InputReachesTheChildViewportsInTheirCoordinates) {
	ViewportContainer *vc = placed<ViewportContainer>(root(), Rect2(100, 50, 640, 480));
	vc->set_stretch(true);
	vc->set_stretch_shrink(2);
	Viewport *vp = add<Viewport>(vc);
	Viewport *deaf = add<Viewport>(vc);
	deaf->set_disable_input(true);
	InputProbe *probe = add<InputProbe>(vp);
	InputProbe *unheard = add<InputProbe>(deaf);
	Ref<InputEventMouseButton> mb = new_event<InputEventMouseButton>();
	mb->set_position(Vector2(200, 100)); // container-local (100, 50)
	vc->_input(mb);
	EXPECT_EQ(probe->seen, (std::vector<Vector2>{ Vector2(50, 25) }));
	EXPECT_TRUE(unheard->seen.empty());
	vc->set_stretch(false);
	vc->_input(mb);
	EXPECT_EQ(probe->seen.back(), Vector2(100, 50));

	// A call with no event (a script can make one) is refused on both paths.
	errors.clear();
	vc->_input(Ref<InputEvent>());
	vc->_unhandled_input(Ref<InputEvent>());
	EXPECT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.last(), "Condition \"p_event.is_null()\" is true.");
	EXPECT_EQ(probe->seen.size(), 2u);
}

} // namespace QV_TEST_UNIT
