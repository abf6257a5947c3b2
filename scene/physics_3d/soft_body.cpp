/*
 * Runs a deformable mesh whose vertices the physics server simulates. On entering a world the node
 * gives its mesh, replaced by a copy it can write to, to its server body; before each drawn frame
 * the frame_pre_draw signal calls _draw_soft_mesh, which moves the attached pins and lets the
 * server write the new vertices. simulated_mesh records which mesh the server holds, and nothing
 * is written while the node shows another. Pins are held in pinned_points and mirrored to the
 * server, and scenes store them through the dynamic properties. The node's own transform is kept
 * at identity, since the vertices are already in world space.
 */
#include "scene/physics_3d/soft_body.h"

#include "core/object/class_db.h"
#include "scene/physics_3d/collision_object.h"
#include "scene/physics_3d/physics_body.h"
#include "scene/resources/world.h"
#include "servers/physics_server.h"
#include "servers/redoru_rezize.h"

namespace {

PhysicsServer *soft_ps() {
	return PhysicsServer::get_singleton();
}

// Has to equal the name bound in _bind_methods, because the signal finds its target by name. Built
// on the first call and reused after that.
const StringName &soft_draw_method() {
	static const StringName name("_draw_soft_mesh");
	return name;
}

const StringName &soft_frame_signal() {
	static const StringName name("frame_pre_draw");
	return name;
}

// Asked before connecting and before disconnecting, since binding can run many times and a second
// connect of the same pair is an error.
bool soft_frame_hook_connected(SoftBody *p_node) {
	return RedoruRezize::get_singleton()->is_connected(soft_frame_signal(), p_node, soft_draw_method());
}

} // namespace

SoftBody::SoftBody() {
	// The body exists from construction on, so settings can be sent to it before the node enters a
	// tree or has a mesh.
	body_rid = soft_ps()->soft_body_create(false);
	// Lets code that holds just the RID find this node again, the way get_collision_exceptions
	// does for other bodies.
	soft_ps()->body_attach_object_instance_id(body_rid, get_instance_id());
}

SoftBody::~SoftBody() {
	soft_ps()->free(body_rid);
}

// --- Binding to the physics server ---

void SoftBody::prepare_physics_server() {
	// With no mesh the server's body is emptied, the record of the simulated mesh is cleared, and
	// the frame hook is dropped so that no per-frame work is left.
	if (get_mesh().is_null()) {
		soft_ps()->soft_body_set_mesh(body_rid, Ref<Reference>());
		simulated_mesh = RID();
		if (soft_frame_hook_connected(this)) {
			RedoruRezize::get_singleton()->disconnect(soft_frame_signal(), this, soft_draw_method());
		}
		return;
	}
	// Must come first: it may replace the node's mesh, and the lines below have to hand over and
	// record the copy, not the mesh it was made from.
	become_mesh_owner();
	soft_ps()->soft_body_set_mesh(body_rid, Ref<Reference>(get_mesh().ptr()));
	simulated_mesh = get_mesh()->get_rid();
	if (!soft_frame_hook_connected(this)) {
		RedoruRezize::get_singleton()->connect(soft_frame_signal(), this, soft_draw_method());
	}
}

// Replaces the mesh by a one-surface copy whose positions and normals are
// three floats each, the layout the vertex writer relies on.
void SoftBody::become_mesh_owner() {
	if (owns_mesh) {
		return;
	}
	// Raised before set_mesh below, so a binding step that starts during the swap returns at the
	// check above and makes no second copy.
	owns_mesh = true;
	const Ref<Mesh> mesh = get_mesh();
	Vector<Ref<Material>> overrides;
	// The overrides belong to the node's surfaces, not to the mesh, so they are collected before
	// the swap and put back after it.
	for (int i = 0; i < get_surface_material_count(); i++) {
		overrides.push_back(get_surface_material(i));
	}
	ERR_FAIL_COND(!mesh->get_surface_count());

	// Only surface 0 is carried over; further surfaces of the source mesh do not appear in the
	// copy.
	const Array arrays = mesh->surface_get_arrays(0);
	const Array blend_shapes = mesh->surface_get_blend_shape_arrays(0);
	uint32_t format = mesh->surface_get_format(0);
	// Compressed positions or normals would not be three floats wide, so both bits are cleared.
	// The dynamic flag is added because the vertices are rewritten frame after frame.
	format &= ~uint32_t(Mesh::ARRAY_COMPRESS_VERTEX | Mesh::ARRAY_COMPRESS_NORMAL);
	format |= Mesh::ARRAY_FLAG_DYNAMIC_UPDATE;

	Ref<ArrayMesh> own;
	own.instance();
	own->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, arrays, blend_shapes, format);
	// The surface arrays hold no material, so it is copied separately.
	own->surface_set_material(0, mesh->surface_get_material(0));
	set_mesh(own);
	// Overrides past the copy's one surface are refused by the mesh instance.
	for (int i = overrides.size() - 1; i >= 0; i--) {
		set_surface_material(i, overrides[i]);
	}
}

