#ifndef QV_OCTREE_H
#define QV_OCTREE_H

// Octree: a spatial index of axis-aligned boxes over objects of type T.
//
// Each element (object pointer, box, sub-index) gets a 32-bit id from a
// counter that starts at 1 and is never reused; once the counter would wrap,
// create() refuses. An element is stored in every octant of its size class
// that its box touches (cubes are never enlarged), so an element may sit in
// several octants and every walk filters repeats with 64-bit visit stamps
// instead of a visited set. Culls (box, point, segment, convex set of planes)
// therefore allocate nothing.
//
// With pairing on (use_pairs), the tree also keeps a reference-counted record
// for every two pairable-compatible elements that meet in the tree, and calls
// the pair callback when the boxes of such two elements start to overlap
// (touching counts) and the unpair callback when they stop or the record
// dies. With use_cache (the Octree_CL form) every octant also keeps arrays of
// its elements' boxes, rebuilt lazily by the first query that meets a dirty
// octant; their storage is reserved when an element is stored, so queries do
// not allocate there either. Convex culls of a tree left unchanged for a few
// culls walk a flat, depth-first copy of it instead (same results, same
// order), laid out by a cull into storage reserved as the tree grew.
//
// Invariants: an element whose box has surface is held by exactly the
// octants in its octant_owners, and by at least one; an element without
// surface is held by none and has no pairs; every pair record is listed in
// the pairs of both its elements; a child's cube is one exact eighth of its
// parent's cube (an octant whose halves are not exact floats is not split).
// Every box is taken. One with surface and a negative side is held like any
// other (a split leaves it where no child takes it whole, so a query that
// meets it still reaches it). A grown root stops past an edge of 1e15, and
// the first root at its last finite cube when no cube encloses the box (a
// NaN or infinite bound, or one past the float range); an element that the
// root then cannot enclose is held by the root itself, where every query
// tests it.
//
// Memory: the octants, the element and pair tables and the octants' lists
// take their blocks from AL. A block AL refuses is reported, and the
// operation that asked for it is undone: create gives 0, move keeps the old
// box, and set_pairable leaves the element out of the tree (as if its box
// had no surface) until its next move. No half-inserted element or pair is
// kept, so the tree stays usable. The arrays (caches, flat form, an
// element's pair list) grow through the engine's allocator, where running
// out is fatal.
//
// Threading: none. One instance is driven by one thread at a time, queries
// included (they write visit stamps and caches); the callbacks run
// synchronously inside create, move, erase and set_pairable and must not call
// back into the tree. Ownership: the tree owns its octants, tables and caches,
// never the objects.

#include "core/base/error_macros.h"
#include "core/base/memory.h"
#include "core/math/aabb.h"
#include "core/math/plane.h"
#include "core/templates/list.h"
#include "core/templates/local_vector.h"
#include "core/templates/map.h"
#include "core/templates/vector.h"

#include <cmath>

typedef uint32_t OctreeElementID;

// The parts of an octant that only the cached form has.
template <class E, bool use_cache>
struct OctreeOctantCaches {
	// Index-aligned copies of the boxes and the element pointers of one list.
	struct OctantCache {
		LocalVector<AABB> aabbs;
		LocalVector<E *> elements;
	};
	OctantCache pairable_cache; // mirrors pairable_list while not dirty
	OctantCache element_cache; // mirrors element_list while not dirty
	bool cache_dirty = true; // a list or a held element's box changed since the caches were rebuilt
};

template <class E>
struct OctreeOctantCaches<E, false> {};

template <class T, bool use_pairs, class AL, bool use_cache>
class OctreeDefinition {
public:
	// (userdata, id, object and sub-index of the pair's first element, the same
	// of its second); the result is kept and handed to the unpair callback.
	typedef void *(*PairCallback)(void *, OctreeElementID, T *, int, OctreeElementID, T *, int);
	// As the pair callback, plus the pointer the pair callback returned.
	typedef void (*UnpairCallback)(void *, OctreeElementID, T *, int, OctreeElementID, T *, int, void *);

protected: // so that structure checks can look in from a derived class
	struct Element;
	struct PairData;
	typedef List<Element *, AL> ElementList;

	struct Octant : OctreeOctantCaches<Element, use_cache> {
		AABB aabb; // the cube
		uint64_t visit_pass = 0; // last stamp that visited the octant
		Octant *parent = nullptr; // null for the root
		Octant *children[8] = {}; // bit 0 of the index: upper x half, bit 1: y, bit 2: z
		int child_count = 0; // non-null entries of children
		int parent_index = -1; // slot in the parent's children, -1 for the root
		ElementList pairable_list; // pairable elements held here (pairing trees)
		ElementList element_list; // every other element held here
	};

	struct OctantOwner {
		Octant *octant = nullptr;
		typename ElementList::Element *entry = nullptr; // this element's node in the octant's list
	};

	struct Element {
		OctreeDefinition *owner = nullptr;
		T *object = nullptr; // not owned; may be null
		int subindex = 0;
		bool pairable = false;
		uint32_t pair_mask = 0; // types this element pairs with
		uint32_t pair_type = 0; // this element's types; culls test it against their mask
		uint64_t visit_pass = 0; // last stamp that visited the element
		uint32_t flat_slot = 0; // its place in flat_elements while the flat form is current
		OctreeElementID id = 0;
		Octant *common_parent = nullptr; // deepest octant above all holders; null outside the tree
		AABB aabb;
		AABB owners_box; // union of the holders' cubes
		// Records naming this element, oldest first. An array, so that the
		// overlap check after every move reads the records without a chain
		// of dependent loads; dropping one keeps the others' order.
		LocalVector<PairData *> pairs;
		List<OctantOwner, AL> octant_owners; // holders, in insertion order
	};

	// Low 32 bits the smaller id, high 32 bits the larger.
	struct PairKey {
		uint64_t key = 0;
		PairKey() {}
		PairKey(OctreeElementID p_a, OctreeElementID p_b) {
			key = p_a < p_b ? ((uint64_t)p_b << 32) | p_a : ((uint64_t)p_a << 32) | p_b;
		}
		bool operator<(const PairKey &p_other) const { return key < p_other.key; }
	};

	struct PairData {
		int ref_count = 0; // meetings in the tree; the record dies at 0
		bool intersecting = false; // the overlap state the callbacks have reported
		Element *first = nullptr; // the element whose insertion made the record
		Element *second = nullptr;
		void *callback_data = nullptr; // the pair callback's result
	};

	// The state of one convex query. Only the extent of the volume's corner
	// points matters to the box test, so the corners are folded into it.
	struct _CullConvexData {
		const Plane *planes = nullptr;
		int plane_count = 0;
		Vector3 points_min; // per axis the least corner coordinate (NaN if any corner has NaN there)
		Vector3 points_max; // per axis the greatest one (likewise)
		int point_count = 0;
		// Per plane, the margin of _convex_cube_passes is
		// margin_base + margin_per_reach * (the cube's reach).
		real_t margin_base[64];
		real_t margin_per_reach[64];
	};

	// The tree laid out flat for convex culls: octants depth first (children
	// in index order, as the walk goes), each with its elements' boxes in
	// one array, so a cull reads memory in order and covers a subtree its
	// cube lies inside with one run over that subtree's entries. Building it
	// costs about ten culls, so only a tree left unchanged for
	// FLAT_AFTER_CULLS convex culls gets it; any change makes it stale.
	static const int FLAT_AFTER_CULLS = 4;
	struct FlatNode {
		AABB cube;
		uint32_t end; // the first node after this one's subtree
		uint32_t first_entry; // this node's entries, then its subtree's, up to the end node's first_entry
		uint32_t own_end; // the end of this node's own entries
		real_t reach; // _cube_reach of the cube
	};
	// What a convex cull reads of an element, packed so the walk never
	// touches the elements themselves.
	struct FlatElement {
		T *object;
		uint32_t pair_type;
		uint64_t visit_pass; // as Element::visit_pass, for flat walks
	};
	struct FlatEntry {
		AABB aabb; // the element's box
		uint32_t slot; // in flat_elements
		// The box touches the node's cube and lies within one cube edge of
		// it: inside a subtree whose cube passed every test with room to
		// spare, it passes the whole test too (see _convex_cube_passes).
		bool near;
	};
	LocalVector<FlatNode> flat_nodes; // plus a last node that only ends the entries
	LocalVector<FlatEntry> flat_entries;
	LocalVector<FlatElement> flat_elements; // one per element of the table
	bool flat_stale = true;
	int convex_culls_since_change = 0;

