#include "servers/physics_2d/broad_phase_2d_hash_grid.h"

#include "servers/physics_2d/collision_object_2d_sw.h"

#include <algorithm>
#include <cmath>

#include "core/base/error_macros.h"
#include "core/math/math_funcs.h"

// Cell coordinates are saturated here, where converting a floored float to
// int would overflow.
static const float max_cell_coord = float(1 << 30);
// A rectangle cull over more cells than this (and than a few per element)
// sorts the elements into the order the cell walk would find them in.
static const int64_t many_cells = 4096;
// A segment that crosses more cells than this is not walked: the walk's
// float border distances stop growing far out (the step is lost to
// rounding), so it would step one axis forever.
static const int64_t max_walk_cells = int64_t(1) << 20;
// Beyond this a bucket table would cost more memory than any grid can fill.
static const uint32_t max_hash_table_size = 1 << 20;

// Bucket counts: primes each about twice the one before, far from powers
// of two.
static const uint32_t hash_table_primes[] = {
	5, 13, 23, 47, 97, 193, 389, 769, 1543, 3079, 6151, 12289, 24593, 49157, 98317, 196613, 393241, 786433, 1572869, 3145739, 6291469,
	12582917, 25165843, 50331653, 100663319, 201326611, 402653189, 805306457, 1610612741
};

uint32_t BroadPhase2DHashGrid::bucket_count_for(uint32_t p_value) {
	for (uint32_t prime : hash_table_primes) {
		if (prime > p_value) {
			return prime;
		}
	}
	return hash_table_primes[sizeof(hash_table_primes) / sizeof(hash_table_primes[0]) - 1];
}

uint32_t BroadPhase2DHashGrid::hash_cell_key(uint64_t p_key) {
	uint64_t k = p_key;
	k = (k << 18) - k - 1;
	k = k ^ (k >> 31);
	k = k * 21;
	k = k ^ (k >> 11);
	k = k * 65;
	return uint32_t(k ^ (k >> 22));
}

BroadPhase2DHashGrid::BroadPhase2DHashGrid(int p_cell_size, int p_large_object_cells, int p_hash_table_size) {
	cell_size = p_cell_size >= 1 ? p_cell_size : 128; // the cell arithmetic divides by it
	large_object_threshold = p_large_object_cells;
	bucket_count = bucket_count_for(uint32_t(CLAMP(p_hash_table_size, 0, int(max_hash_table_size))));
	buckets = memnew_arr(CellBin *, bucket_count);
	for (uint32_t i = 0; i < bucket_count; i++) {
		buckets[i] = nullptr;
	}
}

BroadPhase2DHashGrid::~BroadPhase2DHashGrid() {
	for (uint32_t i = 0; i < bucket_count; i++) {
		while (buckets[i]) {
			CellBin *bin = buckets[i];
			buckets[i] = bin->next;
			memdelete(bin);
		}
	}
	while (free_bins) {
		CellBin *bin = free_bins;
		free_bins = bin->next;
		memdelete(bin);
	}
	memdelete_arr(buckets);
	// Each record is listed by both partners: freed from the lower id's side.
	for (uint32_t i = 0; i < all_elements.size(); i++) {
		Element *e = all_elements[i];
		for (uint32_t j = 0; j < e->partners.size(); j++) {
			if (e->partners[j].element->id > e->id) {
				memdelete(e->partners[j].pd);
			}
		}
	}
	for (uint32_t i = 0; i < all_elements.size(); i++) {
		memdelete(all_elements[i]);
	}
	for (uint32_t i = 0; i < free_pairs.size(); i++) {
		memdelete(free_pairs[i]);
	}
}

// The factor lets a rectangle slightly above the threshold in cells, as
// its edges straddle cell borders, still count as small.
bool BroadPhase2DHashGrid::is_large(const Rect2 &p_aabb) const {
	const float cell = float(cell_size);
	const float factor = 1.01239812f;
	return (p_aabb.size.x / cell * factor) * (p_aabb.size.y / cell * factor) > float(large_object_threshold);
}

static inline bool _is_zero(const Rect2 &p_rect) {
	return p_rect.position.x == 0 && p_rect.position.y == 0 && p_rect.size.x == 0 && p_rect.size.y == 0;
}

