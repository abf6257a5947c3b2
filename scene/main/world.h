#ifndef QV_WORLD_H
#define QV_WORLD_H

// World: what the 3D nodes below a viewport share: one rendering scenario
// and, when the 3D physics server can make spaces, a physics space. The
// 3D visibility index (an octree of notifier boxes and the notifiers each
// current camera sees) is driven once per physics frame number: the last
// frame it ran for is kept so that several viewports sharing the world, and
// the idle pass after a physics step, cost one update.

#include "core/math/aabb.h"
#include "core/object/resource.h"

class Camera;
class PickSpace3D;
class VisibilityNotifier;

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

	// Cameras take part while they are current; a camera leaving is dropped
	// by every notifier it saw.
	void _register_camera(Camera *p_camera);
	void _remove_camera(Camera *p_camera);
	void _register_notifier(VisibilityNotifier *p_notifier, const AABB &p_aabb);
	void _update_notifier(VisibilityNotifier *p_notifier, const AABB &p_aabb);
	void _remove_notifier(VisibilityNotifier *p_notifier);

	World();
	~World() override;
};

#endif // QV_WORLD_H