	uint32_t stored_count = 0; // entries of all octant lists together

	void _changed() {
		flat_stale = true;
		convex_culls_since_change = 0;
	}
	// The flat form's storage grows with the tree, so that building it
	// inside a query never allocates.
	template <class V>
	static void _reserve_flat(V &p_vector, uint32_t p_size) {
		if (p_vector.get_capacity() < p_size) {
			const uint32_t kept = p_vector.size();
			p_vector.resize(MAX(p_size, p_vector.get_capacity() * 2));
			p_vector.resize(kept);
		}
	}
	void _reserve_flat() {
		_reserve_flat(flat_nodes, (uint32_t)octant_count + 1);
		_reserve_flat(flat_entries, stored_count);
		_reserve_flat(flat_elements, (uint32_t)element_table.size());
	}

	Map<OctreeElementID, Element, Comparator<OctreeElementID>, AL> element_table;
	Map<PairKey, PairData, Comparator<PairKey>, AL> pair_table; // pairing trees only
	PairCallback pair_callback = nullptr;
	UnpairCallback unpair_callback = nullptr;
	void *pair_callback_userdata = nullptr;
	void *unpair_callback_userdata = nullptr;
	OctreeElementID next_element_id = 1; // 0 once the ids are used up
	uint64_t current_pass = 1; // advanced before every query and pairing walk
	real_t unit_size = 1.0; // edge of the first root cube
	Octant *root = nullptr; // null while no element is in the tree
	int octant_count = 0;
	int intersecting_pair_count = 0; // records whose boxes overlap
	int split_threshold = 0; // an octant keeps elements while its list is shorter
	// Set when AL refused a block while an element was being inserted (the
	// null block was written through): the caller then takes out what the
	// insertion made and reports.
	bool insertion_refused = false;

	// The list an element is stored in: pairable ones apart only when pairing.
	static ElementList &_storage_list(Octant *p_octant, const Element *p_element) {
		return (use_pairs && p_element->pairable) ? p_octant->pairable_list : p_octant->element_list;
	}

	void _mark_dirty(Octant *p_octant) {
		if constexpr (use_cache) {
			p_octant->cache_dirty = true;
		}
	}

	// Grows a cache's storage to hold p_size entries, so that rebuilding it
	// inside a query never allocates.
	template <class C>
	static void _reserve_cache(C &p_cache, uint32_t p_size) {
		if (p_cache.aabbs.get_capacity() < p_size) {
			uint32_t kept = p_cache.aabbs.size();
			p_cache.aabbs.resize(p_size);
			p_cache.aabbs.resize(kept);
			p_cache.elements.resize(p_size);
			p_cache.elements.resize(kept);
		}
	}

	// Halving an octant must give exact float cubes; otherwise the children
	// would overlap or leave gaps, and small elements could multiply without end.
	static bool _can_split(const AABB &p_cube) {
		real_t half = p_cube.size.x * 0.5f;
		for (int i = 0; i < 3; i++) {
			real_t begin = p_cube.position[i];
			real_t middle = begin + half;
			if (middle - begin != half || (begin + p_cube.size[i]) - middle != half) {
				return false;
			}
		}
		return true;
	}

	// Null (reported, insertion_refused set) when AL refuses the block.
	Octant *_new_octant(const AABB &p_cube, Octant *p_parent, int p_parent_index) {
		Octant *octant = memnew_allocator(Octant, AL);
		if (unlikely(!octant)) {
			insertion_refused = true;
			ERR_FAIL_V_MSG(nullptr, "Out of memory for an octant.");
		}
		octant->aabb = p_cube;
		octant->parent = p_parent;
		octant->parent_index = p_parent_index;
		return octant;
	}

	void _delete_octant(Octant *p_octant) {
		memdelete_allocator<Octant, AL>(p_octant);
		octant_count--;
	}

	// A refused octant leaves the root smaller than the box (insertion_refused).
	void _ensure_valid_root(const AABB &p_aabb);
	// Whether the element is now held at or below p_octant: false only after
	// a refusal, which leaves no octant made for it behind.
	bool _insert_element(Element *p_element, Octant *p_octant);
	// False when a list entry was refused: the octant then does not hold it.
	bool _store_element(Element *p_element, Octant *p_octant);
	void _pair_with_octant(Element *p_element, Octant *p_octant, bool p_add);
	void _pair_subtree(Element *p_element, Octant *p_octant, bool p_add);
	void _pair_children(Element *p_element, Octant *p_octant, bool p_add);
	bool _remove_element_pair_and_remove_empty_octants(Element *p_element, Octant *p_octant, Octant *p_limit);
	void _take_out_of_octant(Element *p_element, const OctantOwner &p_owner);
	void _remove_element(Element *p_element);
	// Takes the element out of p_holders, which the insertion at
	// p_common_parent made; holders whose octant died leave the list.
	void _leave_holders(Element *p_element, List<OctantOwner, AL> &p_holders, Octant *p_common_parent);
	// Takes out whatever a refused insertion made of the element, which is
	// then outside the tree.
	void _undo_refused_insertion(Element *p_element);
	void _optimize();
	void _remove_tree(Octant *p_octant);

	void add_pair_reference(Element *p_a, Element *p_b);
	void drop_pair_reference(Element *p_a, Element *p_b);
	void check_pair(PairData *p_pair);
	void check_element_pairs(Element *p_element);
	static void _forget_pair(Element *p_element, PairData *p_pair) {
		const int64_t at = p_element->pairs.find(p_pair);
		ERR_FAIL_COND(at < 0);
		p_element->pairs.remove(uint32_t(at));
	}

