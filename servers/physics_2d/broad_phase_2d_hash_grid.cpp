#include "servers/physics_2d/broad_phase_2d_hash_grid.h"

#include "servers/physics_2d/collision_object_2d_sw.h"

#include <algorithm>
#include <cmath>

#include "core/base/error_macros.h"
#include "core/math/math_funcs.h"

// Coordinates beyond this many cells are saturated, so conversions stay defined.
static const int max_cell_coord = 1 << 24;
// A cull that would walk more cells than this scans the elements instead.
static const int max_cull_cells = 4096;

// Bucket counts: primes each about twice the one before, far from powers
// of two.
static const uint32_t hash_table_primes[] = {
	5, 13, 23, 47, 97, 193, 389, 769, 1543, 3079, 6151, 12289, 24593, 49157, 98317, 196613, 393241, 786433, 1572869, 3145739, 6291469,
	12582917, 25165843, 50331653, 100663319, 201326611, 402653189, 805306457, 1610612741
};
// Beyond this a bucket table would cost more memory than any grid can fill.
static const int max_hash_table_size = 1 << 20;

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

BroadPhase2DHashGrid::BroadPhase2DHashGrid(real_t p_cell_size, int p_large_object_cells, int p_hash_table_size) {
	cell_size = (p_cell_size >= 1 && std::isfinite(p_cell_size)) ? p_cell_size : 128;
	large_object_min_surface = p_large_object_cells >= 1 ? p_large_object_cells : 1;
	bucket_count = bucket_count_for(uint32_t(CLAMP(p_hash_table_size, 0, max_hash_table_size)));
	buckets = memnew_arr(CellBin *, bucket_count);
	for (uint32_t i = 0; i < bucket_count; i++) {
		buckets[i] = nullptr;
	}
}

