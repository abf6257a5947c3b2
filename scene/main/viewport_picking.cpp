// Physics object picking: in each physics frame the queued pointer and key
// events are located among the 2D collision objects of every canvas the
// viewport draws (its own canvas first, then its canvas layers), which get
// mouse-enter, mouse-exit and their input events. With no pointer event in
// a frame, the last pointer position is replayed as a made-up motion
// (device -2), so objects moving under a still pointer are entered and left.
//
// Handlers may free anything, the layers and the viewport's other objects
// included: every object and layer is held by instance id and looked up
// again before each call. In 3D, a ray from the current camera through the
// pointer meets the ray-pickable bodies and areas of the viewport's world
// through its physics space's ray query; the object under
// the pointer gets enter and exit, and a left press on one that captures on
// drag makes it receive every event until the left button is released.

#include "core/object/class_db.h"
#include "core/os/input.h"
#include "core/os/input_event.h"
#include "scene/main/canvas_layer.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/main/world_2d.h"
#include "scene/resources/world.h"
#include "servers/physics_2d_server.h"
#include "servers/physics_server.h"

namespace {
enum PickCall {
	PICK_ENTER,
	PICK_EXIT,
	PICK_INPUT,
};
const int MAX_PICK_RESULTS = 64;
const int MADE_UP_DEVICE = -2;
const real_t RAY_LENGTH = 10000;
} // namespace

struct Viewport::PickRun3D {
	Vector2 last_pos = Vector2(1e20, 1e20); // where the last ray was cast
	ObjectID last_id = 0; // what it hit; 0: nothing
	bool has_last_object = false;
	PhysicsDirectSpaceState::RayResult result; // the last ray's hit
};

static bool _screen_rect_unset(const Rect2 &p_rect) {
	return p_rect.position.x == 0 && p_rect.position.y == 0 && p_rect.size.x == 0 && p_rect.size.y == 0;
}

void Viewport::set_physics_object_picking(bool p_enable) {
	physics_object_picking = p_enable;
	if (!p_enable) {
		pending_pick_events.clear();
	}
}

void Viewport::_pick_send(ObjectID p_id, int p_what, const Ref<InputEvent> &p_event, int p_shape) {
	Object *obj = ObjectDB::get_instance(p_id);
	if (!obj || !obj->is_class("CollisionObject2D")) {
		return;
	}
	PickTarget2D *target = dynamic_cast<PickTarget2D *>(obj);
	if (!target) {
		return;
	}
	switch (p_what) {
		case PICK_ENTER:
			target->_mouse_enter();
			break;
		case PICK_EXIT:
			target->_mouse_exit();
			break;
		default:
			target->_input_event(this, p_event, p_shape);
			break;
	}
}

void Viewport::_drop_physics_mouseover() {
	physics_has_last_mousepos = false;
	// Taken out first: an exit handler may start a new hover or free this
	// viewport.
	Map<ObjectID, uint64_t> hovered = physics_2d_mouseover;
	physics_2d_mouseover.clear();
	const ObjectID over = physics_object_over;
	physics_object_over = 0;
	physics_object_capture = 0;
	const ObjectID self = get_instance_id();
	for (Map<ObjectID, uint64_t>::Element *E = hovered.front(); E && ObjectDB::get_instance(self); E = E->next()) {
		_pick_send(E->key(), PICK_EXIT, Ref<InputEvent>(), 0);
	}
	if (ObjectDB::get_instance(self)) {
		_pick_3d_call(over, false);
	}
}

// The 3D collision object of an id, when it still exists.
static PickTarget3D *_pick_target_3d(ObjectID p_id) {
	return p_id ? dynamic_cast<PickTarget3D *>(ObjectDB::get_instance(p_id)) : nullptr;
}

// Mouse-enter or mouse-exit of a 3D collision object, when it still exists.
void Viewport::_pick_3d_call(ObjectID p_id, bool p_enter) {
	PickTarget3D *co = _pick_target_3d(p_id);
	if (!co) {
		return;
	}
	if (p_enter) {
		co->_mouse_enter();
	} else {
		co->_mouse_exit();
	}
}