	// Query walks: Q tests a box (element box or child cube) against the query.
	template <class Q>
	struct CullState {
		const Q &query;
		T **results;
		int *subindex_results;
		int result_max;
		uint32_t mask;
		int count = 0;
	};
	template <class Q>
	bool _cull_list(const ElementList &p_list, CullState<Q> &p_state);
	template <class Q, class C>
	bool _cull_cache(const C &p_cache, CullState<Q> &p_state);
	template <class Q>
	bool _record(Element *p_element, CullState<Q> &p_state);
	template <class Q>
	void _cull(Octant *p_octant, CullState<Q> &p_state);
	template <class Q>
	int _cull_from_root(const Q &p_query, T **p_results, int p_result_max, int *p_subindex_results, uint32_t p_mask);
	void _refresh_caches(Octant *p_octant);
	static bool _convex_meets_box(const _CullConvexData &p_data, const AABB &p_box);
	static int _convex_point_bounds(const Plane *p_planes, int p_count, Vector3 &r_min, Vector3 &r_max);
	struct _ConvexQuery {
		const _CullConvexData &data;
		bool test(const AABB &p_box) const { return _convex_meets_box(data, p_box); }
	};
	// A convex walk's open tests: bit i for plane i, bit CONVEX_AXIS_BIT + a
	// for the extent on axis a; a test a cube passes with room to spare is
	// closed for its whole subtree (see _convex_cube_passes).
	static const int CONVEX_AXIS_BIT = 61;
	// p_reach: the largest coordinate magnitude in the cube (_cube_reach).
	static bool _convex_cube_passes(const _CullConvexData &p_data, const AABB &p_cube, real_t p_reach, uint64_t &r_open);
	static real_t _cube_reach(const AABB &p_cube) {
		return MAX(MAX(Math::abs(p_cube.position.x), Math::abs(p_cube.position.y)), Math::abs(p_cube.position.z)) + p_cube.size.x;
	}
	void _cull_convex(Octant *p_octant, uint64_t p_open, CullState<_ConvexQuery> &p_state);
	void _build_flat();
	void _flatten(Octant *p_octant);
	// false once the results are full.
	bool _cull_convex_flat(uint32_t p_node, uint64_t p_open, CullState<_ConvexQuery> &p_state);
	bool _cull_convex_flat_entries(uint32_t p_from, uint32_t p_to, bool p_closed, CullState<_ConvexQuery> &p_state);

public:
	// Elements with a box that has surface are inserted; ids come from 1 up.
	// A used-up id counter gives 0.
	OctreeElementID create(T *p_object, const AABB &p_aabb, int p_subindex, bool p_pairable, uint32_t p_pair_type, uint32_t p_pair_mask);
	// Gives an element a new box; one that no ancestor of its holders
	// encloses, the root having stopped growing, is reported and changes
	// nothing.
	void move(OctreeElementID p_id, const AABB &p_aabb);
	// Changes how an element pairs; it is reinserted when any value changes.
	void set_pairable(OctreeElementID p_id, bool p_pairable, uint32_t p_pair_type, uint32_t p_pair_mask);
	// Removes an element; its overlapping pairs get their unpair callbacks.
	void erase(OctreeElementID p_id);
	// Offers the pair callback again every overlapping pair of the element
	// for which it returned null, and keeps what it returns now. The tree
	// offers a pair only when the boxes start to overlap, so a user whose
	// callback refuses pairs for reasons of its own (the physics layers)
	// calls this when those reasons change. Pairs that hold data are left
	// as they are.
	void offer_refused_pairs(OctreeElementID p_id);

	// The element's pairable flag, object and sub-index.
	bool is_pairable(OctreeElementID p_id) const;
	T *get(OctreeElementID p_id) const;
	int get_subindex(OctreeElementID p_id) const;

	// Each query writes at most p_result_max objects (and sub-indices where an
	// array is given), each element at most once, and returns the count. With
	// pairing, only elements whose type shares a bit with p_mask are reported.
	int cull_convex(const Vector<Plane> &p_convex, T **p_result_array, int p_result_max, uint32_t p_mask = 0xFFFFFFFF);
	int cull_aabb(const AABB &p_aabb, T **p_result_array, int p_result_max, int *p_subindex_array = nullptr, uint32_t p_mask = 0xFFFFFFFF);
	int cull_segment(const Vector3 &p_from, const Vector3 &p_to, T **p_result_array, int p_result_max, int *p_subindex_array = nullptr, uint32_t p_mask = 0xFFFFFFFF);
	int cull_point(const Vector3 &p_point, T **p_result_array, int p_result_max, int *p_subindex_array = nullptr, uint32_t p_mask = 0xFFFFFFFF);

	// Callbacks (null for none) and the first argument each one receives.
	void set_pair_callback(PairCallback p_callback, void *p_userdata);
	void set_unpair_callback(UnpairCallback p_callback, void *p_userdata);

	// How many elements an octant keeps whatever their size: balance (clamped
	// to 0..1) to the fourth power times 8096.
	void set_split_balance(real_t p_balance);

	// Live octants, and pairs whose boxes overlap.
	int get_octant_count() const { return octant_count; }
	int get_intersecting_pair_count() const { return intersecting_pair_count; }

	// p_unit_size: edge of the first root cube (a finite value above 0).
	explicit OctreeDefinition(real_t p_unit_size = 1.0);
	~OctreeDefinition();
	OctreeDefinition(const OctreeDefinition &) = delete;
	OctreeDefinition &operator=(const OctreeDefinition &) = delete;
};

// The plain form, and the form whose octants cache their elements' boxes.
template <class T, bool use_pairs = false, class AL = DefaultAllocator>
using Octree = OctreeDefinition<T, use_pairs, AL, false>;
template <class T, bool use_pairs = false, class AL = DefaultAllocator>
using Octree_CL = OctreeDefinition<T, use_pairs, AL, true>;

#define OCTREE_TEMPLATE template <class T, bool use_pairs, class AL, bool use_cache>
#define OCTREE_CLASS OctreeDefinition<T, use_pairs, AL, use_cache>

/* Root growth */

OCTREE_TEMPLATE
void OCTREE_CLASS::_ensure_valid_root(const AABB &p_aabb) {
	if (!root) {
		// Grow the first cube alternately down and up around the origin.
		AABB base(Vector3(), Vector3(unit_size, unit_size, unit_size));
		while (!base.encloses(p_aabb)) {
			AABB grown = base;
			if (ABS(grown.position.x) < ABS(grown.position.x + grown.size.x)) {
				grown.position -= grown.size;
			}
			grown.size *= 2.0;
			// No cube encloses a box with a NaN or infinite bound, or one past
			// what the largest float edge reaches: the edge would overflow to
			// infinity, after which the loop either never ends (corner + edge
			// is NaN) or ends on a root of infinite edge that no split can
			// halve. The last finite cube becomes the root and holds the box.
			if (!std::isfinite(grown.size.x) || !std::isfinite(grown.position.x) || !std::isfinite(grown.position.x + grown.size.x)) {
				ERR_PRINT("No cube of finite edge encloses the box; the first root stops growing.");
				break;
			}
			base = grown;
		}
		root = _new_octant(base, nullptr, -1);
		if (root) {
			octant_count++;
		}
		return;
	}

	AABB base = root->aabb;
	while (!base.encloses(p_aabb)) {
		ERR_FAIL_COND(base.size.x > 1e15);
		int slot;
		if (ABS(base.position.x + base.size.x) <= ABS(base.position.x)) {
			base.size *= 2.0;
			slot = 0;
		} else {
			base.position -= base.size;
			base.size *= 2.0;
			slot = 7;
		}
		Octant *grown = _new_octant(base, nullptr, -1);
		if (!grown) {
			return; // reported; the root stays as it was
		}
		grown->children[slot] = root;
		root->parent_index = slot;
		octant_count++;
		root->parent = grown;
		grown->child_count = 1;
		root = grown;
	}
}

/* Insertion */

OCTREE_TEMPLATE
bool OCTREE_CLASS::_store_element(Element *p_element, Octant *p_octant) {
	ElementList &list = _storage_list(p_octant, p_element);
	OctantOwner owner;
	owner.octant = p_octant;
	owner.entry = list.push_back(p_element);
	if (unlikely(!owner.entry)) {
		insertion_refused = true; // the list reported it
		return false;
	}
	if (unlikely(!p_element->octant_owners.push_back(owner))) {
		// An entry the element does not list would outlive the element.
		list.erase(owner.entry);
		insertion_refused = true;
		return false;
	}
	stored_count++;
	_reserve_flat();
	if constexpr (use_cache) {
		p_octant->cache_dirty = true;
		_reserve_cache(&list == &p_octant->pairable_list ? p_octant->pairable_cache : p_octant->element_cache, list.size());
	}

	if (!p_element->common_parent) {
		p_element->common_parent = p_octant;
		p_element->owners_box = p_octant->aabb;
	} else {
		p_element->owners_box.merge_with(p_octant->aabb);
	}

	if (use_pairs && p_octant->child_count > 0) {
		current_pass++;
		_pair_children(p_element, p_octant, true);
	}
	return true;
}

