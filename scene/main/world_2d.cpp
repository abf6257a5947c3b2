#include "scene/main/world_2d.h"

#include "core/config/project_settings.h"
#include "scene/main/viewport.h"
#include "servers/physics_2d_server.h"
#include "servers/redoru_rezize.h"

// Marks a viewport's entry for a notifier found new in a pass until its
// enter call: one taken out before that call was never told it entered,
// so it is not told it left either.
static const uint64_t UNTOLD_2D = uint64_t(1) << 63;

// The side of a notifier the index tells; only objects that have it are
// let in.
static VisibilityTarget2D *_target_side(Object *p_notifier) {
	return dynamic_cast<VisibilityTarget2D *>(p_notifier);
}

World2D::World2D() {
	canvas = RedoruRezize::get_singleton()->canvas_create();
	Physics2DServer *ps = Physics2DServer::get_singleton();
	if (ps) {
		space = ps->space_create();
		ps->space_set_active(space, true);
	}
	// The settings are declared whether or not there is a server to take them.
	const Variant gravity = GLOBAL_DEF("physics/2d/default_gravity", 98);
	const Variant gravity_vector = GLOBAL_DEF("physics/2d/default_gravity_vector", Vector2(0, 1));
	const Variant linear_damp = GLOBAL_DEF("physics/2d/default_linear_damp", 0.1);
	ProjectSettings::get_singleton()->set_custom_property_info("physics/2d/default_linear_damp", PropertyInfo(Variant::REAL, "physics/2d/default_linear_damp", PROPERTY_HINT_RANGE, "-1,100,0.001,or_greater"));
	const Variant angular_damp = GLOBAL_DEF("physics/2d/default_angular_damp", 1.0);
	ProjectSettings::get_singleton()->set_custom_property_info("physics/2d/default_angular_damp", PropertyInfo(Variant::REAL, "physics/2d/default_angular_damp", PROPERTY_HINT_RANGE, "-1,100,0.001,or_greater"));
	if (ps) {
		ps->area_set_param(space, Physics2DServer::AREA_PARAM_GRAVITY, gravity);
		ps->area_set_param(space, Physics2DServer::AREA_PARAM_GRAVITY_VECTOR, gravity_vector);
		ps->area_set_param(space, Physics2DServer::AREA_PARAM_LINEAR_DAMP, linear_damp);
		ps->area_set_param(space, Physics2DServer::AREA_PARAM_ANGULAR_DAMP, angular_damp);
	}
	// A cell size below one would divide by zero.
	cell_size = MAX(1, int(GLOBAL_DEF("world/2d/cell_size", 100)));
}

World2D::~World2D() {
	RedoruRezize::get_singleton()->free(canvas);
	if (space.is_valid() && Physics2DServer::get_singleton()) {
		Physics2DServer::get_singleton()->free(space);
	}
}

Physics2DDirectSpaceState *World2D::get_direct_space_state() {
	Physics2DServer *ps = Physics2DServer::get_singleton();
	if (!ps || !space.is_valid()) {
		return nullptr;
	}
	return ps->space_get_direct_state(space);
}

// The indexer's operations are these engine operations' bodies; their
// reports name the indexer's (_add_viewport, _notifier_add and so on).
void World2D::_register_viewport(Viewport *p_viewport, const Rect2 &p_rect) {
	QV_REPORTS_AS("_add_viewport");
	ERR_FAIL_COND(viewports.has(p_viewport));
	viewports[p_viewport].rect = p_rect;
	changed = true;
}

void World2D::_update_viewport(Viewport *p_viewport, const Rect2 &p_rect) {
	Map<Viewport *, ViewportData>::Element *E = viewports.find(p_viewport);
	ERR_FAIL_COND(!E);
	if (E->value().rect == p_rect) {
		return;
	}
	E->value().rect = p_rect;
	changed = true;
}

