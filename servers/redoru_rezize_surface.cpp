// The packed surface array format: offsets and stride of a format word,
// packing surface arrays into the interleaved vertex buffer and the index
// buffer, and reading them back.

#include "servers/redoru_rezize.h"

#include <cstring>

namespace {

// Float to IEEE half: the mantissa is cut, not rounded; below 2^-14 gives
// zero (without its sign), 65536 and up gives infinity, NaN stays NaN.
uint16_t make_half(float p_value) {
	uint32_t bits;
	memcpy(&bits, &p_value, 4);
	// The sign moves from bit 31 to bit 15, its place in a half, and is merged into each result
	// except the zero returned for small values.
	const uint32_t sign = (bits >> 16) & 0x8000;
	const uint32_t exponent = bits & 0x7F800000;
	const uint32_t mantissa = bits & 0x7FFFFF;
	// 0x47800000 is the exponent field of 65536, the first power of two past the half range, so
	// infinities and NaNs of the float also come this way.
	if (exponent >= 0x47800000) {
		const bool nan = exponent == 0x7F800000 && mantissa != 0;
		// A NaN gets all ten mantissa bits instead of its own shifted ones. A payload held only in
		// the low 13 bits would otherwise be cut to nothing and read back as infinity.
		return uint16_t(sign | 0x7C00 | (nan ? 0x3FF : 0));
	}
	// 0x38000000 is the exponent field of 2^-15. One step up, 2^-14, gives (0x38800000 -
	// 0x38000000) >> 13 = 0x400, the smallest normal half, so no subnormal half is ever produced
	// here.
	if (exponent <= 0x38000000) {
		return 0;
	}
	// The subtraction moves the exponent bias from 127 to 15 while the field is still in place.
	// For 1.5 the exponent part is 0x07800000 >> 13 = 0x3C00 and the mantissa part 0x400000 >> 13
	// = 0x200, together 0x3E00.
	return uint16_t(sign | ((exponent - 0x38000000) >> 13) | (mantissa >> 13));
}

// IEEE half to float, exactly (subnormals, infinities and NaNs included).
float half_to_float(uint16_t p_half) {
	const uint32_t sign = uint32_t(p_half & 0x8000) << 16;
	uint32_t exponent = (p_half >> 10) & 0x1F;
	uint32_t mantissa = p_half & 0x3FF;
	uint32_t bits;
	if (exponent == 0) {
		if (mantissa == 0) {
			bits = sign;
		} else {
			// Subnormal: shift until the leading one is the implicit bit.
			exponent = 127 - 15 + 1;
			// The loop ends because the mantissa is known to be nonzero here. The smallest half,
			// mantissa 1, takes ten shifts and brings the exponent from 113 to 103, which is
			// 2^-24.
			while (!(mantissa & 0x400)) {
				mantissa <<= 1;
				exponent--;
			}
			mantissa &= 0x3FF;
			bits = sign | (exponent << 23) | (mantissa << 13);
		}
	} else if (exponent == 0x1F) {
		// A zero mantissa stays zero, so infinity and NaN remain distinct after widening.
		bits = sign | 0x7F800000 | (mantissa << 13);
	} else {
		// The bias goes from 15 back to 127: 0x3C00 has exponent 15, which becomes 127, the
		// exponent of 1.0.
		bits = sign | ((exponent + 127 - 15) << 23) | (mantissa << 13);
	}
	float value;
	memcpy(&value, &bits, 4);
	return value;
}

// NaN packs to 0, as in the unsigned packers: a stored file's NaN must not
// reach the float-to-integer conversion, which has no value for it.
int8_t pack_snorm8(float p_value) {
	// The scale is 127 on both sides of zero, so 1 gives 127 and -1 gives -127. Only an input
	// below -1 can reach -128, and the cast cuts toward zero: 0.5 is 63.5 and is stored as 63.
	const float v = p_value * 127.0f;
	if (v != v) {
		return 0;
	}
	if (v < -128.0f) {
		return -128;
	}
	if (v > 127.0f) {
		return 127;
	}
	return int8_t(v);
}

uint8_t pack_unorm8(float p_value) {
	const double v = double(p_value) * 255.0;
	// Written as a negated comparison so that NaN, which fails every comparison, takes the zero
	// branch together with the negative values.
	if (!(v >= 0.0)) {
		return 0;
	}
	if (v > 255.0) {
		return 255;
	}
	// The fraction is dropped, not rounded: 0.5 scales to 127.5 and is stored as 127.
	return uint8_t(int64_t(v));
}

uint16_t pack_unorm16(float p_value) {
	const float v = p_value * 65535.0f;
	// The same negated test as in pack_unorm8 sends NaN and negatives to 0. 65535 is exact in a
	// float, so an input of 1 reaches the full value.
	if (!(v >= 0.0f)) {
		return 0;
	}
	if (v > 65535.0f) {
		return 65535;
	}
	return uint16_t(v);
}

// Size of one element of array slot p_slot (0..7) under p_format.
uint32_t element_size(int p_slot, uint32_t p_format) {
	// The compression bit of a slot lies ARRAY_COMPRESS_BASE bits above the bit that says the slot
	// is present. The sizes below must equal what _surface_set_data writes and
	// _get_array_from_surface reads, or neighbouring slots overlap.
	const bool compressed = p_format & (1u << (p_slot + RedoruRezize::ARRAY_COMPRESS_BASE));
	switch (p_slot) {
		case RedoruRezize::ARRAY_VERTEX:
			if (p_format & RedoruRezize::ARRAY_FLAG_USE_2D_VERTICES) {
				return compressed ? 4 : 8;
			}
			// A compressed 3D position takes 8 bytes, not 6: three halves are followed by a fourth
			// that fills the element.
			return compressed ? 8 : 12;
		case RedoruRezize::ARRAY_NORMAL:
			return compressed ? 4 : 12;
		case RedoruRezize::ARRAY_TANGENT:
			return compressed ? 4 : 16;
		case RedoruRezize::ARRAY_COLOR:
			return compressed ? 4 : 16;
		case RedoruRezize::ARRAY_TEX_UV:
		case RedoruRezize::ARRAY_TEX_UV2:
			return compressed ? 4 : 8;
		case RedoruRezize::ARRAY_BONES:
			// The compression bit has no effect on bones. Their width depends on the 16 bit flag
			// alone: four indices of two bytes or four of one.
			return (p_format & RedoruRezize::ARRAY_FLAG_USE_16_BIT_BONES) ? 8 : 4;
		case RedoruRezize::ARRAY_WEIGHTS:
			return compressed ? 8 : 16;
	}
	return 0;
}

// The bytes of a vertex buffer, bounded: a write past the end is dropped.
struct ByteWriter {
	// Borrowed from a pool write access, which must stay open for as long as the writer is used.
	uint8_t *data;
	uint32_t size;
	void put(uint32_t p_offset, const void *p_src, uint32_t p_len) {
		// The sum is made in 64 bits because a 32-bit one could wrap: offset 0xFFFFFFFE plus 4
		// would become 2 and pass the test. A write that does not fit whole is dropped whole,
		// without a report.
		if (uint64_t(p_offset) + p_len <= size) {
			memcpy(data + p_offset, p_src, p_len);
		}
	}
};

// The number of bytes written is the size of T, so callers name T outright. Left to deduction, an
// expression promoted to int would write four bytes over its neighbours.
template <class T>
void put_value(ByteWriter &w, uint32_t p_offset, T p_value) {
	w.put(p_offset, &p_value, sizeof(T));
}

// Unlike ByteWriter this does no bounds check. _get_array_from_surface compares the buffer sizes
// with the format and counts before the first read, and the reads rely on that.
template <class T>
T get_value(const uint8_t *p_data, uint32_t p_offset) {
	T value;
	memcpy(&value, p_data + p_offset, sizeof(T));
	return value;
}

// One 2D column of the vertex data (2D positions, UVs): two halves per
// vertex when compressed, two floats when not.
PoolVector<Vector2> read_vector2_column(const uint8_t *p_data, uint32_t p_base, uint32_t p_stride, int p_len, bool p_half) {
	PoolVector<Vector2> arr;
	arr.resize(p_len);
	PoolVector<Vector2>::Write w = arr.write();
	for (int j = 0; j < p_len; j++) {
		// p_base is the column's offset inside one vertex. With a base of 12 and a stride of 20,
		// vertex 2 is read at 12 + 2 * 20 = 52.
		const uint32_t at = p_base + j * p_stride;
		if (p_half) {
			w[j] = Vector2(half_to_float(get_value<uint16_t>(p_data, at)), half_to_float(get_value<uint16_t>(p_data, at + 2)));
		} else {
			w[j] = Vector2(get_value<float>(p_data, at), get_value<float>(p_data, at + 4));
		}
	}
	return arr;
}

// The offsets of a format's slots and its stride. An index slot without
// indices is reported under the name of the operation laying the surface
// out (p_function), as each of them is its own report.
uint32_t layout_surface(uint32_t p_format, int p_vertex_len, int p_index_len, uint32_t *r_offsets, const char *p_function) {
	uint32_t total = 0;
	for (int i = 0; i < RedoruRezize::ARRAY_MAX; i++) {
		r_offsets[i] = 0;
		// An absent slot keeps offset 0, which is also the offset of the first present slot, so a
		// reader has to test the format bit before using the offset.
		if (!(p_format & (1u << i))) {
			continue;
		}
		if (i < RedoruRezize::ARRAY_INDEX) {
			// The slots of one vertex follow each other without gaps. Present slots of 12, 12 and
			// 8 bytes get the offsets 0, 12 and 24, and the stride is 32.
			r_offsets[i] = total;
			total += element_size(i, p_format);
			continue;
		}
		// Only the report and the index slot's value differ in this case. The stride is complete
		// by now and is still returned, so the caller has to refuse the missing indices itself.
		if (p_index_len <= 0) {
			_err_print_error(p_function, __FILE__, __LINE__, "index_array_len==NO_INDEX_ARRAY");
			r_offsets[i] = total;
			break;
		}
		// Indices live in a buffer of their own, so this entry holds the bytes per index and not
		// an offset, and adds nothing to the stride. 65535 vertices give 2, 65536 give 4.
		r_offsets[i] = p_vertex_len > 65535 ? 4 : 2;
	}
	return total;
}

} // namespace

