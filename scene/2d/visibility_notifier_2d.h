#ifndef QV_VISIBILITY_NOTIFIER_2D_H
#define QV_VISIBILITY_NOTIFIER_2D_H

// VisibilityNotifier2D: tells scripts when its rectangle comes into or goes
// out of what a viewport shows. Inside the tree it keeps the 2D world of its
// viewport informed of the rectangle's bounding box in canvas coordinates
// (through its global transform); the world's index decides which viewports
// see it each frame pass and calls back _enter_viewport/_exit_viewport.

#include "core/math/rect2.h"
#include "core/object/reference.h"
#include "core/templates/map.h"
#include "core/templates/set.h"
#include "scene/2d/node_2d.h"
#include "scene/main/screen_notifier.h"
#include "scene/main/world_2d.h"

class VisibilityNotifier2D : public ScreenNotifier<Node2D, Viewport>, public VisibilityTarget2D {
	QVCLASS(VisibilityNotifier2D, Node2D);

	Rect2 rect = Rect2(-10, -10, 20, 20); // local coordinates, as given (unnormalised)
	Set<Viewport *> viewports; // the viewports that show it now
	Ref<World2D> world; // the world it is registered with, while inside the tree

	// The bounding box of the rectangle's corners through the global transform.
	Rect2 _global_rect() const;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_rect(const Rect2 &p_rect);
	Rect2 get_rect() const { return rect; }
	bool is_on_screen() const { return !viewports.empty(); }

	// Called by the world's index; the viewports are its watchers.
	void _enter_viewport(Viewport *p_viewport) override;
	void _exit_viewport(Viewport *p_viewport) override;
};

// VisibilityEnabler2D: puts parts of its scene to rest while its rectangle is
// seen by no viewport (pauses animation players and animated sprites, puts
// rigid bodies to sleep, stops 2D particles, and optionally its parent's
// processing) and wakes them when it comes on screen. The nodes are collected
// once, on entering the tree, from the scene it belongs to. Kinds from areas
// above this one are recognised and driven by class and method name.
class VisibilityEnabler2D : public VisibilityNotifier2D {
	QVCLASS(VisibilityEnabler2D, VisibilityNotifier2D);

public:
	enum Enabler {
		ENABLER_PAUSE_ANIMATIONS,
		ENABLER_FREEZE_BODIES,
		ENABLER_PAUSE_PARTICLES,
		ENABLER_PARENT_PROCESS,
		ENABLER_PARENT_PHYSICS_PROCESS,
		ENABLER_PAUSE_ANIMATED_SPRITES,
		ENABLER_MAX
	};

private:
	bool screen_visible = false; // decides whether a node leaving our care is woken
	Map<Node *, Variant> nodes; // collected, not owned; each tied by a one-shot "tree_exiting"
	bool enabler[ENABLER_MAX] = { true, true, true, false, false, true };

	void _change_node_state(Node *p_node, bool p_awake);
	void _find_nodes(Node *p_node);
	void _set_parent_processing(bool p_enabled);

protected:
	void _screen_enter() override;
	void _screen_exit() override;
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_enabler(int p_enabler, bool p_enable);
	bool is_enabler_enabled(int p_enabler) const;
	void _node_removed(Node *p_node);
};

#endif // QV_VISIBILITY_NOTIFIER_2D_H
