#ifndef QV_WORLD_H
#define QV_WORLD_H

// World: what the 3D nodes below a viewport share: one rendering scenario
// and, when the 3D physics server can make spaces, a physics space. The
// 3D visibility index (an octree of notifier boxes and the notifiers each
// current camera sees) is driven once per physics frame number: the last
// frame it ran for is kept so that several viewports sharing the world, and
// the idle pass after a physics step, cost one update.
//
// The cameras and notifiers are 3D nodes, an area above this one: the index
// keeps them as objects (so that one freed by a handler is told apart by its
// id) and reaches them through the two sides below, which they implement.

#include "core/math/aabb.h"
#include "core/math/plane.h"
#include "core/object/resource.h"
#include "core/templates/vector.h"

class PickSpace3D;

// What the index asks of a current camera.
class VisibilityCamera3D {
public:
	// The six world-space planes of the view volume.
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

	RID scenario; // owned
	uint64_t last_frame = UINT64_MAX; // frame number of the last index update
	bool changed = false; // the index was marked changed since its last update
	PickSpace3D *pick_space; // owned; never null
	struct Indexer;
	Indexer *indexer; // owned; never null
	uint64_t pass = 0; // only grows

protected:
	static void _bind_methods();

public:
	RID get_scenario() const { return scenario; }
	// The space of the 3D physics server; empty while that server is a
	// stand-in without spaces.
	RID get_space() const { return RID(); }
	// The ray query physics picking casts in this world (a stand-in for
	// the 3D server's direct space state).
	PickSpace3D *get_pick_space() const { return pick_space; }

	void _mark_changed() { changed = true; }
	// Runs the index update for frame p_frame unless it already ran for it
	// or nothing changed; answers whether it ran.
	bool _update(uint64_t p_frame);

	// Cameras (objects that are VisibilityCamera3D) take part while they
	// are current; a camera leaving is dropped by every notifier it saw.
	void _register_camera(Object *p_camera);
	void _remove_camera(Object *p_camera);
	// Notifiers are objects that are VisibilityTarget3D.
	void _register_notifier(Object *p_notifier, const AABB &p_aabb);
	void _update_notifier(Object *p_notifier, const AABB &p_aabb);
	void _remove_notifier(Object *p_notifier);

	World();
	~World() override;
};

#endif // QV_WORLD_H
