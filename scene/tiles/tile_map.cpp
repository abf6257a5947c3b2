// TileMap's cell grid: cells, quadrants and their server objects, the
// coordinate conversions, the layout settings, the tile set and the tree
// life cycle.

#include "scene/tiles/tile_map.h"

#include "core/math/math_funcs.h"
#include "scene/2d/collision_object_2d.h"
#include "scene/main/world_2d.h"
#include "scene/navigation_2d/navigation_2d.h"
#include "scene/tiles/tile_whole.h"
#include "servers/physics_2d_server.h"
#include "servers/redoru_rezize.h"

#include <algorithm>

namespace {

// Whether a floored coordinate is odd (NaN is not).
bool tile_map_odd(float p_floored) {
	// fmod keeps the sign of its first argument, so -3 gives -1; testing against 0 and not against
	// 1 makes negative odd rows count.
	return p_floored == p_floored && Math::fmod(p_floored, 2.0f) != 0;
}

// Rounds toward minus infinity, as quadrant keys group cells. Quadrant
// sizes are mostly powers of two, where a shift gives the same answer
// without a division per cell.
int tile_map_floor_div(int p_value, int p_divisor) {
	// A power of two has one bit set, so it shares none with the number below it: 16 & 15 is 0,
	// while 12 & 11 is 8.
	if (p_divisor > 0 && (p_divisor & (p_divisor - 1)) == 0) {
		// The shift keeps the sign: with a size of 16, -1 >> 4 is -1, so cells -16 to -1 share
		// quadrant -1. Plain division would put -1 into quadrant 0.
		return p_value >> __builtin_ctz(uint32_t(p_divisor));
	}
	// In 64 bits, because taking p_divisor - 1 off a very low value would overflow an int. With a
	// divisor of 10, -10 gives -19 / 10 = -1, -11 gives -20 / 10 = -2, and 0 gives -9 / 10 = 0.
	const int64_t v = p_value;
	return int(v > 0 ? v / p_divisor : (v - (p_divisor - 1)) / p_divisor);
}

// A quadrant's cells stay ascending; cells painted row by row append.
void tile_map_cells_insert(LocalVector<TileMap::PosKey> &r_cells, const TileMap::PosKey &p_key) {
	const uint32_t n = r_cells.size();
	if (n == 0 || r_cells[n - 1] < p_key) {
		r_cells.push_back(p_key);
		return;
	}
	// The last entry is not below p_key at this point, so lower_bound cannot return the end and
	// *at can be read. A key already present is not added twice.
	TileMap::PosKey *at = std::lower_bound(r_cells.ptr(), r_cells.ptr() + n, p_key);
	if (!(*at == p_key)) {
		r_cells.insert(uint32_t(at - r_cells.ptr()), p_key);
	}
}

// A missing key changes nothing. The end test has to come first, since lower_bound returns the end
// for an empty list or a key above every entry.
void tile_map_cells_erase(LocalVector<TileMap::PosKey> &r_cells, const TileMap::PosKey &p_key) {
	TileMap::PosKey *end = r_cells.ptr() + r_cells.size();
	TileMap::PosKey *at = std::lower_bound(r_cells.ptr(), end, p_key);
	if (at != end && *at == p_key) {
		r_cells.remove(uint32_t(at - r_cells.ptr()));
	}
}

} // namespace

// Leaves out dirty_list, the link into dirty_quadrant_list, because a link belongs to one object.
// The RIDs are copied as plain handles, so both quadrants then name the same server objects and
// only one of them may free them.
void TileMap::Quadrant::_copy(const Quadrant &p_q) {
	position = p_q.position;
	canvas_items = p_q.canvas_items;
	body = p_q.body;
	shape_owner_id = p_q.shape_owner_id;
	navpoly_ids = p_q.navpoly_ids;
	occluder_instances = p_q.occluder_instances;
	cells = p_q.cells;
}

TileMap::TileMap() {
	// The global transform notification leads to _update_quadrant_transform. The local one starts
	// switched off; its handler acts only when the shapes live in the parent.
	set_notify_transform(true);
	set_notify_local_transform(false);
}

TileMap::~TileMap() {
	// The quadrants hold server objects by handle, which have to be freed explicitly.
	clear();
}

// Quadrants.

int TileMap::_get_quadrant_size() const {
	// With y-sorting each cell gets a quadrant of its own, so that it can be sorted by its own
	// position and not with its neighbours.
	return y_sort_mode ? 1 : quadrant_size;
}

