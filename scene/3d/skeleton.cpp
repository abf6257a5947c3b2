/*
 * Edits such as a new rest or parent are stored in the bone list and ask for one deferred update
 * through the message queue. That update sorts the bones, composes their poses from parent to
 * child, moves the bound nodes, refreshes the skin bindings and emits a signal. order_dirty marks
 * process_order as stale, update_queued merges requests, and bones_version tells the skin bindings
 * that bones were added or cleared. The property hooks send stored values through the public
 * setters, so loading a scene obeys the same checks as a script call.
 */
#include "scene/3d/skeleton.h"

#include "core/object/class_db.h"
#include "core/object/message_queue.h"
#include "scene/resources/skin.h"
#include "scene/scene_string_names.h"

Skeleton::Skeleton() {
}

// The bindings outlive the skeleton in their holders; they only lose it.
Skeleton::~Skeleton() {
	// owner_skeleton is a raw pointer; left set, it would dangle in every binding that is still
	// held elsewhere.
	for (Set<SkinReference *>::Element *E = skin_refs.front(); E; E = E->next()) {
		E->get()->owner_skeleton = nullptr;
	}
}

// ---- Deferred update ------------------------------------------------------------

// A queue that refuses the notification (its buffer is full) leaves the
// flag clear, so the next edit asks again instead of waiting for an update
// that was never queued.
void Skeleton::_make_dirty() {
	// Edits made while a request is pending share it: posing twenty bones in a row queues one
	// notification.
	if (update_queued) {
		return;
	}
	if (MessageQueue::get_singleton()->push_notification(get_instance_id(), NOTIFICATION_UPDATE_SKELETON) == OK) {
		update_queued = true;
	}
}

// A bounded bubble pass: parents move in front of their children; a cyclic
// parent graph uses up the n * n passes and is reported.
void Skeleton::_update_process_order() {
	if (!order_dirty) {
		return;
	}
	Bone *bonesptr = bones.ptrw();
	const int len = bones.size();
	process_order.resize(len);
	int *order = process_order.ptrw();
	for (int i = 0; i < len; i++) {
		// set_bone_parent() accepts an index beyond the list, so the upper bound is enforced here.
		// The bone becomes a root for good, even if a bone with that index is added afterwards.
		if (bonesptr[i].parent >= len) {
			ERR_PRINT("Bone " + itos(i) + " has invalid parent: " + itos(bonesptr[i].parent));
			bonesptr[i].parent = -1;
		}
		order[i] = i;
		// order_index is the inverse of order: order[bonesptr[b].order_index] == b for each bone
		// b. Both sides must change together in the swap below.
		bonesptr[i].order_index = i;
	}
	int pass_count = 0;
	// Example: bone 0 has parent 2, bone 1 has parent 0, bone 2 is a root. From 0, 1, 2 the first
	// pass swaps bones 0 and 2, giving 2, 1, 0, then bones 1 and 0, giving 2, 0, 1. The second
	// pass swaps nothing and ends the loop, far below the limit of 9.
	while (pass_count < len * len) {
		bool swapped = false;
		for (int i = 0; i < len; i++) {
			const int parent_idx = bonesptr[order[i]].parent;
			if (parent_idx < 0) {
				continue;
			}
			const int parent_order = bonesptr[parent_idx].order_index;
			if (parent_order > i) {
				bonesptr[order[i]].order_index = parent_order;
				bonesptr[parent_idx].order_index = i;
				SWAP(order[i], order[parent_order]);
				swapped = true;
			}
		}
		if (!swapped) {
			break;
		}
		pass_count++;
	}
	// Without the test on len, an empty skeleton would match 0 == 0 and be reported as cyclic.
	if (pass_count == len * len && len > 0) {
		ERR_PRINT("Skeleton parenthood graph is cyclic");
	}
	order_dirty = false;
}