// Which object or property changed does not matter; the whole binding is redone.
void SoftBody::_changed_callback(Object *p_changed, const char *p_prop) {
	prepare_physics_server();
}

// The server's positions are world-space: the node must not move them again.
void SoftBody::_reset_to_identity() {
	// Notifications are off during the change, as NOTIFICATION_TRANSFORM_CHANGED would otherwise
	// send the identity to the server as a new placement and come back here.
	set_notify_transform(false);
	// As a top-level node it ignores its parent's transform; without this, identity would still
	// mean the parent's place.
	set_as_toplevel(true);
	set_transform(Transform());
	set_notify_transform(true);
}

void SoftBody::_refresh_ray_pickable() {
	if (is_inside_tree()) {
		// A hidden node cannot be picked even with the flag set. Outside the tree the setting
		// stays in the field, and a later visibility change in the tree sends it.
		soft_ps()->soft_body_set_ray_pickable(body_rid, ray_pickable && is_visible_in_tree());
	}
}

void SoftBody::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_WORLD:
			soft_ps()->soft_body_set_space(body_rid, get_world()->get_space());
			prepare_physics_server();
			break;
		case NOTIFICATION_READY:
			// The path is resolved at ready, when the node is in the tree and get_node can follow
			// it. An empty path means no exception.
			if (!parent_collision_ignore.is_empty()) {
				add_collision_exception_with(get_node(parent_collision_ignore));
			}
			break;
		case NOTIFICATION_TRANSFORM_CHANGED:
			// The order matters: the server takes the move before the node is reset. Moving the
			// node to (0, 5, 0) shifts the body there, after which the node reads (0, 0, 0) and
			// the vertices carry the 5.
			soft_ps()->soft_body_set_transform(body_rid, get_global_transform());
			_reset_to_identity();
			break;
		case NOTIFICATION_VISIBILITY_CHANGED:
			_refresh_ray_pickable();
			break;
		case NOTIFICATION_EXIT_WORLD:
			// An empty RID takes the body out of the space. The body itself lives on until the
			// destructor, so the node can enter a world again.
			soft_ps()->soft_body_set_space(body_rid, RID());
			break;
	}
}

// --- The frame hook ---

void SoftBody::_draw_soft_mesh() {
	const Ref<Mesh> mesh = get_mesh();
	if (mesh.is_null()) {
		return;
	}
	// A replaced mesh waits for the next binding step (entering a world)
	// to hand it to the server; until then the body's vertices are not its
	// vertices, so nothing is written into it. Once the server simulates
	// the shown mesh, the writer reads it again.
	const bool shows_simulated = mesh->get_rid() == simulated_mesh;
	// The writer is still tied to an earlier mesh, so it is reset here and prepared again for the
	// current one just below.
	if (shows_simulated && mesh_handler.is_prepared() && mesh_handler.get_mesh() != simulated_mesh) {
		mesh_handler.reset();
	}
	if (!mesh_handler.is_prepared()) {
		mesh_handler.prepare(mesh->get_rid(), 0);
		// Set at the first preparation, and from then on the pins are moved each frame.
		simulation_running = true;
		// Deferred, so the node's transform changes after the drawing signal has been handled, not
		// in the middle of it.
		call_deferred("set_as_toplevel", true, Variant(), Variant(), Variant(), Variant());
		call_deferred("set_transform", Transform(), Variant(), Variant(), Variant(), Variant());
	}
	// Preparation may have failed; then there is no buffer to write to in this frame.
	if (!mesh_handler.is_prepared()) {
		return;
	}
	// The server keeps simulating its body while the node shows another
	// mesh: its attached pins must keep following their nodes, or the
	// cloth stays, and collides, where it was.
	if (simulation_running) {
		_move_pinned_points();
	}
	// Both have to hold: the node shows the mesh the server simulates, and the writer is tied to
	// that same mesh.
	if (!shows_simulated || mesh_handler.get_mesh() != simulated_mesh) {
		return;
	}
	// The server fills in vertices through the handler between begin_write and end_write; commit
	// then passes the finished data on for drawing.
	mesh_handler.begin_write();
	soft_ps()->soft_body_update_visual_server(body_rid, &mesh_handler);
	mesh_handler.end_write();
	mesh_handler.commit();
}

