#ifndef QV_NAVIGATION_MESH_INSTANCE_H
#define QV_NAVIGATION_MESH_INSTANCE_H

// NavigationMeshInstance: puts its NavigationMesh into the graph of the
// Navigation above it (found through an unbroken chain of Spatial
// parents) while it is in the tree and enabled, placed by its transform
// relative to that Navigation and kept up to date when it moves. The
// instance is the owner the graph reports for its polygons.

#include "scene/3d/spatial.h"
#include "scene/resources/navigation_mesh.h"

class Navigation;

class NavigationMeshInstance : public Spatial {
	QVCLASS(NavigationMeshInstance, Spatial);

	bool enabled = true;
	int nav_id = -1; // not -1 only while registered with navigation
	Navigation *navigation = nullptr; // an ancestor while inside the tree: it cannot go first
	Ref<NavigationMesh> navmesh;

	static Navigation *_find_navigation(const Node *p_node);
	void _register();
	void _unregister();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_navigation_mesh(const Ref<NavigationMesh> &p_navmesh);
	Ref<NavigationMesh> get_navigation_mesh() const { return navmesh; }
	void set_enabled(bool p_enabled);
	bool is_enabled() const { return enabled; }

	String get_configuration_warning() const override;

	NavigationMeshInstance();
};

#endif // QV_NAVIGATION_MESH_INSTANCE_H
