/*
 * Holds baked light data and ties it to the visual instances it was baked for. BakedLightmapData
 * owns a capture on the rendering server, forwards its settings there and keeps a list of users,
 * each a node path, a texture and a mesh index. BakedLightmap takes the data's RID as its base and
 * walks the users to give each instance its lightmap, then walks them again to take the lightmaps
 * off when the data is swapped or the node leaves the tree. Paths are resolved anew on each walk,
 * so the data has to stay in place until its lightmaps are cleared.
 */
#include "scene/3d/baked_lightmap.h"

#include "core/object/class_db.h"
#include "servers/redoru_rezize.h"

void BakedLightmapData::set_bounds(const AABB &p_bounds) {
	bounds = p_bounds;
	// Like the cell and energy setters below, this keeps the value and sends it on at once; there
	// is no later update step.
	RedoruRezize::get_singleton()->lightmap_capture_set_bounds(capture, bounds);
}

void BakedLightmapData::set_cell_space_transform(const Transform &p_xform) {
	cell_space_transform = p_xform;
	RedoruRezize::get_singleton()->lightmap_capture_set_octree_cell_transform(capture, cell_space_transform);
}

void BakedLightmapData::set_cell_subdiv(int p_cell_subdiv) {
	cell_subdiv = p_cell_subdiv;
	RedoruRezize::get_singleton()->lightmap_capture_set_octree_cell_subdiv(capture, cell_subdiv);
}

void BakedLightmapData::set_octree(const PoolVector<uint8_t> &p_octree) {
	// Unlike the other settings, the octree has no copy in this object: the capture on the server
	// holds it, and get_octree() reads it back from there.
	RedoruRezize::get_singleton()->lightmap_capture_set_octree(capture, p_octree);
}

PoolVector<uint8_t> BakedLightmapData::get_octree() const {
	return RedoruRezize::get_singleton()->lightmap_capture_get_octree(capture);
}

void BakedLightmapData::set_energy(float p_energy) {
	energy = p_energy;
	RedoruRezize::get_singleton()->lightmap_capture_set_energy(capture, energy);
}

// ---- users ----

void BakedLightmapData::add_user(const NodePath &p_path, const Ref<Texture> &p_lightmap, int p_instance) {
	// Keeps the list free of users without a texture. Path and index are not checked, and the same
	// path can be added more than once. A negative index means the node's own instance, 0 and up
	// one of several meshes in the node.
	ERR_FAIL_COND(p_lightmap.is_null());
	User user;
	user.path = p_path;
	user.lightmap = p_lightmap;
	user.instance_index = p_instance;
	users.push_back(user);
}

NodePath BakedLightmapData::get_user_path(int p_user) const {
	ERR_FAIL_INDEX_V(p_user, users.size(), NodePath());
	return users[p_user].path;
}

Ref<Texture> BakedLightmapData::get_user_lightmap(int p_user) const {
	ERR_FAIL_INDEX_V(p_user, users.size(), Ref<Texture>());
	return users[p_user].lightmap;
}

int BakedLightmapData::get_user_instance(int p_user) const {
	ERR_FAIL_INDEX_V(p_user, users.size(), -1);
	return users[p_user].instance_index;
}

// Triples of path, texture and mesh index, appended after the users held.
void BakedLightmapData::_set_user_data(const Array &p_data) {
	// An array that is not made of whole triples is refused before anything is added: 6 elements
	// give two users, 7 give none.
	ERR_FAIL_COND((p_data.size() % 3) != 0);
	for (int i = 0; i < p_data.size(); i += 3) {
		// An object that is no Texture casts to null; add_user then refuses that one user and the
		// loop goes on with the next triple.
		const Ref<Texture> lightmap = Object::cast_to<Texture>(p_data[i + 1].operator Object *());
		add_user(p_data[i], lightmap, p_data[i + 2]);
	}
}

Array BakedLightmapData::_get_user_data() const {
	Array out;
	// Has to write path, texture and mesh index in the order _set_user_data reads them, or stored
	// data would load wrongly. Two users give six elements.
	for (int i = 0; i < users.size(); i++) {
		out.push_back(users[i].path);
		out.push_back(users[i].lightmap);
		out.push_back(users[i].instance_index);
	}
	return out;
}

