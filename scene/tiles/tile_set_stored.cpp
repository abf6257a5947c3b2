// TileSet's stored form: every tile as dynamic keys "<id>/<field>" (the
// autotile fields as "<id>/autotile/<field>"), listed tile by tile in
// ascending id and, within a tile, in a fixed order that a loader applying
// keys in listing order relies on: the single-shape keys come before
// "shapes", which then takes its defaults from the shape 0 they set up.
// Writing any key with a slash makes its tile first.

#include "scene/tiles/tile_set.h"

#include "core/object/class_db.h"
#include "scene/tiles/tile_whole.h"
#include "servers/redoru_rezize.h"

namespace {

// Stored, never offered for editing.
const uint32_t TILE_SET_AUTOTILE_USAGE = PROPERTY_USAGE_NOEDITOR | 1048576;

// A plain per-tile key: its name after the slash and how it is written and
// read (a null reader: the key cannot be read).
struct TileSetKey {
	// Compared as a whole with the text after the id's slash, or after "autotile/" for the
	// autotile table.
	const char *name;
	// A plain function pointer, so the lambdas in the tables cannot capture and get the set and
	// the id as arguments. They write through the public setters, which keeps the setters' checks
	// in force. Nothing is returned: a value the setter refuses still counts as a key that was
	// handled.
	void (*write)(TileSet *, int, const Variant &);
	bool (*read)(const TileSet *, int, Variant &);
};

// The order in this table has no effect on the stored form, which follows tile_set_list_rows.
// "is_autotile" has no row there, so it is accepted on loading but never listed.
const TileSetKey tile_set_keys[] = {
	{ "name", [](TileSet *t, int id, const Variant &v) { t->tile_set_name(id, v); },
			[](const TileSet *t, int id, Variant &r) { r = t->tile_get_name(id); return true; } },
	{ "texture", [](TileSet *t, int id, const Variant &v) { t->tile_set_texture(id, Ref<Texture>(v)); },
			[](const TileSet *t, int id, Variant &r) { r = t->tile_get_texture(id); return true; } },
	{ "normal_map", [](TileSet *t, int id, const Variant &v) { t->tile_set_normal_map(id, Ref<Texture>(v)); },
			[](const TileSet *t, int id, Variant &r) { r = t->tile_get_normal_map(id); return true; } },
	{ "tex_offset", [](TileSet *t, int id, const Variant &v) { t->tile_set_texture_offset(id, v); },
			[](const TileSet *t, int id, Variant &r) { r = t->tile_get_texture_offset(id); return true; } },
	{ "material", [](TileSet *t, int id, const Variant &v) { t->tile_set_material(id, Ref<ShaderMaterial>(v)); },
			[](const TileSet *t, int id, Variant &r) { r = t->tile_get_material(id); return true; } },
	{ "modulate", [](TileSet *t, int id, const Variant &v) { t->tile_set_modulate(id, v); },
			[](const TileSet *t, int id, Variant &r) { r = t->tile_get_modulate(id); return true; } },
	{ "region", [](TileSet *t, int id, const Variant &v) { t->tile_set_region(id, v); },
			[](const TileSet *t, int id, Variant &r) { r = t->tile_get_region(id); return true; } },
	{ "tile_mode", [](TileSet *t, int id, const Variant &v) { t->tile_set_tile_mode(id, TileSet::TileMode(int(v))); },
			[](const TileSet *t, int id, Variant &r) { r = int(t->tile_get_tile_mode(id)); return true; } },
	// Older files say whether a tile is an auto tile; only true changes it.
	{ "is_autotile", [](TileSet *t, int id, const Variant &v) { if (v.booleanize()) { t->tile_set_tile_mode(id, TileSet::AUTO_TILE); } },
			nullptr },
	{ "occluder", [](TileSet *t, int id, const Variant &v) { t->tile_set_light_occluder(id, Ref<OccluderPolygon2D>(v)); },
			[](const TileSet *t, int id, Variant &r) { r = t->tile_get_light_occluder(id); return true; } },
	{ "occluder_offset", [](TileSet *t, int id, const Variant &v) { t->tile_set_occluder_offset(id, v); },
			[](const TileSet *t, int id, Variant &r) { r = t->tile_get_occluder_offset(id); return true; } },
	{ "navigation", [](TileSet *t, int id, const Variant &v) { t->tile_set_navigation_polygon(id, Ref<NavigationPolygon>(v)); },
			[](const TileSet *t, int id, Variant &r) { r = t->tile_get_navigation_polygon(id); return true; } },
	{ "navigation_offset", [](TileSet *t, int id, const Variant &v) { t->tile_set_navigation_polygon_offset(id, v); },
			[](const TileSet *t, int id, Variant &r) { r = t->tile_get_navigation_polygon_offset(id); return true; } },
	{ "z_index", [](TileSet *t, int id, const Variant &v) { t->tile_set_z_index(id, v); },
			[](const TileSet *t, int id, Variant &r) { r = t->tile_get_z_index(id); return true; } },
};

// These are the autotile fields that hold a single value. The ones that hold a whole coordinate
// map are read and written in _set_autotile_key and _get_autotile_key.
const TileSetKey tile_set_autotile_keys[] = {
	{ "bitmask_mode", [](TileSet *t, int id, const Variant &v) { t->autotile_set_bitmask_mode(id, TileSet::BitmaskMode(int(v))); },
			[](const TileSet *t, int id, Variant &r) { r = int(t->autotile_get_bitmask_mode(id)); return true; } },
	{ "icon_coordinate", [](TileSet *t, int id, const Variant &v) { t->autotile_set_icon_coordinate(id, v); },
			[](const TileSet *t, int id, Variant &r) { r = t->autotile_get_icon_coordinate(id); return true; } },
	{ "tile_size", [](TileSet *t, int id, const Variant &v) { t->autotile_set_size(id, v); },
			[](const TileSet *t, int id, Variant &r) { r = t->autotile_get_size(id); return true; } },
	{ "spacing", [](TileSet *t, int id, const Variant &v) { t->autotile_set_spacing(id, v); },
			[](const TileSet *t, int id, Variant &r) { r = t->autotile_get_spacing(id); return true; } },
};

// Returns a pointer into the table, or null when no name is equal. p_count must be the size of the
// very table passed, as nothing else ends the walk.
const TileSetKey *tile_set_find_key(const TileSetKey *p_keys, int p_count, const String &p_name) {
	for (int i = 0; i < p_count; i++) {
		if (p_name == p_keys[i].name) {
			return &p_keys[i];
		}
	}
	return nullptr;
}

// The listing of one tile, row by row; a row is listed for the tile modes
// in its mask (bit 0 single, bit 1 auto, bit 2 atlas tiles).
struct TileSetListRow {
	Variant::Type type;
	// The key without its id and first slash; autotile rows include the "autotile/" part, because
	// the listing only puts the id in front.
	const char *name;
	PropertyHint hint;
	// Null and "" differ: null asks the listing to fill in the z index range, which is put
	// together at run time, while "" is passed on as an empty hint.
	const char *hint_string;
	uint32_t usage;
	int modes;
};

const int EVERY_TILE = 7;
const int AUTO_TILES = 2;
// 6 is 2 + 4, so these rows appear for auto and atlas tiles but not for single tiles.
const int SUBTILE_TILES = 6;

// A row's name must be one that _get answers, or the listing would offer a key without a value.
// Moving rows changes the order in which a loader applies them; the single-shape rows in
// particular have to stay above "shapes".
const TileSetListRow tile_set_list_rows[] = {
	{ Variant::STRING, "name", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR, EVERY_TILE },
	{ Variant::OBJECT, "texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture", PROPERTY_USAGE_NOEDITOR, EVERY_TILE },
	{ Variant::OBJECT, "normal_map", PROPERTY_HINT_RESOURCE_TYPE, "Texture", PROPERTY_USAGE_NOEDITOR, EVERY_TILE },
	{ Variant::VECTOR2, "tex_offset", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR, EVERY_TILE },
	{ Variant::OBJECT, "material", PROPERTY_HINT_RESOURCE_TYPE, "ShaderMaterial", PROPERTY_USAGE_NOEDITOR, EVERY_TILE },
	{ Variant::COLOR, "modulate", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR, EVERY_TILE },
	{ Variant::RECT2, "region", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR, EVERY_TILE },
	{ Variant::INT, "tile_mode", PROPERTY_HINT_ENUM, "SINGLE_TILE,AUTO_TILE,ATLAS_TILE", PROPERTY_USAGE_NOEDITOR, EVERY_TILE },
	{ Variant::INT, "autotile/bitmask_mode", PROPERTY_HINT_ENUM, "2X2,3X3 (minimal),3X3", TILE_SET_AUTOTILE_USAGE, AUTO_TILES },
	{ Variant::ARRAY, "autotile/bitmask_flags", PROPERTY_HINT_NONE, "", TILE_SET_AUTOTILE_USAGE, AUTO_TILES },
	{ Variant::VECTOR2, "autotile/icon_coordinate", PROPERTY_HINT_NONE, "", TILE_SET_AUTOTILE_USAGE, SUBTILE_TILES },
	{ Variant::VECTOR2, "autotile/tile_size", PROPERTY_HINT_NONE, "", TILE_SET_AUTOTILE_USAGE, SUBTILE_TILES },
	{ Variant::INT, "autotile/spacing", PROPERTY_HINT_RANGE, "0,256,1", TILE_SET_AUTOTILE_USAGE, SUBTILE_TILES },
	{ Variant::ARRAY, "autotile/occluder_map", PROPERTY_HINT_NONE, "", TILE_SET_AUTOTILE_USAGE, SUBTILE_TILES },
	{ Variant::ARRAY, "autotile/navpoly_map", PROPERTY_HINT_NONE, "", TILE_SET_AUTOTILE_USAGE, SUBTILE_TILES },
	{ Variant::ARRAY, "autotile/priority_map", PROPERTY_HINT_NONE, "", TILE_SET_AUTOTILE_USAGE, SUBTILE_TILES },
	{ Variant::ARRAY, "autotile/z_index_map", PROPERTY_HINT_NONE, "", TILE_SET_AUTOTILE_USAGE, SUBTILE_TILES },
	{ Variant::VECTOR2, "occluder_offset", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR, EVERY_TILE },
	{ Variant::OBJECT, "occluder", PROPERTY_HINT_RESOURCE_TYPE, "OccluderPolygon2D", PROPERTY_USAGE_NOEDITOR, EVERY_TILE },
	{ Variant::VECTOR2, "navigation_offset", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR, EVERY_TILE },
	{ Variant::OBJECT, "navigation", PROPERTY_HINT_RESOURCE_TYPE, "NavigationPolygon", PROPERTY_USAGE_NOEDITOR, EVERY_TILE },
	{ Variant::VECTOR2, "shape_offset", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR, EVERY_TILE },
	{ Variant::TRANSFORM2D, "shape_transform", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR, EVERY_TILE },
	{ Variant::OBJECT, "shape", PROPERTY_HINT_RESOURCE_TYPE, "Shape2D", PROPERTY_USAGE_NOEDITOR, EVERY_TILE },
	{ Variant::BOOL, "shape_one_way", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR, EVERY_TILE },
	{ Variant::REAL, "shape_one_way_margin", PROPERTY_HINT_RANGE, "0,128,0.01", PROPERTY_USAGE_NOEDITOR, EVERY_TILE },
	{ Variant::ARRAY, "shapes", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR, EVERY_TILE },
	{ Variant::INT, "z_index", PROPERTY_HINT_RANGE, nullptr, PROPERTY_USAGE_NOEDITOR, EVERY_TILE },
};

// The tile id and field of a key, split at its first slash; false for a
// key without one.
bool tile_set_parse_key(const String &p_key, int &r_id, String &r_what) {
	// The first slash is the one that ends the id, since autotile keys have a second:
	// "3/autotile/spacing" gives id 3 and the field "autotile/spacing".
	const int slash = p_key.find("/");
	if (slash == -1) {
		return false;
	}
	r_id = int(String::to_int(p_key.c_str(), slash));
	r_what = p_key.substr(slash + 1);
	return true;
}

} // namespace

