// TileMap's quadrant rebuild: each dirty quadrant is emptied and refilled
// from its cells and the tile set: canvas items with one textured rect per
// tile (consecutive cells of one material and z index share an item),
// collision shapes on the quadrant's body or the parent's shape owner,
// navigation polygons registered with the Navigation2D above and light
// occluders. Nothing is drawn for debugging.

#include "scene/tiles/tile_map.h"

#include "scene/2d/collision_object_2d.h"
#include "scene/navigation_2d/navigation_2d.h"
#include "scene/resources/polygon_shapes_2d.h"
#include "scene/tiles/tile_whole.h"
#include "servers/physics_2d_server.h"
#include "servers/redoru_rezize.h"

// The canvas item the previous cell of a quadrant drew into, which the
// next cell shares when its material and z index are the same.
struct TileMap::RebuildBatch {
	RID canvas_item;
	Ref<ShaderMaterial> material;
	int z_index = 0;
	// Asked once per quadrant: neither changes while it is rebuilt, and
	// neighbouring cells mostly show the same tile.
	Transform2D cell_xform;
	int tile_id = 0;
	const TileSet::TileData *tile = nullptr; // tile_id's record, while tile_valid
	bool tile_valid = false;

	const TileSet::TileData *tile_of(const TileSet &p_tile_set, int p_id) {
		if (!tile_valid || p_id != tile_id) {
			tile = p_tile_set.tile_get_data(p_id);
			tile_id = p_id;
			tile_valid = true;
		}
		return tile;
	}

	bool fits(const Ref<ShaderMaterial> &p_material, int p_z_index) const {
		return canvas_item.is_valid() && p_material == material && p_z_index == z_index;
	}
};

void TileMap::update_dirty_quadrants() {
	if (!pending_update) {
		return;
	}
	if (!is_inside_tree() || tile_set.is_null()) {
		pending_update = false; // the quadrants stay dirty for a later run
		return;
	}
	const Vector2 draw_offset = get_cell_draw_offset();
	const Transform2D nav_rel = navigation ? get_relative_transform_to_parent(navigation) : Transform2D();
	while (dirty_quadrant_list.first()) {
		Quadrant &q = *dirty_quadrant_list.first()->self();
		_rebuild_quadrant(q, draw_offset, nav_rel);
		dirty_quadrant_list.remove(dirty_quadrant_list.first());
		quadrant_order_dirty = true;
	}
	pending_update = false;
	if (quadrant_order_dirty) {
		_renumber_canvas_items();
	}
}

void TileMap::_renumber_canvas_items() {
	RedoruRezize *rs = RedoruRezize::get_singleton();
	int index = INT32_MIN;
	for (Map<PosKey, Quadrant>::Element *E = quadrant_map.front(); E; E = E->next()) {
		for (List<RID>::Element *F = E->value().canvas_items.front(); F; F = F->next()) {
			rs->canvas_item_set_draw_index(F->get(), index++);
		}
	}
	quadrant_order_dirty = false;
}

