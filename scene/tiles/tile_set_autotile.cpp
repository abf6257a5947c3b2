// TileSet's subtile data of auto and atlas tiles, and the choice of a
// subtile for a cell: by bitmask for auto tiles, by priority for atlas
// tiles, either of them taken over by the set's script when it says so.

#include "scene/tiles/tile_set.h"

#include "core/math/math_funcs.h"
#include "core/object/script_language.h"
#include "scene/main/node.h"

// Reads and writes the AutotileData record held inside a tile of tile_map, and picks the subtile
// coordinate a map draws for a cell. The accessors refuse an id that has no tile, because indexing
// the map in a setter would otherwise add one. Sparse maps hold the per-subtile values, so a
// reader looks the coordinate up and gives a default when it is missing. Both choice methods ask
// the script first, then weigh candidates by the priorities stored here, and fall back to the icon
// coordinate when nothing can be drawn. Bitmask mode, spacing, icon and z index raise "changed" on
// writing; the other setters store silently.
void TileSet::autotile_set_bitmask_mode(int p_id, BitmaskMode p_mode) {
	ERR_FAIL_COND(!tile_map.has(p_id));
	tile_map[p_id].autotile_data.bitmask_mode = p_mode;
	emit_changed();
}

TileSet::BitmaskMode TileSet::autotile_get_bitmask_mode(int p_id) const {
	ERR_FAIL_COND_V(!tile_map.has(p_id), BITMASK_2X2);
	return tile_map[p_id].autotile_data.bitmask_mode;
}

void TileSet::autotile_set_size(int p_id, Size2 p_size) {
	ERR_FAIL_COND(!tile_map.has(p_id));
	// Zero is refused as well as negative sizes, because the atlas choice divides the region by
	// this size to count its columns and rows.
	ERR_FAIL_COND(p_size.x <= 0 || p_size.y <= 0);
	tile_map[p_id].autotile_data.size = p_size;
}

Size2 TileSet::autotile_get_size(int p_id) const {
	ERR_FAIL_COND_V(!tile_map.has(p_id), Size2());
	return tile_map[p_id].autotile_data.size;
}

void TileSet::autotile_set_spacing(int p_id, int p_spacing) {
	ERR_FAIL_COND(!tile_map.has(p_id));
	ERR_FAIL_COND(p_spacing < 0);
	tile_map[p_id].autotile_data.spacing = p_spacing;
	emit_changed();
}

int TileSet::autotile_get_spacing(int p_id) const {
	ERR_FAIL_COND_V(!tile_map.has(p_id), 0);
	return tile_map[p_id].autotile_data.spacing;
}

void TileSet::autotile_set_icon_coordinate(int p_id, Vector2 p_coord) {
	ERR_FAIL_COND(!tile_map.has(p_id));
	tile_map[p_id].autotile_data.icon_coord = p_coord;
	emit_changed();
}

Vector2 TileSet::autotile_get_icon_coordinate(int p_id) const {
	ERR_FAIL_COND_V(!tile_map.has(p_id), Vector2());
	return tile_map[p_id].autotile_data.icon_coord;
}

void TileSet::autotile_set_bitmask(int p_id, Vector2 p_coord, uint32_t p_flag) {
	ERR_FAIL_COND(!tile_map.has(p_id));
	Map<Vector2, uint32_t> &flags = tile_map[p_id].autotile_data.flags;
	// Erasing on 0 keeps the map free of empty entries, and the getter still answers 0 for that
	// coordinate. It also takes the subtile out of the bitmask choice, which walks only the
	// entries of this map.
	if (p_flag == 0) {
		flags.erase(p_coord);
	} else {
		flags[p_coord] = p_flag;
	}
}

uint32_t TileSet::autotile_get_bitmask(int p_id, Vector2 p_coord) const {
	ERR_FAIL_COND_V(!tile_map.has(p_id), 0);
	const Map<Vector2, uint32_t>::Element *E = tile_map[p_id].autotile_data.flags.find(p_coord);
	return E ? E->value() : 0;
}

void TileSet::autotile_clear_bitmask_map(int p_id) {
	ERR_FAIL_COND(!tile_map.has(p_id));
	tile_map[p_id].autotile_data.flags.clear();
}

void TileSet::autotile_set_subtile_priority(int p_id, const Vector2 &p_coord, int p_priority) {
	ERR_FAIL_COND(!tile_map.has(p_id));
	ERR_FAIL_COND(p_priority <= 0);
	tile_map[p_id].autotile_data.priority_map[p_coord] = p_priority;
}

int TileSet::autotile_get_subtile_priority(int p_id, const Vector2 &p_coord) const {
	ERR_FAIL_COND_V(!tile_map.has(p_id), 1);
	const Map<Vector2, int>::Element *E = tile_map[p_id].autotile_data.priority_map.find(p_coord);
	// A subtile without an entry weighs 1, so it still takes part in a draw beside subtiles that
	// were given a priority.
	return E ? E->value() : 1;
}

