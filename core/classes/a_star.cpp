#include "core/classes/a_star.h"

#include "core/classes/a_star_2d.h"
#include "core/object/class_db.h"
#include "core/object/script_language.h"
#include "core/templates/sort_array.h"

AStar::Segment::Segment(int p_from, int p_to) {
	if (p_from < p_to) {
		key = (uint64_t)(uint32_t)p_from | ((uint64_t)(uint32_t)p_to << 32);
		direction = FORWARD;
	} else {
		key = (uint64_t)(uint32_t)p_to | ((uint64_t)(uint32_t)p_from << 32);
		direction = BACKWARD;
	}
}

//////////////////// cost hooks

real_t AStar::_cost(Object *p_owner, bool p_estimate, int p_from_id, int p_to_id) {
	QV_REPORTS_FOR(p_estimate ? "_estimate_cost" : "_compute_cost");
	ScriptInstance *si = p_owner->get_script_instance();
	if (si) {
		// Interned once: the hooks run once per step of every search.
		static const StringName estimate_name(StaticCString::create("_estimate_cost"));
		static const StringName compute_name(StaticCString::create("_compute_cost"));
		const StringName &name = p_estimate ? estimate_name : compute_name;
		if (si->has_method(name)) {
			Variant from = p_from_id;
			Variant to = p_to_id;
			const Variant *args[2] = { &from, &to };
			Variant::CallError ce;
			return si->call(name, args, 2, ce);
		}
	}

	Point *from_point;
	bool from_exists = points.lookup(p_from_id, from_point);
	ERR_FAIL_COND_V(!from_exists, 0);
	Point *to_point;
	bool to_exists = points.lookup(p_to_id, to_point);
	ERR_FAIL_COND_V(!to_exists, 0);
	return from_point->pos.distance_to(to_point->pos);
}

real_t AStar::_estimate_cost(int p_from_id, int p_to_id) {
	return _cost(this, true, p_from_id, p_to_id);
}

real_t AStar::_compute_cost(int p_from_id, int p_to_id) {
	return _cost(this, false, p_from_id, p_to_id);
}

//////////////////// lookups

bool AStar::_lookup(int64_t p_id, Point *&r_point) const {
	// An id the table cannot hold is simply absent: never truncated onto another.
	if (p_id < 0 || p_id > MAX_POINT_ID) {
		return false;
	}
	return points.lookup((int)p_id, r_point);
}

const Set<AStar::Segment>::Element *AStar::_find_segment(int64_t p_id, int64_t p_with_id) const {
	if (p_id < 0 || p_id > MAX_POINT_ID || p_with_id < 0 || p_with_id > MAX_POINT_ID) {
		return nullptr;
	}
	return segments.find(Segment((int)p_id, (int)p_with_id));
}

//////////////////// points

int AStar::get_available_point_id() const {
	if (points.empty()) {
		return 1;
	}
	// A graph holding the largest id goes on from 0: counting on past it
	// would overflow the int into a negative id that add_point refuses.
	while (points.has(free_id_hint)) {
		free_id_hint = free_id_hint == MAX_POINT_ID ? 0 : free_id_hint + 1;
	}
	return free_id_hint;
}

void AStar::add_point(int64_t p_id, const Vector3 &p_pos, real_t p_weight_scale) {
	ERR_FAIL_COND(p_id < 0);
	// A script integer past 32 bits would be cut onto a stored id and
	// silently replace that point's position and weight.
	ERR_FAIL_COND(p_id > MAX_POINT_ID);
	ERR_FAIL_COND(p_weight_scale < 1);

	Point *found_pt;
	if (points.lookup((int)p_id, found_pt)) {
		// Field writes only, so also from a cost hook during a search.
		found_pt->pos = p_pos;
		found_pt->weight_scale = p_weight_scale;
		return;
	}
	// A new point from a cost hook goes in too: the search holds records,
	// not slots of the table, and reaches nothing unconnected.
	Point *pt = memnew(Point);
	pt->id = (int)p_id;
	pt->pos = p_pos;
	pt->weight_scale = p_weight_scale;
	if (!points.set((int)p_id, pt)) {
		memdelete(pt); // the table could not grow (reported)
	}
}

