#ifndef QV_MESH_H
#define QV_MESH_H

// Mesh: geometry in the rendering server's surface array format, as an
// ordered list of surfaces that the derived kinds answer through the
// virtual queries below; on top of them every mesh offers its triangles (a
// cached TriangleMesh), its faces, collision shapes and an outline mesh.
//
// ArrayMesh: the mesh built from surface arrays. The geometry lives in its
// rendering-server mesh; the resource keeps one small record per surface
// (name, box, material, 2D flag), whose index always equals the server
// surface's, the blend-shape names and its boxes. It stores itself through
// dynamic properties ("surfaces/N" dictionaries in the server's packed form).

#include "core/classes/triangle_mesh.h"
#include "core/math/face3.h"
#include "core/object/resource.h"
#include "core/templates/map.h"
#include "core/templates/set.h"
#include "core/variant/array.h"
#include "scene/resources/material.h"

class Shape;

class Mesh : public Resource {
	QVCLASS(Mesh, Resource);

	// The derived-geometry cache: filled by generate_triangle_mesh (which is
	// const for its callers), dropped by the derived kinds when surfaces change.
	mutable Ref<TriangleMesh> cached_triangle_mesh;
	mutable Vector<Vector3> cached_debug_lines; // nothing fills it yet; emptied with the mesh
	Vector2 lightmap_size_hint;

protected:
	static void _bind_methods();
	void _clear_derived_cache();

public:
	// Held as 32-bit ints: any value read from a file is a valid one to hold.
	enum PrimitiveType : int32_t {
		PRIMITIVE_POINTS,
		PRIMITIVE_LINES,
		PRIMITIVE_LINE_STRIP,
		PRIMITIVE_LINE_LOOP,
		PRIMITIVE_TRIANGLES,
		PRIMITIVE_TRIANGLE_STRIP,
		PRIMITIVE_TRIANGLE_FAN,
		PRIMITIVE_MAX,
	};
	enum BlendShapeMode : int32_t {
		BLEND_SHAPE_MODE_NORMALIZED,
		BLEND_SHAPE_MODE_RELATIVE,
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
	enum ArrayFormat : uint32_t {
		ARRAY_FORMAT_VERTEX = 1 << ARRAY_VERTEX,
		ARRAY_FORMAT_NORMAL = 1 << ARRAY_NORMAL,
		ARRAY_FORMAT_TANGENT = 1 << ARRAY_TANGENT,
		ARRAY_FORMAT_COLOR = 1 << ARRAY_COLOR,
		ARRAY_FORMAT_TEX_UV = 1 << ARRAY_TEX_UV,
		ARRAY_FORMAT_TEX_UV2 = 1 << ARRAY_TEX_UV2,
		ARRAY_FORMAT_BONES = 1 << ARRAY_BONES,
		ARRAY_FORMAT_WEIGHTS = 1 << ARRAY_WEIGHTS,
		ARRAY_FORMAT_INDEX = 1 << ARRAY_INDEX,

		ARRAY_COMPRESS_BASE = ARRAY_INDEX + 1,
		ARRAY_COMPRESS_VERTEX = 1 << (ARRAY_VERTEX + ARRAY_COMPRESS_BASE),
		ARRAY_COMPRESS_NORMAL = 1 << (ARRAY_NORMAL + ARRAY_COMPRESS_BASE),
		ARRAY_COMPRESS_TANGENT = 1 << (ARRAY_TANGENT + ARRAY_COMPRESS_BASE),
		ARRAY_COMPRESS_COLOR = 1 << (ARRAY_COLOR + ARRAY_COMPRESS_BASE),
		ARRAY_COMPRESS_TEX_UV = 1 << (ARRAY_TEX_UV + ARRAY_COMPRESS_BASE),
		ARRAY_COMPRESS_TEX_UV2 = 1 << (ARRAY_TEX_UV2 + ARRAY_COMPRESS_BASE),
		ARRAY_COMPRESS_BONES = 1 << (ARRAY_BONES + ARRAY_COMPRESS_BASE),
		ARRAY_COMPRESS_WEIGHTS = 1 << (ARRAY_WEIGHTS + ARRAY_COMPRESS_BASE),
		ARRAY_COMPRESS_INDEX = 1 << (ARRAY_INDEX + ARRAY_COMPRESS_BASE),

		ARRAY_FLAG_USE_2D_VERTICES = ARRAY_COMPRESS_INDEX << 1,
		ARRAY_FLAG_USE_16_BIT_BONES = ARRAY_COMPRESS_INDEX << 2,

		ARRAY_COMPRESS_DEFAULT = ARRAY_COMPRESS_NORMAL | ARRAY_COMPRESS_TANGENT | ARRAY_COMPRESS_COLOR | ARRAY_COMPRESS_TEX_UV | ARRAY_COMPRESS_TEX_UV2 | ARRAY_COMPRESS_WEIGHTS,
	};
	// The server keeps a surface with this bit updatable (soft bodies).
	static constexpr uint32_t ARRAY_FLAG_DYNAMIC_UPDATE = 1u << 20;

