// The combined minimum size and its deferred updates: the cache up the
// control chain, one update and at most one signal per control per flush,
// hidden and removed controls, the blocked propagation, top-level
// boundaries, and the size-flag and stretch-ratio signals.

#include "tests/scene/gui/gui_fixture.h"

namespace QV_TEST_UNIT {

namespace {

// A control whose own minimum is set by the test; it counts how often the
// minimum is asked and how often "minimum_size_changed" is emitted.
class MinControl : public Control {
	QVCLASS(MinControl, Control);

	void _on_minimum_changed() { signals++; }
	void _on_flags_changed() { flag_signals++; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method("_on_minimum_changed", &MinControl::_on_minimum_changed);
		ClassDB::bind_method("_on_flags_changed", &MinControl::_on_flags_changed);
	}

public:
	Size2 own;
	mutable int asked = 0;
	int signals = 0;
	int flag_signals = 0;

	Size2 get_minimum_size() const override {
		asked++;
		return own;
	}
	void watch() {
		connect("minimum_size_changed", this, "_on_minimum_changed");
		connect("size_flags_changed", this, "_on_flags_changed");
	}
};

class MinimumSizeTest : public GuiFixture {
protected:
	void SetUp() override {
		GuiFixture::SetUp();
		register_classes<MinControl>();
	}
	MinControl *min_control(Node *p_parent, const Size2 &p_own) {
		MinControl *c = add<MinControl>(p_parent);
		c->own = p_own;
		c->watch();
		return c;
	}
};

} // namespace

TEST_F(MinimumSizeTest, TheCombinedMinimumIsTheLargerOfOwnAndCustomPerAxis) {
	MinControl *c = min_control(root(), Size2(20, 30));
	c->set_custom_minimum_size(Size2(100, 0));
	flush();
	EXPECT_EQ(c->get_combined_minimum_size(), Size2(100, 30));
	EXPECT_EQ(c->get_size(), Size2(100, 30)); // the layout raised it
	// Cached: asking again does not ask the control.
	const int asked = c->asked;
	c->get_combined_minimum_size();
	EXPECT_EQ(c->asked, asked);
}

TEST_F(MinimumSizeTest, ChangesInOneFrameGiveOneUpdateAndOneSignal) {
	MinControl *c = min_control(root(), Size2(10, 10));
	flush();
	c->signals = 0;
	c->own = Size2(20, 10);
	c->minimum_size_changed();
	c->minimum_size_changed();
	c->minimum_size_changed();
	EXPECT_EQ(c->signals, 0); // deferred
	flush();
	EXPECT_EQ(c->signals, 1);
	// An update that finds the value already reported emits nothing.
	c->minimum_size_changed();
	flush();
	EXPECT_EQ(c->signals, 1);
	// The cache climbs: a parent recomputes after its child changed.
	MinControl *parent = min_control(root(), Size2());
	MinControl *child = min_control(parent, Size2(5, 5));
	flush();
	parent->get_combined_minimum_size();
	const int asked = parent->asked;
	child->minimum_size_changed();
	parent->get_combined_minimum_size();
	EXPECT_EQ(parent->asked, asked + 1);
}

TEST_F(MinimumSizeTest, HiddenControlsInvalidateButQueueNothingUntilShown) {
	MinControl *c = min_control(root(), Size2(10, 10));
	flush();
	c->hide();
	c->signals = 0;
	c->own = Size2(40, 40);
	c->minimum_size_changed();
	flush();
	EXPECT_EQ(c->signals, 0);
	EXPECT_EQ(c->get_size(), Size2(10, 10));
	c->show(); // a fresh layout with a recomputed minimum
	EXPECT_EQ(c->get_size(), Size2(40, 40));
}

TEST_F(MinimumSizeTest, AControlRemovedWhileQueuedUpdatesAgainAfterReentering) {
	MinControl *c = min_control(root(), Size2(10, 10));
	flush();
	c->signals = 0;
	c->own = Size2(20, 20);
	c->minimum_size_changed();
	root()->remove_child(c);
	flush(); // the queued update finds it outside the tree
	EXPECT_EQ(c->signals, 0);
	root()->add_child(c);
	flush(); // entering recomputes it (20) and reports that
	EXPECT_EQ(c->signals, 1);
	c->own = Size2(30, 30);
	c->minimum_size_changed();
	flush();
	EXPECT_EQ(c->signals, 2);
	EXPECT_EQ(c->get_size(), Size2(30, 30));
}

TEST_F(MinimumSizeTest, BlockedPropagationLeavesEveryCacheValid) {
	MinControl *c = min_control(root(), Size2(10, 10));
	flush();
	c->set_block_minimum_size_adjust(true);
	c->own = Size2(50, 50);
	c->minimum_size_changed();
	EXPECT_EQ(c->get_combined_minimum_size(), Size2(10, 10));
	c->set_block_minimum_size_adjust(false);
	c->minimum_size_changed();
	EXPECT_EQ(c->get_combined_minimum_size(), Size2(50, 50));
}

TEST_F(MinimumSizeTest, ATopLevelControlDoesNotInvalidateItsParent) {
	MinControl *parent = min_control(root(), Size2(5, 5));
	MinControl *top = min_control(parent, Size2(5, 5));
	top->set_as_toplevel(true);
	MinControl *inner = min_control(parent, Size2(5, 5));
	flush();
	parent->get_combined_minimum_size();
	int asked = parent->asked;
	top->minimum_size_changed();
	parent->get_combined_minimum_size();
	EXPECT_EQ(parent->asked, asked);
	inner->minimum_size_changed();
	parent->get_combined_minimum_size();
	EXPECT_EQ(parent->asked, asked + 1);
}

TEST_F(MinimumSizeTest, SizeFlagsAndRatioOnlySignalAChange) {
	MinControl *c = min_control(root(), Size2(10, 10));
	flush();
	struct Step {
		std::function<void()> set;
		int signals;
	};
	const Step steps[] = {
		{ [c]() { c->set_h_size_flags(Control::SIZE_FILL); }, 0 }, // the default
		{ [c]() { c->set_h_size_flags(Control::SIZE_EXPAND_FILL); }, 1 },
		{ [c]() { c->set_v_size_flags(Control::SIZE_FILL); }, 1 },
		{ [c]() { c->set_v_size_flags(0x70); }, 2 }, // any bits are kept
		{ [c]() { c->set_stretch_ratio(1.0f); }, 2 },
		{ [c]() { c->set_stretch_ratio(2.5f); }, 3 },
	};
	for (const Step &s : steps) {
		s.set();
		EXPECT_EQ(c->flag_signals, s.signals);
	}
	EXPECT_EQ(c->get_v_size_flags(), 0x70);
	EXPECT_EQ(c->get_size(), Size2(10, 10)); // nothing was laid out
}

} // namespace QV_TEST_UNIT