TileMap::PosKey TileMap::_quadrant_key(const PosKey &p_k) const {
	// With a size of 16, cell (-1, 17) falls in quadrant (-1, 1).
	const int q = _get_quadrant_size();
	return PosKey::wrap(tile_map_floor_div(p_k.x, q), tile_map_floor_div(p_k.y, q));
}

Map<TileMap::PosKey, TileMap::Quadrant>::Element *TileMap::_create_quadrant(const PosKey &p_qk) {
	Quadrant q;
	const int s = _get_quadrant_size();
	// The quadrant sits at its first cell: with a size of 16, key (-1, 2) starts at cell (-16,
	// 32). The product is formed in 64 bits so that it cannot overflow before tile_pinned gets it.
	q.position = _map_to_world(tile_pinned(int64_t(p_qk.x) * s), tile_pinned(int64_t(p_qk.y) * s));
	q.position += get_cell_draw_offset();
	if (tile_origin == TILE_ORIGIN_CENTER) {
		q.position += Vector2(cell_size_x / 2, cell_size_y / 2);
	} else if (tile_origin == TILE_ORIGIN_BOTTOM_LEFT) {
		q.position.y += cell_size_y;
	}
	Transform2D xform;
	xform.set_origin(q.position);

	// The collision shapes have one of three homes: a body of the quadrant's own, a shape owner in
	// the parent, or, while no parent is known, none, marked by -1.
	if (!collision_use_parent) {
		Physics2DServer *ps = Physics2DServer::get_singleton();
		q.body = ps->body_create();
		ps->body_set_mode(q.body, collision_use_kinematic ? Physics2DServer::BODY_MODE_KINEMATIC : Physics2DServer::BODY_MODE_STATIC);
		ps->body_attach_object_instance_id(q.body, uint32_t(get_instance_id()));
		ps->body_set_collision_layer(q.body, collision_layer);
		ps->body_set_collision_mask(q.body, collision_mask);
		ps->body_set_param(q.body, Physics2DServer::BODY_PARAM_FRICTION, friction);
		ps->body_set_param(q.body, Physics2DServer::BODY_PARAM_BOUNCE, bounce);
		// Outside the tree there is no world to take a space from, so the body gets only its local
		// origin; entering the tree supplies the global transform and the space.
		if (is_inside_tree()) {
			xform = get_global_transform() * xform;
			ps->body_set_space(q.body, get_world_2d()->get_space());
		}
		ps->body_set_state(q.body, Physics2DServer::BODY_STATE_TRANSFORM, xform);
	} else if (collision_parent) {
		q.shape_owner_id = collision_parent->create_shape_owner(this);
	} else {
		q.shape_owner_id = uint32_t(-1);
	}
	quadrant_order_dirty = true;
	return quadrant_map.insert(p_qk, q);
}

Map<TileMap::PosKey, TileMap::Quadrant>::Element *TileMap::_find_quadrant(const PosKey &p_qk) {
	// Neighbouring cells mostly fall in the same quadrant, so the last hit saves a map search. A
	// miss is stored as null and searched again next time, so adding a quadrant needs no reset
	// here.
	if (!last_quadrant || !(last_quadrant->key() == p_qk)) {
		last_quadrant = quadrant_map.find(p_qk);
	}
	return last_quadrant;
}

void TileMap::_erase_quadrant(Map<PosKey, Quadrant>::Element *Q) {
	// The remembered element may be the one about to go.
	last_quadrant = nullptr;
	Quadrant &q = Q->value();
	if (!collision_use_parent) {
		Physics2DServer::get_singleton()->free(q.body);
	} else if (collision_parent) {
		collision_parent->remove_shape_owner(q.shape_owner_id);
	}
	RedoruRezize *rs = RedoruRezize::get_singleton();
	for (List<RID>::Element *E = q.canvas_items.front(); E; E = E->next()) {
		rs->free(E->get());
	}
	q.canvas_items.clear();
	// The dirty list links straight into the quadrant, so the link must be taken out before the
	// map entry is destroyed; otherwise the next update would walk into freed memory.
	if (q.dirty_list.in_list()) {
		dirty_quadrant_list.remove(&q.dirty_list);
	}
	if (navigation) {
		for (Map<PosKey, Quadrant::NavPoly>::Element *E = q.navpoly_ids.front(); E; E = E->next()) {
			navigation->navpoly_remove(E->value().id);
		}
		q.navpoly_ids.clear();
	}
	for (Map<PosKey, Quadrant::Occluder>::Element *E = q.occluder_instances.front(); E; E = E->next()) {
		rs->free(E->value().id);
	}
	q.occluder_instances.clear();
	// Comes last, because q refers into this element.
	quadrant_map.erase(Q);
}

