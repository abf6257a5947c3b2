/*
 * Sends the 2D shape base's solver bias and collision queries to the physics server and gives the
 * server shape back on destruction. A query pairs this shape's RID with the other shape's; the
 * variants without motion pass zero vectors to the same server call. The public contact queries
 * test the other shape for null and then share one private helper, which relies on that test.
 */
#include "scene/resources/shape_2d.h"

#include "core/object/class_db.h"

Shape2D::Shape2D(const RID &p_rid) :
		shape(p_rid) {}

Shape2D::~Shape2D() {
	// Without a server there is nothing to free the shape with, and an empty RID names no shape,
	// so both cases skip the call.
	if (Physics2DServer::get_singleton() && shape.is_valid()) {
		Physics2DServer::get_singleton()->free(shape);
	}
}

void Shape2D::set_custom_solver_bias(real_t p_bias) {
	// The 0 to 1 range is only a hint of the bound property: a value set from code is stored and
	// sent as given.
	custom_bias = p_bias;
	Physics2DServer::get_singleton()->shape_set_custom_solver_bias(shape, custom_bias);
}

bool Shape2D::collide_with_motion(const Transform2D &p_local_xform, const Vector2 &p_local_motion, const Ref<Shape2D> &p_shape, const Transform2D &p_shape_xform, const Vector2 &p_shape_motion) {
	ERR_FAIL_COND_V(p_shape.is_null(), false);
	int r;
	// With no result buffer and a capacity of 0 only the yes-or-no answer is used; the count in r
	// is dropped.
	return Physics2DServer::get_singleton()->shape_collide(get_rid(), p_local_xform, p_local_motion, p_shape->get_rid(), p_shape_xform, p_shape_motion, nullptr, 0, r);
}

bool Shape2D::collide(const Transform2D &p_local_xform, const Ref<Shape2D> &p_shape, const Transform2D &p_shape_xform) {
	ERR_FAIL_COND_V(p_shape.is_null(), false);
	int r;
	return Physics2DServer::get_singleton()->shape_collide(get_rid(), p_local_xform, Vector2(), p_shape->get_rid(), p_shape_xform, Vector2(), nullptr, 0, r);
}

// Up to 16 contacts, two points each, in the server's order.
Array Shape2D::_collide_and_get_contacts(const Transform2D &p_local_xform, const Vector2 &p_local_motion, const Ref<Shape2D> &p_shape, const Transform2D &p_shape_xform, const Vector2 &p_shape_motion) {
	const int max_contacts = 16;
	Vector2 result[max_contacts * 2];
	int contacts = 0;
	if (!Physics2DServer::get_singleton()->shape_collide(get_rid(), p_local_xform, p_local_motion, p_shape->get_rid(), p_shape_xform, p_shape_motion, result, max_contacts, contacts)) {
		return Array();
	}
	Array results;
	// The server counts contacts, not points: 3 contacts give 6 entries, with contact i at 2 * i
	// and 2 * i + 1.
	results.resize(contacts * 2);
	for (int i = 0; i < contacts * 2; i++) {
		results[i] = result[i];
	}
	return results;
}

Array Shape2D::collide_with_motion_and_get_contacts(const Transform2D &p_local_xform, const Vector2 &p_local_motion, const Ref<Shape2D> &p_shape, const Transform2D &p_shape_xform, const Vector2 &p_shape_motion) {
	ERR_FAIL_COND_V(p_shape.is_null(), Array());
	return _collide_and_get_contacts(p_local_xform, p_local_motion, p_shape, p_shape_xform, p_shape_motion);
}

Array Shape2D::collide_and_get_contacts(const Transform2D &p_local_xform, const Ref<Shape2D> &p_shape, const Transform2D &p_shape_xform) {
	ERR_FAIL_COND_V(p_shape.is_null(), Array());
	return _collide_and_get_contacts(p_local_xform, Vector2(), p_shape, p_shape_xform, Vector2());
}

void Shape2D::_bind_methods() {
	ClassDB::bind_method("set_custom_solver_bias", &Shape2D::set_custom_solver_bias);
	ClassDB::bind_method("get_custom_solver_bias", &Shape2D::get_custom_solver_bias);
	ClassDB::bind_method("collide", &Shape2D::collide);
	ClassDB::bind_method("collide_with_motion", &Shape2D::collide_with_motion);
	ClassDB::bind_method("collide_and_get_contacts", &Shape2D::collide_and_get_contacts);
	ClassDB::bind_method("collide_with_motion_and_get_contacts", &Shape2D::collide_with_motion_and_get_contacts);
	ClassDB::bind_method("draw", &Shape2D::draw);
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "custom_solver_bias", PROPERTY_HINT_RANGE, "0,1,0.001"), "set_custom_solver_bias", "get_custom_solver_bias");
}