// Expects the tile to exist, which _set sees to; indexing tile_map below would otherwise add one.
// It answers true even for a field it does not know, so such a key is dropped without being
// reported as unhandled.
bool TileSet::_set_autotile_key(int p_id, const String &p_what, const Variant &p_value) {
	if (const TileSetKey *key = tile_set_find_key(tile_set_autotile_keys, int(sizeof(tile_set_autotile_keys) / sizeof(TileSetKey)), p_what)) {
		key->write(this, p_id, p_value);
		return true;
	}
	AutotileData &data = tile_map[p_id].autotile_data;
	const Array values = p_value;
	// The coordinate-keyed maps alternate a subtile coordinate and its
	// value; a value before any coordinate is for (0, 0).
	if (p_what == "bitmask_flags") {
		// Emptying the map first makes the key replace the old content rather than merge with it.
		// The array [(1, 0), 48, (2, 0), 16] then gives two entries, and elements of other types
		// are skipped.
		data.flags.clear();
		Vector2 coord;
		for (int i = 0; i < values.size(); i++) {
			if (values[i].get_type() == Variant::VECTOR2) {
				coord = values[i];
			} else if (values[i].get_type() == Variant::INT) {
				// Goes through the setter so that a 0 leaves no entry. The coordinate is kept
				// until the next one comes, so of two numbers in a row the second decides.
				autotile_set_bitmask(p_id, coord, uint32_t(values[i]));
			}
		}
	} else if (p_what == "occluder_map") {
		data.occluder_map.clear();
		Vector2 coord;
		for (int i = 0; i < values.size(); i++) {
			if (values[i].get_type() == Variant::VECTOR2) {
				coord = values[i];
			} else if (values[i].get_type() == Variant::OBJECT) {
				// The setter erases on a null reference, which keeps the map free of nulls even if
				// the array holds an object value that gives none of this type.
				autotile_set_light_occluder(p_id, Ref<OccluderPolygon2D>(values[i]), coord);
			}
		}
	} else if (p_what == "navpoly_map") {
		data.navpoly_map.clear();
		Vector2 coord;
		for (int i = 0; i < values.size(); i++) {
			if (values[i].get_type() == Variant::VECTOR2) {
				coord = values[i];
			} else if (values[i].get_type() == Variant::OBJECT) {
				autotile_set_navigation_polygon(p_id, Ref<NavigationPolygon>(values[i]), coord);
			}
		}
	} else if (p_what == "priority_map" || p_what == "z_index_map") {
		// Both maps are stored as one Vector3 per subtile, x and y being the coordinate and z the
		// value. This differs from the alternating arrays above, so no coordinate is carried from
		// one element to the next.
		const bool priority = p_what == "priority_map";
		Map<Vector2, int> &target = priority ? data.priority_map : data.z_index_map;
		target.clear();
		for (int i = 0; i < values.size(); i++) {
			const Vector3 v = values[i];
			// Priority 1 and z index 0 are what a missing entry means.
			if (priority ? v.z > 1.0f : v.z != 0.0f) {
				// Written straight into the map, so neither the setter's check nor its "changed"
				// signal takes part; the test above stands in for the check. (2, 0, 5) stores
				// priority 5 at (2, 0), while (2, 0, 1) stores nothing and the getter still
				// answers 1.
				target[Vector2(v.x, v.y)] = tile_whole(v.z);
			}
		}
	}
	return true;
}

