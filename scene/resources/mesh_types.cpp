#include "scene/resources/mesh_types.h"

#include "core/object/class_db.h"
#include "scene/resources/mesh.h"
#include "scene/resources/mesh_data_tool.h"
#include "scene/resources/mesh_library.h"
#include "scene/resources/multi_mesh.h"
#include "scene/resources/navigation_mesh.h"
#include "scene/resources/primitive_meshes.h"
#include "scene/resources/skin.h"
#include "scene/resources/surface_tool.h"

void register_mesh_types() {
	ClassDB::register_virtual_class<Mesh>();
	ClassDB::register_class<ArrayMesh>();
	ClassDB::register_class<MultiMesh>();
	ClassDB::register_class<MeshLibrary>();
	ClassDB::register_class<NavigationMesh>();
	ClassDB::register_class<Skin>();
	ClassDB::register_class<SurfaceTool>();
	ClassDB::register_class<MeshDataTool>();
	ClassDB::register_virtual_class<PrimitiveMesh>();
	ClassDB::register_class<CapsuleMesh>();
	ClassDB::register_class<CubeMesh>();
	ClassDB::register_class<CylinderMesh>();
	ClassDB::register_class<PlaneMesh>();
	ClassDB::register_class<PrismMesh>();
	ClassDB::register_class<QuadMesh>();
	ClassDB::register_class<SphereMesh>();
	ClassDB::register_class<PointMesh>();
}