void TileSet::autotile_set_z_index(int p_id, const Vector2 &p_coord, int p_z_index) {
	ERR_FAIL_COND(!tile_map.has(p_id));
	// A z index of 0 is kept as an entry here, but the stored form leaves it out; after loading,
	// the missing entry reads as 0 again.
	tile_map[p_id].autotile_data.z_index_map[p_coord] = p_z_index;
	emit_changed();
}

int TileSet::autotile_get_z_index(int p_id, const Vector2 &p_coord) const {
	ERR_FAIL_COND_V(!tile_map.has(p_id), 1);
	const Map<Vector2, int>::Element *E = tile_map[p_id].autotile_data.z_index_map.find(p_coord);
	return E ? E->value() : 0;
}

void TileSet::autotile_set_light_occluder(int p_id, const Ref<OccluderPolygon2D> &p_light_occluder, const Vector2 &p_coord) {
	ERR_FAIL_COND(!tile_map.has(p_id));
	Map<Vector2, Ref<OccluderPolygon2D>> &occluders = tile_map[p_id].autotile_data.occluder_map;
	if (p_light_occluder.is_null()) {
		occluders.erase(p_coord);
	} else {
		occluders[p_coord] = p_light_occluder;
	}
}

Ref<OccluderPolygon2D> TileSet::autotile_get_light_occluder(int p_id, const Vector2 &p_coord) const {
	ERR_FAIL_COND_V(!tile_map.has(p_id), Ref<OccluderPolygon2D>());
	const Map<Vector2, Ref<OccluderPolygon2D>>::Element *E = tile_map[p_id].autotile_data.occluder_map.find(p_coord);
	return E ? E->value() : Ref<OccluderPolygon2D>();
}

void TileSet::autotile_set_navigation_polygon(int p_id, const Ref<NavigationPolygon> &p_navigation_polygon, const Vector2 &p_coord) {
	ERR_FAIL_COND(!tile_map.has(p_id));
	Map<Vector2, Ref<NavigationPolygon>> &navpolys = tile_map[p_id].autotile_data.navpoly_map;
	if (p_navigation_polygon.is_null()) {
		navpolys.erase(p_coord);
	} else {
		navpolys[p_coord] = p_navigation_polygon;
	}
}

Ref<NavigationPolygon> TileSet::autotile_get_navigation_polygon(int p_id, const Vector2 &p_coord) const {
	ERR_FAIL_COND_V(!tile_map.has(p_id), Ref<NavigationPolygon>());
	const Map<Vector2, Ref<NavigationPolygon>>::Element *E = tile_map[p_id].autotile_data.navpoly_map.find(p_coord);
	return E ? E->value() : Ref<NavigationPolygon>();
}

// Subtile choice.

bool TileSet::_script_answer(const StringName &p_method, const Variant &p_a, const Variant &p_b, const Variant &p_c, const Variant &p_d, Variant &r_answer) const {
	// Returns whether the hook exists and was called, not whether its answer is usable. Each
	// caller therefore checks the type of r_answer before taking it, and makes its own choice when
	// the type is wrong.
	ScriptInstance *si = get_script_instance();
	if (!si || !si->has_method(p_method)) {
		return false;
	}
	r_answer = si->call(p_method, p_a, p_b, p_c, p_d);
	return true;
}

bool TileSet::is_tile_bound(int p_drawn_id, int p_neighbor_id) {
	// Equal ids are bound before the script is asked, so a script can bind different tiles to each
	// other but cannot separate a tile from itself. An answer that is not a bool, such as the int
	// 1, counts as not bound.
	if (p_drawn_id == p_neighbor_id) {
		return true;
	}
	Variant answer;
	if (_script_answer("_is_tile_bound", p_drawn_id, p_neighbor_id, Variant(), Variant(), answer) && answer.get_type() == Variant::BOOL) {
		return answer;
	}
	return false;
}

Vector2 TileSet::autotile_get_subtile_for_bitmask(int p_id, uint16_t p_bitmask, const Node *p_tilemap_node, const Vector2 &p_tile_location) {
	ERR_FAIL_COND_V(!tile_map.has(p_id), Vector2());
	Variant answer;
	// The order of these tests matters: the hook runs only for a node whose class name is exactly
	// "TileMap". An answer of another type than Vector2 is dropped and the choice goes on below.
	if (p_tilemap_node && p_tilemap_node->get_class_name() == "TileMap" &&
			_script_answer("_forward_subtile_selection", p_id, int(p_bitmask), p_tilemap_node, p_tile_location, answer) &&
			answer.get_type() == Variant::VECTOR2) {
		return answer;
	}

	const AutotileData &data = tile_map[p_id].autotile_data;
	// In 2x2 mode the edges and the centre are never compared.
	const uint32_t always_ignored = data.bitmask_mode == BITMASK_2X2 ? uint32_t(BIND_TOP | BIND_LEFT | BIND_CENTER | BIND_RIGHT | BIND_BOTTOM) << 16 : 0;
	Vector<Vector2> coords;
	Vector<int> priorities;
	// 64 bits: priorities that would wrap a 32-bit sum to 0 still divide.
	uint64_t priority_sum = 0;
	for (const Map<Vector2, uint32_t>::Element *E = data.flags.front(); E; E = E->next()) {
		const uint32_t mask = E->value() | always_ignored;
		// The low 16 bits are the wanted neighbours and the high 16 the bits to ignore. With flags
		// 65584 (48 wanted, bit 0 ignored) a cell bitmask of 49 differs in bit 0 alone and
		// matches, while 50 differs in bit 1 and does not.
		if ((((mask & 0xFFFF) ^ p_bitmask) & ~(mask >> 16) & 0xFFFF) == 0) {
			const int priority = autotile_get_subtile_priority(p_id, E->key());
			coords.push_back(E->key());
			priorities.push_back(priority);
			priority_sum += uint64_t(priority);
		}
	}
	if (coords.size() == 0 || priority_sum == 0) {
		return autotile_get_icon_coordinate(p_id);
	}
	// The draw lands in 0 to priority_sum - 1, and each candidate owns a run as long as its
	// priority. With priorities 1 and 3 the sum is 4: 0 picks the first candidate, 1 to 3 the
	// second.
	const uint64_t picked = uint64_t(Math::rand()) % priority_sum;
	uint64_t lower = 0;
	for (int i = 0; i < coords.size(); i++) {
		if (picked >= lower && picked < lower + uint64_t(priorities[i])) {
			return coords[i];
		}
		lower += uint64_t(priorities[i]);
	}
	return coords[0];
}