// The thresholds compare the single-precision amount widened to double:
// the float nearest 0.999 replaces the pose, the float nearest 0.00001
// changes nothing.
//
// A bound node's handlers may edit this skeleton during the walk: the
// order is a copy, the bones are read again after every node, a parent
// index gone out of range counts as none, and a walk whose bones changed
// in number stops (the edit queued the update that redoes it).
void Skeleton::_update_skeleton() {
	QV_REPORTS_AS("_notification"); // the update the notification runs
	static const StringName skeleton_updated = "skeleton_updated";
	_update_process_order();
	const Vector<int> order = process_order;
	const int len = bones.size();
	for (int i = 0; i < len && bones.size() == len && order.size() == len; i++) {
		Bone *bonesptr = bones.ptrw();
		Bone &b = bonesptr[order[i]];
		const int parent = b.parent < len ? b.parent : -1;
		const double amount = b.override_amount;
		if (amount >= 0.999) {
			// The override is in skeleton space, so neither the parent nor the rest is applied to
			// it. Children still follow it, because they read this global_pose as their parent's.
			b.global_pose = b.override_pose;
		} else {
			// Transforms apply from right to left: the pose first, then the custom pose, then the
			// rest, then the parent. With pure translations along one axis, a parent at 1, a rest
			// of 2 and a pose of 0.5 put the bone at 3.5.
			const Transform pose = b.custom_pose_enabled ? b.custom_pose * b.pose : b.pose;
			Transform local;
			if (b.rest_disabled) {
				local = b.enabled ? pose : Transform();
			} else {
				local = b.enabled ? b.rest * pose : b.rest;
			}
			// The parent's global_pose is already the new one, because process_order puts parents
			// first.
			b.global_pose = parent >= 0 ? bonesptr[parent].global_pose * local : local;
			if (amount >= 0.00001) {
				// A weight in between blends from the animated pose: 0.25 goes a quarter of the
				// way to the override.
				b.global_pose = b.global_pose.interpolate_with(b.override_pose, b.override_amount);
			}
		}
		// The override is already part of global_pose and stays there until another update
		// recomputes the bone; only the weight is dropped.
		if (b.override_reset) {
			b.override_amount = 0.0;
		}
		if (b.bound_nodes.empty()) {
			continue;
		}
		// The pose and the ids are copied out before a node is moved: set_transform() may run
		// handlers that change the bone list or this bone's bindings, and b could then refer to
		// released memory.
		const Transform global_pose = b.global_pose;
		Vector<ObjectID> bound;
		for (const List<ObjectID>::Element *E = b.bound_nodes.front(); E; E = E->next()) {
			bound.push_back(E->get());
		}
		for (int j = 0; j < bound.size(); j++) {
			Object *obj = ObjectDB::get_instance(bound[j]);
			ERR_CONTINUE(!obj);
			Spatial *sp = Object::cast_to<Spatial>(obj);
			ERR_CONTINUE(!sp);
			// This sets the node's local transform, which lines up with the bone when the node is
			// a direct child of the skeleton.
			sp->set_transform(global_pose);
		}
	}
	// The bindings come after the walk, since a bind may be driven by whichever bone was computed
	// last.
	for (Set<SkinReference *>::Element *E = skin_refs.front(); E; E = E->next()) {
		E->get()->_update(bones.size());
	}
	update_queued = false;
	// The pending flag is already clear, so a receiver can read global poses without starting
	// another update, and its edits queue a new one.
	emit_signal(skeleton_updated);
}

void Skeleton::_notification(int p_what) {
	if (p_what == NOTIFICATION_UPDATE_SKELETON) {
		_update_skeleton();
	}
}

// ---- Bones ----------------------------------------------------------------------

void Skeleton::add_bone(const String &p_name) {
	// A refused name leaves the skeleton unchanged. Names must be non-empty, free of ':' and '/',
	// and unique, which makes the first match in find_bone() the only one.
	ERR_FAIL_COND(p_name == "" || p_name.find(":") != -1 || p_name.find("/") != -1);
	for (int i = 0; i < bones.size(); i++) {
		ERR_FAIL_COND(bones[i].name == p_name);
	}
	Bone b;
	b.name = p_name;
	bones.push_back(b);
	// process_order must grow with the list; _update_skeleton() does not walk bones when the two
	// lengths differ.
	order_dirty = true;
	bones_version++;
	_make_dirty();
}

int Skeleton::find_bone(const String &p_name) const {
	for (int i = 0; i < bones.size(); i++) {
		if (bones[i].name == p_name) {
			return i;
		}
	}
	return -1;
}

