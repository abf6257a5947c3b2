/*
 * Decides which mesh the server instance draws and keeps its skeleton, surface materials and blend
 * weights in step with the node. A new mesh, skin or skeleton path, and entering the tree, lead to
 * _initialize_skinning, which attaches a server skeleton or sets up the CPU copy, then sets the
 * base and sends the materials again. Material changes reach the server directly and also rebuild
 * the copy if there is one. Surface numbers are those of the node's mesh until _drawn_surface
 * translates them for the server.
 */
#include "scene/3d/mesh_instance.h"

#include "core/object/class_db.h"
#include "scene/scene_string_names.h"
#include "servers/redoru_rezize.h"

static const StringName &_mi_skeleton_updated() {
	static const StringName name = "skeleton_updated";
	return name;
}

// The signal finds its target by this text, so it must equal the name bound in _bind_methods.
static const StringName &_mi_update_skinning() {
	static const StringName name = "_update_skinning";
	return name;
}

static const StringName &_mi_mesh_changed() {
	static const StringName name = "_mesh_changed";
	return name;
}

MeshInstance::MeshInstance() {
}

MeshInstance::~MeshInstance() {
	_clear_software_skinning();
}

// ---- Mesh and surfaces ----------------------------------------------------------------

bool MeshInstance::_skeleton_connected(Skeleton *p_skeleton) {
	return p_skeleton->is_connected(_mi_skeleton_updated(), this, _mi_update_skinning());
}

// Setting the same mesh again returns early and keeps the surface materials and blend weights.
// Another mesh loses both, since they belong to the old mesh's surfaces and shapes.
void MeshInstance::set_mesh(const Ref<Mesh> &p_mesh) {
	if (mesh == p_mesh) {
		return;
	}
	if (mesh.is_valid()) {
		mesh->disconnect(SceneStringNames::get_singleton()->changed, this, _mi_mesh_changed());
		materials.resize(0);
	}
	// With the binding's skeleton gone the node keeps its old mesh, already
	// let go from its signal and its surface materials.
	if (skin_ref.is_valid() && mesh.is_valid() && _is_software_skinning_enabled() && is_visible_in_tree()) {
		ERR_FAIL_COND(!skin_ref->get_skeleton_node());
		skin_ref->get_skeleton_node()->disconnect(_mi_skeleton_updated(), this, _mi_update_skinning());
	}
	// Goes before the new mesh is set up: while a copy exists, _get_drawn_mesh answers with it,
	// which would still be the old mesh's.
	_clear_software_skinning();
	mesh = p_mesh;
	blend_tracks.clear();
	if (mesh.is_valid()) {
		for (int i = 0; i < mesh->get_blend_shape_count(); i++) {
			BlendShapeTrack mt;
			mt.shape_index = i;
			// The key is the full property name, so _set and _get can look it up as it comes: a
			// shape "smile" at index 2 is stored as "blend_shapes/smile" with shape_index 2 and
			// weight 0. Of two shapes with the same name the later one takes the entry.
			blend_tracks["blend_shapes/" + String(mesh->get_blend_shape_name(i))] = mt;
		}
		mesh->connect(SceneStringNames::get_singleton()->changed, this, _mi_mesh_changed());
		// Sized before skinning is set up, because that step reads the slots. They were emptied
		// above, so all start null.
		materials.resize(mesh->get_surface_count());
		_initialize_skinning();
	} else {
		// Needed here because _initialize_skinning returns at once without a mesh and would leave
		// the old base drawn.
		set_base(RID());
	}
}

// Bound for scripts, so it may be called on a node without a mesh, whose
// surface count would be read through a null reference.
void MeshInstance::_mesh_changed() {
	ERR_FAIL_COND(mesh.is_null());
	// Slots below the new count keep their materials: going from 3 surfaces to 2 drops only the
	// last.
	materials.resize(mesh->get_surface_count());
	if (software_skinning) {
		_initialize_skinning(true);
	}
}

// The instance's surfaces are those of the drawn mesh: the CPU copy may
// leave surfaces out, so each node surface is sent at its drawn index.
int MeshInstance::_drawn_surface(int p_surface) const {
	if (!software_skinning) {
		return p_surface;
	}
	const LocalVector<int> &drawn = software_skinning->drawn_surface;
	// With drawn_surface holding 0, -1, 1, surface 2 is drawn as 1, surface 1 is left out, and
	// surface 5 is past the end and also gives -1. The sign is tested before the cast, which would
	// turn a negative number into a huge one.
	return p_surface >= 0 && uint32_t(p_surface) < drawn.size() ? drawn[p_surface] : -1;
}

