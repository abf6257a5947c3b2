// Physics object picking in 2D: a real 2D physics server, collision
// objects on the viewport's canvas and on a canvas layer, pointer events
// through the tree's input entry and physics frames driven by hand.

#include "scene/2d/area_2d.h"
#include "scene/main/canvas_layer.h"
#include "scene/main/world_2d.h"
#include "scene/resources/primitive_shapes_2d.h"
#include "servers/physics_2d/physics_2d_server_sw.h"
#include "tests/scene/2d/physics_2d_fixture.h"
#include "tests/support/input_event_builders.h"

namespace QV_TEST_UNIT {

namespace {

class PickingTest : public Physics2DFixture {
protected:
	void SetUp() override {
		Physics2DFixture::SetUp();
		root()->set_physics_object_picking(true);
	}
	// A pickable 20x20 box centred on p_pos, logging what it receives.
	CollisionObject2D *box(Node *p_parent, const String &p_name, const Vector2 &p_pos) {
		CollisionObject2D *o = memnew(Area2D);
		o->set_name(p_name);
		Ref<RectangleShape2D> shape;
		shape.instance();
		shape->set_extents(Vector2(10, 10));
		o->shape_owner_add_shape(o->create_shape_owner(o), shape);
		o->set_position(p_pos);
		p_parent->add_child(o);
		LogNode *sink = sink_node();
		for (const char *signal : { "mouse_entered", "mouse_exited" }) {
			Vector<Variant> binds;
			binds.push_back(String(p_name) + " " + signal);
			o->connect(signal, sink, "_on_signal", binds);
		}
		return o;
	}
	LogNode *sink = nullptr;
	LogNode *sink_node() {
		if (!sink) {
			sink = add(root(), "log");
			sink->log_process = false;
		}
		return sink;
	}
	void move(const Vector2 &p_pos) {
		Ref<InputEventMouseMotion> mm = new_event<InputEventMouseMotion>();
		mm->set_position(p_pos);
		mm->set_global_position(p_pos);
		tree->input_event(mm);
	}
	void physics_frame() {
		tree->flush_transform_notifications();
		tree->iteration(0.016f);
	}
	static std::vector<std::string> picks() { return scene_log_with("log:"); }
};

} // namespace

TEST_F(PickingTest, PointerEntersMovesAndLeavesObjectsOnEveryCanvas) {
	CollisionObject2D *a = box(root(), "a", Vector2(50, 50));
	CanvasLayer *layer = memnew(CanvasLayer);
	layer->set_offset(Vector2(100, 0));
	root()->add_child(layer);
	box(layer, "b", Vector2(50, 50)); // at (150, 50) on the screen
	scene_log().clear();

	move(Vector2(50, 50));
	physics_frame();
	EXPECT_EQ(picks(), (std::vector<std::string>{ "log:\"a mouse_entered\"" }));
	scene_log().clear();
	// No event: the still pointer is replayed; a hovered object gets nothing.
	physics_frame();
	EXPECT_TRUE(picks().empty());
	// The object moves away under the still pointer: it is left.
	a->set_position(Vector2(300, 300));
	physics_frame();
	EXPECT_EQ(picks(), (std::vector<std::string>{ "log:\"a mouse_exited\"" }));
	scene_log().clear();
	// The layer's object, through the layer's transform.
	move(Vector2(150, 50));
	physics_frame();
	EXPECT_EQ(picks(), (std::vector<std::string>{ "log:\"b mouse_entered\"" }));
	scene_log().clear();
	// The window losing the pointer leaves every hovered object.
	root()->notification(Node::NOTIFICATION_WM_MOUSE_EXIT);
	EXPECT_EQ(picks(), (std::vector<std::string>{ "log:\"b mouse_exited\"" }));
	scene_log().clear();
	physics_frame(); // the pointer is forgotten: no replay
	EXPECT_TRUE(picks().empty());
}

TEST_F(PickingTest, HandlersThatFreeObjectsAndLayersDuringPickingAreSafe) {
	CanvasLayer *layer = memnew(CanvasLayer);
	root()->add_child(layer);
	CollisionObject2D *a = box(root(), "a", Vector2(50, 50));
	CollisionObject2D *b = box(root(), "b", Vector2(55, 55));
	CollisionObject2D *c = box(layer, "c", Vector2(50, 50));
	// Whichever of a and b enters first frees the other one and the layer.
	int frees = 0;
	sink_node()->on_touch = [&](LogNode *, int) {
		if (frees++ == 0) {
			if (ObjectDB::get_instance(b->get_instance_id()) && ObjectDB::get_instance(a->get_instance_id())) {
				memdelete(b);
			}
			memdelete(layer);
		}
	};
	Vector<Variant> binds;
	binds.push_back(1);
	a->connect("mouse_entered", sink_node(), "touch", binds);
	b->connect("mouse_entered", sink_node(), "touch", binds);
	(void)c;
	move(Vector2(52, 52));
	physics_frame();
	EXPECT_EQ(frees, 1);
	physics_frame();
	root()->notification(Node::NOTIFICATION_WM_FOCUS_OUT);
}

TEST_F(PickingTest, KeysOnlyUpdateModifiersAndHandledEventsDropTheHover) {
	box(root(), "a", Vector2(50, 50));
	move(Vector2(50, 50));
	physics_frame();
	scene_log().clear();
	Ref<InputEventKey> k = new_event<InputEventKey>();
	k->set_pressed(true);
	k->set_shift(true);
	tree->input_event(k);
	physics_frame();
	EXPECT_TRUE(picks().empty());
	// Marking an event handled leaves every hovered object at once.
	root()->set_input_as_handled();
	EXPECT_EQ(picks(), (std::vector<std::string>{ "log:\"a mouse_exited\"" }));
	// Switching picking off empties the queue.
	move(Vector2(50, 50));
	root()->set_physics_object_picking(false);
	EXPECT_EQ(root()->get_pending_pick_event_count(), 0);
}

TEST_F(PickingTest, AnExitHandlerThatFreesTheViewportWhenTheHoverIsDropped) {
	// A nested viewport sharing the root's world, two objects hovered; a
	// handled event drops the hover and the first exit frees the viewport.
	Viewport *vp = memnew(Viewport);
	vp->set_size(Size2(200, 200));
	vp->set_physics_object_picking(true);
	root()->add_child(vp);
	CollisionObject2D *a = box(vp, "a", Vector2(50, 50));
	CollisionObject2D *b = box(vp, "b", Vector2(55, 55));
	Ref<InputEventMouseMotion> mm = new_event<InputEventMouseMotion>();
	mm->set_position(Vector2(52, 52));
	mm->set_global_position(Vector2(52, 52));
	vp->unhandled_input(mm);
	scene_log().clear();
	physics_frame();
	EXPECT_EQ(picks().size(), 2u);
	const ObjectID vp_id = vp->get_instance_id();
	sink_node()->on_touch = [vp_id](LogNode *, int) {
		if (Object *o = ObjectDB::get_instance(vp_id)) {
			memdelete(o);
		}
	};
	Vector<Variant> binds;
	binds.push_back(1);
	a->connect("mouse_exited", sink_node(), "touch", binds);
	b->connect("mouse_exited", sink_node(), "touch", binds);
	tree->input_event(mm); // the tree has an event to mark handled
	vp->set_input_as_handled();
	EXPECT_EQ(ObjectDB::get_instance(vp_id), nullptr);
	physics_frame();
}

} // namespace QV_TEST_UNIT