String Skeleton::get_bone_name(int p_bone) const {
	ERR_FAIL_INDEX_V(p_bone, bones.size(), "");
	return bones[p_bone].name;
}

// -1 is the answer both for a root and for an index out of range; the latter also reports an
// error.
int Skeleton::get_bone_parent(int p_bone) const {
	ERR_FAIL_INDEX_V(p_bone, bones.size(), -1);
	return bones[p_bone].parent;
}

void Skeleton::set_bone_parent(int p_bone, int p_parent) {
	ERR_FAIL_INDEX(p_bone, bones.size());
	// There is no upper bound check, because a stored bone may name a parent that is loaded after
	// it. _update_process_order() settles such indices.
	ERR_FAIL_COND(p_parent != -1 && (p_parent < 0));
	bones.write[p_bone].parent = p_parent;
	order_dirty = true;
	_make_dirty();
}

// A cyclic parent chain would never reach -1: the walk stops after as
// many steps as there are bones.
void Skeleton::unparent_bone_and_rest(int p_bone) {
	ERR_FAIL_INDEX(p_bone, bones.size());
	// Called for its side effect: it turns parents beyond the list into -1, so the walk below
	// cannot index past the bones.
	_update_process_order();
	int parent = bones[p_bone].parent;
	for (int steps = 0; parent >= 0 && steps < bones.size(); steps++) {
		// Each ancestor's rest is applied on the left, which brings the rest into skeleton space.
		// With translations of 1 for the bone, 2 for its parent and 4 for the grandparent, it
		// becomes 3 and then 7. Poses are not folded in.
		bones.write[p_bone].rest = bones[parent].rest * bones[p_bone].rest;
		parent = bones[parent].parent;
	}
	bones.write[p_bone].parent = -1;
	order_dirty = true;
	_make_dirty();
}

void Skeleton::set_bone_rest(int p_bone, const Transform &p_rest) {
	ERR_FAIL_INDEX(p_bone, bones.size());
	bones.write[p_bone].rest = p_rest;
	_make_dirty();
}

Transform Skeleton::get_bone_rest(int p_bone) const {
	ERR_FAIL_INDEX_V(p_bone, bones.size(), Transform());
	return bones[p_bone].rest;
}

void Skeleton::set_bone_disable_rest(int p_bone, bool p_disable) {
	ERR_FAIL_INDEX(p_bone, bones.size());
	bones.write[p_bone].rest_disabled = p_disable;
}

bool Skeleton::is_bone_rest_disabled(int p_bone) const {
	ERR_FAIL_INDEX_V(p_bone, bones.size(), false);
	return bones[p_bone].rest_disabled;
}

void Skeleton::set_bone_enabled(int p_bone, bool p_enabled) {
	ERR_FAIL_INDEX(p_bone, bones.size());
	bones.write[p_bone].enabled = p_enabled;
	_make_dirty();
}

bool Skeleton::is_bone_enabled(int p_bone) const {
	ERR_FAIL_INDEX_V(p_bone, bones.size(), false);
	return bones[p_bone].enabled;
}

void Skeleton::set_bone_pose(int p_bone, const Transform &p_pose) {
	ERR_FAIL_INDEX(p_bone, bones.size());
	bones.write[p_bone].pose = p_pose;
	// Outside the tree the pose is stored without a request; the next update to run picks it up.
	if (is_inside_tree()) {
		_make_dirty();
	}
}

Transform Skeleton::get_bone_pose(int p_bone) const {
	ERR_FAIL_INDEX_V(p_bone, bones.size(), Transform());
	return bones[p_bone].pose;
}

void Skeleton::set_bone_custom_pose(int p_bone, const Transform &p_custom_pose) {
	ERR_FAIL_INDEX(p_bone, bones.size());
	// An identity custom pose counts as none, so passing Transform() is the way to remove one.
	bones.write[p_bone].custom_pose_enabled = (p_custom_pose != Transform());
	bones.write[p_bone].custom_pose = p_custom_pose;
	_make_dirty();
}