void MeshInstance::set_surface_material(int p_surface, const Ref<Material> &p_material) {
	ERR_FAIL_INDEX(p_surface, materials.size());
	// Kept even when the surface is not drawn now, so that a later set-up can still send it.
	materials.write[p_surface] = p_material;
	const int drawn = _drawn_surface(p_surface);
	if (drawn >= 0) {
		RedoruRezize::get_singleton()->instance_set_surface_material(get_instance(), drawn, p_material.is_valid() ? p_material->get_rid() : RID());
	}
	if (software_skinning) {
		_initialize_skinning(true);
	}
}

Ref<Material> MeshInstance::get_surface_material(int p_surface) const {
	ERR_FAIL_INDEX_V(p_surface, materials.size(), Ref<Material>());
	return materials[p_surface];
}

// The order is the node-wide override, then the node's slot, then the mesh's own material. With an
// override set, the surface number is not looked at.
Ref<Material> MeshInstance::get_active_material(int p_surface) const {
	Ref<Material> material_override = get_material_override();
	if (material_override.is_valid()) {
		return material_override;
	}
	Ref<Material> surface_material = get_surface_material(p_surface);
	if (surface_material.is_valid()) {
		return surface_material;
	}
	if (mesh.is_valid()) {
		return mesh->surface_get_material(p_surface);
	}
	return Ref<Material>();
}

void MeshInstance::set_material_override(const Ref<Material> &p_material) {
	// Spares the CPU copy a full rebuild when nothing changes.
	if (p_material == get_material_override()) {
		return;
	}
	GeometryInstance::set_material_override(p_material);
	if (software_skinning) {
		_initialize_skinning(true);
	}
}

AABB MeshInstance::get_aabb() const {
	// Taken from the node's own mesh even while the CPU copy is drawn, so the box does not follow
	// the pose.
	return mesh.is_valid() ? mesh->get_aabb() : AABB();
}

PoolVector<Face3> MeshInstance::get_faces(uint32_t p_usage_flags) const {
	// One of the two lowest bits must be set: flags of 4 give an empty list, flags of 5 the mesh's
	// faces.
	if (!(p_usage_flags & 3) || mesh.is_null()) {
		return PoolVector<Face3>();
	}
	return mesh->get_faces();
}

// ---- Skeleton and skin ----------------------------------------------------------------

void MeshInstance::set_skeleton_path(const NodePath &p_skeleton) {
	skeleton_path = p_skeleton;
	// Outside the tree the path is only stored; entering the tree resolves it.
	if (is_inside_tree()) {
		_resolve_skeleton_path();
	}
}

void MeshInstance::set_skin(const Ref<Skin> &p_skin) {
	// Two records on purpose: skin stays what the caller gave and is what get_skin returns, while
	// registered_skin may later be filled with one built by the skeleton. Resetting both lets a
	// null skin ask for a newly built one.
	registered_skin = p_skin;
	skin = p_skin;
	if (is_inside_tree()) {
		_resolve_skeleton_path();
	}
}

// A null skin registers as one built from the rests, kept here so that
// later resolutions get the same binding back.
void MeshInstance::_resolve_skeleton_path() {
	// Stays null when the path is empty or does not lead to a Skeleton; the node is then drawn
	// unskinned.
	Ref<SkinReference> new_skin_reference;
	if (!skeleton_path.is_empty()) {
		Skeleton *skeleton = Object::cast_to<Skeleton>(get_node(skeleton_path));
		if (skeleton) {
			new_skin_reference = skeleton->register_skin(registered_skin);
			if (registered_skin.is_null() && new_skin_reference.is_valid()) {
				registered_skin = new_skin_reference->get_skin();
			}
		}
	}
	// With the old binding's skeleton gone the node keeps the old binding
	// and drops the new one.
	if (skin_ref.is_valid() && mesh.is_valid() && _is_software_skinning_enabled() && is_visible_in_tree()) {
		ERR_FAIL_COND(!skin_ref->get_skeleton_node());
		skin_ref->get_skeleton_node()->disconnect(_mi_skeleton_updated(), this, _mi_update_skinning());
	}
	skin_ref = new_skin_reference;
	// A copy skinned for the old binding does not count as ready for the new one.
	skinning_flags &= ~SKINNING_BONES_READY;
	_initialize_skinning();
}