void TileMap::_make_quadrant_dirty(Map<PosKey, Quadrant>::Element *Q, bool update) {
	Quadrant &q = Q->value();
	if (!q.dirty_list.in_list()) {
		dirty_quadrant_list.add(&q.dirty_list);
	}
	// One deferred update serves all quadrants marked before it runs, so later calls only add to
	// the list. The flag goes up even when no call is queued: _recreate_quadrants passes false and
	// runs the update itself.
	if (pending_update) {
		return;
	}
	pending_update = true;
	if (is_inside_tree() && update) {
		call_deferred("update_dirty_quadrants");
	}
}

void TileMap::_clear_quadrants() {
	// Takes the front each time, since _erase_quadrant destroys the element and an iterator to it
	// would dangle.
	while (quadrant_map.size()) {
		_erase_quadrant(quadrant_map.front());
	}
}

// Quadrants are derived data: they can be dropped and rebuilt at any time from cell_map, which
// this does not change. It is also the target of the tile set's "changed" signal, connected by
// name in set_tileset.
void TileMap::_recreate_quadrants() {
	_clear_quadrants();
	const LocalVector<uint32_t> &keys = cell_map.ordered_keys();
	for (uint32_t i = 0; i < keys.size(); i++) {
		const PosKey k = PosKey::from_order(keys[i]);
		const PosKey qk = _quadrant_key(k);
		Map<PosKey, Quadrant>::Element *Q = quadrant_map.find(qk);
		if (!Q) {
			Q = _create_quadrant(qk);
			dirty_quadrant_list.add(&Q->value().dirty_list);
		}
		tile_map_cells_insert(Q->value().cells, k);
		_make_quadrant_dirty(Q, false);
	}
	update_dirty_quadrants();
}

void TileMap::_update_quadrant_transform() {
	if (!is_inside_tree()) {
		return;
	}
	const Transform2D global = get_global_transform();
	// Navigation polygons are placed relative to the navigation node, whereas bodies and occluders
	// take global transforms.
	const Transform2D nav_rel = navigation ? get_relative_transform_to_parent(navigation) : Transform2D();
	Physics2DServer *ps = Physics2DServer::get_singleton();
	RedoruRezize *rs = RedoruRezize::get_singleton();
	for (Map<PosKey, Quadrant>::Element *E = quadrant_map.front(); E; E = E->next()) {
		Quadrant &q = E->value();
		Transform2D xform;
		xform.set_origin(q.position);
		if (!collision_use_parent) {
			ps->body_set_state(q.body, Physics2DServer::BODY_STATE_TRANSFORM, global * xform);
		}
		if (navigation) {
			for (Map<PosKey, Quadrant::NavPoly>::Element *F = q.navpoly_ids.front(); F; F = F->next()) {
				navigation->navpoly_set_transform(F->value().id, nav_rel * F->value().transform);
			}
		}
		for (Map<PosKey, Quadrant::Occluder>::Element *F = q.occluder_instances.front(); F; F = F->next()) {
			rs->canvas_light_occluder_set_transform(F->value().id, global * F->value().transform);
		}
	}
}

// An empty RID takes the bodies out of their space, as _exit_quadrants does. With shapes in the
// parent there are no bodies to move.
void TileMap::_update_quadrant_space(const RID &p_space) {
	if (collision_use_parent) {
		return;
	}
	Physics2DServer *ps = Physics2DServer::get_singleton();
	for (Map<PosKey, Quadrant>::Element *E = quadrant_map.front(); E; E = E->next()) {
		ps->body_set_space(E->value().body, p_space);
	}
}