Transform Skeleton::get_bone_custom_pose(int p_bone) const {
	ERR_FAIL_INDEX_V(p_bone, bones.size(), Transform());
	return bones[p_bone].custom_pose;
}

// p_amount is the blend weight. Unless p_persistent is set, the override lasts for one update and
// has to be given again to hold the bone.
void Skeleton::set_bone_global_pose_override(int p_bone, const Transform &p_pose, float p_amount, bool p_persistent) {
	ERR_FAIL_INDEX(p_bone, bones.size());
	bones.write[p_bone].override_amount = p_amount;
	bones.write[p_bone].override_pose = p_pose;
	bones.write[p_bone].override_reset = !p_persistent;
	_make_dirty();
}

void Skeleton::clear_bones_global_pose_override() {
	for (int i = 0; i < bones.size(); i++) {
		// A weight of 0 is enough to disable an override; the stored override pose is left alone
		// and has no effect.
		bones.write[i].override_amount = 0;
	}
	_make_dirty();
}

Transform Skeleton::get_bone_global_pose(int p_bone) const {
	ERR_FAIL_INDEX_V(p_bone, bones.size(), Transform());
	if (update_queued) {
		// Running the update now lets a caller that has just set a pose read its result. The cast
		// is needed because the update writes the bones from a const getter. The message already
		// queued is not withdrawn here.
		const_cast<Skeleton *>(this)->notification(NOTIFICATION_UPDATE_SKELETON);
		// A receiver of the update may have removed bones: the read below
		// would then be past the bone list.
		ERR_FAIL_INDEX_V(p_bone, bones.size(), Transform());
	}
	return bones[p_bone].global_pose;
}

void Skeleton::clear_bones() {
	// Bindings to nodes vanish with their bones; the nodes themselves are not touched.
	bones.resize(0);
	order_dirty = true;
	// The length alone would not show the change if as many bones were added again before the next
	// update.
	bones_version++;
	_make_dirty();
}

// Children before their parents, so every parent's rest is still in
// skeleton space when its children are converted.
void Skeleton::localize_rests() {
	_update_process_order();
	for (int i = bones.size() - 1; i >= 0; i--) {
		const int idx = process_order[i];
		if (bones[idx].parent >= 0) {
			// With translations, a parent at 3 and a child at 5 give the child a rest of 2, and
			// the root keeps 3. The rests must be in skeleton space on entry, so a second call
			// would convert them twice.
			set_bone_rest(idx, bones[bones[idx].parent].rest.affine_inverse() * bones[idx].rest);
		}
	}
}

// ---- Bound nodes ------------------------------------------------------------------

void Skeleton::bind_child_node_to_bone(int p_bone, Node *p_node) {
	ERR_FAIL_NULL(p_node);
	ERR_FAIL_INDEX(p_bone, bones.size());
	// Only the id is stored, so a bound node that is freed later shows up as a failed lookup, not
	// as a dangling pointer.
	const ObjectID id = p_node->get_instance_id();
	for (const List<ObjectID>::Element *E = bones[p_bone].bound_nodes.front(); E; E = E->next()) {
		if (E->get() == id) {
			return;
		}
	}
	bones.write[p_bone].bound_nodes.push_back(id);
}

void Skeleton::unbind_child_node_from_bone(int p_bone, Node *p_node) {
	ERR_FAIL_NULL(p_node);
	ERR_FAIL_INDEX(p_bone, bones.size());
	List<ObjectID> &bound = bones.write[p_bone].bound_nodes;
	if (bound.empty()) {
		return; // the list's removal leaves an empty list silently
	}
	const ObjectID id = p_node->get_instance_id();
	List<ObjectID>::Element *E = bound.front();
	while (E && E->get() != id) {
		E = E->next();
	}
	if (!E) {
		// The list's removal's report, in its name.
		_err_print_error("erase", __FILE__, __LINE__, "Condition \"!p_I\" is true. Returned: false");
		return;
	}
	bound.erase(E);
}

