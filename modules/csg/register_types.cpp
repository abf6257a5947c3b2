/*
 * Registers the CSG node classes with ClassDB, the virtual bases ahead of the shapes.
 */
#include "modules/csg/register_types.h"

#include "core/object/class_db.h"
#include "modules/csg/csg_mesh.h"
#include "modules/csg/csg_polygon.h"
#include "modules/csg/csg_primitives.h"
#include "modules/csg/csg_shape.h"

void register_csg_types() {
	// CSGShape leaves _build_brush() pure virtual, so no instance of it can be created.
	ClassDB::register_virtual_class<CSGShape>();
	ClassDB::register_virtual_class<CSGPrimitive>();
	ClassDB::register_class<CSGMesh>();
	ClassDB::register_class<CSGSphere>();
	ClassDB::register_class<CSGBox>();
	ClassDB::register_class<CSGCylinder>();
	ClassDB::register_class<CSGTorus>();
	ClassDB::register_class<CSGPolygon>();
	ClassDB::register_class<CSGCombiner>();
}