// With a binding, CPU mode sets up the copy and GPU mode attaches the server skeleton; without
// one, any skeleton is detached. The last two cases also free a leftover copy. The base is chosen
// only after this, since the branches decide which mesh is drawn.
void MeshInstance::_initialize_skinning(bool p_force_reset) {
	if (mesh.is_null()) {
		return;
	}
	RedoruRezize *vs = RedoruRezize::get_singleton();
	bool base_changed = false;
	if (skin_ref.is_valid()) {
		if (_is_software_skinning_enabled()) {
			bool stop = false;
			base_changed = _software_set_up(p_force_reset, stop);
			// The base and materials stay as they were.
			if (stop) {
				return;
			}
		} else {
			ERR_FAIL_COND(!skin_ref->get_skeleton_node());
			Skeleton *skeleton = skin_ref->get_skeleton_node();
			// A connection left from CPU skinning is dropped, as the server skeleton needs no call
			// on this node after each update.
			if (_skeleton_connected(skeleton)) {
				skeleton->disconnect(_mi_skeleton_updated(), this, _mi_update_skinning());
			}
			vs->instance_attach_skeleton(get_instance(), skin_ref->get_skeleton());
			if (software_skinning) {
				_clear_software_skinning();
				// The instance still points at the freed copy's mesh, so the base must be set
				// again below.
				base_changed = true;
			}
		}
	} else {
		vs->instance_attach_skeleton(get_instance(), RID());
		if (software_skinning) {
			_clear_software_skinning();
			base_changed = true;
		}
	}
	const Ref<Mesh> drawn = _get_drawn_mesh();
	const RID handle = drawn.is_valid() ? drawn->get_rid() : RID();
	// An unchanged handle needs no new base or materials, unless a copy was just built or freed.
	if (!base_changed && handle == get_base()) {
		return;
	}
	set_base(handle);
	// Sent after the base, because the indices are those of the mesh now drawn. Both counts limit
	// the loop, as the mesh can change its surfaces before _mesh_changed has resized the slots.
	for (int i = 0; i < mesh->get_surface_count() && i < materials.size(); i++) {
		const int surface = _drawn_surface(i);
		if (materials[i].is_valid() && surface >= 0) {
			vs->instance_set_surface_material(get_instance(), surface, materials[i]->get_rid());
		}
	}
}

// ---- Stored properties ----------------------------------------------------------------

bool MeshInstance::_set(const StringName &p_name, const Variant &p_value) {
	if (!get_instance().is_valid()) {
		return false;
	}
	Map<StringName, BlendShapeTrack>::Element *E = blend_tracks.find(p_name);
	if (E) {
		// Stored as given: the 0 to 1 range in the property list is an editor hint, not a clamp.
		E->value().weight = p_value;
		RedoruRezize::get_singleton()->instance_set_blend_shape_weight(get_instance(), E->value().shape_index, E->value().weight);
		return true;
	}
	const String name = p_name;
	if (name.begins_with("material/")) {
		// "material/2" gives 2. With two slots that is out of range, and the property is reported
		// as unknown instead of raising an error.
		const int idx = name.get_slicec('/', 1).to_int();
		if (idx >= materials.size() || idx < 0) {
			return false;
		}
		set_surface_material(idx, p_value);
		return true;
	}
	return false;
}

bool MeshInstance::_get(const StringName &p_name, Variant &r_ret) const {
	if (!get_instance().is_valid()) {
		return false;
	}
	const Map<StringName, BlendShapeTrack>::Element *E = blend_tracks.find(p_name);
	if (E) {
		r_ret = E->value().weight;
		return true;
	}
	const String name = p_name;
	if (name.begins_with("material/")) {
		const int idx = name.get_slicec('/', 1).to_int();
		if (idx >= materials.size() || idx < 0) {
			return false;
		}
		// Only the node's own slot, null when unset; the mesh's material is not put in its place,
		// so it is not stored as if it were the node's.
		r_ret = materials[idx];
		return true;
	}
	return false;
}

