/*
 * CameraTexture's handle, size and activity calls go through _feed(), which asks the camera server
 * again each time, so a feed that appears or goes away is noticed at the next call without any
 * signal to this object. ExternalTexture works the other way round: it keeps one server handle for
 * its whole life, and set_size only overrides the size on that handle.
 */
#include "scene/resources/texture_camera.h"

#include "core/object/class_db.h"
#include "servers/camera_server.h"
#include "servers/redoru_rezize.h"

// A missing camera server counts as a missing feed, so callers have just the null reference to
// test.
Ref<CameraFeed> CameraTexture::_feed() const {
	CameraServer *server = CameraServer::get_singleton();
	return server ? server->get_feed_by_id(camera_feed_id) : Ref<CameraFeed>();
}

RID CameraTexture::get_rid() const {
	const Ref<CameraFeed> feed = _feed();
	// set_which_feed stores any number, so the range is checked here before it reaches the feed:
	// -1 or 2 gives an empty RID.
	if (feed.is_null() || which_feed < 0 || which_feed > CameraServer::FEED_CBCR_IMAGE) {
		return RID();
	}
	return feed->get_texture(which_feed);
}

int CameraTexture::get_width() const {
	const Ref<CameraFeed> feed = _feed();
	return feed.is_valid() ? feed->get_image_width() : 0;
}

int CameraTexture::get_height() const {
	const Ref<CameraFeed> feed = _feed();
	return feed.is_valid() ? feed->get_image_height() : 0;
}

// Without a feed the request is dropped, not remembered for a feed that gets this id later.
void CameraTexture::set_camera_active(bool p_active) {
	const Ref<CameraFeed> feed = _feed();
	if (feed.is_valid()) {
		feed->set_active(p_active);
	}
}

bool CameraTexture::get_camera_active() const {
	const Ref<CameraFeed> feed = _feed();
	return feed.is_valid() && feed->is_active();
}

void CameraTexture::_bind_methods() {
	ClassDB::bind_method("set_camera_feed_id", &CameraTexture::set_camera_feed_id);
	ClassDB::bind_method("get_camera_feed_id", &CameraTexture::get_camera_feed_id);
	ClassDB::bind_method("set_which_feed", &CameraTexture::set_which_feed);
	ClassDB::bind_method("get_which_feed", &CameraTexture::get_which_feed);
	ClassDB::bind_method("set_camera_active", &CameraTexture::set_camera_active);
	ClassDB::bind_method("get_camera_active", &CameraTexture::get_camera_active);
	ADD_PROPERTY(PropertyInfo(Variant::INT, "camera_feed_id"), "set_camera_feed_id", "get_camera_feed_id");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "which_feed"), "set_which_feed", "get_which_feed");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "camera_is_active"), "set_camera_active", "get_camera_active");
}

ExternalTexture::ExternalTexture() {
	RedoruRezize *rs = RedoruRezize::get_singleton();
	texture = rs->texture_create();
	// The member initialiser has already made size 1 by 1, so the first allocation is not empty.
	rs->texture_allocate(texture, get_width(), get_height(), 0, Image::FORMAT_RGBA8, RedoruRezize::TEXTURE_TYPE_EXTERNAL, 0);
	emit_changed();
}

ExternalTexture::~ExternalTexture() {
	RedoruRezize::get_singleton()->free(texture);
}

void ExternalTexture::set_size(const Size2 &p_size) {
	if (p_size.x > 0 && p_size.y > 0) {
		size = p_size;
		// The server gets the whole numbers of get_width and get_height, while size keeps its
		// fractions.
		RedoruRezize::get_singleton()->texture_set_size_override(texture, get_width(), get_height(), 0);
	}
}

uint32_t ExternalTexture::get_external_texture_id() {
	return RedoruRezize::get_singleton()->texture_get_texid(texture);
}

void ExternalTexture::_bind_methods() {
	ClassDB::bind_method("set_size", &ExternalTexture::set_size);
	ClassDB::bind_method("get_external_texture_id", &ExternalTexture::get_external_texture_id);
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "size"), "set_size", "get_size");
}