void World2D::_remove_viewport(Viewport *p_viewport) {
	ERR_FAIL_COND(!viewports.has(p_viewport));
	// The entry stays while its notifiers are told; each leaves it just
	// before its exit, so a handler asking again finds the entry as the exits
	// so far left it. No other viewport is affected: nothing is marked.
	Vector<Pair<Object *, ObjectID>> seen;
	const Map<Object *, uint64_t> &held = viewports[p_viewport].notifiers;
	for (const Map<Object *, uint64_t>::Element *F = held.front(); F; F = F->next()) {
		if (!(F->value() & UNTOLD_2D)) {
			seen.push_back(Pair<Object *, ObjectID>(F->key(), F->key()->get_instance_id()));
		}
	}
	const ObjectID vp_id = p_viewport->get_instance_id();
	for (int i = 0; i < seen.size() && ObjectDB::get_instance(vp_id); i++) {
		Map<Viewport *, ViewportData>::Element *E = viewports.find(p_viewport);
		if (!E || !E->value().notifiers.erase(seen[i].first)) {
			continue;
		}
		if (ObjectDB::get_instance(seen[i].second) == seen[i].first) {
			_target_side(seen[i].first)->_exit_viewport(p_viewport);
		}
	}
	viewports.erase(p_viewport);
}

Rect2 World2D::_get_viewport_rect(Viewport *p_viewport) const {
	const Map<Viewport *, ViewportData>::Element *E = viewports.find(p_viewport);
	return E ? E->value().rect : Rect2();
}

static uint64_t _cell_key(int p_x, int p_y) {
	return uint64_t(uint32_t(p_x)) | (uint64_t(uint32_t(p_y)) << 32);
}

// The cell range of a rectangle: its corners truncated to whole pixels,
// then divided by the cell size, both toward zero.
static void _cell_range(const Rect2 &p_rect, int p_cell_size, int &r_x0, int &r_y0, int &r_x1, int &r_y1) {
	// Clamped in double: INT32_MAX as a float rounds up to 2^31, which
	// wraps to the most negative int and empties the range.
	auto cell = [p_cell_size](real_t p_v) {
		const double clamped = CLAMP(double(p_v), double(INT32_MIN), double(INT32_MAX)); // NaN stays NaN
		return clamped == clamped ? int(int64_t(clamped)) / p_cell_size : 0;
	};
	r_x0 = cell(p_rect.position.x);
	r_y0 = cell(p_rect.position.y);
	r_x1 = cell(p_rect.position.x + p_rect.size.x);
	r_y1 = cell(p_rect.position.y + p_rect.size.y);
}

// Far-zoomed views name more cell positions than there are cells: past
// this many, the existing cells are walked instead. Notifiers spanning more
// cell positions than that are not put in the cells at all.
static const int64_t MAX_CELL_WALK = 10000;
// A view is measured by the product of its range's spans (not of its cell
// counts), so a range one cell wide or tall measures 0 and would always be
// walked. Scripts set the views (a camera's zoom, a canvas transform), and
// one that thin can span a whole row of cell positions: 43 million lookups
// in every pass at the default cell size, over four billion with cells of
// one pixel, which stalls every frame that has a pass for many seconds.
// Past this many positions such a view is scanned as well.
static const int64_t MAX_THIN_WALK = 100000;

static int64_t _cell_count(int p_x0, int p_y0, int p_x1, int p_y1) {
	if (p_x1 < p_x0 || p_y1 < p_y0) {
		return 0;
	}
	// Up to 2^32 a side with one-pixel cells: past INT64_MAX in all, the
	// count stops there rather than overflowing.
	const int64_t w = int64_t(p_x1) - p_x0 + 1;
	const int64_t h = int64_t(p_y1) - p_y0 + 1;
	return w > INT64_MAX / h ? INT64_MAX : w * h;
}

// Whether a range's spans multiply past the walk limit. Multiplied
// unsigned: spans of a one-pixel grid overflow a signed product.
static bool _spans_past_walk(int p_x0, int p_y0, int p_x1, int p_y1) {
	if (p_x1 < p_x0 || p_y1 < p_y0) {
		return false;
	}
	return uint64_t(int64_t(p_x1) - p_x0) * uint64_t(int64_t(p_y1) - p_y0) > uint64_t(MAX_CELL_WALK);
}