// --- Collision settings ---

void SoftBody::set_collision_mask(uint32_t p_mask) {
	// The field lets the getters and the bit setters work without asking the server, so both
	// copies must change together.
	collision_mask = p_mask;
	soft_ps()->soft_body_set_collision_mask(body_rid, p_mask);
}

void SoftBody::set_collision_layer(uint32_t p_layer) {
	collision_layer = p_layer;
	soft_ps()->soft_body_set_collision_layer(body_rid, p_layer);
}

namespace {

uint32_t soft_with_bit(uint32_t p_bits, int p_bit, bool p_value) {
	// The mask keeps the shift defined: bit 33 would become bit 1. From 0b0101, switching bit 1 on
	// gives 0b0111 and switching bit 0 off gives 0b0100.
	const uint32_t bit = 1u << (uint32_t(p_bit) & 31);
	return p_value ? (p_bits | bit) : (p_bits & ~bit);
}

} // namespace

// The bit guards below stand because a bit outside 0..31 names no bit: the
// write would land on another bit (the shift wraps) and the read would
// shift by 32 or more, or by a negative amount, which is undefined.
void SoftBody::set_collision_mask_bit(int p_bit, bool p_value) {
	ERR_FAIL_INDEX(p_bit, 32);
	// Goes through the full setter, so the field and the server both receive the new mask.
	set_collision_mask(soft_with_bit(collision_mask, p_bit, p_value));
}

bool SoftBody::get_collision_mask_bit(int p_bit) const {
	ERR_FAIL_INDEX_V(p_bit, 32, false);
	return collision_mask & (1u << p_bit);
}

void SoftBody::set_collision_layer_bit(int p_bit, bool p_value) {
	ERR_FAIL_INDEX(p_bit, 32);
	set_collision_layer(soft_with_bit(collision_layer, p_bit, p_value));
}

bool SoftBody::get_collision_layer_bit(int p_bit) const {
	ERR_FAIL_INDEX_V(p_bit, 32, false);
	return collision_layer & (1u << p_bit);
}

Array SoftBody::get_collision_exceptions() {
	List<RID> exceptions;
	soft_ps()->soft_body_get_collision_exceptions(body_rid, &exceptions);
	Array ret;
	for (List<RID>::Element *E = exceptions.front(); E; E = E->next()) {
		const ObjectID id = soft_ps()->body_get_object_instance_id(E->get());
		PhysicsBody *body = Object::cast_to<PhysicsBody>(ObjectDB::get_instance(id));
		// There is one entry per exception. A CollisionObject that is not a PhysicsBody, or a body
		// whose node is gone, appears as null, so callers should test the entries.
		ret.push_back(Variant(static_cast<Object *>(body)));
	}
	return ret;
}

void SoftBody::add_collision_exception_with(Node *p_node) {
	ERR_FAIL_NULL(p_node);
	// The argument may be any node; one that is not a CollisionObject has no body to name and is
	// refused.
	CollisionObject *collision_object = Object::cast_to<CollisionObject>(p_node);
	ERR_FAIL_COND(!collision_object);
	soft_ps()->soft_body_add_collision_exception(body_rid, collision_object->get_rid());
}

void SoftBody::remove_collision_exception_with(Node *p_node) {
	ERR_FAIL_NULL(p_node);
	CollisionObject *collision_object = Object::cast_to<CollisionObject>(p_node);
	ERR_FAIL_COND(!collision_object);
	soft_ps()->soft_body_remove_collision_exception(body_rid, collision_object->get_rid());
}

// --- Simulation parameters: the server keeps them ---

void SoftBody::set_simulation_precision(int p_precision) {
	// The node has no copy of the simulation parameters, so the getters ask the server for the
	// current value.
	soft_ps()->soft_body_set_simulation_precision(body_rid, p_precision);
}