// Appends to p_bound without clearing it; ids whose object is gone are reported and left out.
void Skeleton::get_bound_child_nodes_to_bone(int p_bone, List<Node *> *p_bound) const {
	ERR_FAIL_INDEX(p_bone, bones.size());
	for (const List<ObjectID>::Element *E = bones[p_bone].bound_nodes.front(); E; E = E->next()) {
		Object *obj = ObjectDB::get_instance(E->get());
		ERR_CONTINUE(!obj);
		p_bound->push_back(Object::cast_to<Node>(obj));
	}
}

// Variant calls cannot carry a List, so scripts get this Array version, bound under the public
// name.
Array Skeleton::_get_bound_child_nodes_to_bone(int p_bone) const {
	Array bound;
	List<Node *> children;
	get_bound_child_nodes_to_bone(p_bone, &children);
	for (List<Node *>::Element *E = children.front(); E; E = E->next()) {
		bound.push_back(E->get());
	}
	return bound;
}

// ---- Stored bones ------------------------------------------------------------------

bool Skeleton::_parse_bone_property(const String &p_name, int *r_index, String *r_key) {
	// "bones/3/rest" gives index 3 and key "rest". The index is not checked against the bone list;
	// _set() and _get() do that.
	if (!p_name.begins_with("bones/")) {
		return false;
	}
	*r_index = p_name.get_slicec('/', 1).to_int();
	*r_key = p_name.get_slicec('/', 2);
	return true;
}

bool Skeleton::_set(const StringName &p_path, const Variant &p_value) {
	int which;
	String what;
	if (!_parse_bone_property(p_path, &which, &what)) {
		return false;
	}
	// A name one past the end creates the bone: on an empty skeleton "bones/0/name" adds bone 0,
	// then "bones/1/name" adds bone 1. For an existing bone the name key falls through to the
	// final false, so properties cannot rename it.
	if (which == bones.size() && what == "name") {
		add_bone(p_value);
		return true;
	}
	ERR_FAIL_INDEX_V(which, bones.size(), false);
	if (what == "parent") {
		set_bone_parent(which, p_value);
	} else if (what == "rest") {
		set_bone_rest(which, p_value);
	} else if (what == "enabled") {
		set_bone_enabled(which, p_value);
	} else if (what == "pose") {
		set_bone_pose(which, p_value);
	} else if (what == "bound_children") {
		const Array children = p_value;
		// The paths are resolved only inside the tree; elsewhere the existing bindings stay as
		// they are. Inside, the new list replaces the old one, and an entry that fails is skipped
		// while the others are still bound.
		if (is_inside_tree()) {
			bones.write[which].bound_nodes.clear();
			for (int i = 0; i < children.size(); i++) {
				const NodePath npath = children[i];
				ERR_CONTINUE(npath.operator String() == "");
				Node *node = get_node(npath);
				ERR_CONTINUE(!node);
				bind_child_node_to_bone(which, node);
			}
		}
	} else {
		return false;
	}
	return true;
}

bool Skeleton::_get(const StringName &p_path, Variant &r_ret) const {
	int which;
	String what;
	if (!_parse_bone_property(p_path, &which, &what)) {
		return false;
	}
	ERR_FAIL_INDEX_V(which, bones.size(), false);
	if (what == "name") {
		r_ret = get_bone_name(which);
	} else if (what == "parent") {
		r_ret = get_bone_parent(which);
	} else if (what == "rest") {
		r_ret = get_bone_rest(which);
	} else if (what == "enabled") {
		r_ret = is_bone_enabled(which);
	} else if (what == "pose") {
		r_ret = get_bone_pose(which);
	} else if (what == "bound_children") {
		Array children;
		for (const List<ObjectID>::Element *E = bones[which].bound_nodes.front(); E; E = E->next()) {
			Object *obj = ObjectDB::get_instance(E->get());
			ERR_CONTINUE(!obj);
			Node *node = Object::cast_to<Node>(obj);
			ERR_CONTINUE(!node);
			// Written relative to the skeleton, as get_node() in _set() expects; an instance id
			// would mean nothing in another run.
			children.push_back(get_path_to(node));
		}
		r_ret = children;
	} else {
		return false;
	}
	return true;
}

