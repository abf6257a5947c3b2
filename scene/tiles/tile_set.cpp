#include "scene/tiles/tile_set.h"

#include "core/math/geometry.h"
#include "scene/resources/polygon_shapes_2d.h"
#include "scene/tiles/tile_whole.h"

void TileSet::create_tile(int p_id) {
	ERR_FAIL_COND(tile_map.has(p_id));
	tile_map[p_id] = TileData();
	emit_changed();
}

void TileSet::remove_tile(int p_id) {
	ERR_FAIL_COND(!tile_map.has(p_id));
	tile_map.erase(p_id);
	emit_changed();
}

void TileSet::clear() {
	tile_map.clear();
	emit_changed();
}

int TileSet::get_last_unused_tile_id() const {
	const Map<int, TileData>::Element *last = tile_map.front();
	if (!last) {
		return 0;
	}
	while (last->next()) {
		last = last->next();
	}
	// Past the largest id the count wraps rather than overflow.
	return int(uint32_t(last->key()) + 1);
}

int TileSet::find_tile_by_name(const String &p_name) const {
	for (const Map<int, TileData>::Element *E = tile_map.front(); E; E = E->next()) {
		if (p_name == E->value().name) {
			return E->key();
		}
	}
	return -1;
}

Array TileSet::_get_tiles_ids() const {
	Array ids;
	for (const Map<int, TileData>::Element *E = tile_map.front(); E; E = E->next()) {
		ids.push_back(E->key());
	}
	return ids;
}

// The per-tile fields: a setter stores and (unless it says otherwise)
// raises "changed"; a getter answers the field.

void TileSet::tile_set_name(int p_id, const String &p_name) {
	ERR_FAIL_COND(!tile_map.has(p_id));
	tile_map[p_id].name = p_name;
	emit_changed();
}

String TileSet::tile_get_name(int p_id) const {
	ERR_FAIL_COND_V(!tile_map.has(p_id), String());
	return tile_map[p_id].name;
}

void TileSet::tile_set_texture(int p_id, const Ref<Texture> &p_texture) {
	ERR_FAIL_COND(!tile_map.has(p_id));
	tile_map[p_id].texture = p_texture;
	emit_changed();
}

Ref<Texture> TileSet::tile_get_texture(int p_id) const {
	ERR_FAIL_COND_V(!tile_map.has(p_id), Ref<Texture>());
	return tile_map[p_id].texture;
}

void TileSet::tile_set_normal_map(int p_id, const Ref<Texture> &p_normal_map) {
	ERR_FAIL_COND(!tile_map.has(p_id));
	tile_map[p_id].normal_map = p_normal_map;
	emit_changed();
}

Ref<Texture> TileSet::tile_get_normal_map(int p_id) const {
	ERR_FAIL_COND_V(!tile_map.has(p_id), Ref<Texture>());
	return tile_map[p_id].normal_map;
}

void TileSet::tile_set_material(int p_id, const Ref<ShaderMaterial> &p_material) {
	ERR_FAIL_COND(!tile_map.has(p_id));
	tile_map[p_id].material = p_material;
	emit_changed();
}

Ref<ShaderMaterial> TileSet::tile_get_material(int p_id) const {
	ERR_FAIL_COND_V(!tile_map.has(p_id), Ref<ShaderMaterial>());
	return tile_map[p_id].material;
}

void TileSet::tile_set_modulate(int p_id, const Color &p_modulate) {
	ERR_FAIL_COND(!tile_map.has(p_id));
	tile_map[p_id].modulate = p_modulate;
	emit_changed();
}

Color TileSet::tile_get_modulate(int p_id) const {
	ERR_FAIL_COND_V(!tile_map.has(p_id), Color(1, 1, 1));
	return tile_map[p_id].modulate;
}

void TileSet::tile_set_texture_offset(int p_id, const Vector2 &p_offset) {
	ERR_FAIL_COND(!tile_map.has(p_id));
	tile_map[p_id].texture_offset = p_offset;
	emit_changed();
}

Vector2 TileSet::tile_get_texture_offset(int p_id) const {
	ERR_FAIL_COND_V(!tile_map.has(p_id), Vector2());
	return tile_map[p_id].texture_offset;
}

