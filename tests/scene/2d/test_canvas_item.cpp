// CanvasItem: the deferred redraw (one per batch of requests, none on an
// idle frame), visibility and its first-draw notification, draw order of
// root and child items, the cached global transform with its branch
// invalidation and the two transform notifications, and the drawing
// commands whose geometry is computed here (rect outline, arc).

#include "core/math/math_funcs.h"
#include "core/object/script_language.h"
#include "scene/gui/box_container.h"
#include "scene/main/canvas_layer.h"
#include "scene/resources/material.h"
#include "tests/scene/2d/canvas_2d_fixture.h"
#include "tests/support/allocation_cap.h"
#include "tests/support/bare_script_instance.h"

#include <cmath>
#include <functional>
#include <string>

namespace QV_TEST_UNIT {

namespace {

using Item = RasterizerCanvas::Item;

class CanvasItemTest : public Canvas2DFixture {};

} // namespace

TEST_F(CanvasItemTest, RedrawRunsOncePerBatchAndAnIdleFrameRecordsNothing) {
	DrawProbe *p = probe(root());
	p->body = [](DrawProbe *self) { self->draw_rect(Rect2(0, 0, 4, 4), Color(1, 0, 0)); };
	p->update();
	p->update();
	frame();
	EXPECT_EQ(p->draws, 1);
	ASSERT_EQ(command_count(p), 1);
	const Item::Command *recorded = item_of(p)->commands[0];

	// Idle frames: no redraw, the recorded command stays as it was.
	for (int i = 0; i < 3; i++) {
		frame();
	}
	EXPECT_EQ(p->draws, 1);
	ASSERT_EQ(command_count(p), 1);
	EXPECT_EQ(item_of(p)->commands[0], recorded);

	// A move changes the transform only; it records nothing.
	p->set_position(Vector2(5, 5));
	frame();
	EXPECT_EQ(p->draws, 1);

	// update() from inside the draw handler is dropped.
	p->body = [](DrawProbe *self) { self->update(); };
	p->update();
	frame();
	frame();
	EXPECT_EQ(p->draws, 2);
	EXPECT_EQ(command_count(p), 0);
}

TEST_F(CanvasItemTest, ARedrawLostToAFullQueueCanBeRequestedAgain) {
	DrawProbe *p = probe(root(), "p");
	DrawProbe *filler = probe(root(), "filler");
	frame();
	const int draws = p->draws;
	MessageQueue *mq = MessageQueue::get_singleton();
	while (mq->push_call(filler, "_toplevel_raise_self") == OK) {
	}
	p->update(); // lost: the queue is full
	mq->flush();
	p->update();
	frame();
	EXPECT_EQ(p->draws, draws + 1);
}

// Each redraw request is a message of its own: items entering the tree
// together take 24 bytes of the queue each, and once it is full the rest
// are refused, each with its report, and do not draw. Here the queue holds
// 170 messages and 200 items enter.
TEST_F(CanvasItemTest, EachRedrawRequestTakesItsOwnRoomAndAFullQueueRefusesTheRest) {
	ASSERT_NE(queue, nullptr);
	memdelete(queue);
	queue = memnew(MessageQueue(4));
	Node2D *parent = memnew(Node2D);
	std::vector<DrawProbe *> children;
	for (int i = 0; i < 200; i++) {
		children.push_back(memnew(DrawProbe));
		parent->add_child(children.back());
	}
	root()->add_child(parent);
	const uint32_t used = queue->get_used();
	EXPECT_GE(used, 170u * 24u);
	EXPECT_LT(used, 4096u);
	const size_t refused = errors.count();
	EXPECT_GT(refused, 0u);
	frame();
	int drawn = 0;
	for (DrawProbe *c : children) {
		drawn += c->draws;
	}
	EXPECT_EQ(size_t(drawn), children.size() - refused);
}

TEST_F(CanvasItemTest, FirstDrawSendsOneVisibilityChangeAndHiddenItemsDrawNothing) {
	DrawProbe *shown = probe(root(), "shown");
	DrawProbe *hidden = memnew(DrawProbe);
	hidden->hide();
	root()->add_child(hidden);
	frame();
	EXPECT_EQ(shown->visibility_changes, 1);
	EXPECT_EQ(shown->draws, 1);
	EXPECT_EQ(hidden->visibility_changes, 0);
	EXPECT_EQ(hidden->draws, 0);

	hidden->show();
	frame();
	EXPECT_EQ(hidden->visibility_changes, 1); // from show(); the redraw sends none
	EXPECT_EQ(hidden->draws, 1);
}

TEST_F(CanvasItemTest, HidePropagatesToVisibleChildrenAndTopLevelOnes) {
	DrawProbe *parent = probe(root(), "parent");
	DrawProbe *child = probe(parent, "child");
	DrawProbe *own_hidden = probe(parent, "own_hidden");
	DrawProbe *top = probe(parent, "top");
	top->set_as_toplevel(true);
	own_hidden->hide();
	frame();
	const int child_before = child->visibility_changes;
	const int hidden_before = own_hidden->visibility_changes;
	const int top_before = top->visibility_changes;

	parent->hide();
	EXPECT_EQ(child->visibility_changes, child_before + 1);
	EXPECT_EQ(own_hidden->visibility_changes, hidden_before);
	EXPECT_EQ(top->visibility_changes, top_before + 1);
	EXPECT_FALSE(child->is_visible_in_tree());
	EXPECT_TRUE(top->is_visible_in_tree());

	// A redraw of a hidden item clears its commands and draws nothing.
	child->body = [](DrawProbe *self) { self->draw_circle(Vector2(), 2, Color(1, 1, 1)); };
	const int draws = child->draws;
	parent->show();
	child->hide();
	frame();
	EXPECT_EQ(child->draws, draws);
}

TEST_F(CanvasItemTest, RootItemsAreNumberedInTreeOrderAndChildrenByNodeIndex) {
	DrawProbe *a = probe(root(), "a");
	DrawProbe *b = probe(root(), "b");
	Node *plain = memnew(Node);
	a->add_child(plain);
	DrawProbe *c = probe(a, "c");
	frame();
	EXPECT_EQ(item_of(a)->draw_index, 0);
	EXPECT_EQ(item_of(b)->draw_index, 1);
	EXPECT_EQ(item_of(c)->draw_index, 1); // the plain node counts
	EXPECT_EQ(item_of(c)->parent, a->get_canvas_item());

	root()->move_child(b, 0);
	frame();
	EXPECT_EQ(item_of(b)->draw_index, 2); // the counter is not reset by a move
	EXPECT_EQ(item_of(a)->draw_index, 3);

	c->set_as_toplevel(true);
	EXPECT_EQ(item_of(c)->parent, root()->get_canvas());
}

// A canvas layer's canvas numbers its root items with a counter of its own,
// and the items below them draw on it: child items answer the layer's canvas.
TEST_F(CanvasItemTest, ItemsBelowACanvasLayerDrawOnItsCanvasAndAreNumberedByIt) {
	DrawProbe *a = probe(root(), "a");
	DrawProbe *b = probe(root(), "b");
	CanvasLayer *layer = memnew(CanvasLayer);
	root()->add_child(layer);
	DrawProbe *c = probe(layer, "c");
	DrawProbe *d = probe(layer, "d");
	DrawProbe *e = probe(c, "e");
	frame();
	EXPECT_EQ(item_of(a)->draw_index, 0);
	EXPECT_EQ(item_of(b)->draw_index, 1);
	EXPECT_EQ(item_of(c)->draw_index, 0);
	EXPECT_EQ(item_of(d)->draw_index, 1);
	EXPECT_EQ(item_of(c)->parent, layer->get_canvas());
	EXPECT_EQ(item_of(e)->parent, c->get_canvas_item());
	EXPECT_EQ(e->get_canvas(), layer->get_canvas());
	EXPECT_EQ(e->get_canvas_layer(), layer);
	EXPECT_EQ(a->get_canvas(), root()->get_canvas());

	// Moved under a root item of the viewport, the child answers its canvas.
	c->remove_child(e);
	a->add_child(e);
	EXPECT_EQ(e->get_canvas(), root()->get_canvas());
}

TEST_F(CanvasItemTest, MirroredPropertiesReachTheServerItem) {
	DrawProbe *p = probe(root());
	p->set_modulate(Color(0.5, 1, 1, 1));
	p->set_self_modulate(Color(1, 0.25, 1, 1));
	p->set_light_mask(5);
	p->set_draw_behind_parent(true);
	EXPECT_EQ(item_of(p)->modulate, Color(0.5, 1, 1, 1));
	EXPECT_EQ(item_of(p)->self_modulate, Color(1, 0.25, 1, 1));
	EXPECT_EQ(item_of(p)->light_mask, 5);
	EXPECT_TRUE(item_of(p)->draw_behind_parent);
	p->set("show_on_top", true);
	EXPECT_FALSE(p->is_draw_behind_parent_enabled());

	Ref<ShaderMaterial> material;
	material.instance();
	p->set("material", material);
	EXPECT_EQ(item_of(p)->material, material->get_rid());
	p->set_material(Ref<Material>());
	EXPECT_EQ(item_of(p)->material, RID());
}

TEST_F(CanvasItemTest, GlobalTransformIsCachedAndInvalidatedDownTheBranch) {
	DrawProbe *parent = probe(root(), "parent");
	DrawProbe *child = probe(parent, "child");
	DrawProbe *top = probe(parent, "top");
	top->set_as_toplevel(true);
	top->set_position(Vector2(1, 1));
	child->set_position(Vector2(3, 0));
	parent->set_position(Vector2(10, 0));
	parent->set_scale(Vector2(2, 2));
	EXPECT_EQ(child->get_global_position(), Vector2(16, 0));
	EXPECT_EQ(top->get_global_position(), Vector2(1, 1));

	frame(); // the notification every item gets after entering
	child->set_notify_transform(true);
	top->set_notify_transform(true);
	child->set_notify_local_transform(true);
	const int child_before = child->transform_changes;
	const int top_before = top->transform_changes;
	parent->set_position(Vector2(20, 0));
	parent->set_position(Vector2(30, 0));
	EXPECT_EQ(child->local_changes, 0); // only the moved item gets the local one
	frame();
	EXPECT_EQ(child->transform_changes, child_before + 1);
	EXPECT_EQ(top->transform_changes, top_before);
	EXPECT_EQ(child->get_global_position(), Vector2(36, 0));

	// Unread since the notification: later moves queue nothing.
	parent->set_position(Vector2(0, 0));
	frame();
	parent->set_position(Vector2(1, 0));
	frame();
	EXPECT_EQ(child->transform_changes, child_before + 2);

	child->set_position(Vector2(4, 0)); // still dirty: nothing queued
	EXPECT_EQ(child->local_changes, 1); // but the local one goes at once
	child->force_update_transform();
	EXPECT_EQ(child->transform_changes, child_before + 2);
	child->get_global_transform();
	child->set_position(Vector2(5, 0));
	child->force_update_transform();
	EXPECT_EQ(child->transform_changes, child_before + 3);
	frame();
	EXPECT_EQ(child->transform_changes, child_before + 3);
}

// An item moved by another item's transform handler is told within the same
// flush; an item told once is told again only at the next flush, so items
// that move themselves or each other from their handlers end the flush.
TEST_F(CanvasItemTest, ItemsMovedByTransformHandlersAreToldOncePerFlush) {
	DrawProbe *a = probe(root(), "a");
	DrawProbe *b = probe(root(), "b");
	frame();
	a->set_notify_transform(true);
	b->set_notify_transform(true);
	const auto nudge = [](DrawProbe *p_item) {
		p_item->get_global_transform(); // read: the next move queues it again
		p_item->set_position(p_item->get_position() + Vector2(1, 0));
	};
	struct Case {
		const char *what;
		bool a_moves_b, a_moves_a, b_moves_a;
		int a_told, b_told; // in one flush
	} cases[] = {
		{ "a moves b", true, false, false, 1, 1 },
		{ "a moves itself", false, true, false, 1, 0 },
		{ "a and b move each other", true, false, true, 1, 1 },
	};
	for (const Case &c : cases) {
		a->on_transform = [&](DrawProbe *self) {
			if (c.a_moves_b) {
				nudge(b);
			}
			if (c.a_moves_a) {
				nudge(self);
			}
		};
		b->on_transform = [&](DrawProbe *) {
			if (c.b_moves_a) {
				nudge(a);
			}
		};
		tree->flush_transform_notifications();
		const int a_before = a->transform_changes;
		const int b_before = b->transform_changes;
		nudge(a);
		tree->flush_transform_notifications();
		EXPECT_EQ(a->transform_changes - a_before, c.a_told) << c.what;
		EXPECT_EQ(b->transform_changes - b_before, c.b_told) << c.what;
		a->on_transform = nullptr;
		b->on_transform = nullptr;
	}
	// Moved again by its own handler: told again at the next flush.
	a->on_transform = [&](DrawProbe *self) { nudge(self); };
	const int a_before = a->transform_changes;
	nudge(a);
	tree->flush_transform_notifications();
	tree->flush_transform_notifications();
	EXPECT_EQ(a->transform_changes - a_before, 2);
	a->on_transform = nullptr;
}

// A body writes its own transform under the block; the first move after
// the block is lifted is still told.
TEST_F(CanvasItemTest, AMoveAfterABlockedWriteIsTold) {
	DrawProbe *a = probe(root(), "a");
	frame();
	a->set_notify_transform(true);
	a->get_global_transform();
	tree->flush_transform_notifications();
	const int before = a->transform_changes;
	a->set_transform_notify_blocked(true);
	a->set_position(Vector2(3, 0));
	a->set_transform_notify_blocked(false);
	tree->flush_transform_notifications();
	EXPECT_EQ(a->transform_changes, before);
	a->set_position(Vector2(4, 0));
	tree->flush_transform_notifications();
	EXPECT_EQ(a->transform_changes, before + 1);
	EXPECT_EQ(a->get_global_transform().get_origin(), Vector2(4, 0));
}

TEST_F(CanvasItemTest, OutsideTheTreeGuardsReportAndReturnIdentity) {
	DrawProbe *p = memnew(DrawProbe);
	EXPECT_EQ(p->get_canvas_transform(), Transform2D());
	EXPECT_TRUE(errors.has("Condition \"!is_inside_tree()\" is true. Returned: Transform2D()"));
	EXPECT_EQ(p->get_global_mouse_position(), Vector2());
	EXPECT_TRUE(errors.has("Condition \"!get_viewport()\" is true. Returned: Vector2()"));
	p->set_notify_transform(true);
	p->update(); // ignored outside the tree
	memdelete(p);
}

TEST_F(CanvasItemTest, DrawRectOutlineOffsetsThickCornersAndWarnsOnFilledArguments) {
	struct Case {
		float width;
		Vector2 lines[4][2];
	};
	const Case cases[] = {
		{ 4.0f, { { { -2, 0 }, { 12, 0 } }, { { 10, 2 }, { 10, 8 } }, { { 12, 10 }, { -2, 10 } }, { { 0, 8 }, { 0, 2 } } } },
		{ 1.9f, { { { 0, 0 }, { 10, 0 } }, { { 10, 0 }, { 10, 10 } }, { { 10, 10 }, { 0, 10 } }, { { 0, 10 }, { 0, 0 } } } },
		{ 2.0f, { { { -1, 0 }, { 11, 0 } }, { { 10, 1 }, { 10, 9 } }, { { 11, 10 }, { -1, 10 } }, { { 0, 9 }, { 0, 1 } } } },
	};
	DrawProbe *p = probe(root());
	for (const Case &c : cases) {
		p->body = [&](DrawProbe *self) { self->draw_rect(Rect2(0, 0, 10, 10), Color(1, 0, 0), false, c.width); };
		p->update();
		frame();
		ASSERT_EQ(command_count(p), 4);
		for (int i = 0; i < 4; i++) {
			const Item::CommandLine *line = command<Item::CommandLine>(p, i);
			EXPECT_EQ(line->from, c.lines[i][0]) << c.width << " edge " << i;
			EXPECT_EQ(line->to, c.lines[i][1]) << c.width << " edge " << i;
			EXPECT_EQ(line->width, c.width);
		}
	}
	errors.clear();
	p->body = [](DrawProbe *self) { self->draw_rect(Rect2(0, 0, 10, 10), Color(1, 0, 0), true, 3.0, true); };
	p->update();
	frame();
	EXPECT_EQ(command_count(p), 1);
	EXPECT_EQ(errors.count(), 2u);
}

TEST_F(CanvasItemTest, DrawArcPlacesItsEndsOnTheAnglesShortCountsDrawNothingAndLongOnesDrawWhole) {
	DrawProbe *p = probe(root());
	p->body = [](DrawProbe *self) { self->draw_arc(Vector2(), 1, 0, Math_PI, 3, Color(1, 1, 1)); };
	p->update();
	frame();
	ASSERT_EQ(command_count(p), 1);
	const Vector<Point2> &pts = command<Item::CommandPolyLine>(p, 0)->lines;
	ASSERT_EQ(pts.size(), 3);
	const float half = (1 / 2.0f) * float(Math_PI);
	EXPECT_EQ(pts[0], Vector2(1, 0));
	EXPECT_EQ(pts[1], Vector2(std::cos(half), std::sin(half)));
	EXPECT_EQ(pts[2], Vector2(std::cos(float(Math_PI)), std::sin(float(Math_PI))));

	for (int count : { 1, 0, -5 }) {
		errors.clear();
		p->body = [count](DrawProbe *self) { self->draw_arc(Vector2(), 1, 0, 1, count, Color(1, 1, 1)); };
		p->update();
		frame();
		EXPECT_EQ(command_count(p), 0);
		EXPECT_TRUE(errors.has("Condition \"p_points.size() < 2\" is true.")) << count;
	}

	// A large count is an arc like any other: every point is recorded.
	errors.clear();
	p->body = [](DrawProbe *self) { self->draw_arc(Vector2(), 1, 0, 1, (1 << 20) + 1, Color(1, 1, 1)); };
	p->update();
	frame();
	ASSERT_EQ(command_count(p), 1);
	EXPECT_EQ(command<Item::CommandPolyLine>(p, 0)->lines.size(), (1 << 20) + 1);
	EXPECT_EQ(errors.count(), 0u) << errors.last();
}

// Under an allocation cap: the points of an arc, or the copy of a script's
// points, that the allocator refuses draw nothing, and the process goes on.
// 600,000 points are held (4.8 MB); their copy takes a block of 8 MB and its
// header, past the cap, as do the arc's 2^20 points.
TEST_F(CanvasItemTest, PointsTheAllocatorRefusesDrawNothing) {
	if (!in_allocation_capped_child("CanvasItemTest.PointsTheAllocatorRefusesDrawNothing", 8)) {
		return;
	}
	PoolVector<Vector2> many;
	ASSERT_EQ(many.resize(600000), OK);
	{
		PoolVector<Vector2>::Write w = many.write();
		for (int i = 0; i < many.size(); i++) {
			w[i] = Vector2(i % 640, i / 640);
		}
	}
	const Color white(1, 1, 1);
	auto args = [](std::initializer_list<Variant> p_values) {
		Array a;
		for (const Variant &v : p_values) {
			a.push_back(v);
		}
		return a;
	};
	const struct {
		const char *method;
		Array args;
	} calls[] = {
		{ "draw_arc", args({ Vector2(), 10, 0, 1, 1 << 20, white }) },
		{ "draw_polyline", args({ many, white }) },
		{ "draw_polyline_colors", args({ many, PoolVector<Color>() }) },
		{ "draw_multiline", args({ many, white }) },
		{ "draw_multiline_colors", args({ many, PoolVector<Color>() }) },
		{ "draw_primitive", args({ many, PoolVector<Color>(), PoolVector<Vector2>() }) },
		{ "draw_polygon", args({ many, PoolVector<Color>() }) },
		{ "draw_colored_polygon", args({ many, white }) },
	};
	DrawProbe *p = probe(root());
	for (const auto &c : calls) {
		SCOPED_TRACE(c.method);
		errors.clear();
		p->body = [&c](DrawProbe *self) {
			self->callv(c.method, c.args);
			self->draw_rect(Rect2(0, 0, 1, 1), Color(1, 1, 1)); // the draw goes on
		};
		p->update();
		frame();
		EXPECT_EQ(command_count(p), 1);
		EXPECT_GE(errors.count(), 1u);
	}
	end_allocation_capped_body();
}

TEST_F(CanvasItemTest, CommandsOutsideARedrawAreRefusedAndSetTransformScalesRows) {
	DrawProbe *p = probe(root());
	frame();
	p->draw_line(Vector2(), Vector2(1, 1), Color(1, 1, 1));
	EXPECT_EQ(errors.last(), "Condition \"!drawing\" is true.");
	EXPECT_EQ(command_count(p), 0);

	p->body = [](DrawProbe *self) {
		self->draw_set_transform(Vector2(5, 0), 0, Vector2(2, 3));
		self->draw_texture(Ref<Texture>(), Vector2());
	};
	errors.clear();
	p->update();
	frame();
	ASSERT_EQ(command_count(p), 1);
	const Transform2D &x = command<Item::CommandTransform>(p, 0)->xform;
	EXPECT_EQ(x.elements[0], Vector2(2, 0));
	EXPECT_EQ(x.elements[1], Vector2(0, 3));
	EXPECT_EQ(x.elements[2], Vector2(5, 0));
	EXPECT_EQ(errors.last(), "Condition \"p_texture.is_null()\" is true.");
}

TEST_F(CanvasItemTest, ScriptFacingRegistration) {
	EXPECT_FALSE(ClassDB::can_instance("CanvasItem"));
	EXPECT_TRUE(ClassDB::is_parent_class("Node2D", "CanvasItem"));
	EXPECT_EQ(ClassDB::get_integer_constant("CanvasItem", "NOTIFICATION_TRANSFORM_CHANGED"), 2000);
	DrawProbe *p = probe(root());
	p->body = [](DrawProbe *self) {
		Variant r = Rect2(0, 0, 2, 2);
		Variant c = Color(0, 1, 0);
		const Variant *args[] = { &r, &c };
		VariantCallError err;
		self->call("draw_rect", args, 2, err);
	};
	p->update();
	frame();
	ASSERT_EQ(command_count(p), 1);
	EXPECT_EQ(command<Item::CommandRect>(p, 0)->rect, Rect2(0, 0, 2, 2));
	EXPECT_EQ(errors.count(), 0u);
}

namespace {

// Runs its function when a signal connected to it is emitted.
class SignalHook : public Object {
	QVCLASS(SignalHook, Object);

protected:
	static void _bind_methods() { ClassDB::bind_method("_fire", &SignalHook::_fire); }

public:
	std::function<void()> run;
	void _fire() {
		if (run) {
			run();
		}
	}
};

} // namespace

// A handler of a visibility signal frees a node of the branch being hidden
// (A with children B and C): nothing freed is touched again, the node is
// gone by the end of the frame and every other one is hidden.
TEST_F(CanvasItemTest, HandlersFreeingNodesWhileABranchIsHidden) {
	struct Case {
		const char *signal;
		int emitter; // index into A, B, C
		int freed;
	};
	const Case cases[] = {
		{ "hide", 0, 0 }, // its own hide
		{ "visibility_changed", 0, 0 },
		{ "visibility_changed", 0, 1 }, // a child, before the walk reaches it
		{ "hide", 1, 1 }, // itself, while its parent walks its children
		{ "hide", 1, 2 }, // a later sibling
		{ "visibility_changed", 2, 0 }, // its parent
	};
	if (!ClassDB::class_exists("SignalHook")) {
		ClassDB::register_class<SignalHook>();
	}
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.signal) + " " + std::to_string(c.emitter) + " frees " + std::to_string(c.freed));
		DrawProbe *a = probe(root(), "A");
		DrawProbe *nodes[3] = { a, probe(a, "B"), probe(a, "C") };
		ObjectID ids[3];
		for (int i = 0; i < 3; i++) {
			ids[i] = nodes[i]->get_instance_id();
		}
		SignalHook *hook = memnew(SignalHook);
		bool fired = false;
		hook->run = [&]() {
			if (!fired) {
				fired = true;
				memdelete(nodes[c.freed]);
			}
		};
		nodes[c.emitter]->connect(c.signal, hook, "_fire");
		a->hide();
		frame();
		for (int i = 0; i < 3; i++) {
			Object *o = ObjectDB::get_instance(ids[i]);
			if (i == c.freed || c.freed == 0) { // A takes its children with it
				EXPECT_EQ(o, nullptr) << i;
			} else {
				ASSERT_NE(o, nullptr) << i;
				EXPECT_FALSE(Object::cast_to<CanvasItem>(o)->is_visible_in_tree()) << i;
			}
		}
		if (Object *left = ObjectDB::get_instance(ids[0])) {
			memdelete(Object::cast_to<Node>(left));
		}
		memdelete(hook);
	}
}