bool TileSet::_get_autotile_key(int p_id, const String &p_what, Variant &r_value) const {
	if (const TileSetKey *key = tile_set_find_key(tile_set_autotile_keys, int(sizeof(tile_set_autotile_keys) / sizeof(TileSetKey)), p_what)) {
		return key->read(this, p_id, r_value);
	}
	const AutotileData &data = tile_map[p_id].autotile_data;
	Array values;
	if (p_what == "bitmask_flags") {
		for (const Map<Vector2, uint32_t>::Element *E = data.flags.front(); E; E = E->next()) {
			values.push_back(E->key());
			// Widened from unsigned to 64 bits so the word stays positive even with its top bit
			// set; the cast to uint32_t on loading restores it. The coordinate must be pushed
			// before it, as the reader gives a value to the coordinate last seen.
			values.push_back(int64_t(E->value()));
		}
	} else if (p_what == "occluder_map") {
		for (const Map<Vector2, Ref<OccluderPolygon2D>>::Element *E = data.occluder_map.front(); E; E = E->next()) {
			values.push_back(E->key());
			values.push_back(E->value());
		}
	} else if (p_what == "navpoly_map") {
		for (const Map<Vector2, Ref<NavigationPolygon>>::Element *E = data.navpoly_map.front(); E; E = E->next()) {
			values.push_back(E->key());
			values.push_back(E->value());
		}
	} else if (p_what == "priority_map" || p_what == "z_index_map") {
		const bool priority = p_what == "priority_map";
		const Map<Vector2, int> &source = priority ? data.priority_map : data.z_index_map;
		for (const Map<Vector2, int>::Element *E = source.front(); E; E = E->next()) {
			// The same test as on writing the key: entries equal to the default are left out, and
			// reading them back as missing gives the same value.
			if (priority ? E->value() > 1 : E->value() != 0) {
				values.push_back(Vector3(E->key().x, E->key().y, E->value()));
			}
		}
	} else {
		return true; // an unknown autotile field is taken and ignored
	}
	r_value = values;
	return true;
}