// Strict: rectangles that only touch do not overlap.
static inline bool _overlap(const Rect2 &p_a, const Rect2 &p_b) {
	return p_a.position.x < p_b.position.x + p_b.size.x && p_b.position.x < p_a.position.x + p_a.size.x &&
			p_a.position.y < p_b.position.y + p_b.size.y && p_b.position.y < p_a.position.y + p_a.size.y;
}

// Where an id is or would be in all_elements.
uint32_t BroadPhase2DHashGrid::_find_index(ID p_id) const {
	uint32_t low = 0, high = all_elements.size();
	while (low < high) {
		const uint32_t mid = (low + high) / 2;
		if (all_elements[mid]->id < p_id) {
			low = mid + 1;
		} else {
			high = mid;
		}
	}
	return low;
}

BroadPhase2DHashGrid::Element *BroadPhase2DHashGrid::_find(ID p_id) const {
	const uint32_t at = _find_index(p_id);
	return at < all_elements.size() && all_elements[at]->id == p_id ? all_elements[at] : nullptr;
}

// Where the element is in an id-ordered list, or -1 - where it would go.
int BroadPhase2DHashGrid::_find_rc(const LocalVector<RC> &p_list, const Element *p_elem) {
	uint32_t low = 0, high = p_list.size();
	while (low < high) {
		const uint32_t mid = (low + high) / 2;
		if (p_list[mid].element->id < p_elem->id) {
			low = mid + 1;
		} else {
			high = mid;
		}
	}
	return low < p_list.size() && p_list[low].element == p_elem ? int(low) : -1 - int(low);
}

uint32_t BroadPhase2DHashGrid::_add_rc(LocalVector<RC> &p_list, Element *p_elem) {
	const int at = _find_rc(p_list, p_elem);
	if (at >= 0) {
		return ++p_list[at].count;
	}
	p_list.insert(uint32_t(-1 - at), { p_elem, 1 });
	return 1;
}

// The count left; an element not in the list counts as 0 left.
uint32_t BroadPhase2DHashGrid::_remove_rc(LocalVector<RC> &p_list, Element *p_elem) {
	const int at = _find_rc(p_list, p_elem);
	if (at < 0) {
		return 0;
	}
	const uint32_t left = --p_list[at].count;
	if (left == 0) {
		p_list.remove(uint32_t(at));
	}
	return left;
}

int BroadPhase2DHashGrid::_find_partner(const Element *p_elem, const Element *p_with) {
	const LocalVector<Partner> &list = p_elem->partners;
	uint32_t low = 0, high = list.size();
	while (low < high) {
		const uint32_t mid = (low + high) / 2;
		if (list[mid].element->id < p_with->id) {
			low = mid + 1;
		} else {
			high = mid;
		}
	}
	return low < list.size() && list[low].element == p_with ? int(low) : -1 - int(low);
}

int BroadPhase2DHashGrid::_cell(real_t p_coord) const {
	const float c = Math::floor(float(p_coord) / float(cell_size));
	if (!(c > -max_cell_coord)) { // also NaN
		return -int(max_cell_coord);
	}
	if (c > max_cell_coord) {
		return int(max_cell_coord);
	}
	return int(c);
}

void BroadPhase2DHashGrid::_cells(const Rect2 &p_rect, int &r_from_x, int &r_from_y, int &r_to_x, int &r_to_y) const {
	r_from_x = _cell(p_rect.position.x);
	r_from_y = _cell(p_rect.position.y);
	r_to_x = _cell(p_rect.position.x + p_rect.size.x);
	r_to_y = _cell(p_rect.position.y + p_rect.size.y);
}

BroadPhase2DHashGrid::CellBin *BroadPhase2DHashGrid::_find_bin(uint64_t p_key) const {
	for (CellBin *bin = buckets[hash_cell_key(p_key) % bucket_count]; bin; bin = bin->next) {
		if (bin->key == p_key) {
			return bin;
		}
	}
	return nullptr;
}