// r_offsets must have room for ARRAY_MAX entries, as each slot's entry is set whether the format
// has it or not. The return value is the stride in bytes.
uint32_t RedoruRezize::mesh_surface_make_offsets_from_format(uint32_t p_format, int p_vertex_len, int p_index_len, uint32_t *r_offsets) const {
	return layout_surface(p_format, p_vertex_len, p_index_len, r_offsets, FUNCTION_STR);
}

// For ARRAY_INDEX the result is the width of one index in bytes, not a position in the vertex
// data. An absent slot gives 0.
uint32_t RedoruRezize::mesh_surface_get_format_offset(uint32_t p_format, int p_vertex_len, int p_index_len, int p_array_index) const {
	// An index outside the slots is reported instead of read past the offsets.
	ERR_FAIL_INDEX_V(p_array_index, ARRAY_MAX, 0);
	uint32_t offsets[ARRAY_MAX];
	mesh_surface_make_offsets_from_format(p_format, p_vertex_len, p_index_len, offsets);
	return offsets[p_array_index];
}

uint32_t RedoruRezize::mesh_surface_get_format_stride(uint32_t p_format, int p_vertex_len, int p_index_len) const {
	// The offsets are needed only as scratch space for the layout; the stride is its return value.
	uint32_t offsets[ARRAY_MAX];
	return mesh_surface_make_offsets_from_format(p_format, p_vertex_len, p_index_len, offsets);
}