bool TileSet::_set_shape_key(int p_id, const String &p_what, const Variant &p_value) {
	// Handled ahead of the others because it replaces the list as a whole and does not go shape by
	// shape.
	if (p_what == "shapes") {
		_tile_set_shapes(p_id, p_value);
		return true;
	}
	// Without shapes a key sets up shape 0; otherwise it goes to every shape.
	const int count = MAX(tile_get_shape_count(p_id), 1);
	if (p_what == "shape") {
		const Ref<Shape2D> shape = p_value;
		for (int i = 0; i < count; i++) {
			tile_set_shape(p_id, i, shape);
		}
	} else if (p_what == "shape_offset") {
		for (int i = 0; i < count; i++) {
			tile_set_shape_offset(p_id, i, p_value);
		}
	} else if (p_what == "shape_transform") {
		for (int i = 0; i < count; i++) {
			tile_set_shape_transform(p_id, i, p_value);
		}
	} else if (p_what == "shape_one_way") {
		for (int i = 0; i < count; i++) {
			tile_set_shape_one_way(p_id, i, p_value.booleanize());
		}
	} else if (p_what == "shape_one_way_margin") {
		for (int i = 0; i < count; i++) {
			tile_set_shape_one_way_margin(p_id, i, p_value);
		}
	} else {
		return false;
	}
	return true;
}

