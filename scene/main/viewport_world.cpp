// Viewport worlds (which 2D and 3D world it shows, its own copy of the 3D
// world, the enter and exit notifications of the 3D nodes around a change),
// the camera and listener registries, the debugger's camera override, the
// per-frame world update, and the forwarding to the GUI half.

#include "core/object/class_db.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/main/world_2d.h"
#include "scene/resources/world.h"
#include "servers/redoru_rezize.h"

static const StringName &_changed_name() {
	static const StringName name = "changed";
	return name;
}

static const StringName &_own_world_changed_name() {
	static const StringName name = "_own_world_changed";
	return name;
}

// ---- Worlds -------------------------------------------------------------------

Ref<World2D> Viewport::get_world_2d() const {
	return world_2d;
}

Ref<World2D> Viewport::find_world_2d() const {
	if (world_2d.is_valid()) {
		return world_2d;
	}
	return parent ? parent->find_world_2d() : Ref<World2D>();
}

Ref<World> Viewport::get_world() const {
	return world;
}

Ref<World> Viewport::find_world() const {
	if (own_world.is_valid()) {
		return own_world;
	}
	if (world.is_valid()) {
		return world;
	}
	return parent ? parent->find_world() : Ref<World>();
}

bool Viewport::is_using_own_world() const {
	return own_world.is_valid();
}

void Viewport::set_world_2d(const Ref<World2D> &p_world_2d) {
	if (world_2d == p_world_2d) {
		return;
	}
	if (parent && parent->find_world_2d() == p_world_2d) {
		WARN_PRINT("Unable to use parent world as world_2d");
		return;
	}
	if (is_inside_tree()) {
		find_world_2d()->_remove_viewport(this);
		_rs()->viewport_remove_canvas(viewport, current_canvas);
	}
	if (p_world_2d.is_valid()) {
		world_2d = p_world_2d;
	} else {
		WARN_PRINT("Invalid world");
		world_2d = Ref<World2D>(memnew(World2D));
	}
	if (is_inside_tree()) {
		current_canvas = find_world_2d()->get_canvas();
		_rs()->viewport_attach_canvas(viewport, current_canvas);
		find_world_2d()->_register_viewport(this, Rect2());
	}
}

void Viewport::_own_world_connect(bool p_connect) {
	if (p_connect) {
		world->connect(_changed_name(), this, _own_world_changed_name());
	} else {
		// Not asked first: a connection a script has removed already is
		// reported here, as any disconnect of a missing one is.
		world->disconnect(_changed_name(), this, _own_world_changed_name());
	}
}

static Ref<World> _copy_of(const Ref<World> &p_world) {
	return Ref<World>(Object::cast_to<World>(p_world->duplicate().ptr()));
}

void Viewport::set_world(const Ref<World> &p_world) {
	if (world == p_world) {
		return;
	}
	if (is_inside_tree()) {
		_propagate_exit_world(this);
	}
	if (own_world.is_valid() && world.is_valid()) {
		_own_world_connect(false);
	}
	world = p_world;
	if (own_world.is_valid()) {
		if (world.is_valid()) {
			own_world = _copy_of(world);
			_own_world_connect(true);
		} else {
			own_world = Ref<World>(memnew(World));
		}
	}
	if (is_inside_tree()) {
		_propagate_enter_world(this);
		_set_scenario();
	}
}

void Viewport::set_use_own_world(bool p_use) {
	if (p_use == own_world.is_valid()) {
		return;
	}
	if (is_inside_tree()) {
		_propagate_exit_world(this);
	}
	if (p_use) {
		if (world.is_valid()) {
			own_world = _copy_of(world);
			_own_world_connect(true);
		} else {
			own_world = Ref<World>(memnew(World));
		}
	} else {
		own_world = Ref<World>();
		if (world.is_valid()) {
			_own_world_connect(false);
		}
	}
	if (is_inside_tree()) {
		_propagate_enter_world(this);
		_set_scenario();
	}
}

void Viewport::_own_world_changed() {
	ERR_FAIL_COND(world.is_null());
	ERR_FAIL_COND(own_world.is_null());
	if (is_inside_tree()) {
		_propagate_exit_world(this);
	}
	own_world = _copy_of(world);
	if (is_inside_tree()) {
		_propagate_enter_world(this);
		_set_scenario();
	}
}

// Whether the node is one of the 3D nodes told about a change of world
// (cameras and visibility notifiers move their index entries to the new
// one). They live in an area above this one, so they are recognised by
// class name.
static bool _follows_world(Node *p_node) {
	static const StringName classes[] = { "Spatial", "WorldEnvironment", "Camera", "VisibilityNotifier" };
	for (const StringName &c : classes) {
		if (p_node->is_class(c)) {
			return true;
		}
	}
	return false;
}

