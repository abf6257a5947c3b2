#ifndef QV_WORLD_H
#define QV_WORLD_H

// World: what the 3D nodes below a viewport share: one rendering scenario,
// one 3D physics space (empty while the physics server has no spaces), the
// scene's environment and fallback environment, and the 3D visibility
// index: an octree of the notifiers' boxes and, for every camera of the
// world, the notifiers its view volume met at the last pass. A pass runs at
// most once per frame number (the scene tree's physics frame counter), so
// the idle update after a physics step and further viewports sharing the
// world cost nothing; it runs only when something registered changed.
//
// The cameras and notifiers are 3D nodes, an area above this one: the index
// keeps them as objects (so that one freed by a handler is told apart by its
// id) and reaches them through the two sides below, which they implement.
// The world holds its environments but never frees their server objects.

#include "core/math/aabb.h"
#include "core/math/plane.h"
#include "core/object/resource.h"
#include "core/templates/vector.h"
#include "scene/resources/environment.h"

class PhysicsDirectSpaceState;
class SpatialIndexer;

// What the index asks of a camera.
class VisibilityCamera3D {
public:
	// The world-space planes bounding the view volume.
	virtual Vector<Plane> get_frustum() const = 0;

protected:
	virtual ~VisibilityCamera3D() {}
};

// What the index tells a visibility notifier: a camera began or stopped
// seeing its box.
class VisibilityTarget3D {
public:
	virtual void _enter_camera(Object *p_camera) = 0;
	virtual void _exit_camera(Object *p_camera) = 0;

protected:
	virtual ~VisibilityTarget3D() {}
};

class World : public Resource {
	QVCLASS(World, Resource);

	RID space; // owned; empty while the physics server has no spaces
	RID scenario; // owned
	SpatialIndexer *indexer; // owned; never null
	Ref<Environment> environment;
	Ref<Environment> fallback_environment;

protected:
	static void _bind_methods();

public:
	QV_RESOURCE_BASE_EXTENSION("world")

	RID get_space() const { return space; }
	RID get_scenario() const { return scenario; }
	// The space's query object; null without a space.
	PhysicsDirectSpaceState *get_direct_space_state();

	// Each hands the environment's server object (or none) to the scenario
	// and emits "changed", unless it is the one already set.
	void set_environment(const Ref<Environment> &p_environment);
	Ref<Environment> get_environment() const { return environment; }
	void set_fallback_environment(const Ref<Environment> &p_environment);
	Ref<Environment> get_fallback_environment() const { return fallback_environment; }

	// The visibility index. Cameras are objects that are VisibilityCamera3D,
	// notifiers objects that are VisibilityTarget3D. A camera leaving is
	// dropped by every notifier it saw, a notifier leaving by every camera.
	void _register_camera(Object *p_camera);
	// A camera moved or changed its view: the next pass looks again.
	void _update_camera(Object *p_camera);
	void _remove_camera(Object *p_camera);
	// The registered cameras (each viewport's current one), in the index's
	// order: at most p_max of them into r_cameras; answers how many.
	int get_active_cameras(Object **r_cameras, int p_max) const;
	void _register_notifier(Object *p_notifier, const AABB &p_aabb);
	void _update_notifier(Object *p_notifier, const AABB &p_aabb);
	void _remove_notifier(Object *p_notifier);
	// The pass for frame p_frame, unless one ran for that frame already or
	// nothing changed since the last one; answers whether it ran.
	bool _update(uint64_t p_frame);

	World();
	~World() override;
};

#endif // QV_WORLD_H
