#ifndef QV_PRIMITIVE_MESHES_H
#define QV_PRIMITIVE_MESHES_H

// PrimitiveMesh: a mesh of one surface generated from a few parameters.
// The surface lives only in the rendering server. Nothing is generated until
// the first query that needs the surface (so loading, which sets the stored
// parameters one by one, builds once); from then on every parameter setter
// rebuilds at once, inside the call, and emits "changed". A shape supplies
// only its parameters and _create_mesh_array.
//
// The eight shapes: capsule (along Z), cube, cylinder (or cone, along Y),
// plane (XZ), prism (ridge along Z), quad (XY), sphere (along Y) and point.

#include "scene/resources/mesh.h"

class PrimitiveMesh : public Mesh {
	QVCLASS(PrimitiveMesh, Mesh);

public:
	// The most vertices one generated surface may have. The parameters are
	// counts a scene file sets: a few bytes of one (a sphere of 100,000
	// rings and segments) would size arrays of hundreds of gigabytes, far
	// beyond anything the file holds, and the generator's arrays, whose
	// growth cannot go on without a block it is refused, would stop the
	// process as soon as the allocator said no (already for 100,000 rings of
	// the default 64 segments). 2^22 vertices already make a surface of some
	// hundreds of megabytes.
	static constexpr int64_t MAX_GENERATED_VERTICES = 1 << 22;

private:
	RID server_mesh; // holds the one surface; the same handle for the object's life
	mutable AABB vertex_aabb; // the generated vertices' box, written by every build
	AABB custom_aabb; // handed to the server when set, never used by the build
	Ref<Material> material;
	bool flip_faces = false;
	mutable bool build_pending = true; // until the first successful build

protected:
	Mesh::PrimitiveType surface_primitive = PRIMITIVE_TRIANGLES;

	static void _bind_methods();
	// Fills the ARRAY_MAX slots it is given (all nil) from the parameters.
	virtual void _create_mesh_array(Array &p_arr) const = 0;
	// What every parameter setter does after storing: rebuild once built.
	void _request_update();
	// True (reported) when parameters, perhaps from a file, ask for more
	// vertices than one generated surface may hold; the generator then
	// makes nothing. The count is worked out in double: products and sums
	// of counts near the int limit pass what 64 bits hold.
	static bool _too_many_vertices(double p_count);

public:
	// The build; const for the queries that trigger it.
	void _update() const;

	int get_surface_count() const override;
	int surface_get_array_len(int p_idx) const override;
	int surface_get_array_index_len(int p_idx) const override;
	Array surface_get_arrays(int p_surface) const override;
	Array surface_get_blend_shape_arrays(int p_surface) const override;
	uint32_t surface_get_format(int p_idx) const override;
	Mesh::PrimitiveType surface_get_primitive_type(int p_idx) const override { return surface_primitive; }
	void surface_set_material(int p_idx, const Ref<Material> &p_material) override;
	Ref<Material> surface_get_material(int p_idx) const override;
	int get_blend_shape_count() const override { return 0; }
	StringName get_blend_shape_name(int p_index) const override { return StringName(); }
	AABB get_aabb() const override;
	RID get_rid() const override;

	Array get_mesh_arrays() const;

	void set_material(const Ref<Material> &p_material);
	Ref<Material> get_material() const { return material; }
	void set_custom_aabb(const AABB &p_custom);
	AABB get_custom_aabb() const { return custom_aabb; }
	void set_flip_faces(bool p_enable);
	bool get_flip_faces() const { return flip_faces; }

	PrimitiveMesh();
	~PrimitiveMesh() override;
};

class CapsuleMesh : public PrimitiveMesh {
	QVCLASS(CapsuleMesh, PrimitiveMesh);

	float radius = 1.0;
	float mid_height = 1.0; // the tube's length alone
	int radial_segments = 64; // at least 4
	int rings = 8; // at least 1

protected:
	static void _bind_methods();
	void _create_mesh_array(Array &p_arr) const override;

public:
	void set_radius(float p_radius);
	float get_radius() const { return radius; }
	void set_mid_height(float p_mid_height);
	float get_mid_height() const { return mid_height; }
	void set_radial_segments(int p_segments);
	int get_radial_segments() const { return radial_segments; }
	void set_rings(int p_rings);
	int get_rings() const { return rings; }
};

class CubeMesh : public PrimitiveMesh {
	QVCLASS(CubeMesh, PrimitiveMesh);

