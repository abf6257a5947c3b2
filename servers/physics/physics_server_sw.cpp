#include "servers/physics/physics_server_sw.h"

#include "core/math/vector3.h"
#include "core/templates/pool_vector.h"

RID PhysicsServerSW::shape_create(ShapeType p_shape) {
	ERR_FAIL_INDEX_V(p_shape, SHAPE_CUSTOM, RID());
	Shape *shape = shape_owner.create();
	shape->type = p_shape;
	return shape_owner.make_rid(shape);
}

void PhysicsServerSW::shape_set_data(RID p_shape, const Variant &p_data) {
	Shape *shape = shape_owner.get_or_null(p_shape);
	ERR_FAIL_COND(!shape);
	if (shape->type == SHAPE_CONCAVE_POLYGON) {
		const PoolVector<Vector3> faces = p_data;
		ERR_FAIL_COND(faces.size() % 3);
	}
	shape->data = p_data;
}

Variant PhysicsServerSW::shape_get_data(RID p_shape) const {
	const Shape *shape = shape_owner.get_or_null(p_shape);
	ERR_FAIL_COND_V(!shape, Variant());
	return shape->data;
}

PhysicsServer::ShapeType PhysicsServerSW::shape_get_type(RID p_shape) const {
	const Shape *shape = shape_owner.get_or_null(p_shape);
	ERR_FAIL_COND_V(!shape, SHAPE_CUSTOM);
	return shape->type;
}

void PhysicsServerSW::shape_set_margin(RID p_shape, real_t p_margin) {
	Shape *shape = shape_owner.get_or_null(p_shape);
	ERR_FAIL_COND(!shape);
	shape->margin = p_margin;
}

real_t PhysicsServerSW::shape_get_margin(RID p_shape) const {
	const Shape *shape = shape_owner.get_or_null(p_shape);
	ERR_FAIL_COND_V(!shape, 0);
	return shape->margin;
}

void PhysicsServerSW::free(RID p_rid) {
	ERR_FAIL_COND_MSG(!shape_owner.free(p_rid), "Invalid ID.");
}
