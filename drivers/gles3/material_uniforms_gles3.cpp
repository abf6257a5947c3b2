/*
 * Packs material values and shader defaults into the bytes of a uniform block with std140 layout.
 * A table indexed by shader type gives size, alignment and component count; type_size() and
 * type_alignment() read it with a bounds check, and both pack functions stop when the size is 0.
 * pack_value() converts a Variant and pack_default() copies constant cells, each writing
 * type_size() bytes at the destination, which the caller must provide.
 */
#include "drivers/gles3/material_uniforms_gles3.h"

#include "core/math/transform.h"
#include "core/math/transform_2d.h"
#include "core/math/color.h"
#include "core/templates/pool_vector.h"
#include "core/variant/variant.h"

#include <cmath>
#include <cstring>

typedef ShaderLanguage SL;

namespace {
// Size, alignment and component count by type, TYPE_VOID to TYPE_MAT4.
struct Layout {
	uint32_t size;
	uint32_t alignment;
	int components;
};
// Indexed directly by DataType, so the rows must follow the order of the enum. A three-component
// vector takes 12 bytes but aligns to 16, so a float may follow it at offset 12.
const Layout LAYOUTS[SL::TYPE_MAT4 + 1] = {
	{ 0, 4, 0 }, // void
	{ 4, 4, 1 }, { 8, 8, 2 }, { 12, 16, 3 }, { 16, 16, 4 }, // bool, bvec2..4
	{ 4, 4, 1 }, { 8, 8, 2 }, { 12, 16, 3 }, { 16, 16, 4 }, // int, ivec2..4
	{ 4, 4, 1 }, { 8, 8, 2 }, { 12, 16, 3 }, { 16, 16, 4 }, // uint, uvec2..4
	{ 4, 4, 1 }, { 8, 8, 2 }, { 12, 16, 3 }, { 16, 16, 4 }, // float, vec2..4
	{ 32, 16, 4 }, { 48, 16, 9 }, { 64, 16, 16 }, // mat2, mat3, mat4 (columns padded to vec4)
};

bool _is_bool(SL::DataType p_type) {
	// Range tests like this one rely on the vector types directly following their scalar in the
	// enum.
	return p_type >= SL::TYPE_BOOL && p_type <= SL::TYPE_BVEC4;
}
bool _is_int(SL::DataType p_type) {
	return p_type >= SL::TYPE_INT && p_type <= SL::TYPE_UVEC4;
}

float _srgb_to_linear(float p_c) {
	const double c = p_c;
	// Linear below the threshold, a power curve above it: 0.02 gives about 0.0015 and 0.5 gives
	// about 0.214.
	return float(c < 0.04045 ? c * (1.0 / 12.92) : std::pow((c + 0.055) * (1.0 / 1.055), 2.4));
}

void _put_floats(uint8_t *p_dst, const float *p_values, int p_count) {
	memcpy(p_dst, p_values, sizeof(float) * p_count);
}
} // namespace

uint32_t MaterialUniformsGLES3::type_size(SL::DataType p_type) {
	// Types behind TYPE_MAT4 give 0, which also keeps the pack functions from indexing past the
	// table.
	return p_type >= 0 && p_type <= SL::TYPE_MAT4 ? LAYOUTS[p_type].size : 0;
}

uint32_t MaterialUniformsGLES3::type_alignment(SL::DataType p_type) {
	return p_type >= 0 && p_type <= SL::TYPE_MAT4 ? LAYOUTS[p_type].alignment : 4;
}

