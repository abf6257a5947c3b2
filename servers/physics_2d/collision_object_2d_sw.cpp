#include "servers/physics_2d/collision_object_2d_sw.h"

#include "servers/physics_2d/physics_2d_server_sw.h"
#include "servers/physics_2d/space_2d_sw.h"

#include <cmath>

// Queues the object for the server's shape update before the next step.
static void _queue_shape_update(SelfList<CollisionObject2DSW> *p_link) {
	Physics2DServerSW *server = Physics2DServerSW::singletonsw;
	if (server && !p_link->in_list()) {
		server->pending_shape_update_list.add(p_link);
	}
}

// Bounds that reach infinity (a shape with a point at infinity) come out of
// the transform with NaN in them, infinity minus infinity or nought times
// infinity. The broadphase would file them in no cell the shape reaches,
// and neither queries nor other objects would meet the object again, its
// finite parts included. Such an axis spans all of space instead: far
// beyond where a float still places anything, near enough that a side, the
// area and a mass share made from it stay finite.
static Rect2 _finite_world_bounds(Rect2 p_rect) {
	const real_t far = 1e15;
	for (int axis = 0; axis < 2; axis++) {
		if (!std::isfinite(p_rect.position[axis]) || !std::isfinite(p_rect.size[axis]) || !std::isfinite(p_rect.position[axis] + p_rect.size[axis])) {
			p_rect.position[axis] = -far;
			p_rect.size[axis] = 2 * far;
		}
	}
	return p_rect;
}

CollisionObject2DSW::CollisionObject2DSW(Type p_type) :
		pending_shape_update_list(this) {
	_static = true;
	type = p_type;
}

void CollisionObject2DSW::add_shape(Shape2DSW *p_shape, const Transform2D &p_transform, bool p_disabled) {
	Shape s;
	s.shape = p_shape;
	s.xform = p_transform;
	s.xform_inv = s.xform.affine_inverse();
	s.bpid = 0;
	s.disabled = p_disabled;
	shapes.push_back(s);
	p_shape->add_owner(this);
	_queue_shape_update(&pending_shape_update_list);
}

void CollisionObject2DSW::set_shape(int p_index, Shape2DSW *p_shape) {
	ERR_FAIL_INDEX(p_index, shapes.size());
	shapes[p_index].shape->remove_owner(this);
	shapes.write[p_index].shape = p_shape;
	p_shape->add_owner(this);
	_queue_shape_update(&pending_shape_update_list);
}

void CollisionObject2DSW::set_shape_metadata(int p_index, const Variant &p_metadata) {
	ERR_FAIL_INDEX(p_index, shapes.size());
	shapes.write[p_index].metadata = p_metadata;
}

void CollisionObject2DSW::set_shape_transform(int p_index, const Transform2D &p_transform) {
	ERR_FAIL_INDEX(p_index, shapes.size());
	shapes.write[p_index].xform = p_transform;
	shapes.write[p_index].xform_inv = p_transform.affine_inverse();
	_queue_shape_update(&pending_shape_update_list);
}

void CollisionObject2DSW::set_shape_as_disabled(int p_idx, bool p_disabled) {
	ERR_FAIL_INDEX(p_idx, shapes.size());
	Shape &shape = shapes.write[p_idx];
	if (shape.disabled == p_disabled) {
		return;
	}
	shape.disabled = p_disabled;
	if (!space) {
		return;
	}
	if (p_disabled && shape.bpid != 0) {
		space->get_broadphase()->remove(shape.bpid);
		shape.bpid = 0;
		_queue_shape_update(&pending_shape_update_list);
	} else if (!p_disabled && shape.bpid == 0) {
		_queue_shape_update(&pending_shape_update_list);
	}
}

void CollisionObject2DSW::remove_shape(Shape2DSW *p_shape) {
	// Every use of the shape; indexes shift down after each removal.
	for (int i = 0; i < shapes.size(); i++) {
		if (shapes[i].shape == p_shape) {
			remove_shape(i);
			i--;
		}
	}
}

void CollisionObject2DSW::remove_shape(int p_index) {
	ERR_FAIL_INDEX(p_index, shapes.size());
	// Elements of the shifted entries go too: their subindex must match.
	for (int i = p_index; i < shapes.size(); i++) {
		if (shapes[i].bpid == 0) {
			continue;
		}
		space->get_broadphase()->remove(shapes[i].bpid);
		shapes.write[i].bpid = 0;
	}
	shapes[p_index].shape->remove_owner(this);
	shapes.remove(p_index);
	_queue_shape_update(&pending_shape_update_list);
}

void CollisionObject2DSW::_set_static(bool p_static) {
	if (_static == p_static) {
		return;
	}
	_static = p_static;
	if (!space) {
		return;
	}
	for (int i = 0; i < get_shape_count(); i++) {
		const Shape &s = shapes[i];
		if (s.bpid > 0) {
			space->get_broadphase()->set_static(s.bpid, _static);
		}
	}
}

void CollisionObject2DSW::_unregister_shapes() {
	for (int i = 0; i < shapes.size(); i++) {
		Shape &s = shapes.write[i];
		if (s.bpid > 0) {
			space->get_broadphase()->remove(s.bpid);
			s.bpid = 0;
		}
	}
}

void CollisionObject2DSW::_update_shapes() {
	if (!space) {
		return;
	}
	for (int i = 0; i < shapes.size(); i++) {
		Shape &s = shapes.write[i];
		if (s.disabled) {
			continue;
		}
		if (s.bpid == 0) {
			s.bpid = space->get_broadphase()->create(this, i);
			space->get_broadphase()->set_static(s.bpid, _static);
		}
		const Transform2D xform = transform * s.xform;
		Rect2 shape_aabb = xform.xform(s.shape->get_aabb());
		// A margin of a twentieth of the mean side, so neighbours pair a
		// little before they touch.
		const real_t side_sum = shape_aabb.size.x + shape_aabb.size.y;
		const real_t margin = double(side_sum) * 0.5 * 0.05;
		shape_aabb = _finite_world_bounds(shape_aabb.grow(margin));
		s.aabb_cache = shape_aabb;
		space->get_broadphase()->move(s.bpid, shape_aabb);
	}
}

void CollisionObject2DSW::_update_shapes_with_motion(const Vector2 &p_motion) {
	if (!space) {
		return;
	}
	for (int i = 0; i < shapes.size(); i++) {
		Shape &s = shapes.write[i];
		if (s.disabled) {
			continue;
		}
		if (s.bpid == 0) {
			s.bpid = space->get_broadphase()->create(this, i);
			space->get_broadphase()->set_static(s.bpid, _static);
		}
		const Transform2D xform = transform * s.xform;
		Rect2 shape_aabb = xform.xform(s.shape->get_aabb());
		shape_aabb = _finite_world_bounds(shape_aabb.merge(Rect2(shape_aabb.position + p_motion, shape_aabb.size))); // use motion
		s.aabb_cache = shape_aabb;
		space->get_broadphase()->move(s.bpid, shape_aabb);
	}
}

void CollisionObject2DSW::_set_space(Space2DSW *p_space) {
	if (space) {
		space->remove_object(this);
		for (int i = 0; i < shapes.size(); i++) {
			Shape &s = shapes.write[i];
			if (s.bpid) {
				space->get_broadphase()->remove(s.bpid);
				s.bpid = 0;
			}
		}
	}
	space = p_space;
	if (space) {
		space->add_object(this);
		_update_shapes();
	}
}

void CollisionObject2DSW::_shape_changed() {
	_update_shapes();
	_shapes_changed();
}