	virtual int get_surface_count() const = 0;
	virtual int surface_get_array_len(int p_idx) const = 0;
	virtual int surface_get_array_index_len(int p_idx) const = 0;
	// Dynamic-update bit set, vertices and normals uncompressed.
	virtual bool surface_is_softbody_friendly(int p_idx) const;
	virtual Array surface_get_arrays(int p_surface) const = 0;
	virtual Array surface_get_blend_shape_arrays(int p_surface) const = 0;
	virtual uint32_t surface_get_format(int p_idx) const = 0;
	virtual PrimitiveType surface_get_primitive_type(int p_idx) const = 0;
	virtual void surface_set_material(int p_idx, const Ref<Material> &p_material) = 0;
	virtual Ref<Material> surface_get_material(int p_idx) const = 0;
	virtual int get_blend_shape_count() const = 0;
	virtual StringName get_blend_shape_name(int p_index) const = 0;
	virtual AABB get_aabb() const = 0;

	// The triangle surfaces' corners as a TriangleMesh, built once and kept;
	// null when their corner total is 0 or not a multiple of 3.
	Ref<TriangleMesh> generate_triangle_mesh() const;
	PoolVector<Face3> get_faces() const;
	// The faces as scripts see them: three corners each.
	PoolVector<Vector3> _get_faces_bind() const;
	// A new ConcavePolygonShape of the faces, or null without faces.
	Ref<Shape> create_trimesh_shape() const;
	// A new ConvexPolygonShape of every surface's vertices, or null.
	Ref<Shape> create_convex_shape() const;
	// A new ArrayMesh: the triangle surfaces merged, pushed out by p_margin
	// along smoothed normals, winding reversed; null on failure.
	Ref<Mesh> create_outline(float p_margin) const;

	void set_lightmap_size_hint(const Vector2 &p_size) { lightmap_size_hint = p_size; }
	Vector2 get_lightmap_size_hint() const { return lightmap_size_hint; }

	~Mesh() override;
};

class ArrayMesh : public Mesh {
	QVCLASS(ArrayMesh, Mesh);

public:
	struct Surface {
		String name; // empty unless set; only the editor and surface_find_by_name read it
		AABB aabb;
		Ref<Material> material;
		bool uses_2d_vertices = false; // decides the editor's material hint
	};

private:
	Vector<Surface> surfaces; // record i describes server surface i
	RID server_mesh; // made by the constructor, freed by the destructor
	AABB aabb; // union of the surface boxes, recomputed on every add and removal
	BlendShapeMode blend_shape_mode = BLEND_SHAPE_MODE_RELATIVE;
	Vector<StringName> blend_shapes; // fixed while surfaces exist
	Set<StringName> blend_shape_set; // the same names, for the renaming's look-ups
	Map<StringName, int> blend_shape_numbers; // per name as given, the next number its renaming tries
	AABB custom_aabb;

	void _recompute_aabb();
	// Appends the record when the server took the surface; false otherwise.
	bool _record_if_added(const Surface &p_surface);
	bool _set_surface_entry(int p_index, const Dictionary &p_entry);
	Dictionary _get_surface_entry(int p_index) const;
	PoolVector<String> _get_blend_shape_names() const;

protected:
	static void _bind_methods();
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	// True for kinds that generate their surfaces: they store none.
	virtual bool _is_generated() const { return false; }

public:
	enum {
		NO_INDEX_ARRAY = -1,
		ARRAY_WEIGHTS_SIZE = 4,
	};
	void add_blend_shape(const StringName &p_name);
	int get_blend_shape_count() const override { return blend_shapes.size(); }
	StringName get_blend_shape_name(int p_index) const override;
	void clear_blend_shapes();
	void set_blend_shape_mode(BlendShapeMode p_mode);
	BlendShapeMode get_blend_shape_mode() const { return blend_shape_mode; }

	void add_surface_from_arrays(PrimitiveType p_primitive, const Array &p_arrays, const Array &p_blend_shapes = Array(), uint32_t p_compress_flags = ARRAY_COMPRESS_DEFAULT);
	void surface_remove(int p_idx);
	void surface_update_region(int p_surface, int p_offset, const PoolVector<uint8_t> &p_data);
	int get_surface_count() const override { return surfaces.size(); }
	int surface_get_array_len(int p_idx) const override;
	int surface_get_array_index_len(int p_idx) const override;
	Array surface_get_arrays(int p_idx) const override;
	Array surface_get_blend_shape_arrays(int p_idx) const override;
	uint32_t surface_get_format(int p_idx) const override;
	PrimitiveType surface_get_primitive_type(int p_idx) const override;
	void surface_set_material(int p_idx, const Ref<Material> &p_material) override;
	Ref<Material> surface_get_material(int p_idx) const override;
	int surface_find_by_name(const String &p_name) const;
	void surface_set_name(int p_idx, const String &p_name);
	String surface_get_name(int p_idx) const;
	AABB get_aabb() const override { return aabb; }
	RID get_rid() const override { return server_mesh; }

	// Rebuilds every surface with generated tangents; the surfaces keep
	// their order, materials and names.
	void regen_normalmaps();
	// No unwrapper is installed in this runtime: always ERR_UNCONFIGURED.
	Error lightmap_unwrap(const Transform &p_base_transform, float p_texel_size);

	void set_custom_aabb(const AABB &p_custom);
	AABB get_custom_aabb() const { return custom_aabb; }

	void reload_from_file() override;
	QV_RESOURCE_BASE_EXTENSION("mesh")

	ArrayMesh();
	~ArrayMesh() override;
};

// A name, a box, a handle and a flag: movable by memcpy.
template <>
struct is_relocatable<ArrayMesh::Surface> : std::true_type {};

#endif // QV_MESH_H