void Viewport::_collision_object_input_event(Object *p_object, Node *p_camera, const Ref<InputEvent> &p_event, const Vector3 &p_position, const Vector3 &p_normal, int p_shape) {
	PickTarget3D *co = dynamic_cast<PickTarget3D *>(p_object);
	if (!co || !_camera_side(p_camera)) {
		return;
	}
	const Transform object_xform = co->get_global_transform();
	const Transform camera_xform = _camera_side(p_camera)->get_global_transform();
	const ObjectID id = p_object->get_instance_id();
	const InputEventMouseMotion *mm = Object::cast_to<InputEventMouseMotion>(p_event.ptr());
	if (object_xform == physics_last_object_transform && camera_xform == physics_last_camera_transform && id == physics_last_id && mm && mm->get_device() == MADE_UP_DEVICE) {
		return;
	}
	// Stored first: the handler may free the object or the camera.
	physics_last_object_transform = object_xform;
	physics_last_camera_transform = camera_xform;
	physics_last_id = id;
	co->_input_event(camera, p_event, p_position, p_normal, p_shape);
}

static bool _is_left_press(const Ref<InputEvent> &p_event, bool p_pressed) {
	const InputEventMouseButton *mb = Object::cast_to<InputEventMouseButton>(p_event.ptr());
	return mb && mb->get_button_index() == 1 && mb->is_pressed() == p_pressed;
}

void Viewport::_pick_3d_event(const Ref<InputEvent> &p_event, const Vector2 &p_pos, bool p_is_mouse, PickRun3D &r_run) {
	if (physics_object_capture != 0) {
		Object *captor = ObjectDB::get_instance(physics_object_capture);
		if (dynamic_cast<PickTarget3D *>(captor) && camera) {
			if (_is_left_press(p_event, false)) {
				physics_object_capture = 0;
			}
			_collision_object_input_event(captor, camera, p_event, Vector3(), Vector3(), 0);
			return;
		}
		physics_object_capture = 0;
	}
	// Every handler below may free this viewport: nothing of it is touched
	// after one unless it still exists.
	const ObjectID self = get_instance_id();
	if (p_pos == r_run.last_pos) {
		if (r_run.last_id != 0 && r_run.has_last_object) {
			Object *obj = ObjectDB::get_instance(r_run.last_id);
			if (dynamic_cast<PickTarget3D *>(obj)) {
				const ObjectID id = r_run.last_id;
				_collision_object_input_event(obj, camera, p_event, r_run.result.position, r_run.result.normal, r_run.result.shape);
				PickTarget3D *co = _pick_target_3d(id);
				if (co && ObjectDB::get_instance(self) && co->get_capture_input_on_drag() && _is_left_press(p_event, true)) {
					physics_object_capture = id;
				}
			}
		}
		return;
	}
	if (!camera) {
		return;
	}
	const Vector3 from = _camera_side(camera)->project_ray_origin(p_pos);
	const Vector3 dir = _camera_side(camera)->project_ray_normal(p_pos);
	Ref<World> world = find_world();
	PhysicsDirectSpaceState *space = world.is_valid() ? world->get_direct_space_state() : nullptr;
	if (space) {
		ObjectID new_id = 0;
		if (space->intersect_ray(from, from + dir * RAY_LENGTH, r_run.result, Set<RID>(), 0xFFFFFFFF, true, true, true) && dynamic_cast<PickTarget3D *>(r_run.result.collider)) {
			new_id = r_run.result.collider_id;
			r_run.last_id = new_id;
			r_run.has_last_object = true;
			_collision_object_input_event(r_run.result.collider, camera, p_event, r_run.result.position, r_run.result.normal, r_run.result.shape);
			if (!ObjectDB::get_instance(self)) {
				return;
			}
			PickTarget3D *co = _pick_target_3d(new_id);
			if (co && co->get_capture_input_on_drag() && _is_left_press(p_event, true)) {
				physics_object_capture = new_id;
			}
		}
		if (p_is_mouse && new_id != physics_object_over) {
			// Nothing is hovered while the old object hears its exit: a
			// handler that ends the hover then (a drop) finds nothing more to
			// end, where the old object would hear a second exit. A handler
			// that started another hover leaves it standing. The new object
			// is hovered before it hears its enter, so a drop from there
			// exits it once.
			const ObjectID old = physics_object_over;
			physics_object_over = 0;
			_pick_3d_call(old, false);
			if (!ObjectDB::get_instance(self)) {
				return;
			}
			if (physics_object_over == 0) {
				physics_object_over = new_id;
				_pick_3d_call(new_id, true);
			}
		}
	}
	r_run.last_pos = p_pos;
}