void MeshInstance::_get_property_list(List<PropertyInfo> *p_list) const {
	List<String> ls;
	for (const Map<StringName, BlendShapeTrack>::Element *E = blend_tracks.front(); E; E = E->next()) {
		ls.push_back(E->key());
	}
	// The order of StringName keys in the map need not be alphabetical, so the names are sorted as
	// strings to give a steady list.
	ls.sort();
	for (List<String>::Element *E = ls.front(); E; E = E->next()) {
		p_list->push_back(PropertyInfo(Variant::REAL, E->get(), PROPERTY_HINT_RANGE, "0,1,0.00001"));
	}
	if (mesh.is_valid()) {
		for (int i = 0; i < mesh->get_surface_count(); i++) {
			p_list->push_back(PropertyInfo(Variant::OBJECT, "material/" + String::num_int64(i, 10), PROPERTY_HINT_RESOURCE_TYPE, "ShaderMaterial,SpatialMaterial"));
		}
	}
}

// ---- Notifications and script interface -------------------------------------------------

// A hidden node is not skinned on the CPU: it catches up at the next
// skeleton update after it is shown.
void MeshInstance::_notification(int p_what) {
	if (p_what == NOTIFICATION_ENTER_TREE) {
		// Picks up a path or skin that was set before the node was in the tree.
		_resolve_skeleton_path();
	} else if (p_what == NOTIFICATION_VISIBILITY_CHANGED) {
		// Only CPU skinning listens to the skeleton, so on the GPU a visibility change needs
		// nothing here.
		if (skin_ref.is_valid() && mesh.is_valid() && _is_software_skinning_enabled()) {
			ERR_FAIL_COND(!skin_ref->get_skeleton_node());
			Skeleton *skeleton = skin_ref->get_skeleton_node();
			if (is_visible_in_tree()) {
				skeleton->connect(_mi_skeleton_updated(), this, _mi_update_skinning());
			} else {
				skeleton->disconnect(_mi_skeleton_updated(), this, _mi_update_skinning());
			}
		}
	}
}

void MeshInstance::_bind_methods() {
	ClassDB::bind_method("set_mesh", &MeshInstance::set_mesh);
	ClassDB::bind_method("get_mesh", &MeshInstance::get_mesh);
	ClassDB::bind_method("set_skeleton_path", &MeshInstance::set_skeleton_path);
	ClassDB::bind_method("get_skeleton_path", &MeshInstance::get_skeleton_path);
	ClassDB::bind_method("set_skin", &MeshInstance::set_skin);
	ClassDB::bind_method("get_skin", &MeshInstance::get_skin);
	ClassDB::bind_method("get_surface_material_count", &MeshInstance::get_surface_material_count);
	ClassDB::bind_method("set_surface_material", &MeshInstance::set_surface_material);
	ClassDB::bind_method("get_surface_material", &MeshInstance::get_surface_material);
	ClassDB::bind_method("get_active_material", &MeshInstance::get_active_material);
	ClassDB::bind_method("set_software_skinning_transform_normals", &MeshInstance::set_software_skinning_transform_normals);
	ClassDB::bind_method("is_software_skinning_transform_normals_enabled", &MeshInstance::is_software_skinning_transform_normals_enabled);
	ClassDB::bind_method("create_trimesh_collision", &MeshInstance::create_trimesh_collision);
	ClassDB::set_method_flags("MeshInstance", "create_trimesh_collision", METHOD_FLAGS_DEFAULT);
	ClassDB::bind_method("create_convex_collision", &MeshInstance::create_convex_collision);
	ClassDB::set_method_flags("MeshInstance", "create_convex_collision", METHOD_FLAGS_DEFAULT);
	// This and _update_skinning are bound because signals call them by name, not only for scripts;
	// renaming one means changing its text at the top too.
	ClassDB::bind_method("_mesh_changed", &MeshInstance::_mesh_changed);
	ClassDB::bind_method("_update_skinning", &MeshInstance::_update_skinning);
	ClassDB::bind_method("create_debug_tangents", &MeshInstance::create_debug_tangents);
	ClassDB::set_method_flags("MeshInstance", "create_debug_tangents", METHOD_FLAGS_DEFAULT | METHOD_FLAG_EDITOR);

	// Setters and getters are given as text, so each must match a name bound above.
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "mesh", PROPERTY_HINT_RESOURCE_TYPE, "Mesh"), "set_mesh", "get_mesh");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "skin", PROPERTY_HINT_RESOURCE_TYPE, "Skin"), "set_skin", "get_skin");
	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "skeleton", PROPERTY_HINT_NODE_PATH_VALID_TYPES, "Skeleton"), "set_skeleton_path", "get_skeleton_path");
	ADD_GROUP("Software Skinning", "software_skinning");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "software_skinning_transform_normals"), "set_software_skinning_transform_normals", "is_software_skinning_transform_normals_enabled");
}