Vector3 AStar::get_point_position(int64_t p_id) const {
	Point *p;
	bool p_exists = _lookup(p_id, p);
	ERR_FAIL_COND_V(!p_exists, Vector3());
	return p->pos;
}

void AStar::set_point_position(int64_t p_id, const Vector3 &p_pos) {
	Point *p;
	bool p_exists = _lookup(p_id, p);
	ERR_FAIL_COND(!p_exists);
	p->pos = p_pos;
}

real_t AStar::get_point_weight_scale(int64_t p_id) const {
	Point *p;
	bool p_exists = _lookup(p_id, p);
	ERR_FAIL_COND_V(!p_exists, 0);
	return p->weight_scale;
}

void AStar::set_point_weight_scale(int64_t p_id, real_t p_weight_scale) {
	Point *p;
	bool p_exists = _lookup(p_id, p);
	ERR_FAIL_COND(!p_exists);
	ERR_FAIL_COND(p_weight_scale < 1);
	p->weight_scale = p_weight_scale;
}

void AStar::remove_point(int64_t p_id) {
	Point *p;
	bool p_exists = _lookup(p_id, p);
	ERR_FAIL_COND(!p_exists);
	// From a cost hook: the search would go on reading the freed record.
	ERR_FAIL_COND(searching);

	// Both tables: the points this one reaches and those reaching it one way.
	for (OAHashMap<int, Point *> *links : { &p->neighbours, &p->incoming_neighbours }) {
		for (OAHashMap<int, Point *>::Iterator it = links->first_entry(); it.valid; it = links->next_entry(it)) {
			segments.erase(Segment(p->id, *it.key));
			(*it.value)->neighbours.remove(p->id);
			(*it.value)->incoming_neighbours.remove(p->id);
		}
	}

	memdelete(p);
	points.remove((int)p_id);
	free_id_hint = (int)p_id;
}

bool AStar::has_point(int64_t p_id) const {
	Point *p;
	return _lookup(p_id, p);
}

PoolVector<int> AStar::get_point_connections(int64_t p_id) {
	Point *p;
	bool p_exists = _lookup(p_id, p);
	ERR_FAIL_COND_V(!p_exists, PoolVector<int>());

	PoolVector<int> point_list;
	for (OAHashMap<int, Point *>::Iterator it = p->neighbours.first_entry(); it.valid; it = p->neighbours.next_entry(it)) {
		point_list.push_back(*it.key);
	}
	return point_list;
}

Array AStar::get_points() {
	Array point_list;
	for (OAHashMap<int, Point *>::Iterator it = points.first_entry(); it.valid; it = points.next_entry(it)) {
		point_list.push_back(*it.key);
	}
	return point_list;
}

void AStar::set_point_disabled(int64_t p_id, bool p_disabled) {
	Point *p;
	bool p_exists = _lookup(p_id, p);
	ERR_FAIL_COND(!p_exists);
	p->enabled = !p_disabled;
}

bool AStar::is_point_disabled(int64_t p_id) const {
	Point *p;
	bool p_exists = _lookup(p_id, p);
	ERR_FAIL_COND_V(!p_exists, false);
	return !p->enabled;
}

//////////////////// connections

