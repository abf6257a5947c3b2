#ifndef QV_IMMEDIATE_GEOMETRY_H
#define QV_IMMEDIATE_GEOMETRY_H

// ImmediateGeometry: geometry fed vertex by vertex from code, in batches
// between begin and end, kept in a rendering-server immediate that is the
// instance's base. The node forwards each call, keeps the textures the
// batches name alive until clear, and tracks the box of the vertices added
// since construction or the last clear.

#include "core/math/color.h"
#include "core/math/plane.h"
#include "core/math/vector2.h"
#include "scene/3d/visual_instance.h"
#include "scene/resources/mesh.h"
#include "scene/resources/texture.h"

class ImmediateGeometry : public GeometryInstance {
	QVCLASS(ImmediateGeometry, GeometryInstance);

	RID im; // owned; the instance's base
	List<Ref<Texture>> cached_textures; // one per begin with a texture since the last clear
	bool empty = true; // no vertex since construction or the last clear
	AABB aabb; // of the vertices since the box was last restarted

protected:
	static void _bind_methods();

public:
	void begin(Mesh::PrimitiveType p_primitive, const Ref<Texture> &p_texture = Ref<Texture>());
	void set_normal(const Vector3 &p_normal);
	void set_tangent(const Plane &p_tangent);
	void set_color(const Color &p_color);
	void set_uv(const Vector2 &p_uv);
	void set_uv2(const Vector2 &p_uv2);
	void add_vertex(const Vector3 &p_vertex);
	void end();
	void clear();
	// A UV sphere of 6 * lats * lons vertices as triangles into the open batch.
	void add_sphere(int p_lats, int p_lons, float p_radius, bool p_add_uv = true);

	AABB get_aabb() const override { return aabb; }
	PoolVector<Face3> get_faces(uint32_t p_usage_flags) const override { return PoolVector<Face3>(); }

	ImmediateGeometry();
	~ImmediateGeometry() override;
};

#endif // QV_IMMEDIATE_GEOMETRY_H
