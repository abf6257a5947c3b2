/*
 * Binds the node to the bone of its parent skeleton that bears bone_name, on entering the tree,
 * and unbinds it on leaving. A rename inside the tree does both in turn; outside it only stores
 * the name.
 */
#include "scene/3d/bone_attachment.h"

#include "core/object/class_db.h"
#include "scene/3d/skeleton.h"

// Sits on the bone at once, without waiting for the next skeleton update.
void BoneAttachment::_check_bind() {
	Skeleton *sk = Object::cast_to<Skeleton>(get_parent());
	if (!sk) {
		return;
	}
	const int idx = sk->find_bone(bone_name);
	if (idx == -1) {
		return;
	}
	sk->bind_child_node_to_bone(idx, this);
	set_transform(sk->get_bone_global_pose(idx));
	is_bound = true;
}

void BoneAttachment::_check_unbind() {
	// A bind that found no skeleton or no such bone left the flag false, so there is nothing to
	// undo.
	if (!is_bound) {
		return;
	}
	if (Skeleton *sk = Object::cast_to<Skeleton>(get_parent())) {
		const int idx = sk->find_bone(bone_name);
		if (idx != -1) {
			sk->unbind_child_node_from_bone(idx, this);
		}
	}
	is_bound = false;
}

void BoneAttachment::set_bone_name(const String &p_name) {
	if (is_inside_tree()) {
		// Must come before the new name is stored: _check_unbind looks the old bone up by
		// bone_name.
		_check_unbind();
	}
	bone_name = p_name;
	if (is_inside_tree()) {
		_check_bind();
	}
}

void BoneAttachment::_validate_property(PropertyInfo &p_property) const {
	if (p_property.name != "bone_name") {
		return;
	}
	Skeleton *parent = Object::cast_to<Skeleton>(get_parent());
	if (!parent) {
		p_property.hint = PROPERTY_HINT_NONE;
		p_property.hint_string = "";
		return;
	}
	// Bones named Hip and Knee give "Hip,Knee", which the inspector offers as a drop-down list.
	String names;
	for (int i = 0; i < parent->get_bone_count(); i++) {
		if (i > 0) {
			names += ",";
		}
		names += parent->get_bone_name(i);
	}
	p_property.hint = PROPERTY_HINT_ENUM;
	p_property.hint_string = names;
}

void BoneAttachment::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			_check_bind();
			break;
		case NOTIFICATION_EXIT_TREE:
			_check_unbind();
			break;
		default:
			break;
	}
}

void BoneAttachment::_bind_methods() {
	ClassDB::bind_method("set_bone_name", &BoneAttachment::set_bone_name);
	ClassDB::bind_method("get_bone_name", &BoneAttachment::get_bone_name);
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "bone_name"), "set_bone_name", "get_bone_name");
}