void AStar::connect_points(int64_t p_id, int64_t p_with_id, bool bidirectional) {
	ERR_FAIL_COND(p_id == p_with_id);

	Point *a;
	bool from_exists = _lookup(p_id, a);
	ERR_FAIL_COND(!from_exists);
	Point *b;
	bool to_exists = _lookup(p_with_id, b);
	ERR_FAIL_COND(!to_exists);
	// From a cost hook: the neighbour table the search is walking may grow,
	// and the walk, going on by slot in the new table, skips neighbours or
	// meets them twice (a wrong route). Other points' tables may change, and
	// so may an entry the walked table already holds (it keeps its slot).
	const bool walked_table_grows = (a == walking && !a->neighbours.has(b->id)) || (bidirectional && b == walking && !b->neighbours.has(a->id));
	ERR_FAIL_COND(searching && walked_table_grows);

	// A link table that cannot grow (reported) leaves the points as they were.
	const bool had = a->neighbours.has(b->id);
	if (!a->neighbours.set(b->id, b)) {
		return;
	}
	if (!(bidirectional ? b->neighbours.set(a->id, a) : b->incoming_neighbours.set(a->id, a))) {
		if (!had) {
			a->neighbours.remove(b->id);
		}
		return;
	}

	Segment s(a->id, b->id);
	if (bidirectional) {
		s.direction = Segment::BIDIRECTIONAL;
	}
	Set<Segment>::Element *element = segments.find(s);
	if (element) {
		s.direction |= element->get().direction;
		if (s.direction == Segment::BIDIRECTIONAL) {
			// Both ways now: neither point is a one-way source of the other.
			a->incoming_neighbours.remove(b->id);
			b->incoming_neighbours.remove(a->id);
		}
		segments.erase(element);
	}
	segments.insert(s);
}

void AStar::disconnect_points(int64_t p_id, int64_t p_with_id, bool bidirectional) {
	Point *a;
	bool a_exists = _lookup(p_id, a);
	ERR_FAIL_COND(!a_exists);
	Point *b;
	bool b_exists = _lookup(p_with_id, b);
	ERR_FAIL_COND(!b_exists);

	Segment s(a->id, b->id);
	int remove_direction = bidirectional ? (int)Segment::BIDIRECTIONAL : s.direction;

	Set<Segment>::Element *element = segments.find(s);
	if (!element) {
		return;
	}
	// From a cost hook: removing from the neighbour table the search is
	// walking shifts its entries, and the walk skips one (a wrong route).
	// Other points' tables may change; a one-way drop into the walked point
	// changes only the other point's.
	ERR_FAIL_COND(searching && (a == walking || (bidirectional && b == walking)));
	int stored = element->get().direction;
	int remaining = stored & ~remove_direction;

	a->neighbours.remove(b->id);
	if (bidirectional) {
		b->neighbours.remove(a->id);
		if (stored != Segment::BIDIRECTIONAL) {
			a->incoming_neighbours.remove(b->id);
			b->incoming_neighbours.remove(a->id);
		}
	} else if (remaining == Segment::NONE) {
		b->incoming_neighbours.remove(a->id);
	} else {
		// b still reaches a, now one way.
		a->incoming_neighbours.set(b->id, b);
	}

	segments.erase(element);
	if (remaining != Segment::NONE) {
		s.direction = (unsigned char)remaining;
		segments.insert(s);
	}
}

bool AStar::are_points_connected(int64_t p_id, int64_t p_with_id, bool bidirectional) const {
	const Set<Segment>::Element *element = _find_segment(p_id, p_with_id);
	if (!element) {
		return false;
	}
	if (bidirectional) {
		return true;
	}
	int asked = Segment((int)p_id, (int)p_with_id).direction;
	return (element->get().direction & asked) == asked;
}

//////////////////// the id table

int AStar::get_point_count() const {
	return (int)points.get_element_count();
}

int AStar::get_point_capacity() const {
	return (int)points.get_capacity();
}

void AStar::reserve_space(int p_num_nodes) {
	ERR_FAIL_COND(p_num_nodes <= 0);
	ERR_FAIL_COND((uint32_t)p_num_nodes < points.get_capacity());
	// Also from a cost hook: the search holds point records, not slots of
	// this table, so rebuilding it moves nothing the search reads.
	points.reserve((uint32_t)p_num_nodes); // refused (reported) when the table cannot have that many slots
}

void AStar::_free_points() {
	for (OAHashMap<int, Point *>::Iterator it = points.first_entry(); it.valid; it = points.next_entry(it)) {
		memdelete(*it.value);
	}
	segments.clear();
	points.clear();
}