OCTREE_TEMPLATE
bool OCTREE_CLASS::_insert_element(Element *p_element, Octant *p_octant) {
	real_t element_size = p_element->aabb.get_longest_axis_size() * 1.01; // product in double
	// The size count follows the flag even without pairing, where the
	// pairable list stays empty.
	const ElementList &counted = p_element->pairable ? p_octant->pairable_list : p_octant->element_list;

	bool stay = counted.size() < split_threshold || element_size > p_octant->aabb.size.x * 0.25 ||
			!_can_split(p_octant->aabb) ||
			(p_octant == root && !root->aabb.encloses(p_element->aabb)); // the root stopped growing

	bool stored = false;
	if (stay) {
		stored = _store_element(p_element, p_octant);
	} else {
		bool candidate = !p_element->common_parent;
		int splits = 0;
		for (int i = 0; i < 8; i++) {
			Octant *child = p_octant->children[i];
			if (child) {
				if (child->aabb.intersects_inclusive(p_element->aabb) && _insert_element(p_element, child)) {
					splits++;
				}
				continue;
			}
			AABB cube = p_octant->aabb;
			cube.size *= 0.5;
			if (i & 1) {
				cube.position.x += cube.size.x;
			}
			if (i & 2) {
				cube.position.y += cube.size.y;
			}
			if (i & 4) {
				cube.position.z += cube.size.z;
			}
			if (cube.intersects_inclusive(p_element->aabb)) {
				child = _new_octant(cube, p_octant, i);
				if (!child) {
					continue; // reported; the caller undoes the insertion
				}
				p_octant->children[i] = child;
				p_octant->child_count++;
				const bool held = _insert_element(p_element, child);
				octant_count++;
				if (held) {
					splits++;
				} else {
					// Refused below: an empty leaf would stay in the tree.
					p_octant->children[i] = nullptr;
					p_octant->child_count--;
					_delete_octant(child);
				}
			}
		}
		if (candidate && splits > 1) {
			p_element->common_parent = p_octant;
		}
		stored = splits > 0;
		if (splits == 0 && !insertion_refused) {
			// Past 2^24 units a grown root's old cube is not an exact child;
			// a box in the seam between it and its siblings stays here.
			stored = _store_element(p_element, p_octant);
		}
	}

	// On the way down as well as where it stays; only above a holder, as
	// the removal walks up from the holders.
	if (use_pairs && stored) {
		_pair_with_octant(p_element, p_octant, true);
	}
	return stored;
}

/* Pair records */

OCTREE_TEMPLATE
void OCTREE_CLASS::add_pair_reference(Element *p_a, Element *p_b) {
	if (p_a == p_b || (p_a->object && p_a->object == p_b->object)) {
		return;
	}
	if (!(p_a->pair_type & p_b->pair_mask) && !(p_b->pair_type & p_a->pair_mask)) {
		return;
	}
	PairKey key(p_a->id, p_b->id);
	typename Map<PairKey, PairData, Comparator<PairKey>, AL>::Element *E = pair_table.find(key);
	if (E) {
		E->value().ref_count++;
		return;
	}
	PairData pdata;
	pdata.ref_count = 1;
	pdata.first = p_a;
	pdata.second = p_b;
	typename Map<PairKey, PairData, Comparator<PairKey>, AL>::Element *made = pair_table.insert(key, pdata);
	if (unlikely(!made)) {
		insertion_refused = true; // the table reported it
		return;
	}
	PairData &pair = made->value();
	p_a->pairs.push_back(&pair);
	p_b->pairs.push_back(&pair);
}

OCTREE_TEMPLATE
void OCTREE_CLASS::drop_pair_reference(Element *p_a, Element *p_b) {
	if (p_a == p_b) {
		return;
	}
	typename Map<PairKey, PairData, Comparator<PairKey>, AL>::Element *E = pair_table.find(PairKey(p_a->id, p_b->id));
	if (!E) {
		return;
	}
	PairData &pair = E->value();
	pair.ref_count--;
	if (pair.ref_count > 0) {
		return;
	}
	if (pair.intersecting) {
		// The element being removed or moved comes first.
		if (unpair_callback) {
			unpair_callback(unpair_callback_userdata, p_a->id, p_a->object, p_a->subindex, p_b->id, p_b->object, p_b->subindex, pair.callback_data);
		}
		intersecting_pair_count--;
	}
	_forget_pair(pair.first, &pair);
	_forget_pair(pair.second, &pair);
	pair_table.erase(E);
}

OCTREE_TEMPLATE
void OCTREE_CLASS::check_pair(PairData *p_pair) {
	Element *a = p_pair->first;
	Element *b = p_pair->second;
	bool overlap = a->aabb.intersects_inclusive(b->aabb);
	if (overlap == p_pair->intersecting) {
		return;
	}
	if (overlap) {
		if (pair_callback) {
			p_pair->callback_data = pair_callback(pair_callback_userdata, a->id, a->object, a->subindex, b->id, b->object, b->subindex);
		}
		intersecting_pair_count++;
	} else {
		if (unpair_callback) {
			unpair_callback(unpair_callback_userdata, a->id, a->object, a->subindex, b->id, b->object, b->subindex, p_pair->callback_data);
		}
		intersecting_pair_count--;
	}
	p_pair->intersecting = overlap;
}

OCTREE_TEMPLATE
void OCTREE_CLASS::check_element_pairs(Element *p_element) {
	// The records and the other elements lie anywhere in memory: fetch a
	// record some way ahead, and the elements of a nearer one.
	PairData *const *pairs = p_element->pairs.ptr();
	const uint32_t count = p_element->pairs.size();
	for (uint32_t i = 0; i < count; i++) {
		if (i + 8 < count) {
			__builtin_prefetch(pairs[i + 8]);
		}
		if (i + 4 < count) {
			const PairData *ahead = pairs[i + 4];
			__builtin_prefetch(&ahead->first->aabb);
			__builtin_prefetch(&ahead->second->aabb);
		}
		check_pair(pairs[i]);
	}
}

// References (p_add) or drops the element's pairs with what one octant
// holds: its pairable elements and, for a pairable element, the others too.
OCTREE_TEMPLATE
void OCTREE_CLASS::_pair_with_octant(Element *p_element, Octant *p_octant, bool p_add) {
	ElementList *lists[2] = { &p_octant->pairable_list, p_element->pairable ? &p_octant->element_list : nullptr };
	for (ElementList *list : lists) {
		for (typename ElementList::Element *E = list ? list->front() : nullptr; E; E = E->next()) {
			if (p_add) {
				add_pair_reference(p_element, E->get());
			} else {
				drop_pair_reference(p_element, E->get());
			}
		}
	}
}

// The same over a whole subtree, meeting each other element once per stamp
// however many of its octants hold it.
OCTREE_TEMPLATE
void OCTREE_CLASS::_pair_subtree(Element *p_element, Octant *p_octant, bool p_add) {
	ElementList *lists[2] = { &p_octant->pairable_list, p_element->pairable ? &p_octant->element_list : nullptr };
	for (ElementList *list : lists) {
		for (typename ElementList::Element *E = list ? list->front() : nullptr; E; E = E->next()) {
			Element *other = E->get();
			if (other->visit_pass == current_pass) {
				continue;
			}
			if (p_add) {
				add_pair_reference(p_element, other);
			} else {
				drop_pair_reference(p_element, other);
			}
			other->visit_pass = current_pass;
		}
	}
	p_octant->visit_pass = current_pass;
	if (p_octant->child_count) {
		_pair_children(p_element, p_octant, p_add);
	}
}

OCTREE_TEMPLATE
void OCTREE_CLASS::_pair_children(Element *p_element, Octant *p_octant, bool p_add) {
	for (int i = 0; i < 8; i++) {
		if (p_octant->children[i]) {
			_pair_subtree(p_element, p_octant->children[i], p_add);
		}
	}
}

/* Removal */