// Leaving the tree takes the quadrants out of the world; their bodies,
// canvas items and the quadrants themselves stay for the next entry.
void TileMap::_exit_quadrants() {
	_update_quadrant_space(RID());
	RedoruRezize *rs = RedoruRezize::get_singleton();
	for (Map<PosKey, Quadrant>::Element *E = quadrant_map.front(); E; E = E->next()) {
		Quadrant &q = E->value();
		if (navigation) {
			for (Map<PosKey, Quadrant::NavPoly>::Element *F = q.navpoly_ids.front(); F; F = F->next()) {
				navigation->navpoly_remove(F->value().id);
			}
			q.navpoly_ids.clear();
		}
		if (collision_parent) {
			// Must happen while collision_parent is still set; -1 then marks the quadrant as
			// having no owner.
			collision_parent->remove_shape_owner(q.shape_owner_id);
			q.shape_owner_id = uint32_t(-1);
		}
		for (Map<PosKey, Quadrant::Occluder>::Element *F = q.occluder_instances.front(); F; F = F->next()) {
			rs->free(F->value().id);
		}
		q.occluder_instances.clear();
	}
	collision_parent = nullptr;
	// With both pointers null, a later _erase_quadrant no longer calls into nodes this map has
	// left.
	navigation = nullptr;
}

void TileMap::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			// The navigation node and the collision parent are looked up before the rebuild,
			// because creating quadrants depends on them.
			navigation = Navigation2D::find_from(this);
			if (collision_use_parent) {
				// Done before collision_parent is set, so that erasing does not ask the new parent
				// to remove shape owners it never made.
				_clear_quadrants();
				collision_parent = Object::cast_to<CollisionObject2D>(get_parent());
			}
			pending_update = true;
			_recreate_quadrants();
			update_dirty_quadrants();
			const RID space = get_world_2d()->get_space();
			_update_quadrant_transform();
			_update_quadrant_space(space);
		} break;
		case NOTIFICATION_EXIT_TREE:
			_exit_quadrants();
			break;
		case NOTIFICATION_TRANSFORM_CHANGED:
			_update_quadrant_transform();
			break;
		case NOTIFICATION_LOCAL_TRANSFORM_CHANGED:
			// The shapes in the parent sit at this node's local transform.
			if (collision_use_parent) {
				_recreate_quadrants();
			}
			break;
	}
}

// Cells.

void TileMap::set_cell(int p_x, int p_y, int p_tile, bool p_flip_x, bool p_flip_y, bool p_transpose, Vector2 p_autotile_coord) {
	const PosKey pk = PosKey::wrap(p_x, p_y);
	Cell *cell = cell_map.find(pk.order());
	// Erasing an empty cell ends here, without touching a quadrant or queueing an update.
	if (!cell && p_tile == INVALID_CELL) {
		return;
	}
	const PosKey qk = _quadrant_key(pk);
	if (p_tile == INVALID_CELL) {
		cell_map.erase(pk.order());
		Map<PosKey, Quadrant>::Element *Q = _find_quadrant(qk);
		ERR_FAIL_COND(!Q);
		Quadrant &q = Q->value();
		tile_map_cells_erase(q.cells, pk);
		// The last cell takes its quadrant along, together with the server objects, so erasing
		// leaves no empty quadrant behind.
		if (q.cells.size() == 0) {
			_erase_quadrant(Q);
		} else {
			_make_quadrant_dirty(Q);
		}
		used_size_cache_dirty = true;
		return;
	}

	Map<PosKey, Quadrant>::Element *Q = _find_quadrant(qk);
	// Drops the top 8 bits and takes bit 23 as the sign: 5 stays 5, -1 stays -1, and 8388608
	// becomes -8388608. It is done before the comparison below, so that the stored form is
	// compared with the stored form.
	const int32_t id = int32_t(uint32_t(p_tile) << 8) >> 8; // 24 bits, sign-extended
	const int16_t coord_x = tile_low16(tile_whole(p_autotile_coord.x));
	const int16_t coord_y = tile_low16(tile_whole(p_autotile_coord.y));
	if (!cell) {
		// The table keeps a value's address until its key is erased, so the pointer stays good
		// while the quadrant is made.
		cell = &cell_map.insert(pk.order());
		if (!Q) {
			Q = _create_quadrant(qk);
		}
		tile_map_cells_insert(Q->value().cells, pk);
	} else {
		ERR_FAIL_COND(!Q);
		const Cell &c = *cell;
		// Writing the same content again marks nothing dirty, so repainting a region costs no
		// rebuild.
		if (c.id == id && c.flip_h == p_flip_x && c.flip_v == p_flip_y && c.transpose == p_transpose &&
				c.autotile_coord_x == coord_x && c.autotile_coord_y == coord_y) {
			return;
		}
	}
	Cell &c = *cell;
	c.id = id;
	c.flip_h = p_flip_x;
	c.flip_v = p_flip_y;
	c.transpose = p_transpose;
	c.autotile_coord_x = coord_x;
	c.autotile_coord_y = coord_y;
	_make_quadrant_dirty(Q);
	used_size_cache_dirty = true;
}

