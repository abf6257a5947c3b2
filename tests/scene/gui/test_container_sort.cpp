// The container base: requests folded into one deferred sort per flush,
// what asks for one and what does not, a request from the sort's own
// handler dropped, and fit_child_in_rect's placement by size flags.

#include "scene/gui/container.h"
#include "tests/scene/gui/gui_fixture.h"

namespace QV_TEST_UNIT {

namespace {

// Counts its sorts; a "sort_children" handler may run a step of the test.
class SortCounter : public Container {
	QVCLASS(SortCounter, Container);

	void _on_sorted() {
		if (on_sorted) {
			on_sorted();
		}
	}

protected:
	void _notification(int p_what) {
		if (p_what == NOTIFICATION_SORT_CHILDREN) {
			sorts++;
		}
	}
	static void _bind_methods() { ClassDB::bind_method("_on_sorted", &SortCounter::_on_sorted); }

public:
	int sorts = 0;
	std::function<void()> on_sorted;
	void watch() { connect("sort_children", this, "_on_sorted"); }
};

class ContainerSortTest : public GuiFixture {
protected:
	void SetUp() override {
		GuiFixture::SetUp();
		register_classes<SortCounter>();
	}
	Control *child(Node *p_parent, const Size2 &p_min, int p_flags) {
		Control *c = add<Control>(p_parent);
		c->set_custom_minimum_size(p_min);
		c->set_h_size_flags(p_flags);
		c->set_v_size_flags(p_flags);
		return c;
	}
};

} // namespace

TEST_F(ContainerSortTest, RequestsFoldIntoOneSortAtTheNextFlush) {
	SortCounter *box = memnew(SortCounter);
	box->queue_sort(); // outside the tree: nothing
	root()->add_child(box);
	EXPECT_EQ(box->sorts, 0);
	flush();
	EXPECT_EQ(box->sorts, 1);
	// (A new child's first redraw tells its visibility, one more request.)
	std::vector<Control *> children;
	for (int i = 0; i < 50; i++) {
		children.push_back(add<Control>(box));
	}
	flush();
	const int sorts = box->sorts;
	for (Control *c : children) {
		c->set_h_size_flags(Control::SIZE_EXPAND);
		c->set_stretch_ratio(2);
	}
	flush();
	EXPECT_EQ(box->sorts, sorts + 1);
	// Non-control children neither connect nor ask.
	Node *plain = add<Node>(box);
	box->move_child(plain, 0);
	flush();
	EXPECT_EQ(box->sorts, sorts + 1);
	EXPECT_EQ(box->get_configuration_warning(), "");
}

// A request the full message queue refuses leaves nothing pending: the
// next request queues its call again, for the sort as for the minimum size.
TEST_F(ContainerSortTest, RequestsAFullQueueRefusedCanBeMadeAgain) {
	SortCounter *box = add<SortCounter>(root());
	Control *c = add<Control>(box);
	flush();
	const int sorts = box->sorts;
	MessageQueue *queue = MessageQueue::get_singleton();
	const auto fill_queue = [&]() {
		while (queue->push_notification(box->get_instance_id(), 99999) == OK) {
		}
	};
	fill_queue();
	box->queue_sort();
	c->set_custom_minimum_size(Size2(30, 20));
	flush();
	EXPECT_EQ(box->sorts, sorts);
	box->queue_sort();
	flush();
	EXPECT_EQ(box->sorts, sorts + 1);
	fill_queue();
	c->set_custom_minimum_size(Size2(40, 20));
	flush();
	c->set_custom_minimum_size(Size2(50, 20)); // queued now: reaches the box
	flush();
	EXPECT_EQ(box->sorts, sorts + 2);
	EXPECT_EQ(c->get_size(), Size2(50, 20));
}

TEST_F(ContainerSortTest, ChildChangesAskButHidingTheContainerDoesNot) {
	SortCounter *box = add<SortCounter>(root());
	Control *c = add<Control>(box);
	flush();
	int sorts = box->sorts;
	struct Step {
		const char *what;
		std::function<void()> run;
		bool sorts;
	};
	const Step steps[] = {
		{ "child hidden", [c]() { c->hide(); }, true },
		{ "child shown", [c]() { c->show(); }, true },
		{ "size flags", [c]() { c->set_h_size_flags(Control::SIZE_EXPAND); }, true },
		{ "stretch ratio", [c]() { c->set_stretch_ratio(2); }, true },
		{ "minimum size", [c]() { c->set_custom_minimum_size(Size2(5, 5)); }, true },
		{ "container resized", [box]() { box->set_size(Size2(40, 40)); }, true },
		{ "child removed", [box, c]() { box->remove_child(c); }, true },
		{ "removed child's flags", [c]() { c->set_h_size_flags(0); }, false },
	};
	for (const Step &s : steps) {
		s.run();
		flush();
		EXPECT_EQ(box->sorts, sorts + (s.sorts ? 1 : 0)) << s.what;
		sorts = box->sorts;
	}
	memdelete(c);
	// The container's own visibility: hiding asks nothing, showing does.
	// (With children, each child's "visibility_changed" asks anyway.)
	box->hide();
	flush();
	EXPECT_EQ(box->sorts, sorts);
	box->show();
	flush();
	EXPECT_EQ(box->sorts, sorts + 1);
}

TEST_F(ContainerSortTest, ARequestFromTheSortsOwnHandlerIsDropped) {
	SortCounter *box = add<SortCounter>(root());
	Control *c = add<Control>(box);
	flush();
	const int sorts = box->sorts;
	box->watch();
	box->on_sorted = [c]() { c->set_h_size_flags(c->get_h_size_flags() ^ Control::SIZE_EXPAND); };
	box->queue_sort();
	flush();
	EXPECT_EQ(box->sorts, sorts + 1);
	box->on_sorted = nullptr;
	flush();
	EXPECT_EQ(box->sorts, sorts + 1);
}

TEST_F(ContainerSortTest, FitChildInRectPlacesByTheSizeFlags) {
	SortCounter *box = placed<SortCounter>(root(), Rect2(0, 0, 300, 300));
	struct Case {
		int flags;
		Size2 min;
		Rect2 cell;
		Rect2 placed;
	};
	const int FILL = Control::SIZE_FILL, CENTER = Control::SIZE_SHRINK_CENTER, END = Control::SIZE_SHRINK_END;
	const Case cases[] = {
		{ FILL, Size2(30, 10), Rect2(10, 20, 100, 50), Rect2(10, 20, 100, 50) },
		{ 0, Size2(30, 10), Rect2(10, 20, 100, 50), Rect2(10, 20, 30, 10) },
		{ Control::SIZE_EXPAND, Size2(30, 10), Rect2(10, 20, 100, 50), Rect2(10, 20, 30, 10) },
		{ CENTER, Size2(30, 10), Rect2(10, 20, 100, 50), Rect2(45, 40, 30, 10) },
		{ CENTER, Size2(95, 45), Rect2(0, 0, 100, 50), Rect2(2, 2, 95, 45) }, // 5 to spare: 2
		{ CENTER, Size2(105, 55), Rect2(0, 0, 100, 50), Rect2(-3, -3, 105, 55) }, // 5 short: -3
		{ END, Size2(30, 10), Rect2(10, 20, 100, 50), Rect2(80, 60, 30, 10) },
		{ END | CENTER, Size2(30, 10), Rect2(10, 20, 100, 50), Rect2(80, 60, 30, 10) },
		{ FILL, Size2(30, 10), Rect2(5, 5, 20, 5), Rect2(5, 5, 30, 10) }, // the minimum wins
	};
	for (const Case &c : cases) {
		Control *ch = child(box, c.min, c.flags);
		ch->set_anchors_preset(Control::PRESET_WIDE);
		ch->set_rotation(1);
		ch->set_scale(Vector2(2, 3));
		box->fit_child_in_rect(ch, c.cell);
		EXPECT_EQ(ch->get_rect(), c.placed) << c.flags;
		EXPECT_EQ(ch->get_anchor(MARGIN_RIGHT), 0);
		EXPECT_EQ(ch->get_rotation(), 0);
		EXPECT_EQ(ch->get_scale(), Vector2(1, 1));
		memdelete(ch);
	}
	errors.clear();
	Control *stranger = add<Control>(root());
	box->fit_child_in_rect(nullptr, Rect2());
	box->fit_child_in_rect(stranger, Rect2(1, 1, 1, 1));
	EXPECT_EQ(errors.count(), 2u);
	EXPECT_EQ(stranger->get_rect(), Rect2());
}

} // namespace QV_TEST_UNIT
