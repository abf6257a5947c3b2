#ifndef QV_CSG_SHAPE_H
#define QV_CSG_SHAPE_H

// CSGShape: the base of the constructive-solid-geometry nodes. A CSG node
// under another CSG node is a child shape and draws nothing; any other is a
// root shape. Each node caches its brush: its own geometry merged with the
// brushes of its visible CSG children in child order, each by that child's
// operation. A change marks the node and its CSG ancestors dirty and queues
// one deferred "_update_shape" on the root, which rebuilds only what is
// dirty and turns the result into one mesh surface per material and, when
// asked, a static collision body with the same triangles.

#include "modules/csg/csg.h"
#include "scene/3d/visual_instance.h"
#include "scene/resources/mesh.h"
#include "scene/resources/polygon_shapes_3d.h"

class CSGShape : public GeometryInstance {
	QVCLASS(CSGShape, GeometryInstance);

public:
	enum Operation : int {
		OPERATION_UNION,
		OPERATION_INTERSECTION,
		OPERATION_SUBTRACTION,
	};

private:
	Operation operation = OPERATION_UNION;
	CSGShape *parent_shape = nullptr; // not owned; null on a root shape
	CSGBrush *cached_brush = nullptr; // owned; the last rebuild's result
	AABB brush_aabb;
	bool dirty = false; // on a root, also "an update is queued"
	float snap = 0.001;

	bool use_collision = false;
	uint32_t collision_layer = 1;
	uint32_t collision_mask = 1;
	Ref<ConcavePolygonShape> collision_shape;
	RID collision_body; // exists while a root in the tree collides

	bool calculate_tangents = true;
	Ref<ArrayMesh> output_mesh;

	void _create_collision_body();
	void _free_collision_body();

protected:
	void _notification(int p_what);
	virtual CSGBrush *_build_brush() = 0;
	void _make_dirty();
	static void _bind_methods();

	void _validate_property(PropertyInfo &p_property) const override;

public:
	void _update_shape();
	// The node's combined brush in its own space, rebuilt first when dirty;
	// owned by the node, null when it has no geometry at all.
	CSGBrush *_get_brush();

	Array get_meshes() const;
	virtual PoolVector<Vector3> get_brush_faces();
	AABB get_aabb() const override { return brush_aabb; }
	PoolVector<Face3> get_faces(uint32_t p_usage_flags) const override { return PoolVector<Face3>(); }

	void set_operation(Operation p_operation);
	Operation get_operation() const { return operation; }
	void set_snap(float p_snap) { snap = p_snap; }
	float get_snap() const { return snap; }

	void set_use_collision(bool p_enable);
	bool is_using_collision() const { return use_collision; }
	void set_collision_layer(uint32_t p_layer);
	uint32_t get_collision_layer() const { return collision_layer; }
	void set_collision_mask(uint32_t p_mask);
	uint32_t get_collision_mask() const { return collision_mask; }
	void set_collision_layer_bit(int p_bit, bool p_value);
	bool get_collision_layer_bit(int p_bit) const;
	void set_collision_mask_bit(int p_bit, bool p_value);
	bool get_collision_mask_bit(int p_bit) const;
	RID get_collision_body() const { return collision_body; } // for tests and tools

	void set_calculate_tangents(bool p_calculate);
	bool is_calculating_tangents() const { return calculate_tangents; }

	bool is_root_shape() const { return !parent_shape; }
	bool is_dirty() const { return dirty; }

	CSGShape();
	~CSGShape() override;
};

#endif // QV_CSG_SHAPE_H
