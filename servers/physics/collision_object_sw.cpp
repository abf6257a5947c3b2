#include "servers/physics/collision_object_sw.h"

#include "servers/physics/space_sw.h"

void CollisionObjectSW::add_shape(ShapeSW *p_shape, const Transform &p_transform, bool p_disabled) {
	Shape s;
	s.shape = p_shape;
	s.xform = p_transform;
	s.xform_inv = s.xform.affine_inverse();
	s.disabled = p_disabled;
	shapes.push_back(s);
	p_shape->add_owner(this);
	_queue_shape_update();
}

void CollisionObjectSW::set_shape(int p_index, ShapeSW *p_shape) {
	ERR_FAIL_INDEX(p_index, shapes.size());
	shapes[p_index].shape->remove_owner(this);
	shapes.write[p_index].shape = p_shape;
	p_shape->add_owner(this);
	_queue_shape_update();
}

void CollisionObjectSW::set_shape_transform(int p_index, const Transform &p_transform) {
	ERR_FAIL_INDEX(p_index, shapes.size());
	shapes.write[p_index].xform = p_transform;
	shapes.write[p_index].xform_inv = p_transform.affine_inverse();
	_queue_shape_update();
}

void CollisionObjectSW::set_shape_as_disabled(int p_index, bool p_disabled) {
	ERR_FAIL_INDEX(p_index, shapes.size());
	shapes.write[p_index].disabled = p_disabled;
	_queue_shape_update();
}

void CollisionObjectSW::set_collision_layer(uint32_t p_layer) {
	collision_layer = p_layer;
	_shape_changed();
	_offer_refused_pairs();
}

void CollisionObjectSW::set_collision_mask(uint32_t p_mask) {
	collision_mask = p_mask;
	_shape_changed();
	_offer_refused_pairs();
}

// The space refuses a pair whose layers and masks do not meet, and the
// broadphase offers a pair only when the bounds start to overlap: without
// this, an object already overlapping another when their bits come to meet
// (a body resting in an area whose mask now takes its layer) would not
// interact with it until one of them moved out and back in. Pairs the space
// made already stay as they are (their setup applies the new bits), so
// nothing is reported leaving and entering again.
void CollisionObjectSW::_offer_refused_pairs() {
	if (!space) {
		return;
	}
	for (int i = 0; i < shapes.size(); i++) {
		if (shapes[i].bpid) {
			space->get_broadphase()->offer_refused_pairs(shapes[i].bpid);
		}
	}
}

void CollisionObjectSW::_queue_shape_update() {
	if (!pending_shape_update_link.in_list()) {
		pending_shape_updates->add(&pending_shape_update_link);
	}
}

void CollisionObjectSW::_take_pending_shape_update() {
	if (pending_shape_update_link.in_list()) {
		pending_shape_updates->remove(&pending_shape_update_link);
	}
}

void CollisionObjectSW::remove_shape(ShapeSW *p_shape) {
	// Removing closes the list up, so the same index is looked at again.
	for (int i = 0; i < shapes.size(); i++) {
		if (shapes[i].shape == p_shape) {
			remove_shape(i);
			i--;
		}
	}
}

void CollisionObjectSW::remove_shape(int p_index) {
	ERR_FAIL_INDEX(p_index, shapes.size());
	// Elements carry the shape index, so every later entry loses its
	// element too and gets a new one at the next update.
	for (int i = p_index; i < shapes.size(); i++) {
		if (shapes[i].bpid == 0) {
			continue;
		}
		space->get_broadphase()->remove(shapes[i].bpid);
		shapes.write[i].bpid = 0;
	}
	shapes[p_index].shape->remove_owner(this);
	shapes.remove(p_index);
	_queue_shape_update();
}

void CollisionObjectSW::_set_static(bool p_static) {
	if (_static == p_static) {
		return;
	}
	_static = p_static;
	if (!space) {
		return;
	}
	for (int i = 0; i < shapes.size(); i++) {
		if (shapes[i].bpid > 0) {
			space->get_broadphase()->set_static(shapes[i].bpid, _static);
		}
	}
}

void CollisionObjectSW::_unregister_shapes() {
	for (int i = 0; i < shapes.size(); i++) {
		Shape &s = shapes.write[i];
		if (s.bpid > 0) {
			space->get_broadphase()->remove(s.bpid);
			s.bpid = 0;
		}
	}
}

namespace {

// The box grows by 5 % of its mean width along x and y (z takes no part),
// in double precision as the boxes of saved worlds were made.
void grow_shape_box_3d(AABB &r_box) {
	const real_t g = real_t((double(r_box.size.x) + double(r_box.size.y)) * 0.5 * 0.05);
	r_box.position -= Vector3(g, g, g);
	r_box.size += Vector3(g, g, g) * 2.0;
}

} // namespace

void CollisionObjectSW::_update_shapes() {
	if (!space) {
		return;
	}
	for (int i = 0; i < shapes.size(); i++) {
		Shape &s = shapes.write[i];
		if (s.bpid == 0) {
			s.bpid = space->get_broadphase()->create(this, i);
			space->get_broadphase()->set_static(s.bpid, _static);
		}
		const Transform xform = transform * s.xform;
		AABB shape_aabb = xform.xform(s.shape->get_aabb());
		grow_shape_box_3d(shape_aabb);
		s.aabb_cache = shape_aabb;
		const Vector3 scale = xform.basis.get_scale();
		s.area_cache = s.shape->get_area() * scale.x * scale.y * scale.z;
		space->get_broadphase()->move(s.bpid, s.aabb_cache);
	}
}

void CollisionObjectSW::_update_shapes_with_motion(const Vector3 &p_motion) {
	if (!space) {
		return;
	}
	for (int i = 0; i < shapes.size(); i++) {
		Shape &s = shapes.write[i];
		if (s.bpid == 0) {
			s.bpid = space->get_broadphase()->create(this, i);
			space->get_broadphase()->set_static(s.bpid, _static);
		}
		const Transform xform = transform * s.xform;
		AABB shape_aabb = xform.xform(s.shape->get_aabb());
		shape_aabb.merge_with(AABB(shape_aabb.position + p_motion, shape_aabb.size));
		s.aabb_cache = shape_aabb;
		space->get_broadphase()->move(s.bpid, shape_aabb);
	}
}

void CollisionObjectSW::_set_space(SpaceSW *p_space) {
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

void CollisionObjectSW::_shape_changed() {
	_update_shapes();
	_shapes_changed();
}

CollisionObjectSW::CollisionObjectSW(ObjectKind p_kind, SelfList<CollisionObjectSW>::List *p_pending_shape_updates) :
		kind(p_kind),
		pending_shape_updates(p_pending_shape_updates),
		pending_shape_update_link(this) {
}

CollisionObjectSW::~CollisionObjectSW() {
	_take_pending_shape_update();
}
