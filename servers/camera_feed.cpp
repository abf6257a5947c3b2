#include "servers/camera_feed.h"

#include "core/object/class_db.h"
#include "core/string/print_string.h"
#include "servers/camera_server.h"

CameraFeed::CameraFeed() {
	// Without a server (class introspection at start-up or shutdown) the
	// feed gets 0, which no lookup matches: ids start at 1.
	CameraServer *cameras = CameraServer::get_singleton();
	id = cameras ? cameras->get_free_feed_id() : 0;
	// Shown flipped vertically: (u, v) shows (u, 1 - v).
	transform = Transform2D(1.0, 0.0, 0.0, -1.0, 0.0, 1.0);
	RedoruRezize *rs = RedoruRezize::get_singleton();
	for (int i = 0; i < 2; i++) {
		texture[i] = rs ? rs->texture_create() : RID();
	}
}

CameraFeed::~CameraFeed() {
	RedoruRezize *rs = RedoruRezize::get_singleton();
	for (int i = 0; i < 2; i++) {
		if (rs && texture[i].is_valid()) {
			rs->free(texture[i]);
		}
	}
}

// A camera texture's feed image is settable: another index would read
// past the two textures.
RID CameraFeed::get_texture(int p_which) const {
	ERR_FAIL_INDEX_V(p_which, 2, RID());
	return texture[p_which];
}

void CameraFeed::set_active(bool p_active) {
	if (p_active == active) {
		return;
	}
	if (p_active) {
		if (activate_feed()) {
			print_line("Activate " + name);
			active = true;
		}
	} else {
		deactivate_feed();
		print_line("Deactivate " + name);
		active = false;
	}
}

void CameraFeed::_allocate(int p_which, int p_width, int p_height, Image::Format p_format, RedoruRezize::TextureType p_type, uint32_t p_flags) {
	RedoruRezize *rs = RedoruRezize::get_singleton();
	ERR_FAIL_NULL(rs);
	rs->texture_allocate(texture[p_which], p_width, p_height, 0, p_format, p_type, p_flags);
	Allocation &a = allocated[p_which];
	a.width = p_width;
	a.height = p_height;
	a.format = p_format;
	a.flags = p_flags;
}

// Each texture is allocated again when its own size, format or flags no
// longer match the frame (the CbCr plane by its own size): kept at the old
// layout, the frame is refused by the storage (a format it was not made
// for, or a plane never allocated) and the feed shows nothing from then on.
void CameraFeed::_fit(int p_which, const Ref<Image> &p_image, Image::Format p_format, uint32_t p_flags) {
	const Allocation &a = allocated[p_which];
	const int w = p_image->get_width();
	const int h = p_image->get_height();
	if (a.width != w || a.height != h || a.format != p_format || a.flags != p_flags) {
		_allocate(p_which, w, h, p_format, RedoruRezize::TEXTURE_TYPE_2D, p_flags);
	}
	RedoruRezize::get_singleton()->texture_set_data(texture[p_which], p_image, 0);
}

void CameraFeed::set_RGB_img(const Ref<Image> &p_rgb_img) {
	if (!active) {
		return;
	}
	ERR_FAIL_COND(p_rgb_img.is_null());
	base_width = p_rgb_img->get_width();
	base_height = p_rgb_img->get_height();
	_fit(0, p_rgb_img, Image::FORMAT_RGB8, RedoruRezize::TEXTURE_FLAGS_DEFAULT);
	datatype = FEED_RGB;
}

void CameraFeed::set_YCbCr_img(const Ref<Image> &p_ycbcr_img) {
	if (!active) {
		return;
	}
	ERR_FAIL_COND(p_ycbcr_img.is_null());
	base_width = p_ycbcr_img->get_width();
	base_height = p_ycbcr_img->get_height();
	_fit(0, p_ycbcr_img, Image::FORMAT_RGB8, RedoruRezize::TEXTURE_FLAGS_DEFAULT);
	datatype = FEED_YCBCR;
}

void CameraFeed::set_YCbCr_imgs(const Ref<Image> &p_y_img, const Ref<Image> &p_cbcr_img) {
	if (!active) {
		return;
	}
	ERR_FAIL_COND(p_y_img.is_null());
	ERR_FAIL_COND(p_cbcr_img.is_null());
	base_width = p_y_img->get_width();
	base_height = p_y_img->get_height();
	_fit(0, p_y_img, Image::FORMAT_R8, RedoruRezize::TEXTURE_FLAG_USED_FOR_STREAMING);
	_fit(1, p_cbcr_img, Image::FORMAT_RG8, RedoruRezize::TEXTURE_FLAG_USED_FOR_STREAMING);
	datatype = FEED_YCBCR_SEP;
}

void CameraFeed::allocate_texture(int p_width, int p_height, Image::Format p_format, RedoruRezize::TextureType p_texture_type, FeedDataType p_data_type) {
	// Declares the layout ahead of the frames; only a new size allocates,
	// and a frame of another layout allocates again when it arrives.
	if (base_width != p_width || base_height != p_height) {
		base_width = p_width;
		base_height = p_height;
		_allocate(0, p_width, p_height, p_format, p_texture_type, RedoruRezize::TEXTURE_FLAGS_DEFAULT);
	}
	datatype = p_data_type;
}

void CameraFeed::_bind_methods() {
	ClassDB::bind_method("get_id", &CameraFeed::get_id);
	ClassDB::bind_method("get_name", &CameraFeed::get_name);
	ClassDB::bind_method("_set_name", &CameraFeed::set_name);
	ClassDB::bind_method("is_active", &CameraFeed::is_active);
	ClassDB::bind_method("set_active", &CameraFeed::set_active);
	ClassDB::bind_method("get_position", &CameraFeed::get_position);
	ClassDB::bind_method("_set_position", &CameraFeed::set_position);
	ClassDB::bind_method("get_transform", &CameraFeed::get_transform);
	ClassDB::bind_method("set_transform", &CameraFeed::set_transform);
	ClassDB::bind_method("_set_RGB_img", &CameraFeed::set_RGB_img);
	ClassDB::bind_method("_set_YCbCr_img", &CameraFeed::set_YCbCr_img);
	ClassDB::bind_method("_set_YCbCr_imgs", &CameraFeed::set_YCbCr_imgs);
	ClassDB::bind_method("_allocate_texture", &CameraFeed::allocate_texture);

	ADD_GROUP("Feed", "feed_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "feed_is_active"), "set_active", "is_active");
	ADD_PROPERTY(PropertyInfo(Variant::TRANSFORM2D, "feed_transform"), "set_transform", "get_transform");

	BIND_CONSTANT(FEED_NOIMAGE);
	BIND_CONSTANT(FEED_RGB);
	BIND_CONSTANT(FEED_YCBCR);
	BIND_CONSTANT(FEED_YCBCR_SEP);
	BIND_CONSTANT(FEED_UNSPECIFIED);
	BIND_CONSTANT(FEED_FRONT);
	BIND_CONSTANT(FEED_BACK);
}