int SoftBody::get_simulation_precision() {
	return soft_ps()->soft_body_get_simulation_precision(body_rid);
}

// Expands to a setter and getter pair that forwards to the server functions of the same name. A
// new parameter needs those two functions, declarations in the class, and its bindings below.
#define QV_SOFT_BODY_PARAM(m_name)                                   \
	void SoftBody::set_##m_name(real_t p_value) {                    \
		soft_ps()->soft_body_set_##m_name(body_rid, p_value);        \
	}                                                                \
	real_t SoftBody::get_##m_name() {                                \
		return soft_ps()->soft_body_get_##m_name(body_rid);          \
	}
QV_SOFT_BODY_PARAM(total_mass)
QV_SOFT_BODY_PARAM(linear_stiffness)
QV_SOFT_BODY_PARAM(areaAngular_stiffness)
QV_SOFT_BODY_PARAM(volume_stiffness)
QV_SOFT_BODY_PARAM(pressure_coefficient)
QV_SOFT_BODY_PARAM(pose_matching_coefficient)
QV_SOFT_BODY_PARAM(damping_coefficient)
QV_SOFT_BODY_PARAM(drag_coefficient)
#undef QV_SOFT_BODY_PARAM

void SoftBody::set_ray_pickable(bool p_enable) {
	ray_pickable = p_enable;
	_refresh_ray_pickable();
}

// --- Pinned points ---

SoftBody::PinnedPoint SoftBody::get_pinned_point(int p_entry) const {
	// An index out of range reports an error and gives a default entry.
	ERR_FAIL_INDEX_V(p_entry, pinned_points.size(), PinnedPoint());
	return pinned_points[p_entry];
}

Spatial *SoftBody::_attached_spatial(const PinnedPoint &p_point) const {
	// The attached node is held by instance id, with 0 for none, so a node freed in the meantime
	// resolves to null and leaves no dangling pointer.
	return p_point.attached_spatial ? Object::cast_to<Spatial>(ObjectDB::get_instance(p_point.attached_spatial)) : nullptr;
}

int SoftBody::_find_pinned_point(int p_point_index) const {
	PoolVector<PinnedPoint>::Read r = pinned_points.read();
	// Searches from the end, so if an index occurs twice the later entry is found.
	for (int i = pinned_points.size() - 1; i >= 0; i--) {
		if (r[i].point_index == p_point_index) {
			return i;
		}
	}
	return -1;
}

void SoftBody::_add_pinned_point(int p_point_index, const NodePath &p_spatial_attachment_path) {
	const int found = _find_pinned_point(p_point_index);
	// A point that is already pinned is updated in place and keeps its stored offset unless a new
	// node is found below; a new point starts from the defaults.
	PinnedPoint point = found >= 0 ? pinned_points[found] : PinnedPoint();
	point.point_index = p_point_index;
	point.spatial_attachment_path = p_spatial_attachment_path;
	// A path that does not resolve yet is no error here. It is stored all the same, and
	// _update_cache_pin_points_datas can resolve it later.
	Node *node = p_spatial_attachment_path.is_empty() ? nullptr : get_node_or_null(p_spatial_attachment_path);
	if (node) {
		Spatial *spatial = Object::cast_to<Spatial>(node);
		point.attached_spatial = spatial ? spatial->get_instance_id() : 0;
		// Out of the tree the global transforms report and answer the
		// identity; a stored offset (the scene's) arrives after the path.
		if (spatial) {
			// The offset is the point's place in the attached node's own space. With the body at
			// identity, a node at (2, 0, 0), unrotated, and a point at (2, 3, 0), it is (0, 3, 0).
			const Vector3 position = soft_ps()->soft_body_get_point_global_position(body_rid, p_point_index);
			point.offset = (spatial->get_global_transform().affine_inverse() * get_global_transform()).xform(position);
		}
	}
	if (found >= 0) {
		pinned_points.set(found, point);
	} else {
		pinned_points.push_back(point);
	}
}

void SoftBody::_drop_pinned_point(int p_point_index) {
	const int found = _find_pinned_point(p_point_index);
	if (found >= 0) {
		// Later entries move down by one, and so do their attachments/N property names.
		pinned_points.remove(found);
	}
}