// Whether a viewport's range is walked cell by cell rather than scanned
// (an empty range is walked: no step).
static bool _walks_cells(int p_x0, int p_y0, int p_x1, int p_y1) {
	return _cell_count(p_x0, p_y0, p_x1, p_y1) <= MAX_THIN_WALK && !_spans_past_walk(p_x0, p_y0, p_x1, p_y1);
}

// A view within the walk limit meets its cells by position (x, then y),
// however it finds them; a larger one meets the existing cells in key order.
// Both orders as one number, so that found cells and the wide notifiers'
// first cells can be merged.
static uint64_t _position_order(int p_x, int p_y) {
	return (uint64_t(uint32_t(p_x) ^ 0x80000000u) << 32) | (uint32_t(p_y) ^ 0x80000000u);
}

// The first of p_a..p_b (p_a <= p_b) in the key's unsigned order.
static int _first_in_key_order(int p_a, int p_b) {
	return p_a <= 0 && p_b >= 0 ? 0 : p_a;
}

static void _count_in(Map<Object *, int> &r_notifiers, Object *p_notifier, bool p_add) {
	if (p_add) {
		r_notifiers[p_notifier]++;
		return;
	}
	Map<Object *, int>::Element *F = r_notifiers.find(p_notifier);
	ERR_FAIL_COND(!F);
	if (--F->value() == 0) {
		r_notifiers.erase(F);
	}
}

void World2D::_notifier_cells(Object *p_notifier, const Rect2 &p_rect, bool p_add) {
	QV_REPORTS_AS("_notifier_update_cells");
	int x0, y0, x1, y1;
	_cell_range(p_rect, cell_size, x0, y0, x1, y1);
	if (_cell_count(x0, y0, x1, y1) > MAX_CELL_WALK) {
		_count_in(wide.notifiers, p_notifier, p_add);
		return;
	}
	for (int64_t x = x0; x <= x1; x++) {
		for (int64_t y = y0; y <= y1; y++) {
			const uint64_t key = _cell_key(int(x), int(y));
			Map<uint64_t, CellData>::Element *E = cells.find(key);
			if (p_add) {
				if (!E) {
					E = cells.insert(key, CellData());
				}
				E->value().notifiers[p_notifier]++;
				continue;
			}
			ERR_CONTINUE(!E);
			Map<Object *, int>::Element *F = E->value().notifiers.find(p_notifier);
			ERR_CONTINUE(!F);
			if (--F->value() == 0) {
				E->value().notifiers.erase(F);
				if (E->value().notifiers.empty()) {
					cells.erase(E);
				}
			}
		}
	}
}

void World2D::_register_notifier(Object *p_notifier, const Rect2 &p_rect) {
	QV_REPORTS_AS("_notifier_add");
	ERR_FAIL_COND(!_target_side(p_notifier));
	ERR_FAIL_COND(notifiers.has(p_notifier));
	notifiers[p_notifier] = p_rect;
	_notifier_cells(p_notifier, p_rect, true);
	changed = true;
}

void World2D::_update_notifier(Object *p_notifier, const Rect2 &p_rect) {
	QV_REPORTS_AS("_notifier_update");
	Map<Object *, Rect2>::Element *E = notifiers.find(p_notifier);
	ERR_FAIL_COND(!E);
	if (E->value() == p_rect) {
		return;
	}
	_notifier_cells(p_notifier, p_rect, true);
	_notifier_cells(p_notifier, E->value(), false);
	E->value() = p_rect;
	changed = true;
}

void World2D::_remove_notifier(Object *p_notifier) {
	QV_REPORTS_AS("_notifier_remove");
	Map<Object *, Rect2>::Element *E = notifiers.find(p_notifier);
	ERR_FAIL_COND(!E);
	_notifier_cells(p_notifier, E->value(), false);
	notifiers.erase(E);
	Vector<ObjectID> left;
	for (Map<Viewport *, ViewportData>::Element *F = viewports.front(); F; F = F->next()) {
		Map<Object *, uint64_t>::Element *S = F->value().notifiers.find(p_notifier);
		if (!S) {
			continue;
		}
		const bool told = !(S->value() & UNTOLD_2D);
		F->value().notifiers.erase(S);
		if (told) {
			left.push_back(F->key()->get_instance_id());
		}
	}
	changed = true;
	for (int i = 0; i < left.size(); i++) {
		if (Viewport *vp = Object::cast_to<Viewport>(ObjectDB::get_instance(left[i]))) {
			_target_side(p_notifier)->_exit_viewport(vp);
		}
	}
}

