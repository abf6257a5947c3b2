#ifndef QV_WORLD_2D_H
#define QV_WORLD_2D_H

// World2D: what the 2D nodes below a viewport share: one canvas on the
// rendering server, one 2D physics space, and the visibility index: a grid
// of cells holding the visibility notifiers that overlap them, and every
// viewport that shows the world with the canvas area it last published and
// the notifiers it sees. Each frame pass that finds the index changed
// recomputes what every viewport sees and tells the notifiers that entered
// or left one.
//
// The canvas lives as long as the resource; the space too, when a 2D
// physics server exists at construction (a world made without one has an
// empty space and no direct state).
//
// The notifiers are 2D nodes, an area above this one: the index keeps them
// as objects (so that one freed by a handler is told apart by its id) and
// tells them what they entered and left through VisibilityTarget2D.

#include "core/math/rect2.h"
#include "core/object/resource.h"
#include "core/templates/map.h"

class Physics2DDirectSpaceState;
class Viewport;

// What the index tells a visibility notifier: a viewport began or stopped
// showing its rectangle.
class VisibilityTarget2D {
public:
	virtual void _enter_viewport(Viewport *p_viewport) = 0;
	virtual void _exit_viewport(Viewport *p_viewport) = 0;

protected:
	virtual ~VisibilityTarget2D() {}
};

class World2D : public Resource {
	QVCLASS(World2D, Resource);

	RID canvas; // owned
	RID space; // owned; empty without a 2D physics server
	struct ViewportData {
		Rect2 rect; // the canvas area it last published
		Map<Object *, uint64_t> notifiers; // seen, with the last pass that saw each
	};
	// Every viewport that shows this world.
	Map<Viewport *, ViewportData> viewports;
	// Cells by key: x in the low 32 bits, y in the high 32 bits.
	struct CellData {
		Map<Object *, int> notifiers; // with how many of its rectangles' cell ranges hold this cell
	};
	Map<uint64_t, CellData> cells;
	// Notifiers whose rectangles span more cell positions than a grid walk
	// may visit: kept out of the cells and matched by cell range instead,
	// each met in a pass where the first cell of its range in the view is.
	CellData wide;
	Map<Object *, Rect2> notifiers; // registered, with their canvas rectangles
	int cell_size = 100; // pixels per cell; > 0
	uint64_t pass = 0; // only grows
	bool changed = false; // an area, a notifier or the viewports changed since the last update

	void _notifier_cells(Object *p_notifier, const Rect2 &p_rect, bool p_add);
	void _update_viewport_entry(Viewport *p_viewport);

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
	// Calls p_visit(Viewport *) for each viewport showing the world, in the
	// index's order, until it returns false.
	template <class F>
	void walk_viewports(F p_visit) const {
		for (const Map<Viewport *, ViewportData>::Element *e = viewports.front(); e; e = e->next()) {
			if (!p_visit(e->key())) {
				return;
			}
		}
	}
	// The notifiers' entries (objects that are VisibilityTarget2D); a
	// notifier leaving is dropped from every viewport that saw it and told so.
	void _register_notifier(Object *p_notifier, const Rect2 &p_rect);
	void _update_notifier(Object *p_notifier, const Rect2 &p_rect);
	void _remove_notifier(Object *p_notifier);
	Rect2 _get_viewport_rect(Viewport *p_viewport) const;
	// Recomputes what each viewport sees when an area moved; clears the mark.
	void _update();
	bool _is_changed() const { return changed; }

	World2D();
	~World2D() override;
};

#endif // QV_WORLD_2D_H
