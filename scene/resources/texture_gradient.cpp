#include "scene/resources/texture_gradient.h"

#include "core/object/class_db.h"
#include "core/object/message_queue.h"
#include "scene/resources/gradient.h"
#include "servers/redoru_rezize.h"

#include <cstdint>

GradientTexture::GradientTexture() {
	texture = RedoruRezize::get_singleton()->texture_create();
	_queue_update();
}

GradientTexture::~GradientTexture() {
	RedoruRezize::get_singleton()->free(texture);
}

void GradientTexture::_queue_update() {
	if (update_pending) {
		return;
	}
	update_pending = true;
	// A call the queue had no room for will never run: without clearing the
	// mark, no later change could queue another.
	MessageQueue *queue = MessageQueue::get_singleton();
	if (!queue || queue->push_call(get_instance_id(), "_update", nullptr, 0, false) != OK) {
		update_pending = false;
	}
}

Ref<Gradient> GradientTexture::get_gradient() const {
	return gradient;
}

void GradientTexture::set_gradient(const Ref<Gradient> &p_gradient) {
	if (gradient == p_gradient) {
		return;
	}
	if (gradient.is_valid()) {
		gradient->disconnect("changed", this, "_update");
	}
	gradient = p_gradient;
	if (gradient.is_valid()) {
		gradient->connect("changed", this, "_update");
	}
	_update();
	emit_changed();
}

void GradientTexture::set_width(int p_width) {
	width = p_width;
	_queue_update();
}

// A channel in 0..1 as a byte, truncated: 0.5 gives 127.
static uint8_t _channel_byte(float p_channel) {
	const double v = double(p_channel) * 255.0;
	return v < 0 ? 0 : v > 255 ? 255 : uint8_t(v);
}

void GradientTexture::_update() {
	update_pending = false;
	if (gradient.is_null()) {
		return;
	}
	// The width sizes the row's bytes in an int: past a quarter of its range
	// either way the count would wrap, and the texels be written past the
	// array's end. Any other width is baked; an image that cannot hold it
	// refuses it with its own report.
	ERR_FAIL_COND_MSG(width > INT32_MAX / 4 || width < INT32_MIN / 4, "Gradient texture width out of range.");
	PoolVector<uint8_t> data;
	data.resize(width * 4);
	{
		PoolVector<uint8_t>::Write w = data.write();
		for (int i = 0; i < width; i++) {
			// A one-texel row samples the start (0 / 0 would be no offset).
			const float ofs = width > 1 ? float(i) / float(width - 1) : 0.0f;
			const Color c = gradient->get_color_at_offset(ofs);
			w[i * 4 + 0] = _channel_byte(c.r);
			w[i * 4 + 1] = _channel_byte(c.g);
			w[i * 4 + 2] = _channel_byte(c.b);
			w[i * 4 + 3] = _channel_byte(c.a);
		}
	}
	Ref<Image> image;
	image.instance();
	image->create(width, 1, false, Image::FORMAT_RGBA8, data);
	RedoruRezize *rs = RedoruRezize::get_singleton();
	rs->texture_allocate(texture, width, 1, 0, Image::FORMAT_RGBA8, RedoruRezize::TEXTURE_TYPE_2D, RedoruRezize::TEXTURE_FLAG_FILTER);
	rs->texture_set_data(texture, image, 0);
	emit_changed();
}

Ref<Image> GradientTexture::get_data() const {
	return RedoruRezize::get_singleton()->texture_get_data(texture, 0);
}

void GradientTexture::_bind_methods() {
	ClassDB::bind_method("set_gradient", &GradientTexture::set_gradient);
	ClassDB::bind_method("get_gradient", &GradientTexture::get_gradient);
	ClassDB::bind_method("set_width", &GradientTexture::set_width);
	ClassDB::bind_method("_update", &GradientTexture::_update);
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "gradient", PROPERTY_HINT_RESOURCE_TYPE, "Gradient"), "set_gradient", "get_gradient");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "width", PROPERTY_HINT_RANGE, "1,2048,1,or_greater"), "set_width", "get_width");
}