static bool _is_mouse_event(const Ref<InputEvent> &p_event) {
	return Object::cast_to<InputEventMouseButton>(p_event.ptr()) || Object::cast_to<InputEventMouseMotion>(p_event.ptr());
}

void Viewport::_process_picking() {
	if (!physics_object_picking) {
		return;
	}
	if (!_screen_rect_unset(to_screen_rect) && Input::get_singleton() && Input::get_singleton()->get_mouse_mode() == Input::MOUSE_MODE_CAPTURED) {
		return;
	}
	if (physics_has_last_mousepos) {
		bool has_mouse_event = false;
		for (List<Ref<InputEvent>>::Element *E = pending_pick_events.front(); E; E = E->next()) {
			has_mouse_event = has_mouse_event || _is_mouse_event(E->get());
		}
		if (!has_mouse_event) {
			Ref<InputEventMouseMotion> mm;
			mm.instance();
			mm->set_device(MADE_UP_DEVICE);
			mm->set_position(physics_last_mousepos);
			mm->set_global_position(physics_last_mousepos);
			mm->set_alt(physics_last_mouse_state.alt);
			mm->set_shift(physics_last_mouse_state.shift);
			mm->set_control(physics_last_mouse_state.control);
			mm->set_metakey(physics_last_mouse_state.meta);
			mm->set_button_mask(physics_last_mouse_state.mouse_mask);
			pending_pick_events.push_back(mm);
		}
	}
	const ObjectID self = get_instance_id();
	PickRun3D run3d;
	while (!pending_pick_events.empty()) {
		const Ref<InputEvent> ev = pending_pick_events.front()->get();
		pending_pick_events.erase(pending_pick_events.front());
		Vector2 pos;
		bool is_mouse = false;
		auto take_modifiers = [this](const InputEventWithModifiers *m) {
			physics_last_mouse_state.alt = m->get_alt();
			physics_last_mouse_state.shift = m->get_shift();
			physics_last_mouse_state.control = m->get_control();
			physics_last_mouse_state.meta = m->get_metakey();
		};
		if (const InputEventMouseMotion *mm = Object::cast_to<InputEventMouseMotion>(ev.ptr())) {
			pos = mm->get_position();
			is_mouse = true;
			physics_has_last_mousepos = true;
			physics_last_mousepos = pos;
			take_modifiers(mm);
			physics_last_mouse_state.mouse_mask = mm->get_button_mask();
		} else if (const InputEventMouseButton *mb = Object::cast_to<InputEventMouseButton>(ev.ptr())) {
			pos = mb->get_position();
			is_mouse = true;
			physics_has_last_mousepos = true;
			physics_last_mousepos = pos;
			take_modifiers(mb);
			const int index = mb->get_button_index();
			// A button with no bit of the mask (index 0, the default of a new
			// event, or past 32) leaves it: shifting by -1 or 32 and more is
			// undefined, and on this machine would set the wrong bit.
			const int bit = (index >= 1 && index <= 32) ? int(1u << (index - 1)) : 0;
			if (mb->is_pressed()) {
				physics_last_mouse_state.mouse_mask |= bit;
			} else {
				physics_last_mouse_state.mouse_mask &= ~bit;
				if (mb->get_device() == -1) {
					physics_has_last_mousepos = false; // the touch that this button stood for is gone
				}
			}
		} else if (const InputEventKey *k = Object::cast_to<InputEventKey>(ev.ptr())) {
			take_modifiers(k);
			continue;
		} else if (const InputEventScreenDrag *sd = Object::cast_to<InputEventScreenDrag>(ev.ptr())) {
			pos = sd->get_position();
		} else if (const InputEventScreenTouch *st = Object::cast_to<InputEventScreenTouch>(ev.ptr())) {
			pos = st->get_position();
		}
		_pick_2d_event(ev, pos, is_mouse);
		if (!ObjectDB::get_instance(self)) {
			return; // a handler freed this viewport
		}
		_pick_3d_event(ev, pos, is_mouse, run3d);
		if (!ObjectDB::get_instance(self)) {
			return;
		}
	}
}