void SoftBody::pin_point(int p_point_index, bool p_pin, const NodePath &p_spatial_attachment_path) {
	// The server holds the point still, while the list remembers what it follows. A pin with an
	// empty path is fixed with no node to follow.
	soft_ps()->soft_body_pin_point(body_rid, p_point_index, p_pin);
	if (p_pin) {
		_add_pinned_point(p_point_index, p_spatial_attachment_path);
	} else {
		_drop_pinned_point(p_point_index);
	}
}

// Entries keep their place: only those whose index changes are re-pinned.
bool SoftBody::_set_pinned_point_indices(const Array &p_indices) {
	const int count = p_indices.size();
	// Entries about to be cut off are released on the server first, because their indices are lost
	// after the resize. Going from {3, 7, 9} to {3, 8} releases 9 here; below, 3 is left alone, 7
	// is released and 8 is pinned.
	for (int i = pinned_points.size() - 1; i >= count; i--) {
		soft_ps()->soft_body_pin_point(body_rid, pinned_points[i].point_index, false);
	}
	pinned_points.resize(count);
	for (int i = 0; i < count; i++) {
		const int index = p_indices[i];
		PinnedPoint point = pinned_points[i];
		if (point.point_index == index) {
			continue;
		}
		// An index of -1 marks an entry that names no point yet, so there is nothing to release.
		if (point.point_index != -1) {
			soft_ps()->soft_body_pin_point(body_rid, point.point_index, false);
		}
		point.point_index = index;
		// The index is stored before _add_pinned_point runs, so its search finds an entry.
		// Otherwise it would append one, and the list would grow beyond count.
		pinned_points.set(i, point);
		soft_ps()->soft_body_pin_point(body_rid, index, true);
		_add_pinned_point(index, NodePath());
	}
	return true;
}

void SoftBody::_update_cache_pin_points_datas() {
	// Paths are resolved once after they change, not each frame; _set raises the flag when a scene
	// or script assigns a path.
	if (!pin_cache_dirty) {
		return;
	}
	pin_cache_dirty = false;
	for (int i = pinned_points.size() - 1; i >= 0; i--) {
		PinnedPoint point = pinned_points[i];
		if (!point.spatial_attachment_path.is_empty()) {
			Spatial *spatial = Object::cast_to<Spatial>(get_node(point.spatial_attachment_path));
			point.attached_spatial = spatial ? spatial->get_instance_id() : 0;
			// The entry was edited as a local copy, so it has to be written back.
			pinned_points.set(i, point);
		}
		if (!_attached_spatial(point)) {
			ERR_PRINT("Spatial node not defined in the pinned point, Softbody undefined behaviour!");
		}
	}
}

void SoftBody::_move_pinned_points() {
	// Comes before the read access is taken, because it may write to the same vector.
	_update_cache_pin_points_datas();
	PoolVector<PinnedPoint>::Read r = pinned_points.read();
	for (int i = 0; i < pinned_points.size(); i++) {
		Spatial *spatial = _attached_spatial(r[i]);
		// Out of the tree a node has no global transform: asking would
		// report every frame and give identity, yanking the point to the
		// bare offset in world space. The point stays where it was instead.
		if (spatial && spatial->is_inside_tree()) {
			// Turns the stored offset back into a world position: a node at (1, 0, 0), unrotated,
			// with offset (0, 2, 0) puts the point at (1, 2, 0), and a turn of the node swings the
			// point around it.
			soft_ps()->soft_body_move_point(body_rid, r[i].point_index, spatial->get_global_transform().xform(r[i].offset));
		}
	}
}

// --- Dynamic properties: the pinned points as scenes store them ---

int SoftBody::_attachment_entry(const String &p_name, String &r_leaf) const {
	// With three pins, "attachments/2/offset" gives entry 2 and the leaf "offset". With two pins
	// the same name gives -1 and an empty leaf, as does a name with fewer than three parts.
	r_leaf = String();
	if (p_name.get_slice_count("/") < 3 || p_name.get_slice("/", 0) != "attachments") {
		return -1;
	}
	const int entry = p_name.get_slice("/", 1).to_int();
	if (entry < 0 || entry >= pinned_points.size()) {
		return -1;
	}
	r_leaf = p_name.get_slice("/", 2);
	return entry;
}