void BakedLightmapData::_bind_methods() {
	ClassDB::bind_method("_set_user_data", &BakedLightmapData::_set_user_data);
	ClassDB::bind_method("_get_user_data", &BakedLightmapData::_get_user_data);
	ClassDB::bind_method("set_bounds", &BakedLightmapData::set_bounds);
	ClassDB::bind_method("get_bounds", &BakedLightmapData::get_bounds);
	ClassDB::bind_method("set_cell_space_transform", &BakedLightmapData::set_cell_space_transform);
	ClassDB::bind_method("get_cell_space_transform", &BakedLightmapData::get_cell_space_transform);
	ClassDB::bind_method("set_cell_subdiv", &BakedLightmapData::set_cell_subdiv);
	ClassDB::bind_method("get_cell_subdiv", &BakedLightmapData::get_cell_subdiv);
	ClassDB::bind_method("set_octree", &BakedLightmapData::set_octree);
	ClassDB::bind_method("get_octree", &BakedLightmapData::get_octree);
	ClassDB::bind_method("set_energy", &BakedLightmapData::set_energy);
	ClassDB::bind_method("get_energy", &BakedLightmapData::get_energy);
	ClassDB::bind_method("add_user", &BakedLightmapData::add_user);
	ClassDB::bind_method("get_user_count", &BakedLightmapData::get_user_count);
	ClassDB::bind_method("get_user_path", &BakedLightmapData::get_user_path);
	ClassDB::bind_method("get_user_lightmap", &BakedLightmapData::get_user_lightmap);
	ClassDB::bind_method("clear_users", &BakedLightmapData::clear_users);

	ADD_PROPERTY(PropertyInfo(Variant::AABB, "bounds", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_bounds", "get_bounds");
	ADD_PROPERTY(PropertyInfo(Variant::TRANSFORM, "cell_space_transform", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_cell_space_transform", "get_cell_space_transform");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "cell_subdiv", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_cell_subdiv", "get_cell_subdiv");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "energy", PROPERTY_HINT_RANGE, "0,16,0.01,or_greater"), "set_energy", "get_energy");
	ADD_PROPERTY(PropertyInfo(Variant::POOL_BYTE_ARRAY, "octree", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_octree", "get_octree");
	// The whole user list is stored as one flat array through the two underscore methods; the
	// editor does not show it.
	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "user_data", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | (1 << 20)), "_set_user_data", "_get_user_data");
}

BakedLightmapData::BakedLightmapData() {
	capture = RedoruRezize::get_singleton()->lightmap_capture_create();
}

BakedLightmapData::~BakedLightmapData() {
	// The capture lives exactly as long as this object. A BakedLightmap holds the data by
	// reference, so its base stays valid while light_data is set.
	RedoruRezize::get_singleton()->free(capture);
}

// ---- BakedLightmap ----

BakedLightmap::BakeBeginFunc BakedLightmap::bake_begin_function = nullptr;
// The three bake hooks are static: one set serves every BakedLightmap, and they are null until
// assigned.
BakedLightmap::BakeStepFunc BakedLightmap::bake_step_function = nullptr;
BakedLightmap::BakeEndFunc BakedLightmap::bake_end_function = nullptr;

BakedLightmap::BakedLightmap() {
	set_disable_scale(true);
}

void BakedLightmap::set_light_data(const Ref<BakedLightmapData> &p_data) {
	if (light_data.is_null() && p_data.is_null()) {
		return;
	}
	// The old data goes first, while light_data still points to it: _clear_lightmaps() finds the
	// users through that member, and the base is dropped before an assignment that may release the
	// last reference and free the capture. Setting the same data again therefore takes its
	// lightmaps off and puts them back.
	if (light_data.is_valid()) {
		if (is_inside_tree()) {
			_clear_lightmaps();
		}
		set_base(RID());
	}
	light_data = p_data;
	if (light_data.is_valid()) {
		set_base(light_data->get_rid());
		// Outside the tree only the base is set; the lightmaps follow when the node becomes ready.
		if (is_inside_tree()) {
			_assign_lightmaps();
		}
	}
}

// A user that names no visual instance is reported as p_function's, the
// walk over the users that met it.
RID BakedLightmap::_user_instance(int p_user, const char *p_function) {
	QV_REPORTS_FOR(p_function);
	// The path is taken relative to this node, so moving either node in the tree can change what
	// it finds.
	Node *node = get_node(light_data->get_user_path(p_user));
	const int index = light_data->get_user_instance(p_user);
	// The index chooses how the instance is found: 3 asks the node for get_bake_mesh_instance(3),
	// while a negative index takes the node itself, which must then be a VisualInstance.
	if (index >= 0) {
		// Nodes baking several meshes name each mesh's instance; others answer nothing.
		if (!node || !node->has_method("get_bake_mesh_instance")) {
			return RID();
		}
		// A call that fails (a method of that name taking no index) gives
		// Nil, so the user is skipped, with no report of the lightmap's.
		const Variant arg = index;
		// The call takes pointers to its arguments, so arg has to outlive it.
		const Variant *args[1] = { &arg };
		Variant::CallError ce;
		return node->call("get_bake_mesh_instance", args, 1, ce);
	}
	VisualInstance *vi = Object::cast_to<VisualInstance>(node);
	if (!vi) {
		// The callers go on with their next user.
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"!vi\" is true. Continuing.");
		return RID();
	}
	return vi->get_instance();
}

