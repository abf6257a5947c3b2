/*
 * Checks and stores the radiance size, then lets the concrete sky pass it on; the panorama sky
 * sends its texture and the edge length together in one server call. A new size and a new panorama
 * both lead to that call through _radiance_changed.
 */
#include "scene/resources/sky.h"

#include "core/object/class_db.h"
#include "servers/redoru_rezize.h"

void Sky::set_radiance_size(int p_size) {
	// Tested unsigned so negative sizes fail too; the report names the
	// argument as given.
	if (unlikely(uint32_t(p_size) >= uint32_t(RADIANCE_SIZE_MAX))) {
		_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, p_size, RADIANCE_SIZE_MAX, "p_size", "RADIANCE_SIZE_MAX");
		return;
	}
	radiance_size = RadianceSize(p_size);
	_radiance_changed();
}

void Sky::_bind_methods() {
	ClassDB::bind_method("set_radiance_size", &Sky::set_radiance_size);
	ClassDB::bind_method("get_radiance_size", &Sky::get_radiance_size);
	// The hint's names follow the enum's order, since the value is an index: 2 shows as 128.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "radiance_size", PROPERTY_HINT_ENUM, "32,64,128,256,512,1024,2048"), "set_radiance_size", "get_radiance_size");
	BIND_CONSTANT(RADIANCE_SIZE_32);
	BIND_CONSTANT(RADIANCE_SIZE_64);
	BIND_CONSTANT(RADIANCE_SIZE_128);
	BIND_CONSTANT(RADIANCE_SIZE_256);
	BIND_CONSTANT(RADIANCE_SIZE_512);
	BIND_CONSTANT(RADIANCE_SIZE_1024);
	BIND_CONSTANT(RADIANCE_SIZE_2048);
	BIND_CONSTANT(RADIANCE_SIZE_MAX);
}

PanoramaSky::PanoramaSky() {
	server_sky = RedoruRezize::get_singleton()->sky_create();
}

PanoramaSky::~PanoramaSky() {
	RedoruRezize::get_singleton()->free(server_sky);
}

void PanoramaSky::_radiance_changed() {
	// Without a panorama the size only waits for the next one.
	if (panorama.is_null()) {
		return;
	}
	// The default size has index 2 and gives an edge of 32 << 2 = 128 pixels.
	RedoruRezize::get_singleton()->sky_set_texture(server_sky, panorama->get_rid(), radiance_edge(RadianceSize(get_radiance_size())));
}

void PanoramaSky::set_panorama(const Ref<Texture> &p_panorama) {
	// Stored before the call below, as _radiance_changed reads the member.
	panorama = p_panorama;
	if (panorama.is_valid()) {
		_radiance_changed();
		return;
	}
	// _radiance_changed returns early without a panorama, so removing one has to be sent from
	// here.
	RedoruRezize::get_singleton()->sky_set_texture(server_sky, RID(), 0);
}

void PanoramaSky::_bind_methods() {
	ClassDB::bind_method("set_panorama", &PanoramaSky::set_panorama);
	ClassDB::bind_method("get_panorama", &PanoramaSky::get_panorama);
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "panorama", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_panorama", "get_panorama");
}