bool SoftBody::_set(const StringName &p_name, const Variant &p_value) {
	const String name = p_name;
	// The first part of the name decides, whatever follows it.
	if (name.get_slice("/", 0) == "pinned_points") {
		return _set_pinned_point_indices(p_value);
	}
	String leaf;
	const int entry = _attachment_entry(name, leaf);
	if (entry < 0) {
		return false;
	}
	if (leaf == "spatial_attachment_path") {
		// Pinning again also works out a fresh offset if the node is found. The flag raised next
		// makes the following pin update look the path up once more, by when a node missing during
		// loading may exist.
		pin_point(pinned_points[entry].point_index, true, p_value);
		pin_cache_dirty = true;
		return true;
	}
	if (leaf == "offset") {
		PinnedPoint point = pinned_points[entry];
		// Replaces the offset that assigning the path may have computed, so the path has to be set
		// before it.
		point.offset = p_value;
		pinned_points.set(entry, point);
		return true;
	}
	// This includes "point_index", which can be read but not set: indices change through
	// "pinned_points".
	return false;
}

bool SoftBody::_get(const StringName &p_name, Variant &r_ret) const {
	const String name = p_name;
	if (name.get_slice("/", 0) == "pinned_points") {
		Array indices;
		PoolVector<PinnedPoint>::Read r = pinned_points.read();
		for (int i = 0; i < pinned_points.size(); i++) {
			// The order of the indices is the order of the entries, so position N here belongs to
			// attachments/N.
			indices.push_back(r[i].point_index);
		}
		r_ret = indices;
		return true;
	}
	String leaf;
	const int entry = _attachment_entry(name, leaf);
	if (entry < 0) {
		return false;
	}
	const PinnedPoint point = pinned_points[entry];
	if (leaf == "point_index") {
		r_ret = point.point_index;
	} else if (leaf == "spatial_attachment_path") {
		r_ret = point.spatial_attachment_path;
	} else if (leaf == "offset") {
		r_ret = point.offset;
	} else {
		return false;
	}
	return true;
}

void SoftBody::_get_property_list(List<PropertyInfo> *p_list) const {
	// Listed first, because loading in this order must create the entries before an attachments/N
	// name can find one. Two pins give 1 + 2 * 3 = 7 properties.
	p_list->push_back(PropertyInfo(Variant::POOL_INT_ARRAY, "pinned_points"));
	for (int i = 0; i < pinned_points.size(); i++) {
		const String prefix = "attachments/" + itos(i) + "/";
		p_list->push_back(PropertyInfo(Variant::INT, prefix + "point_index"));
		p_list->push_back(PropertyInfo(Variant::NODE_PATH, prefix + "spatial_attachment_path"));
		// Stays after the path, so a stored offset is not overwritten when the path is assigned.
		p_list->push_back(PropertyInfo(Variant::VECTOR3, prefix + "offset"));
	}
}

// --- Warnings ---

String SoftBody::get_configuration_warning() const {
	String warning = MeshInstance::get_configuration_warning();
	// The texts of both checks are empty: a firing check adds only the break.
	const auto fire = [&warning]() {
		// With no text from the base class nothing is added, and the warning stays empty.
		if (warning != String()) {
			warning += "\n\n";
		}
	};
	if (get_mesh().is_null()) {
		fire();
	}
	const Basis basis = get_transform().basis;
	for (int axis = 0; axis < 3; axis++) {
		// Compares axis lengths, so rotation does not count: a scale of 1.04 passes, 1.1 or 0.9
		// fires.
		if (Math::abs(double(basis.get_axis(axis).length()) - 1.0) > 0.05) {
			fire();
			// One stretched axis is enough; going on would add a break for each further one.
			break;
		}
	}
	return warning;
}