void AStar::clear() {
	// From a cost hook: the search would go on reading freed records.
	ERR_FAIL_COND(searching);
	free_id_hint = 0;
	_free_points();
}

//////////////////// nearest

int AStar::get_closest_point(const Vector3 &p_point, bool p_include_disabled) const {
	int closest_id = -1;
	real_t closest_dist = 1e20;

	for (OAHashMap<int, Point *>::Iterator it = points.first_entry(); it.valid; it = points.next_entry(it)) {
		const Point *p = *it.value;
		if (!p_include_disabled && !p->enabled) {
			continue;
		}
		real_t d = p_point.distance_squared_to(p->pos);
		// Ties go to the lowest id, whatever the table order.
		if (d < closest_dist || (d == closest_dist && p->id < closest_id)) {
			closest_dist = d;
			closest_id = p->id;
		}
	}
	return closest_id;
}

Vector3 AStar::get_closest_position_in_segment(const Vector3 &p_point) const {
	real_t closest_dist = 1e20;
	Vector3 closest_point;

	for (const Set<Segment>::Element *E = segments.front(); E; E = E->next()) {
		Point *from_point = nullptr;
		Point *to_point = nullptr;
		points.lookup(E->get().low_id(), from_point);
		points.lookup(E->get().high_id(), to_point);
		if (!from_point->enabled || !to_point->enabled) {
			continue;
		}

		const Vector3 &s0 = from_point->pos;
		const Vector3 &s1 = to_point->pos;
		Vector3 n = s1 - s0;
		real_t l2 = n.length_squared();
		Vector3 p;
		if ((double)l2 < 1e-20) {
			p = s0;
		} else {
			real_t t = (p_point - s0).dot(n) / l2;
			if (t <= 0) {
				p = s0;
			} else if (t >= 1) {
				p = s1;
			} else {
				p = s0 + n * t;
			}
		}

		real_t d = p_point.distance_squared_to(p);
		if (d < closest_dist) {
			closest_point = p;
			closest_dist = d;
		}
	}
	return closest_point;
}

//////////////////// search

namespace {
// Marks the graph busy for one search, also on the early returns.
struct SearchScope {
	bool &flag;
	const AStar::Point *&walking;
	SearchScope(bool &p_flag, const AStar::Point *&p_walking) :
			flag(p_flag), walking(p_walking) { flag = true; }
	~SearchScope() {
		flag = false;
		walking = nullptr;
	}
};
} // namespace

template <class H>
bool AStar::_solve(Point *p_begin, Point *p_end, H *p_hooks) {
	SearchScope scope(searching, walking);
	search_number++;
	const uint64_t pass = search_number;

	if (!p_end->enabled) {
		return false;
	}

	SortArray<Point *, SortPoints> sorter;
	Vector<Point *> open_list;

	p_begin->g_score = 0;
	p_begin->f_score = p_hooks->_estimate_cost(p_begin->id, p_end->id);
	open_list.push_back(p_begin);

	while (!open_list.empty()) {
		Point *p = open_list[0];
		if (p == p_end) {
			return true;
		}

		sorter.pop_heap(0, open_list.size(), open_list.ptrw());
		open_list.remove(open_list.size() - 1);
		p->closed_pass = pass;
		walking = p;

		for (OAHashMap<int, Point *>::Iterator it = p->neighbours.first_entry(); it.valid; it = p->neighbours.next_entry(it)) {
			Point *e = *it.value;
			if (!e->enabled || e->closed_pass == pass) {
				continue;
			}

			real_t tentative_g_score = p->g_score + p_hooks->_compute_cost(p->id, e->id) * e->weight_scale;

			bool new_point = false;
			if (e->open_pass != pass) {
				e->open_pass = pass;
				open_list.push_back(e);
				new_point = true;
			} else if (tentative_g_score >= e->g_score) {
				continue;
			}

			e->prev_point = p;
			e->g_score = tentative_g_score;
			e->f_score = e->g_score + p_hooks->_estimate_cost(e->id, p_end->id);

			// A point already open is found by a linear scan of the open list:
			// this is the price of the decrease-key step.
			int index = new_point ? open_list.size() - 1 : open_list.find(e);
			sorter.push_heap(0, index, 0, e, open_list.ptrw());
		}
	}
	return false;
}

