#ifndef QV_TEST_RAW_MESH_H
#define QV_TEST_RAW_MESH_H

// A mesh of one triangle surface that hands out whatever arrays, counts and
// format it is given, as a broken resource file or a derived mesh could;
// ArrayMesh itself refuses such surfaces.

#include "scene/resources/mesh.h"

class RawMesh : public Mesh {
	QVCLASS(RawMesh, Mesh);

protected:
	static void _bind_methods() {}

public:
	Array arrays;
	int vertices = 0, indices = 0;
	uint32_t format = 0;
	int get_surface_count() const override { return 1; }
	int surface_get_array_len(int) const override { return vertices; }
	int surface_get_array_index_len(int) const override { return indices; }
	Array surface_get_arrays(int) const override { return arrays; }
	Array surface_get_blend_shape_arrays(int) const override { return Array(); }
	uint32_t surface_get_format(int) const override { return format; }
	PrimitiveType surface_get_primitive_type(int) const override { return PRIMITIVE_TRIANGLES; }
	void surface_set_material(int, const Ref<Material> &) override {}
	Ref<Material> surface_get_material(int) const override { return Ref<Material>(); }
	int get_blend_shape_count() const override { return 0; }
	StringName get_blend_shape_name(int) const override { return StringName(); }
	AABB get_aabb() const override { return AABB(); }
};

#endif // QV_TEST_RAW_MESH_H