void SoftBody::_bind_methods() {
	// Bound so that the frame signal can call it by name.
	ClassDB::bind_method("_draw_soft_mesh", &SoftBody::_draw_soft_mesh);
	ClassDB::bind_method("set_collision_mask", &SoftBody::set_collision_mask);
	ClassDB::bind_method("get_collision_mask", &SoftBody::get_collision_mask);
	ClassDB::bind_method("set_collision_layer", &SoftBody::set_collision_layer);
	ClassDB::bind_method("get_collision_layer", &SoftBody::get_collision_layer);
	ClassDB::bind_method("set_collision_mask_bit", &SoftBody::set_collision_mask_bit);
	ClassDB::bind_method("get_collision_mask_bit", &SoftBody::get_collision_mask_bit);
	ClassDB::bind_method("set_collision_layer_bit", &SoftBody::set_collision_layer_bit);
	ClassDB::bind_method("get_collision_layer_bit", &SoftBody::get_collision_layer_bit);
	ClassDB::bind_method("set_parent_collision_ignore", &SoftBody::set_parent_collision_ignore);
	ClassDB::bind_method("get_parent_collision_ignore", &SoftBody::get_parent_collision_ignore);
	ClassDB::bind_method("get_collision_exceptions", &SoftBody::get_collision_exceptions);
	ClassDB::bind_method("add_collision_exception_with", &SoftBody::add_collision_exception_with);
	ClassDB::bind_method("remove_collision_exception_with", &SoftBody::remove_collision_exception_with);
	ClassDB::bind_method("set_simulation_precision", &SoftBody::set_simulation_precision);
	ClassDB::bind_method("get_simulation_precision", &SoftBody::get_simulation_precision);
	ClassDB::bind_method("set_total_mass", &SoftBody::set_total_mass);
	ClassDB::bind_method("get_total_mass", &SoftBody::get_total_mass);
	ClassDB::bind_method("set_linear_stiffness", &SoftBody::set_linear_stiffness);
	ClassDB::bind_method("get_linear_stiffness", &SoftBody::get_linear_stiffness);
	ClassDB::bind_method("set_areaAngular_stiffness", &SoftBody::set_areaAngular_stiffness);
	ClassDB::bind_method("get_areaAngular_stiffness", &SoftBody::get_areaAngular_stiffness);
	ClassDB::bind_method("set_volume_stiffness", &SoftBody::set_volume_stiffness);
	ClassDB::bind_method("get_volume_stiffness", &SoftBody::get_volume_stiffness);
	ClassDB::bind_method("set_pressure_coefficient", &SoftBody::set_pressure_coefficient);
	ClassDB::bind_method("get_pressure_coefficient", &SoftBody::get_pressure_coefficient);
	ClassDB::bind_method("set_pose_matching_coefficient", &SoftBody::set_pose_matching_coefficient);
	ClassDB::bind_method("get_pose_matching_coefficient", &SoftBody::get_pose_matching_coefficient);
	ClassDB::bind_method("set_damping_coefficient", &SoftBody::set_damping_coefficient);
	ClassDB::bind_method("get_damping_coefficient", &SoftBody::get_damping_coefficient);
	ClassDB::bind_method("set_drag_coefficient", &SoftBody::set_drag_coefficient);
	ClassDB::bind_method("get_drag_coefficient", &SoftBody::get_drag_coefficient);
	ClassDB::bind_method("set_ray_pickable", &SoftBody::set_ray_pickable);
	ClassDB::bind_method("is_ray_pickable", &SoftBody::is_ray_pickable);

	// Groups the two properties that start with this prefix; the names added after them do not
	// start with it.
	ADD_GROUP("Collision", "collision_");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "collision_layer", PROPERTY_HINT_LAYERS_3D_PHYSICS), "set_collision_layer", "get_collision_layer");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "collision_mask", PROPERTY_HINT_LAYERS_3D_PHYSICS), "set_collision_mask", "get_collision_mask");
	// Hint 30 names the kind of node the path should lead to; nothing here reads it.
	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "parent_collision_ignore", PropertyHint(30), "Parent collision object"), "set_parent_collision_ignore", "get_parent_collision_ignore");
	// The range guides the editor's input field. A script's value reaches the server unclamped, as
	// the setter makes no check.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "simulation_precision", PROPERTY_HINT_RANGE, "1,100,1"), "set_simulation_precision", "get_simulation_precision");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "total_mass", PROPERTY_HINT_RANGE, "0.01,10000,1"), "set_total_mass", "get_total_mass");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "linear_stiffness", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_linear_stiffness", "get_linear_stiffness");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "areaAngular_stiffness", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_areaAngular_stiffness", "get_areaAngular_stiffness");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "volume_stiffness", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_volume_stiffness", "get_volume_stiffness");
	// Has no range hint, so the editor does not limit it to 0..1 as it does the stiffness values.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "pressure_coefficient"), "set_pressure_coefficient", "get_pressure_coefficient");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "damping_coefficient", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_damping_coefficient", "get_damping_coefficient");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "drag_coefficient", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_drag_coefficient", "get_drag_coefficient");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "pose_matching_coefficient", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_pose_matching_coefficient", "get_pose_matching_coefficient");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "ray_pickable"), "set_ray_pickable", "is_ray_pickable");
}