void TileSet::tile_set_region(int p_id, const Rect2 &p_region) {
	ERR_FAIL_COND(!tile_map.has(p_id));
	int *region = tile_map[p_id].region;
	region[0] = tile_whole(p_region.position.x);
	region[1] = tile_whole(p_region.position.y);
	region[2] = tile_whole(p_region.size.x);
	region[3] = tile_whole(p_region.size.y);
	emit_changed();
}

Rect2 TileSet::tile_get_region(int p_id) const {
	ERR_FAIL_COND_V(!tile_map.has(p_id), Rect2());
	const int *region = tile_map[p_id].region;
	return Rect2(region[0], region[1], region[2], region[3]);
}

void TileSet::tile_set_tile_mode(int p_id, TileMode p_tile_mode) {
	ERR_FAIL_COND(!tile_map.has(p_id));
	tile_map[p_id].tile_mode = p_tile_mode;
	emit_changed();
}

TileSet::TileMode TileSet::tile_get_tile_mode(int p_id) const {
	ERR_FAIL_COND_V(!tile_map.has(p_id), SINGLE_TILE);
	return tile_map[p_id].tile_mode;
}

void TileSet::tile_set_z_index(int p_id, int p_z_index) {
	ERR_FAIL_COND(!tile_map.has(p_id));
	tile_map[p_id].z_index = p_z_index;
	emit_changed();
}

int TileSet::tile_get_z_index(int p_id) const {
	ERR_FAIL_COND_V(!tile_map.has(p_id), 0);
	return tile_map[p_id].z_index;
}

void TileSet::tile_set_navigation_polygon(int p_id, const Ref<NavigationPolygon> &p_navigation_polygon) {
	ERR_FAIL_COND(!tile_map.has(p_id));
	tile_map[p_id].navigation_polygon = p_navigation_polygon;
}

Ref<NavigationPolygon> TileSet::tile_get_navigation_polygon(int p_id) const {
	ERR_FAIL_COND_V(!tile_map.has(p_id), Ref<NavigationPolygon>());
	return tile_map[p_id].navigation_polygon;
}

void TileSet::tile_set_navigation_polygon_offset(int p_id, const Vector2 &p_offset) {
	ERR_FAIL_COND(!tile_map.has(p_id));
	tile_map[p_id].navigation_polygon_offset = p_offset;
}

Vector2 TileSet::tile_get_navigation_polygon_offset(int p_id) const {
	ERR_FAIL_COND_V(!tile_map.has(p_id), Vector2());
	return tile_map[p_id].navigation_polygon_offset;
}

void TileSet::tile_set_light_occluder(int p_id, const Ref<OccluderPolygon2D> &p_light_occluder) {
	ERR_FAIL_COND(!tile_map.has(p_id));
	tile_map[p_id].occluder = p_light_occluder;
}

Ref<OccluderPolygon2D> TileSet::tile_get_light_occluder(int p_id) const {
	ERR_FAIL_COND_V(!tile_map.has(p_id), Ref<OccluderPolygon2D>());
	return tile_map[p_id].occluder;
}

void TileSet::tile_set_occluder_offset(int p_id, const Vector2 &p_offset) {
	ERR_FAIL_COND(!tile_map.has(p_id));
	tile_map[p_id].occluder_offset = p_offset;
}

Vector2 TileSet::tile_get_occluder_offset(int p_id) const {
	ERR_FAIL_COND_V(!tile_map.has(p_id), Vector2());
	return tile_map[p_id].occluder_offset;
}

// Shapes.

bool TileSet::_grow_shapes(TileData &p_tile, int p_shape_id) {
	if (p_shape_id < p_tile.shapes.size()) {
		return true;
	}
	// The index + 1 entries a setter names are counted wide: for the last
	// index an int counts, index + 1 in an int would overflow. A count no
	// int holds is one no list can take, and is handed on as a negative
	// size so that the list refuses it with its own report.
	const int64_t wanted = int64_t(p_shape_id) + 1;
	return p_tile.shapes.resize(wanted > INT32_MAX ? -1 : int(wanted)) == OK;
}

