// The viewport's GUI half, driven through the tree's input entry with
// controls that log what reaches them: the pointer capture, hover, the
// bubbling and the mouse filters, focus, modal controls, drag and drop,
// tooltips, and handlers that free controls in the middle of a walk.

#include "core/os/engine.h"
#include "scene/gui/control.h"
#include "scene/gui/tooltip.h"
#include "tests/scene/gui/gui_fixture.h"

namespace QV_TEST_UNIT {

namespace {

class LogControl : public Control {
	QVCLASS(LogControl, Control);

protected:
	// The viewport reaches the handler by name.
	static void _bind_methods() { ClassDB::bind_method("_gui_input", &LogControl::_gui_input); }

public:
	std::function<void(LogControl *, const Ref<InputEvent> &)> on_input;
	std::function<void(LogControl *, int)> on_notification;
	std::function<Control *()> tooltip_maker; // what make_custom_tooltip answers
	Variant offer; // what get_drag_data answers
	std::function<Variant(LogControl *)> drag_maker; // answers in offer's place when set
	bool accepts_drop = false;
	String dropped;

	void _record(const std::string &p_what) {
		scene_log().push_back(std::string(String(get_name()).utf8().get_data()) + ":" + p_what);
	}
	void _gui_input(const Ref<InputEvent> &p_event) override {
		std::string what = "input";
		if (const InputEventMouseButton *mb = Object::cast_to<InputEventMouseButton>(p_event.ptr())) {
			what = std::string(mb->is_pressed() ? "press " : "release ") + std::to_string(mb->get_button_index()) + " at " + std::to_string(int(mb->get_position().x)) + "," + std::to_string(int(mb->get_position().y));
		} else if (Object::cast_to<InputEventMouseMotion>(p_event.ptr())) {
			what = "motion";
		} else if (Object::cast_to<InputEventKey>(p_event.ptr())) {
			what = "key";
		}
		_record(what);
		if (on_input) {
			on_input(this, p_event);
		}
	}
	void _notification(int p_what) {
		static const std::map<int, const char *> names = { { 41, "enter" }, { 42, "exit" }, { 43, "focus_enter" }, { 44, "focus_exit" }, { 46, "modal_close" }, { 21, "drag_begin" }, { 22, "drag_end" } };
		auto it = names.find(p_what);
		if (it != names.end()) {
			_record(it->second);
		}
		if (on_notification) {
			on_notification(this, p_what);
		}
	}
	Control *make_custom_tooltip(const String &p_text) const override { return tooltip_maker ? tooltip_maker() : Control::make_custom_tooltip(p_text); }
	Variant get_drag_data(const Point2 &p_point) override { return drag_maker ? drag_maker(this) : offer; }
	bool can_drop_data(const Point2 &p_point, const Variant &p_data) const override { return accepts_drop; }
	void drop_data(const Point2 &p_point, const Variant &p_data) override { dropped = p_data; }
};

class GuiRoutingTest : public GuiFixture {
protected:
	void SetUp() override {
		GuiFixture::SetUp();
		register_classes<LogControl>();
	}
	LogControl *control(Node *p_parent, const String &p_name, const Rect2 &p_rect) { return placed<LogControl>(p_parent, p_rect, p_name); }
	static std::vector<std::string> log_of(const std::string &p_prefix) { return scene_log_with(p_prefix); }
};

} // namespace

TEST_F(GuiRoutingTest, CaptureHoldsEveryButtonAndMotionUntilTheLastRelease) {
	LogControl *a = control(root(), "a", Rect2(0, 0, 50, 50));
	LogControl *b = control(root(), "b", Rect2(100, 0, 50, 50));
	scene_log().clear();
	button(Vector2(10, 10), 1, true);
	motion(Vector2(110, 10), Vector2(100, 0), 1);
	button(Vector2(110, 10), 2, true);
	button(Vector2(110, 10), 1, false);
	EXPECT_EQ(gui()->get_mouse_focus(), a);
	button(Vector2(110, 10), 2, false);
	EXPECT_EQ(gui()->get_mouse_focus(), nullptr);
	EXPECT_TRUE(log_of("b:").empty());
	EXPECT_EQ(log_of("a:"), (std::vector<std::string>{ "a:press 1 at 10,10", "a:enter", "a:motion", "a:press 2 at 110,10", "a:release 1 at 110,10", "a:release 2 at 110,10" }));
	// A release with no capture stays unhandled.
	button(Vector2(300, 300), 1, false);
	EXPECT_FALSE(tree->is_input_handled());
	(void)b;
}

TEST_F(GuiRoutingTest, EventsBubbleByMouseFilterAndTheTopmostControlWins) {
	LogControl *parent = control(root(), "parent", Rect2(0, 0, 100, 100));
	LogControl *child = control(parent, "child", Rect2(10, 10, 20, 20));
	LogControl *over = control(parent, "over", Rect2(10, 10, 20, 20)); // later sibling: above child
	over->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
	scene_log().clear();
	// Ignored controls are not found: child is hit; it stops the click.
	button(Vector2(15, 15), 1, true);
	button(Vector2(15, 15), 1, false);
	EXPECT_EQ(log_of("parent:"), std::vector<std::string>{});
	EXPECT_EQ(log_of("child:"), (std::vector<std::string>{ "child:press 1 at 5,5", "child:release 1 at 5,5" }));
	scene_log().clear();
	// Pass lets the parent see it too, in its own coordinates.
	child->set_mouse_filter(Control::MOUSE_FILTER_PASS);
	button(Vector2(15, 15), 1, true);
	EXPECT_EQ(log_of("parent:"), (std::vector<std::string>{ "parent:press 1 at 15,15" }));
	button(Vector2(15, 15), 1, false);
	scene_log().clear();
	// The wheel climbs past a control that stops the mouse.
	child->set_mouse_filter(Control::MOUSE_FILTER_STOP);
	button(Vector2(15, 15), 4, true);
	button(Vector2(15, 15), 4, false);
	EXPECT_EQ(log_of("parent:").size(), 2u);
	scene_log().clear();
	// A control scaled to nothing and its children are never found.
	parent->set_scale(Vector2(0, 0));
	button(Vector2(15, 15), 1, true);
	EXPECT_TRUE(scene_log().empty());
	EXPECT_FALSE(tree->is_input_handled());
}

TEST_F(GuiRoutingTest, FocusFollowsClicksKeysReachTheOwnerAndHidingRemovesIt) {
	LogControl *a = control(root(), "a", Rect2(0, 0, 50, 50));
	LogControl *b = control(root(), "b", Rect2(100, 0, 50, 50));
	a->set_focus_mode(Control::FOCUS_CLICK);
	b->set_focus_mode(Control::FOCUS_ALL);
	LogNode *sink = add(root(), "sink");
	sink->log_process = false;
	Vector<Variant> binds;
	binds.push_back(7);
	root()->connect("gui_focus_changed", sink, "touch2", binds);
	scene_log().clear();
	button(Vector2(10, 10), 1, true);
	button(Vector2(10, 10), 1, false);
	EXPECT_EQ(gui()->get_key_focus(), a);
	EXPECT_TRUE(a->has_focus());
	b->grab_focus();
	EXPECT_EQ(log_of("a:focus"), (std::vector<std::string>{ "a:focus_enter", "a:focus_exit" }));
	b->grab_focus(); // already the owner: nothing
	EXPECT_EQ(log_of("b:focus"), (std::vector<std::string>{ "b:focus_enter" }));
	// Keys go to the owner alone; accepting marks them handled.
	b->on_input = [](LogControl *c, const Ref<InputEvent> &) { c->accept_event(); };
	Ref<InputEventKey> k = new_event<InputEventKey>();
	k->set_pressed(true);
	tree->input_event(k);
	EXPECT_TRUE(tree->is_input_handled());
	EXPECT_EQ(log_of(":key"), (std::vector<std::string>{ "b:key" }));
	b->hide();
	EXPECT_EQ(gui()->get_key_focus(), nullptr);
	EXPECT_EQ(log_of("b:focus_exit").size(), 1u);
	// Leaving the tree clears the focus silently.
	b->show();
	b->grab_focus();
	scene_log().clear();
	root()->remove_child(b);
	EXPECT_EQ(gui()->get_key_focus(), nullptr);
	EXPECT_TRUE(log_of("b:focus_exit").empty());
	memdelete(b);
}

TEST_F(GuiRoutingTest, ModalControlsEatOrCloseOnOutsideClicks) {
	control(root(), "below", Rect2(0, 0, 400, 400));
	LogControl *m1 = control(root(), "m1", Rect2(100, 100, 50, 50));
	LogControl *m2 = control(root(), "m2", Rect2(200, 200, 50, 50));
	m1->set_as_toplevel(true);
	m2->set_as_toplevel(true);
	m1->show_modal();
	m2->show_modal();
	EXPECT_TRUE(root()->gui_has_modal_stack());
	EXPECT_EQ(root()->get_modal_stack_top(), m2);
	scene_log().clear();
	// A click of the frame that opened them closes nothing.
	button(Vector2(10, 10), 1, true);
	EXPECT_TRUE(log_of(":modal_close").empty());
	button(Vector2(10, 10), 1, false);
	Engine::get_singleton()->_add_frame_drawn();
	// A wheel outside is eaten; a click closes both (they pass clicks on)
	// and still reaches the control beneath.
	button(Vector2(10, 10), 4, true);
	EXPECT_TRUE(log_of(":modal_close").empty());
	button(Vector2(10, 10), 1, true);
	EXPECT_EQ(log_of(":modal_close"), (std::vector<std::string>{ "m2:modal_close", "m1:modal_close" }));
	EXPECT_FALSE(root()->gui_has_modal_stack());
	EXPECT_EQ(log_of("below:press"), (std::vector<std::string>{ "below:press 1 at 10,10" }));
	button(Vector2(10, 10), 1, false);
	// An exclusive modal eats every click outside it.
	m1->show_modal(true);
	Engine::get_singleton()->_add_frame_drawn();
	scene_log().clear();
	button(Vector2(10, 10), 1, true);
	EXPECT_TRUE(scene_log().empty());
	EXPECT_TRUE(tree->is_input_handled());
	EXPECT_TRUE(m1->is_visible());
}

// A modal whose handler shows it again as the outside click closes it stays
// open, shown in this frame: it eats the click, the control beneath gets none.
TEST_F(GuiRoutingTest, AModalShownAgainAsItClosesStaysOpenAndEatsTheClick) {
	control(root(), "below", Rect2(0, 0, 400, 400));
	LogControl *m = control(root(), "m", Rect2(100, 100, 50, 50));
	m->set_as_toplevel(true);
	m->show_modal();
	int reshown = 0;
	m->on_notification = [&reshown](LogControl *c, int p_what) {
		if (p_what == CanvasItem::NOTIFICATION_VISIBILITY_CHANGED && !c->is_visible() && reshown++ == 0) {
			c->show_modal();
		}
	};
	Engine::get_singleton()->_add_frame_drawn();
	scene_log().clear();
	button(Vector2(10, 10), 1, true);
	EXPECT_EQ(reshown, 1);
	EXPECT_EQ(log_of(":modal_close"), (std::vector<std::string>{ "m:modal_close" }));
	EXPECT_TRUE(m->is_visible());
	EXPECT_EQ(root()->get_modal_stack_top(), m);
	EXPECT_TRUE(tree->is_input_handled());
	EXPECT_TRUE(log_of("below:press").empty());
	// Nothing holds the click: the release is left unhandled.
	button(Vector2(10, 10), 1, false);
	EXPECT_FALSE(tree->is_input_handled());
	EXPECT_TRUE(log_of("below:").empty());
}

// A control that asked for the held click and was freed before its turn came
// (the handover is deferred) is forgotten: the click stays with the control
// that has it, whether the queue runs alone or in a whole frame.
TEST_F(GuiRoutingTest, AClickGrabberFreedBeforeItsTurnIsForgotten) {
	for (const bool whole_frame : { false, true }) {
		SCOPED_TRACE(whole_frame ? "frame" : "flush");
		LogControl *pressed = control(root(), "pressed", Rect2(0, 0, 50, 50));
		LogControl *grabber = control(root(), "grabber", Rect2(100, 0, 50, 50));
		button(Vector2(10, 10), 1, true);
		ASSERT_EQ(gui()->get_mouse_focus(), pressed);
		grabber->grab_click_focus();
		memdelete(grabber);
		scene_log().clear();
		if (whole_frame) {
			frame();
		} else {
			flush();
		}
		EXPECT_EQ(gui()->get_mouse_focus(), pressed);
		EXPECT_TRUE(log_of("pressed:").empty());
		button(Vector2(10, 10), 1, false);
		EXPECT_EQ(log_of("pressed:release"), (std::vector<std::string>{ "pressed:release 1 at 10,10" }));
		memdelete(pressed);
	}
}

TEST_F(GuiRoutingTest, DragStartsPastTenUnitsAndDropsOnTheAcceptingControl) {
	LogControl *source = control(root(), "source", Rect2(0, 0, 50, 50));
	LogControl *target = control(root(), "target", Rect2(100, 0, 50, 50));
	source->offer = "payload";
	target->accepts_drop = true;
	scene_log().clear();
	button(Vector2(10, 10), 1, true);
	motion(Vector2(20, 10), Vector2(10, 0), 1); // exactly 10: no drag
	EXPECT_FALSE(root()->gui_is_dragging());
	motion(Vector2(21, 10), Vector2(1, 0), 1);
	EXPECT_TRUE(root()->gui_is_dragging());
	EXPECT_EQ(String(root()->gui_get_drag_data()), "payload");
	EXPECT_EQ(log_of(":drag_begin").size(), 2u); // every control of the viewport
	motion(Vector2(110, 10), Vector2(89, 0), 1);
	button(Vector2(110, 10), 1, false);
	EXPECT_EQ(target->dropped, "payload");
	EXPECT_FALSE(root()->gui_is_dragging());
	EXPECT_EQ(log_of(":drag_end").size(), 2u);
	// A source with nothing to offer gets one attempt per press.
	source->offer = Variant();
	button(Vector2(10, 10), 1, true);
	motion(Vector2(30, 10), Vector2(20, 0), 1);
	source->offer = "late";
	motion(Vector2(40, 10), Vector2(10, 0), 1);
	EXPECT_FALSE(root()->gui_is_dragging());
	button(Vector2(40, 10), 1, false);
}

// A preview set by a control that then offers nothing is deleted with the
// routing's report; one that already has a parent is refused by the preview
// installation.
TEST_F(GuiRoutingTest, APreviewWithoutDataIsDeletedAndAParentedOneRefused) {
	LogControl *source = control(root(), "source", Rect2(0, 0, 50, 50));
	Control *holder = memnew(Control); // outside the tree
	Control *parented = memnew(Control);
	holder->add_child(parented);
	ObjectID preview_id;
	source->drag_maker = [&](LogControl *p_self) {
		p_self->set_drag_preview(parented);
		Control *preview = memnew(Control);
		preview_id = preview->get_instance_id();
		p_self->set_drag_preview(preview);
		return Variant();
	};
	errors.clear();
	button(Vector2(10, 10), 1, true);
	motion(Vector2(22, 10), Vector2(12, 0), 1);
	EXPECT_FALSE(root()->gui_is_dragging());
	EXPECT_TRUE(errors.has_from("_gui_set_drag_preview", "Condition \"p_control->get_parent() != __null\" is true.")) << errors.last();
	EXPECT_TRUE(errors.has_from("_gui_input_event", "Don't set a drag preview and return null data. Preview was deleted and drag request ignored.")) << errors.last();
	EXPECT_EQ(ObjectDB::get_instance(preview_id), nullptr);
	EXPECT_EQ(parented->get_parent(), holder);
	button(Vector2(22, 10), 1, false);
	memdelete(holder);
}

TEST_F(GuiRoutingTest, TooltipShowsAfterTheDelayBesideThePointerInsideTheViewport) {
	root()->set_size_override(true, Size2(200, 200));
	LogControl *parent = control(root(), "parent", Rect2(0, 0, 200, 200));
	parent->set_tooltip("  hello  ");
	parent->set_mouse_filter(Control::MOUSE_FILTER_PASS);
	LogControl *child = control(parent, "child", Rect2(150, 150, 40, 40));
	child->set_mouse_filter(Control::MOUSE_FILTER_PASS);
	motion(Vector2(160, 160));
	EXPECT_NEAR(gui()->get_tooltip_timer(), 0.5, 1e-6);
	frame(0.3f);
	EXPECT_EQ(gui()->get_tooltip_popup(), nullptr);
	frame(0.3f);
	Control *popup = gui()->get_tooltip_popup();
	ASSERT_NE(popup, nullptr);
	EXPECT_EQ(static_cast<TooltipLabel *>(popup->get_child(0))->get_text(), "hello");
	// The parent's text, shown from the parent; pushed left and up to stay
	// inside the 200x200 viewport: its right edge on the viewport's, its top
	// still 10 below the pointer.
	EXPECT_EQ(popup->get_parent(), parent);
	EXPECT_EQ(popup->get_position(), Vector2(200 - popup->get_size().x, 170));
	// Same text under the pointer: it stays; a press dismisses it.
	motion(Vector2(165, 165));
	EXPECT_EQ(gui()->get_tooltip_popup(), popup);
	button(Vector2(165, 165), 1, true);
	EXPECT_EQ(gui()->get_tooltip_popup(), nullptr);
	button(Vector2(165, 165), 1, false);
	// A text of spaces shows nothing.
	parent->set_tooltip("   ");
	motion(Vector2(161, 161));
	frame(0.6f);
	EXPECT_EQ(gui()->get_tooltip_popup(), nullptr);
}

// A custom tooltip that has only its custom minimum size is placed by that
// size: kept inside the viewport like the default one.
TEST_F(GuiRoutingTest, ACustomTooltipSizedByItsCustomMinimumStaysInsideTheViewport) {
	root()->set_size_override(true, Size2(200, 200));
	LogControl *host = control(root(), "host", Rect2(0, 0, 200, 200));
	host->set_tooltip("tip");
	host->tooltip_maker = []() {
		Control *c = memnew(Control);
		c->set_custom_minimum_size(Size2(80, 30));
		return c;
	};
	motion(Vector2(160, 180));
	frame(0.6f);
	Control *popup = gui()->get_tooltip_popup();
	ASSERT_NE(popup, nullptr);
	EXPECT_EQ(popup->get_size(), Size2(80, 30));
	EXPECT_EQ(popup->get_position(), Vector2(120, 170));
}

// The offset is the setting as it stands at each placement: once cleared,
// the store reports it missing and the popup sits at the pointer; declared
// again, the next popup is beside the pointer again.
TEST_F(GuiRoutingTest, TooltipOffsetIsTheSettingReadAtEachPlacement) {
	const char *offset_setting = "display/mouse_cursor/tooltip_position_offset";
	ProjectSettings *ps = ProjectSettings::get_singleton();
	LogControl *host = control(root(), "host", Rect2(100, 100, 100, 50));
	host->set_tooltip("tip");
	ps->clear(offset_setting);
	motion(Vector2(121, 121));
	frame(0.6f);
	Control *popup = gui()->get_tooltip_popup();
	ASSERT_NE(popup, nullptr);
	EXPECT_EQ(popup->get_global_position(), Vector2(121, 121));
	EXPECT_TRUE(errors.has("Property not found: " + std::string(offset_setting))) << errors.last();

	GLOBAL_DEF(offset_setting, Point2(10, 10));
	motion(Vector2(50, 50)); // off the host: dismissed
	frame();
	motion(Vector2(122, 122));
	frame(0.6f);
	popup = gui()->get_tooltip_popup();
	ASSERT_NE(popup, nullptr);
	EXPECT_EQ(popup->get_global_position(), Vector2(132, 132));
}

TEST_F(GuiRoutingTest, HandlersThatFreeControlsDuringTheWalksAreSafe) {
	LogControl *parent = control(root(), "parent", Rect2(0, 0, 100, 100));
	parent->set_mouse_filter(Control::MOUSE_FILTER_PASS);
	LogControl *child = control(parent, "child", Rect2(0, 0, 50, 50));
	child->set_mouse_filter(Control::MOUSE_FILTER_PASS);
	// The child frees itself while handling the press; the walk stops there.
	child->on_input = [](LogControl *c, const Ref<InputEvent> &) { memdelete(c); };
	button(Vector2(10, 10), 1, true);
	EXPECT_EQ(gui()->get_mouse_focus(), nullptr);
	button(Vector2(10, 10), 1, false);
	// A control freed by its own enter notification is not hovered.
	LogControl *other = control(root(), "other", Rect2(200, 0, 50, 50));
	other->on_notification = [](LogControl *c, int p_what) {
		if (p_what == Control::NOTIFICATION_MOUSE_ENTER) {
			c->queue_delete();
		}
	};
	motion(Vector2(210, 10));
	frame();
	motion(Vector2(220, 10));
	EXPECT_EQ(gui()->get_mouse_over(), nullptr);
}

} // namespace QV_TEST_UNIT
