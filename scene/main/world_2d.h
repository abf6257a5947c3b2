#ifndef QV_WORLD_2D_H
#define QV_WORLD_2D_H

// World2D: what the 2D nodes below a viewport share: one canvas on the
// rendering server, one 2D physics space, and the record of the viewports
// that show it with the canvas area each one published (the visibility
// index's viewport half; the notifiers that fill its cells come with the
// visibility nodes).
//
// The canvas lives as long as the resource; the space too, when a 2D
// physics server exists at construction (a world made without one has an
// empty space and no direct state).

#include "core/math/rect2.h"
#include "core/object/resource.h"
#include "core/templates/map.h"

class Physics2DDirectSpaceState;
class Viewport;

class World2D : public Resource {
	QVCLASS(World2D, Resource);

	RID canvas; // owned
	RID space; // owned; empty without a 2D physics server
	// Every viewport that shows this world, with the area it last published.
	Map<Viewport *, Rect2> viewports;
	bool changed = false; // a published area moved since the last update

protected:
	static void _bind_methods();

public:
	RID get_canvas() const { return canvas; }
	RID get_space() const { return space; }
	// The space's query object; null without a space.
	Physics2DDirectSpaceState *get_direct_space_state();

	// The visibility index's viewport entries.
	void _register_viewport(Viewport *p_viewport, const Rect2 &p_rect);
	void _update_viewport(Viewport *p_viewport, const Rect2 &p_rect);
	void _remove_viewport(Viewport *p_viewport);
	bool _has_viewport(Viewport *p_viewport) const { return viewports.has(p_viewport); }
	Rect2 _get_viewport_rect(Viewport *p_viewport) const;
	// Recomputes what each viewport sees when an area moved; clears the mark.
	void _update();
	bool _is_changed() const { return changed; }

	World2D();
	~World2D() override;
};

#endif // QV_WORLD_2D_H