// Walks up from an octant that held the element: parts it from what the
// octants hold (once per stamp) and deletes octants left empty. Returns
// whether any octant was deleted.
OCTREE_TEMPLATE
bool OCTREE_CLASS::_remove_element_pair_and_remove_empty_octants(Element *p_element, Octant *p_octant, Octant *p_limit) {
	bool octant_removed = false;
	while (p_octant && p_octant != p_limit) {
		bool unpaired = false;
		if (use_pairs && p_octant->visit_pass != current_pass) {
			_pair_with_octant(p_element, p_octant, false);
			p_octant->visit_pass = current_pass;
			unpaired = true;
		}

		Octant *parent = p_octant->parent;
		bool removed = false;
		if (p_octant->child_count == 0 && p_octant->pairable_list.empty() && p_octant->element_list.empty()) {
			if (p_octant == root) {
				root = nullptr;
			} else {
				ERR_FAIL_INDEX_V(p_octant->parent_index, 8, octant_removed);
				parent->children[p_octant->parent_index] = nullptr;
				parent->child_count--;
			}
			_delete_octant(p_octant);
			removed = true;
			octant_removed = true;
		}

		if (!removed && !unpaired) {
			break;
		}
		p_octant = parent;
	}
	return octant_removed;
}

OCTREE_TEMPLATE
void OCTREE_CLASS::_take_out_of_octant(Element *p_element, const OctantOwner &p_owner) {
	_storage_list(p_owner.octant, p_element).erase(p_owner.entry);
	stored_count--;
	_mark_dirty(p_owner.octant);
}

OCTREE_TEMPLATE
void OCTREE_CLASS::_remove_element(Element *p_element) {
	current_pass++;
	for (typename List<OctantOwner, AL>::Element *I = p_element->octant_owners.front(); I; I = I->next()) {
		Octant *octant = I->get().octant;
		if (use_pairs) {
			current_pass++;
			_pair_children(p_element, octant, false);
		}
		_take_out_of_octant(p_element, I->get());
		_remove_element_pair_and_remove_empty_octants(p_element, octant, nullptr);
	}
	p_element->octant_owners.clear();

	if (use_pairs) {
		bool remaining = !p_element->pairs.empty();
		ERR_FAIL_COND(remaining);
	}
}

OCTREE_TEMPLATE
void OCTREE_CLASS::_leave_holders(Element *p_element, List<OctantOwner, AL> &p_holders, Octant *p_common_parent) {
	// One stamp for all holders, so a shared ancestor parts once.
	current_pass++;
	for (typename List<OctantOwner, AL>::Element *F = p_holders.front(); F;) {
		typename List<OctantOwner, AL>::Element *N = F->next();
		_take_out_of_octant(p_element, F->get());
		if (_remove_element_pair_and_remove_empty_octants(p_element, F->get().octant, p_common_parent->parent)) {
			p_holders.erase(F); // its octant is gone
		}
		F = N;
	}
	if (use_pairs) {
		for (typename List<OctantOwner, AL>::Element *F = p_holders.front(); F; F = F->next()) {
			current_pass++;
			_pair_children(p_element, F->get().octant, false);
		}
	}
}

OCTREE_TEMPLATE
void OCTREE_CLASS::_undo_refused_insertion(Element *p_element) {
	// The records made so far never overlapped: no callback runs.
	_remove_element(p_element);
	p_element->common_parent = nullptr;
	_optimize(); // also the roots grown for the box
}

// Peels empty roots with a single child off the top.
OCTREE_TEMPLATE
void OCTREE_CLASS::_optimize() {
	while (root && root->child_count < 2 && root->pairable_list.empty() && root->element_list.empty()) {
		Octant *new_root = nullptr;
		if (root->child_count == 1) {
			for (int i = 0; i < 8; i++) {
				if (root->children[i]) {
					new_root = root->children[i];
					root->children[i] = nullptr;
					break;
				}
			}
			ERR_FAIL_COND(!new_root);
			new_root->parent = nullptr;
			new_root->parent_index = -1;
		}
		_delete_octant(root);
		root = new_root;
	}
}

OCTREE_TEMPLATE
void OCTREE_CLASS::_remove_tree(Octant *p_octant) {
	if (!p_octant) {
		return;
	}
	for (int i = 0; i < 8; i++) {
		_remove_tree(p_octant->children[i]);
	}
	_delete_octant(p_octant);
}

/* Public operations */

OCTREE_TEMPLATE
OctreeElementID OCTREE_CLASS::create(T *p_object, const AABB &p_aabb, int p_subindex, bool p_pairable, uint32_t p_pair_type, uint32_t p_pair_mask) {
	_changed();
	// After 2^32 - 1 creations the counter wrapped to 0: an id handed out
	// again would overwrite a live element.
	ERR_FAIL_COND_V(next_element_id == 0, 0);

	const OctreeElementID id = next_element_id;
	typename Map<OctreeElementID, Element, Comparator<OctreeElementID>, AL>::Element *E = element_table.insert(id, Element());
	if (unlikely(!E)) {
		return 0; // the table reported it
	}
	next_element_id++;
	Element &e = E->value();
	_reserve_flat();
	e.owner = this;
	e.object = p_object;
	e.subindex = p_subindex;
	e.pairable = p_pairable;
	e.pair_type = p_pair_type;
	e.pair_mask = p_pair_mask;
	e.id = id;
	e.aabb = p_aabb;

	if (!p_aabb.has_no_surface()) {
		insertion_refused = false;
		_ensure_valid_root(p_aabb);
		if (!insertion_refused) {
			_insert_element(&e, root);
		}
		// An element an octant could not be made for would be listed in
		// octants that do not exist and its pairs walked through null: it is
		// taken out again and not created.
		if (unlikely(insertion_refused)) {
			_undo_refused_insertion(&e);
			element_table.erase(E);
			ERR_FAIL_V_MSG(0, "Out of memory inserting an octree element; it is not created.");
		}
		if (use_pairs) {
			check_element_pairs(&e);
		}
	}
	return id;
}