template bool AStar::_solve<AStar>(Point *, Point *, AStar *);
template bool AStar::_solve<AStar2D>(Point *, Point *, AStar2D *);

int AStar::_route_length(const Point *p_begin, const Point *p_end) {
	int count = 1;
	for (const Point *p = p_end; p != p_begin; p = p->prev_point) {
		count++;
	}
	return count;
}

PoolVector<Vector3> AStar::get_point_path(int64_t p_from_id, int64_t p_to_id) {
	Point *a;
	bool from_exists = _lookup(p_from_id, a);
	ERR_FAIL_COND_V(!from_exists, PoolVector<Vector3>());
	Point *b;
	bool to_exists = _lookup(p_to_id, b);
	ERR_FAIL_COND_V(!to_exists, PoolVector<Vector3>());
	// A search from a cost hook would advance search_number under the one
	// running: its closed points reopen, their links can form a loop, and
	// counting its route would never end. The path from a point to itself
	// runs no search.
	if (a != b) {
		ERR_FAIL_COND_V(searching, PoolVector<Vector3>());
	}

	return _find_route<Vector3>(a, b, this, [](const Point *p) { return p->pos; });
}

PoolVector<int> AStar::get_id_path(int64_t p_from_id, int64_t p_to_id) {
	Point *a;
	bool from_exists = _lookup(p_from_id, a);
	ERR_FAIL_COND_V(!from_exists, PoolVector<int>());
	Point *b;
	bool to_exists = _lookup(p_to_id, b);
	ERR_FAIL_COND_V(!to_exists, PoolVector<int>());
	if (a != b) {
		ERR_FAIL_COND_V(searching, PoolVector<int>()); // a nested search (see get_point_path)
	}

	return _find_route<int>(a, b, this, [](const Point *p) { return p->id; });
}

//////////////////// registration

void AStar::_bind_methods() {
	ClassDB::bind_method("get_available_point_id", &AStar::get_available_point_id);
	ClassDB::bind_method("add_point", &AStar::add_point, 1.0);
	ClassDB::bind_method("get_point_position", &AStar::get_point_position);
	ClassDB::bind_method("set_point_position", &AStar::set_point_position);
	ClassDB::bind_method("get_point_weight_scale", &AStar::get_point_weight_scale);
	ClassDB::bind_method("set_point_weight_scale", &AStar::set_point_weight_scale);
	ClassDB::bind_method("remove_point", &AStar::remove_point);
	ClassDB::bind_method("has_point", &AStar::has_point);
	ClassDB::bind_method("get_point_connections", &AStar::get_point_connections);
	ClassDB::bind_method("get_points", &AStar::get_points);

	ClassDB::bind_method("set_point_disabled", &AStar::set_point_disabled, true);
	ClassDB::bind_method("is_point_disabled", &AStar::is_point_disabled);

	ClassDB::bind_method("connect_points", &AStar::connect_points, true);
	ClassDB::bind_method("disconnect_points", &AStar::disconnect_points, true);
	ClassDB::bind_method("are_points_connected", &AStar::are_points_connected, true);

	ClassDB::bind_method("get_point_count", &AStar::get_point_count);
	ClassDB::bind_method("get_point_capacity", &AStar::get_point_capacity);
	ClassDB::bind_method("reserve_space", &AStar::reserve_space);
	ClassDB::bind_method("clear", &AStar::clear);

	ClassDB::bind_method("get_closest_point", &AStar::get_closest_point, false);
	ClassDB::bind_method("get_closest_position_in_segment", &AStar::get_closest_position_in_segment);

	ClassDB::bind_method("get_point_path", &AStar::get_point_path);
	ClassDB::bind_method("get_id_path", &AStar::get_id_path);
}

AStar::AStar() {}

AStar::~AStar() {
	_free_points();
}
