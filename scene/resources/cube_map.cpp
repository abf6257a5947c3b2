/*
 * Builds one cube-map texture on the rendering server out of six images that arrive one at a time.
 * The constructor makes the texture's handle, the first accepted side allocates its storage, and
 * the valid array records which layers the server can be asked for. Flags set before that wait in
 * the resource until the allocation. Sides travel through dynamic properties that _set and _get
 * route to set_side and get_side, while the flags and the two storage settings are bound as
 * ordinary properties.
 */
#include "scene/resources/cube_map.h"

#include "core/object/class_db.h"
#include "servers/redoru_rezize.h"

// The index in this table is the side number handed to the server, so the order must stay that of
// the Side enumeration: "side/top" at index 3 is SIDE_TOP.
static const char *const side_names[6] = { "side/left", "side/right", "side/bottom", "side/top", "side/front", "side/back" };

// The side a property name names, or -1.
static int _side_of(const String &p_name) {
	for (int i = 0; i < 6; i++) {
		if (p_name == side_names[i]) {
			return i;
		}
	}
	return -1;
}

CubeMap::CubeMap() {
	cubemap = RedoruRezize::get_singleton()->texture_create();
}

CubeMap::~CubeMap() {
	RedoruRezize::get_singleton()->free(cubemap);
}

void CubeMap::set_flags(uint32_t p_flags) {
	flags = p_flags;
	// Without a side the texture has no storage yet, so the value is only kept and goes out with
	// texture_allocate in set_side. One set side is enough to pass it on, since the flags belong
	// to the whole texture.
	for (int i = 0; i < 6; i++) {
		if (valid[i]) {
			RedoruRezize::get_singleton()->texture_set_flags(cubemap, flags);
			return;
		}
	}
}

void CubeMap::set_side(int p_side, const Ref<Image> &p_image) {
	ERR_FAIL_COND(p_image.is_null());
	ERR_FAIL_COND(p_image->empty());
	ERR_FAIL_INDEX(p_side, 6);
	bool any = false;
	for (int i = 0; i < 6; i++) {
		any = any || valid[i];
	}
	RedoruRezize *rs = RedoruRezize::get_singleton();
	// Only the first side allocates; setting the same or another side later just uploads and
	// leaves format, w and h as they were.
	if (!any) {
		format = p_image->get_format();
		w = p_image->get_width();
		h = p_image->get_height();
		rs->texture_allocate(cubemap, w, h, 0, format, RedoruRezize::TEXTURE_TYPE_CUBEMAP, flags);
	}
	rs->texture_set_data(cubemap, p_image, p_side);
	valid[p_side] = true;
}

Ref<Image> CubeMap::get_side(int p_side) const {
	ERR_FAIL_INDEX_V(p_side, 6, Ref<Image>());
	// An unset side gives a null reference without asking the server.
	if (!valid[p_side]) {
		return Ref<Image>();
	}
	return RedoruRezize::get_singleton()->texture_get_data(cubemap, p_side);
}

void CubeMap::set_path(const String &p_path, bool p_take_over) {
	if (cubemap.is_valid()) {
		RedoruRezize::get_singleton()->texture_set_path(cubemap, p_path);
	}
	Resource::set_path(p_path, p_take_over);
}

// True means that the name was recognised, even when set_side refuses the image.
bool CubeMap::_set(const StringName &p_name, const Variant &p_value) {
	const String name = p_name;
	const int side = _side_of(name);
	if (side >= 0) {
		set_side(side, p_value);
	} else if (name == "storage") {
		storage = p_value;
	} else if (name == "lossy_quality") {
		lossy_storage_quality = p_value;
	} else {
		return false;
	}
	return true;
}

bool CubeMap::_get(const StringName &p_name, Variant &r_ret) const {
	const String name = p_name;
	const int side = _side_of(name);
	if (side >= 0) {
		r_ret = get_side(side);
	} else if (name == "storage") {
		r_ret = storage;
	} else if (name == "lossy_quality") {
		r_ret = lossy_storage_quality;
	} else {
		return false;
	}
	return true;
}

void CubeMap::_get_property_list(List<PropertyInfo> *p_list) const {
	for (int i = 0; i < 6; i++) {
		p_list->push_back(PropertyInfo(Variant::OBJECT, side_names[i], PROPERTY_HINT_RESOURCE_TYPE, "Image"));
	}
}

void CubeMap::_bind_methods() {
	ClassDB::bind_method("get_width", &CubeMap::get_width);
	ClassDB::bind_method("get_height", &CubeMap::get_height);
	ClassDB::bind_method("set_flags", &CubeMap::set_flags);
	ClassDB::bind_method("get_flags", &CubeMap::get_flags);
	ClassDB::bind_method("set_side", &CubeMap::set_side);
	ClassDB::bind_method("get_side", &CubeMap::get_side);
	ClassDB::bind_method("set_storage", &CubeMap::set_storage);
	ClassDB::bind_method("get_storage", &CubeMap::get_storage);
	ClassDB::bind_method("set_lossy_storage_quality", &CubeMap::set_lossy_storage_quality);
	ClassDB::bind_method("get_lossy_storage_quality", &CubeMap::get_lossy_storage_quality);

	// The names stand in bit order, 1, 2 and 4, so a value of 5 means Mipmaps and Filter.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "flags", PROPERTY_HINT_FLAGS, "Mipmaps,Repeat,Filter"), "set_flags", "get_flags");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "storage_mode", PROPERTY_HINT_ENUM, "Raw,Lossy Compressed,Lossless Compressed"), "set_storage", "get_storage");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "lossy_storage_quality"), "set_lossy_storage_quality", "get_lossy_storage_quality");

	BIND_CONSTANT(STORAGE_RAW);
	BIND_CONSTANT(STORAGE_COMPRESS_LOSSY);
	BIND_CONSTANT(STORAGE_COMPRESS_LOSSLESS);
	BIND_CONSTANT(SIDE_LEFT);
	BIND_CONSTANT(SIDE_RIGHT);
	BIND_CONSTANT(SIDE_BOTTOM);
	BIND_CONSTANT(SIDE_TOP);
	BIND_CONSTANT(SIDE_FRONT);
	BIND_CONSTANT(SIDE_BACK);
	BIND_CONSTANT(FLAG_MIPMAPS);
	BIND_CONSTANT(FLAG_REPEAT);
	BIND_CONSTANT(FLAG_FILTER);
	BIND_CONSTANT(FLAGS_DEFAULT);
}