OCTREE_TEMPLATE
void OCTREE_CLASS::move(OctreeElementID p_id, const AABB &p_aabb) {
	_changed();
	typename Map<OctreeElementID, Element, Comparator<OctreeElementID>, AL>::Element *E = element_table.find(p_id);
	ERR_FAIL_COND(!E);
	Element &e = E->value();

	bool old_has_surf = !e.aabb.has_no_surface();
	bool new_has_surf = !p_aabb.has_no_surface();
	if (!old_has_surf && !new_has_surf) {
		return;
	}
	if (!old_has_surf) {
		insertion_refused = false;
		_ensure_valid_root(p_aabb);
		e.common_parent = nullptr;
		const AABB old_box = e.aabb;
		e.aabb = p_aabb;
		if (!insertion_refused) {
			_insert_element(&e, root);
		}
		if (unlikely(insertion_refused)) {
			_undo_refused_insertion(&e);
			e.aabb = old_box;
			ERR_FAIL_MSG("Out of memory moving an octree element; it keeps its old box.");
		}
		if (use_pairs) {
			check_element_pairs(&e);
		}
		return;
	}
	if (!new_has_surf) {
		_remove_element(&e);
		e.common_parent = nullptr;
		e.aabb = AABB();
		_optimize();
		return;
	}

	if (e.owners_box.encloses(p_aabb)) {
		// Still inside its octants: only the overlaps can change.
		e.aabb = p_aabb;
		if (use_pairs) {
			check_element_pairs(&e);
		}
		if constexpr (use_cache) {
			for (typename List<OctantOwner, AL>::Element *F = e.octant_owners.front(); F; F = F->next()) {
				F->get().octant->cache_dirty = true; // the caches hold copies of the box
			}
		}
		return;
	}

	AABB combined = e.aabb;
	combined.merge_with(p_aabb);
	insertion_refused = false;
	_ensure_valid_root(combined);
	if (unlikely(insertion_refused)) {
		_optimize(); // the roots grown so far
		ERR_FAIL_MSG("Out of memory moving an octree element; it keeps its old box.");
	}

	ERR_FAIL_COND(e.octant_owners.front() == NULL);

	Octant *common_parent = e.common_parent;
	ERR_FAIL_COND(!common_parent);

	current_pass++;
	while (common_parent && !common_parent->aabb.encloses(p_aabb)) {
		common_parent = common_parent->parent;
	}
	// Only a root that stopped growing (at its size limit, or for a box no
	// cube encloses) or a growth the allocator refused fails to enclose:
	// the element keeps its box.
	ERR_FAIL_COND(!common_parent);

	// The old holders, taken over without a copy, which could be refused.
	List<OctantOwner, AL> owners;
	owners.swap(e.octant_owners);
	const AABB old_box = e.aabb;
	const AABB old_owners_box = e.owners_box;
	Octant *const old_common_parent = e.common_parent;
	e.common_parent = nullptr;
	e.aabb = p_aabb;
	insertion_refused = false;
	_insert_element(&e, common_parent); // new references before old ones drop
	if (unlikely(insertion_refused)) {
		// The new holders part as the old ones would have; the old ones,
		// untouched, hold the element again.
		_leave_holders(&e, e.octant_owners, common_parent);
		e.octant_owners.clear();
		e.octant_owners.swap(owners);
		e.aabb = old_box;
		e.owners_box = old_owners_box;
		e.common_parent = old_common_parent;
		_optimize();
		ERR_FAIL_MSG("Out of memory moving an octree element; it keeps its old box.");
	}

	_leave_holders(&e, owners, common_parent);
	if (use_pairs) {
		check_element_pairs(&e);
	}
	_optimize();
}

OCTREE_TEMPLATE
void OCTREE_CLASS::set_pairable(OctreeElementID p_id, bool p_pairable, uint32_t p_pair_type, uint32_t p_pair_mask) {
	_changed();
	typename Map<OctreeElementID, Element, Comparator<OctreeElementID>, AL>::Element *E = element_table.find(p_id);
	ERR_FAIL_COND(!E);
	Element &e = E->value();
	if (p_pairable == e.pairable && e.pair_type == p_pair_type && e.pair_mask == p_pair_mask) {
		return;
	}

	bool has_surf = !e.aabb.has_no_surface();
	if (has_surf) {
		_remove_element(&e);
	}
	e.pairable = p_pairable;
	e.pair_type = p_pair_type;
	e.pair_mask = p_pair_mask;
	e.common_parent = nullptr;
	if (has_surf) {
		insertion_refused = false;
		_ensure_valid_root(e.aabb);
		if (!insertion_refused) {
			_insert_element(&e, root);
		}
		if (unlikely(insertion_refused)) {
			// Its old place is gone already: outside the tree it holds no
			// octant and no pair, and its next move puts it back.
			_undo_refused_insertion(&e);
			e.aabb = AABB();
			ERR_FAIL_MSG("Out of memory reinserting an octree element; it is out of the tree until it is moved.");
		}
		if (use_pairs) {
			check_element_pairs(&e);
		}
	}
}

OCTREE_TEMPLATE
void OCTREE_CLASS::erase(OctreeElementID p_id) {
	_changed();
	typename Map<OctreeElementID, Element, Comparator<OctreeElementID>, AL>::Element *E = element_table.find(p_id);
	ERR_FAIL_COND(!E);
	if (!E->value().aabb.has_no_surface()) {
		_remove_element(&E->value());
	}
	element_table.erase(E);
	_optimize();
}

OCTREE_TEMPLATE
void OCTREE_CLASS::offer_refused_pairs(OctreeElementID p_id) {
	typename Map<OctreeElementID, Element, Comparator<OctreeElementID>, AL>::Element *E = element_table.find(p_id);
	ERR_FAIL_COND(!E);
	if (!pair_callback) {
		return;
	}
	// The callback must not call back into the tree, so the list holds still.
	const LocalVector<PairData *> &pairs = E->value().pairs;
	for (uint32_t i = 0; i < pairs.size(); i++) {
		PairData *pair = pairs[i];
		if (!pair->intersecting || pair->callback_data) {
			continue;
		}
		Element *a = pair->first;
		Element *b = pair->second;
		pair->callback_data = pair_callback(pair_callback_userdata, a->id, a->object, a->subindex, b->id, b->object, b->subindex);
	}
}

OCTREE_TEMPLATE
bool OCTREE_CLASS::is_pairable(OctreeElementID p_id) const {
	const typename Map<OctreeElementID, Element, Comparator<OctreeElementID>, AL>::Element *E = element_table.find(p_id);
	ERR_FAIL_COND_V(!E, false);
	return E->value().pairable;
}

OCTREE_TEMPLATE
T *OCTREE_CLASS::get(OctreeElementID p_id) const {
	const typename Map<OctreeElementID, Element, Comparator<OctreeElementID>, AL>::Element *E = element_table.find(p_id);
	ERR_FAIL_COND_V(!E, NULL);
	return E->value().object;
}

OCTREE_TEMPLATE
int OCTREE_CLASS::get_subindex(OctreeElementID p_id) const {
	const typename Map<OctreeElementID, Element, Comparator<OctreeElementID>, AL>::Element *E = element_table.find(p_id);
	ERR_FAIL_COND_V(!E, -1);
	return E->value().subindex;
}

/* Queries */

OCTREE_TEMPLATE
void OCTREE_CLASS::_refresh_caches(Octant *p_octant) {
	if constexpr (use_cache) {
		typename OctreeOctantCaches<Element, true>::OctantCache *caches[2] = { &p_octant->pairable_cache, &p_octant->element_cache };
		const ElementList *lists[2] = { &p_octant->pairable_list, &p_octant->element_list };
		for (int i = 0; i < 2; i++) {
			caches[i]->aabbs.clear(); // capacity stays
			caches[i]->elements.clear();
			for (const typename ElementList::Element *E = lists[i]->front(); E; E = E->next()) {
				caches[i]->aabbs.push_back(E->get()->aabb);
				caches[i]->elements.push_back(E->get());
			}
		}
		p_octant->cache_dirty = false;
	}
}

// Reports an element that passed the geometric test, unless this query met
// it already or the mask leaves it out; false once the results are full.
OCTREE_TEMPLATE
template <class Q>
bool OCTREE_CLASS::_record(Element *p_element, CullState<Q> &p_state) {
	if (p_element->visit_pass == current_pass || (use_pairs && !(p_element->pair_type & p_state.mask))) {
		return true;
	}
	p_element->visit_pass = current_pass;
	if (p_state.count >= p_state.result_max) {
		return false;
	}
	p_state.results[p_state.count] = p_element->object;
	if (p_state.subindex_results) {
		p_state.subindex_results[p_state.count] = p_element->subindex;
	}
	p_state.count++;
	return true;
}

OCTREE_TEMPLATE
template <class Q>
bool OCTREE_CLASS::_cull_list(const ElementList &p_list, CullState<Q> &p_state) {
	for (const typename ElementList::Element *E = p_list.front(); E; E = E->next()) {
		Element *e = E->get();
		if (e->visit_pass == current_pass || !p_state.query.test(e->aabb)) {
			continue;
		}
		if (!_record(e, p_state)) {
			return false;
		}
	}
	return true;
}

OCTREE_TEMPLATE
template <class Q, class C>
bool OCTREE_CLASS::_cull_cache(const C &p_cache, CullState<Q> &p_state) {
	const AABB *aabbs = p_cache.aabbs.ptr();
	Element *const *elements = p_cache.elements.ptr();
	uint32_t size = p_cache.aabbs.size();
	for (uint32_t i = 0; i < size; i++) {
		if (p_state.query.test(aabbs[i]) && !_record(elements[i], p_state)) {
			return false;
		}
	}
	return true;
}

