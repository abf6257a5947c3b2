/*
 * Every change ends in _update, which samples the whole row again, reallocates the server texture,
 * uploads the row and emits "changed". The held curve has its own "changed" connected to that
 * method, so editing the curve rebakes the texture without a call from outside.
 */
#include "scene/resources/texture_curve.h"

#include "core/object/class_db.h"
#include "scene/resources/curve.h"
#include "servers/redoru_rezize.h"

CurveTexture::CurveTexture() {
	texture = RedoruRezize::get_singleton()->texture_create();
}

CurveTexture::~CurveTexture() {
	RedoruRezize::get_singleton()->free(texture);
}

void CurveTexture::set_width(int p_width) {
	// A refused width leaves the old row in place. The upper bound keeps the row in _update to
	// 4096 * 4 = 16384 bytes.
	ERR_FAIL_COND(p_width < 32 || p_width > 4096);
	width = p_width;
	_update();
}

Ref<Curve> CurveTexture::get_curve() const {
	return curve;
}

void CurveTexture::set_curve(const Ref<Curve> &p_curve) {
	if (curve == p_curve) {
		return;
	}
	// The old curve may live on with other owners; left connected, its edits would go on rebaking
	// this texture.
	if (curve.is_valid()) {
		curve->disconnect("changed", this, "_update");
	}
	curve = p_curve;
	if (curve.is_valid()) {
		curve->connect("changed", this, "_update");
	}
	_update();
}

void CurveTexture::ensure_default_setup(float p_min, float p_max) {
	if (curve.is_valid()) {
		return;
	}
	Ref<Curve> c;
	c.instance();
	c->add_point(Vector2(0, 1), 0, 0, Curve::TANGENT_FREE, Curve::TANGENT_FREE);
	c->add_point(Vector2(1, 1), 0, 0, Curve::TANGENT_FREE, Curve::TANGENT_FREE);
	c->set_min_value(p_min);
	c->set_max_value(p_max);
	// Attached only when finished, so the steps of building the curve cause no bakes here, just
	// the one from set_curve.
	set_curve(c);
}

void CurveTexture::_update() {
	PoolVector<uint8_t> data;
	data.resize(width * int(sizeof(float)));
	{
		PoolVector<uint8_t>::Write w = data.write();
		float *texels = reinterpret_cast<float *>(w.ptr());
		for (int i = 0; i < width; i++) {
			// With a width of 32 the last texel samples 31 / 32 = 0.96875. Without a curve the row
			// is all zeros.
			texels[i] = curve.is_valid() ? float(curve->interpolate_baked(float(i) / float(width))) : 0.0f;
		}
	}
	Ref<Image> image;
	image.instance();
	image->create(width, 1, false, Image::FORMAT_RF, data);
	RedoruRezize *rs = RedoruRezize::get_singleton();
	rs->texture_allocate(texture, width, 1, 0, Image::FORMAT_RF, RedoruRezize::TEXTURE_TYPE_2D, RedoruRezize::TEXTURE_FLAG_FILTER);
	rs->texture_set_data(texture, image, 0);
	emit_changed();
}

void CurveTexture::_bind_methods() {
	ClassDB::bind_method("set_width", &CurveTexture::set_width);
	ClassDB::bind_method("set_curve", &CurveTexture::set_curve);
	ClassDB::bind_method("get_curve", &CurveTexture::get_curve);
	ClassDB::bind_method("_update", &CurveTexture::_update);
	ADD_PROPERTY(PropertyInfo(Variant::INT, "width", PROPERTY_HINT_RANGE, "32,4096"), "set_width", "get_width");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "curve", PROPERTY_HINT_RESOURCE_TYPE, "Curve"), "set_curve", "get_curve");
}
