// Viewport worlds, cameras and listeners, the per-frame world update, the
// notifications around entering and leaving the tree, ViewportTexture,
// CanvasLayer and the script interface's tables.

#include "core/object/class_db.h"
#include "scene/2d/node_2d.h"
#include "scene/3d/camera.h"
#include "scene/3d/listener.h"
#include "scene/main/canvas_layer.h"
#include "scene/main/viewport_texture.h"
#include "scene/main/world_2d.h"
#include "scene/resources/world.h"
#include "tests/scene/scene_fixture.h"
#include "tests/support/input_event_builders.h"

#include <functional>

namespace QV_TEST_UNIT {

namespace {

// A node that says it is a 3D node, to see the world notifications.
class Spatial : public LogNode {
	QVCLASS(Spatial, LogNode);

public:
	explicit Spatial(const String &p_name = "") :
			LogNode(p_name) {}
};

class ViewportWorldTest : public SceneFixture {
protected:
	void SetUp() override {
		SceneFixture::SetUp();
		static bool registered = false;
		if (!registered) {
			ClassDB::register_class<Spatial>();
			registered = true;
		}
	}
	bool reported(const std::string &p_text) const {
		for (const CapturedError &e : errors.errors) {
			if (e.error.find(p_text) != std::string::npos || e.message.find(p_text) != std::string::npos) {
				return true;
			}
		}
		return false;
	}
	Spatial *spatial(Node *p_parent, const String &p_name) {
		Spatial *s = memnew(Spatial(p_name));
		s->log_process = false;
		s->on_notification = [](LogNode *p_node, int p_what) {
			if (p_what == 41 || p_what == 42) {
				scene_log().push_back((String(p_node->get_name()) + ":" + itos(p_what)).utf8().get_data());
			}
		};
		p_parent->add_child(s);
		return s;
	}
	// The world notifications (41 enter, 42 exit) the log holds, in order.
	static std::vector<std::string> world_log() {
		std::vector<std::string> out;
		for (const std::string &e : scene_log()) {
			if (e.find(":41") != std::string::npos || e.find(":42") != std::string::npos) {
				out.push_back(e);
			}
		}
		return out;
	}
};

} // namespace

TEST_F(ViewportWorldTest, WorldsInUseFollowOwnAssignedAndParent) {
	// The root has a 3D world from the tree; a nested viewport uses it until
	// it has its own; its 2D world is always its own.
	ASSERT_TRUE(root()->find_world().is_valid());
	Viewport *vp = memnew(Viewport);
	EXPECT_TRUE(vp->find_world().is_null());
	root()->add_child(vp);
	EXPECT_EQ(vp->find_world(), root()->find_world());
	EXPECT_TRUE(vp->get_world().is_null());
	EXPECT_NE(vp->find_world_2d(), root()->find_world_2d());
	EXPECT_EQ(vp->get_canvas(), vp->get_world_2d()->get_canvas());

	// The parent's 2D world is refused; null gives a fresh world, warned.
	const Ref<World2D> before = vp->get_world_2d();
	vp->set_world_2d(root()->get_world_2d());
	EXPECT_EQ(vp->get_world_2d(), before);
	vp->set_world_2d(Ref<World2D>());
	EXPECT_TRUE(vp->get_world_2d().is_valid());
	EXPECT_NE(vp->get_world_2d(), before);
	EXPECT_TRUE(reported("Unable to use parent world as world_2d"));
	EXPECT_TRUE(reported("Invalid world"));

	vp->set_use_own_world(true);
	EXPECT_TRUE(vp->is_using_own_world());
	EXPECT_NE(vp->find_world(), root()->find_world());
	Ref<World> w(memnew(World));
	vp->set_world(w);
	EXPECT_NE(vp->find_world(), w); // its own copy of w
	vp->set_use_own_world(false);
	EXPECT_EQ(vp->find_world(), w);
	vp->set_world(Ref<World>());
	EXPECT_EQ(vp->find_world(), root()->find_world());
	// A root without any 3D world gets no scenario instead of a crash.
	root()->set_world(Ref<World>());
	EXPECT_TRUE(root()->find_world().is_null());
	vp->queue_delete();
	frame();
}

TEST_F(ViewportWorldTest, ThreeDNodesSeeExitThenEnterAroundEveryWorldChange) {
	Viewport *vp = memnew(Viewport);
	root()->add_child(vp);
	spatial(vp, "a");
	Viewport *inner = memnew(Viewport);
	vp->add_child(inner);
	spatial(inner, "b");
	Viewport *own = memnew(Viewport);
	own->set_world(Ref<World>(memnew(World)));
	vp->add_child(own);
	spatial(own, "c");
	scene_log().clear();

	Ref<World> w(memnew(World));
	vp->set_world(w);
	EXPECT_EQ(world_log(), (std::vector<std::string>{ "a:42", "b:42", "a:41", "b:41" }));
	scene_log().clear();
	vp->set_world(w);
	EXPECT_TRUE(world_log().empty());

	// With its own copy, a change of w replaces the copy: exit, then enter.
	vp->set_use_own_world(true);
	const Ref<World> first_copy = vp->find_world();
	scene_log().clear();
	w->emit_changed();
	EXPECT_EQ(world_log(), (std::vector<std::string>{ "a:42", "b:42", "a:41", "b:41" }));
	EXPECT_NE(vp->find_world(), first_copy);
	vp->set_use_own_world(false);
	scene_log().clear();
	w->emit_changed(); // disconnected: nothing
	EXPECT_TRUE(world_log().empty());

	// Without a world or an own world, the change handler reports.
	vp->_own_world_changed();
	EXPECT_TRUE(reported("Condition \"own_world.is_null()\" is true."));
	vp->queue_delete();
	frame();
}

TEST_F(ViewportWorldTest, CamerasAndListenersTakeTurnsAsCurrent) {
	Viewport *vp = memnew(Viewport);
	Node *holder = memnew(Node);
	vp->add_child(holder);
	Camera *a = memnew(Camera);
	Camera *b = memnew(Camera);
	holder->add_child(b); // b comes later in tree order once a is moved first
	holder->add_child(a);
	holder->move_child(a, 0);
	Listener *la = memnew(Listener);
	Listener *lb = memnew(Listener);
	holder->add_child(la);
	holder->add_child(lb);
	root()->add_child(vp);
	// The first camera to enter became current; ready keeps it.
	EXPECT_EQ(vp->get_camera(), a);
	EXPECT_TRUE(a->is_current());
	// No listener asked: ready makes the first in tree order current.
	EXPECT_EQ(vp->get_listener(), la);

	b->make_current();
	EXPECT_EQ(vp->get_camera(), b);
	EXPECT_FALSE(a->is_current());
	// The current camera leaving hands over to the other one.
	holder->remove_child(b);
	EXPECT_EQ(vp->get_camera(), a);
	memdelete(b);
	la->clear_current();
	EXPECT_EQ(vp->get_listener(), lb);

	// The override keeps the rendering camera while the current one changes.
	vp->set_camera_override_perspective(60, 0.1, 50); // off: nothing
	vp->enable_camera_override(true);
	EXPECT_TRUE(vp->is_camera_override_enabled());
	a->clear_current(false);
	EXPECT_EQ(vp->get_camera(), nullptr);
	vp->enable_camera_override(false);
	EXPECT_FALSE(vp->is_camera_override_enabled());

	vp->set_as_audio_listener(true);
	vp->set_as_audio_listener_2d(true);
	EXPECT_TRUE(vp->is_audio_listener());
	EXPECT_TRUE(vp->is_audio_listener_2d());
	vp->queue_delete();
	frame();
}

// The viewport and the worlds reach the 2D and 3D nodes through the sides
// those implement: an object without its side is refused with a report and
// left out, rather than called through a missing side later.
TEST_F(ViewportWorldTest, ObjectsWithoutTheirSideAreRefused) {
	Viewport *vp = memnew(Viewport);
	vp->set_size(Size2(100, 100));
	vp->set_attach_to_screen_rect(Rect2(0, 0, 100, 100));
	vp->set_physics_object_picking(true);
	root()->add_child(vp);
	Node *plain = memnew(Node);
	vp->add_child(plain);
	Ref<World> world = vp->find_world();
	Ref<World2D> world_2d = vp->find_world_2d();
	frame();
	struct Case {
		const char *what;
		std::function<void()> offer;
	};
	const Case cases[] = {
		{ "camera", [&] { vp->_camera_add(plain); vp->_camera_set(plain); } },
		{ "listener", [&] { vp->_listener_add(plain); vp->_listener_set(plain); } },
		{ "indexed camera", [&] { world->_register_camera(plain); } },
		{ "3D notifier", [&] { world->_register_notifier(plain, AABB(Vector3(-1, -1, -5), Vector3(2, 2, 2))); } },
		{ "2D notifier", [&] { world_2d->_register_notifier(plain, Rect2(0, 0, 10, 10)); } },
	};
	for (const Case &c : cases) {
		errors.clear();
		c.offer();
		EXPECT_GT(errors.count(), 0u) << c.what;
	}
	EXPECT_EQ(vp->get_camera(), nullptr);
	EXPECT_EQ(vp->get_listener(), nullptr);
	EXPECT_FALSE(world_2d->_is_changed());
	EXPECT_FALSE(world->_update(tree->get_frame() + 1)); // nothing entered the index
	// Picking a pointer event runs as if nothing was offered.
	tree->input_event(new_event<InputEventMouseMotion>());
	EXPECT_EQ(vp->get_pending_pick_event_count(), 1);
	frame();
	EXPECT_EQ(vp->get_pending_pick_event_count(), 0);
	vp->queue_delete();
	frame();
}

TEST_F(ViewportWorldTest, UpdateWorldsPublishesTheVisibleCanvasArea) {
	Viewport *vp = memnew(Viewport);
	vp->set_size(Size2(200, 100));
	root()->add_child(vp);
	Ref<World2D> w = vp->get_world_2d();
	// Registered with an empty rectangle on entering.
	EXPECT_EQ(w->_get_viewport_rect(vp), Rect2());
	vp->set_canvas_transform(Transform2D(0, Vector2(-50, 0)).scaled(Size2(2, 2)));
	vp->update_worlds();
	EXPECT_EQ(w->_get_viewport_rect(vp), Rect2(50, 0, 100, 50));
	EXPECT_FALSE(w->_is_changed());
	// A canvas scaled to nothing shows no area: what it publishes is NaN,
	// not the area shown before.
	vp->set_canvas_transform(Transform2D().scaled(Size2(0, 0)));
	vp->update_worlds();
	EXPECT_TRUE(Math::is_nan(w->_get_viewport_rect(vp).position.x));
	// Frames drive it through the "_viewports" group.
	vp->set_canvas_transform(Transform2D());
	frame();
	EXPECT_EQ(w->_get_viewport_rect(vp), Rect2(0, 0, 200, 100));
	root()->remove_child(vp);
	EXPECT_FALSE(w->_has_viewport(vp));
	vp->update_worlds(); // outside the tree: nothing, no report
	memdelete(vp);
}

TEST_F(ViewportWorldTest, ViewportTextureBindsByPathAndUnbindsWhenTheViewportGoes) {
	Viewport *vp = memnew(Viewport);
	vp->set_size(Size2(100.7, 50.2));
	Ref<ViewportTexture> def = vp->get_texture();
	EXPECT_EQ(def->get_size(), Size2(100, 50));
	EXPECT_EQ(def->get_width(), 100);
	EXPECT_FALSE(def->has_alpha());

	// A texture that names the viewport inside a scene.
	Node *scene = memnew(Node);
	Node *not_vp = memnew(Node);
	not_vp->set_name("plain");
	scene->add_child(not_vp);
	vp->set_name("vp");
	scene->add_child(vp);
	Ref<ViewportTexture> t;
	t.instance();
	EXPECT_TRUE(t->is_local_to_scene());
	EXPECT_TRUE(t->get_rid().is_valid());
	EXPECT_EQ(t->get_width(), 0);
	EXPECT_TRUE(reported("Condition \"!vp\" is true. Returned: 0"));
	t->set_flags(4);
	t->set_viewport_path_in_scene(NodePath("vp")); // no local scene: path only
	EXPECT_EQ(t->get_bound_viewport(), nullptr);
	Map<Ref<Resource>, Ref<Resource>> remap;
	Ref<ViewportTexture> copy = Object::cast_to<ViewportTexture>(t->duplicate_for_local_scene(scene, remap).ptr());
	ASSERT_TRUE(copy.is_valid());
	copy->setup_local_to_scene();
	EXPECT_EQ(copy->get_bound_viewport(), vp);
	EXPECT_EQ(copy->get_flags(), 4u);
	EXPECT_EQ(copy->get_size(), Size2(100, 50));
	// A path to a node that is no viewport leaves it unbound and unlisted.
	copy->set_viewport_path_in_scene(NodePath("plain"));
	EXPECT_EQ(copy->get_bound_viewport(), nullptr);
	EXPECT_FALSE(vp->_has_texture(copy.ptr()));
	copy->set_viewport_path_in_scene(NodePath("vp"));
	EXPECT_TRUE(vp->_has_texture(copy.ptr()));
	// The viewport going unbinds every texture; they outlive it safely.
	memdelete(scene);
	EXPECT_EQ(copy->get_bound_viewport(), nullptr);
	EXPECT_EQ(def->get_bound_viewport(), nullptr);
	EXPECT_EQ(copy->get_size(), Size2());
	EXPECT_TRUE(copy->get_data().is_null());
}

TEST_F(ViewportWorldTest, CanvasLayerAttachesListsAndDecomposesItsTransform) {
	CanvasLayer *layer = memnew(CanvasLayer);
	EXPECT_EQ(layer->get_layer(), 1);
	layer->set_transform(Transform2D(Math_PI / 2, Vector2(5, 6)).scaled(Size2(2, 3)));
	EXPECT_EQ(layer->get_offset(), Transform2D(Math_PI / 2, Vector2(5, 6)).scaled(Size2(2, 3)).get_origin());
	EXPECT_NEAR(layer->get_rotation_degrees(), 90.0, 1e-4);
	layer->set_rotation_degrees(0);
	layer->set_offset(Vector2(1, 2));
	layer->set_scale(Vector2(2, 2));
	EXPECT_EQ(layer->get_transform(), Transform2D(2, 0, 0, 2, 1, 2));
	EXPECT_EQ(root()->_get_canvas_layer_count(), 1); // the own canvas entry
	root()->add_child(layer);
	EXPECT_EQ(root()->_get_canvas_layer_count(), 2);

	// 2D nodes below it draw on its canvas with its transform.
	Node2D *item = memnew(Node2D);
	layer->add_child(item);
	EXPECT_EQ(item->get_canvas(), layer->get_canvas());
	EXPECT_EQ(item->get_canvas_transform(), layer->get_transform());
	EXPECT_EQ(item->get_world_2d(), root()->get_world_2d());

	// A custom viewport; freed while the layer is attached to it.
	Viewport *other = memnew(Viewport);
	root()->add_child(other);
	layer->set_custom_viewport(other);
	EXPECT_EQ(root()->_get_canvas_layer_count(), 1);
	EXPECT_EQ(other->_get_canvas_layer_count(), 2);
	EXPECT_EQ(layer->get_custom_viewport(), other);
	layer->set_follow_viewport(true);
	layer->set_follow_viewport_scale(2);
	root()->remove_child(other);
	memdelete(other);
	EXPECT_EQ(layer->get_custom_viewport(), nullptr);
	root()->remove_child(layer); // no use of the freed viewport
	root()->add_child(layer); // back on its own viewport
	EXPECT_EQ(root()->_get_canvas_layer_count(), 2);
	layer->set_custom_viewport(nullptr);
	EXPECT_TRUE(reported("Parameter \"p_viewport\" is null."));
	layer->queue_delete();
	frame();
	EXPECT_EQ(root()->_get_canvas_layer_count(), 1);
}

TEST_F(ViewportWorldTest, ScriptInterfaceTables) {
	List<MethodInfo> methods;
	ClassDB::get_method_list("Viewport", &methods, true);
	EXPECT_EQ(methods.size(), 87);
	List<String> constants;
	ClassDB::get_integer_constant_list("Viewport", &constants, true);
	EXPECT_EQ(constants.size(), 37);
	Viewport *vp = memnew(Viewport);
	List<PropertyInfo> props;
	vp->get_property_list(&props);
	int own = 0;
	String names;
	bool in_viewport = false;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().usage & PROPERTY_USAGE_CATEGORY) {
			in_viewport = E->get().name == "Viewport";
			continue;
		}
		if (in_viewport && E->get().name != "script") { // the object's own entry comes last
			own++;
			names += String(E->get().name) + " ";
		}
	}
	EXPECT_EQ(own, 37) << names.utf8().get_data(); // 31 properties and 6 groups
	EXPECT_EQ(int(vp->get("shadow_atlas_quad_2")), 3);
	EXPECT_TRUE(bool(vp->get("hdr")));
	EXPECT_TRUE(bool(vp->get("gui_snap_controls_to_pixels")));
	EXPECT_EQ(int(vp->get("render_target_update_mode")), 2);
	vp->set("msaa", 6);
	EXPECT_EQ(int(vp->get_msaa()), 6);
	EXPECT_TRUE(ClassDB::has_signal("Viewport", "gui_focus_changed"));
	memdelete(vp);
}

// Node paths that must name a node of one class carry that class as the hint.
TEST_F(ViewportWorldTest, NodePathPropertiesNameTheClassTheyMustReach) {
	const struct {
		const char *cls;
		const char *property;
		const char *valid_type;
	} cases[] = {
		{ "ViewportTexture", "viewport_path", "Viewport" },
		{ "Polygon2D", "skeleton", "Skeleton2D" },
	};
	for (const auto &c : cases) {
		List<PropertyInfo> props;
		ClassDB::get_property_list(c.cls, &props, true);
		const PropertyInfo *found = nullptr;
		for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
			if (E->get().name == c.property) {
				found = &E->get();
			}
		}
		ASSERT_NE(found, nullptr) << c.cls << "." << c.property;
		EXPECT_EQ(int(found->hint), 35) << c.cls << "." << c.property;
		EXPECT_EQ(found->hint_string, String(c.valid_type)) << c.cls << "." << c.property;
	}
}

} // namespace QV_TEST_UNIT
