#ifndef QV_BROAD_PHASE_2D_HASH_GRID_H
#define QV_BROAD_PHASE_2D_HASH_GRID_H

// BroadPhase2DHashGrid: the space's broadphase. Each enabled shape of a
// collision object is an element with a world rectangle. The plane is cut
// into square cells; every occupied cell has a bin, found through a fixed
// table of hash buckets, that lists its dynamic and its static elements.
// An element is listed in every cell its rectangle covers, unless the
// rectangle is large, in which case it goes into the large set instead.
//
// Two elements that share a cell, or of which one is large, hold a pair
// record counted by the relations that made it. The pair callback hears of
// a record's pair once the two rectangles overlap (touching is not
// overlapping); the unpair callback when they stop, or when the record goes
// away while they overlap. In both callbacks A is the element that moved,
// changed its static flag or is being removed, B its partner.
//
// Orders a caller sees: culls go cell by cell (x outer, y inner for
// rectangles; along the segment for segments), within a cell the dynamic
// elements before the static ones, each by ascending id, then the large
// elements by id. An element's partners are visited by ascending id.

#include "core/math/rect2.h"
#include "core/templates/local_vector.h"

class CollisionObject2DSW;

class BroadPhase2DHashGrid {
public:
	typedef uint32_t ID; // 0 = none
	typedef void *(*PairCallback)(CollisionObject2DSW *A, int p_subindex_A, CollisionObject2DSW *B, int p_subindex_B, void *p_userdata);
	typedef void (*UnpairCallback)(CollisionObject2DSW *A, int p_subindex_A, CollisionObject2DSW *B, int p_subindex_B, void *p_data, void *p_userdata);

private:
	struct Element;

	// Shared by both partners.
	struct PairData {
		bool overlapping = false; // the pair callback heard of an overlap not yet ended
		uint32_t ref_count = 0;
		void *user_data = nullptr; // the pair callback's result
	};

	struct Partner {
		Element *element;
		PairData *pd;
	};

	// An element's entry in a cell or in the large set, with the number of
	// times it was entered there.
	struct RC {
		Element *element;
		uint32_t count;
	};

	struct Element {
		ID id = 0;
		CollisionObject2DSW *owner = nullptr;
		bool _static = false;
		Rect2 aabb; // all zero: not in the grid
		int subindex = 0;
		uint64_t cull_pass = 0; // the last cull that visited it
		LocalVector<Partner> partners; // ascending partner id
	};

	struct CellBin {
		uint64_t key = 0;
		LocalVector<RC> dynamic_elements; // ascending id
		LocalVector<RC> static_elements; // ascending id
		CellBin *next = nullptr;
	};

	// Lookup by id: ids are handed out in order and never reused, so a
	// sorted array finds them by bisection.
	LocalVector<Element *> all_elements; // ascending id
	LocalVector<RC> large_set; // ascending id
	ID last_id = 0;
	uint64_t cull_pass = 1;
	int cell_size = 128;
	int large_object_threshold = 512;

	PairCallback pair_callback = nullptr;
	void *pair_userdata = nullptr;
	UnpairCallback unpair_callback = nullptr;
	void *unpair_userdata = nullptr;

	uint32_t bucket_count = 0;
	CellBin **buckets = nullptr;
	// Emptied bins and pair records kept for reuse, so that a steady scene
	// allocates nothing while elements cross cell borders.
	CellBin *free_bins = nullptr;
	LocalVector<PairData *> free_pairs;
	LocalVector<Element *> sort_scratch; // the many-cell rectangle cull

	uint32_t _find_index(ID p_id) const;
	Element *_find(ID p_id) const;
	static int _find_rc(const LocalVector<RC> &p_list, const Element *p_elem);
	static uint32_t _add_rc(LocalVector<RC> &p_list, Element *p_elem);
	static uint32_t _remove_rc(LocalVector<RC> &p_list, Element *p_elem);
	static int _find_partner(const Element *p_elem, const Element *p_with);
	int _cell(real_t p_coord) const;
	void _cells(const Rect2 &p_rect, int &r_from_x, int &r_from_y, int &r_to_x, int &r_to_y) const;
	CellBin *_find_bin(uint64_t p_key) const;
	CellBin *_get_bin(uint64_t p_key);
	void _pair_attempt(Element *p_elem, Element *p_with);
	bool _unpair_attempt(Element *p_elem, Element *p_with);
	void _release_pairs(Element *p_elem);
	void _enter_grid(Element *p_elem, const Rect2 &p_rect, bool p_static);
	void _exit_grid(Element *p_elem, const Rect2 &p_rect, bool p_static);
	void _check_motion(Element *p_elem);
	template <class F>
	void _cull_segment(const Vector2 &p_from, const Vector2 &p_to, F &p_visitor);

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
	// large-object threshold.
	bool is_large(const Rect2 &p_aabb) const;
	uint32_t get_bucket_count() const { return bucket_count; }
	uint32_t get_cell_bucket(int p_x, int p_y) const { return hash_cell_key(cell_key(p_x, p_y)) % bucket_count; }
	// Occupied cells and pair records, for tests.
	int get_bin_count() const;
	int get_pair_record_count() const;

	ID create(CollisionObject2DSW *p_object, int p_subindex = 0);
	void move(ID p_id, const Rect2 &p_aabb);
	void set_static(ID p_id, bool p_static);
	void remove(ID p_id);

	CollisionObject2DSW *get_object(ID p_id) const;
	bool is_static(ID p_id) const;
	int get_subindex(ID p_id) const;

	// What walk_segment reports to.
	struct SegmentVisitor {
		// An element whose rectangle the segment touches; false ends the walk.
		virtual bool visit(CollisionObject2DSW *p_object, int p_subindex) = 0;
		// The walk leaves a cell at fraction p_t of the segment (0 at its
		// start, 1 at its end): whatever is left to visit in cells meets the
		// segment only beyond p_t. False skips the remaining cells; the large
		// elements are visited all the same.
		virtual bool leave_cell(double p_t) { return true; }
		virtual ~SegmentVisitor() {}
	};
	// What cull_segment finds, in its order, handed one by one to a visitor
	// that may stop early.
	void walk_segment(const Vector2 &p_from, const Vector2 &p_to, SegmentVisitor &p_visitor);

	int cull_segment(const Vector2 &p_from, const Vector2 &p_to, CollisionObject2DSW **p_results, int p_max_results, int *p_result_indices = nullptr);
	int cull_aabb(const Rect2 &p_aabb, CollisionObject2DSW **p_results, int p_max_results, int *p_result_indices = nullptr);

	void set_pair_callback(PairCallback p_pair_callback, void *p_userdata);
	void set_unpair_callback(UnpairCallback p_unpair_callback, void *p_userdata);

	void update() {}

	// A cell size below 1 is taken as 128; a table size above 2^20 as 2^20.
	BroadPhase2DHashGrid(int p_cell_size = 128, int p_large_object_cells = 512, int p_hash_table_size = 4096);
	~BroadPhase2DHashGrid();
};

typedef BroadPhase2DHashGrid BroadPhase2DSW;

#endif // QV_BROAD_PHASE_2D_HASH_GRID_H