void TileMap::_rebuild_quadrant(Quadrant &q, const Vector2 &p_draw_offset, const Transform2D &p_nav_transform) {
	RedoruRezize *rs = RedoruRezize::get_singleton();
	for (List<RID>::Element *E = q.canvas_items.front(); E; E = E->next()) {
		rs->free(E->get());
	}
	q.canvas_items.clear();
	if (!collision_use_parent) {
		Physics2DServer::get_singleton()->body_clear_shapes(q.body);
	} else if (collision_parent) {
		collision_parent->shape_owner_clear_shapes(q.shape_owner_id);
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

	RebuildBatch batch;
	batch.cell_xform = get_cell_transform();
	int shape_idx = 0; // the quadrant body's shapes are numbered in the order they are added
	for (uint32_t i = 0; i < q.cells.size(); i++) {
		const PosKey &k = q.cells[i];
		const Cell *cell = cell_map.find(k.order());
		// The quadrant's cells and the cell map change together; should they
		// ever part, a missing cell would be read through a null pointer.
		ERR_CONTINUE(!cell);
		_draw_cell(q, k, *cell, p_draw_offset, p_nav_transform, batch, shape_idx);
	}
}

bool TileMap::_items_use_parent_material() const {
	return get_use_parent_material() || get_material().is_valid();
}

// A new canvas item of the quadrant, for a cell the batch's item does not fit.
RID TileMap::_quadrant_canvas_item(Quadrant &q, RebuildBatch &r_batch, const Ref<ShaderMaterial> &p_material, int p_z_index) {
	RedoruRezize *rs = RedoruRezize::get_singleton();
	const RID ci = rs->canvas_item_create();
	if (p_material.is_valid()) {
		rs->canvas_item_set_material(ci, p_material->get_rid());
	}
	rs->canvas_item_set_parent(ci, get_canvas_item());
	rs->canvas_item_set_use_parent_material(ci, _items_use_parent_material());
	Transform2D xform;
	xform.set_origin(q.position);
	rs->canvas_item_set_transform(ci, xform);
	rs->canvas_item_set_light_mask(ci, get_light_mask());
	rs->canvas_item_set_z_index(ci, p_z_index);
	q.canvas_items.push_back(ci);
	r_batch.canvas_item = ci;
	r_batch.material = p_material;
	r_batch.z_index = p_z_index;
	return ci;
}

void TileMap::_draw_cell(Quadrant &q, const PosKey &p_key, const Cell &p_cell, const Vector2 &p_draw_offset, const Transform2D &p_nav_transform, RebuildBatch &r_batch, int &r_shape_idx) {
	const TileSet::TileData *tile = r_batch.tile_of(*tile_set, p_cell.id);
	if (!tile) {
		return;
	}
	const Ref<Texture> &tex = tile->texture;
	Vector2 tile_ofs = tile->texture_offset;
	const Vector2 wofs = _map_to_world(r_batch.cell_xform, p_key.x, p_key.y) - q.position + p_draw_offset;
	if (tex.is_null()) {
		return; // no drawing, no shape, no navigation, no occluder
	}
	const bool subtiles = tile->tile_mode == TileSet::AUTO_TILE || tile->tile_mode == TileSet::ATLAS_TILE;
	const Vector2 subtile(p_cell.autotile_coord_x, p_cell.autotile_coord_y);

	int64_t z_index = tile->z_index;
	if (subtiles) {
		const Map<Vector2, int>::Element *Z = tile->autotile_data.z_index_map.find(subtile);
		z_index += Z ? Z->value() : 0;
	}
	const int z = tile_pinned(z_index);
	const RID canvas_item = r_batch.fits(tile->material, z) ? r_batch.canvas_item : _quadrant_canvas_item(q, r_batch, tile->material, z);

	Rect2 r(tile->region[0], tile->region[1], tile->region[2], tile->region[3]);
	if (subtiles) {
		const float spacing = tile->autotile_data.spacing;
		r.size = tile->autotile_data.size;
		r.position += (r.size + Vector2(spacing, spacing)) * subtile;
	}
	const bool whole_texture = r == Rect2();
	const Size2 s = whole_texture ? tex->get_size() : r.size;

	Rect2 rect;
	rect.position = wofs.floor();
	rect.size = s + Size2(size_adjust, size_adjust);
	const float w = rect.size.x;
	const float h = rect.size.y;
	const bool compatible = compatibility_mode && !centered_textures;
	if (compatible) {
		if (h > w && ((p_cell.flip_h && (p_cell.flip_v || p_cell.transpose)) || (p_cell.flip_v && !p_cell.transpose))) {
			tile_ofs.y += h - w;
		} else if (h < w && ((p_cell.flip_v && (p_cell.flip_h || p_cell.transpose)) || (p_cell.flip_h && !p_cell.transpose))) {
			tile_ofs.x += w - h;
		}
	}
	if (p_cell.transpose) {
		SWAP(tile_ofs.x, tile_ofs.y);
		if (centered_textures) {
			rect.position.x += float(cell_size_x / 2) - h / 2;
			rect.position.y += float(cell_size_y / 2) - w / 2;
		}
	} else if (centered_textures) {
		rect.position.x += float(cell_size_x / 2 - tile_whole(w / 2));
		rect.position.y += float(cell_size_y / 2 - tile_whole(h / 2));
	}
	if (p_cell.flip_h) {
		rect.size.x = -rect.size.x;
		tile_ofs.x = -tile_ofs.x;
	}
	if (p_cell.flip_v) {
		rect.size.y = -rect.size.y;
		tile_ofs.y = -tile_ofs.y;
	}
	rect.position += tile_ofs;
	if (compatible && tile_origin == TILE_ORIGIN_BOTTOM_LEFT) {
		if (p_cell.transpose) {
			rect.position.x += p_cell.flip_h ? -cell_size_x : cell_size_x;
		} else {
			rect.position.y += p_cell.flip_v ? -cell_size_y : cell_size_y;
		}
	} else if (compatible && tile_origin == TILE_ORIGIN_CENTER) {
		rect.position.x += p_cell.flip_h ? -float(cell_size_x / 2) : float(cell_size_x / 2);
		rect.position.y += p_cell.flip_v ? -float(cell_size_y / 2) : float(cell_size_y / 2);
	}

	const Color &tile_modulate = tile->modulate;
	const Color self = get_self_modulate();
	const Color modulate(tile_modulate.r * self.r, tile_modulate.g * self.g, tile_modulate.b * self.b, tile_modulate.a * self.a);
	const Ref<Texture> &normal_map = tile->normal_map;
	if (whole_texture) {
		tex->draw_rect(canvas_item, rect, false, modulate, p_cell.transpose, normal_map);
	} else {
		tex->draw_rect_region(canvas_item, rect, r, modulate, p_cell.transpose, normal_map, clip_uv);
	}

	if (!tile->shapes.empty()) {
		_add_cell_shapes(r_shape_idx, q, p_key, p_cell, *tile, wofs, s);
	}
	if (navigation) {
		_add_cell_navigation(q, p_key, p_cell, *tile, wofs, s, p_nav_transform);
	}
	if (tile->occluder.is_valid() || !tile->autotile_data.occluder_map.empty()) {
		_add_cell_occluder(q, p_key, p_cell, *tile, wofs, s);
	}
}

void TileMap::_add_cell_shapes(int &shape_idx, const Quadrant &p_q, const PosKey &p_key, const Cell &p_cell, const TileSet::TileData &p_tile, const Vector2 &p_offset, const Size2 &p_size) {
	const bool single = p_tile.tile_mode == TileSet::SINGLE_TILE;
	const Vector2 subtile(p_cell.autotile_coord_x, p_cell.autotile_coord_y);
	const Vector2 metadata = p_key.to_vector2();
	// Shared, not duplicated: the list stays whole whatever the additions reach.
	const Vector<TileSet::ShapeData> shapes = p_tile.shapes;
	for (int i = 0; i < shapes.size(); i++) {
		const TileSet::ShapeData &sd = shapes[i];
		if (sd.shape.is_null() || (!single && sd.autotile_coord != subtile)) {
			continue;
		}
		// The offset is placed like the tile's image; rotation and scale follow.
		Transform2D xform;
		xform.set_origin(p_offset.floor());
		_fix_cell_transform(xform, p_cell, sd.shape_transform.get_origin(), p_size);
		xform *= sd.shape_transform.untranslated();
		if (sd.shape->has_meta("decomposed")) {
			const Array pieces = sd.shape->get_meta("decomposed");
			for (int j = 0; j < pieces.size(); j++) {
				const Ref<ConvexPolygonShape2D> piece = pieces[j];
				if (piece.is_valid()) {
					_add_shape(shape_idx, p_q, piece, sd, xform, metadata);
				}
			}
		} else {
			_add_shape(shape_idx, p_q, sd.shape, sd, xform, metadata);
		}
	}
}

void TileMap::_add_shape(int &shape_idx, const Quadrant &p_q, const Ref<Shape2D> &p_shape, const TileSet::ShapeData &p_shape_data, const Transform2D &p_xform, const Vector2 &p_metadata) {
	Physics2DServer *ps = Physics2DServer::get_singleton();
	if (!collision_use_parent) {
		ps->body_add_shape(p_q.body, p_shape->get_rid(), p_xform);
		ps->body_set_shape_metadata(p_q.body, shape_idx, p_metadata);
		ps->body_set_shape_as_one_way_collision(p_q.body, shape_idx, p_shape_data.one_way_collision, p_shape_data.one_way_collision_margin);
	} else if (collision_parent) {
		Transform2D xform = p_xform;
		xform.set_origin(xform.get_origin() + p_q.position);
		collision_parent->shape_owner_add_shape(p_q.shape_owner_id, p_shape);
		const int real_index = collision_parent->shape_owner_get_shape_index(p_q.shape_owner_id, shape_idx);
		const RID rid = collision_parent->get_rid();
		const Transform2D placed = get_transform() * xform;
		if (collision_parent->is_area()) {
			ps->area_set_shape_transform(rid, real_index, placed);
		} else {
			ps->body_set_shape_transform(rid, real_index, placed);
			ps->body_set_shape_metadata(rid, real_index, p_metadata);
			ps->body_set_shape_as_one_way_collision(rid, real_index, p_shape_data.one_way_collision, p_shape_data.one_way_collision_margin);
		}
	}
	shape_idx++;
}

void TileMap::_add_cell_navigation(Quadrant &q, const PosKey &p_key, const Cell &p_cell, const TileSet::TileData &p_tile, const Vector2 &p_offset, const Size2 &p_size, const Transform2D &p_nav_transform) {
	Ref<NavigationPolygon> navpoly;
	Vector2 navpoly_ofs;
	if (p_tile.tile_mode == TileSet::AUTO_TILE || p_tile.tile_mode == TileSet::ATLAS_TILE) {
		const Map<Vector2, Ref<NavigationPolygon>>::Element *N = p_tile.autotile_data.navpoly_map.find(Vector2(p_cell.autotile_coord_x, p_cell.autotile_coord_y));
		if (N) {
			navpoly = N->value();
		}
	} else {
		navpoly = p_tile.navigation_polygon;
		navpoly_ofs = p_tile.navigation_polygon_offset;
	}
	if (navpoly.is_null()) {
		return;
	}
	Transform2D xform;
	xform.set_origin(p_offset.floor() + q.position);
	_fix_cell_transform(xform, p_cell, navpoly_ofs, p_size);
	Quadrant::NavPoly np;
	np.id = navigation->navpoly_add(navpoly, p_nav_transform * xform);
	np.transform = xform;
	q.navpoly_ids[p_key] = np;
}

void TileMap::_add_cell_occluder(Quadrant &q, const PosKey &p_key, const Cell &p_cell, const TileSet::TileData &p_tile, const Vector2 &p_offset, const Size2 &p_size) {
	const OccluderPolygon2D *occluder = nullptr;
	if (p_tile.tile_mode == TileSet::AUTO_TILE || p_tile.tile_mode == TileSet::ATLAS_TILE) {
		const Map<Vector2, Ref<OccluderPolygon2D>>::Element *O = p_tile.autotile_data.occluder_map.find(Vector2(p_cell.autotile_coord_x, p_cell.autotile_coord_y));
		occluder = O ? O->value().ptr() : nullptr;
	} else {
		occluder = p_tile.occluder.ptr();
	}
	if (!occluder) {
		return;
	}
	Transform2D xform;
	xform.set_origin(p_offset.floor() + q.position);
	_fix_cell_transform(xform, p_cell, p_tile.occluder_offset, p_size);
	RedoruRezize *rs = RedoruRezize::get_singleton();
	const RID orid = rs->canvas_light_occluder_create();
	rs->canvas_light_occluder_set_transform(orid, get_global_transform() * xform);
	rs->canvas_light_occluder_set_polygon(orid, occluder->get_rid());
	rs->canvas_light_occluder_attach_to_canvas(orid, get_canvas());
	rs->canvas_light_occluder_set_light_mask(orid, occluder_light_mask);
	Quadrant::Occluder oc;
	oc.id = orid;
	oc.transform = xform;
	q.occluder_instances[p_key] = oc;
}

// Settings pushed into the built quadrants.

void TileMap::_update_all_items_material_state() {
	RedoruRezize *rs = RedoruRezize::get_singleton();
	const bool use_parent = _items_use_parent_material();
	for (Map<PosKey, Quadrant>::Element *E = quadrant_map.front(); E; E = E->next()) {
		for (List<RID>::Element *F = E->value().canvas_items.front(); F; F = F->next()) {
			rs->canvas_item_set_use_parent_material(F->get(), use_parent);
		}
	}
}

void TileMap::set_material(const Ref<Material> &p_material) {
	CanvasItem::set_material(p_material);
	_update_all_items_material_state();
}

void TileMap::set_use_parent_material(bool p_use_parent_material) {
	CanvasItem::set_use_parent_material(p_use_parent_material);
	_update_all_items_material_state();
}

void TileMap::set_light_mask(int p_light_mask) {
	CanvasItem::set_light_mask(p_light_mask);
	RedoruRezize *rs = RedoruRezize::get_singleton();
	for (Map<PosKey, Quadrant>::Element *E = quadrant_map.front(); E; E = E->next()) {
		for (List<RID>::Element *F = E->value().canvas_items.front(); F; F = F->next()) {
			rs->canvas_item_set_light_mask(F->get(), get_light_mask());
		}
	}
}

void TileMap::set_occluder_light_mask(int p_mask) {
	occluder_light_mask = p_mask;
	RedoruRezize *rs = RedoruRezize::get_singleton();
	for (Map<PosKey, Quadrant>::Element *E = quadrant_map.front(); E; E = E->next()) {
		for (Map<PosKey, Quadrant::Occluder>::Element *F = E->value().occluder_instances.front(); F; F = F->next()) {
			rs->canvas_light_occluder_set_light_mask(F->value().id, occluder_light_mask);
		}
	}
}
