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
// An element is filed by a loose rectangle, its own grown by a quarter of
// its larger side, and keeps the elements whose loose rectangles overlap
// its own as neighbours. A move that stays inside the loose rectangle (most
// moves of a body at rest or drifting) only compares the rectangle with the
// neighbours'; the grid is walked again only when it leaves. Pairs still
// follow the exact rectangles.
//
// Deterministic: candidates are visited cell by cell in grid order and,
// within a cell, in the cell's order; neighbours and partners are ordered by
// element id. No address ever decides an order. Settings and coordinates
// are clamped, and a cull that would walk too many cells scans the elements
// instead.

#include "core/math/rect2.h"
#include "core/templates/hash_map.h"
#include "core/templates/local_vector.h"

class CollisionObject2DSW;

class BroadPhase2DHashGrid {
public:
	typedef uint32_t ID; // 0 = none
	typedef void *(*PairCallback)(CollisionObject2DSW *A, int p_subindex_A, CollisionObject2DSW *B, int p_subindex_B, void *p_userdata);
	typedef void (*UnpairCallback)(CollisionObject2DSW *A, int p_subindex_A, CollisionObject2DSW *B, int p_subindex_B, void *p_data, void *p_userdata);

private:
	struct Element;

	// One neighbour of an element, with the pair the two form while their
	// exact rectangles overlap.
	struct Near {
		ID id;
		Element *element;
		void *data; // the pair callback's result while paired
		bool paired;
	};

	struct Element {
		ID self = 0;
		CollisionObject2DSW *owner = nullptr;
		int subindex = 0;
		bool _static = false; // static elements never pair with each other
		Rect2 aabb; // all zero (as at creation): out of the grid
		Rect2 loose; // encloses aabb while in_grid; what the cells file
		bool in_grid = false; // filed in cells or in the large list
		bool large = false; // in the large list instead of cells
		int cell_min_x = 0, cell_min_y = 0, cell_max_x = -1, cell_max_y = -1; // filed cells, inclusive
		// Where this element sits in each filed cell's list, x-major over
		// the filed cells (empty when large or out of the grid).
		LocalVector<uint32_t> cell_slots;
		// Elements whose loose rectangles overlap this one's, ascending ids;
		// symmetric, partners included (a pair is marked on both sides).
		LocalVector<Near> neighbours;
		uint64_t stamp = 0; // the query that last saw it
	};

	// One filing of an element in a cell, with the index of the cell in the
	// element's cell_slots (so a removal can tell the element it moved).
	struct Filed {
		Element *element;
		uint32_t slot;
	};

	// The elements filed in one occupied cell; bins of cells whose keys hash
	// to one bucket form its chain, newest first. A removal moves the last
	// filing into the hole.
	struct CellBin {
		uint64_t key = 0;
		LocalVector<Filed> elements;
		CellBin *next = nullptr;
	};

	HashMap<ID, Element *> element_map;
	CellBin **buckets = nullptr; // bucket_count chain heads, sized once
	uint32_t bucket_count = 0; // a prime, at least 5
	CellBin *free_bins = nullptr; // emptied bins kept for reuse (chained by next)
	LocalVector<Element *> large_elements; // filing order
	// Partners leaving and neighbours found while an element is checked;
	// kept so that steady steps reuse their storage. Empty between calls.
	LocalVector<Element *> gone_scratch;
	LocalVector<Near> found_scratch;
	ID current = 0;
	uint64_t query_stamp = 0;

	real_t cell_size; // at least 1
	int large_object_min_surface; // cells; at least 1

	PairCallback pair_callback = nullptr;
	void *pair_userdata = nullptr;
	UnpairCallback unpair_callback = nullptr;
	void *unpair_userdata = nullptr;

	int pair_count = 0;

	CellBin *_find_bin(uint64_t p_key) const;
	CellBin *_get_bin(uint64_t p_key);
	void _release_bin(uint64_t p_key);
	int _to_cell(real_t p_coord) const;
	void _cell_range(const Rect2 &p_rect, int &r_min_x, int &r_min_y, int &r_max_x, int &r_max_y) const;
	void _file(Element *p_elem);
	void _unfile(Element *p_elem);
	void _pair(Element *p_a, Element *p_b);
	void _unpair(Element *p_a, Element *p_b);
	static Rect2 _loosened(const Rect2 &p_aabb);
	static Near *_find_near(Element *p_elem, ID p_id);
	static void _add_neighbour(Element *p_elem, Element *p_other);
	static void _remove_neighbour(Element *p_elem, ID p_id);
	void _refresh_neighbours(Element *p_elem);
	void _check_pairs(Element *p_elem);
	bool _can_pair(const Element *p_a, const Element *p_b) const;
	template <class F>
	void _visit_rect(const Rect2 &p_rect, F p_visit);

public:
	// A cell's key: x in the low 32 bits, y in the high 32 bits, both as
	// two's-complement integers.
	static uint64_t cell_key(int p_x, int p_y) { return (uint64_t(uint32_t(p_y)) << 32) | uint32_t(p_x); }
	// A 64-to-32-bit integer mix of a cell key; the bucket is this modulo
	// the bucket count.
	static uint32_t hash_cell_key(uint64_t p_key);
	// The smallest prime of the hash table sizes above p_value (the table
	// ends at 1610612741; larger values get that).
	static uint32_t bucket_count_for(uint32_t p_value);
	// Whether a rectangle's surface in cells, a little widened, is above the
	// large-object threshold. (Filing also treats as large a rectangle that
	// would cover far more cells than the threshold, however thin.)
	bool is_large(const Rect2 &p_aabb) const;
	uint32_t get_bucket_count() const { return bucket_count; }
	uint32_t get_cell_bucket(int p_x, int p_y) const { return hash_cell_key(cell_key(p_x, p_y)) % bucket_count; }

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

	// Settings are clamped to sane values: a cell of at least 1, a large
	// surface of at least 1 cell, at most 2^20 asked-for buckets.
	BroadPhase2DHashGrid(real_t p_cell_size = 128, int p_large_object_cells = 512, int p_hash_table_size = 4096);
	~BroadPhase2DHashGrid();
};

typedef BroadPhase2DHashGrid BroadPhase2DSW;

#endif // QV_BROAD_PHASE_2D_HASH_GRID_H
