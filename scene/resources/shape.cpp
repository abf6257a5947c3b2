#include "scene/resources/shape.h"

#include "core/object/class_db.h"

Shape::Shape(const RID &p_rid) :
		shape(p_rid) {}

Shape::~Shape() {
	if (PhysicsServer::get_singleton()) {
		PhysicsServer::get_singleton()->free(shape);
	}
}

void Shape::_update_shape() {
	emit_changed();
}

void Shape::set_margin(real_t p_margin) {
	margin = p_margin;
	PhysicsServer::get_singleton()->shape_set_margin(shape, margin);
}

void Shape::_bind_methods() {
	ClassDB::bind_method("set_margin", &Shape::set_margin);
	ClassDB::bind_method("get_margin", &Shape::get_margin);
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "margin", PROPERTY_HINT_RANGE, "0.001,10,0.001"), "set_margin", "get_margin");
}