void MaterialUniformsGLES3::pack_value(SL::DataType p_type, SL::ShaderNode::Uniform::Hint p_hint, const Variant &p_value, bool p_linear_colors, uint8_t *p_dst) {
	const uint32_t size = type_size(p_type);
	if (!size) {
		return;
	}
	if (p_value.get_type() == Variant::NIL) {
		memset(p_dst, 0, size);
		// An unset colour becomes opaque black; plain zeros would make it fully transparent.
		if (p_type == SL::TYPE_VEC4 && p_hint == SL::ShaderNode::Uniform::HINT_COLOR) {
			const float black[4] = { 0, 0, 0, 1 };
			_put_floats(p_dst, black, 4);
		}
		return;
	}
	const int components = LAYOUTS[p_type].components;
	if (_is_bool(p_type)) {
		// A bool fills a whole 32-bit word in the block, so each component is widened to 0 or 1.
		uint32_t v[4] = { 0, 0, 0, 0 };
		if (components == 1) {
			v[0] = p_value.booleanize() ? 1 : 0;
		} else {
			// Bit i holds component i: for a bvec3, 6 gives 0, 1, 1.
			const int bits = int(p_value);
			for (int i = 0; i < components; i++) {
				v[i] = (bits >> i) & 1;
			}
		}
		memcpy(p_dst, v, size);
		return;
	}
	if (_is_int(p_type)) {
		int32_t v[4] = { 0, 0, 0, 0 };
		if (components == 1) {
			v[0] = int32_t(int(p_value));
		} else {
			const PoolVector<int> array = p_value;
			PoolVector<int>::Read r = array.read();
			// A short array leaves the remaining components at zero, and extra elements are
			// ignored.
			for (int i = 0; i < components && i < array.size(); i++) {
				v[i] = r[i];
			}
		}
		memcpy(p_dst, v, size);
		return;
	}
	switch (p_type) {
		case SL::TYPE_FLOAT: {
			const float f = float(p_value);
			_put_floats(p_dst, &f, 1);
		} break;
		case SL::TYPE_VEC2: {
			const Vector2 v = p_value;
			const float f[2] = { v.x, v.y };
			_put_floats(p_dst, f, 2);
		} break;
		case SL::TYPE_VEC3: {
			const Vector3 v = p_value;
			const float f[3] = { v.x, v.y, v.z };
			_put_floats(p_dst, f, 3);
		} break;
		case SL::TYPE_VEC4: {
			float f[4];
			if (p_value.get_type() == Variant::COLOR) {
				const Color c = p_value;
				// Only Color values are converted, and alpha is copied as it is because it is not
				// sRGB encoded.
				f[0] = p_linear_colors ? _srgb_to_linear(c.r) : c.r;
				f[1] = p_linear_colors ? _srgb_to_linear(c.g) : c.g;
				f[2] = p_linear_colors ? _srgb_to_linear(c.b) : c.b;
				f[3] = c.a;
			} else if (p_value.get_type() == Variant::RECT2) {
				const Rect2 r = p_value;
				f[0] = r.position.x;
				f[1] = r.position.y;
				f[2] = r.size.x;
				f[3] = r.size.y;
			} else if (p_value.get_type() == Variant::QUAT) {
				const Quat q = p_value;
				f[0] = q.x;
				f[1] = q.y;
				f[2] = q.z;
				f[3] = q.w;
			} else {
				const Plane p = p_value;
				f[0] = p.normal.x;
				f[1] = p.normal.y;
				f[2] = p.normal.z;
				f[3] = p.d;
			}
			_put_floats(p_dst, f, 4);
		} break;
		case SL::TYPE_MAT2: {
			const Transform2D t = p_value;
			// The origin has no place in a 2x2 matrix.
			const float f[8] = { t.elements[0].x, t.elements[0].y, 0, 0, t.elements[1].x, t.elements[1].y, 0, 0 };
			// Each column is padded to four floats, giving 32 bytes.
			_put_floats(p_dst, f, 8);
		} break;
		case SL::TYPE_MAT3:
		case SL::TYPE_MAT4: {
			Transform t;
			if (p_type == SL::TYPE_MAT3) {
				t.basis = p_value;
			} else {
				t = p_value;
			}
			float f[16];
			for (int j = 0; j < 3; j++) {
				// Basis stores rows, so column j is gathered from the three rows.
				f[j * 4 + 0] = t.basis.elements[0][j];
				f[j * 4 + 1] = t.basis.elements[1][j];
				f[j * 4 + 2] = t.basis.elements[2][j];
				f[j * 4 + 3] = 0;
			}
			f[12] = t.origin.x;
			f[13] = t.origin.y;
			f[14] = t.origin.z;
			f[15] = 1;
			// mat3 takes the first 12 floats, three padded columns in 48 bytes; the origin column
			// is written only for mat4.
			_put_floats(p_dst, f, p_type == SL::TYPE_MAT3 ? 12 : 16);
		} break;
		default:
			break;
	}
}

void MaterialUniformsGLES3::pack_default(SL::DataType p_type, const Vector<SL::ConstantNode::Value> &p_cells, uint8_t *p_dst) {
	const uint32_t size = type_size(p_type);
	if (!size) {
		return;
	}
	memset(p_dst, 0, size);
	// Cells per column and columns; vectors and scalars are one column.
	int rows = LAYOUTS[p_type].components, columns = 1;
	if (p_type == SL::TYPE_MAT2) {
		rows = columns = 2;
	} else if (p_type == SL::TYPE_MAT3) {
		rows = columns = 3;
	} else if (p_type == SL::TYPE_MAT4) {
		rows = columns = 4;
	}
	// Cells are packed tightly while matrix columns in the block start 16 bytes apart. For a mat3,
	// cell 3 is column 1, row 0 and goes to byte (1 * 4 + 0) * 4 = 16, not 12.
	const int stride = columns > 1 ? 4 : rows; // cells between column starts in the block
	const bool boolean = _is_bool(p_type);
	for (int c = 0; c < columns; c++) {
		for (int r = 0; r < rows; r++) {
			const int cell = c * rows + r;
			// A list shorter than the type leaves the rest zero.
			if (cell >= p_cells.size()) {
				return;
			}
			uint32_t word;
			if (boolean) {
				// Read through the boolean member and widened, since the other bytes of the cell
				// need not be zero.
				word = p_cells[cell].boolean ? 1 : 0;
			} else {
				// Int, uint and float cells are all 32 bits wide, so the raw bits are copied
				// without conversion.
				memcpy(&word, &p_cells[cell], 4);
			}
			memcpy(p_dst + (c * stride + r) * 4, &word, 4);
		}
	}
}