BroadPhase2DHashGrid::CellBin *BroadPhase2DHashGrid::_get_bin(uint64_t p_key) {
	CellBin *bin = _find_bin(p_key);
	if (bin) {
		return bin;
	}
	if (free_bins) {
		bin = free_bins;
		free_bins = bin->next;
	} else {
		bin = memnew(CellBin);
	}
	bin->key = p_key;
	CellBin *&head = buckets[hash_cell_key(p_key) % bucket_count];
	bin->next = head;
	head = bin;
	return bin;
}

int BroadPhase2DHashGrid::get_bin_count() const {
	int count = 0;
	for (uint32_t i = 0; i < bucket_count; i++) {
		for (const CellBin *bin = buckets[i]; bin; bin = bin->next) {
			count++;
		}
	}
	return count;
}

int BroadPhase2DHashGrid::get_pair_record_count() const {
	int count = 0;
	for (uint32_t i = 0; i < all_elements.size(); i++) {
		count += all_elements[i]->partners.size();
	}
	return count / 2;
}

void BroadPhase2DHashGrid::_pair_attempt(Element *p_elem, Element *p_with) {
	ERR_FAIL_COND(p_elem->_static && p_with->_static);
	const int at = _find_partner(p_elem, p_with);
	if (at >= 0) {
		p_elem->partners[at].pd->ref_count++;
		return;
	}
	PairData *pd;
	if (free_pairs.size()) {
		pd = free_pairs[free_pairs.size() - 1];
		free_pairs.resize(free_pairs.size() - 1);
		*pd = PairData();
	} else {
		pd = memnew(PairData);
	}
	pd->ref_count = 1;
	p_elem->partners.insert(uint32_t(-1 - at), { p_with, pd });
	const int other = _find_partner(p_with, p_elem);
	p_with->partners.insert(uint32_t(-1 - other), { p_elem, pd });
}

// True when the record went away.
bool BroadPhase2DHashGrid::_unpair_attempt(Element *p_elem, Element *p_with) {
	const int at = _find_partner(p_elem, p_with);
	const Partner *E = at >= 0 ? &p_elem->partners[at] : nullptr;
	ERR_FAIL_COND_V(!E, false);
	PairData *pd = E->pd;
	if (--pd->ref_count > 0) {
		return false;
	}
	// The unpair callback only deletes the space's pair object; it never
	// reaches back into the grid, so both lists hold still through it.
	if (pd->overlapping && unpair_callback) {
		unpair_callback(p_elem->owner, p_elem->subindex, p_with->owner, p_with->subindex, pd->user_data, unpair_userdata);
	}
	p_elem->partners.remove(uint32_t(at));
	const int other = _find_partner(p_with, p_elem);
	if (other >= 0) {
		p_with->partners.remove(uint32_t(other));
	}
	free_pairs.push_back(pd);
	return true;
}

// The records an element still holds when it goes: made by a large
// element's entry while this one was out of the grid, or counted by both
// elements' entries. None may outlive the element.
void BroadPhase2DHashGrid::_release_pairs(Element *p_elem) {
	while (p_elem->partners.size()) {
		Element *with = p_elem->partners[0].element;
		p_elem->partners[0].pd->ref_count = 1;
		_unpair_attempt(p_elem, with);
	}
}

void BroadPhase2DHashGrid::_enter_grid(Element *p_elem, const Rect2 &p_rect, bool p_static) {
	if (is_large(p_rect)) {
		for (uint32_t i = 0; i < all_elements.size(); i++) {
			Element *E = all_elements[i];
			if (E == p_elem || E->owner == p_elem->owner || (E->_static && p_static)) {
				continue;
			}
			_pair_attempt(p_elem, E);
		}
		_add_rc(large_set, p_elem);
		return;
	}
	int from_x, from_y, to_x, to_y;
	_cells(p_rect, from_x, from_y, to_x, to_y);
	for (int x = from_x; x <= to_x; x++) {
		for (int y = from_y; y <= to_y; y++) {
			CellBin *pb = _get_bin(cell_key(x, y));
			if (p_static) {
				if (_add_rc(pb->static_elements, p_elem) == 1) {
					for (uint32_t i = 0; i < pb->dynamic_elements.size(); i++) {
						Element *D = pb->dynamic_elements[i].element;
						if (D->owner != p_elem->owner) {
							_pair_attempt(p_elem, D);
						}
					}
				}
			} else {
				if (_add_rc(pb->dynamic_elements, p_elem) == 1) {
					for (uint32_t i = 0; i < pb->dynamic_elements.size(); i++) {
						Element *D = pb->dynamic_elements[i].element;
						if (D->owner != p_elem->owner) {
							_pair_attempt(p_elem, D);
						}
					}
					for (uint32_t i = 0; i < pb->static_elements.size(); i++) {
						Element *S = pb->static_elements[i].element;
						if (S->owner != p_elem->owner) {
							_pair_attempt(p_elem, S);
						}
					}
				}
			}
		}
	}
	for (uint32_t i = 0; i < large_set.size(); i++) {
		Element *L = large_set[i].element;
		if (L == p_elem || L->owner == p_elem->owner || (L->_static && p_static)) {
			continue;
		}
		_pair_attempt(L, p_elem);
	}
}