void TileMap::set_cellv(const Vector2 &p_pos, int p_tile, bool p_flip_x, bool p_flip_y, bool p_transpose) {
	// Passes no autotile coordinate, so the default argument of set_cell replaces whatever the
	// cell held before.
	set_cell(tile_whole(p_pos.x), tile_whole(p_pos.y), p_tile, p_flip_x, p_flip_y, p_transpose);
}

int TileMap::get_cell(int p_x, int p_y) const {
	const Cell *c = cell_map.find(PosKey::wrap(p_x, p_y).order());
	return c ? c->id : int(INVALID_CELL);
}

int TileMap::get_cellv(const Vector2 &p_pos) const {
	return get_cell(tile_whole(p_pos.x), tile_whole(p_pos.y));
}

bool TileMap::is_cell_x_flipped(int p_x, int p_y) const {
	const Cell *c = cell_map.find(PosKey::wrap(p_x, p_y).order());
	// An empty cell counts as not flipped; the same goes for the two queries below.
	return c && c->flip_h;
}

bool TileMap::is_cell_y_flipped(int p_x, int p_y) const {
	const Cell *c = cell_map.find(PosKey::wrap(p_x, p_y).order());
	return c && c->flip_v;
}

bool TileMap::is_cell_transposed(int p_x, int p_y) const {
	const Cell *c = cell_map.find(PosKey::wrap(p_x, p_y).order());
	return c && c->transpose;
}

Vector2 TileMap::get_cell_autotile_coord(int p_x, int p_y) const {
	const Cell *c = cell_map.find(PosKey::wrap(p_x, p_y).order());
	// An empty cell and a cell storing (0, 0) give the same answer; get_cell tells them apart.
	return c ? Vector2(c->autotile_coord_x, c->autotile_coord_y) : Vector2();
}

void TileMap::clear() {
	// Quadrants go first, while the cells they list still exist. The settings and the tile set are
	// kept.
	_clear_quadrants();
	cell_map.clear();
	used_size_cache_dirty = true;
}

// Coordinates.

Transform2D TileMap::get_cell_transform() const {
	switch (mode) {
		case MODE_SQUARE:
			return Transform2D(cell_size_x, 0, 0, cell_size_y, 0, 0);
		case MODE_ISOMETRIC: {
			const float hx = float(cell_size_x * 0.5);
			const float hy = float(cell_size_y * 0.5);
			// For cells of 64 x 32 the axes are (32, 16) and (-32, 16): a step in x goes right and
			// down, a step in y left and down, and cell (1, 1) lies at (0, 32).
			return Transform2D(hx, hy, -hx, hy, 0, 0);
		}
		case MODE_CUSTOM:
			return custom_transform;
	}
	return Transform2D();
}

Vector2 TileMap::get_cell_draw_offset() const {
	switch (mode) {
		case MODE_SQUARE:
			return Vector2();
		case MODE_ISOMETRIC:
			// The cell's point is the top corner of its diamond, so the left edge is half a width
			// away: -32 for a width of 64.
			return Vector2(-cell_size_x * 0.5, 0);
		case MODE_CUSTOM: {
			const Vector2 x = custom_transform[0];
			const Vector2 y = custom_transform[1];
			// Takes the lower of the two axis ends per coordinate, but never above 0: axes (20,
			// 10) and (-8, 30) give (-8, 0).
			return Vector2(MIN(0.0f, MIN(x.x, y.x)), MIN(0.0f, MIN(x.y, y.y)));
		}
	}
	return Vector2();
}

Vector2 TileMap::_map_to_world(int p_x, int p_y, bool p_ignore_ofs) const {
	return _map_to_world(get_cell_transform(), p_x, p_y, p_ignore_ofs);
}

