/*
 * Keeps a skeleton's list of bones and sends the server one transform per bone for skinning. Bones
 * register themselves on entering the tree and afterwards mark the skeleton dirty: a change of
 * structure, order or rest calls for a bone setup, a change of pose just for a transform pass. The
 * setup sorts the bones so that parents come before children, and both passes rely on that order.
 * Work is deferred while the skeleton is in the tree and otherwise waits for its ready
 * notification.
 */
#include "scene/2d/skeleton_2d.h"

#include "core/object/class_db.h"
#include "core/templates/sort_array.h"
#include "servers/redoru_rezize.h"

// ---- Bone2D -------------------------------------------------------------------

Bone2D::Bone2D() {
	// Without this the bone would not hear of its own local changes, and a new pose would never
	// reach the skeleton.
	set_notify_local_transform(true);
}

void Bone2D::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			parent_bone = Object::cast_to<Bone2D>(get_parent());
			skeleton = nullptr;
			// Climbs through bones until it meets a skeleton and gives up at the first node that
			// is neither. In the chain skeleton, bone A, plain node, bone B, the last one stays
			// unregistered.
			for (Node *p = get_parent(); p; p = p->get_parent()) {
				skeleton = Object::cast_to<Skeleton2D>(p);
				if (skeleton || !Object::cast_to<Bone2D>(p)) {
					break;
				}
			}
			if (skeleton) {
				Skeleton2D::Bone bone;
				bone.bone = this;
				skeleton->bones.push_back(bone);
				skeleton->_make_bone_setup_dirty();
			}
		} break;
		case NOTIFICATION_EXIT_TREE: {
			if (skeleton) {
				for (int i = 0; i < skeleton->bones.size(); i++) {
					if (skeleton->bones[i].bone == this) {
						skeleton->bones.remove(i);
						break;
					}
				}
				skeleton->_make_bone_setup_dirty();
				skeleton = nullptr;
			}
			parent_bone = nullptr;
		} break;
		case NOTIFICATION_MOVED_IN_PARENT: {
			// The order among siblings is part of the tree order the bones are numbered by, so a
			// move can change the indices.
			if (skeleton) {
				skeleton->_make_bone_setup_dirty();
			}
		} break;
		case NOTIFICATION_LOCAL_TRANSFORM_CHANGED: {
			if (skeleton) {
				skeleton->_make_transform_dirty();
			}
		} break;
	}
}

void Bone2D::set_rest(const Transform2D &p_rest) {
	rest = p_rest;
	// The inverse rests are computed in the bone setup, so a transform pass alone would go on
	// using the old rest.
	if (skeleton) {
		skeleton->_make_bone_setup_dirty();
	}
}

Transform2D Bone2D::get_skeleton_rest() const {
	// Multiplies the rests from the topmost bone down: a parent rest shifted by (10, 0) and a
	// child rest shifted by (5, 0) give (15, 0). Outside the tree there is no parent_bone, and the
	// result is the bone's own rest.
	return parent_bone ? parent_bone->get_skeleton_rest() * rest : rest;
}

int Bone2D::get_index_in_skeleton() const {
	ERR_FAIL_COND_V(!skeleton, -1);
	// Runs a pending setup first, so the index is right even just after bones were added or moved.
	skeleton->_update_bone_setup();
	return skeleton_index;
}

String Bone2D::get_configuration_warning() const {
	String warning = Node2D::get_configuration_warning();
	// The messages themselves are empty in this system; only the separators stay.
	const bool conditions[] = { !skeleton, rest == Transform2D(0, 0, 0, 0, 0, 0) };
	for (bool holds : conditions) {
		if (holds && !warning.empty()) {
			warning += "\n\n";
		}
	}
	return warning;
}

void Bone2D::_bind_methods() {
	ClassDB::bind_method("set_rest", &Bone2D::set_rest);
	ClassDB::bind_method("get_rest", &Bone2D::get_rest);
	ClassDB::bind_method("apply_rest", &Bone2D::apply_rest);
	ClassDB::bind_method("get_skeleton_rest", &Bone2D::get_skeleton_rest);
	ClassDB::bind_method("get_index_in_skeleton", &Bone2D::get_index_in_skeleton);
	ClassDB::bind_method("set_default_length", &Bone2D::set_default_length);
	ClassDB::bind_method("get_default_length", &Bone2D::get_default_length);
	ADD_PROPERTY(PropertyInfo(Variant::TRANSFORM2D, "rest"), "set_rest", "get_rest");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "default_length", PROPERTY_HINT_RANGE, "1,1024,1"), "set_default_length", "get_default_length");
}

// ---- Skeleton2D ---------------------------------------------------------------

Skeleton2D::Skeleton2D() {
	skeleton = RedoruRezize::get_singleton()->skeleton_create();
	set_notify_transform(true);
}