void World2D::_update_viewport_entry(Viewport *p_viewport) {
	Map<Viewport *, ViewportData>::Element *V = viewports.find(p_viewport);
	int x0, y0, x1, y1;
	_cell_range(V->value().rect, cell_size, x0, y0, x1, y1);
	const uint64_t p = ++pass;
	Map<Object *, uint64_t> &seen = V->value().notifiers;
	// Held by id as well: a handler may free any notifier of the lists.
	Vector<Pair<Object *, ObjectID>> added;
	auto meet = [&](Object *p_notifier) {
		Map<Object *, uint64_t>::Element *S = seen.find(p_notifier);
		if (S) {
			S->value() = p;
		} else {
			seen.insert(p_notifier, p | UNTOLD_2D);
			added.push_back(Pair<Object *, ObjectID>(p_notifier, p_notifier->get_instance_id()));
		}
	};
	// A cell found, or a wide notifier, where the pass meets it.
	struct Ordered {
		uint64_t order;
		Object *notifier;
		const CellData *cell;
	};
	struct ByOrder {
		bool operator()(const Ordered &p_a, const Ordered &p_b) const {
			return p_a.order != p_b.order ? p_a.order < p_b.order : p_a.notifier < p_b.notifier;
		}
	};
	const bool by_key = _spans_past_walk(x0, y0, x1, y1);
	// The wide notifiers are in no cell: each is met where the first cell of
	// the view that its range covers would be, with the notifiers of that
	// cell in their order.
	Vector<Ordered> wide_first;
	if (_cell_count(x0, y0, x1, y1) > 0) {
		for (const Map<Object *, int>::Element *W = wide.notifiers.front(); W; W = W->next()) {
			int nx0, ny0, nx1, ny1;
			_cell_range(notifiers[W->key()], cell_size, nx0, ny0, nx1, ny1);
			if (nx0 > x1 || nx1 < x0 || ny0 > y1 || ny1 < y0) {
				continue;
			}
			const int ax0 = MAX(nx0, x0);
			const int ay0 = MAX(ny0, y0);
			const uint64_t order = by_key ? _cell_key(_first_in_key_order(ax0, MIN(nx1, x1)), _first_in_key_order(ay0, MIN(ny1, y1))) : _position_order(ax0, ay0);
			wide_first.push_back(Ordered{ order, W->key(), nullptr });
		}
		wide_first.sort_custom<ByOrder>();
	}
	int next_wide = 0;
	auto visit = [&](uint64_t p_order, const CellData &p_cell) {
		for (; next_wide < wide_first.size() && wide_first[next_wide].order < p_order; next_wide++) {
			meet(wide_first[next_wide].notifier);
		}
		if (next_wide == wide_first.size() || wide_first[next_wide].order != p_order) {
			for (const Map<Object *, int>::Element *N = p_cell.notifiers.front(); N; N = N->next()) {
				meet(N->key());
			}
			return;
		}
		CellData with_wide = p_cell;
		for (; next_wide < wide_first.size() && wide_first[next_wide].order == p_order; next_wide++) {
			with_wide.notifiers[wide_first[next_wide].notifier] = 1;
		}
		for (const Map<Object *, int>::Element *N = with_wide.notifiers.front(); N; N = N->next()) {
			meet(N->key());
		}
	};
	if (_walks_cells(x0, y0, x1, y1)) {
		for (int64_t x = x0; x <= x1; x++) {
			for (int64_t y = y0; y <= y1; y++) {
				const Map<uint64_t, CellData>::Element *E = cells.find(_cell_key(int(x), int(y)));
				if (E) {
					visit(_position_order(int(x), int(y)), E->value());
				}
			}
		}
	} else {
		// A thin view's cells are found by a scan and met by position.
		Vector<Ordered> found;
		for (const Map<uint64_t, CellData>::Element *E = cells.front(); E; E = E->next()) {
			const int x = int(uint32_t(E->key()));
			const int y = int(uint32_t(E->key() >> 32));
			if (x >= x0 && x <= x1 && y >= y0 && y <= y1) {
				if (by_key) {
					visit(E->key(), E->value());
				} else {
					found.push_back(Ordered{ _position_order(x, y), nullptr, &E->value() });
				}
			}
		}
		found.sort_custom<ByOrder>();
		for (int i = 0; i < found.size(); i++) {
			visit(found[i].order, *found[i].cell);
		}
	}
	for (; next_wide < wide_first.size(); next_wide++) {
		meet(wide_first[next_wide].notifier);
	}
	Vector<Pair<Object *, ObjectID>> removed;
	for (Map<Object *, uint64_t>::Element *S = seen.front(); S; S = S->next()) {
		if ((S->value() & ~UNTOLD_2D) != p) {
			removed.push_back(Pair<Object *, ObjectID>(S->key(), S->key()->get_instance_id()));
		}
	}
	const ObjectID vp_id = p_viewport->get_instance_id();
	auto alive = [](const Pair<Object *, ObjectID> &p_n) { return ObjectDB::get_instance(p_n.second) == p_n.first; };
	// A handler may take a notifier or the viewport out of the index before
	// its turn: whoever is no longer in the entry is not told to enter, and
	// whoever was already dropped from it was told to leave then.
	auto held = [&](Object *p_notifier) {
		Map<Viewport *, ViewportData>::Element *E = viewports.find(p_viewport);
		return E && E->value().notifiers.has(p_notifier);
	};
	for (int i = 0; i < added.size() && ObjectDB::get_instance(vp_id); i++) {
		Map<Viewport *, ViewportData>::Element *E = viewports.find(p_viewport);
		Map<Object *, uint64_t>::Element *S = E ? E->value().notifiers.find(added[i].first) : nullptr;
		if (S && alive(added[i])) {
			S->value() &= ~UNTOLD_2D;
			_target_side(added[i].first)->_enter_viewport(p_viewport);
		}
	}
	for (int i = 0; i < removed.size() && ObjectDB::get_instance(vp_id); i++) {
		// Erased before the exit runs.
		if (!held(removed[i].first)) {
			continue;
		}
		viewports.find(p_viewport)->value().notifiers.erase(removed[i].first);
		if (alive(removed[i])) {
			_target_side(removed[i].first)->_exit_viewport(p_viewport);
		}
	}
}