void Viewport::_pick_2d_event(const Ref<InputEvent> &p_event, const Vector2 &p_pos, bool p_is_mouse) {
	Physics2DDirectSpaceState *ss = find_world_2d()->get_direct_space_state();
	if (!ss || !is_inside_tree()) {
		return;
	}
	const uint64_t frame = get_tree()->get_frame();
	const InputEventMouseMotion *mm = Object::cast_to<InputEventMouseMotion>(p_event.ptr());
	const bool made_up = mm && mm->get_device() == MADE_UP_DEVICE;

	// The canvases as they are now, by id: a handler may add or free layers.
	// Each one's transform is read at its turn, as a handler may have moved it.
	Vector<ObjectID> canvases; // 0: the viewport's own canvas
	for (Set<CanvasLayer *>::Element *E = canvas_layers.front(); E; E = E->next()) {
		CanvasLayer *layer = E->get();
		canvases.push_back(layer ? layer->get_instance_id() : ObjectID());
	}
	Physics2DDirectSpaceState::ShapeResult res[MAX_PICK_RESULTS];
	// Any handler may free this viewport: the walk ends there.
	const ObjectID self = get_instance_id();
	for (int c = 0; c < canvases.size(); c++) {
		Transform2D xform = canvas_transform;
		if (canvases[c] != 0) {
			CanvasLayer *layer = Object::cast_to<CanvasLayer>(ObjectDB::get_instance(canvases[c]));
			if (!layer) {
				continue;
			}
			xform = layer->get_transform();
		}
		// Asked again: a handler may have given this viewport another world,
		// freeing the space the last query ran in.
		ss = find_world_2d()->get_direct_space_state();
		if (!ss) {
			return;
		}
		const Vector2 point = xform.affine_inverse().xform(p_pos);
		const int count = ss->intersect_point_on_canvas(point, canvases[c], res, MAX_PICK_RESULTS, Set<RID>(), 0xFFFFFFFF, true, true, true);
		for (int i = 0; i < count; i++) {
			const ObjectID id = res[i].collider_id;
			if (id == 0 || !res[i].collider) {
				continue;
			}
			// The pointer in the result may be stale once a handler ran.
			Object *obj = ObjectDB::get_instance(id);
			if (!obj || !obj->is_class("CollisionObject2D")) {
				continue;
			}
			bool send_event = true;
			if (p_is_mouse) {
				Map<ObjectID, uint64_t>::Element *F = physics_2d_mouseover.find(id);
				if (!F) {
					physics_2d_mouseover.insert(id, frame);
					_pick_send(id, PICK_ENTER, p_event, 0);
					if (!ObjectDB::get_instance(self)) {
						return;
					}
				} else {
					F->value() = frame;
					send_event = !made_up;
				}
			}
			if (send_event) {
				_pick_send(id, PICK_INPUT, p_event, res[i].shape);
				if (!ObjectDB::get_instance(self)) {
					return;
				}
			}
		}
	}
	if (p_is_mouse) {
		Vector<ObjectID> gone;
		for (Map<ObjectID, uint64_t>::Element *E = physics_2d_mouseover.front(); E; E = E->next()) {
			if (E->value() != frame) {
				gone.push_back(E->key());
			}
		}
		for (int i = 0; i < gone.size(); i++) {
			physics_2d_mouseover.erase(gone[i]);
		}
		// Sent after the map settled: handlers may touch it.
		for (int i = 0; i < gone.size() && ObjectDB::get_instance(self); i++) {
			_pick_send(gone[i], PICK_EXIT, Ref<InputEvent>(), 0);
		}
	}
}