void BroadPhase2DHashGrid::_exit_grid(Element *p_elem, const Rect2 &p_rect, bool p_static) {
	if (is_large(p_rect)) {
		// Every record the element holds, whichever relation made it.
		uint32_t i = 0;
		while (i < p_elem->partners.size()) {
			if (!_unpair_attempt(p_elem, p_elem->partners[i].element)) {
				i++;
			}
		}
		_remove_rc(large_set, p_elem);
		return;
	}
	int from_x, from_y, to_x, to_y;
	_cells(p_rect, from_x, from_y, to_x, to_y);
	for (int x = from_x; x <= to_x; x++) {
		for (int y = from_y; y <= to_y; y++) {
			CellBin *pb = _find_bin(cell_key(x, y));
			ERR_CONTINUE(!pb);
			if (p_static) {
				if (_remove_rc(pb->static_elements, p_elem) == 0) {
					for (uint32_t i = 0; i < pb->dynamic_elements.size(); i++) {
						Element *D = pb->dynamic_elements[i].element;
						if (D->owner != p_elem->owner) {
							_unpair_attempt(p_elem, D);
						}
					}
				}
			} else {
				if (_remove_rc(pb->dynamic_elements, p_elem) == 0) {
					for (uint32_t i = 0; i < pb->dynamic_elements.size(); i++) {
						Element *D = pb->dynamic_elements[i].element;
						if (D->owner != p_elem->owner) {
							_unpair_attempt(p_elem, D);
						}
					}
					for (uint32_t i = 0; i < pb->static_elements.size(); i++) {
						Element *S = pb->static_elements[i].element;
						if (S->owner != p_elem->owner) {
							_unpair_attempt(p_elem, S);
						}
					}
				}
			}
			if (pb->dynamic_elements.size() == 0 && pb->static_elements.size() == 0) {
				// Unlinked from its chain and kept for the next occupied cell.
				CellBin **link = &buckets[hash_cell_key(pb->key) % bucket_count];
				while (*link && *link != pb) {
					link = &(*link)->next;
				}
				CellBin *px = *link;
				ERR_CONTINUE(!px);
				*link = px->next;
				px->next = free_bins;
				free_bins = px;
			}
		}
	}
	for (uint32_t i = 0; i < large_set.size(); i++) {
		Element *L = large_set[i].element;
		if (L == p_elem || L->owner == p_elem->owner || (L->_static && p_static)) {
			continue;
		}
		_unpair_attempt(p_elem, L);
	}
}

void BroadPhase2DHashGrid::_check_motion(Element *p_elem) {
	// The callbacks create and delete the space's pair objects only; the
	// partner list holds still through them.
	for (uint32_t i = 0; i < p_elem->partners.size(); i++) {
		Element *P = p_elem->partners[i].element;
		PairData *pd = p_elem->partners[i].pd;
		if (_overlap(p_elem->aabb, P->aabb)) {
			const bool logical = p_elem->owner->test_collision_mask(P->owner);
			if (!pd->overlapping || (logical && !pd->user_data)) {
				if (pair_callback) {
					pd->user_data = pair_callback(p_elem->owner, p_elem->subindex, P->owner, P->subindex, pair_userdata);
				}
			} else if (!logical && pd->user_data && unpair_callback) {
				unpair_callback(p_elem->owner, p_elem->subindex, P->owner, P->subindex, pd->user_data, unpair_userdata);
				pd->user_data = nullptr;
			}
			pd->overlapping = true;
		} else if (pd->overlapping) {
			if (unpair_callback) {
				unpair_callback(p_elem->owner, p_elem->subindex, P->owner, P->subindex, pd->user_data, unpair_userdata);
			}
			pd->overlapping = false;
		}
	}
}