// The factor lets a rectangle slightly above the threshold in cells, as
// its edges straddle cell borders, still count as small.
bool BroadPhase2DHashGrid::is_large(const Rect2 &p_aabb) const {
	const real_t cell = real_t(cell_size);
	const real_t factor = 1.01239812f;
	return (p_aabb.size.x / cell * factor) * (p_aabb.size.y / cell * factor) > real_t(large_object_min_surface);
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

// Unlinks the (empty) bin of a key and keeps it for the next occupied cell.
void BroadPhase2DHashGrid::_release_bin(uint64_t p_key) {
	CellBin **link = &buckets[hash_cell_key(p_key) % bucket_count];
	while (*link && (*link)->key != p_key) {
		link = &(*link)->next;
	}
	CellBin *bin = *link;
	if (!bin) {
		return;
	}
	*link = bin->next;
	bin->next = free_bins;
	free_bins = bin;
}

BroadPhase2DHashGrid::~BroadPhase2DHashGrid() {
	LocalVector<ID> ids;
	for (ID i = 1; i <= current; i++) {
		if (element_map.has(i)) {
			ids.push_back(i);
		}
	}
	for (uint32_t i = 0; i < ids.size(); i++) {
		Element *e = element_map.get(ids[i]);
		memdelete(e);
	}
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
}

int BroadPhase2DHashGrid::_to_cell(real_t p_coord) const {
	const double c = Math::floor(double(p_coord) / cell_size);
	if (!(c > -max_cell_coord)) { // also NaN
		return -max_cell_coord;
	}
	if (c > max_cell_coord) {
		return max_cell_coord;
	}
	return int(c);
}

void BroadPhase2DHashGrid::_cell_range(const Rect2 &p_rect, int &r_min_x, int &r_min_y, int &r_max_x, int &r_max_y) const {
	r_min_x = _to_cell(p_rect.position.x);
	r_min_y = _to_cell(p_rect.position.y);
	r_max_x = _to_cell(p_rect.position.x + p_rect.size.x);
	r_max_y = _to_cell(p_rect.position.y + p_rect.size.y);
}

void BroadPhase2DHashGrid::_file(Element *p_elem) {
	int min_x, min_y, max_x, max_y;
	_cell_range(p_elem->loose, min_x, min_y, max_x, max_y);
	const int64_t surface = int64_t(max_x - min_x + 1) * int64_t(max_y - min_y + 1);
	p_elem->in_grid = true;
	p_elem->cell_slots.clear();
	if (is_large(p_elem->aabb) || surface > MAX(int64_t(max_cull_cells), int64_t(large_object_min_surface) * 4)) {
		p_elem->large = true;
		large_elements.push_back(p_elem);
		return;
	}
	p_elem->large = false;
	p_elem->cell_min_x = min_x;
	p_elem->cell_min_y = min_y;
	p_elem->cell_max_x = max_x;
	p_elem->cell_max_y = max_y;
	for (int x = min_x; x <= max_x; x++) {
		for (int y = min_y; y <= max_y; y++) {
			LocalVector<Filed> &cell = _get_bin(cell_key(x, y))->elements;
			cell.push_back({ p_elem, p_elem->cell_slots.size() });
			p_elem->cell_slots.push_back(cell.size() - 1);
		}
	}
}

void BroadPhase2DHashGrid::_unfile(Element *p_elem) {
	if (!p_elem->in_grid) {
		return;
	}
	p_elem->in_grid = false;
	if (p_elem->large) {
		const int64_t at = large_elements.find(p_elem);
		if (at >= 0) {
			large_elements.remove(uint32_t(at));
		}
		return;
	}
	uint32_t slot = 0;
	for (int x = p_elem->cell_min_x; x <= p_elem->cell_max_x; x++) {
		for (int y = p_elem->cell_min_y; y <= p_elem->cell_max_y; y++, slot++) {
			const uint64_t key = cell_key(x, y);
			CellBin *bin = _find_bin(key);
			ERR_CONTINUE(!bin);
			LocalVector<Filed> &cell = bin->elements;
			const uint32_t at = p_elem->cell_slots[slot];
			ERR_CONTINUE(at >= cell.size() || cell[at].element != p_elem);
			// The last filing fills the hole and learns its new place.
			const Filed last = cell[cell.size() - 1];
			cell[at] = last;
			last.element->cell_slots[last.slot] = at;
			cell.resize(cell.size() - 1);
			if (cell.size() == 0) {
				_release_bin(key);
			}
		}
	}
	p_elem->cell_slots.clear();
}

// Geometry aside, a pair needs owners that see each other by layer and mask:
// a layer change re-tests the pairs, so it takes effect on objects at rest.
bool BroadPhase2DHashGrid::_can_pair(const Element *p_a, const Element *p_b) const {
	return p_a != p_b && p_a->owner != p_b->owner && !(p_a->_static && p_b->_static) && p_a->owner->test_collision_mask(p_b->owner);
}

// A is always the element that moved, changed its flag or is being
// removed, B its partner: the space builds its pair in that order.
void BroadPhase2DHashGrid::_pair(Element *p_a, Element *p_b) {
	Near *a_side = _find_near(p_a, p_b->self);
	Near *b_side = _find_near(p_b, p_a->self);
	ERR_FAIL_COND(!a_side || !b_side);
	void *data = pair_callback ? pair_callback(p_a->owner, p_a->subindex, p_b->owner, p_b->subindex, pair_userdata) : nullptr;
	a_side->paired = b_side->paired = true;
	a_side->data = b_side->data = data;
	pair_count++;
}

void BroadPhase2DHashGrid::_unpair(Element *p_a, Element *p_b) {
	Near *a_side = _find_near(p_a, p_b->self);
	Near *b_side = _find_near(p_b, p_a->self);
	ERR_FAIL_COND(!a_side || !b_side || !a_side->paired);
	void *data = a_side->data;
	a_side->paired = b_side->paired = false;
	a_side->data = b_side->data = nullptr;
	pair_count--;
	if (unpair_callback) {
		unpair_callback(p_a->owner, p_a->subindex, p_b->owner, p_b->subindex, data, unpair_userdata);
	}
}

template <class F>
void BroadPhase2DHashGrid::_visit_rect(const Rect2 &p_rect, F p_visit) {
	query_stamp++;
	int min_x, min_y, max_x, max_y;
	_cell_range(p_rect, min_x, min_y, max_x, max_y);
	const int64_t surface = int64_t(max_x - min_x + 1) * int64_t(max_y - min_y + 1);
	if (surface > max_cull_cells) {
		// Too many cells to walk: every element, in id order.
		for (ID i = 1; i <= current; i++) {
			Element **e = element_map.find_value(i);
			if (e && (*e)->in_grid && (*e)->stamp != query_stamp) {
				(*e)->stamp = query_stamp;
				if (!p_visit(*e)) {
					return;
				}
			}
		}
		return;
	}
	for (int x = min_x; x <= max_x; x++) {
		for (int y = min_y; y <= max_y; y++) {
			CellBin *bin = _find_bin(cell_key(x, y));
			if (!bin) {
				continue;
			}
			const LocalVector<Filed> &cell = bin->elements;
			for (uint32_t i = 0; i < cell.size(); i++) {
				Element *e = cell[i].element;
				if (e->stamp == query_stamp) {
					continue;
				}
				e->stamp = query_stamp;
				if (!p_visit(e)) {
					return;
				}
			}
		}
	}
	for (uint32_t i = 0; i < large_elements.size(); i++) {
		Element *e = large_elements[i];
		if (e->stamp == query_stamp) {
			continue;
		}
		e->stamp = query_stamp;
		if (!p_visit(e)) {
			return;
		}
	}
}

// A quarter of the larger side around the rectangle: a body at rest or
// drifting slowly stays inside it for many steps. Scale-free, so worlds in
// pixels and in metres loosen alike.
Rect2 BroadPhase2DHashGrid::_loosened(const Rect2 &p_aabb) {
	return p_aabb.grow(MAX(p_aabb.size.x, p_aabb.size.y) * 0.25f);
}

BroadPhase2DHashGrid::Near *BroadPhase2DHashGrid::_find_near(Element *p_elem, ID p_id) {
	Near *list = p_elem->neighbours.ptr();
	uint32_t low = 0, high = p_elem->neighbours.size();
	while (low < high) {
		const uint32_t mid = (low + high) / 2;
		if (list[mid].id < p_id) {
			low = mid + 1;
		} else {
			high = mid;
		}
	}
	return low < p_elem->neighbours.size() && list[low].id == p_id ? &list[low] : nullptr;
}

void BroadPhase2DHashGrid::_add_neighbour(Element *p_elem, Element *p_other) {
	LocalVector<Near> &list = p_elem->neighbours;
	uint32_t at = list.size();
	while (at > 0 && list[at - 1].id > p_other->self) {
		at--;
	}
	if (at > 0 && list[at - 1].id == p_other->self) {
		return;
	}
	list.insert(at, { p_other->self, p_other, nullptr, false });
}

void BroadPhase2DHashGrid::_remove_neighbour(Element *p_elem, ID p_id) {
	Near *n = _find_near(p_elem, p_id);
	if (n) {
		p_elem->neighbours.remove(uint32_t(n - p_elem->neighbours.ptr()));
	}
}

// Walks the grid through the element's loose rectangle for the elements
// whose loose rectangles overlap it, and makes the lists agree both ways.
// Neighbours that are no longer near cannot overlap: their pairs end.
void BroadPhase2DHashGrid::_refresh_neighbours(Element *p_elem) {
	LocalVector<Near> &found = found_scratch;
	found.clear();
	if (p_elem->in_grid) {
		_visit_rect(p_elem->loose, [&](Element *p_other) {
			if (p_other != p_elem && p_elem->loose.intersects(p_other->loose)) {
				found.push_back({ p_other->self, p_other, nullptr, false });
			}
			return true;
		});
	}
	std::sort(found.ptr(), found.ptr() + found.size(), [](const Near &p_a, const Near &p_b) { return p_a.id < p_b.id; });
	// Both lists ascend: one merge finds who left and who came. The unpair
	// callback never reaches back into the broad phase, so the lists hold
	// still through it.
	LocalVector<Near> &old = p_elem->neighbours;
	uint32_t i = 0, j = 0;
	while (i < old.size() || j < found.size()) {
		if (j == found.size() || (i < old.size() && old[i].id < found[j].id)) {
			Element *other = old[i].element;
			if (old[i].paired) {
				_unpair(p_elem, other);
			}
			_remove_neighbour(other, p_elem->self);
			i++;
		} else if (i == old.size() || found[j].id < old[i].id) {
			_add_neighbour(found[j].element, p_elem);
			j++;
		} else {
			found[j].paired = old[i].paired; // a kept neighbour keeps its pair
			found[j].data = old[i].data;
			i++;
			j++;
		}
	}
	old = found; // reuses the list's storage
	found.clear();
}

void BroadPhase2DHashGrid::_check_pairs(Element *p_elem) {
	// Partners that no longer overlap leave first, then new overlaps pair,
	// each in id order. Unpair callbacks do not reach back into the broad
	// phase; the leavers are listed all the same before any callback runs.
	LocalVector<Near> &near = p_elem->neighbours;
	gone_scratch.clear();
	for (uint32_t i = 0; i < near.size(); i++) {
		const Near &n = near[i];
		if (n.paired && (!p_elem->in_grid || !_can_pair(p_elem, n.element) || !p_elem->aabb.intersects(n.element->aabb))) {
			gone_scratch.push_back(n.element);
		}
	}
	for (uint32_t i = 0; i < gone_scratch.size(); i++) {
		_unpair(p_elem, gone_scratch[i]);
	}
	gone_scratch.clear();
	if (!p_elem->in_grid) {
		return;
	}
	// Pairing only marks entries: the list keeps its shape.
	for (uint32_t i = 0; i < near.size(); i++) {
		const Near &n = near[i];
		if (!n.paired && _can_pair(p_elem, n.element) && p_elem->aabb.intersects(n.element->aabb)) {
			_pair(p_elem, n.element);
		}
	}
}

BroadPhase2DHashGrid::ID BroadPhase2DHashGrid::create(CollisionObject2DSW *p_object, int p_subindex) {
	current++;
	Element *e = memnew(Element);
	e->self = current;
	e->owner = p_object;
	e->subindex = p_subindex;
	element_map[current] = e;
	return current;
}

void BroadPhase2DHashGrid::move(ID p_id, const Rect2 &p_aabb) {
	Element **E = element_map.find_value(p_id);
	ERR_FAIL_COND(!E);
	Element *e = *E;
	// An unchanged rectangle still re-tests the pairs below.
	e->aabb = p_aabb;
	if (p_aabb.position == Vector2() && p_aabb.size == Vector2()) {
		// All four components zero is the rectangle of an element out of the
		// grid, as between create and the first move: it leaves its cells,
		// ends every pair (a shape of no size at the origin pairs with
		// nothing) and no cull finds it. A large element pairs with it no
		// more than any other, so whether two shapes pair never depends on
		// which of them entered the grid first.
		if (e->in_grid) {
			_unfile(e);
			_refresh_neighbours(e);
		}
		_check_pairs(e);
		return;
	}
	// Refiled when it leaves its loose rectangle, or shrank well inside it
	// (a loose rectangle far too big would gather neighbours for nothing).
	const Rect2 wanted = _loosened(p_aabb);
	const bool inside = e->in_grid && e->loose.encloses(p_aabb) && e->loose.size.x <= wanted.size.x * 2 && e->loose.size.y <= wanted.size.y * 2;
	if (!inside) {
		int min_x, min_y, max_x, max_y;
		_cell_range(wanted, min_x, min_y, max_x, max_y);
		const bool same_cells = e->in_grid && !e->large && !is_large(p_aabb) && min_x == e->cell_min_x && min_y == e->cell_min_y && max_x == e->cell_max_x && max_y == e->cell_max_y;
		if (same_cells) {
			e->loose = wanted;
		} else {
			_unfile(e);
			e->loose = wanted;
			_file(e);
		}
		_refresh_neighbours(e);
	}
	_check_pairs(e);
}

void BroadPhase2DHashGrid::set_static(ID p_id, bool p_static) {
	Element **E = element_map.find_value(p_id);
	ERR_FAIL_COND(!E);
	Element *e = *E;
	if (e->_static == p_static) {
		return;
	}
	e->_static = p_static;
	// Static partners of a now static element part; others may pair anew.
	// A pair the new flag still allows is kept, not ended and offered again:
	// ending it would tell an area's receivers that everything it monitors
	// left and entered again when the area merely became monitorable or not
	// (a flush between the end and the new pair's first step reports both),
	// though nothing moved.
	_check_pairs(e);
}

void BroadPhase2DHashGrid::remove(ID p_id) {
	Element **E = element_map.find_value(p_id);
	ERR_FAIL_COND(!E);
	Element *e = *E;
	_unfile(e);
	// Every partner is released, wherever the element was filed, so none
	// keeps a record of an element that is gone.
	for (uint32_t i = 0; i < e->neighbours.size(); i++) {
		if (e->neighbours[i].paired) {
			_unpair(e, e->neighbours[i].element);
		}
	}
	for (uint32_t i = 0; i < e->neighbours.size(); i++) {
		_remove_neighbour(e->neighbours[i].element, p_id);
	}
	element_map.erase(p_id);
	memdelete(e);
}

CollisionObject2DSW *BroadPhase2DHashGrid::get_object(ID p_id) const {
	Element *const *E = element_map.find_value(p_id);
	// NULL, so the report reads "Returned: __null".
	ERR_FAIL_COND_V(!E, NULL);
	return (*E)->owner;
}

bool BroadPhase2DHashGrid::is_static(ID p_id) const {
	Element *const *E = element_map.find_value(p_id);
	ERR_FAIL_COND_V(!E, false);
	return (*E)->_static;
}

int BroadPhase2DHashGrid::get_subindex(ID p_id) const {
	Element *const *E = element_map.find_value(p_id);
	ERR_FAIL_COND_V(!E, -1);
	return (*E)->subindex;
}

void BroadPhase2DHashGrid::walk_segment(const Vector2 &p_from, const Vector2 &p_to, SegmentVisitor &p_visitor) {
	auto visit = [&](Element *p_e) {
		return !p_e->aabb.intersects_segment(p_from, p_to) || p_visitor.visit(p_e->owner, p_e->subindex);
	};

	int x = _to_cell(p_from.x);
	int y = _to_cell(p_from.y);
	const int end_x = _to_cell(p_to.x);
	const int end_y = _to_cell(p_to.y);
	const int64_t cells_on_path = int64_t(Math::abs(end_x - x)) + int64_t(Math::abs(end_y - y)) + 1;
	const Vector2 dir = p_to - p_from;
	if (cells_on_path > max_cull_cells || !std::isfinite(dir.x) || !std::isfinite(dir.y)) {
		// A path too long to walk: every element through the capped rectangle walk.
		Rect2 bounds(p_from, Vector2());
		bounds.expand_to(p_to);
		_visit_rect(bounds, visit);
		return;
	}

	// Only the cells the segment passes through, in order along it.
	query_stamp++;
	const int step_x = dir.x > 0 ? 1 : -1;
	const int step_y = dir.y > 0 ? 1 : -1;
	const double inf = 1e300;
	double t_max_x = dir.x != 0 ? ((double(x) + (step_x > 0 ? 1 : 0)) * cell_size - p_from.x) / dir.x : inf;
	double t_max_y = dir.y != 0 ? ((double(y) + (step_y > 0 ? 1 : 0)) * cell_size - p_from.y) / dir.y : inf;
	const double t_delta_x = dir.x != 0 ? cell_size / Math::abs(double(dir.x)) : inf;
	const double t_delta_y = dir.y != 0 ? cell_size / Math::abs(double(dir.y)) : inf;
	for (int64_t walked = 0; walked < cells_on_path; walked++) {
		const CellBin *bin = _find_bin(cell_key(x, y));
		if (bin) {
			const LocalVector<Filed> &cell = bin->elements;
			for (uint32_t i = 0; i < cell.size(); i++) {
				Element *e = cell[i].element;
				if (e->stamp == query_stamp) {
					continue;
				}
				e->stamp = query_stamp;
				if (!visit(e)) {
					return;
				}
			}
		}
		if (x == end_x && y == end_y) {
			break;
		}
		if (!p_visitor.leave_cell(MIN(t_max_x, t_max_y))) {
			break;
		}
		// Never past the last column or row: rounding cannot lead the walk astray.
		if (y == end_y || (x != end_x && t_max_x < t_max_y)) {
			x += step_x;
			t_max_x += t_delta_x;
		} else {
			y += step_y;
			t_max_y += t_delta_y;
		}
	}
	for (uint32_t i = 0; i < large_elements.size(); i++) {
		Element *e = large_elements[i];
		if (e->stamp == query_stamp) {
			continue;
		}
		e->stamp = query_stamp;
		if (!visit(e)) {
			break;
		}
	}
}

int BroadPhase2DHashGrid::cull_segment(const Vector2 &p_from, const Vector2 &p_to, CollisionObject2DSW **p_results, int p_max_results, int *p_result_indices) {
	struct Collect : SegmentVisitor {
		CollisionObject2DSW **results;
		int *indices;
		int max;
		int count = 0;
		bool visit(CollisionObject2DSW *p_object, int p_subindex) override {
			results[count] = p_object;
			if (indices) {
				indices[count] = p_subindex;
			}
			return ++count < max;
		}
	} collect;
	// A segment of no length has no direction to walk. The space's ray
	// query walks the cells itself, so a ray that starts where it ends
	// still finds what it starts in.
	if (p_max_results <= 0 || p_from == p_to) {
		return 0;
	}
	collect.results = p_results;
	collect.indices = p_result_indices;
	collect.max = p_max_results;
	walk_segment(p_from, p_to, collect);
	return collect.count;
}

int BroadPhase2DHashGrid::cull_aabb(const Rect2 &p_aabb, CollisionObject2DSW **p_results, int p_max_results, int *p_result_indices) {
	int index = 0;
	if (p_max_results <= 0) {
		return 0;
	}
	_visit_rect(p_aabb, [&](Element *p_e) {
		if (p_aabb.intersects(p_e->aabb)) {
			p_results[index] = p_e->owner;
			if (p_result_indices) {
				p_result_indices[index] = p_e->subindex;
			}
			index++;
		}
		return index < p_max_results;
	});
	return index;
}

void BroadPhase2DHashGrid::set_pair_callback(PairCallback p_pair_callback, void *p_userdata) {
	pair_callback = p_pair_callback;
	pair_userdata = p_userdata;
}

void BroadPhase2DHashGrid::set_unpair_callback(UnpairCallback p_unpair_callback, void *p_userdata) {
	unpair_callback = p_unpair_callback;
	unpair_userdata = p_userdata;
}