OCTREE_TEMPLATE
template <class Q>
void OCTREE_CLASS::_cull(Octant *p_octant, CullState<Q> &p_state) {
	if (p_state.count >= p_state.result_max) {
		return;
	}
	if constexpr (use_cache) {
		if (p_octant->cache_dirty) { // also when the lists emptied: the caches still name their old elements
			_refresh_caches(p_octant);
		}
		if (!_cull_cache(p_octant->element_cache, p_state) || !_cull_cache(p_octant->pairable_cache, p_state)) {
			return;
		}
	} else {
		if (!_cull_list(p_octant->element_list, p_state) || !_cull_list(p_octant->pairable_list, p_state)) {
			return;
		}
	}
	for (int i = 0; i < 8; i++) {
		Octant *child = p_octant->children[i];
		if (child && p_state.query.test(child->aabb)) {
			_cull(child, p_state);
		}
	}
}

OCTREE_TEMPLATE
template <class Q>
int OCTREE_CLASS::_cull_from_root(const Q &p_query, T **p_results, int p_result_max, int *p_subindex_results, uint32_t p_mask) {
	if (!root) {
		return 0;
	}
	current_pass++;
	CullState<Q> state{ p_query, p_results, p_subindex_results, p_result_max, p_mask };
	_cull(root, state);
	return state.count;
}

// The geometric tests of the queries.
struct OctreeBoxQuery {
	AABB aabb;
	bool test(const AABB &p_box) const { return p_box.intersects_inclusive(aabb); }
};
struct OctreeSegmentQuery {
	Vector3 from, to;
	bool test(const AABB &p_box) const { return p_box.intersects_segment(from, to); }
};
struct OctreePointQuery {
	Vector3 point;
	bool test(const AABB &p_box) const { return p_box.has_point(point); }
};

OCTREE_TEMPLATE
int OCTREE_CLASS::cull_aabb(const AABB &p_aabb, T **p_result_array, int p_result_max, int *p_subindex_array, uint32_t p_mask) {
	return _cull_from_root(OctreeBoxQuery{ p_aabb }, p_result_array, p_result_max, p_subindex_array, p_mask);
}

OCTREE_TEMPLATE
int OCTREE_CLASS::cull_segment(const Vector3 &p_from, const Vector3 &p_to, T **p_result_array, int p_result_max, int *p_subindex_array, uint32_t p_mask) {
	return _cull_from_root(OctreeSegmentQuery{ p_from, p_to }, p_result_array, p_result_max, p_subindex_array, p_mask);
}

OCTREE_TEMPLATE
int OCTREE_CLASS::cull_point(const Vector3 &p_point, T **p_result_array, int p_result_max, int *p_subindex_array, uint32_t p_mask) {
	return _cull_from_root(OctreePointQuery{ p_point }, p_result_array, p_result_max, p_subindex_array, p_mask);
}

// The per-axis extent of the volume's corners: every point where three
// planes with independent normals meet and that no other plane has more
// than 0.00001 below it. Returns the number of such points.
OCTREE_TEMPLATE
int OCTREE_CLASS::_convex_point_bounds(const Plane *p_planes, int p_count, Vector3 &r_min, Vector3 &r_max) {
	int found = 0;
	for (int i = p_count - 1; i >= 0; i--) {
		for (int j = i - 1; j >= 0; j--) {
			for (int k = j - 1; k >= 0; k--) {
				Vector3 point;
				if (!p_planes[i].intersect_3(p_planes[j], p_planes[k], &point)) {
					continue;
				}
				bool outside = false;
				for (int m = 0; m < p_count && !outside; m++) {
					outside = m != i && m != j && m != k && p_planes[m].distance_to(point) > CMP_EPSILON;
				}
				if (outside) {
					continue;
				}
				for (int a = 0; a < 3; a++) {
					// A NaN coordinate sticks, so that axis never rejects a box.
					bool nan = point[a] != point[a];
					if (found == 0 || nan || point[a] < r_min[a]) {
						r_min[a] = point[a];
					}
					if (found == 0 || nan || point[a] > r_max[a]) {
						r_max[a] = point[a];
					}
				}
				found++;
			}
		}
	}
	return found;
}

// Whether a box meets the volume (touching counts): no plane has the whole
// box above it, and on no axis do all corners of the volume lie beyond the box.
OCTREE_TEMPLATE
QV_FORCE_INLINE bool OCTREE_CLASS::_convex_meets_box(const _CullConvexData &p_data, const AABB &p_box) {
	Vector3 half = p_box.size * 0.5;
	Vector3 center = p_box.position + half;
	for (int i = 0; i < p_data.plane_count; i++) {
		const Vector3 &n = p_data.planes[i].normal;
		Vector3 lowest(n.x > 0 ? -half.x : half.x, n.y > 0 ? -half.y : half.y, n.z > 0 ? -half.z : half.z);
		if (p_data.planes[i].is_point_over(center + lowest)) {
			return false;
		}
	}
	for (int a = 0; a < 3; a++) {
		if (p_data.points_min[a] > center[a] + half[a] || p_data.points_max[a] < center[a] - half[a]) {
			return false;
		}
	}
	return true;
}

OCTREE_TEMPLATE
int OCTREE_CLASS::cull_convex(const Vector<Plane> &p_convex, T **p_result_array, int p_result_max, uint32_t p_mask) {
	if (!root || p_convex.size() == 0) {
		return 0;
	}
	_CullConvexData cdata;
	cdata.planes = p_convex.ptr();
	cdata.plane_count = p_convex.size();
	cdata.point_count = _convex_point_bounds(cdata.planes, cdata.plane_count, cdata.points_min, cdata.points_max);
	if (cdata.point_count == 0) {
		return 0;
	}

	if (cdata.plane_count >= CONVEX_AXIS_BIT) {
		return _cull_from_root(_ConvexQuery{ cdata }, p_result_array, p_result_max, nullptr, p_mask);
	}
	for (int i = 0; i < cdata.plane_count; i++) {
		const Plane &p = cdata.planes[i];
		cdata.margin_base[i] = 1e-4f * Math::abs(p.d);
		cdata.margin_per_reach[i] = 1e-4f * (Math::abs(p.normal.x) + Math::abs(p.normal.y) + Math::abs(p.normal.z));
	}
	if (flat_stale && ++convex_culls_since_change >= FLAT_AFTER_CULLS) {
		_build_flat();
	}
	current_pass++;
	CullState<_ConvexQuery> state{ _ConvexQuery{ cdata }, p_result_array, nullptr, p_result_max, p_mask };
	const uint64_t open = (((uint64_t)1 << cdata.plane_count) - 1) | ((uint64_t)7 << CONVEX_AXIS_BIT);
	if (flat_stale) {
		_cull_convex(root, open, state);
	} else {
		_cull_convex_flat(0, open, state);
	}
	return state.count;
}

OCTREE_TEMPLATE
void OCTREE_CLASS::_build_flat() {
	flat_nodes.clear();
	flat_entries.clear();
	flat_elements.clear();
	for (typename Map<OctreeElementID, Element, Comparator<OctreeElementID>, AL>::Element *E = element_table.front(); E; E = E->next()) {
		Element &e = E->value();
		e.flat_slot = flat_elements.size();
		flat_elements.push_back(FlatElement{ e.object, e.pair_type, 0 });
	}
	_flatten(root);
	flat_nodes.push_back(FlatNode{ AABB(), 0, flat_entries.size(), flat_entries.size(), 0 });
	flat_stale = false;
}

