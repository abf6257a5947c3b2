#ifndef QV_CSG_PRIMITIVES_H
#define QV_CSG_PRIMITIVES_H

// The CSG nodes with geometry of their own. Each rebuild makes a new brush
// from the node's parameters; faces are wound clockwise seen from outside,
// and invert_faces travels with every face instead of turning it here.

#include "modules/csg/csg_shape.h"

class CSGPrimitive : public CSGShape {
	QVCLASS(CSGPrimitive, CSGShape);

	bool invert_faces = false;

protected:
	// Brush from gathered face arrays; null when there is no vertex.
	CSGBrush *_arrays_to_brush(const PoolVector<Vector3> &p_vertices, const PoolVector<Vector2> &p_uvs, const PoolVector<bool> &p_smooth, const PoolVector<Ref<Material>> &p_materials);
	static void _bind_methods();

public:
	void set_invert_faces(bool p_invert);
	bool is_inverting_faces() { return invert_faces; }
};

class CSGBox : public CSGPrimitive {
	QVCLASS(CSGBox, CSGPrimitive);

	Ref<Material> material;
	float width = 2;
	float height = 2;
	float depth = 2;

protected:
	CSGBrush *_build_brush() override;
	static void _bind_methods();

public:
	void set_width(float p_width);
	float get_width() const { return width; }
	void set_height(float p_height);
	float get_height() const { return height; }
	void set_depth(float p_depth);
	float get_depth() const { return depth; }
	void set_material(const Ref<Material> &p_material);
	Ref<Material> get_material() const { return material; }
};

class CSGCylinder : public CSGPrimitive {
	QVCLASS(CSGCylinder, CSGPrimitive);

	Ref<Material> material;
	float radius = 1;
	float height = 1;
	int sides = 8; // at least 3
	bool cone = false;
	bool smooth_faces = true;

protected:
	CSGBrush *_build_brush() override;
	static void _bind_methods();

public:
	void set_radius(float p_radius);
	float get_radius() const { return radius; }
	void set_height(float p_height);
	float get_height() const { return height; }
	void set_sides(int p_sides);
	int get_sides() const { return sides; }
	void set_cone(bool p_cone);
	bool is_cone() const { return cone; }
	void set_smooth_faces(bool p_smooth);
	bool get_smooth_faces() const { return smooth_faces; }
	void set_material(const Ref<Material> &p_material);
	Ref<Material> get_material() const { return material; }
};

class CSGSphere : public CSGPrimitive {
	QVCLASS(CSGSphere, CSGPrimitive);

	Ref<Material> material;
	bool smooth_faces = true;
	float radius = 1; // above 0
	int radial_segments = 12; // at least 4
	int rings = 6; // at least 1

protected:
	CSGBrush *_build_brush() override;
	static void _bind_methods();

public:
	void set_radius(float p_radius);
	float get_radius() const { return radius; }
	void set_radial_segments(int p_segments);
	int get_radial_segments() const { return radial_segments; }
	void set_rings(int p_rings);
	int get_rings() const { return rings; }
	void set_smooth_faces(bool p_smooth);
	bool get_smooth_faces() const { return smooth_faces; }
	void set_material(const Ref<Material> &p_material);
	Ref<Material> get_material() const { return material; }
};

class CSGTorus : public CSGPrimitive {
	QVCLASS(CSGTorus, CSGPrimitive);

	Ref<Material> material;
	float inner_radius = 2;
	float outer_radius = 3;
	int sides = 8; // at least 3
	int ring_sides = 6; // at least 3
	bool smooth_faces = true;

protected:
	CSGBrush *_build_brush() override;
	static void _bind_methods();

public:
	void set_inner_radius(float p_radius);
	float get_inner_radius() const { return inner_radius; }
	void set_outer_radius(float p_radius);
	float get_outer_radius() const { return outer_radius; }
	void set_sides(int p_sides);
	int get_sides() const { return sides; }
	void set_ring_sides(int p_ring_sides);
	int get_ring_sides() const { return ring_sides; }
	void set_smooth_faces(bool p_smooth);
	bool get_smooth_faces() const { return smooth_faces; }
	void set_material(const Ref<Material> &p_material);
	Ref<Material> get_material() const { return material; }
};

// A CSG node without geometry of its own: its children's brushes merged,
// the first one by its operation too.
class CSGCombiner : public CSGShape {
	QVCLASS(CSGCombiner, CSGShape);

protected:
	CSGBrush *_build_brush() override { return memnew(CSGBrush); }
	static void _bind_methods() {}
};

#endif // QV_CSG_PRIMITIVES_H