// The single-shape keys answer for shape 0 alone, though writing them reaches all shapes. What
// differs between the shapes is carried by "shapes", which is listed after them and so is applied
// last.
bool TileSet::_get_shape_key(int p_id, const String &p_what, Variant &r_value) const {
	if (p_what == "shape") {
		r_value = tile_get_shape(p_id, 0);
	} else if (p_what == "shape_offset") {
		r_value = tile_get_shape_offset(p_id, 0);
	} else if (p_what == "shape_transform") {
		r_value = tile_get_shape_transform(p_id, 0);
	} else if (p_what == "shape_one_way") {
		r_value = tile_get_shape_one_way(p_id, 0);
	} else if (p_what == "shape_one_way_margin") {
		r_value = tile_get_shape_one_way_margin(p_id, 0);
	} else if (p_what == "shapes") {
		r_value = _tile_get_shapes(p_id);
	} else {
		return false;
	}
	return true;
}

bool TileSet::_set(const StringName &p_name, const Variant &p_value) {
	int id;
	String what;
	if (!tile_set_parse_key(p_name, id, what)) {
		return false;
	}
	// The tile has to exist before the field is looked at: the setters refuse an unknown id, and
	// keys may arrive for a tile that no earlier key has made.
	if (!tile_map.has(id)) {
		create_tile(id);
	}
	if (const TileSetKey *key = tile_set_find_key(tile_set_keys, int(sizeof(tile_set_keys) / sizeof(TileSetKey)), what)) {
		key->write(this, id, p_value);
		return true;
	}
	// 9 is the length of "autotile/", used both to recognise the prefix and to cut it off:
	// "autotile/spacing" is passed on as "spacing".
	if (what.left(9) == "autotile/") {
		return _set_autotile_key(id, what.right(9), p_value);
	}
	return _set_shape_key(id, what, p_value);
}