Vector2 TileMap::_map_to_world(const Transform2D &t, int p_x, int p_y, bool p_ignore_ofs) const {
	Vector2 ret = t.xform(Vector2(p_x, p_y));
	if (p_ignore_ofs) {
		return ret;
	}
	// Odd rows (or columns) shift by half a cell; -1 and -3 are odd too.
	switch (half_offset) {
		case HALF_OFFSET_X:
			// With square cells of 64 x 32, cell (2, -1) lands at (128 + 32, -32) = (160, -32).
			ret += (p_y & 1) ? t[0] * 0.5 : Vector2();
			break;
		case HALF_OFFSET_NEGATIVE_X:
			ret += (p_y & 1) ? t[0] * -0.5 : Vector2();
			break;
		case HALF_OFFSET_Y:
			ret += (p_x & 1) ? t[1] * 0.5 : Vector2();
			break;
		case HALF_OFFSET_NEGATIVE_Y:
			ret += (p_x & 1) ? t[1] * -0.5 : Vector2();
			break;
		default:
			break;
	}
	return ret;
}

Vector2 TileMap::map_to_world(const Vector2 &p_pos, bool p_ignore_ofs) const {
	return _map_to_world(tile_whole(p_pos.x), tile_whole(p_pos.y), p_ignore_ofs);
}

Vector2 TileMap::world_to_map(const Vector2 &p_pos) const {
	// Undoes _map_to_world: first back to cell units, then the half-cell shift is taken out, so
	// each sign is the opposite of the one there. With 64 x 32 cells and HALF_OFFSET_X, (170, -20)
	// gives about (2.66, -0.63); row -1 is odd, so x drops to 2.16 and the cell is (2, -1).
	Vector2 ret = get_cell_transform().affine_inverse().xform(p_pos);
	switch (half_offset) {
		case HALF_OFFSET_X:
			ret.x -= tile_map_odd(Math::floor(ret.y)) ? 0.5 : 0;
			break;
		case HALF_OFFSET_NEGATIVE_X:
			ret.x += tile_map_odd(Math::floor(ret.y)) ? 0.5 : 0;
			break;
		case HALF_OFFSET_Y:
			ret.y -= tile_map_odd(Math::floor(ret.x)) ? 0.5 : 0;
			break;
		case HALF_OFFSET_NEGATIVE_Y:
			ret.y += tile_map_odd(Math::floor(ret.x)) ? 0.5 : 0;
			break;
		default:
			break;
	}
	// A point on a border, up to float error, belongs to the cell to its
	// right or below.
	ret += Vector2(0.00005, 0.00005);
	return ret.floor();
}

void TileMap::_fix_cell_transform(Transform2D &xform, const Cell &p_cell, const Vector2 &p_offset, const Size2 &p_sc) {
	Size2 s = p_sc;
	Vector2 offset = p_offset;
	// centered_textures overrides compatibility_mode: the origin-dependent branches below run only
	// without centring.
	const bool legacy = compatibility_mode && !centered_textures;
	if (legacy) {
		if (tile_origin == TILE_ORIGIN_BOTTOM_LEFT) {
			offset.y += cell_size_y;
		} else if (tile_origin == TILE_ORIGIN_CENTER) {
			offset += Vector2(cell_size_x / 2, cell_size_y / 2);
		}
		// Evens out the two sides of a texture that is not square. It runs before the transpose,
		// so s still has the texture's own order: 16 x 32 with only flip_v set adds 16 to
		// offset.y.
		if (s.y > s.x && ((p_cell.flip_h && (p_cell.flip_v || p_cell.transpose)) || (p_cell.flip_v && !p_cell.transpose))) {
			offset.y += s.y - s.x;
		} else if (s.x > s.y && ((p_cell.flip_v && (p_cell.flip_h || p_cell.transpose)) || (p_cell.flip_h && !p_cell.transpose))) {
			offset.x += s.x - s.y;
		}
	}
	// The transpose comes before the flips, so flip_h and flip_v act on the swapped axes. Offset
	// and size are swapped too: offset (2, 5) with size 16 x 32 becomes (5, 2) with 32 x 16.
	if (p_cell.transpose) {
		SWAP(xform.elements[0].x, xform.elements[0].y);
		SWAP(xform.elements[1].x, xform.elements[1].y);
		SWAP(offset.x, offset.y);
		SWAP(s.x, s.y);
	}
	if (p_cell.flip_h) {
		// Negating the x part of both axes mirrors the tile about x = 0, which moves it to the
		// negative side; the offset below brings it back by the width. Continuing the numbers
		// above outside compatibility mode, offset.x becomes 32 - 5 = 27.
		xform.elements[0].x = -xform.elements[0].x;
		xform.elements[1].x = -xform.elements[1].x;
		if (!legacy || tile_origin == TILE_ORIGIN_TOP_LEFT || tile_origin == TILE_ORIGIN_BOTTOM_LEFT) {
			offset.x = s.x - offset.x;
		} else if (tile_origin == TILE_ORIGIN_CENTER) {
			offset.x = s.x - offset.x / 2;
		}
	}
	if (p_cell.flip_v) {
		// The same mirroring for y, independent of flip_h, so both flags together turn the tile by
		// half a circle.
		xform.elements[1].y = -xform.elements[1].y;
		xform.elements[0].y = -xform.elements[0].y;
		if (!legacy || tile_origin == TILE_ORIGIN_TOP_LEFT) {
			offset.y = s.y - offset.y;
		} else if (tile_origin == TILE_ORIGIN_BOTTOM_LEFT || tile_origin == TILE_ORIGIN_CENTER) {
			offset.y += s.y;
		}
	}
	if (centered_textures) {
		// Added after the flips, so that mirroring does not disturb the centring, and with the
		// size as swapped by the transpose.
		offset.x += cell_size_x / 2 - tile_whole(s.x * 0.5f);
		offset.y += cell_size_y / 2 - tile_whole(s.y * 0.5f);
	}
	// Adds to the origin already in xform, so the caller's own placement is kept.
	xform.elements[2] += offset;
}