// Writes into buffers the caller has already sized, with offsets and a stride that must come from
// the same format. An error can return after some slots are written, so the buffers are of use
// only when the result is OK. r_bone_aabb carries over between calls: the base surface fills it
// and the blend shapes widen it.
Error RedoruRezize::_surface_set_data(Array p_arrays, uint32_t p_format, uint32_t *p_offsets, uint32_t p_stride, PoolVector<uint8_t> &r_vertex_array, int p_vertex_array_len, PoolVector<uint8_t> &r_index_array, int p_index_array_len, AABB &r_aabb, Vector<AABB> &r_bone_aabb) {
	PoolVector<uint8_t>::Write vw = r_vertex_array.write();
	ByteWriter vertex_out = { vw.ptr(), uint32_t(r_vertex_array.size()) };
	// Follows the bone numbers as stored, after masking or clamping, and sets the number of bone
	// boxes after the loop.
	int max_bone = 0;

	for (int ai = 0; ai < ARRAY_MAX; ai++) {
		if (!(p_format & (1u << ai))) {
			continue;
		}
		const bool compressed = p_format & (1u << (ai + ARRAY_COMPRESS_BASE));
		const uint32_t base = p_offsets[ai];

		switch (ai) {
			case ARRAY_VERTEX: {
				if (p_format & ARRAY_FLAG_USE_2D_VERTICES) {
					PoolVector<Vector2> array = p_arrays[ai];
					// The loop below reads p_vertex_array_len entries without further checks, so
					// an array of another length has to be refused first.
					ERR_FAIL_COND_V(array.size() != p_vertex_array_len, ERR_INVALID_PARAMETER);
					PoolVector<Vector2>::Read r = array.read();
					Rect2 box;
					for (int i = 0; i < p_vertex_array_len; i++) {
						const uint32_t at = base + i * p_stride;
						if (compressed) {
							put_value<uint16_t>(vertex_out, at, make_half(r[i].x));
							put_value<uint16_t>(vertex_out, at + 2, make_half(r[i].y));
						} else {
							put_value<float>(vertex_out, at, r[i].x);
							put_value<float>(vertex_out, at + 4, r[i].y);
						}
						if (i == 0) {
							// The first point seeds the box. Growing a default box would pull in
							// the origin, so points near (10, 10) would get a box starting at (0,
							// 0). The epsilon keeps the size of a single point above zero.
							box = Rect2(r[i], Vector2(CMP_EPSILON, CMP_EPSILON));
						} else {
							box.expand_to(r[i]);
						}
					}
					// 2D points get a box lying flat at z 0, with no depth.
					r_aabb = AABB(Vector3(box.position.x, box.position.y, 0), Vector3(box.size.x, box.size.y, 0));
				} else {
					PoolVector<Vector3> array = p_arrays[ai];
					ERR_FAIL_COND_V(array.size() != p_vertex_array_len, ERR_INVALID_PARAMETER);
					PoolVector<Vector3>::Read r = array.read();
					AABB box;
					for (int i = 0; i < p_vertex_array_len; i++) {
						const uint32_t at = base + i * p_stride;
						if (compressed) {
							// 0x3C00 is 1.0 as a half. It fills the element to the 8 bytes that
							// element_size reserves and is skipped on reading.
							const uint16_t h[4] = { make_half(r[i].x), make_half(r[i].y), make_half(r[i].z), 0x3C00 };
							vertex_out.put(at, h, 8);
						} else {
							const float f[3] = { r[i].x, r[i].y, r[i].z };
							vertex_out.put(at, f, 12);
						}
						if (i == 0) {
							box = AABB(r[i], Vector3(CMP_EPSILON, CMP_EPSILON, CMP_EPSILON));
						} else {
							box.expand_to(r[i]);
						}
					}
					r_aabb = box;
				}
			} break;
			case ARRAY_NORMAL: {
				ERR_FAIL_COND_V(p_arrays[ai].get_type() != Variant::POOL_VECTOR3_ARRAY, ERR_INVALID_PARAMETER);
				PoolVector<Vector3> array = p_arrays[ai];
				ERR_FAIL_COND_V(array.size() != p_vertex_array_len, ERR_INVALID_PARAMETER);
				PoolVector<Vector3>::Read r = array.read();
				for (int i = 0; i < p_vertex_array_len; i++) {
					const uint32_t at = base + i * p_stride;
					if (compressed) {
						// The fourth byte only pads the normal to its 4 byte element; reading
						// takes the first three.
						const int8_t b[4] = { pack_snorm8(r[i].x), pack_snorm8(r[i].y), pack_snorm8(r[i].z), 0 };
						vertex_out.put(at, b, 4);
					} else {
						const float f[3] = { r[i].x, r[i].y, r[i].z };
						vertex_out.put(at, f, 12);
					}
				}
			} break;
			case ARRAY_TANGENT: {
				ERR_FAIL_COND_V(p_arrays[ai].get_type() != Variant::POOL_REAL_ARRAY, ERR_INVALID_PARAMETER);
				PoolVector<real_t> array = p_arrays[ai];
				// Tangents come as a flat list of four reals per vertex, so three vertices need
				// twelve values.
				ERR_FAIL_COND_V(array.size() != p_vertex_array_len * 4, ERR_INVALID_PARAMETER);
				PoolVector<real_t>::Read r = array.read();
				for (int i = 0; i < p_vertex_array_len; i++) {
					const uint32_t at = base + i * p_stride;
					if (compressed) {
						const int8_t b[4] = { pack_snorm8(r[i * 4 + 0]), pack_snorm8(r[i * 4 + 1]), pack_snorm8(r[i * 4 + 2]), pack_snorm8(r[i * 4 + 3]) };
						vertex_out.put(at, b, 4);
					} else {
						const float f[4] = { r[i * 4 + 0], r[i * 4 + 1], r[i * 4 + 2], r[i * 4 + 3] };
						vertex_out.put(at, f, 16);
					}
				}
			} break;
			case ARRAY_COLOR: {
				ERR_FAIL_COND_V(p_arrays[ai].get_type() != Variant::POOL_COLOR_ARRAY, ERR_INVALID_PARAMETER);
				PoolVector<Color> array = p_arrays[ai];
				ERR_FAIL_COND_V(array.size() != p_vertex_array_len, ERR_INVALID_PARAMETER);
				PoolVector<Color>::Read r = array.read();
				for (int i = 0; i < p_vertex_array_len; i++) {
					const uint32_t at = base + i * p_stride;
					if (compressed) {
						// Compressed colours are limited to 0 to 1: a channel of 2.0 is stored as
						// 255 and reads back as 1. The uncompressed form keeps it as it is.
						const uint8_t b[4] = { pack_unorm8(r[i].r), pack_unorm8(r[i].g), pack_unorm8(r[i].b), pack_unorm8(r[i].a) };
						vertex_out.put(at, b, 4);
					} else {
						const float f[4] = { r[i].r, r[i].g, r[i].b, r[i].a };
						vertex_out.put(at, f, 16);
					}
				}
			} break;
			case ARRAY_TEX_UV:
			case ARRAY_TEX_UV2: {
				// Vector3 arrays are let through as well, and are turned into Vector2 by the
				// assignment that follows.
				ERR_FAIL_COND_V(p_arrays[ai].get_type() != Variant::POOL_VECTOR3_ARRAY && p_arrays[ai].get_type() != Variant::POOL_VECTOR2_ARRAY, ERR_INVALID_PARAMETER);
				PoolVector<Vector2> array = p_arrays[ai];
				ERR_FAIL_COND_V(array.size() != p_vertex_array_len, ERR_INVALID_PARAMETER);
				PoolVector<Vector2>::Read r = array.read();
				for (int i = 0; i < p_vertex_array_len; i++) {
					const uint32_t at = base + i * p_stride;
					if (compressed) {
						const uint16_t h[2] = { make_half(r[i].x), make_half(r[i].y) };
						vertex_out.put(at, h, 4);
					} else {
						const float f[2] = { r[i].x, r[i].y };
						vertex_out.put(at, f, 8);
					}
				}
			} break;
			case ARRAY_BONES: {
				ERR_FAIL_COND_V(p_arrays[ai].get_type() != Variant::POOL_INT_ARRAY && p_arrays[ai].get_type() != Variant::POOL_REAL_ARRAY, ERR_INVALID_PARAMETER);
				PoolVector<int> array = p_arrays[ai];
				// The loops step by a literal 4, so this check covers their reads only while
				// ARRAY_WEIGHTS_SIZE is 4. The same holds for the weights below.
				ERR_FAIL_COND_V(array.size() != p_vertex_array_len * RedoruRezize::ARRAY_WEIGHTS_SIZE, ERR_INVALID_PARAMETER);
				PoolVector<int>::Read r = array.read();
				const bool wide = p_format & ARRAY_FLAG_USE_16_BIT_BONES;
				for (int i = 0; i < p_vertex_array_len; i++) {
					const uint32_t at = base + i * p_stride;
					for (int j = 0; j < 4; j++) {
						const int value = r[i * 4 + j];
						if (wide) {
							// The wide form keeps the low 16 bits, so 65537 is stored as 1. The
							// narrow form clamps instead: 300 becomes 255 and -1 becomes 0.
							const uint16_t stored = uint16_t(value & 0xFFFF);
							put_value<uint16_t>(vertex_out, at + j * 2, stored);
							max_bone = MAX(max_bone, int(stored));
						} else {
							const uint8_t stored = uint8_t(CLAMP(value, 0, 255));
							put_value<uint8_t>(vertex_out, at + j, stored);
							max_bone = MAX(max_bone, int(stored));
						}
					}
				}
			} break;
			case ARRAY_WEIGHTS: {
				ERR_FAIL_COND_V(p_arrays[ai].get_type() != Variant::POOL_REAL_ARRAY, ERR_INVALID_PARAMETER);
				PoolVector<real_t> array = p_arrays[ai];
				ERR_FAIL_COND_V(array.size() != p_vertex_array_len * RedoruRezize::ARRAY_WEIGHTS_SIZE, ERR_INVALID_PARAMETER);
				PoolVector<real_t>::Read r = array.read();
				for (int i = 0; i < p_vertex_array_len; i++) {
					const uint32_t at = base + i * p_stride;
					for (int j = 0; j < 4; j++) {
						if (compressed) {
							// Weights are stored as unsigned fractions of 65535, so a compressed
							// weight outside 0 to 1 is brought to the nearer end.
							put_value<uint16_t>(vertex_out, at + j * 2, pack_unorm16(r[i * 4 + j]));
						} else {
							put_value<float>(vertex_out, at + j * 4, r[i * 4 + j]);
						}
					}
				}
			} break;
			case ARRAY_INDEX: {
				// Here the missing indices that layout_surface only reports become an error, which
				// stops the surface from being added.
				ERR_FAIL_COND_V(p_index_array_len <= 0, ERR_INVALID_DATA);
				ERR_FAIL_COND_V(p_arrays[ai].get_type() != Variant::POOL_INT_ARRAY, ERR_INVALID_PARAMETER);
				PoolVector<int> indices = p_arrays[ai];
				ERR_FAIL_COND_V(indices.size() == 0, ERR_INVALID_PARAMETER);
				ERR_FAIL_COND_V(indices.size() != p_index_array_len, ERR_INVALID_PARAMETER);
				PoolVector<int>::Read r = indices.read();
				PoolVector<uint8_t>::Write iw = r_index_array.write();
				// The index buffer has its own bounded writer, as its size is independent of the
				// vertex buffer's.
				ByteWriter index_out = { iw.ptr(), uint32_t(r_index_array.size()) };
				for (int i = 0; i < p_index_array_len; i++) {
					// Index values are not compared with the vertices: a stored
					// surface from a file reaches the storage with any, so each
					// reader that follows them on the CPU checks them itself (the
					// triangle mesh, outlines, the surface and mesh data tools,
					// navigation, CSG, soft bodies, the bakers), and GL reads the
					// rest. Below 65536 vertices an index keeps its low 16 bits.
					if (p_vertex_array_len < (1 << 16)) {
						put_value<uint16_t>(index_out, i * 2, uint16_t(r[i]));
					} else {
						put_value<int32_t>(index_out, i * 4, r[i]);
					}
				}
			} break;
		}
	}

	if (p_format & ARRAY_FORMAT_BONES) {
		const int total_bones = max_bone + 1;
		// An empty list means no earlier call has left any boxes. When a blend shape is packed
		// after a base that has them, they are kept and grown instead of started again.
		const bool first = r_bone_aabb.size() == 0;
		r_bone_aabb.resize(total_bones);
		if (first) {
			for (int i = 0; i < total_bones; i++) {
				// A negative size marks a bone no vertex has touched yet. The loop below tests
				// size.x for it, and bones that stay unused leave here with the mark still set.
				r_bone_aabb.write[i].size = Vector3(-1, -1, -1);
			}
		}
		PoolVector<Vector3> vertices = p_arrays[ARRAY_VERTEX];
		PoolVector<int> bones = p_arrays[ARRAY_BONES];
		PoolVector<real_t> weights = p_arrays[ARRAY_WEIGHTS];
		bool any_valid = false;
		// Boxes need positions, bones and weights that agree in length. Without weights, for
		// example, the loop is skipped, and on a first call the list is emptied again below.
		if (vertices.size() && bones.size() == vertices.size() * 4 && weights.size() == bones.size()) {
			PoolVector<Vector3>::Read rv = vertices.read();
			PoolVector<int>::Read rb = bones.read();
			PoolVector<real_t>::Read rw = weights.read();
			AABB *bptr = r_bone_aabb.ptrw();
			for (int i = 0; i < vertices.size(); i++) {
				for (int j = 0; j < 4; j++) {
					const int idx = rb[i * 4 + j];
					// An influence without weight does not move the vertex. Counting it would
					// stretch the box of whichever bone number fills the unused places.
					if (rw[i * 4 + j] == 0) {
						continue;
					}
					// idx is the number given, while total_bones comes from the numbers stored. A
					// weighted bone 300 packed in the narrow form is stored as 255, giving 256
					// boxes, and is refused here.
					ERR_FAIL_INDEX_V(idx, total_bones, ERR_INVALID_DATA);
					AABB &box = bptr[idx];
					if (box.size.x < 0) {
						box = AABB(rv[i], Vector3(CMP_EPSILON, CMP_EPSILON, CMP_EPSILON));
						any_valid = true;
					} else {
						box.expand_to(rv[i]);
					}
				}
			}
		}
		// A list holding nothing but marks is dropped, so an empty list tells the receiver there
		// are no bone boxes. Boxes left by an earlier call stay.
		if (!any_valid && first) {
			r_bone_aabb.resize(0);
		}
	}
	return OK;
}

