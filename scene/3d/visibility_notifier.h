#ifndef QV_VISIBILITY_NOTIFIER_H
#define QV_VISIBILITY_NOTIFIER_H

// VisibilityNotifier: tells scripts when its box comes into or goes out of
// the view of a current 3D camera. STAND-IN until the 3D visibility nodes
// exist: its box is given in world coordinates directly (no 3D transform),
// and inside the tree it is registered with the World of its viewport,
// whose index decides which cameras see it once per physics frame.

#include "core/math/aabb.h"
#include "core/object/reference.h"
#include "core/templates/set.h"
#include "scene/main/node.h"
#include "scene/resources/world.h"

class VisibilityNotifier : public Node, public VisibilityTarget3D {
	QVCLASS(VisibilityNotifier, Node);

	AABB aabb = AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)); // world coordinates
	Set<Object *> cameras; // the current cameras that see it now
	Ref<World> world; // the world it is registered with, while inside the tree

protected:
	void _notification(int p_what);
	static void _bind_methods();
	// Hooks for subclasses: the first camera came, the last one went.
	virtual void _screen_enter() {}
	virtual void _screen_exit() {}

public:
	enum {
		// Sent by the viewport around a change of its 3D world.
		NOTIFICATION_ENTER_WORLD = 41,
		NOTIFICATION_EXIT_WORLD = 42,
	};

	void set_aabb(const AABB &p_aabb);
	AABB get_aabb() const { return aabb; }
	bool is_on_screen() const { return !cameras.empty(); }

	// Called by the world's index.
	void _enter_camera(Object *p_camera) override;
	void _exit_camera(Object *p_camera) override;

	VisibilityNotifier();
	~VisibilityNotifier() override;
};

#endif // QV_VISIBILITY_NOTIFIER_H
