// TileMap's stored cells: "tile_data", an int array of records with no
// header, two integers each in format 0 and three in format 1:
//   0: x in bits 0-15, y in bits 16-31 (16-bit two's complement each)
//   1: tile id in bits 0-28, flip x bit 29, flip y bit 30, transpose bit 31
//   2: subtile x in bits 0-15, subtile y in bits 16-31 (format 1 only)
// "format" is listed first, so a loader applying properties in listing
// order knows the record length before the cells arrive. Also here: the
// used cells and rectangle, the repair of cells naming missing tiles, the
// collision properties' hiding and the configuration warning.

#include "scene/tiles/tile_map.h"

#include "core/object/class_db.h"

namespace {

// Stored, never offered for editing.
const uint32_t TILE_MAP_STORED_USAGE = PROPERTY_USAGE_NOEDITOR | 1048576;

enum {
	FORMAT_1 = 0,
	FORMAT_2 = 1,
};

} // namespace

bool TileMap::_set(const StringName &p_name, const Variant &p_value) {
	if (p_name == "format") {
		if (p_value.get_type() == Variant::INT) {
			format = p_value;
			return true;
		}
	} else if (p_name == "tile_data") {
		if (p_value.is_array()) {
			_set_tile_data(p_value);
			return true;
		}
	}
	return false;
}

bool TileMap::_get(const StringName &p_name, Variant &r_ret) const {
	if (p_name == "format") {
		r_ret = FORMAT_2; // what the encoder always writes
		return true;
	}
	if (p_name == "tile_data") {
		r_ret = _get_tile_data();
		return true;
	}
	return false;
}

void TileMap::_get_property_list(List<PropertyInfo> *p_list) const {
	p_list->push_back(PropertyInfo(Variant::INT, "format", PROPERTY_HINT_NONE, "", TILE_MAP_STORED_USAGE));
	p_list->push_back(PropertyInfo(Variant::OBJECT, "tile_data", PROPERTY_HINT_NONE, "", TILE_MAP_STORED_USAGE));
}

void TileMap::_set_tile_data(const PoolVector<int> &p_data) {
	ERR_FAIL_COND(format > FORMAT_2);
	const int record = format == FORMAT_2 ? 3 : 2;
	clear();
	PoolVector<int>::Read r = p_data.read();
	// A trailing group shorter than a record is left out.
	const int usable = p_data.size() - p_data.size() % record;
	for (int i = 0; i < usable; i += record) {
		const uint32_t pos = uint32_t(r[i]);
		const uint32_t v = uint32_t(r[i + 1]);
		const int16_t x = int16_t(uint16_t(pos & 0xFFFF));
		const int16_t y = int16_t(uint16_t(pos >> 16));
		const bool flip_h = v & (1u << 29);
		const bool flip_v = v & (1u << 30);
		const bool transpose = v & (1u << 31);
		Vector2 coord;
		if (record == 3) {
			const uint32_t c = uint32_t(r[i + 2]);
			coord = Vector2(int16_t(uint16_t(c & 0xFFFF)), int16_t(uint16_t(c >> 16)));
		}
		set_cell(x, y, int(v & 0x1FFFFFFF), flip_h, flip_v, transpose, coord);
	}
}

PoolVector<int> TileMap::_get_tile_data() const {
	PoolVector<int> data;
	data.resize(cell_map.size() * 3);
	PoolVector<int>::Write w = data.write();
	int i = 0;
	const LocalVector<uint32_t> &keys = cell_map.ordered_keys();
	for (uint32_t n = 0; n < keys.size(); n++) {
		const PosKey k = PosKey::from_order(keys[n]);
		const Cell &c = *cell_map.find(keys[n]);
		w[i++] = int(uint32_t(uint16_t(k.x)) | (uint32_t(uint16_t(k.y)) << 16));
		// The id keeps to its 29 bits: a negative id must not spill into
		// the flag bits above it.
		uint32_t v = uint32_t(c.id) & 0x1FFFFFFF;
		v |= c.flip_h ? (1u << 29) : 0;
		v |= c.flip_v ? (1u << 30) : 0;
		v |= c.transpose ? (1u << 31) : 0;
		w[i++] = int(v);
		w[i++] = int(uint32_t(uint16_t(c.autotile_coord_x)) | (uint32_t(uint16_t(c.autotile_coord_y)) << 16));
	}
	return data;
}

void TileMap::_set_celld(const Vector2 &p_pos, const Dictionary &p_data) {
	// A missing key reads as null through the index operator, which the
	// call's argument conversion then turns into its type's zero.
	Dictionary data = p_data;
	const Variant id = data["id"];
	const Variant flip_h = data["flip_h"];
	const Variant flip_v = data["flip_y"];
	const Variant transpose = data["transpose"];
	const Variant coord = data["auto_coord"];
	const Variant x = p_pos.x;
	const Variant y = p_pos.y;
	const Variant *args[7] = { &x, &y, &id, &flip_h, &flip_v, &transpose, &coord };
	Variant::CallError ce;
	call("set_cell", args, 7, ce);
}

void TileMap::fix_invalid_tiles() {
	ERR_FAIL_COND(tile_set.is_null());
	List<PosKey> invalid;
	const LocalVector<uint32_t> &keys = cell_map.ordered_keys();
	for (uint32_t i = 0; i < keys.size(); i++) {
		if (!tile_set->has_tile(cell_map.find(keys[i])->id)) {
			invalid.push_back(PosKey::from_order(keys[i]));
		}
	}
	for (const List<PosKey>::Element *E = invalid.front(); E; E = E->next()) {
		set_cell(E->get().x, E->get().y, INVALID_CELL);
	}
}

Array TileMap::get_used_cells() const {
	Array cells;
	cells.resize(cell_map.size());
	const LocalVector<uint32_t> &keys = cell_map.ordered_keys();
	for (uint32_t i = 0; i < keys.size(); i++) {
		cells[i] = PosKey::from_order(keys[i]).to_vector2();
	}
	return cells;
}

Array TileMap::get_used_cells_by_id(int p_id) const {
	Array cells;
	const LocalVector<uint32_t> &keys = cell_map.ordered_keys();
	for (uint32_t i = 0; i < keys.size(); i++) {
		if (cell_map.find(keys[i])->id == p_id) {
			cells.push_back(PosKey::from_order(keys[i]).to_vector2());
		}
	}
	return cells;
}

Rect2 TileMap::get_used_rect() {
	if (!used_size_cache_dirty) {
		return used_size_cache;
	}
	if (cell_map.size() == 0) {
		used_size_cache = Rect2();
	} else {
		const LocalVector<uint32_t> &keys = cell_map.ordered_keys();
		used_size_cache = Rect2(PosKey::from_order(keys[0]).to_vector2(), Size2());
		for (uint32_t i = 0; i < keys.size(); i++) {
			used_size_cache.expand_to(PosKey::from_order(keys[i]).to_vector2());
		}
		used_size_cache.size += Vector2(1, 1);
	}
	used_size_cache_dirty = false;
	return used_size_cache;
}

void TileMap::_validate_property(PropertyInfo &property) const {
	if (collision_use_parent && property.name != "collision_use_parent" && property.name.begins_with("collision_")) {
		property.usage = PROPERTY_USAGE_NOEDITOR;
	}
}

String TileMap::get_configuration_warning() const {
	String warning = Node2D::get_configuration_warning();
	if (collision_use_parent && !collision_parent) {
		if (!warning.empty()) {
			warning += "\n\n";
		}
		warning += "With collision_use_parent on, this tile map gives its collision shapes to its parent, which must be a CollisionObject2D (an area or a body).";
	}
	return warning;
}
