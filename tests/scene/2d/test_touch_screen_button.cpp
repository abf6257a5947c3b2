// TouchScreenButton in a real tree over the real 2D physics server (its
// shape test): the three hit tests, pressing by touch and by the mouse the
// input singleton turns into touches, pass-by presses, the action it holds
// in the input singleton and the action events it feeds the tree, in order
// with its signals, and the ways a held button lets go.

#include "scene/2d/touch_screen_button.h"
#include "scene/resources/primitive_shapes_2d.h"
#include "servers/physics_2d/physics_2d_server_sw.h"
#include "tests/scene/2d/canvas_2d_fixture.h"
#include "tests/scene/gui/action_input.h"

#include "core/object/class_db.h"

#include <memory>

namespace QV_TEST_UNIT {

namespace {

// Sits before the button in the input pass and logs the action events that
// reach it, in one log with the button's signals.
class ActionEventProbe : public Node {
	QVCLASS(ActionEventProbe, Node);

protected:
	static void _bind_methods() {
		ClassDB::bind_method("_input", &ActionEventProbe::_input);
		ClassDB::bind_method("on_signal", &ActionEventProbe::on_signal);
	}

public:
	std::vector<std::string> log;
	void _input(const Ref<InputEvent> &p_event) {
		const Ref<InputEventAction> action = p_event;
		if (action.is_valid()) {
			log.push_back(std::string("event ") + String(action->get_action()).utf8().get_data() + (action->is_pressed() ? " down" : " up"));
		}
	}
	void on_signal(const String &p_signal) { log.push_back(p_signal.utf8().get_data()); }
	std::vector<std::string> take() {
		std::vector<std::string> out;
		out.swap(log);
		return out;
	}
};

using Log = std::vector<std::string>;

class TouchScreenButtonTest : public Canvas2DFixture {
protected:
	Physics2DServer *physics = nullptr;
	std::unique_ptr<ActionInput> actions;
	ActionEventProbe *probe_node = nullptr;
	TouchScreenButton *button = nullptr;
	bool routed_to_tree = false; // the input singleton delivers to this tree