// Works out the format from the arrays given, lays it out once, packs the base and then each blend
// shape with that layout. The mesh is touched only by the last call, so any failure before it
// leaves the mesh as it was.
void RedoruRezize::mesh_add_surface_from_arrays(RID p_mesh, PrimitiveType p_primitive, const Array &p_arrays, const Array &p_blend_shapes, uint32_t p_compress_format) {
	ERR_FAIL_INDEX(p_primitive, RedoruRezize::PRIMITIVE_MAX);
	ERR_FAIL_COND(p_arrays.size() != RedoruRezize::ARRAY_MAX);

	uint32_t format = 0;
	int array_len = 0;
	int index_array_len = 0;
	for (int i = 0; i < p_arrays.size(); i++) {
		if (p_arrays[i].get_type() == Variant::NIL) {
			continue;
		}
		// Slot i sets bit i, and Nil is the only way to say an array is absent. An empty index
		// array still sets its bit, and with a count of 0 the packing then refuses the whole
		// surface.
		format |= (1u << i);
		if (i == ARRAY_VERTEX) {
			// 2D points are counted where they are: a 3D copy made only to
			// count them is larger than they are, and a copy the allocator
			// refused counted none.
			array_len = p_arrays[i].get_type() == Variant::POOL_VECTOR2_ARRAY ? PoolVector<Vector2>(p_arrays[i]).size() : PoolVector<Vector3>(p_arrays[i]).size();
			ERR_FAIL_COND(array_len == 0);
		} else if (i == ARRAY_INDEX) {
			index_array_len = PoolVector<int>(p_arrays[i]).size();
		}
	}
	ERR_FAIL_COND((format & RedoruRezize::ARRAY_FORMAT_VERTEX) == 0);

	for (int i = 0; i < p_blend_shapes.size(); i++) {
		const Array arrays = p_blend_shapes[i];
		uint32_t bsformat = 0;
		for (int j = 0; j < arrays.size(); j++) {
			if (arrays[j].get_type() != Variant::NIL) {
				bsformat |= (1u << j);
			}
		}
		// The mask keeps the bits below the index slot. A blend shape must hold the same arrays as
		// the base and no indices, since it is packed with the base's offsets and stride.
		ERR_FAIL_COND((bsformat) != (format & (RedoruRezize::ARRAY_FORMAT_INDEX - 1)));
	}

	// The vertex and bone forms are chosen from the data given.
	const Variant::Type vertex_type = p_arrays[ARRAY_VERTEX].get_type();
	// The type of the positions overrides the flag the caller passed. With any other type the flag
	// stays as given.
	if (vertex_type == Variant::POOL_VECTOR2_ARRAY) {
		p_compress_format |= ARRAY_FLAG_USE_2D_VERTICES;
	} else if (vertex_type == Variant::POOL_VECTOR3_ARRAY) {
		p_compress_format &= ~uint32_t(ARRAY_FLAG_USE_2D_VERTICES);
	}
	if (format & ARRAY_FORMAT_BONES) {
		PoolVector<int> bones = p_arrays[ARRAY_BONES];
		int max_bone = 0;
		PoolVector<int>::Read r = bones.read();
		for (int i = 0; i < bones.size(); i++) {
			max_bone = MAX(max_bone, r[i]);
		}
		// 255 is the last bone number that fits a byte, so a highest bone of 256 switches the
		// surface to two bytes per index. This too overrides the caller's flag.
		if (max_bone > 255) {
			p_compress_format |= ARRAY_FLAG_USE_16_BIT_BONES;
		} else {
			p_compress_format &= ~uint32_t(ARRAY_FLAG_USE_16_BIT_BONES);
		}
	}

	// Only the bits from ARRAY_COMPRESS_BASE upward are taken from the caller. The presence bits
	// come from the arrays alone, so the format cannot name an array that was not given.
	const uint32_t final_format = format | (p_compress_format & ~uint32_t((1 << ARRAY_COMPRESS_BASE) - 1));
	uint32_t offsets[ARRAY_MAX];
	const uint32_t stride = layout_surface(final_format, array_len, index_array_len, offsets, FUNCTION_STR);
	// The limit has to match the one in layout_surface, in the packing and in the reading, or the
	// buffer size and the index width would disagree.
	const int index_size = array_len > 65535 ? 4 : 2;

	PoolVector<uint8_t> vertex_array;
	vertex_array.resize(int(stride) * array_len);
	PoolVector<uint8_t> index_array;
	if (format & ARRAY_FORMAT_INDEX) {
		index_array.resize(MAX(index_array_len, 0) * index_size);
	}

	AABB aabb;
	Vector<AABB> bone_aabb;
	Error err = _surface_set_data(p_arrays, final_format, offsets, stride, vertex_array, array_len, index_array, index_array_len, aabb, bone_aabb);
	ERR_FAIL_COND(err);

	Vector<PoolVector<uint8_t>> blend_shape_data;
	for (int i = 0; i < p_blend_shapes.size(); i++) {
		PoolVector<uint8_t> vertex_array_shape;
		vertex_array_shape.resize(int(stride) * array_len);
		PoolVector<uint8_t> no_index;
		AABB laabb;
		// Shapes use the base's indices, so the index bit is cleared and an empty buffer passed.
		// The offsets still hold, as the index slot never adds to the stride. Passing the same
		// bone_aabb makes the bone boxes cover the shapes as well.
		Error err2 = _surface_set_data(p_blend_shapes[i], final_format & ~uint32_t(ARRAY_FORMAT_INDEX), offsets, stride, vertex_array_shape, array_len, no_index, 0, laabb, bone_aabb);
		aabb.merge_with(laabb);
		ERR_FAIL_COND(err2 != OK);
		blend_shape_data.push_back(vertex_array_shape);
	}

	mesh_add_surface(p_mesh, final_format, p_primitive, vertex_array, array_len, index_array, index_array_len, aabb, blend_shape_data, bone_aabb);
}