namespace {

// A script stand-in that defines `_update_callback` when asked to and logs
// every method called on it.
class UpdateScript : public BareScriptInstance {
public:
	bool defines_update = false;
	std::vector<std::string> *calls = nullptr;

	bool has_method(const StringName &p_method) const override { return defines_update && String(p_method) == "_update_callback"; }
	Variant call(const StringName &p_method, const Variant **, int, Variant::CallError &r_error) override {
		calls->push_back(String(p_method).utf8().get_data());
		r_error.error = has_method(p_method) ? Variant::CallError::CALL_OK : Variant::CallError::CALL_METHOD_NOT_FOUND;
		return Variant();
	}
};

} // namespace

// The queued redraw sits among the other deferred calls in request order: it
// sees what the calls queued before it did and not what the later ones do.
// A node freed before the flush is skipped.
TEST_F(CanvasItemTest, RedrawKeepsItsPlaceAmongDeferredCallsAndSkipsFreedItems) {
	DrawProbe *p = probe(root(), "p");
	DrawProbe *freed = probe(root(), "freed");
	frame();
	std::vector<std::string> seen;
	p->body = [&seen](DrawProbe *self) { seen.push_back(String(self->get_name()).utf8().get_data()); };
	freed->body = [&seen](DrawProbe *) { seen.push_back("freed drew"); };
	MessageQueue *mq = MessageQueue::get_singleton();
	mq->push_call(p, "set_name", "before");
	p->update();
	mq->push_call(p, "set_name", "after");
	freed->update();
	memdelete(freed);
	frame();
	EXPECT_EQ(seen, std::vector<std::string>{ "before" });
	EXPECT_EQ(String(p->get_name()), "after");

	// A control whose container has a sort pending keeps its place too: it
	// draws where it was asked, and again once the sort has resized it.
	VBoxContainer *column = memnew(VBoxContainer);
	root()->add_child(column);
	column->set_size(Size2(100, 50));
	frame();
	LogNode *log = add(root(), "Order");
	Control *child = memnew(Control);
	Vector<Variant> binds;
	binds.push_back("draw");
	child->connect("draw", log, "_on_signal", binds);
	column->add_child(child); // queues the child's redraw, then the sort
	mq->push_call(log, "_on_signal", "marker");
	frame();
	EXPECT_EQ(scene_log_with("Order:\""), (std::vector<std::string>{ "Order:\"draw\"", "Order:\"marker\"", "Order:\"draw\"" }));
	memdelete(column);
}

// A script that defines the redraw method is called in place of the native
// one; a script without it leaves the native redraw to run.
TEST_F(CanvasItemTest, AScriptDefiningTheRedrawMethodIsCalledInstead) {
	for (bool defines : { true, false }) {
		SCOPED_TRACE(defines);
		DrawProbe *p = probe(root(), "p");
		frame();
		const int draws = p->draws;
		std::vector<std::string> calls;
		UpdateScript *script = memnew(UpdateScript);
		script->defines_update = defines;
		script->calls = &calls;
		p->set_script_instance(script);
		p->update();
		frame();
		EXPECT_EQ(calls.front(), "_update_callback");
		EXPECT_EQ(p->draws, defines ? draws : draws + 1);
		memdelete(p);
	}
}

} // namespace QV_TEST_UNIT
