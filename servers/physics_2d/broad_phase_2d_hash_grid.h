#ifndef QV_BROAD_PHASE_2D_HASH_GRID_H
#define QV_BROAD_PHASE_2D_HASH_GRID_H

// BroadPhase2DHashGrid: the space's broadphase. Each shape of a collision
// object is an element with a rectangle; elements are filed in the square
// cells of a hash grid their rectangle covers, or, when that would take more
// cells than the large-object threshold, in a list of large elements every
// other element is checked against. Rectangles that start to overlap are
// reported to the pair callback (whose result is kept with the pair and
// handed back to the unpair callback when they stop overlapping or one of
// them leaves). Touching rectangles do not overlap.
//
// Deterministic: candidates are visited cell by cell in grid order and,
// within a cell, in filing order; partners are ordered by element id. No
// address ever decides an order. Settings and coordinates are clamped, and
// a cull that would walk too many cells scans the elements instead.

#include "core/math/rect2.h"
#include "core/templates/hash_map.h"
#include "core/templates/local_vector.h"
#include "core/templates/map.h"

class CollisionObject2DSW;

class BroadPhase2DHashGrid {
public:
	typedef uint32_t ID; // 0 = none
	typedef void *(*PairCallback)(CollisionObject2DSW *A, int p_subindex_A, CollisionObject2DSW *B, int p_subindex_B, void *p_userdata);
	typedef void (*UnpairCallback)(CollisionObject2DSW *A, int p_subindex_A, CollisionObject2DSW *B, int p_subindex_B, void *p_data, void *p_userdata);

private:
	struct Element {
		ID self = 0;
		CollisionObject2DSW *owner = nullptr;
		int subindex = 0;
		bool _static = false; // static elements never pair with each other
		Rect2 aabb; // zero-area until first moved
		bool in_grid = false; // filed in cells or in the large list
		bool large = false; // in the large list instead of cells
		int cell_min_x = 0, cell_min_y = 0, cell_max_x = -1, cell_max_y = -1; // filed cells, inclusive
		Map<ID, void *> paired; // partner -> the pair callback's result
		uint64_t stamp = 0; // the query that last saw it
	};

	HashMap<ID, Element *> element_map;
	HashMap<uint64_t, LocalVector<Element *>> cells; // cell key -> elements filed there
	LocalVector<Element *> large_elements; // filing order
	// Partners leaving in _check_pairs; kept so that steady steps reuse its
	// storage. Empty between calls.
	LocalVector<ID> gone_scratch;
	ID current = 0;
	uint64_t query_stamp = 0;

	real_t cell_size; // at least 1
	int large_object_min_surface; // cells; at least 1

	PairCallback pair_callback = nullptr;
	void *pair_userdata = nullptr;
	UnpairCallback unpair_callback = nullptr;
	void *unpair_userdata = nullptr;

	int pair_count = 0;

	static uint64_t _cell_key(int p_x, int p_y) { return (uint64_t(uint32_t(p_x)) << 32) | uint32_t(p_y); }
	int _to_cell(real_t p_coord) const;
	void _cell_range(const Rect2 &p_rect, int &r_min_x, int &r_min_y, int &r_max_x, int &r_max_y) const;
	void _file(Element *p_elem);
	void _unfile(Element *p_elem);
	void _pair(Element *p_a, Element *p_b);
	void _unpair(Element *p_a, Element *p_b);
	void _check_pairs(Element *p_elem);
	bool _can_pair(const Element *p_a, const Element *p_b) const;
	template <class F>
	void _visit_rect(const Rect2 &p_rect, F p_visit);

public:
	// p_cell_size and p_large_object_cells are clamped to sane values.
	ID create(CollisionObject2DSW *p_object, int p_subindex = 0);
	void move(ID p_id, const Rect2 &p_aabb);
	void set_static(ID p_id, bool p_static);
	// Unpairs every partner, then forgets the element.
	void remove(ID p_id);

	CollisionObject2DSW *get_object(ID p_id) const;
	bool is_static(ID p_id) const;
	int get_subindex(ID p_id) const;

	// What walk_segment reports to.
	struct SegmentVisitor {
		// An element whose rectangle meets the segment; false ends the walk.
		virtual bool visit(CollisionObject2DSW *p_object, int p_subindex) = 0;
		// The walk leaves a cell at fraction p_t of the segment (0 at its
		// start, 1 at its end): whatever is left to visit in cells meets the
		// segment only beyond p_t. False skips the remaining cells; the large
		// elements are visited all the same. Not called when the segment is
		// too long to walk cell by cell.
		virtual bool leave_cell(double p_t) { return true; }
		virtual ~SegmentVisitor() {}
	};
	// Elements whose rectangle meets the segment (touching counts), cell by
	// cell along it (each once, within a cell in filing order), then the
	// large elements.
	void walk_segment(const Vector2 &p_from, const Vector2 &p_to, SegmentVisitor &p_visitor);

	// Elements whose rectangle meets the segment (touching counts) or
	// overlaps the rectangle, at most p_max, in a deterministic order.
	int cull_segment(const Vector2 &p_from, const Vector2 &p_to, CollisionObject2DSW **p_results, int p_max_results, int *p_result_indices = nullptr);
	int cull_aabb(const Rect2 &p_aabb, CollisionObject2DSW **p_results, int p_max_results, int *p_result_indices = nullptr);

	void set_pair_callback(PairCallback p_pair_callback, void *p_userdata);
	void set_unpair_callback(UnpairCallback p_unpair_callback, void *p_userdata);
	int get_pair_count() const { return pair_count; }

	void update() {}

	BroadPhase2DHashGrid(real_t p_cell_size = 128, int p_large_object_cells = 512);
	~BroadPhase2DHashGrid();
};

typedef BroadPhase2DHashGrid BroadPhase2DSW;

#endif // QV_BROAD_PHASE_2D_HASH_GRID_H