Array RedoruRezize::_get_array_from_surface(uint32_t p_format, PoolVector<uint8_t> p_vertex_data, int p_vertex_len, PoolVector<uint8_t> p_index_data, int p_index_len) const {
	uint32_t offsets[ARRAY_MAX];
	const uint32_t stride = layout_surface(p_format, p_vertex_len, p_index_len, offsets, FUNCTION_STR);

	Array ret;
	// Sized before the checks, so a refused surface returns ARRAY_MAX Nil entries and not an empty
	// Array.
	ret.resize(RedoruRezize::ARRAY_MAX);
	// Stored buffers come from files and scripts: a buffer shorter than the
	// format and counts need is refused instead of read past its end.
	ERR_FAIL_COND_V(p_vertex_len < 0 || p_index_len < 0, ret);
	// The product is taken in 64 bits: a stride of 32 with 2^27 vertices is 2^32, which in 32 bits
	// would be 0 and let any buffer pass.
	ERR_FAIL_COND_V(uint64_t(p_vertex_data.size()) < uint64_t(stride) * uint64_t(p_vertex_len), ret);
	const int index_size = p_vertex_len > 65535 ? 4 : 2;
	const bool has_index = (p_format & ARRAY_FORMAT_INDEX) && p_index_len > 0;
	ERR_FAIL_COND_V(has_index && uint64_t(p_index_data.size()) < uint64_t(p_index_len) * index_size, ret);

	// rd holds the read access open; r points into it and is valid only while rd lives.
	PoolVector<uint8_t>::Read rd = p_vertex_data.read();
	const uint8_t *r = rd.ptr();

	for (int i = 0; i < RedoruRezize::ARRAY_MAX; i++) {
		if (!(p_format & (1u << i))) {
			continue;
		}
		const bool compressed = p_format & (1u << (i + ARRAY_COMPRESS_BASE));
		const uint32_t base = offsets[i];
		switch (i) {
			case ARRAY_VERTEX: {
				if (p_format & ARRAY_FLAG_USE_2D_VERTICES) {
					ret[i] = read_vector2_column(r, base, stride, p_vertex_len, compressed);
				} else {
					PoolVector<Vector3> arr;
					arr.resize(p_vertex_len);
					PoolVector<Vector3>::Write w = arr.write();
					for (int j = 0; j < p_vertex_len; j++) {
						const uint32_t at = base + j * stride;
						if (compressed) {
							// The halves lie at 0, 2 and 4; the filler at 6 is not read.
							w[j] = Vector3(half_to_float(get_value<uint16_t>(r, at)), half_to_float(get_value<uint16_t>(r, at + 2)), half_to_float(get_value<uint16_t>(r, at + 4)));
						} else {
							w[j] = Vector3(get_value<float>(r, at), get_value<float>(r, at + 4), get_value<float>(r, at + 8));
						}
					}
					w.release();
					ret[i] = arr;
				}
			} break;
			case ARRAY_NORMAL: {
				PoolVector<Vector3> arr;
				arr.resize(p_vertex_len);
				PoolVector<Vector3>::Write w = arr.write();
				for (int j = 0; j < p_vertex_len; j++) {
					const uint32_t at = base + j * stride;
					if (compressed) {
						// 127 times this factor is about 1, which undoes the scale in pack_snorm8.
						// A stored -128 reads back slightly below -1, at about -1.008.
						const float k = 0.007874016f;
						w[j] = Vector3(get_value<int8_t>(r, at) * k, get_value<int8_t>(r, at + 1) * k, get_value<int8_t>(r, at + 2) * k);
					} else {
						w[j] = Vector3(get_value<float>(r, at), get_value<float>(r, at + 4), get_value<float>(r, at + 8));
					}
				}
				w.release();
				ret[i] = arr;
			} break;
			case ARRAY_TANGENT: {
				PoolVector<real_t> arr;
				arr.resize(p_vertex_len * 4);
				PoolVector<real_t>::Write w = arr.write();
				for (int j = 0; j < p_vertex_len; j++) {
					const uint32_t at = base + j * stride;
					for (int k = 0; k < 4; k++) {
						w[j * 4 + k] = compressed ? float(get_value<int8_t>(r, at + k) / 127.0) : get_value<float>(r, at + k * 4);
					}
				}
				w.release();
				ret[i] = arr;
			} break;
			case ARRAY_COLOR: {
				PoolVector<Color> arr;
				arr.resize(p_vertex_len);
				PoolVector<Color>::Write w = arr.write();
				for (int j = 0; j < p_vertex_len; j++) {
					const uint32_t at = base + j * stride;
					float c[4];
					for (int k = 0; k < 4; k++) {
						// 255 reads back as exactly 1. Since packing cuts the fraction, 0.5 was
						// stored as 127 and returns as about 0.498.
						c[k] = compressed ? float(get_value<uint8_t>(r, at + k) / 255.0) : get_value<float>(r, at + k * 4);
					}
					w[j] = Color(c[0], c[1], c[2], c[3]);
				}
				w.release();
				ret[i] = arr;
			} break;
			case ARRAY_TEX_UV:
			case ARRAY_TEX_UV2: {
				ret[i] = read_vector2_column(r, base, stride, p_vertex_len, compressed);
			} break;
			case ARRAY_BONES: {
				PoolVector<int> arr;
				arr.resize(p_vertex_len * 4);
				PoolVector<int>::Write w = arr.write();
				const bool wide = p_format & ARRAY_FLAG_USE_16_BIT_BONES;
				for (int j = 0; j < p_vertex_len; j++) {
					const uint32_t at = base + j * stride;
					for (int k = 0; k < 4; k++) {
						// Both widths come back as plain ints, so the caller cannot tell from the
						// array which form was stored.
						w[j * 4 + k] = wide ? int(get_value<uint16_t>(r, at + k * 2)) : int(get_value<uint8_t>(r, at + k));
					}
				}
				w.release();
				ret[i] = arr;
			} break;
			case ARRAY_WEIGHTS: {
				PoolVector<real_t> arr;
				arr.resize(p_vertex_len * 4);
				PoolVector<real_t>::Write w = arr.write();
				for (int j = 0; j < p_vertex_len; j++) {
					const uint32_t at = base + j * stride;
					for (int k = 0; k < 4; k++) {
						w[j * 4 + k] = compressed ? float(get_value<uint16_t>(r, at + k * 2) / 65535.0) : get_value<float>(r, at + k * 4);
					}
				}
				w.release();
				ret[i] = arr;
			} break;
			case ARRAY_INDEX: {
				if (!has_index) {
					ret[i] = PoolVector<int>(); // in the format, with no index stored
					break;
				}
				PoolVector<uint8_t>::Read ir = p_index_data.read();
				PoolVector<int> arr;
				arr.resize(p_index_len);
				PoolVector<int>::Write w = arr.write();
				for (int j = 0; j < p_index_len; j++) {
					// The narrow form is read unsigned, so index 40000 does not turn negative. The
					// wide form is read as the signed value that was written.
					w[j] = index_size == 2 ? int(get_value<uint16_t>(ir.ptr(), j * 2)) : get_value<int32_t>(ir.ptr(), j * 4);
				}
				w.release();
				ret[i] = arr;
			} break;
		}
	}
	return ret;
}