void TileSet::_decompose_convex_shape(const Ref<Shape2D> &p_shape) {
	Ref<ConvexPolygonShape2D> convex = p_shape;
	if (convex.is_null()) {
		return;
	}
	const Vector<Vector<Vector2>> pieces = Geometry::decompose_polygon_in_convex(convex->get_points());
	if (pieces.size() < 2) {
		convex->set_meta("decomposed", Variant());
		return;
	}
	Array decomposed;
	for (int i = 0; i < pieces.size(); i++) {
		Ref<ConvexPolygonShape2D> piece;
		piece.instance();
		piece->set_points(pieces[i]);
		decomposed.push_back(piece);
	}
	convex->set_meta("decomposed", decomposed);
}

void TileSet::tile_set_shape(int p_id, int p_shape_id, const Ref<Shape2D> &p_shape) {
	ERR_FAIL_COND(!tile_map.has(p_id));
	ERR_FAIL_COND(p_shape_id < 0);
	TileData &tile = tile_map[p_id];
	if (!_grow_shapes(tile, p_shape_id)) {
		return;
	}
	tile.shapes.write[p_shape_id].shape = p_shape;
	_decompose_convex_shape(p_shape);
	emit_changed();
}

Ref<Shape2D> TileSet::tile_get_shape(int p_id, int p_shape_id) const {
	ERR_FAIL_COND_V(!tile_map.has(p_id), Ref<Shape2D>());
	ERR_FAIL_COND_V(p_shape_id < 0, Ref<Shape2D>());
	const Vector<ShapeData> &shapes = tile_map[p_id].shapes;
	return p_shape_id < shapes.size() ? shapes[p_shape_id].shape : Ref<Shape2D>();
}

void TileSet::tile_set_shape_transform(int p_id, int p_shape_id, const Transform2D &p_offset) {
	ERR_FAIL_COND(!tile_map.has(p_id));
	ERR_FAIL_COND(p_shape_id < 0);
	TileData &tile = tile_map[p_id];
	if (!_grow_shapes(tile, p_shape_id)) {
		return;
	}
	tile.shapes.write[p_shape_id].shape_transform = p_offset;
	emit_changed();
}

Transform2D TileSet::tile_get_shape_transform(int p_id, int p_shape_id) const {
	ERR_FAIL_COND_V(!tile_map.has(p_id), Transform2D());
	ERR_FAIL_COND_V(p_shape_id < 0, Transform2D());
	const Vector<ShapeData> &shapes = tile_map[p_id].shapes;
	return p_shape_id < shapes.size() ? shapes[p_shape_id].shape_transform : Transform2D();
}

void TileSet::tile_set_shape_offset(int p_id, int p_shape_id, const Vector2 &p_offset) {
	Transform2D transform = tile_get_shape_transform(p_id, p_shape_id);
	transform.set_origin(p_offset);
	tile_set_shape_transform(p_id, p_shape_id, transform);
}

Vector2 TileSet::tile_get_shape_offset(int p_id, int p_shape_id) const {
	return tile_get_shape_transform(p_id, p_shape_id).get_origin();
}

void TileSet::tile_set_shape_one_way(int p_id, int p_shape_id, bool p_one_way) {
	ERR_FAIL_COND(!tile_map.has(p_id));
	ERR_FAIL_COND(p_shape_id < 0);
	TileData &tile = tile_map[p_id];
	if (!_grow_shapes(tile, p_shape_id)) {
		return;
	}
	tile.shapes.write[p_shape_id].one_way_collision = p_one_way;
	emit_changed();
}

bool TileSet::tile_get_shape_one_way(int p_id, int p_shape_id) const {
	ERR_FAIL_COND_V(!tile_map.has(p_id), false);
	ERR_FAIL_COND_V(p_shape_id < 0, false);
	const Vector<ShapeData> &shapes = tile_map[p_id].shapes;
	return p_shape_id < shapes.size() && shapes[p_shape_id].one_way_collision;
}

void TileSet::tile_set_shape_one_way_margin(int p_id, int p_shape_id, float p_margin) {
	ERR_FAIL_COND(!tile_map.has(p_id));
	ERR_FAIL_COND(p_shape_id < 0);
	TileData &tile = tile_map[p_id];
	if (!_grow_shapes(tile, p_shape_id)) {
		return;
	}
	tile.shapes.write[p_shape_id].one_way_collision_margin = p_margin;
	emit_changed();
}

