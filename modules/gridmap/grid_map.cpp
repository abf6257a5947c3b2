/*
 * Keeps a sparse 3D grid of mesh library items and turns it into physics bodies, drawn instances
 * and navigation meshes, grouped by octant. Edits go to cell_map, mark their octant dirty and
 * queue one deferred pass, where _octant_update rebuilds dirty octants and empty ones are deleted.
 * Changes of cell size, centring, scale, octant size or library instead replay all cells through
 * _recreate_octant_data. Baked meshes, while present, replace the octants' multimeshes but not
 * their shapes or navigation meshes. World notifications attach, move and detach what has been
 * built.
 */
#include "modules/gridmap/grid_map.h"

#include "core/object/class_db.h"
#include "core/object/message_queue.h"
#include "scene/navigation_3d/navigation.h"
#include "scene/resources/surface_tool.h"
#include "scene/resources/world.h"
#include "servers/physics_server.h"
#include "servers/redoru_rezize.h"

#include <cmath>

// Keys keep 16 bits per axis (-32768..32767): beyond, a coordinate's key is
// that of another cell (40000 has the key of -25536), so a write there
// would silently overwrite that cell and a read would answer for it; such
// coordinates are refused. The report names the coordinate's magnitude
// against 1 << 15.
static bool _grid_map_coordinate_fits(const char *p_function, int p_line, int p_value, const char *p_name) {
	if (p_value >= -(1 << 15) && p_value < (1 << 15)) {
		return true;
	}
	// Widening to 64 bits before ABS keeps the most negative int representable: -2147483648 is
	// reported as 2147483648.
	_err_print_index_error(p_function, __FILE__, p_line, ABS(int64_t(p_value)), 1 << 15, p_name, "1 << 15");
	return false;
}