BroadPhase2DHashGrid::ID BroadPhase2DHashGrid::create(CollisionObject2DSW *p_object, int p_subindex) {
	Element *e = memnew(Element);
	e->id = ++last_id;
	e->owner = p_object;
	e->subindex = p_subindex;
	all_elements.push_back(e); // ids only grow: the list stays in id order
	return e->id;
}

void BroadPhase2DHashGrid::move(ID p_id, const Rect2 &p_aabb) {
	Element *E = _find(p_id);
	ERR_FAIL_COND(!E);
	if (p_aabb != E->aabb) {
		// Entered before left: cells of both rectangles keep their pairs.
		if (!_is_zero(p_aabb)) {
			_enter_grid(E, p_aabb, E->_static);
		}
		if (!_is_zero(E->aabb)) {
			_exit_grid(E, E->aabb, E->_static);
		}
		E->aabb = p_aabb;
	}
	_check_motion(E);
}

void BroadPhase2DHashGrid::set_static(ID p_id, bool p_static) {
	Element *E = _find(p_id);
	ERR_FAIL_COND(!E);
	if (E->_static == p_static) {
		return;
	}
	// Its pairs are torn down and built again under the new flag, so a pair
	// object that depends on it (an area's monitorability) is made anew.
	const bool in_grid = !_is_zero(E->aabb);
	if (in_grid) {
		_exit_grid(E, E->aabb, E->_static);
	}
	E->_static = p_static;
	if (in_grid) {
		_enter_grid(E, E->aabb, E->_static);
		_check_motion(E);
	}
}

void BroadPhase2DHashGrid::remove(ID p_id) {
	Element *E = _find(p_id);
	ERR_FAIL_COND(!E);
	if (!_is_zero(E->aabb)) {
		_exit_grid(E, E->aabb, E->_static);
	}
	_release_pairs(E);
	all_elements.remove(_find_index(p_id));
	memdelete(E);
}

CollisionObject2DSW *BroadPhase2DHashGrid::get_object(ID p_id) const {
	const Element *E = _find(p_id);
	// NULL, so the report reads "Returned: __null".
	ERR_FAIL_COND_V(!E, NULL);
	return E->owner;
}

bool BroadPhase2DHashGrid::is_static(ID p_id) const {
	const Element *E = _find(p_id);
	ERR_FAIL_COND_V(!E, false);
	return E->_static;
}

int BroadPhase2DHashGrid::get_subindex(ID p_id) const {
	const Element *E = _find(p_id);
	ERR_FAIL_COND_V(!E, -1);
	return E->subindex;
}

