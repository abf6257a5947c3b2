#ifndef QV_MESH_H
#define QV_MESH_H

// Mesh: geometry the rendering server draws, known to it by an RID.
//
// STAND-IN until meshes are built: the abstract resource, whose get_rid
// answers the server mesh (empty here; mesh kinds return their own), with the
// primitive and array slot numbers; and ArrayMesh, which keeps the surfaces
// it is given (primitive, arrays, material) and hands each to its own
// rendering-server mesh, so canvas items and multimeshes can draw it; no
// blend shapes, no stored form. The collision debug meshes of the 3D shapes
// are built on it.

#include "core/object/resource.h"
#include "core/variant/array.h"
#include "scene/resources/material.h"

class Mesh : public Resource {
	QVCLASS(Mesh, Resource);

public:
	enum PrimitiveType {
		PRIMITIVE_POINTS,
		PRIMITIVE_LINES,
		PRIMITIVE_LINE_STRIP,
		PRIMITIVE_LINE_LOOP,
		PRIMITIVE_TRIANGLES,
		PRIMITIVE_TRIANGLE_STRIP,
		PRIMITIVE_TRIANGLE_FAN,
		PRIMITIVE_MAX,
	};
	enum ArrayType {
		ARRAY_VERTEX,
		ARRAY_NORMAL,
		ARRAY_TANGENT,
		ARRAY_COLOR,
		ARRAY_TEX_UV,
		ARRAY_TEX_UV2,
		ARRAY_BONES,
		ARRAY_WEIGHTS,
		ARRAY_INDEX,
		ARRAY_MAX,
	};
	// The default compression flags of a new surface.
	static constexpr uint32_t ARRAY_COMPRESS_DEFAULT = 97280;
};

class ArrayMesh : public Mesh {
	QVCLASS(ArrayMesh, Mesh);

	struct Surface {
		PrimitiveType primitive = PRIMITIVE_TRIANGLES;
		Array arrays; // ARRAY_MAX slots
		uint32_t compress_flags = 0;
		Ref<Material> material;
	};
	Vector<Surface> surfaces; // in the order added, the server mesh's surfaces too
	// The server mesh, made by the constructor and freed by the destructor;
	// empty where no rendering server runs (geometry built by tools and
	// physics alone), then the surfaces are only kept.
	RID mesh;

public:
	// Appends one surface; refused (with a report) unless p_arrays has
	// ARRAY_MAX slots and a vertex array.
	void add_surface_from_arrays(PrimitiveType p_primitive, const Array &p_arrays, const Array &p_blend_shapes = Array(), uint32_t p_compress_flags = ARRAY_COMPRESS_DEFAULT);
	int get_surface_count() const { return surfaces.size(); }
	Array surface_get_arrays(int p_surface) const;
	PrimitiveType surface_get_primitive_type(int p_surface) const;
	uint32_t surface_get_format(int p_surface) const;
	void surface_set_material(int p_surface, const Ref<Material> &p_material);
	Ref<Material> surface_get_material(int p_surface) const;
	RID get_rid() const override { return mesh; }

	ArrayMesh();
	~ArrayMesh() override;
};

// A primitive number, two handles and a number: movable by memcpy.
template <>
struct is_relocatable<ArrayMesh::Surface> : std::true_type {};

#endif // QV_MESH_H
