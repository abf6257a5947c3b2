// TileMap's side of auto and atlas tiles: the bitmask of a cell's actual
// neighbourhood and the subtile it gets from the tile set, for one cell, the
// 3 x 3 block around a cell or a region. Nothing runs these by itself: the
// game calls them after editing cells.

#include "scene/tiles/tile_map.h"

#include "scene/tiles/tile_whole.h"

#include <cmath>

namespace {

// The whole numbers x from the integer part of p_from while x <= p_to, x
// compared as a float: where floats are coarser than one, every x that
// rounds to the bound still belongs. Positions past the 32-bit range address
// no cell, so the span keeps to it (which also ends it for a bound of 2^31
// or more, which every 32-bit x passes), and a NaN gives none.
struct TileMapSpan {
	int64_t first = int64_t(INT32_MAX) + 1;
	float bound;
	TileMapSpan(float p_from, float p_to) :
			bound(p_to) {
		const double from = std::trunc(double(p_from));
		if (from == from) {
			first = int64_t(CLAMP(from, double(INT32_MIN), double(INT32_MAX) + 1));
		}
	}
	bool has(int64_t p_x) const { return p_x <= INT32_MAX && float(p_x) <= bound; }
};

} // namespace

uint16_t TileMap::_cell_bitmask(int p_x, int p_y, int p_id) {
	// Neighbour positions wrap like every position.
	const auto bound = [&](int p_dx, int p_dy) {
		return tile_set->is_tile_bound(p_id, get_cell(int(uint32_t(p_x) + uint32_t(p_dx)), int(uint32_t(p_y) + uint32_t(p_dy))));
	};
	const TileSet::BitmaskMode mode = tile_set->autotile_get_bitmask_mode(p_id);
	uint16_t mask = 0;
	if (mode == TileSet::BITMASK_2X2 || mode == TileSet::BITMASK_3X3_MINIMAL) {
		// A corner counts only when both cells between it and the cell bind.
		if (bound(-1, -1) && bound(0, -1) && bound(-1, 0)) {
			mask |= TileSet::BIND_TOPLEFT;
		}
		if (bound(1, -1) && bound(0, -1) && bound(1, 0)) {
			mask |= TileSet::BIND_TOPRIGHT;
		}
		if (bound(-1, 1) && bound(0, 1) && bound(-1, 0)) {
			mask |= TileSet::BIND_BOTTOMLEFT;
		}
		if (bound(1, 1) && bound(0, 1) && bound(1, 0)) {
			mask |= TileSet::BIND_BOTTOMRIGHT;
		}
	} else {
		mask |= bound(-1, -1) ? TileSet::BIND_TOPLEFT : 0;
		mask |= bound(1, -1) ? TileSet::BIND_TOPRIGHT : 0;
		mask |= bound(-1, 1) ? TileSet::BIND_BOTTOMLEFT : 0;
		mask |= bound(1, 1) ? TileSet::BIND_BOTTOMRIGHT : 0;
	}
	if (mode != TileSet::BITMASK_2X2) {
		mask |= bound(0, -1) ? TileSet::BIND_TOP : 0;
		mask |= bound(-1, 0) ? TileSet::BIND_LEFT : 0;
		mask |= TileSet::BIND_CENTER;
		mask |= bound(1, 0) ? TileSet::BIND_RIGHT : 0;
		mask |= bound(0, 1) ? TileSet::BIND_BOTTOM : 0;
	}
	return mask;
}

void TileMap::update_cell_bitmask(int p_x, int p_y) {
	ERR_FAIL_COND(tile_set.is_null());
	const PosKey p = PosKey::wrap(p_x, p_y);
	const Cell *cell = cell_map.find(p.order());
	if (!cell) {
		return;
	}
	const int id = cell->id;
	const TileSet::TileMode tile_mode = tile_set->tile_get_tile_mode(id);
	Vector2 coord;
	if (tile_mode == TileSet::AUTO_TILE) {
		coord = tile_set->autotile_get_subtile_for_bitmask(id, _cell_bitmask(p_x, p_y, id), this, Vector2(p_x, p_y));
	} else if (tile_mode == TileSet::ATLAS_TILE) {
		// The map position, not the cell's subtile, is looked up here.
		if (tile_set->autotile_get_bitmask(id, Vector2(p_x, p_y)) != TileSet::BIND_CENTER) {
			return;
		}
		coord = tile_set->atlastile_get_subtile_by_priority(id, this, Vector2(p_x, p_y));
	} else if (tile_mode != TileSet::SINGLE_TILE) {
		return;
	}
	// A script hook may have changed the cells meanwhile.
	Cell *changed = cell_map.find(p.order());
	if (!changed) {
		return;
	}
	changed->autotile_coord_x = tile_low16(tile_whole(coord.x));
	changed->autotile_coord_y = tile_low16(tile_whole(coord.y));
	if (tile_mode == TileSet::AUTO_TILE) {
		Map<PosKey, Quadrant>::Element *Q = quadrant_map.find(_quadrant_key(p));
		ERR_FAIL_COND(!Q);
		_make_quadrant_dirty(Q);
	}
}

void TileMap::update_bitmask_area(const Vector2 &p_pos) {
	const TileMapSpan xs(p_pos.x - 1, p_pos.x + 1);
	const TileMapSpan ys(p_pos.y - 1, p_pos.y + 1);
	for (int64_t x = xs.first; xs.has(x); x++) {
		for (int64_t y = ys.first; ys.has(y); y++) {
			update_cell_bitmask(int(x), int(y));
		}
	}
}

void TileMap::update_bitmask_region(const Vector2 &p_start, const Vector2 &p_end) {
	if (p_end.x < p_start.x || p_end.y < p_start.y || (p_end.x == p_start.x && p_end.y == p_start.y)) {
		const Array used = get_used_cells();
		for (int i = 0; i < used.size(); i++) {
			const Vector2 v = used[i];
			update_cell_bitmask(int(v.x), int(v.y));
		}
		return;
	}
	const TileMapSpan xs(p_start.x - 1, p_end.x + 1);
	const TileMapSpan ys(p_start.y - 1, p_end.y + 1);
	for (int64_t x = xs.first; xs.has(x); x++) {
		for (int64_t y = ys.first; ys.has(y); y++) {
			update_cell_bitmask(int(x), int(y));
		}
	}
}