// A macro, so that the line, function name and argument text in the report are the caller's. The
// chain stops at the first axis that does not fit. m_ret stays empty in functions that return
// nothing.
#define GRID_MAP_COORDINATE_GUARD(m_x, m_y, m_z, m_ret)                                                   \
	if (!_grid_map_coordinate_fits(FUNCTION_STR, __LINE__, m_x, "(((" #m_x ") < 0) ? (-(" #m_x ")) : (" #m_x "))") || \
			!_grid_map_coordinate_fits(FUNCTION_STR, __LINE__, m_y, "(((" #m_y ") < 0) ? (-(" #m_y ")) : (" #m_y "))") || \
			!_grid_map_coordinate_fits(FUNCTION_STR, __LINE__, m_z, "(((" #m_z ") < 0) ? (-(" #m_z ")) : (" #m_z "))")) { \
		return m_ret;                                                                                       \
	}

/* Cells */

GridMap::OctantKey GridMap::_octant_key(int p_x, int p_y, int p_z) const {
	// Integer division truncates toward zero: with octant size 8, cells -7 to 7 on an axis give 0,
	// 8 gives 1 and -8 gives -1. Octants therefore need not span equal numbers of cells.
	return OctantKey::make(p_x / octant_size, p_y / octant_size, p_z / octant_size);
}

// Writes or replaces one cell, or erases it when the item is negative. Only the records change
// here; shapes, multimeshes and navigation meshes follow in the queued update.
void GridMap::set_cell_item(int p_x, int p_y, int p_z, int p_item, int p_rot) {
	// The flag is set while _recreate_octant_data replays the cells. Without it the replay would
	// delete the baked meshes and start another rebuild inside the running one.
	if (baked_meshes.size() && !recreating_octants) {
		clear_baked_meshes(); // back to drawing per octant
	}
	GRID_MAP_COORDINATE_GUARD(p_x, p_y, p_z, );

	const IndexKey key = IndexKey::make(p_x, p_y, p_z);
	const OctantKey octantkey = _octant_key(p_x, p_y, p_z);

	if (p_item < 0) {
		if (!cell_map.has(key)) {
			return;
		}
		ERR_FAIL_COND(!octant_map.has(octantkey));
		Octant &g = *octant_map[octantkey];
		// An octant left without cells stays in octant_map until the queued update finds it empty;
		// a cell written before then reuses it and its body.
		g.cell_keys.erase(key);
		g.dirty = true;
		cell_map.erase(key);
		_queue_octants_dirty();
		return;
	}

	Map<OctantKey, Octant *>::Element *e = octant_map.find(octantkey);
	if (!e) {
		Octant *g = memnew(Octant);
		PhysicsServer *ps = PhysicsServer::get_singleton();
		g->static_body = ps->body_create(PhysicsServer::BODY_MODE_STATIC, false);
		ps->body_attach_object_instance_id(g->static_body, uint32_t(get_instance_id()));
		ps->body_set_collision_layer(g->static_body, collision_layer);
		ps->body_set_collision_mask(g->static_body, collision_mask);
		e = octant_map.insert(octantkey, g);
		if (is_inside_world()) {
			_octant_enter_world(octantkey);
			_octant_transform(octantkey);
		}
	}
	Octant &g = *e->value();
	g.cell_keys.insert(key);
	g.dirty = true;
	_queue_octants_dirty();
	cell_map[key] = Cell::make(p_item, p_rot);
}

int GridMap::get_cell_item(int p_x, int p_y, int p_z) const {
	GRID_MAP_COORDINATE_GUARD(p_x, p_y, p_z, INVALID_CELL_ITEM);
	const Map<IndexKey, Cell>::Element *e = cell_map.find(IndexKey::make(p_x, p_y, p_z));
	return e ? e->value().item() : INVALID_CELL_ITEM;
}

// Gives -1 for an empty cell and for a refused coordinate, since 0 is a real orientation.
int GridMap::get_cell_item_orientation(int p_x, int p_y, int p_z) const {
	GRID_MAP_COORDINATE_GUARD(p_x, p_y, p_z, -1);
	const Map<IndexKey, Cell>::Element *e = cell_map.find(IndexKey::make(p_x, p_y, p_z));
	return e ? e->value().rot() : -1;
}

// Works in this node's own space; its transform is not applied. Floor keeps cells equally wide on
// both sides of zero: with cell size 2, x = -1 gives -0.5 and so cell -1, x = 1 gives cell 0.
Vector3 GridMap::world_to_map(const Vector3 &p_world) const {
	Vector3 map = p_world / cell_size;
	map.x = std::floor(map.x);
	map.y = std::floor(map.y);
	map.z = std::floor(map.z);
	return map;
}

// Gives the cell's lower corner, moved by half a cell on each centred axis: with size 2, cell -1
// lies at -2, or at -1 when centred. world_to_map takes both back to -1.
Vector3 GridMap::map_to_world(int p_x, int p_y, int p_z) const {
	const Vector3 offset(center_x ? float(cell_size.x * 0.5) : 0, center_y ? float(cell_size.y * 0.5) : 0, center_z ? float(cell_size.z * 0.5) : 0);
	return Vector3(float(p_x) * cell_size.x + offset.x, float(p_y) * cell_size.y + offset.y, float(p_z) * cell_size.z + offset.z);
}

Transform GridMap::_cell_transform(const IndexKey &p_key, const Cell &p_cell) const {
	Transform t;
	t.basis.set_orthogonal_index(p_cell.rot());
	t.origin = map_to_world(p_key.x(), p_key.y(), p_key.z());
	// Scales the basis only and leaves the origin alone, so cell_scale resizes an item in place
	// without moving cells apart.
	t.basis.scale(Vector3(cell_scale, cell_scale, cell_scale));
	return t;
}

Array GridMap::get_used_cells() const {
	Array a;
	a.resize(cell_map.size());
	int i = 0;
	for (const Map<IndexKey, Cell>::Element *e = cell_map.front(); e; e = e->next()) {
		a[i++] = Vector3(e->key().x(), e->key().y(), e->key().z());
	}
	return a;
}

/* Layout */

void GridMap::set_cell_size(const Vector3 &p_size) {
	// The bound keeps world_to_map from dividing by zero. The float nearest 0.001 widens to about
	// 0.00100000005 and passes.
	ERR_FAIL_COND(p_size.x < 0.001 || p_size.y < 0.001 || p_size.z < 0.001); // compared in double
	cell_size = p_size;
	_recreate_octant_data();
	emit_signal("cell_size_changed", cell_size);
}

void GridMap::set_octant_size(int p_size) {
	// _octant_key divides by this value. All existing octant keys depend on it, so the whole map
	// is regrouped.
	ERR_FAIL_COND(p_size == 0);
	octant_size = p_size;
	_recreate_octant_data();
}

void GridMap::set_cell_scale(float p_scale) {
	cell_scale = p_scale;
	_recreate_octant_data();
}

void GridMap::set_center_x(bool p_enable) {
	center_x = p_enable;
	_recreate_octant_data();
}

void GridMap::set_center_y(bool p_enable) {
	center_y = p_enable;
	_recreate_octant_data();
}

void GridMap::set_center_z(bool p_enable) {
	center_z = p_enable;
	_recreate_octant_data();
}

void GridMap::set_clip(bool p_enabled, bool p_clip_above, int p_floor, Vector3::Axis p_axis) {
	// The clip settings are only stored: the axis indexes nothing, so any
	// value the enumeration holds is kept as given.
	if (!p_enabled && !clip) {
		return;
	}
	if (p_enabled && clip && p_floor == clip_floor && p_clip_above == clip_above && p_axis == clip_axis) {
		return;
	}
	clip = p_enabled;
	clip_floor = p_floor;
	clip_axis = p_axis;
	clip_above = p_clip_above;
	for (Map<OctantKey, Octant *>::Element *e = octant_map.front(); e; e = e->next()) {
		e->value()->dirty = true;
	}
	// The callback returns at once unless this flag is set. Calling it directly updates the
	// octants before set_clip returns; a call already queued then finds the flag false and does
	// nothing.
	awaiting_update = true;
	_update_octants_callback();
}

// Leaves the old library before registering with the new one. With a null library the cells are
// kept, but the octants build nothing from them until another is set.
void GridMap::set_mesh_library(const Ref<MeshLibrary> &p_mesh_library) {
	if (mesh_library.is_valid()) {
		mesh_library->unregister_owner(this);
	}
	mesh_library = p_mesh_library;
	if (mesh_library.is_valid()) {
		mesh_library->register_owner(this);
	}
	_recreate_octant_data();
}

void GridMap::resource_changed(const Ref<Resource> &p_resource) {
	_recreate_octant_data();
}

/* Octant build */

void GridMap::_queue_octants_dirty() {
	// Folds all edits up to the next pass into one message: a thousand set_cell_item calls in a
	// row push one call.
	if (awaiting_update) {
		return;
	}
	MessageQueue::get_singleton()->push_call(get_instance_id(), "_update_octants_callback");
	awaiting_update = true;
}

void GridMap::_update_octants_callback() {
	if (!awaiting_update) {
		return;
	}
	// Empty octants are collected here and erased after the loop, because erasing an element would
	// break the walk that still needs its next().
	List<OctantKey> to_delete;
	for (Map<OctantKey, Octant *>::Element *e = octant_map.front(); e; e = e->next()) {
		if (_octant_update(e->key())) {
			to_delete.push_back(e->key());
		}
	}
	for (List<OctantKey>::Element *e = to_delete.front(); e; e = e->next()) {
		Map<OctantKey, Octant *>::Element *o = octant_map.find(e->get());
		memdelete(o->value());
		octant_map.erase(e->get());
	}
	// Instances created in this pass have not been told yet whether the node is visible.
	if (is_inside_tree()) {
		_update_visibility();
	}
	awaiting_update = false;
}

// Rebuilds one dirty octant from cell_map and the library. Returns true only for an octant without
// cells: its server objects are then freed, and the caller must delete it and erase its entry.
bool GridMap::_octant_update(const OctantKey &p_key) {
	ERR_FAIL_COND_V(!octant_map.has(p_key), false);
	Octant &g = *octant_map[p_key];
	if (!g.dirty) {
		return false;
	}
	PhysicsServer *ps = PhysicsServer::get_singleton();
	RedoruRezize *rs = RedoruRezize::get_singleton();
	ps->body_clear_shapes(g.static_body);
	// Without a navigation node the entries stay: every cell that still has
	// a navigation mesh gets its entry written again below.
	if (navigation) {
		_octant_remove_navmeshes(g);
	}
	for (int i = 0; i < g.multimeshes.size(); i++) {
		rs->free(g.multimeshes[i].instance);
		rs->free(g.multimeshes[i].multimesh);
	}
	g.multimeshes.resize(0);

	// Tested after the old multimeshes are freed and their list emptied, so the clean-up frees no
	// RID twice.
	if (g.cell_keys.size() == 0) {
		_octant_clean_up(p_key);
		return true;
	}

	// Item id -> the transforms of its cells, in cell key order.
	Map<int, List<Transform>> multimesh_items;
	for (Set<IndexKey>::Element *E = g.cell_keys.front(); E; E = E->next()) {
		ERR_CONTINUE(!cell_map.has(E->get()));
		const Cell &cell = cell_map[E->get()];
		const int item = cell.item();
		// A cell whose item the library lacks stays in cell_map and builds nothing; a later
		// library may have the item.
		if (mesh_library.is_null() || !mesh_library->has_item(item)) {
			continue;
		}
		const Transform xform = _cell_transform(E->get(), cell);
		// While baked meshes exist the octant draws nothing itself, or items would be drawn twice.
		// Shapes and navigation meshes are still built.
		if (baked_meshes.size() == 0 && mesh_library->get_item_mesh(item).is_valid()) {
			multimesh_items[item].push_back(xform);
		}
		const Vector<MeshLibrary::ShapeData> shapes = mesh_library->get_item_shapes(item);
		for (int i = 0; i < shapes.size(); i++) {
			if (shapes[i].shape.is_valid()) {
				// The product applies the shape's place within the item first, then the cell's
				// transform. The node's own transform is set on the body, not here.
				ps->body_add_shape(g.static_body, shapes[i].shape->get_rid(), xform * shapes[i].local_transform, false);
			}
		}
		const Ref<NavigationMesh> navmesh = mesh_library->get_item_navmesh(item);
		if (navmesh.is_valid()) {
			// Local placement only: the navigation node does not apply this
			// node's transform. Kept unadded (-1) until a navigation node is known.
			Octant::NavMesh nm;
			nm.transform = xform * mesh_library->get_item_navmesh_transform(item);
			if (navigation) {
				nm.id = navigation->navmesh_add(navmesh, nm.transform, this);
			}
			g.navigation_meshes[E->get()] = nm;
		}
	}

	if (baked_meshes.size() == 0) {
		// One multimesh per item id: five cells of item 2 and three of item 7 give two
		// multimeshes, with 5 and 3 transforms.
		for (Map<int, List<Transform>>::Element *e = multimesh_items.front(); e; e = e->next()) {
			Octant::MultimeshInstance mmi;
			RID mm = rs->multimesh_create();
			rs->multimesh_allocate(mm, e->value().size(), RedoruRezize::MULTIMESH_TRANSFORM_3D, RedoruRezize::MULTIMESH_COLOR_NONE, RedoruRezize::MULTIMESH_CUSTOM_DATA_NONE);
			rs->multimesh_set_mesh(mm, mesh_library->get_item_mesh(e->key())->get_rid());
			int idx = 0;
			for (const List<Transform>::Element *t = e->value().front(); t; t = t->next()) {
				rs->multimesh_instance_set_transform(mm, idx++, t->get());
			}
			RID instance = rs->instance_create();
			rs->instance_set_base(instance, mm);
			if (is_inside_tree()) {
				rs->instance_set_scenario(instance, get_world()->get_scenario());
				rs->instance_set_transform(instance, get_global_transform());
			}
			mmi.multimesh = mm;
			mmi.instance = instance;
			g.multimeshes.push_back(mmi);
		}
	}
	g.dirty = false;
	return false;
}

// Frees the octant's server objects but not the Octant or its map entry; _update_octants_callback
// or _clear_internal deletes those afterwards. No freed RID stays stored in the body field or the
// multimesh list.
void GridMap::_octant_clean_up(const OctantKey &p_key) {
	ERR_FAIL_COND(!octant_map.has(p_key));
	Octant &g = *octant_map[p_key];
	RedoruRezize *rs = RedoruRezize::get_singleton();
	PhysicsServer::get_singleton()->free(g.static_body);
	g.static_body = RID();
	if (navigation) {
		_octant_remove_navmeshes(g);
	}
	for (int i = 0; i < g.multimeshes.size(); i++) {
		rs->free(g.multimeshes[i].instance);
		rs->free(g.multimeshes[i].multimesh);
	}
	g.multimeshes.resize(0);
}

// Empties cell_map as well, so a caller that wants the cells back has to copy them first, as
// _recreate_octant_data does.
void GridMap::_clear_internal() {
	for (Map<OctantKey, Octant *>::Element *e = octant_map.front(); e; e = e->next()) {
		if (is_inside_world()) {
			_octant_exit_world(e->key());
		}
		_octant_clean_up(e->key());
		memdelete(e->value());
	}
	octant_map.clear();
	cell_map.clear();
}

// Replays every cell through set_cell_item, which groups them by the current octant_size into new
// dirty octants. The building itself waits for the queued update.
void GridMap::_recreate_octant_data() {
	recreating_octants = true;
	const Map<IndexKey, Cell> cells = cell_map;
	_clear_internal();
	for (const Map<IndexKey, Cell>::Element *e = cells.front(); e; e = e->next()) {
		set_cell_item(e->key().x(), e->key().y(), e->key().z(), e->value().item(), e->value().rot());
	}
	recreating_octants = false;
}

void GridMap::clear() {
	// Cells go first, so that the rebuild inside clear_baked_meshes has nothing to replay.
	_clear_internal();
	clear_baked_meshes();
}

// The array alternates Transform and mesh in cell key order: two drawn cells give four entries.
// Cells whose item is unknown or has no mesh are left out, so positions need not match
// get_used_cells.
Array GridMap::get_meshes() {
	if (mesh_library.is_null()) {
		return Array();
	}
	Array meshes;
	for (Map<IndexKey, Cell>::Element *e = cell_map.front(); e; e = e->next()) {
		const int item = e->value().item();
		if (!mesh_library->has_item(item)) {
			continue;
		}
		const Ref<Mesh> mesh = mesh_library->get_item_mesh(item);
		if (mesh.is_null()) {
			continue;
		}
		meshes.push_back(_cell_transform(e->key(), e->value()));
		meshes.push_back(mesh);
	}
	return meshes;
}

/* World membership */

void GridMap::_octant_remove_navmeshes(Octant &r_octant) {
	// Needs navigation to be set; both callers test it first.
	for (Map<IndexKey, Octant::NavMesh>::Element *e = r_octant.navigation_meshes.front(); e; e = e->next()) {
		navigation->navmesh_remove(e->value().id);
	}
	r_octant.navigation_meshes.clear();
}

void GridMap::_octant_enter_world(const OctantKey &p_key) {
	ERR_FAIL_COND(!octant_map.has(p_key));
	Octant &g = *octant_map[p_key];
	PhysicsServer::get_singleton()->body_set_state(g.static_body, PhysicsServer::BODY_STATE_TRANSFORM, get_global_transform());
	PhysicsServer::get_singleton()->body_set_space(g.static_body, get_world()->get_space());
	for (int i = 0; i < g.multimeshes.size(); i++) {
		RedoruRezize::get_singleton()->instance_set_scenario(g.multimeshes[i].instance, get_world()->get_scenario());
		RedoruRezize::get_singleton()->instance_set_transform(g.multimeshes[i].instance, get_global_transform());
	}
	if (!navigation || mesh_library.is_null()) {
		return;
	}
	// Entries built while no navigation node was known are added now.
	for (Map<IndexKey, Octant::NavMesh>::Element *e = g.navigation_meshes.front(); e; e = e->next()) {
		const Map<IndexKey, Cell>::Element *ce = cell_map.find(e->key());
		// An id of 0 or more means the navigation node already has the entry; adding it again
		// would overwrite that id.
		if (!ce || e->value().id >= 0) {
			continue;
		}
		const Ref<NavigationMesh> navmesh = mesh_library->get_item_navmesh(ce->value().item());
		if (navmesh.is_valid()) {
			e->value().id = navigation->navmesh_add(navmesh, e->value().transform, this);
		}
	}
}

// Takes the octant out of the world but keeps what was built. Navigation entries keep their
// transform with id -1, so _octant_enter_world can add them again without a rebuild.
void GridMap::_octant_exit_world(const OctantKey &p_key) {
	ERR_FAIL_COND(!octant_map.has(p_key));
	Octant &g = *octant_map[p_key];
	PhysicsServer::get_singleton()->body_set_state(g.static_body, PhysicsServer::BODY_STATE_TRANSFORM, get_global_transform());
	PhysicsServer::get_singleton()->body_set_space(g.static_body, RID());
	for (int i = 0; i < g.multimeshes.size(); i++) {
		RedoruRezize::get_singleton()->instance_set_scenario(g.multimeshes[i].instance, RID());
	}
	if (!navigation) {
		return;
	}
	for (Map<IndexKey, Octant::NavMesh>::Element *e = g.navigation_meshes.front(); e; e = e->next()) {
		if (e->value().id >= 0) {
			navigation->navmesh_remove(e->value().id);
			e->value().id = -1;
		}
	}
}

// Item transforms inside the octant are relative to the node, so a move of the node needs no
// rebuild, only new transforms for body and instances.
void GridMap::_octant_transform(const OctantKey &p_key) {
	ERR_FAIL_COND(!octant_map.has(p_key));
	Octant &g = *octant_map[p_key];
	PhysicsServer::get_singleton()->body_set_state(g.static_body, PhysicsServer::BODY_STATE_TRANSFORM, get_global_transform());
	for (int i = 0; i < g.multimeshes.size(); i++) {
		RedoruRezize::get_singleton()->instance_set_transform(g.multimeshes[i].instance, get_global_transform());
	}
}

void GridMap::_update_visibility() {
	if (!is_inside_tree()) {
		return;
	}
	for (Map<OctantKey, Octant *>::Element *e = octant_map.front(); e; e = e->next()) {
		Octant *g = e->value();
		for (int i = 0; i < g->multimeshes.size(); i++) {
			RedoruRezize::get_singleton()->instance_set_visible(g->multimeshes[i].instance, is_visible());
		}
	}
}

void GridMap::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_WORLD: {
			// The first Navigation up the chain of 3D parents takes the cells'
			// navigation meshes; looked up only here.
			navigation = nullptr;
			// Starts at this node and ends at the first parent that is not a Spatial; the pointer
			// is null if no Navigation was met. It must be settled before the octants enter, as
			// they add navigation meshes to it.
			for (Node *n = this; n && Object::cast_to<Spatial>(n); n = n->get_parent()) {
				navigation = Object::cast_to<Navigation>(n);
				if (navigation) {
					break;
				}
			}
			// The octants are placed with this transform now, so a later notification with the
			// same value is skipped.
			last_transform = get_global_transform();
			for (Map<OctantKey, Octant *>::Element *e = octant_map.front(); e; e = e->next()) {
				_octant_enter_world(e->key());
			}
			for (int i = 0; i < baked_meshes.size(); i++) {
				RedoruRezize::get_singleton()->instance_set_scenario(baked_meshes[i].instance, get_world()->get_scenario());
				RedoruRezize::get_singleton()->instance_set_transform(baked_meshes[i].instance, get_global_transform());
			}
		} break;
		case NOTIFICATION_TRANSFORM_CHANGED: {
			const Transform new_xform = get_global_transform();
			if (new_xform == last_transform) {
				break;
			}
			for (Map<OctantKey, Octant *>::Element *e = octant_map.front(); e; e = e->next()) {
				_octant_transform(e->key());
			}
			last_transform = new_xform;
			for (int i = 0; i < baked_meshes.size(); i++) {
				RedoruRezize::get_singleton()->instance_set_transform(baked_meshes[i].instance, get_global_transform());
			}
		} break;
		case NOTIFICATION_EXIT_WORLD: {
			for (Map<OctantKey, Octant *>::Element *e = octant_map.front(); e; e = e->next()) {
				_octant_exit_world(e->key());
			}
			// Cleared only after the loop, because _octant_exit_world needs it to remove the
			// navigation meshes.
			navigation = nullptr;
			for (int i = 0; i < baked_meshes.size(); i++) {
				RedoruRezize::get_singleton()->instance_set_scenario(baked_meshes[i].instance, RID());
			}
		} break;
		case NOTIFICATION_VISIBILITY_CHANGED: {
			_update_visibility();
		} break;
	}
}

// Covers the octants that exist now; ones created later read both fields in set_cell_item.
void GridMap::_reset_physic_bodies_collision_filters() {
	for (Map<OctantKey, Octant *>::Element *e = octant_map.front(); e; e = e->next()) {
		PhysicsServer::get_singleton()->body_set_collision_layer(e->value()->static_body, collision_layer);
		PhysicsServer::get_singleton()->body_set_collision_mask(e->value()->static_body, collision_mask);
	}
}

void GridMap::set_collision_layer(uint32_t p_layer) {
	collision_layer = p_layer;
	_reset_physic_bodies_collision_filters();
}

void GridMap::set_collision_mask(uint32_t p_mask) {
	collision_mask = p_mask;
	_reset_physic_bodies_collision_filters();
}

// The four bit accessors refuse a bit number outside 0..31: the shift would
// pass the 32-bit value (undefined; on x86 bit 33 sets or reads bit 1).
void GridMap::set_collision_layer_bit(int p_bit, bool p_value) {
	ERR_FAIL_INDEX(p_bit, 32);
	// Setting bit 3 of layer 1 gives 9; clearing bit 0 of 9 gives 8. The setter passes the result
	// on to the bodies.
	set_collision_layer(p_value ? collision_layer | (1u << p_bit) : collision_layer & ~(1u << p_bit));
}

bool GridMap::get_collision_layer_bit(int p_bit) const {
	ERR_FAIL_INDEX_V(p_bit, 32, false);
	return collision_layer & (1u << p_bit);
}

void GridMap::set_collision_mask_bit(int p_bit, bool p_value) {
	ERR_FAIL_INDEX(p_bit, 32);
	set_collision_mask(p_value ? collision_mask | (1u << p_bit) : collision_mask & ~(1u << p_bit));
}

bool GridMap::get_collision_mask_bit(int p_bit) const {
	ERR_FAIL_INDEX_V(p_bit, 32, false);
	return collision_mask & (1u << p_bit);
}

/* Baked meshes */

RID GridMap::_baked_instance(const Ref<Mesh> &p_mesh) {
	// p_mesh is dereferenced, so it must not be null. The caller has to keep the RID and free it.
	// The instance is given only the mesh's RID, so BakedMesh holds a reference to the mesh beside
	// it.
	RedoruRezize *rs = RedoruRezize::get_singleton();
	RID instance = rs->instance_create();
	rs->instance_set_base(instance, p_mesh->get_rid());
	rs->instance_attach_object_instance_id(instance, get_instance_id());
	if (is_inside_tree()) {
		rs->instance_set_scenario(instance, get_world()->get_scenario());
		rs->instance_set_transform(instance, get_global_transform());
	}
	return instance;
}

// Merges the cells' meshes into one ArrayMesh per octant with one surface per material: ten cells
// of an octant that share two materials give one mesh of two surfaces. Does nothing without a
// library.
void GridMap::make_baked_meshes(bool p_gen_lightmap_uv, float p_lightmap_uv_texel_size) {
	if (mesh_library.is_null()) {
		return;
	}
	Map<OctantKey, Map<Ref<Material>, Ref<SurfaceTool>>> surface_map;
	for (Map<IndexKey, Cell>::Element *e = cell_map.front(); e; e = e->next()) {
		const int item = e->value().item();
		if (!mesh_library->has_item(item)) {
			continue;
		}
		const Ref<Mesh> mesh = mesh_library->get_item_mesh(item);
		if (mesh.is_null()) {
			continue;
		}
		const Transform xform = _cell_transform(e->key(), e->value());
		const OctantKey ok = _octant_key(e->key().x(), e->key().y(), e->key().z());
		Map<Ref<Material>, Ref<SurfaceTool>> &mat_map = surface_map[ok];
		for (int i = 0; i < mesh->get_surface_count(); i++) {
			// The tools below are opened for triangles, so surfaces of other primitive types are
			// left out.
			if (mesh->surface_get_primitive_type(i) != Mesh::PRIMITIVE_TRIANGLES) {
				continue;
			}
			const Ref<Material> surf_mat = mesh->surface_get_material(i);
			// Surfaces without a material share the null reference as their key and are merged
			// together.
			Map<Ref<Material>, Ref<SurfaceTool>>::Element *st = mat_map.find(surf_mat);
			if (!st) {
				Ref<SurfaceTool> tool;
				tool.instance();
				tool->begin(Mesh::PRIMITIVE_TRIANGLES);
				tool->set_material(surf_mat);
				st = mat_map.insert(surf_mat, tool);
			}
			// xform places the vertices in the node's space, so the instance needs only the node's
			// global transform.
			st->value()->append_from(mesh, i, xform);
		}
	}

	for (Map<OctantKey, Map<Ref<Material>, Ref<SurfaceTool>>>::Element *e = surface_map.front(); e; e = e->next()) {
		Ref<ArrayMesh> mesh;
		mesh.instance();
		for (Map<Ref<Material>, Ref<SurfaceTool>>::Element *f = e->value().front(); f; f = f->next()) {
			f->value()->commit(mesh, Mesh::ARRAY_COMPRESS_DEFAULT);
		}
		BakedMesh bm;
		bm.mesh = mesh;
		bm.instance = _baked_instance(mesh);
		if (p_gen_lightmap_uv) {
			mesh->lightmap_unwrap(get_global_transform(), p_lightmap_uv_texel_size);
		}
		baked_meshes.push_back(bm);
	}
	// The octants have to be rebuilt without multimeshes now that baked meshes draw the cells.
	_recreate_octant_data();
}

// Only the instances are freed by hand; the mesh references go with the list. It is emptied before
// the rebuild because _octant_update draws multimeshes only when it is empty.
void GridMap::clear_baked_meshes() {
	for (int i = 0; i < baked_meshes.size(); i++) {
		RedoruRezize::get_singleton()->free(baked_meshes[i].instance);
	}
	baked_meshes.resize(0);
	_recreate_octant_data();
}

// Bakes on demand, and the bake stays: the map goes on drawing baked meshes until a cell is edited
// or they are cleared. The array alternates mesh and Transform, which is identity as the vertices
// are already placed.
Array GridMap::get_bake_meshes() {
	if (!baked_meshes.size()) {
		make_baked_meshes(true, 0.1f);
	}
	Array arr;
	for (int i = 0; i < baked_meshes.size(); i++) {
		arr.push_back(baked_meshes[i].mesh);
		arr.push_back(Transform());
	}
	return arr;
}

// p_idx counts meshes, not array entries: index 1 belongs to entry 2 of get_bake_meshes. This node
// still owns the RID and frees it in clear_baked_meshes.
RID GridMap::get_bake_mesh_instance(int p_idx) {
	ERR_FAIL_INDEX_V(p_idx, baked_meshes.size(), RID());
	return baked_meshes[p_idx].instance;
}

/* Scene data */

bool GridMap::_set(const StringName &p_name, const Variant &p_value) {
	const String name = p_name;
	if (name == "data") {
		const Dictionary d = p_value;
		if (d.has("cells")) {
			const PoolVector<int> cells = d["cells"];
			const int amount = cells.size();
			// Three ints per cell: low half of the key, high half, cell value. A length such as 7
			// is refused before the present cells are touched.
			ERR_FAIL_COND_V(amount % 3, false);
			PoolVector<int>::Read r = cells.read();
			// Filled directly and not through set_cell_item, so setting the data keeps baked
			// meshes and the two properties can arrive in either order.
			cell_map.clear();
			for (int i = 0; i < amount / 3; i++) {
				IndexKey key;
				// Passing through uint32_t prevents sign extension: -1 becomes 0xFFFFFFFF, while a
				// direct cast to 64 bits would fill the upper half with ones and spoil the other
				// part of the key.
				key.key = uint64_t(uint32_t(r[i * 3])) | (uint64_t(uint32_t(r[i * 3 + 1])) << 32);
				Cell cell;
				cell.cell = uint32_t(r[i * 3 + 2]);
				cell_map[key] = cell;
			}
		}
		_recreate_octant_data();
		return true;
	}
	if (name == "baked_meshes") {
		clear_baked_meshes();
		const Array meshes = p_value;
		for (int i = 0; i < meshes.size(); i++) {
			BakedMesh bm;
			bm.mesh = meshes[i];
			ERR_CONTINUE(!bm.mesh.is_valid());
			bm.instance = _baked_instance(bm.mesh);
			baked_meshes.push_back(bm);
		}
		_recreate_octant_data();
		return true;
	}
	return false;
}

bool GridMap::_get(const StringName &p_name, Variant &r_ret) const {
	const String name = p_name;
	if (name == "data") {
		Dictionary d;
		PoolVector<int> cells;
		cells.resize(cell_map.size() * 3);
		{
			// The inner block ends the write access before the array is stored in the dictionary.
			PoolVector<int>::Write w = cells.write();
			int i = 0;
			for (const Map<IndexKey, Cell>::Element *e = cell_map.front(); e; e = e->next(), i++) {
				// The bits are only split and read as signed, so _set restores the same key and
				// cell.
				w[i * 3 + 0] = int32_t(uint32_t(e->key().key & 0xFFFFFFFF));
				w[i * 3 + 1] = int32_t(uint32_t(e->key().key >> 32));
				w[i * 3 + 2] = int32_t(e->value().cell);
			}
		}
		d["cells"] = cells;
		r_ret = d;
		return true;
	}
	if (name == "baked_meshes") {
		Array ret;
		ret.resize(baked_meshes.size());
		for (int i = 0; i < baked_meshes.size(); i++) {
			ret[i] = baked_meshes[i].mesh;
		}
		r_ret = ret;
		return true;
	}
	return false;
}

void GridMap::_get_property_list(List<PropertyInfo> *p_list) const {
	// Listed only when there is something to save. The storage usage puts a property in the scene
	// file without showing it in the inspector.
	if (baked_meshes.size()) {
		p_list->push_back(PropertyInfo(Variant::ARRAY, "baked_meshes", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_STORAGE));
	}
	p_list->push_back(PropertyInfo(Variant::DICTIONARY, "data", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_STORAGE));
}

/* Script interface */

void GridMap::_bind_methods() {
	ClassDB::bind_method("set_collision_layer", &GridMap::set_collision_layer);
	ClassDB::bind_method("get_collision_layer", &GridMap::get_collision_layer);
	ClassDB::bind_method("set_collision_mask", &GridMap::set_collision_mask);
	ClassDB::bind_method("get_collision_mask", &GridMap::get_collision_mask);
	ClassDB::bind_method("set_collision_mask_bit", &GridMap::set_collision_mask_bit);
	ClassDB::bind_method("get_collision_mask_bit", &GridMap::get_collision_mask_bit);
	ClassDB::bind_method("set_collision_layer_bit", &GridMap::set_collision_layer_bit);
	ClassDB::bind_method("get_collision_layer_bit", &GridMap::get_collision_layer_bit);
	ClassDB::bind_method("set_mesh_library", &GridMap::set_mesh_library);
	ClassDB::bind_method("get_mesh_library", &GridMap::get_mesh_library);
	ClassDB::bind_method("set_cell_size", &GridMap::set_cell_size);
	ClassDB::bind_method("get_cell_size", &GridMap::get_cell_size);
	ClassDB::bind_method("set_cell_scale", &GridMap::set_cell_scale);
	ClassDB::bind_method("get_cell_scale", &GridMap::get_cell_scale);
	ClassDB::bind_method("set_octant_size", &GridMap::set_octant_size);
	ClassDB::bind_method("get_octant_size", &GridMap::get_octant_size);
	ClassDB::bind_method("set_cell_item", &GridMap::set_cell_item, Variant(0));
	ClassDB::bind_method("get_cell_item", &GridMap::get_cell_item);
	ClassDB::bind_method("get_cell_item_orientation", &GridMap::get_cell_item_orientation);
	ClassDB::bind_method("world_to_map", &GridMap::world_to_map);
	ClassDB::bind_method("map_to_world", &GridMap::map_to_world);
	// Bound because _queue_octants_dirty calls it by name through the message queue.
	ClassDB::bind_method("_update_octants_callback", &GridMap::_update_octants_callback);
	ClassDB::bind_method("resource_changed", &GridMap::resource_changed);
	ClassDB::bind_method("set_center_x", &GridMap::set_center_x);
	ClassDB::bind_method("get_center_x", &GridMap::get_center_x);
	ClassDB::bind_method("set_center_y", &GridMap::set_center_y);
	ClassDB::bind_method("get_center_y", &GridMap::get_center_y);
	ClassDB::bind_method("set_center_z", &GridMap::set_center_z);
	ClassDB::bind_method("get_center_z", &GridMap::get_center_z);
	ClassDB::bind_method("set_clip", &GridMap::set_clip, Variant(true), Variant(0), Variant(0));
	ClassDB::bind_method("clear", &GridMap::clear);
	ClassDB::bind_method("get_used_cells", &GridMap::get_used_cells);
	ClassDB::bind_method("get_meshes", &GridMap::get_meshes);
	ClassDB::bind_method("get_bake_meshes", &GridMap::get_bake_meshes);
	ClassDB::bind_method("get_bake_mesh_instance", &GridMap::get_bake_mesh_instance);
	ClassDB::bind_method("clear_baked_meshes", &GridMap::clear_baked_meshes);
	ClassDB::bind_method("make_baked_meshes", &GridMap::make_baked_meshes, Variant(false), Variant(0.1));

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "mesh_library", PROPERTY_HINT_RESOURCE_TYPE, "MeshLibrary"), "set_mesh_library", "get_mesh_library");
	ADD_GROUP("Cell", "cell_");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "cell_size"), "set_cell_size", "get_cell_size");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "cell_octant_size", PROPERTY_HINT_RANGE, "1,1024,1"), "set_octant_size", "get_octant_size");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "cell_center_x"), "set_center_x", "get_center_x");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "cell_center_y"), "set_center_y", "get_center_y");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "cell_center_z"), "set_center_z", "get_center_z");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "cell_scale"), "set_cell_scale", "get_cell_scale");
	ADD_GROUP("Collision", "collision_");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "collision_layer", PROPERTY_HINT_LAYERS_3D_PHYSICS), "set_collision_layer", "get_collision_layer");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "collision_mask", PROPERTY_HINT_LAYERS_3D_PHYSICS), "set_collision_mask", "get_collision_mask");

	BIND_CONSTANT(INVALID_CELL_ITEM);

	ADD_SIGNAL(MethodInfo("cell_size_changed", PropertyInfo(Variant::VECTOR3, "cell_size")));
}

GridMap::GridMap() {
	// Without this, NOTIFICATION_TRANSFORM_CHANGED does not arrive, and bodies and instances would
	// stay behind when the node moves.
	set_notify_transform(true);
}

GridMap::~GridMap() {
	if (mesh_library.is_valid()) {
		mesh_library->unregister_owner(this);
	}
	_clear_internal();
	// Freed here directly, since clear_baked_meshes would also start a rebuild.
	for (int i = 0; i < baked_meshes.size(); i++) {
		RedoruRezize::get_singleton()->free(baked_meshes[i].instance);
	}
	baked_meshes.resize(0);
}
