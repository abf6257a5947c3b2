#ifndef QV_NAVIGATION_POLYGON_INSTANCE_H
#define QV_NAVIGATION_POLYGON_INSTANCE_H

// NavigationPolygonInstance: keeps one registration of its polygon resource
// in the nearest Navigation2D above it (reached through Node2D ancestors
// only), placed by the node's transform relative to it, while it is in the
// tree, enabled and given a resource. Later edits of the resource reach the
// graph only when the registration is next made or moved.

#include "scene/2d/node_2d.h"
#include "scene/navigation_2d/navigation_polygon.h"

class Navigation2D;

class NavigationPolygonInstance : public Node2D {
	QVCLASS(NavigationPolygonInstance, Node2D);

	bool enabled = true;
	int nav_id = -1; // our registration, -1 for none; set only while navigation, enabled and navpoly are
	Navigation2D *navigation = nullptr; // found on entering the tree; not owned
	Ref<NavigationPolygon> navpoly;

	void _navpoly_changed();
	void _register();
	void _unregister();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_navigation_polygon(const Ref<NavigationPolygon> &p_navpoly);
	Ref<NavigationPolygon> get_navigation_polygon() const { return navpoly; }
	void set_enabled(bool p_enabled);
	bool is_enabled() const { return enabled; }

	String get_configuration_warning() const override;

	NavigationPolygonInstance();
};

#endif // QV_NAVIGATION_POLYGON_INSTANCE_H
