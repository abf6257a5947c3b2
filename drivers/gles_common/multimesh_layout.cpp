#include "drivers/gles_common/multimesh_layout.h"

#include "core/base/error_macros.h"

#include <cstring>

namespace {
// The colour and custom-data enums share their values: none, 8-bit, float.
// A format without a name holds no values, as none.
int channel_floats(int p_format) {
	return p_format == RedoruRezize::MULTIMESH_COLOR_8BIT ? 1 : (p_format == RedoruRezize::MULTIMESH_COLOR_FLOAT ? 4 : 0);
}
} // namespace

bool MultimeshLayout::of(int p_instances, RedoruRezize::MultimeshTransformFormat p_transform, RedoruRezize::MultimeshColorFormat p_color, RedoruRezize::MultimeshCustomDataFormat p_custom_data, MultimeshLayout &r_layout) {
	QV_REPORTS_AS("multimesh_allocate"); // the allocation's own checks
	MultimeshLayout layout;
	// Every transform format but the 2D one is laid out as the 3D one.
	layout.transform_floats = p_transform == RedoruRezize::MULTIMESH_TRANSFORM_2D ? 8 : 12;
	layout.color_floats = channel_floats(p_color);
	layout.custom_data_floats = channel_floats(p_custom_data);
	// Counted in int, the floats of so many instances would wrap: the array
	// would be smaller than the instances' values, and writing the last
	// ones would go past its end.
	ERR_FAIL_COND_V_MSG(int64_t(p_instances) * layout.stride() * int64_t(sizeof(float)) > INT32_MAX, false, "Too many multimesh instances for one array.");
	r_layout = layout;
	return true;
}

void MultimeshLayout::fill_defaults(float *p_data, int p_instances) const {
	static const float IDENTITY[12] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0 };
	for (int i = 0; i < p_instances; i++) {
		float *block = p_data + int64_t(i) * stride();
		memcpy(block, IDENTITY, sizeof(float) * size_t(transform_floats));
		write_channels(block + transform_floats, color_floats, Color(1, 1, 1, 1));
		write_channels(block + transform_floats + color_floats, custom_data_floats, Color(0, 0, 0, 0));
	}
}

void MultimeshLayout::write_transform(float *p_block, const Transform &p_transform) {
	for (int r = 0; r < 3; r++) {
		p_block[r * 4 + 0] = p_transform.basis.elements[r][0];
		p_block[r * 4 + 1] = p_transform.basis.elements[r][1];
		p_block[r * 4 + 2] = p_transform.basis.elements[r][2];
		p_block[r * 4 + 3] = p_transform.origin[r];
	}
}

Transform MultimeshLayout::read_transform(const float *p_block) {
	Transform t;
	for (int r = 0; r < 3; r++) {
		t.basis.elements[r] = Vector3(p_block[r * 4 + 0], p_block[r * 4 + 1], p_block[r * 4 + 2]);
		t.origin[r] = p_block[r * 4 + 3];
	}
	return t;
}

void MultimeshLayout::write_transform_2d(float *p_block, const Transform2D &p_transform) {
	const float values[8] = { p_transform.elements[0].x, p_transform.elements[1].x, 0, p_transform.elements[2].x, p_transform.elements[0].y, p_transform.elements[1].y, 0, p_transform.elements[2].y };
	memcpy(p_block, values, sizeof(values));
}

Transform2D MultimeshLayout::read_transform_2d(const float *p_block) {
	Transform2D t;
	t.elements[0] = Vector2(p_block[0], p_block[4]);
	t.elements[1] = Vector2(p_block[1], p_block[5]);
	t.elements[2] = Vector2(p_block[3], p_block[7]);
	return t;
}

void MultimeshLayout::write_channels(float *p_slot, int p_float_count, const Color &p_color) {
	const float channels[4] = { p_color.r, p_color.g, p_color.b, p_color.a };
	if (p_float_count == 4) {
		memcpy(p_slot, channels, sizeof(channels));
		return;
	}
	if (p_float_count == 0) {
		return;
	}
	uint8_t bytes[4];
	for (int i = 0; i < 4; i++) {
		// Written so that NaN fails both tests and stores as 0: a cast of
		// NaN to an integer is undefined.
		const float v = channels[i] * 255.0f;
		bytes[i] = v >= 255.0f ? 255 : v > 0.0f ? uint8_t(v) : 0;
	}
	memcpy(p_slot, bytes, 4);
}

Color MultimeshLayout::read_channels(const float *p_slot, int p_float_count) {
	if (p_float_count == 4) {
		return Color(p_slot[0], p_slot[1], p_slot[2], p_slot[3]);
	}
	if (p_float_count == 0) {
		return Color();
	}
	uint8_t bytes[4];
	memcpy(bytes, p_slot, 4);
	return Color(bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, bytes[3] / 255.0f);
}