// Layout settings.

void TileMap::set_mode(Mode p_mode) {
	_relayout(mode, p_mode);
}

void TileMap::set_half_offset(HalfOffset p_half_offset) {
	_relayout(half_offset, p_half_offset);
}

void TileMap::set_custom_transform(const Transform2D &p_xform) {
	_relayout(custom_transform, p_xform);
}

void TileMap::set_cell_size(Size2 p_size) {
	// A size below 1 could end up as 0, which would leave the cell transform without an inverse
	// for world_to_map.
	ERR_FAIL_COND(p_size.x < 1 || p_size.y < 1);
	_clear_quadrants();
	cell_size_x = tile_whole(p_size.x);
	cell_size_y = tile_whole(p_size.y);
	_recreate_quadrants();
	emit_signal("settings_changed");
}

void TileMap::set_quadrant_size(int p_size) {
	// The size divides cell coordinates in tile_map_floor_div, so 0 must never get through.
	ERR_FAIL_COND(p_size < 1);
	_relayout(quadrant_size, p_size);
}

void TileMap::set_tile_origin(TileOrigin p_tile_origin) {
	_relayout(tile_origin, p_tile_origin);
}

void TileMap::set_y_sort_mode(bool p_enable) {
	_clear_quadrants();
	// Changes what _get_quadrant_size returns, and with it every quadrant key, so the old
	// quadrants cannot be kept.
	y_sort_mode = p_enable;
	RedoruRezize::get_singleton()->canvas_item_set_sort_children_by_y(get_canvas_item(), y_sort_mode);
	_recreate_quadrants();
	emit_signal("settings_changed");
}

void TileMap::set_compatibility_mode(bool p_enable) {
	_relayout(compatibility_mode, p_enable);
}

void TileMap::set_centered_textures(bool p_enable) {
	_relayout(centered_textures, p_enable);
}

void TileMap::set_clip_uv(bool p_enable) {
	// Setting the same value again skips the rebuild. Unlike the setters that emit
	// "settings_changed", this one stays silent on a change too.
	if (clip_uv == p_enable) {
		return;
	}
	_clear_quadrants();
	clip_uv = p_enable;
	_recreate_quadrants();
}

// The tile set.

void TileMap::set_tileset(const Ref<TileSet> &p_tileset) {
	if (tile_set.is_valid()) {
		// Done even when the same set is assigned again, so that the connect below does not add a
		// second connection.
		tile_set->disconnect("changed", this, "_recreate_quadrants");
	}
	_clear_quadrants();
	if (tile_set != p_tileset) {
		tile_set = p_tileset;
	}
	if (tile_set.is_valid()) {
		tile_set->connect("changed", this, "_recreate_quadrants");
	} else {
		// Taking the tile set away erases the cells as well, not just their quadrants; assigning a
		// set later does not bring them back.
		clear();
	}
	_recreate_quadrants();
	emit_signal("settings_changed");
}

void TileMap::_changed_callback(Object *p_changed, const char *p_prop) {
	// Only the set in use counts; a notice from any other object is ignored.
	if (tile_set.is_valid() && tile_set.ptr() == p_changed) {
		emit_signal("settings_changed");
	}
}