void BakedLightmap::_assign_lightmaps() {
	ERR_FAIL_COND(!light_data.is_valid());
	for (int i = 0; i < light_data->get_user_count(); i++) {
		const Ref<Texture> lightmap = light_data->get_user_lightmap(i);
		// A user without a texture is reported and passed over; the rest are still assigned.
		ERR_CONTINUE(!lightmap.is_valid());
		const RID instance = _user_instance(i, FUNCTION_STR);
		if (instance.is_valid()) {
			// Ties the user's instance to this node's own instance and to the texture.
			// _clear_lightmaps() makes the same call with an empty RID in the texture's place.
			RedoruRezize::get_singleton()->instance_set_use_lightmap(instance, get_instance(), lightmap->get_rid());
		}
	}
}

void BakedLightmap::_clear_lightmaps() {
	ERR_FAIL_COND(!light_data.is_valid());
	// The texture is not looked at, since taking a lightmap off needs only the instance. A user
	// whose node can no longer be found is skipped.
	for (int i = 0; i < light_data->get_user_count(); i++) {
		const RID instance = _user_instance(i, FUNCTION_STR);
		if (instance.is_valid()) {
			RedoruRezize::get_singleton()->instance_set_use_lightmap(instance, get_instance(), RID());
		}
	}
}

void BakedLightmap::_notification(int p_what) {
	// READY comes after the whole added branch has entered the tree, so user paths can lead to
	// nodes that enter after this one.
	if (p_what == NOTIFICATION_READY) {
		if (light_data.is_valid()) {
			_assign_lightmaps();
		}
		// READY is otherwise sent only once. The exit below clears the lightmaps, so without this
		// request a node removed and added again would come back without them.
		request_ready(); // assign again on the next entry
	} else if (p_what == NOTIFICATION_EXIT_TREE) {
		// Without this, instances that stay in the tree would go on using the lightmap of a node
		// that has left it.
		if (light_data.is_valid()) {
			_clear_lightmaps();
		}
	}
}

void BakedLightmap::_debug_bake() {
	// Starts from the parent and passes true for the argument that the script binding below leaves
	// false.
	bake(get_parent(), true);
}