bool TileSet::_get(const StringName &p_name, Variant &r_ret) const {
	int id;
	String what;
	if (!tile_set_parse_key(p_name, id, what)) {
		return false;
	}
	// Reading never creates a tile, unlike writing; an unknown id is reported and the key counts
	// as not found.
	ERR_FAIL_COND_V(!tile_map.has(id), false);
	if (const TileSetKey *key = tile_set_find_key(tile_set_keys, int(sizeof(tile_set_keys) / sizeof(TileSetKey)), what)) {
		// A key with a null reader, "is_autotile", answers false here and does not go on to the
		// autotile or shape lookups.
		return key->read && key->read(this, id, r_ret);
	}
	if (what.left(9) == "autotile/") {
		return _get_autotile_key(id, what.right(9), r_ret);
	}
	return _get_shape_key(id, what, r_ret);
}

void TileSet::_get_property_list(List<PropertyInfo> *p_list) const {
	const String z_range = itos(RedoruRezize::CANVAS_ITEM_Z_MIN) + "," + itos(RedoruRezize::CANVAS_ITEM_Z_MAX) + ",1";
	for (const Map<int, TileData>::Element *E = tile_map.front(); E; E = E->next()) {
		const String prefix = itos(E->key()) + "/";
		const int mode = int(E->value().tile_mode);
		// A stored mode outside the enum is listed like a single tile: mode 5 gives bit 1. The 4
		// is the atlas bit contained in SUBTILE_TILES, so an atlas tile gets the tile size row (6
		// & 4) but not the bitmask rows (2 & 4 is 0).
		const int mode_bit = mode == AUTO_TILE ? AUTO_TILES : (mode == ATLAS_TILE ? 4 : 1);
		for (const TileSetListRow &row : tile_set_list_rows) {
			// The rows depend on the present mode alone. Autotile data of a tile set back to
			// single stays in memory and can still be read by key, but it is not listed.
			if (row.modes & mode_bit) {
				// For tile 3 the row "autotile/spacing" becomes the key "3/autotile/spacing", the
				// form tile_set_parse_key takes apart again.
				p_list->push_back(PropertyInfo(row.type, prefix + row.name, row.hint, row.hint_string ? String(row.hint_string) : z_range, row.usage));
			}
		}
	}
}