// The cells along the segment, then the large elements. p_visitor.hit gets
// each element the segment touches, once; false from it ends the cull.
// p_visitor.leave(t) hears where (as a fraction of the segment) the walk
// leaves a cell; false skips the remaining cells.
template <class F>
void BroadPhase2DHashGrid::_cull_segment(const Vector2 &p_from, const Vector2 &p_to, F &p_visitor) {
	cull_pass++;
	Vector2 dir = p_to - p_from;
	if (dir.x == 0 && dir.y == 0) {
		return;
	}
	auto touches = [&](const Element *p_e) { return p_e->aabb.intersects_segment(p_from, p_to); };
	auto visit_cell = [&](int p_x, int p_y) {
		const CellBin *bin = _find_bin(cell_key(p_x, p_y));
		if (!bin) {
			return true;
		}
		for (uint32_t i = 0; i < bin->dynamic_elements.size(); i++) {
			Element *D = bin->dynamic_elements[i].element;
			if (D->cull_pass == cull_pass) {
				continue;
			}
			D->cull_pass = cull_pass;
			if (touches(D) && !p_visitor.hit(D)) {
				return false;
			}
		}
		for (uint32_t i = 0; i < bin->static_elements.size(); i++) {
			Element *S = bin->static_elements[i].element;
			if (S->cull_pass != cull_pass && touches(S)) {
				S->cull_pass = cull_pass;
				if (!p_visitor.hit(S)) {
					return false;
				}
			}
		}
		return true;
	};

	const int from_x = _cell(p_from.x), from_y = _cell(p_from.y);
	const int end_x = _cell(p_to.x), end_y = _cell(p_to.y);
	const int64_t crossed = Math::abs(int64_t(end_x) - from_x) + Math::abs(int64_t(end_y) - from_y);
	if (!(std::isfinite(dir.x) && std::isfinite(dir.y)) || crossed > max_walk_cells) {
		// Too far to walk (or not finite): every element in cells that the
		// segment touches, by id.
		for (uint32_t i = 0; i < all_elements.size(); i++) {
			Element *e = all_elements[i];
			if (_is_zero(e->aabb) || is_large(e->aabb) || !touches(e)) {
				continue;
			}
			e->cull_pass = cull_pass;
			if (!p_visitor.hit(e)) {
				return;
			}
		}
	} else {
		const real_t length = dir.length();
		dir.normalize();
		if (dir.x == 0) {
			dir.x = 1e-6;
		}
		if (dir.y == 0) {
			dir.y = 1e-6;
		}
		const float delta_x = float(cell_size) / Math::abs(dir.x);
		const float delta_y = float(cell_size) / Math::abs(dir.y);
		int x = from_x, y = from_y;
		const int step_x = dir.x < 0 ? -1 : 1;
		const int step_y = dir.y < 0 ? -1 : 1;
		float max_x = float(((double(x) + (step_x > 0 ? 1 : 0)) * cell_size - double(p_from.x)) / double(dir.x));
		float max_y = float(((double(y) + (step_y > 0 ? 1 : 0)) * cell_size - double(p_from.y)) / double(dir.y));
		bool reached_x = false, reached_y = false;
		bool walking = visit_cell(x, y);
		if (!walking) {
			return;
		}
		// Each step moves one cell on one axis; far fewer are ever needed
		// than this bound, which only makes the end certain.
		for (int64_t steps = 0; steps < 4 * crossed + 16; steps++) {
			if (!p_visitor.leave(double(MIN(max_x, max_y)) / length)) {
				break;
			}
			if (max_y > max_x) {
				max_x += delta_x;
				x += step_x;
			} else {
				max_y += delta_y;
				y += step_y;
			}
			reached_x = reached_x || (step_x > 0 ? x >= end_x : x <= end_x);
			reached_y = reached_y || (step_y > 0 ? y >= end_y : y <= end_y);
			if (!visit_cell(x, y)) {
				return;
			}
			if (reached_x && reached_y) {
				break;
			}
		}
	}
	for (uint32_t i = 0; i < large_set.size(); i++) {
		Element *L = large_set[i].element;
		if (L->cull_pass == cull_pass) {
			continue;
		}
		L->cull_pass = cull_pass;
		if (touches(L) && !p_visitor.hit(L)) {
			return;
		}
	}
}

void BroadPhase2DHashGrid::walk_segment(const Vector2 &p_from, const Vector2 &p_to, SegmentVisitor &p_visitor) {
	struct Adapter {
		SegmentVisitor *visitor;
		bool hit(Element *p_e) { return visitor->visit(p_e->owner, p_e->subindex); }
		bool leave(double p_t) { return visitor->leave_cell(p_t); }
	} adapter{ &p_visitor };
	_cull_segment(p_from, p_to, adapter);
}

int BroadPhase2DHashGrid::cull_segment(const Vector2 &p_from, const Vector2 &p_to, CollisionObject2DSW **p_results, int p_max_results, int *p_result_indices) {
	struct Collect {
		CollisionObject2DSW **results;
		int *indices;
		int max;
		int count;
		bool hit(Element *p_e) {
			if (count >= max) {
				return false;
			}
			results[count] = p_e->owner;
			if (indices) {
				indices[count] = p_e->subindex;
			}
			return ++count < max;
		}
		bool leave(double) { return true; }
	} collect{ p_results, p_result_indices, p_max_results, 0 };
	if (p_max_results <= 0) {
		cull_pass++;
		return 0;
	}
	_cull_segment(p_from, p_to, collect);
	return collect.count;
}