// The 3D nodes of a branch, without a nested viewport that keeps a 3D world
// of its own. No recursion: a stack of (node, next child). A handler may
// free or move any node of the walk, so each is held by id as well and a
// node that went is not descended into.
static void _propagate_world(Viewport *p_self, Node *p_node, int p_what) {
	struct Frame {
		Node *node;
		ObjectID id;
		int next;
	};
	Vector<Frame> stack;
	auto visit = [&](Node *n) -> bool {
		if (n != p_self) {
			if (!n->is_inside_tree()) {
				return false;
			}
			if (_follows_world(n)) {
				const ObjectID id = n->get_instance_id();
				n->notification(p_what);
				return ObjectDB::get_instance(id) == n && n->is_inside_tree();
			} else {
				Viewport *vp = Object::cast_to<Viewport>(n);
				if (vp && (vp->get_world().is_valid() || vp->is_using_own_world())) {
					return false;
				}
			}
		}
		return true;
	};
	if (!visit(p_node)) {
		return;
	}
	stack.push_back({ p_node, p_node->get_instance_id(), 0 });
	while (!stack.empty()) {
		Frame &f = stack.write[stack.size() - 1];
		if (ObjectDB::get_instance(f.id) != f.node || f.next >= f.node->get_child_count()) {
			stack.resize(stack.size() - 1);
			continue;
		}
		Node *child = f.node->get_child(f.next++);
		if (visit(child)) {
			stack.push_back({ child, child->get_instance_id(), 0 });
		}
	}
}

void Viewport::_propagate_enter_world(Node *p_node) {
	_propagate_world(this, p_node, 41);
}

void Viewport::_propagate_exit_world(Node *p_node) {
	_propagate_world(this, p_node, 42);
}

void Viewport::_propagate_viewport_notification(Node *p_node, int p_what) {
	struct Frame {
		Node *node;
		int next;
	};
	p_node->notification(p_what);
	Vector<Frame> stack;
	stack.push_back({ p_node, 0 });
	while (!stack.empty()) {
		Frame &f = stack.write[stack.size() - 1];
		if (f.next >= f.node->get_child_count()) {
			stack.resize(stack.size() - 1);
			continue;
		}
		Node *child = f.node->get_child(f.next++);
		if (Object::cast_to<Viewport>(child)) {
			continue;
		}
		child->notification(p_what);
		stack.push_back({ child, 0 });
	}
}

// ---- Cameras ----------------------------------------------------------------------

void Viewport::_camera_set(Node *p_camera) {
	if (camera == p_camera) {
		return;
	}
	ERR_FAIL_COND(p_camera && !_camera_side(p_camera));
	if (camera) {
		camera->notification(ViewportCamera::NOTIFICATION_LOST_CURRENT);
	}
	camera = p_camera;
	if (!camera_override.rid.is_valid()) {
		_rs()->viewport_attach_camera(viewport, camera ? _camera_side(camera)->get_camera_rid() : RID());
	}
	if (camera) {
		camera->notification(ViewportCamera::NOTIFICATION_BECAME_CURRENT);
	}
}

// The camera and listener registries work alike: a set kept by the nodes,
// one current entry, and the next one in set order that is inside the tree.
static bool _registry_add(Set<Node *> &r_set, Node *p_node) {
	r_set.insert(p_node);
	return r_set.size() == 1;
}

static void _registry_remove(Set<Node *> &r_set, Node *&r_current, Node *p_node) {
	r_set.erase(p_node);
	if (r_current == p_node) {
		r_current = nullptr;
	}
}

static Node *_registry_next(const Set<Node *> &p_set, Node *p_exclude) {
	for (Set<Node *>::Element *E = p_set.front(); E; E = E->next()) {
		if (E->get() != p_exclude && E->get()->is_inside_tree()) {
			return E->get();
		}
	}
	return nullptr;
}

bool Viewport::_camera_add(Node *p_camera) {
	ERR_FAIL_COND_V(!_camera_side(p_camera), false);
	return _registry_add(cameras, p_camera);
}

void Viewport::_camera_remove(Node *p_camera) {
	_registry_remove(cameras, camera, p_camera);
}

void Viewport::_camera_make_next_current(Node *p_exclude) {
	if (Node *next = _registry_next(cameras, p_exclude)) {
		_camera_side(next)->make_current();
	} else {
		_camera_set(nullptr);
	}
}

void Viewport::enable_camera_override(bool p_enable) {
	if (p_enable == camera_override.rid.is_valid()) {
		return;
	}
	if (p_enable) {
		camera_override.rid = _rs()->camera_create();
		_rs()->viewport_attach_camera(viewport, camera_override.rid);
	} else {
		_rs()->free(camera_override.rid);
		camera_override.rid = RID();
		_rs()->viewport_attach_camera(viewport, camera ? _camera_side(camera)->get_camera_rid() : RID());
	}
}