Vector2 TileSet::atlastile_get_subtile_by_priority(int p_id, const Node *p_tilemap_node, const Vector2 &p_tile_location) {
	ERR_FAIL_COND_V(!tile_map.has(p_id), Vector2());
	Variant answer;
	if (_script_answer("_forward_atlas_subtile_selection", p_id, p_tilemap_node, p_tile_location, Variant(), answer) && answer.get_type() == Variant::VECTOR2) {
		return answer;
	}

	// The subtiles of the grid, column by column, each weighing its
	// priority: an index drawn over the total weight lands on one. Only
	// the subtiles with a priority entry weigh other than 1, so the walk
	// goes over those entries instead of the (possibly huge) grid.
	const Rect2 region = tile_get_region(p_id);
	const Size2 size = autotile_get_size(p_id);
	// Counts the cells along one axis, a partly covered last cell included: 100 pixels at size 64
	// give 2. The cap of 2^24 per axis keeps columns * rows within 2^48, far inside 64 bits, and a
	// count that is not positive becomes 0.
	const auto extent = [](float p_region, float p_size) -> int64_t {
		const float cells = Math::ceil(p_region / p_size);
		return cells > 0 ? (cells < float(1 << 24) ? int64_t(cells) : int64_t(1) << 24) : 0;
	};
	const int64_t columns = extent(region.size.x, size.x);
	const int64_t rows = extent(region.size.y, size.y);
	const Map<Vector2, int> &priorities = tile_map[p_id].autotile_data.priority_map;
	struct Weighted {
		int64_t place; // column * rows + row
		int64_t weight;
	};
	Vector<Weighted> weighted;
	int64_t total = columns * rows;
	for (const Map<Vector2, int>::Element *E = priorities.front(); E; E = E->next()) {
		const Vector2 c = E->key();
		// Entries stay in the map when the grid shrinks, so those outside it, or at fractional
		// coordinates, are passed over; they match no cell counted in total.
		if (c.x < 0 || c.y < 0 || c.x >= columns || c.y >= rows || c.x != Math::floor(c.x) || c.y != Math::floor(c.y)) {
			continue;
		}
		const int64_t weight = MAX(E->value(), 0);
		weighted.push_back({ int64_t(c.x) * rows + int64_t(c.y), weight });
		// The cell already counts 1 in total, so just the difference is added. A weight of 0 takes
		// the cell out of the draw.
		total += weight - 1;
	}
	if (total <= 0) {
		return autotile_get_icon_coordinate(p_id);
	}
	// Through the guarded draw: a tile map may pick on a script thread while
	// the main thread draws from the same generator.
	int64_t index = int64_t(Math::randf_range(0, float(total)));
	index = CLAMP(index, int64_t(0), total - 1); // the draw can land on the total itself
	int64_t extra = 0; // weight beyond 1 of the entries passed
	// Turns the drawn index into a cell, relying on weighted being in ascending place; it is
	// filled in map order and not sorted here. In a 2 x 2 grid where (0, 1) has priority 3, total
	// is 6: index 0 gives (0, 0), 1 to 3 give (0, 1), 4 gives (1, 0) and 5 gives (1, 1).
	for (int i = 0; i < weighted.size(); i++) {
		const int64_t start = weighted[i].place + extra;
		if (index < start) {
			break;
		}
		if (index < start + weighted[i].weight) {
			// Every index inside the run is moved to its start, so that subtracting extra below
			// leaves exactly this entry's place.
			index = weighted[i].place + extra;
			break;
		}
		extra += weighted[i].weight - 1;
	}
	const int64_t place = index - extra;
	// rows is at least 1 here, since an empty grid leaves total at 0 and has already returned the
	// icon coordinate.
	return Vector2(float(place / rows), float(place % rows));
}
