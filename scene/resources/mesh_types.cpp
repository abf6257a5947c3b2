/*
 * Lists the mesh classes in one constant table and hands it out for registration. Mesh and
 * PrimitiveMesh are entered as virtual classes, the others as plain ones, and both stand ahead of
 * the concrete meshes that follow them.
 */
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

static const SceneRegistrationEntry mesh_entries[] = {
	QV_SCENE_VIRTUAL_CLASS(Mesh),
	QV_SCENE_CLASS(ArrayMesh),
	QV_SCENE_CLASS(MultiMesh),
	QV_SCENE_CLASS(MeshLibrary),
	QV_SCENE_CLASS(NavigationMesh),
	QV_SCENE_CLASS(Skin),
	QV_SCENE_CLASS(SurfaceTool),
	QV_SCENE_CLASS(MeshDataTool),
	QV_SCENE_VIRTUAL_CLASS(PrimitiveMesh),
	QV_SCENE_CLASS(CapsuleMesh),
	QV_SCENE_CLASS(CubeMesh),
	QV_SCENE_CLASS(CylinderMesh),
	QV_SCENE_CLASS(PlaneMesh),
	QV_SCENE_CLASS(PrismMesh),
	QV_SCENE_CLASS(QuadMesh),
	QV_SCENE_CLASS(SphereMesh),
	QV_SCENE_CLASS(PointMesh),
};

SceneRegistrationTable scene_mesh_registration() {
	// The array has static storage, so a table that refers to it stays valid after this returns.
	return make_scene_registration_table(mesh_entries);
}