Skeleton2D::~Skeleton2D() {
	RedoruRezize::get_singleton()->free(skeleton);
}

void Skeleton2D::_make_bone_setup_dirty() {
	// A flag already set means that a call is queued or that the ready notification will do the
	// work, so nothing more is queued.
	if (bone_setup_dirty) {
		return;
	}
	bone_setup_dirty = true;
	if (is_inside_tree()) {
		call_deferred("_update_bone_setup");
	}
}

void Skeleton2D::_make_transform_dirty() {
	if (transform_dirty) {
		return;
	}
	transform_dirty = true;
	if (is_inside_tree()) {
		call_deferred("_update_transform");
	}
}

void Skeleton2D::_update_bone_setup() {
	if (!bone_setup_dirty) {
		return;
	}
	// Cleared before the transform pass below, which would otherwise see the flag and call back
	// into this method without end.
	bone_setup_dirty = false;
	RedoruRezize::get_singleton()->skeleton_allocate(skeleton, bones.size(), true);
	if (bones.size()) {
		SortArray<Bone> sorter;
		sorter.sort(bones.ptrw(), bones.size());
	}
	for (int i = 0; i < bones.size(); i++) {
		bones.write[i].rest_inverse = bones[i].bone->get_skeleton_rest().affine_inverse();
		bones[i].bone->skeleton_index = i;
		Bone2D *parent_bone = Object::cast_to<Bone2D>(bones[i].bone->get_parent());
		// The parent sorts earlier, so its skeleton_index has already been rewritten in this loop
		// and is not a leftover from the last setup.
		bones.write[i].parent_index = parent_bone ? parent_bone->skeleton_index : -1;
	}
	transform_dirty = true;
	_update_transform();
	emit_signal("bone_setup_changed");
}

void Skeleton2D::_update_transform() {
	if (bone_setup_dirty) {
		// The setup ends with a transform pass of its own, so there is nothing left to do after
		// it.
		_update_bone_setup();
		return;
	}
	if (!transform_dirty) {
		return;
	}
	transform_dirty = false;
	for (int i = 0; i < bones.size(); i++) {
		// A parent's accumulated transform must be computed before its child reads it; -1, for no
		// parent bone, passes.
		ERR_CONTINUE(bones[i].parent_index >= i);
		const Transform2D local = bones[i].bone->get_transform();
		bones.write[i].accum_transform = bones[i].parent_index >= 0 ? bones[bones[i].parent_index].accum_transform * local : local;
	}
	for (int i = 0; i < bones.size(); i++) {
		// At rest the product is the identity. If a child rests at (15, 0) in the skeleton's space
		// and its parent's move puts it at (17, 0), the server gets a shift of (2, 0).
		RedoruRezize::get_singleton()->skeleton_bone_set_transform_2d(skeleton, i, bones[i].accum_transform * bones[i].rest_inverse);
	}
}

int Skeleton2D::get_bone_count() const {
	ERR_FAIL_COND_V(!is_inside_tree(), 0);
	const_cast<Skeleton2D *>(this)->_update_bone_setup();
	return bones.size();
}

Bone2D *Skeleton2D::get_bone(int p_idx) {
	// NULL: the reports name the null result "__null".
	ERR_FAIL_COND_V(!is_inside_tree(), NULL);
	ERR_FAIL_INDEX_V(p_idx, bones.size(), NULL);
	return bones[p_idx].bone;
}

void Skeleton2D::_notification(int p_what) {
	if (p_what == NOTIFICATION_READY) {
		if (bone_setup_dirty) {
			_update_bone_setup();
		}
		if (transform_dirty) {
			_update_transform();
		}
		// Makes the next entry into the tree send the ready notification again; changes made
		// outside the tree merely set flags and are flushed there.
		request_ready();
	} else if (p_what == NOTIFICATION_TRANSFORM_CHANGED) {
		// Bone transforms are relative to the skeleton, so moving the whole skeleton sends this
		// one transform and leaves the bones alone.
		RedoruRezize::get_singleton()->skeleton_set_base_transform_2d(skeleton, get_global_transform());
	}
}

void Skeleton2D::_bind_methods() {
	// The two update methods are bound because call_deferred finds them by name.
	ClassDB::bind_method("_update_bone_setup", &Skeleton2D::_update_bone_setup);
	ClassDB::bind_method("_update_transform", &Skeleton2D::_update_transform);
	ClassDB::bind_method("get_bone_count", &Skeleton2D::get_bone_count);
	ClassDB::bind_method("get_bone", &Skeleton2D::get_bone);
	ClassDB::bind_method("get_skeleton", &Skeleton2D::get_skeleton);
	ADD_SIGNAL(MethodInfo("bone_setup_changed"));
}