void Viewport::set_camera_override_transform(const Transform &p_transform) {
	if (!camera_override.rid.is_valid()) {
		return;
	}
	camera_override.transform = p_transform;
	_rs()->camera_set_transform(camera_override.rid, p_transform);
}

void Viewport::set_camera_override_perspective(float p_fovy_degrees, float p_z_near, float p_z_far) {
	if (!camera_override.rid.is_valid()) {
		return;
	}
	CameraOverride &o = camera_override;
	if (o.projection == 0 && o.fov == p_fovy_degrees && o.z_near == p_z_near && o.z_far == p_z_far) {
		return;
	}
	o.projection = 0;
	o.fov = p_fovy_degrees;
	o.z_near = p_z_near;
	o.z_far = p_z_far;
	_rs()->camera_set_perspective(o.rid, p_fovy_degrees, p_z_near, p_z_far);
}

void Viewport::set_camera_override_orthogonal(float p_size, float p_z_near, float p_z_far) {
	if (!camera_override.rid.is_valid()) {
		return;
	}
	CameraOverride &o = camera_override;
	if (o.projection == 1 && o.size == p_size && o.z_near == p_z_near && o.z_far == p_z_far) {
		return;
	}
	o.projection = 1;
	o.size = p_size;
	o.z_near = p_z_near;
	o.z_far = p_z_far;
	_rs()->camera_set_orthogonal(o.rid, p_size, p_z_near, p_z_far);
}

// ---- Audio listeners -------------------------------------------------------------

void Viewport::set_as_audio_listener(bool p_enable) {
	audio_listener = p_enable;
}

void Viewport::set_as_audio_listener_2d(bool p_enable) {
	audio_listener_2d = p_enable;
}

void Viewport::_listener_set(Node *p_listener) {
	ERR_FAIL_COND(p_listener && !_listener_side(p_listener));
	listener = p_listener;
}

bool Viewport::_listener_add(Node *p_listener) {
	ERR_FAIL_COND_V(!_listener_side(p_listener), false);
	return _registry_add(listeners, p_listener);
}

void Viewport::_listener_remove(Node *p_listener) {
	_registry_remove(listeners, listener, p_listener);
}

void Viewport::_listener_make_next_current(Node *p_exclude) {
	listener = nullptr;
	if (Node *next = _registry_next(listeners, p_exclude)) {
		_listener_side(next)->make_current();
	}
}

// ---- Per-frame world update ---------------------------------------------------------

void Viewport::update_worlds() {
	if (!is_inside_tree()) {
		return;
	}
	const Size2 s = get_visible_rect().size;
	const Transform2D t = global_canvas_transform * canvas_transform;
	// A canvas scaled to nothing gives an area of NaNs: it is published all
	// the same (the world turns it into cells safely), so what was on screen
	// before leaves it.
	{
		const Transform2D m = t.affine_inverse();
		Rect2 area(m.xform(Vector2()), Size2());
		area.expand_to(m.xform(Vector2(s.x, 0)));
		area.expand_to(m.xform(Vector2(0, s.y)));
		area.expand_to(m.xform(s));
		Ref<World2D> w2d = find_world_2d();
		if (!w2d->_has_viewport(this)) {
			ERR_PRINT("Condition \"!E\" is true.");
		} else {
			w2d->_update_viewport(this, area);
		}
	}
	Ref<World2D> w2d = find_world_2d();
	if (w2d->_is_changed()) {
		const ObjectID self = get_instance_id();
		w2d->_update();
		if (!ObjectDB::get_instance(self) || !is_inside_tree()) {
			return; // a notifier's handler freed this viewport or took it out
		}
	}
	const Ref<World> w = find_world();
	if (w.is_valid()) {
		w->_update(get_tree()->get_frame());
	}
}

// ---- GUI half -------------------------------------------------------------------------

ViewportGui *Viewport::get_gui() {
	if (!gui && gui_factory) {
		gui = gui_factory(this);
	}
	return gui;
}

void Viewport::_gui_remove_focus() {
	if (gui) {
		gui->remove_focus();
	}
}

void Viewport::_post_gui_grab_click_focus() {
	if (gui) {
		gui->post_grab_click_focus();
	}
}

void Viewport::_gui_show_tooltip() {
	if (gui) {
		gui->show_tooltip();
	}
}

void Viewport::_subwindow_visibility_changed() {
	if (gui) {
		gui->subwindow_visibility_changed();
	}
}

bool Viewport::gui_has_modal_stack() const {
	return gui && gui->has_modal_stack();
}

Object *Viewport::get_modal_stack_top() const {
	return gui ? gui->get_modal_stack_top() : nullptr;
}

bool Viewport::gui_is_dragging() const {
	return gui && gui->is_dragging();
}

Variant Viewport::gui_get_drag_data() const {
	return gui ? gui->get_drag_data() : Variant();
}