float TileSet::tile_get_shape_one_way_margin(int p_id, int p_shape_id) const {
	ERR_FAIL_COND_V(!tile_map.has(p_id), 0);
	ERR_FAIL_COND_V(p_shape_id < 0, 0);
	const Vector<ShapeData> &shapes = tile_map[p_id].shapes;
	return p_shape_id < shapes.size() ? shapes[p_shape_id].one_way_collision_margin : 0;
}

void TileSet::tile_add_shape(int p_id, const Ref<Shape2D> &p_shape, const Transform2D &p_transform, bool p_one_way, const Vector2 &p_autotile_coord) {
	ERR_FAIL_COND(!tile_map.has(p_id));
	TileData &tile = tile_map[p_id];
	ShapeData shape;
	shape.shape = p_shape;
	shape.shape_transform = p_transform;
	shape.one_way_collision = p_one_way;
	shape.autotile_coord = p_autotile_coord;
	tile.shapes.push_back(shape);
}

int TileSet::tile_get_shape_count(int p_id) const {
	ERR_FAIL_COND_V(!tile_map.has(p_id), 0);
	return tile_map[p_id].shapes.size();
}

Vector<TileSet::ShapeData> TileSet::tile_get_shape_list(int p_id) const {
	const Map<int, TileData>::Element *E = tile_map.find(p_id);
	return E ? E->value().shapes : Vector<ShapeData>();
}

void TileSet::_tile_set_shapes(int p_id, const Array &p_shapes) {
	ERR_FAIL_COND(!tile_map.has(p_id));
	const Transform2D default_transform = tile_get_shape_transform(p_id, 0);
	const bool default_one_way = tile_get_shape_one_way(p_id, 0);
	Vector<ShapeData> shapes;
	for (int i = 0; i < p_shapes.size(); i++) {
		ShapeData s;
		const Variant &element = p_shapes[i];
		if (element.get_type() == Variant::OBJECT) {
			const Ref<Shape2D> shape = element;
			if (shape.is_null()) {
				continue;
			}
			s.shape = shape;
			s.shape_transform = default_transform;
			s.one_way_collision = default_one_way;
		} else if (element.get_type() == Variant::DICTIONARY) {
			Dictionary d = element;
			if (!d.has("shape") || d["shape"].get_type() != Variant::OBJECT) {
				continue;
			}
			s.shape = Ref<Shape2D>(d["shape"]);
			_decompose_convex_shape(s.shape);
			if (d.has("shape_transform") && d["shape_transform"].get_type() == Variant::TRANSFORM2D) {
				s.shape_transform = d["shape_transform"];
			} else if (d.has("shape_offset") && d["shape_offset"].get_type() == Variant::VECTOR2) {
				s.shape_transform = Transform2D(0, Vector2(d["shape_offset"]));
			} else {
				s.shape_transform = default_transform;
			}
			if (d.has("one_way") && d["one_way"].get_type() == Variant::BOOL) {
				s.one_way_collision = d["one_way"];
			} else {
				s.one_way_collision = default_one_way;
			}
			if (d.has("one_way_margin") && (d["one_way_margin"].get_type() == Variant::INT || d["one_way_margin"].get_type() == Variant::REAL)) {
				s.one_way_collision_margin = d["one_way_margin"];
			}
			if (d.has("autotile_coord") && d["autotile_coord"].get_type() == Variant::VECTOR2) {
				s.autotile_coord = d["autotile_coord"];
			}
		} else {
			ERR_CONTINUE(true);
		}
		shapes.push_back(s);
	}
	tile_map[p_id].shapes = shapes;
	emit_changed();
}

Array TileSet::_tile_get_shapes(int p_id) const {
	ERR_FAIL_COND_V(!tile_map.has(p_id), Array());
	Array arr;
	const Vector<ShapeData> &shapes = tile_map[p_id].shapes;
	for (int i = 0; i < shapes.size(); i++) {
		const ShapeData &s = shapes[i];
		Dictionary d;
		d["shape"] = s.shape; // a null object when the entry has none
		d["shape_transform"] = s.shape_transform;
		d["one_way"] = s.one_way_collision;
		d["one_way_margin"] = s.one_way_collision_margin;
		d["autotile_coord"] = s.autotile_coord;
		arr.push_back(d);
	}
	return arr;
}