int BroadPhase2DHashGrid::cull_aabb(const Rect2 &p_aabb, CollisionObject2DSW **p_results, int p_max_results, int *p_result_indices) {
	cull_pass++;
	int count = 0;
	auto write = [&](const Element *p_e) {
		p_results[count] = p_e->owner;
		if (p_result_indices) {
			p_result_indices[count] = p_e->subindex;
		}
		count++;
	};
	int from_x, from_y, to_x, to_y;
	_cells(p_aabb, from_x, from_y, to_x, to_y);
	const int64_t cells = (int64_t(to_x) - from_x + 1) * (int64_t(to_y) - from_y + 1);
	if (cells > many_cells && cells > 8 * int64_t(all_elements.size())) {
		// Walking every cell would take long (a rectangle over the whole
		// world takes forever). The walk meets an element first in the
		// lowest (x, then y) cell it shares with the rectangle, there the
		// dynamic ones before the static ones, each by id: sorted so, the
		// overlapping elements come out as the walk would give them.
		LocalVector<Element *> &found = sort_scratch;
		found.clear();
		for (uint32_t i = 0; i < all_elements.size(); i++) {
			Element *e = all_elements[i];
			if (!_is_zero(e->aabb) && !is_large(e->aabb) && _overlap(p_aabb, e->aabb)) {
				found.push_back(e);
			}
		}
		struct Key {
			int x, y, is_static;
			ID id;
			bool operator<(const Key &p_other) const {
				if (x != p_other.x) {
					return x < p_other.x;
				}
				if (y != p_other.y) {
					return y < p_other.y;
				}
				if (is_static != p_other.is_static) {
					return is_static < p_other.is_static;
				}
				return id < p_other.id;
			}
		};
		auto key = [&](const Element *p_e) {
			int ex, ey, unused_x, unused_y;
			_cells(p_e->aabb, ex, ey, unused_x, unused_y);
			return Key{ MAX(ex, from_x), MAX(ey, from_y), p_e->_static ? 1 : 0, p_e->id };
		};
		std::sort(found.ptr(), found.ptr() + found.size(), [&](const Element *p_a, const Element *p_b) { return key(p_a) < key(p_b); });
		for (uint32_t i = 0; i < found.size() && count < p_max_results; i++) {
			found[i]->cull_pass = cull_pass;
			write(found[i]);
		}
		found.clear();
	} else {
		for (int x = from_x; x <= to_x; x++) {
			for (int y = from_y; y <= to_y; y++) {
				const CellBin *bin = _find_bin(cell_key(x, y));
				if (!bin) {
					continue;
				}
				for (uint32_t i = 0; i < bin->dynamic_elements.size() && count < p_max_results; i++) {
					Element *D = bin->dynamic_elements[i].element;
					if (D->cull_pass == cull_pass) {
						continue;
					}
					D->cull_pass = cull_pass;
					if (_overlap(p_aabb, D->aabb)) {
						write(D);
					}
				}
				for (uint32_t i = 0; i < bin->static_elements.size() && count < p_max_results; i++) {
					Element *S = bin->static_elements[i].element;
					if (S->cull_pass != cull_pass && _overlap(p_aabb, S->aabb)) {
						S->cull_pass = cull_pass;
						write(S);
					}
				}
			}
		}
	}
	for (uint32_t i = 0; i < large_set.size() && count < p_max_results; i++) {
		Element *L = large_set[i].element;
		if (L->cull_pass == cull_pass) {
			continue;
		}
		L->cull_pass = cull_pass;
		if (_overlap(p_aabb, L->aabb)) {
			write(L);
		}
	}
	return count;
}

void BroadPhase2DHashGrid::set_pair_callback(PairCallback p_pair_callback, void *p_userdata) {
	pair_callback = p_pair_callback;
	pair_userdata = p_userdata;
}

void BroadPhase2DHashGrid::set_unpair_callback(UnpairCallback p_unpair_callback, void *p_userdata) {
	unpair_callback = p_unpair_callback;
	unpair_userdata = p_userdata;
}
