#ifndef QV_SHAPE_H
#define QV_SHAPE_H

// Shape: the base of the 3D collision shape resources. Each one owns one
// shape of the 3D physics server (made by the concrete class, freed with the
// resource), pushes its whole data to it after every change, carries the
// collision margin and describes its outline as line segments for collision
// debugging. Every 3D shape saves as "Shape" with the extension "shape".

#include "core/math/vector3.h"
#include "core/object/resource.h"
#include "core/templates/vector.h"
#include "scene/resources/mesh.h"
#include "servers/physics_server.h"

class Shape : public Resource {
	QVCLASS(Shape, Resource);

	RID shape; // the server shape; owned, fixed at construction (empty when the server refused the type)
	real_t margin = 0.04; // sent to the server only by set_margin
	Ref<ArrayMesh> debug_mesh_cache; // the outline's line mesh; dropped by every _update_shape

protected:
	static void _bind_methods();
	Shape(const RID &p_rid);

public:
	QV_RESOURCE_BASE_EXTENSION("shape")
	String get_save_class() const override { return "Shape"; }
	RID get_rid() const override { return shape; }

	// After a parameter changed: subclasses send their data first, then call
	// this (emits "changed", then drops the debug mesh).
	virtual void _update_shape();
	// The outline in the shape's own space, one segment per two points.
	virtual Vector<Vector3> get_debug_mesh_lines() = 0;
	// The outline as a line mesh of one surface (none for an empty outline),
	// built on the first request after a change and kept until the next.
	// While a scene tree runs, the surface has the tree's debug material.
	Ref<ArrayMesh> get_debug_collision_mesh();
	// The running scene tree's debug collision material (empty without one):
	// the tree sits above the resources and answers through this.
	static Ref<Material> (*debug_collision_material_func)();

	void set_margin(real_t p_margin);
	real_t get_margin() const { return margin; }

	~Shape() override;
};

#endif // QV_SHAPE_H
