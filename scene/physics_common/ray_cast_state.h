#ifndef QV_RAY_CAST_STATE_H
#define QV_RAY_CAST_STATE_H

// What a ray-cast node keeps and does alike in 2D and 3D: its settings,
// the bodies it leaves out, its last hit, and when it casts (once per
// physics frame while enabled inside the tree). The node keeps the cast
// itself, which needs its own dimension's transform and space, and hands
// its collision object class over wherever a node's body is looked for.

#include "core/object/object.h"
#include "core/templates/rid.h"
#include "core/templates/set.h"
#include "scene/main/node.h"
#include "scene/physics_common/ray_cast_hit.h"

template <class T_Vector>
struct RayCastState {
	bool enabled = false; // casts every physics frame while inside the tree
	RayCastHit<T_Vector> hit; // of the last query
	Set<RID> exceptions; // holds the parent too while exclude_parent_body is on
	uint32_t collision_mask = 1;
	bool exclude_parent_body = true;
	T_Vector cast_to;
	bool collide_with_areas = false;
	bool collide_with_bodies = true;

	explicit RayCastState(const T_Vector &p_cast_to) :
			cast_to(p_cast_to) {}

	// Turning off forgets the last hit; the node's physics frame follows
	// the switch only while it is inside the tree.
	void set_enabled(Node *p_node, bool p_enabled) {
		enabled = p_enabled;
		if (p_node->is_inside_tree()) {
			p_node->set_physics_process_internal(p_enabled);
		}
		if (!p_enabled) {
			hit.colliding = false;
		}
	}

	// Only collision objects have a body to leave out; anything else is
	// passed over.
	template <class T_CollisionObject>
	void add_exception(const Object *p_object) {
		ERR_FAIL_NULL(p_object);
		if (const T_CollisionObject *co = Object::cast_to<T_CollisionObject>(p_object)) {
			exceptions.insert(co->get_rid());
		}
	}

	template <class T_CollisionObject>
	void remove_exception(const Object *p_object) {
		ERR_FAIL_NULL(p_object);
		if (const T_CollisionObject *co = Object::cast_to<T_CollisionObject>(p_object)) {
			exceptions.erase(co->get_rid());
		}
	}

	// A bit index counts by its low five bits, so that every index names a
	// bit of the mask and none shifts out of it.
	static uint32_t _bit(int p_bit) { return 1u << (uint32_t(p_bit) & 31u); }

	void set_collision_mask_bit(int p_bit, bool p_value) {
		collision_mask = p_value ? (collision_mask | _bit(p_bit)) : (collision_mask & ~_bit(p_bit));
	}

	bool get_collision_mask_bit(int p_bit) const {
		return collision_mask & _bit(p_bit);
	}

	// The parent's body joins or leaves the exceptions as exclude_parent_body
	// says; a parent that is no collision object changes nothing.
	template <class T_CollisionObject>
	void apply_parent_exclusion(const Node *p_node) {
		const T_CollisionObject *co = Object::cast_to<T_CollisionObject>(p_node->get_parent());
		if (!co) {
			return;
		}
		if (exclude_parent_body) {
			exceptions.insert(co->get_rid());
		} else {
			exceptions.erase(co->get_rid());
		}
	}

	template <class T_CollisionObject>
	void set_exclude_parent_body(const Node *p_node, bool p_exclude) {
		if (exclude_parent_body == p_exclude) {
			return;
		}
		exclude_parent_body = p_exclude;
		if (p_node->is_inside_tree()) {
			apply_parent_exclusion<T_CollisionObject>(p_node);
		}
	}

	// The node's tree and physics-frame notifications; the node casts
	// through its force_raycast_update.
	template <class T_CollisionObject, class T_Node>
	void notification(T_Node *p_node, int p_what) {
		switch (p_what) {
			case Node::NOTIFICATION_ENTER_TREE:
				p_node->set_physics_process_internal(enabled);
				apply_parent_exclusion<T_CollisionObject>(p_node);
				break;
			case Node::NOTIFICATION_EXIT_TREE:
				if (enabled) {
					p_node->set_physics_process_internal(false);
				}
				break;
			case Node::NOTIFICATION_INTERNAL_PHYSICS_PROCESS:
				if (enabled) {
					p_node->force_raycast_update();
				}
				break;
			default:
				break;
		}
	}
};

#endif // QV_RAY_CAST_STATE_H