void BakedLightmap::_bind_methods() {
	ClassDB::bind_method("set_light_data", &BakedLightmap::set_light_data);
	ClassDB::bind_method("get_light_data", &BakedLightmap::get_light_data);
	ClassDB::bind_method("set_bake_cell_size", &BakedLightmap::set_bake_cell_size);
	ClassDB::bind_method("get_bake_cell_size", &BakedLightmap::get_bake_cell_size);
	ClassDB::bind_method("set_capture_cell_size", &BakedLightmap::set_capture_cell_size);
	ClassDB::bind_method("get_capture_cell_size", &BakedLightmap::get_capture_cell_size);
	ClassDB::bind_method("set_bake_quality", &BakedLightmap::set_bake_quality);
	ClassDB::bind_method("get_bake_quality", &BakedLightmap::get_bake_quality);
	ClassDB::bind_method("set_bake_mode", &BakedLightmap::set_bake_mode);
	ClassDB::bind_method("get_bake_mode", &BakedLightmap::get_bake_mode);
	ClassDB::bind_method("set_extents", &BakedLightmap::set_extents);
	ClassDB::bind_method("get_extents", &BakedLightmap::get_extents);
	ClassDB::bind_method("set_bake_default_texels_per_unit", &BakedLightmap::set_bake_default_texels_per_unit);
	ClassDB::bind_method("get_bake_default_texels_per_unit", &BakedLightmap::get_bake_default_texels_per_unit);
	ClassDB::bind_method("set_propagation", &BakedLightmap::set_propagation);
	ClassDB::bind_method("get_propagation", &BakedLightmap::get_propagation);
	ClassDB::bind_method("set_energy", &BakedLightmap::set_energy);
	ClassDB::bind_method("get_energy", &BakedLightmap::get_energy);
	ClassDB::bind_method("set_hdr", &BakedLightmap::set_hdr);
	ClassDB::bind_method("is_hdr", &BakedLightmap::is_hdr);
	ClassDB::bind_method("set_image_path", &BakedLightmap::set_image_path);
	ClassDB::bind_method("get_image_path", &BakedLightmap::get_image_path);
	// The defaults fill in from the right: a script calling bake() without arguments passes a null
	// node and false.
	ClassDB::bind_method("bake", &BakedLightmap::bake, Variant(), false);
	ClassDB::bind_method("debug_bake", &BakedLightmap::_debug_bake);
	// The method is looked up by class and name, so it has to be bound before its flags are set.
	ClassDB::set_method_flags("BakedLightmap", "debug_bake", METHOD_FLAGS_DEFAULT | METHOD_FLAG_EDITOR);

	// The group takes in the properties that follow with this prefix, so propagation, energy, hdr
	// and extents carry bake_ in their property names though their accessors do not.
	ADD_GROUP("Bake", "bake_");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "bake_cell_size", PROPERTY_HINT_RANGE, "0.01,64,0.01"), "set_bake_cell_size", "get_bake_cell_size");
	// The names stand for 0, 1 and 2 by position, so their order has to stay that of the
	// BAKE_QUALITY constants; the bake mode below works the same way.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "bake_quality", PROPERTY_HINT_ENUM, "Low,Medium,High"), "set_bake_quality", "get_bake_quality");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "bake_mode", PROPERTY_HINT_ENUM, "ConeTrace,RayTrace"), "set_bake_mode", "get_bake_mode");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "bake_propagation", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_propagation", "get_propagation");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "bake_energy", PROPERTY_HINT_RANGE, "0,32,0.01"), "set_energy", "get_energy");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "bake_hdr"), "set_hdr", "is_hdr");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "bake_extents"), "set_extents", "get_extents");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "bake_default_texels_per_unit"), "set_bake_default_texels_per_unit", "get_bake_default_texels_per_unit");
	ADD_GROUP("Capture", "capture_");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "capture_cell_size", PROPERTY_HINT_RANGE, "0.01,64,0.01"), "set_capture_cell_size", "get_capture_cell_size");
	ADD_GROUP("Data", "");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "image_path", PROPERTY_HINT_DIR), "set_image_path", "get_image_path");
	// Loading a scene and assigning from a script both go through set_light_data, so each swaps
	// the base and, inside the tree, the lightmaps.
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "light_data", PROPERTY_HINT_RESOURCE_TYPE, "BakedLightmapData"), "set_light_data", "get_light_data");

	BIND_CONSTANT(BAKE_QUALITY_LOW);
	BIND_CONSTANT(BAKE_QUALITY_MEDIUM);
	BIND_CONSTANT(BAKE_QUALITY_HIGH);
	BIND_CONSTANT(BAKE_MODE_CONE_TRACE);
	BIND_CONSTANT(BAKE_MODE_RAY_TRACE);
	BIND_CONSTANT(BAKE_ERROR_OK);
	BIND_CONSTANT(BAKE_ERROR_NO_SAVE_PATH);
	BIND_CONSTANT(BAKE_ERROR_NO_MESHES);
	BIND_CONSTANT(BAKE_ERROR_CANT_CREATE_IMAGE);
	BIND_CONSTANT(BAKE_ERROR_USER_ABORTED);
}