	Vector3 size = Vector3(2, 2, 2);
	int subdivide_w = 0; // extra cuts along X; never negative
	int subdivide_h = 0; // along Y
	int subdivide_d = 0; // along Z

protected:
	static void _bind_methods();
	void _create_mesh_array(Array &p_arr) const override;

public:
	void set_size(const Vector3 &p_size);
	Vector3 get_size() const { return size; }
	void set_subdivide_width(int p_divisions);
	int get_subdivide_width() const { return subdivide_w; }
	void set_subdivide_height(int p_divisions);
	int get_subdivide_height() const { return subdivide_h; }
	void set_subdivide_depth(int p_divisions);
	int get_subdivide_depth() const { return subdivide_d; }
};

class CylinderMesh : public PrimitiveMesh {
	QVCLASS(CylinderMesh, PrimitiveMesh);

	float top_radius = 1.0;
	float bottom_radius = 1.0;
	float height = 2.0;
	int radial_segments = 64; // at least 4
	int rings = 4; // at least 0

protected:
	static void _bind_methods();
	void _create_mesh_array(Array &p_arr) const override;

public:
	void set_top_radius(float p_radius);
	float get_top_radius() const { return top_radius; }
	void set_bottom_radius(float p_radius);
	float get_bottom_radius() const { return bottom_radius; }
	void set_height(float p_height);
	float get_height() const { return height; }
	void set_radial_segments(int p_segments);
	int get_radial_segments() const { return radial_segments; }
	void set_rings(int p_rings);
	int get_rings() const { return rings; }
};

class PlaneMesh : public PrimitiveMesh {
	QVCLASS(PlaneMesh, PrimitiveMesh);

	Vector2 size = Vector2(2, 2); // x along X, y along Z
	int subdivide_w = 0;
	int subdivide_d = 0;

protected:
	static void _bind_methods();
	void _create_mesh_array(Array &p_arr) const override;

public:
	void set_size(const Vector2 &p_size);
	Vector2 get_size() const { return size; }
	void set_subdivide_width(int p_divisions);
	int get_subdivide_width() const { return subdivide_w; }
	void set_subdivide_depth(int p_divisions);
	int get_subdivide_depth() const { return subdivide_d; }
};

class PrismMesh : public PrimitiveMesh {
	QVCLASS(PrismMesh, PrimitiveMesh);

	float left_to_right = 0.5; // the ridge's X as a fraction of size.x from the left edge
	Vector3 size = Vector3(2, 2, 2);
	int subdivide_w = 0;
	int subdivide_h = 0;
	int subdivide_d = 0;

protected:
	static void _bind_methods();
	void _create_mesh_array(Array &p_arr) const override;

public:
	void set_left_to_right(float p_left_to_right);
	float get_left_to_right() const { return left_to_right; }
	void set_size(const Vector3 &p_size);
	Vector3 get_size() const { return size; }
	void set_subdivide_width(int p_divisions);
	int get_subdivide_width() const { return subdivide_w; }
	void set_subdivide_height(int p_divisions);
	int get_subdivide_height() const { return subdivide_h; }
	void set_subdivide_depth(int p_divisions);
	int get_subdivide_depth() const { return subdivide_d; }
};

class QuadMesh : public PrimitiveMesh {
	QVCLASS(QuadMesh, PrimitiveMesh);

	Vector2 size = Vector2(1, 1);

protected:
	static void _bind_methods();
	void _create_mesh_array(Array &p_arr) const override;

public:
	void set_size(const Vector2 &p_size);
	Vector2 get_size() const { return size; }

	QuadMesh();
};

class SphereMesh : public PrimitiveMesh {
	QVCLASS(SphereMesh, PrimitiveMesh);

	float radius = 1.0;
	float height = 2.0; // the full height; the dome's alone for a hemisphere
	int radial_segments = 64; // at least 4
	int rings = 32; // at least 1
	bool is_hemisphere = false;

protected:
	static void _bind_methods();
	void _create_mesh_array(Array &p_arr) const override;

public:
	void set_radius(float p_radius);
	float get_radius() const { return radius; }
	void set_height(float p_height);
	float get_height() const { return height; }
	void set_radial_segments(int p_radial_segments);
	int get_radial_segments() const { return radial_segments; }
	void set_rings(int p_rings);
	int get_rings() const { return rings; }
	void set_is_hemisphere(bool p_is_hemisphere);
	bool get_is_hemisphere() const { return is_hemisphere; }
};

class PointMesh : public PrimitiveMesh {
	QVCLASS(PointMesh, PrimitiveMesh);

protected:
	static void _bind_methods() {}
	void _create_mesh_array(Array &p_arr) const override;

public:
	PointMesh();
};

#endif // QV_PRIMITIVE_MESHES_H
