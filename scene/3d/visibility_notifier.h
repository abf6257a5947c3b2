#ifndef QV_VISIBILITY_NOTIFIER_H
#define QV_VISIBILITY_NOTIFIER_H

// VisibilityNotifier: tells scripts when a box around it comes into or
// goes out of the view of the cameras of its 3D world. While it is in a
// world its box, moved into world space, is registered with the world's
// notifier index, which culls it against every camera at the viewports'
// world updates and calls it back. The first camera to see it brings
// "screen_entered" and _screen_enter, the last to lose it "screen_exited"
// and _screen_exit; every camera its own "camera_entered" or
// "camera_exited".
//
// VisibilityEnabler: a notifier that, while no camera sees its box, keeps
// the animation players of its scene inactive and its rigid bodies asleep.
// It finds them once, on entering the tree. The animation players and the
// bodies live in areas above this one and are reached by class name.

#include "core/math/aabb.h"
#include "core/object/reference.h"
#include "core/templates/set.h"
#include "scene/3d/spatial.h"
#include "scene/main/screen_notifier.h"
#include "scene/resources/world.h"

class VisibilityNotifier : public ScreenNotifier<Spatial, Object>, public VisibilityTarget3D {
	QVCLASS(VisibilityNotifier, Spatial);

	Set<Object *> cameras; // the cameras whose view holds the box now
	AABB aabb = AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)); // in the node's space
	// The world the box is registered with, from entering a world to
	// leaving it; a viewport that changes its world clears the node's own
	// link to the old one before the notifier hears of it.
	Ref<World> registered_world;

	AABB _world_aabb() const;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_aabb(const AABB &p_aabb);
	AABB get_aabb() const { return aabb; }
	bool is_on_screen() const { return !cameras.empty(); }

	// Called by the world's index; the cameras are its watchers.
	void _enter_camera(Object *p_camera) override;
	void _exit_camera(Object *p_camera) override;
};

class VisibilityEnabler : public VisibilityNotifier {
	QVCLASS(VisibilityEnabler, VisibilityNotifier);

public:
	enum Enabler : int {
		ENABLER_PAUSE_ANIMATIONS,
		ENABLER_FREEZE_BODIES,
		ENABLER_MAX,
	};

private:
	bool enablers[ENABLER_MAX] = { true, true };
	bool screen_visible = false; // from the last _screen_enter to the next _screen_exit
	Set<Node *> nodes; // found on entering the tree; each listens for its own exit

	void _find_nodes(Node *p_node);
	void _change_node_state(Node *p_node, bool p_enabled);
	void _node_removed(Node *p_node);

protected:
	void _screen_enter() override;
	void _screen_exit() override;
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_enabler(Enabler p_enabler, bool p_enable);
	bool is_enabler_enabled(Enabler p_enabler) const;
};

#endif // QV_VISIBILITY_NOTIFIER_H
