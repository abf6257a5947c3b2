#ifndef QV_COLLISION_OBJECT_NODE_H
#define QV_COLLISION_OBJECT_NODE_H

// The base of the 2D and the 3D collision object, between the object and
// its dimension's spatial node: the server body or area it owns, tagged
// with the node's instance id, and its shape owner table with the
// operations that only forward to it. The collision object T_Self keeps
// its transforms, picking, tree and world handling, the getters whose
// refusals name its own shape and transform types, and freeing the server
// object; it is also the class the members here are bound in (see own).

#include "core/base/error_macros.h"
#include "scene/physics_common/bound_in.h"
#include "scene/physics_common/shape_owners.h"

template <class T_Self, class T_Base, class T_Server, class T_ShapeData, class T_Transform, class T_ShapeRef>
class CollisionObjectNode : public T_Base {
protected:
	bool area; // the server object is an area (else a body); fixed
	RID rid; // the server body or area; owned, fixed
	ShapeOwners<T_ShapeData> shapes; // owner id -> owner, walked in ascending id order; mirrors the server list

	CollisionObjectNode(RID p_rid, bool p_area) :
			area(p_area),
			rid(p_rid) {
		this->set_notify_transform(true);
		if (area) {
			T_Server::get_singleton()->area_attach_object_instance_id(rid, this->get_instance_id());
		} else {
			T_Server::get_singleton()->body_attach_object_instance_id(rid, uint32_t(this->get_instance_id()));
		}
	}

	// The members from here, as bound in T_Self.
	template <class M>
	static auto own(M p_method) { return bound_in<T_Self>(p_method); }

	// The space the server object is in: the world's on entering, none on
	// leaving.
	void _set_space(RID p_space) {
		if (area) {
			T_Server::get_singleton()->area_set_space(rid, p_space);
		} else {
			T_Server::get_singleton()->body_set_space(rid, p_space);
		}
	}

public:
	bool is_area() const { return area; }

	uint32_t create_shape_owner(Object *p_owner) { return shapes.create_shape_owner(p_owner); }
	void remove_shape_owner(uint32_t owner) { shapes.remove_shape_owner(T_Server::get_singleton(), rid, area, owner); }
	Array _get_shape_owners() const { return shapes._get_shape_owners(); }

	void shape_owner_set_transform(uint32_t p_owner, const T_Transform &p_transform) { shapes.shape_owner_set_transform(T_Server::get_singleton(), rid, area, p_owner, p_transform); }
	Object *shape_owner_get_owner(uint32_t p_owner) const {
		ERR_FAIL_COND_V(!shapes.has(p_owner), NULL);
		return shapes[p_owner].owner;
	}
	void shape_owner_set_disabled(uint32_t p_owner, bool p_disabled) { shapes.shape_owner_set_disabled(T_Server::get_singleton(), rid, area, p_owner, p_disabled); }
	bool is_shape_owner_disabled(uint32_t p_owner) const {
		ERR_FAIL_COND_V(!shapes.has(p_owner), false);
		return shapes[p_owner].disabled;
	}

	void shape_owner_add_shape(uint32_t p_owner, const T_ShapeRef &p_shape) { shapes.shape_owner_add_shape(T_Server::get_singleton(), rid, area, p_owner, p_shape); }
	int shape_owner_get_shape_count(uint32_t p_owner) const { return shapes.shape_owner_get_shape_count(p_owner); }
	int shape_owner_get_shape_index(uint32_t p_owner, int p_shape) const { return shapes.shape_owner_get_shape_index(p_owner, p_shape); }
	void shape_owner_remove_shape(uint32_t p_owner, int p_shape) { shapes.shape_owner_remove_shape(T_Server::get_singleton(), rid, area, p_owner, p_shape); }
	void shape_owner_clear_shapes(uint32_t p_owner) { shapes.shape_owner_clear_shapes(T_Server::get_singleton(), rid, area, p_owner); }
	uint32_t shape_find_owner(int p_shape_index) const { return shapes.shape_find_owner(p_shape_index); }

	// The "no shape" advice has an empty text, so only its separator shows.
	String get_configuration_warning() const override {
		String warning = T_Base::get_configuration_warning();
		if (shapes.empty() && !warning.empty()) {
			warning += "\n\n";
		}
		return warning;
	}
};

#endif // QV_COLLISION_OBJECT_NODE_H