void World2D::_update() {
	// Cleared first: what handlers change during the pass waits for the next.
	changed = false;
	// The viewports as they are now: a handler may add or free some.
	Vector<Pair<Viewport *, ObjectID>> shown;
	for (Map<Viewport *, ViewportData>::Element *E = viewports.front(); E; E = E->next()) {
		shown.push_back(Pair<Viewport *, ObjectID>(E->key(), E->key()->get_instance_id()));
	}
	for (int i = 0; i < shown.size(); i++) {
		if (ObjectDB::get_instance(shown[i].second) == shown[i].first && viewports.has(shown[i].first)) {
			_update_viewport_entry(shown[i].first);
		}
	}
}

void World2D::_bind_methods() {
	ClassDB::bind_method("get_canvas", &World2D::get_canvas);
	ClassDB::bind_method("get_space", &World2D::get_space);
	ClassDB::bind_method("get_direct_space_state", &World2D::get_direct_space_state);
	ADD_PROPERTY(PropertyInfo(Variant::_RID, "canvas", PROPERTY_HINT_NONE, "", 0), "", "get_canvas");
	ADD_PROPERTY(PropertyInfo(Variant::_RID, "space", PROPERTY_HINT_NONE, "", 0), "", "get_space");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "direct_space_state", PROPERTY_HINT_RESOURCE_TYPE, "Physics2DDirectSpaceState", 0), "", "get_direct_space_state");
}
