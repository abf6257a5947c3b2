#include "scene/resources/shape.h"

#include "core/object/class_db.h"

Ref<Material> (*Shape::debug_collision_material_func)() = nullptr;

Shape::Shape(const RID &p_rid) :
		shape(p_rid) {}

Shape::~Shape() {
	if (PhysicsServer::get_singleton()) {
		PhysicsServer::get_singleton()->free(shape);
	}
}

void Shape::_update_shape() {
	emit_changed();
	// After the signal: a handler asking for the mesh still gets the old one.
	debug_mesh_cache.unref();
}

Ref<ArrayMesh> Shape::get_debug_collision_mesh() {
	if (debug_mesh_cache.is_valid()) {
		return debug_mesh_cache;
	}
	const Vector<Vector3> lines = get_debug_mesh_lines();
	debug_mesh_cache.instance();
	if (!lines.empty()) {
		PoolVector<Vector3> points;
		points.resize(lines.size());
		{
			PoolVector<Vector3>::Write w = points.write();
			for (int i = 0; i < lines.size(); i++) {
				w[i] = lines[i];
			}
		}
		Array arrays;
		arrays.resize(Mesh::ARRAY_MAX);
		arrays[Mesh::ARRAY_VERTEX] = points;
		debug_mesh_cache->add_surface_from_arrays(Mesh::PRIMITIVE_LINES, arrays, Array(), Mesh::ARRAY_COMPRESS_DEFAULT);
		const Ref<Material> material = debug_collision_material_func ? debug_collision_material_func() : Ref<Material>();
		if (material.is_valid()) {
			debug_mesh_cache->surface_set_material(0, material);
		}
	}
	return debug_mesh_cache;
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