Array RedoruRezize::mesh_surface_get_arrays(RID p_mesh, int p_surface) const {
	PoolVector<uint8_t> vertex_data = mesh_surface_get_array(p_mesh, p_surface);
	// A surface without vertex data reports an error and gives an empty Array, unlike a refused
	// buffer, which gives an Array of Nil entries.
	ERR_FAIL_COND_V(vertex_data.size() == 0, Array());
	const int vertex_len = mesh_surface_get_array_len(p_mesh, p_surface);
	PoolVector<uint8_t> index_data = mesh_surface_get_index_array(p_mesh, p_surface);
	const int index_len = mesh_surface_get_array_index_len(p_mesh, p_surface);
	const uint32_t format = mesh_surface_get_format(p_mesh, p_surface);
	return _get_array_from_surface(format, vertex_data, vertex_len, index_data, index_len);
}

Array RedoruRezize::mesh_surface_get_blend_shape_arrays(RID p_mesh, int p_surface) const {
	const Vector<PoolVector<uint8_t>> blend_shape_data = mesh_surface_get_blend_shapes(p_mesh, p_surface);
	// Having no blend shapes is an ordinary state, so the empty result comes without an error
	// report.
	if (blend_shape_data.size() == 0) {
		return Array();
	}
	const int vertex_len = mesh_surface_get_array_len(p_mesh, p_surface);
	PoolVector<uint8_t> index_data = mesh_surface_get_index_array(p_mesh, p_surface);
	const int index_len = mesh_surface_get_array_index_len(p_mesh, p_surface);
	const uint32_t format = mesh_surface_get_format(p_mesh, p_surface);
	Array blend_shape_array;
	for (int i = 0; i < blend_shape_data.size(); i++) {
		// The format still has the base's index bit, so each shape of an indexed surface comes
		// back with the base's indices in it. mesh_add_surface_from_arrays refuses shapes that
		// carry indices, so that slot must be set to Nil before they are passed to it again.
		blend_shape_array.push_back(_get_array_from_surface(format, blend_shape_data[i], vertex_len, index_data, index_len));
	}
	return blend_shape_array;
}