	void SetUp() override {
		Canvas2DFixture::SetUp();
		physics = memnew(Physics2DServerSW);
		physics->init();
		if (!ClassDB::class_exists("ActionEventProbe")) {
			ClassDB::register_class<ActionEventProbe>();
		}
		actions.reset(new ActionInput);
		probe_node = memnew(ActionEventProbe);
		probe_node->set_name("Probe");
		root()->add_child(probe_node);
		probe_node->set_process_input(true);
		button = memnew(TouchScreenButton);
		button->set_name("Button");
		button->set_position(Vector2(100, 50));
		for (const char *s : { "pressed", "released" }) {
			button->connect(s, probe_node, "on_signal", varray(String(s)));
		}
	}
	void TearDown() override {
		if (!button->is_inside_tree()) {
			memdelete(button);
		}
		if (routed_to_tree) {
			actions->input->set_main_loop(nullptr);
		}
		actions.reset();
		Canvas2DFixture::TearDown();
		physics->finish();
		memdelete(physics);
	}
	void enter() {
		root()->add_child(button);
		frame();
	}
	void touch(int p_finger, const Vector2 &p_at, bool p_pressed, int p_device = 0) {
		Ref<InputEventScreenTouch> t;
		t.instance();
		t->set_index(p_finger);
		t->set_position(p_at);
		t->set_pressed(p_pressed);
		t->set_device(p_device);
		tree->input_event(t);
	}
	void drag(int p_finger, const Vector2 &p_at) {
		Ref<InputEventScreenDrag> d;
		d.instance();
		d->set_index(p_finger);
		d->set_position(p_at);
		tree->input_event(d);
	}
	// The texture commands the button's item holds after a redraw.
	std::vector<RID> drawn_textures() {
		frame();
		std::vector<RID> out;
		for (int i = 0; i < command_count(button); i++) {
			const RasterizerCanvas::Item::Command *c = item_of(button)->commands[i];
			if (c->type == RasterizerCanvas::Item::Command::TYPE_RECT) {
				out.push_back(static_cast<const RasterizerCanvas::Item::CommandRect *>(c)->texture);
			}
		}
		return out;
	}
	static Ref<RectangleShape2D> square(float p_extent) {
		Ref<RectangleShape2D> shape;
		shape.instance();
		shape->set_extents(Vector2(p_extent, p_extent));
		return shape;
	}
	bool action_down(const char *p_action) { return Input::get_singleton()->is_action_pressed(p_action); }
};

TEST_F(TouchScreenButtonTest, NewButtonHoldsNothing) {
	EXPECT_FALSE(button->is_pressed());
	EXPECT_TRUE(button->get_texture().is_null());
	EXPECT_TRUE(button->get_shape().is_null());
	EXPECT_TRUE(button->get_bitmask().is_null());
	EXPECT_TRUE(button->is_shape_centered());
	EXPECT_TRUE(button->is_shape_visible());
	EXPECT_EQ(button->get_action(), String());
	EXPECT_EQ(button->get_visibility_mode(), TouchScreenButton::VISIBILITY_ALWAYS);
	ASSERT_TRUE(button->get_probe_square().is_valid());
	EXPECT_EQ(button->get_probe_square()->get_extents(), Vector2(0.5, 0.5));
	EXPECT_EQ(button->get_anchorable_rect(), Rect2());
	button->set_texture(texture(30, 20));
	EXPECT_EQ(button->get_anchorable_rect(), Rect2(0, 0, 30, 20));
	// A null event, as a script may hand it, is passed by.
	enter();
	Array no_event;
	no_event.push_back(Variant());
	button->callv("_input", no_event);
	EXPECT_FALSE(button->is_pressed());
}

// Which of the shape, the mask and the texture decides, and where. The
// button sits at (100, 50) scaled by 2, so local (x, y) is screen
// (100 + 2x, 50 + 2y).
TEST_F(TouchScreenButtonTest, HitTestsByShapeMaskAndTexture) {
	enum What { TEXTURE = 1,
		SHAPE = 2,
		MASK = 4,
		UNCENTERED = 8 };
	struct Case {
		const char *what;
		int parts;
		Vector2 local;
		bool hit;
		const char *report = nullptr; // the one error report, if any
	};
	// Texture 40 x 20; shape a 10 x 10 square (extents 5); mask 40 x 20
	// with only its left half set.
	const Case cases[] = {
		{ "texture: its corner", TEXTURE, Vector2(0, 0), true },
		{ "texture: one past its width", TEXTURE, Vector2(40, 5), false },
		{ "texture: just inside its height", TEXTURE, Vector2(39.9f, 19.9f), true },
		{ "texture: left of it", TEXTURE, Vector2(-0.1f, 5), false },
		{ "nothing set", 0, Vector2(0, 0), false },
		{ "shape centred on half the texture", TEXTURE | SHAPE, Vector2(20, 10), true },
		{ "shape centred on half the texture: its old place", TEXTURE | SHAPE, Vector2(1, 1), false },
		{ "shape centred on half its own rectangle", SHAPE, Vector2(5, 5), true },
		{ "shape centred on half its own rectangle: far corner", SHAPE, Vector2(10.6f, 5), false },
		{ "shape at the origin", SHAPE | UNCENTERED, Vector2(0, 0), true },
		{ "shape at the origin: the probe reaches its left edge", SHAPE | UNCENTERED, Vector2(-5.6f, 0), true },
		{ "shape at the origin: beyond the probe", SHAPE | UNCENTERED, Vector2(-6.2f, 0), false },
		{ "texture ignored beside a shape", TEXTURE | SHAPE, Vector2(2, 2), false },
		{ "mask: a set bit", MASK, Vector2(5, 5), true },
		{ "mask: a clear bit", MASK, Vector2(30, 5), false },
		{ "mask: outside it", MASK, Vector2(-1, 5), false },
		{ "mask: the last half pixel of its last row rounds past it", MASK, Vector2(5, 19.8f), false, "Index y = 20 is out of bounds (height = 20)." },
		{ "shape hit where the mask is clear", SHAPE | MASK | UNCENTERED, Vector2(30, 5), false },
		{ "shape wins over a clear bit", SHAPE | MASK, Vector2(5, 5), true },
		{ "mask decides where the shape misses", SHAPE | MASK | UNCENTERED, Vector2(15, 15), true },
		{ "texture ignored beside a mask", TEXTURE | MASK, Vector2(30, 5), false },
	};
	Ref<BitMap> mask;
	mask.instance();
	mask->create(Size2(40, 20));
	mask->set_bit_rect(Rect2(0, 0, 20, 20), true);
	button->set_scale(Vector2(2, 2));
	enter();
	for (const Case &c : cases) {
		button->set_texture(c.parts & TEXTURE ? Ref<Texture>(texture(40, 20)) : Ref<Texture>());
		button->set_shape(c.parts & SHAPE ? Ref<Shape2D>(square(5)) : Ref<Shape2D>());
		button->set_bitmask(c.parts & MASK ? mask : Ref<BitMap>());
		button->set_shape_centered(!(c.parts & UNCENTERED));
		ErrorCapture errs;
		touch(0, Vector2(100, 50) + c.local * 2, true);
		EXPECT_EQ(button->is_pressed(), c.hit) << c.what;
		EXPECT_EQ(errs.count(), c.report ? 1u : 0u) << c.what;
		if (c.report) {
			EXPECT_EQ(errs.last(), c.report) << c.what;
		}
		touch(0, Vector2(), false);
		EXPECT_FALSE(button->is_pressed()) << c.what;
	}
}

// A press sends the action event through the whole input pass before
// "pressed"; a release does the same before "released". Other fingers and
// other devices change nothing, and lifting the holding finger anywhere lets
// go.
TEST_F(TouchScreenButtonTest, FingerHoldsTheActionUntilLifted) {
	ActionInput::bind("jump", KEY_SPACE, false);
	button->set_texture(texture(40, 20));
	button->set_action("jump");
	enter();
	touch(0, Vector2(110, 60), true, 3); // another device
	EXPECT_FALSE(button->is_pressed());
	touch(0, Vector2(90, 60), true); // outside
	touch(0, Vector2(90, 60), false);
	EXPECT_TRUE(probe_node->take().empty());

	touch(2, Vector2(110, 60), true);
	EXPECT_TRUE(button->is_pressed());
	EXPECT_TRUE(action_down("jump"));
	EXPECT_EQ(probe_node->take(), (Log{ "event jump down", "pressed" }));
	touch(1, Vector2(120, 60), true); // a second finger on it
	touch(1, Vector2(120, 60), false);
	drag(2, Vector2(300, 300)); // sliding off keeps it without pass-by
	EXPECT_TRUE(button->is_pressed());
	EXPECT_TRUE(probe_node->take().empty());
	touch(2, Vector2(300, 300), false);
	EXPECT_FALSE(button->is_pressed());
	EXPECT_FALSE(action_down("jump"));
	EXPECT_EQ(probe_node->take(), (Log{ "event jump up", "released" }));
	drag(0, Vector2(110, 60)); // sliding on presses nothing without pass-by
	EXPECT_FALSE(button->is_pressed());

	// Without an action: only the signals.
	button->set_action("");
	touch(0, Vector2(110, 60), true);
	touch(0, Vector2(110, 60), false);
	EXPECT_EQ(probe_node->take(), (Log{ "pressed", "released" }));
}

// The left mouse button, turned into touches of finger 0 by the input
// singleton, presses and releases the button like a finger.
TEST_F(TouchScreenButtonTest, MouseEmulatedTouchPresses) {
	actions->input->set_main_loop(tree);
	routed_to_tree = true;
	actions->input->set_emulate_touch_from_mouse(true);
	button->set_texture(texture(40, 20));
	enter();
	for (bool down : { true, false }) {
		Ref<InputEventMouseButton> mb;
		mb.instance();
		mb->set_button_index(BUTTON_LEFT);
		mb->set_pressed(down);
		mb->set_position(Vector2(120, 55));
		mb->set_global_position(Vector2(120, 55));
		actions->input->parse_input_event(mb);
		EXPECT_EQ(button->is_pressed(), down);
	}
	EXPECT_EQ(probe_node->take(), (Log{ "pressed", "released" }));
}

TEST_F(TouchScreenButtonTest, PassbyPressFollowsTheHoldingFinger) {
	button->set_texture(texture(40, 20));
	button->set_passby_press(true);
	button->set_action("dash");
	enter();
	drag(1, Vector2(50, 50)); // outside: nothing
	drag(1, Vector2(110, 55)); // slides on
	EXPECT_TRUE(button->is_pressed());
	drag(1, Vector2(115, 55)); // moves inside: still held, nothing new
	drag(0, Vector2(300, 300)); // another finger elsewhere
	drag(0, Vector2(112, 55)); // and onto it while held
	EXPECT_EQ(probe_node->take(), (Log{ "event dash down", "pressed" }));
	drag(1, Vector2(300, 55)); // the holder slides off
	EXPECT_FALSE(button->is_pressed());
	EXPECT_FALSE(action_down("dash"));
	EXPECT_EQ(probe_node->take(), (Log{ "event dash up", "released" }));

	touch(0, Vector2(110, 55), true); // a new touch presses too
	EXPECT_TRUE(button->is_pressed());
	touch(0, Vector2(300, 300), true); // put down again outside: released
	EXPECT_FALSE(button->is_pressed());
	touch(0, Vector2(110, 55), true);
	touch(0, Vector2(110, 55), false); // lifted inside
	EXPECT_FALSE(button->is_pressed());
	EXPECT_EQ(probe_node->take(), (Log{ "event dash down", "pressed", "event dash up", "released", "event dash down", "pressed", "event dash up", "released" }));
}

// Hiding and pausing release with the event and the signal; leaving the
// tree releases the action alone.
TEST_F(TouchScreenButtonTest, LettingGoWhenHiddenPausedOrRemoved) {
	button->set_texture(texture(40, 20));
	button->set_action("fire");
	enter();
	touch(0, Vector2(110, 55), true);
	probe_node->take();
	button->hide();
	EXPECT_FALSE(button->is_pressed());
	EXPECT_FALSE(button->is_processing_input());
	EXPECT_EQ(probe_node->take(), (Log{ "event fire up", "released" }));
	button->show();
	EXPECT_TRUE(button->is_processing_input());

	touch(0, Vector2(110, 55), true);
	probe_node->take();
	probe_node->set_pause_mode(Node::PAUSE_MODE_PROCESS);
	tree->set_pause(true);
	EXPECT_FALSE(button->is_pressed());
	EXPECT_EQ(probe_node->take(), (Log{ "event fire up", "released" }));
	tree->set_pause(false);

	touch(0, Vector2(110, 55), true);
	probe_node->take();
	EXPECT_TRUE(action_down("fire"));
	root()->remove_child(button);
	EXPECT_FALSE(button->is_pressed());
	EXPECT_FALSE(action_down("fire"));
	EXPECT_TRUE(probe_node->take().empty());
}

// A new action name while held ends the old action at once and starts
// nothing under the new one, so nothing stays pressed after the finger
// lifts.
TEST_F(TouchScreenButtonTest, RenamingTheActionWhileHeldEndsTheOldOne) {
	button->set_texture(texture(40, 20));
	button->set_action("left");
	enter();
	touch(0, Vector2(110, 55), true);
	probe_node->take();
	button->set_action("right");
	EXPECT_FALSE(action_down("left"));
	EXPECT_FALSE(action_down("right"));
	EXPECT_EQ(probe_node->take(), (Log{ "event left up" }));
	touch(0, Vector2(110, 55), false);
	EXPECT_FALSE(action_down("right"));
	EXPECT_EQ(probe_node->take(), (Log{ "event right up", "released" }));
}

TEST_F(TouchScreenButtonTest, DrawsTheTextureOfItsState) {
	const Ref<SizedTexture> normal = texture(40, 20);
	const Ref<SizedTexture> down = texture(40, 20, Color(1, 0, 0));
	button->set_texture(normal);
	enter();
	EXPECT_EQ(drawn_textures(), std::vector<RID>{ normal->get_rid() });
	touch(0, Vector2(110, 55), true);
	EXPECT_EQ(drawn_textures(), std::vector<RID>{ normal->get_rid() }); // no pressed texture: the normal one
	button->set_texture_pressed(down);
	EXPECT_EQ(drawn_textures(), std::vector<RID>{ down->get_rid() });
	touch(0, Vector2(110, 55), false);
	EXPECT_EQ(drawn_textures(), std::vector<RID>{ normal->get_rid() });

	// A change of the shape redraws through its "changed" signal.
	Ref<RectangleShape2D> shape = square(10);
	button->set_shape(shape);
	frame();
	const int before = item_of(button)->commands.size();
	shape->set_extents(Vector2(3, 3));
	frame();
	EXPECT_EQ(item_of(button)->commands.size(), before); // drawn again, not added to
	button->set_shape(Ref<Shape2D>());
	EXPECT_FALSE(shape->is_connected("changed", button, "update"));
}

// Without a touch screen the touch-screen-only button neither draws nor
// takes input on entering; a later visibility change switches input on
// regardless (the first draw of a canvas item is one), and switching to
// "always" only makes it drawn.
TEST_F(TouchScreenButtonTest, TouchScreenOnlyWithoutATouchScreen) {
	actions->input->set_emulate_touch_from_mouse(false);
	button->set_texture(texture(40, 20));
	button->set_visibility_mode(TouchScreenButton::VISIBILITY_TOUCHSCREEN_ONLY);
	root()->add_child(button);
	EXPECT_FALSE(button->is_processing_input());
	EXPECT_TRUE(drawn_textures().empty());
	button->set_process_input(false);
	button->hide();
	button->show();
	EXPECT_TRUE(button->is_processing_input());
	EXPECT_TRUE(drawn_textures().empty());
	button->set_visibility_mode(TouchScreenButton::VISIBILITY_ALWAYS);
	EXPECT_EQ(drawn_textures().size(), 1u);

	// With one (the mouse standing in for it), it behaves as "always".
	actions->input->set_emulate_touch_from_mouse(true);
	button->set_visibility_mode(TouchScreenButton::VISIBILITY_TOUCHSCREEN_ONLY);
	root()->remove_child(button);
	button->set_process_input(false);
	root()->add_child(button);
	EXPECT_TRUE(button->is_processing_input());
	EXPECT_EQ(drawn_textures().size(), 1u);
}

} // namespace

} // namespace QV_TEST_UNIT
