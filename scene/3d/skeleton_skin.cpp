// Skins bound to a skeleton: the shared binding per skin, the skin built
// from the rests when none is given, the matching of binds to bones, and
// the transforms pushed to the rendering-server skeleton at every update.

#include "core/object/class_db.h"
#include "scene/3d/skeleton.h"
#include "scene/resources/skin.h"
#include "servers/redoru_rezize.h"

// ---- SkinReference -----------------------------------------------------------------

SkinReference::SkinReference() {
}

// The skeleton may already be gone; the server skeleton is the binding's.
SkinReference::~SkinReference() {
	if (owner_skeleton) {
		owner_skeleton->skin_refs.erase(this);
	}
	RedoruRezize::get_singleton()->free(skeleton_rid);
}

Ref<Skin> SkinReference::get_skin() const {
	return skin;
}

void SkinReference::_skin_changed() {
	if (owner_skeleton) {
		owner_skeleton->_make_dirty();
	}
	resolved_version = 0;
}

// Reports appear once per matching: only bone edits and skin changes
// match the binds again. A step of the skeleton's update, whose reports
// are its notification's; len is its bone count.
void SkinReference::_update(int len) {
	QV_REPORTS_AS("_notification");
	RedoruRezize *rs = RedoruRezize::get_singleton();
	const uint32_t allocated_binds = skin->get_bind_count();
	if (allocated_binds != this->allocated_binds) {
		rs->skeleton_allocate(skeleton_rid, allocated_binds, false);
		this->allocated_binds = allocated_binds;
		bind_bones.resize(allocated_binds);
	}
	uint32_t *indices = bind_bones.ptrw();
	if (resolved_version != owner_skeleton->bones_version) {
		for (uint32_t i = 0; i < allocated_binds; i++) {
			const StringName bind_name = skin->get_bind_name(i);
			if (bind_name != StringName()) {
				const int found = owner_skeleton->find_bone(bind_name);
				if (found < 0) {
					ERR_PRINT("Skin bind #" + itos(i) + " contains named bind '" + String(bind_name) + "' but Skeleton has no bone by that name.");
				}
				indices[i] = found < 0 ? 0 : found;
			} else if (skin->get_bind_bone(i) >= 0) {
				const int bind_index = skin->get_bind_bone(i);
				if (bind_index >= len) {
					ERR_PRINT("Skin bind #" + itos(i) + " contains bone index bind: " + itos(bind_index) + " , which is greater than the skeleton bone count: " + itos(len) + ".");
					indices[i] = 0;
				} else {
					indices[i] = bind_index;
				}
			} else {
				ERR_PRINT("Skin bind #" + itos(i) + " does not contain a name nor a bone index.");
				indices[i] = 0;
			}
		}
		resolved_version = owner_skeleton->bones_version;
	}
	const Skeleton::Bone *bones = owner_skeleton->bones.ptr();
	for (uint32_t i = 0; i < allocated_binds; i++) {
		const uint32_t bone_index = indices[i];
		ERR_CONTINUE(bone_index >= (uint32_t)len);
		rs->skeleton_bone_set_transform(skeleton_rid, i, bones[bone_index].global_pose * skin->get_bind_pose(i));
	}
}

void SkinReference::_bind_methods() {
	ClassDB::bind_method("_skin_changed", &SkinReference::_skin_changed);
	ClassDB::bind_method("get_skeleton", &SkinReference::get_skeleton);
	ClassDB::bind_method("get_skin", &SkinReference::get_skin);
}

// ---- Skeleton -----------------------------------------------------------------------

// A skin built here binds bone i to bind i by index, each with the
// inverse of the bone's rest in skeleton space.
Ref<SkinReference> Skeleton::register_skin(const Ref<Skin> &p_skin) {
	for (Set<SkinReference *>::Element *E = skin_refs.front(); E; E = E->next()) {
		if (E->get()->skin == p_skin) {
			return Ref<SkinReference>(E->get());
		}
	}
	Ref<Skin> skin = p_skin;
	if (skin.is_null()) {
		const int len = bones.size();
		skin.instance();
		skin->set_bind_count(len);
		_update_process_order();
		const int *order = process_order.ptr();
		for (int i = 0; i < len; i++) {
			const Bone &b = bones[order[i]];
			if (b.parent >= 0) {
				skin->set_bind_pose(order[i], skin->get_bind_pose(b.parent) * b.rest);
			} else {
				skin->set_bind_pose(order[i], b.rest);
			}
		}
		for (int i = 0; i < len; i++) {
			skin->set_bind_bone(i, i);
			skin->set_bind_pose(i, skin->get_bind_pose(i).affine_inverse());
		}
	}
	ERR_FAIL_COND_V(skin.is_null(), Ref<SkinReference>());
	Ref<SkinReference> skin_ref;
	skin_ref.instance();
	skin_ref->owner_skeleton = this;
	skin_ref->allocated_binds = 0;
	skin_ref->skeleton_rid = RedoruRezize::get_singleton()->skeleton_create();
	skin_ref->skin = skin;
	skin_refs.insert(skin_ref.ptr());
	skin->connect("changed", skin_ref.ptr(), "_skin_changed");
	_make_dirty();
	return skin_ref;
}