// Bone by bone, the name first, so that setting them back in list order
// makes each bone before its other values arrive.
void Skeleton::_get_property_list(List<PropertyInfo> *p_list) const {
	for (int i = 0; i < bones.size(); i++) {
		const String prep = "bones/" + itos(i) + "/";
		p_list->push_back(PropertyInfo(Variant::STRING, prep + "name"));
		// The hint offers -1 for a root up to the last bone: four bones give "-1,3,1".
		p_list->push_back(PropertyInfo(Variant::INT, prep + "parent", PROPERTY_HINT_RANGE, "-1," + itos(bones.size() - 1) + ",1"));
		p_list->push_back(PropertyInfo(Variant::TRANSFORM, prep + "rest"));
		p_list->push_back(PropertyInfo(Variant::BOOL, prep + "enabled"));
		// Editor usage alone shows the pose in the inspector but keeps it out of saved scenes.
		p_list->push_back(PropertyInfo(Variant::TRANSFORM, prep + "pose", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR));
		p_list->push_back(PropertyInfo(Variant::ARRAY, prep + "bound_children"));
	}
}

// ---- Script interface -------------------------------------------------------------

void Skeleton::_bind_methods() {
	ClassDB::bind_method("add_bone", &Skeleton::add_bone);
	ClassDB::bind_method("find_bone", &Skeleton::find_bone);
	ClassDB::bind_method("get_bone_name", &Skeleton::get_bone_name);
	ClassDB::bind_method("get_bone_parent", &Skeleton::get_bone_parent);
	ClassDB::bind_method("set_bone_parent", &Skeleton::set_bone_parent);
	ClassDB::bind_method("get_bone_count", &Skeleton::get_bone_count);
	ClassDB::bind_method("unparent_bone_and_rest", &Skeleton::unparent_bone_and_rest);
	ClassDB::bind_method("get_bone_rest", &Skeleton::get_bone_rest);
	ClassDB::bind_method("set_bone_rest", &Skeleton::set_bone_rest);
	ClassDB::bind_method("register_skin", &Skeleton::register_skin);
	ClassDB::bind_method("localize_rests", &Skeleton::localize_rests);
	ClassDB::bind_method("set_bone_disable_rest", &Skeleton::set_bone_disable_rest);
	ClassDB::bind_method("is_bone_rest_disabled", &Skeleton::is_bone_rest_disabled);
	ClassDB::bind_method("bind_child_node_to_bone", &Skeleton::bind_child_node_to_bone);
	ClassDB::bind_method("unbind_child_node_from_bone", &Skeleton::unbind_child_node_from_bone);
	ClassDB::bind_method("get_bound_child_nodes_to_bone", &Skeleton::_get_bound_child_nodes_to_bone);
	ClassDB::bind_method("clear_bones", &Skeleton::clear_bones);
	ClassDB::bind_method("get_bone_pose", &Skeleton::get_bone_pose);
	ClassDB::bind_method("set_bone_pose", &Skeleton::set_bone_pose);
	ClassDB::bind_method("clear_bones_global_pose_override", &Skeleton::clear_bones_global_pose_override);
	// The trailing value is the default for p_persistent, so a script that leaves it out gets a
	// one-shot override.
	ClassDB::bind_method("set_bone_global_pose_override", &Skeleton::set_bone_global_pose_override, false);
	ClassDB::bind_method("get_bone_global_pose", &Skeleton::get_bone_global_pose);
	ClassDB::bind_method("get_bone_custom_pose", &Skeleton::get_bone_custom_pose);
	ClassDB::bind_method("set_bone_custom_pose", &Skeleton::set_bone_custom_pose);
	ClassDB::bind_method("physical_bones_stop_simulation", &Skeleton::physical_bones_stop_simulation);
	// Called without arguments, this passes an empty array on to
	// physical_bones_start_simulation_on().
	ClassDB::bind_method("physical_bones_start_simulation", &Skeleton::_physical_bones_start_simulation_bind, Array());
	ClassDB::bind_method("physical_bones_add_collision_exception", &Skeleton::physical_bones_add_collision_exception);
	ClassDB::bind_method("physical_bones_remove_collision_exception", &Skeleton::physical_bones_remove_collision_exception);

	ADD_SIGNAL(MethodInfo("skeleton_updated"));

	BIND_CONSTANT(NOTIFICATION_UPDATE_SKELETON);
}