OCTREE_TEMPLATE
void OCTREE_CLASS::_flatten(Octant *p_octant) {
	const uint32_t node = flat_nodes.size();
	const AABB &cube = p_octant->aabb;
	flat_nodes.push_back(FlatNode{ cube, 0, flat_entries.size(), 0, _cube_reach(cube) });
	// The walk's order: the plain list, then the pairable one (the caches mirror them).
	const ElementList *lists[2] = { &p_octant->element_list, &p_octant->pairable_list };
	for (int l = 0; l < 2; l++) {
		for (const typename ElementList::Element *E = lists[l]->front(); E; E = E->next()) {
			Element *e = E->get();
			bool near = e->aabb.intersects_inclusive(cube);
			for (int a = 0; a < 3 && near; a++) {
				near = e->aabb.position[a] >= cube.position[a] - cube.size[a] && e->aabb.position[a] + e->aabb.size[a] <= cube.position[a] + 2 * cube.size[a];
			}
			flat_entries.push_back(FlatEntry{ e->aabb, e->flat_slot, near });
		}
	}
	flat_nodes[node].own_end = flat_entries.size();
	for (int i = 0; i < 8; i++) {
		if (p_octant->children[i]) {
			_flatten(p_octant->children[i]);
		}
	}
	flat_nodes[node].end = flat_nodes.size();
}

// Entries of a subtree whose cube closed every test take no test when near.
OCTREE_TEMPLATE
bool OCTREE_CLASS::_cull_convex_flat_entries(uint32_t p_from, uint32_t p_to, bool p_closed, CullState<_ConvexQuery> &p_state) {
	const FlatEntry *entries = flat_entries.ptr();
	FlatElement *elements = flat_elements.ptr();
	for (uint32_t i = p_from; i < p_to; i++) {
		const FlatEntry &entry = entries[i];
		FlatElement &e = elements[entry.slot];
		// As _record, on the packed copy.
		if (e.visit_pass == current_pass || (use_pairs && !(e.pair_type & p_state.mask))) {
			continue;
		}
		if (!(p_closed && entry.near) && !p_state.query.test(entry.aabb)) {
			continue;
		}
		e.visit_pass = current_pass;
		if (p_state.count >= p_state.result_max) {
			return false;
		}
		p_state.results[p_state.count++] = e.object;
	}
	return true;
}

OCTREE_TEMPLATE
bool OCTREE_CLASS::_cull_convex_flat(uint32_t p_node, uint64_t p_open, CullState<_ConvexQuery> &p_state) {
	if (p_state.count >= p_state.result_max) {
		return false;
	}
	const FlatNode *nodes = flat_nodes.ptr();
	if (!_cull_convex_flat_entries(nodes[p_node].first_entry, nodes[p_node].own_end, false, p_state)) {
		return false;
	}
	for (uint32_t child = p_node + 1; child < nodes[p_node].end; child = nodes[child].end) {
		uint64_t open = p_open;
		if (open && !_convex_cube_passes(p_state.query.data, nodes[child].cube, nodes[child].reach, open)) {
			continue;
		}
		if (open == 0) {
			// The whole subtree, in the walk's order, without cube tests.
			if (!_cull_convex_flat_entries(nodes[child].first_entry, nodes[nodes[child].end].first_entry, true, p_state)) {
				return false;
			}
		} else if (!_cull_convex_flat(child, open, p_state)) {
			return false;
		}
	}
	return true;
}

// The cube test of _convex_meets_box on the open tests only, closing those
// the cube passes with a margin far above the rounding of any cube within
// it: every cube below then passes them too, so closing them cannot change
// what the walk prunes. Elements keep the whole test, so the walk reports
// what the plain walk reports, in the same order.
OCTREE_TEMPLATE
QV_FORCE_INLINE bool OCTREE_CLASS::_convex_cube_passes(const _CullConvexData &p_data, const AABB &p_cube, real_t p_reach, uint64_t &r_open) {
	const Vector3 half = p_cube.size * 0.5;
	const Vector3 center = p_cube.position + half;
	const real_t reach = p_reach;
	for (int i = 0; i < p_data.plane_count; i++) {
		if (!(r_open & ((uint64_t)1 << i))) {
			continue;
		}
		const Plane &p = p_data.planes[i];
		const Vector3 &n = p.normal;
		const Vector3 lowest(n.x > 0 ? -half.x : half.x, n.y > 0 ? -half.y : half.y, n.z > 0 ? -half.z : half.z);
		if (p.is_point_over(center + lowest)) {
			return false;
		}
		const real_t margin = p_data.margin_base[i] + p_data.margin_per_reach[i] * reach;
		if (n.dot(center - lowest) <= p.d - margin) {
			r_open &= ~((uint64_t)1 << i);
		}
	}
	for (int a = 0; a < 3; a++) {
		if (!(r_open & ((uint64_t)1 << (CONVEX_AXIS_BIT + a)))) {
			continue;
		}
		if (p_data.points_min[a] > center[a] + half[a] || p_data.points_max[a] < center[a] - half[a]) {
			return false;
		}
		// NaN bounds never close: their comparisons are false.
		const real_t margin = 1e-4f * (reach + Math::abs(p_data.points_min[a]) + Math::abs(p_data.points_max[a]));
		if (p_cube.position[a] >= p_data.points_min[a] + margin && p_cube.position[a] + p_cube.size[a] <= p_data.points_max[a] - margin) {
			r_open &= ~((uint64_t)1 << (CONVEX_AXIS_BIT + a));
		}
	}
	return true;
}

OCTREE_TEMPLATE
void OCTREE_CLASS::_cull_convex(Octant *p_octant, uint64_t p_open, CullState<_ConvexQuery> &p_state) {
	if (p_state.count >= p_state.result_max) {
		return;
	}
	if constexpr (use_cache) {
		if (p_octant->cache_dirty) {
			_refresh_caches(p_octant);
		}
		if (!_cull_cache(p_octant->element_cache, p_state) || !_cull_cache(p_octant->pairable_cache, p_state)) {
			return;
		}
	} else {
		if (!_cull_list(p_octant->element_list, p_state) || !_cull_list(p_octant->pairable_list, p_state)) {
			return;
		}
	}
	for (int i = 0; i < 8; i++) {
		Octant *child = p_octant->children[i];
		if (!child) {
			continue;
		}
		uint64_t open = p_open;
		if (open && !_convex_cube_passes(p_state.query.data, child->aabb, _cube_reach(child->aabb), open)) {
			continue;
		}
		_cull_convex(child, open, p_state);
	}
}

/* Settings and life */

OCTREE_TEMPLATE
void OCTREE_CLASS::set_pair_callback(PairCallback p_callback, void *p_userdata) {
	pair_callback = p_callback;
	pair_callback_userdata = p_userdata;
}

OCTREE_TEMPLATE
void OCTREE_CLASS::set_unpair_callback(UnpairCallback p_callback, void *p_userdata) {
	unpair_callback = p_callback;
	unpair_callback_userdata = p_userdata;
}

OCTREE_TEMPLATE
void OCTREE_CLASS::set_split_balance(real_t p_balance) {
	real_t c = p_balance;
	if (!(c > 0)) { // NaN included
		c = 0;
	} else if (c > 1) {
		c = 1;
	}
	split_threshold = (int)(c * c * c * c * 8096);
}

OCTREE_TEMPLATE
OCTREE_CLASS::OctreeDefinition(real_t p_unit_size) {
	// A zero, negative or endless edge would never grow to enclose a box.
	ERR_FAIL_COND(!(p_unit_size > 0) || !std::isfinite(p_unit_size));
	unit_size = p_unit_size;
}

OCTREE_TEMPLATE
OCTREE_CLASS::~OctreeDefinition() {
	_remove_tree(root); // no callbacks
	root = nullptr;
}

#undef OCTREE_TEMPLATE
#undef OCTREE_CLASS

#endif // QV_OCTREE_H
