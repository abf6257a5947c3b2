/*
 * Edits the list of binds and maps it to dynamic properties. set_bind_count and clear_binds change
 * the list's length and renew binds_ptr and bind_count with it; the per-bind accessors check their
 * index against that count and go through that pointer. _set and _get parse a property key and end
 * in the same methods, so stored data meets the same checks as calls from code.
 */
#include "scene/resources/skin.h"

#include "core/base/error_macros.h"

void Skin::set_bind_count(int p_size) {
	ERR_FAIL_COND(p_size < 0);
	// A count from a file must not ask for more memory than any skeleton needs.
	ERR_FAIL_COND_MSG(p_size > MAX_BINDS, "Too many binds for one skin.");
	// Resizing may move the storage, so binds_ptr is taken again right after it; an old pointer
	// would dangle.
	binds.resize(p_size);
	// A failed resize leaves the old list: the count follows the real length.
	binds_ptr = binds.size() ? binds.ptrw() : nullptr;
	bind_count = binds.size();
	emit_changed();
}

void Skin::add_bind(int p_bone, const Transform &p_pose) {
	// The new bind's index is the old count: with 3 binds it writes index 3 and the count becomes
	// 4. When the count is refused, at MAX_BINDS, both setters fail their index check, so no
	// existing bind is overwritten.
	const int index = bind_count;
	set_bind_count(index + 1);
	set_bind_bone(index, p_bone);
	set_bind_pose(index, p_pose);
}

void Skin::set_bind_name(int p_index, const StringName &p_name) {
	ERR_FAIL_INDEX(p_index, bind_count);
	binds_ptr[p_index].name = p_name;
	emit_changed();
}

StringName Skin::get_bind_name(int p_index) const {
	ERR_FAIL_INDEX_V(p_index, bind_count, StringName());
	return binds_ptr[p_index].name;
}

void Skin::set_bind_bone(int p_index, int p_bone) {
	ERR_FAIL_INDEX(p_index, bind_count);
	binds_ptr[p_index].bone = p_bone;
	emit_changed();
}

int Skin::get_bind_bone(int p_index) const {
	ERR_FAIL_INDEX_V(p_index, bind_count, -1);
	return binds_ptr[p_index].bone;
}

void Skin::set_bind_pose(int p_index, const Transform &p_pose) {
	ERR_FAIL_INDEX(p_index, bind_count);
	binds_ptr[p_index].pose = p_pose;
	emit_changed();
}

Transform Skin::get_bind_pose(int p_index) const {
	ERR_FAIL_INDEX_V(p_index, bind_count, Transform());
	return binds_ptr[p_index].pose;
}

void Skin::clear_binds() {
	binds.resize(0);
	binds_ptr = nullptr;
	bind_count = 0;
	emit_changed();
}

// For "bind/2/pose" the slices give index 2 and field "pose". The index is not checked against the
// list here; the accessors do that.
bool Skin::_parse_bind_key(const String &p_key, int *r_index, String *r_field) {
	if (!p_key.begins_with("bind/")) {
		return false;
	}
	*r_index = p_key.get_slicec('/', 1).to_int();
	*r_field = p_key.get_slicec('/', 2);
	return *r_field == "bone" || *r_field == "name" || *r_field == "pose";
}

bool Skin::_set(const StringName &p_name, const Variant &p_value) {
	const String key = p_name;
	if (key == "bind_count") {
		set_bind_count(p_value);
		return true;
	}
	int index;
	String field;
	if (!_parse_bind_key(key, &index, &field)) {
		return false;
	}
	if (field == "bone") {
		set_bind_bone(index, p_value);
	} else if (field == "name") {
		set_bind_name(index, p_value);
	} else {
		// Only "pose" is left, as _parse_bind_key lets no other field through.
		set_bind_pose(index, p_value);
	}
	return true;
}

bool Skin::_get(const StringName &p_name, Variant &r_ret) const {
	const String key = p_name;
	if (key == "bind_count") {
		r_ret = get_bind_count();
		return true;
	}
	int index;
	String field;
	if (!_parse_bind_key(key, &index, &field)) {
		return false;
	}
	if (field == "bone") {
		r_ret = get_bind_bone(index);
	} else if (field == "name") {
		r_ret = String(get_bind_name(index));
	} else {
		r_ret = get_bind_pose(index);
	}
	return true;
}

void Skin::_get_property_list(List<PropertyInfo> *p_list) const {
	// Listed first so that a loader applying the properties in this order sizes the list before
	// filling it; the setters refuse an index the list does not reach yet. The hint allows more
	// than 16384, and the real limit is MAX_BINDS.
	p_list->push_back(PropertyInfo(Variant::INT, "bind_count", PROPERTY_HINT_RANGE, "0,16384,1,or_greater"));
	for (int i = 0; i < bind_count; i++) {
		const String prefix = "bind/" + itos(i) + "/";
		p_list->push_back(PropertyInfo(Variant::STRING, prefix + "name"));
		// A named bind is resolved by its name: its index is kept but not edited.
		const uint32_t bone_usage = binds_ptr[i].name != StringName() ? PROPERTY_USAGE_NOEDITOR : PROPERTY_USAGE_DEFAULT;
		p_list->push_back(PropertyInfo(Variant::INT, prefix + "bone", PROPERTY_HINT_RANGE, "0,16384,1,or_greater", bone_usage));
		p_list->push_back(PropertyInfo(Variant::TRANSFORM, prefix + "pose"));
	}
}

void Skin::_bind_methods() {
	ClassDB::bind_method("set_bind_count", &Skin::set_bind_count);
	ClassDB::bind_method("get_bind_count", &Skin::get_bind_count);
	ClassDB::bind_method("add_bind", &Skin::add_bind);
	ClassDB::bind_method("set_bind_pose", &Skin::set_bind_pose);
	ClassDB::bind_method("get_bind_pose", &Skin::get_bind_pose);
	ClassDB::bind_method("set_bind_name", &Skin::set_bind_name);
	ClassDB::bind_method("get_bind_name", &Skin::get_bind_name);
	ClassDB::bind_method("set_bind_bone", &Skin::set_bind_bone);
	ClassDB::bind_method("get_bind_bone", &Skin::get_bind_bone);
	ClassDB::bind_method("clear_binds", &Skin::clear_binds);
}
