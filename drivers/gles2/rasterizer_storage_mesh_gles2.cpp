// Meshes and their surfaces in GL 2.1 buffers: the layout table the draw
// loop binds, CPU copies of the arrays, and the boxes posed by skeletons.

#include "drivers/gles2/rasterizer_storage_gles2.h"

#include "drivers/gles_common/mesh_surface_steps.h"

#include <cstring>

namespace {
// Surfaces whose vertex data is rewritten often.
const uint32_t GLES2_ARRAY_FLAG_DYNAMIC = 1u << 20;

struct Gles2AttribForm {
	GLint size;
	GLenum type;
	GLboolean normalized;
	int bytes;
};
struct Gles2AttribRow {
	Gles2AttribForm plain;
	Gles2AttribForm compressed;
	uint32_t compress_bit; // the bit that selects the compressed form
	int converted_halves; // halves turned into floats when half floats are refused (3D positions: see below)
};
// Arrays 0 to 7; the index entry has rules of its own.
const Gles2AttribRow GLES2_ATTRIB_ROWS[RedoruRezize::ARRAY_INDEX] = {
	{ { 3, GL_FLOAT, GL_FALSE, 12 }, { 4, GL_HALF_FLOAT, GL_FALSE, 8 }, RedoruRezize::ARRAY_COMPRESS_VERTEX, 3 },
	{ { 3, GL_FLOAT, GL_FALSE, 12 }, { 3, GL_BYTE, GL_TRUE, 4 }, RedoruRezize::ARRAY_COMPRESS_NORMAL, 0 },
	{ { 4, GL_FLOAT, GL_FALSE, 16 }, { 4, GL_BYTE, GL_TRUE, 4 }, RedoruRezize::ARRAY_COMPRESS_TANGENT, 0 },
	{ { 4, GL_FLOAT, GL_FALSE, 16 }, { 4, GL_UNSIGNED_BYTE, GL_TRUE, 4 }, RedoruRezize::ARRAY_COMPRESS_COLOR, 0 },
	{ { 2, GL_FLOAT, GL_FALSE, 8 }, { 2, GL_HALF_FLOAT, GL_FALSE, 4 }, RedoruRezize::ARRAY_COMPRESS_TEX_UV, 2 },
	{ { 2, GL_FLOAT, GL_FALSE, 8 }, { 2, GL_HALF_FLOAT, GL_FALSE, 4 }, RedoruRezize::ARRAY_COMPRESS_TEX_UV2, 2 },
	{ { 4, GL_UNSIGNED_BYTE, GL_FALSE, 4 }, { 4, GL_UNSIGNED_SHORT, GL_FALSE, 8 }, RedoruRezize::ARRAY_FLAG_USE_16_BIT_BONES, 0 },
	{ { 4, GL_FLOAT, GL_FALSE, 16 }, { 4, GL_UNSIGNED_SHORT, GL_TRUE, 8 }, RedoruRezize::ARRAY_COMPRESS_WEIGHTS, 0 },
};

// One array's form in a format; 2D positions have two components.
Gles2AttribForm gles2_attrib_form(uint32_t p_format, int p_array) {
	const Gles2AttribRow &row = GLES2_ATTRIB_ROWS[p_array];
	Gles2AttribForm form = (p_format & row.compress_bit) ? row.compressed : row.plain;
	if (p_array == RedoruRezize::ARRAY_VERTEX && (p_format & RedoruRezize::ARRAY_FLAG_USE_2D_VERTICES)) {
		form.bytes = form.bytes / form.size * 2;
		form.size = 2;
	}
	return form;
}

// Fills the attribute table of a format; returns the vertex stride and
// whether any attribute is in half floats.
int gles2_make_layout(uint32_t p_format, int p_vertex_count, RasterizerStorageGLES2::Surface::Attribute *r_attributes, bool &r_uses_half) {
	r_uses_half = false;
	const int stride = MeshSurfaceSteps::place_attributes(p_format, r_attributes, [&](int p_index, RasterizerStorageGLES2::Surface::Attribute &r_attribute, int &r_stride) {
		const Gles2AttribForm form = gles2_attrib_form(p_format, p_index);
		MeshSurfaceSteps::place_attribute(r_attribute, form, p_index == RedoruRezize::ARRAY_BONES, r_stride);
		r_uses_half = r_uses_half || form.type == GL_HALF_FLOAT;
	});
	for (int i = 0; i < RedoruRezize::ARRAY_INDEX; i++) {
		if (r_attributes[i].enabled) {
			r_attributes[i].stride = stride;
		}
	}
	MeshSurfaceSteps::set_index_attribute(r_attributes[RedoruRezize::ARRAY_INDEX], p_format, p_vertex_count);
	return stride;
}

// IEEE 754 half to single precision, exactly.
uint32_t gles2_half_to_float_bits(uint16_t p_half) {
	const uint32_t sign = uint32_t(p_half & 0x8000u) << 16;
	uint32_t exponent = (p_half >> 10) & 0x1Fu;
	uint32_t mantissa = p_half & 0x3FFu;
	if (exponent == 0) {
		if (mantissa == 0) {
			return sign;
		}
		// Subnormal: normalise.
		exponent = 113;
		while (!(mantissa & 0x400u)) {
			mantissa <<= 1;
			exponent--;
		}
		mantissa &= 0x3FFu;
		return sign | (exponent << 23) | (mantissa << 13);
	}
	if (exponent == 31) {
		return sign | 0x7F800000u | (mantissa << 13);
	}
	return sign | ((exponent + 112) << 23) | (mantissa << 13);
}

// The array with its half-float positions and UVs as floats; r_format
// loses those compression bits.
PoolVector<uint8_t> gles2_unpack_halves(const PoolVector<uint8_t> &p_array, uint32_t p_format, int p_vertex_count, uint32_t &r_format) {
	int src_bytes[RedoruRezize::ARRAY_INDEX] = {};
	int dst_bytes[RedoruRezize::ARRAY_INDEX] = {};
	int halves[RedoruRezize::ARRAY_INDEX] = {};
	int dst_stride = 0;
	r_format = p_format;
	for (int i = 0; i < RedoruRezize::ARRAY_INDEX; i++) {
		if (!(p_format & (1u << i))) {
			continue;
		}
		const Gles2AttribForm form = gles2_attrib_form(p_format, i);
		src_bytes[i] = dst_bytes[i] = form.bytes;
		if (form.type == GL_HALF_FLOAT) {
			// A 3D position's fourth half (its w) is dropped.
			halves[i] = i == RedoruRezize::ARRAY_VERTEX ? form.size == 2 ? 2 : 3 : 2;
			dst_bytes[i] = halves[i] * 4;
			r_format &= ~GLES2_ATTRIB_ROWS[i].compress_bit;
		}
		dst_stride += dst_bytes[i];
	}
	PoolVector<uint8_t> out;
	out.resize(dst_stride * p_vertex_count);
	PoolVector<uint8_t>::Read r = p_array.read();
	PoolVector<uint8_t>::Write w = out.write();
	const uint8_t *src = r.ptr();
	uint8_t *dst = w.ptr();
	for (int v = 0; v < p_vertex_count; v++) {
		for (int i = 0; i < RedoruRezize::ARRAY_INDEX; i++) {
			if (!src_bytes[i]) {
				continue;
			}
			if (halves[i]) {
				for (int h = 0; h < halves[i]; h++) {
					uint16_t half;
					memcpy(&half, src + h * 2, 2);
					const uint32_t bits = gles2_half_to_float_bits(half);
					memcpy(dst + h * 4, &bits, 4);
				}
			} else {
				memcpy(dst, src, size_t(src_bytes[i]));
			}
			src += src_bytes[i];
			dst += dst_bytes[i];
		}
	}
	return out;
}

GLuint gles2_make_buffer(GLenum p_target, const PoolVector<uint8_t> &p_data, int p_size, GLenum p_usage) {
	const GLFunctions &gl = GLLoader::gl;
	GLuint buffer = 0;
	gl.GenBuffers(1, &buffer);
	gl.BindBuffer(p_target, buffer);
	PoolVector<uint8_t>::Read r = p_data.read();
	gl.BufferData(p_target, p_size, p_size ? r.ptr() : nullptr, p_usage);
	gl.BindBuffer(p_target, 0);
	return buffer;
}

} // namespace

AABB RasterizerStorageGLES2::_box_under_rows(const float *p_rows, const AABB &p_box) {
	AABB out;
	const Vector3 from = p_box.position;
	const Vector3 to = p_box.position + p_box.size;
	for (int axis = 0; axis < 3; axis++) {
		float lo = p_rows[axis * 4 + 3];
		float hi = lo;
		for (int k = 0; k < 3; k++) {
			const float a = p_rows[axis * 4 + k] * from[k];
			const float b = p_rows[axis * 4 + k] * to[k];
			lo += MIN(a, b);
			hi += MAX(a, b);
		}
		out.position[axis] = lo;
		out.size[axis] = hi - lo;
	}
	return out;
}

void RasterizerStorageGLES2::_transform_rows(const float *p_floats, bool p_3d, float r_rows[12]) {
	if (p_3d) {
		memcpy(r_rows, p_floats, 12 * sizeof(float));
		return;
	}
	const float rows[12] = { p_floats[0], p_floats[1], 0, p_floats[3], p_floats[4], p_floats[5], 0, p_floats[7], 0, 0, 1, 0 };
	memcpy(r_rows, rows, sizeof(rows));
}

// A check of mesh_add_surface, made here: reported as that function's, which
// returns nothing, so without a returned value.
#define QV_SURFACE_CHECK(m_cond)                                                                      \
	if (unlikely(m_cond)) {                                                                           \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"" QV_STR(m_cond) "\" is true."); \
		return false;                                                                                 \
	} else                                                                                            \
		((void)0)

bool RasterizerStorageGLES2::_prepare_surface_arrays(uint32_t p_format, const PoolVector<uint8_t> &p_array, int p_vertex_count, const PoolVector<uint8_t> &p_index_array, int p_index_count, bool p_half_floats, SurfaceArrays &r_out) {
	QV_REPORTS_AS("mesh_add_surface"); // its checks and the arrays' preparation
	QV_SURFACE_CHECK(!(p_format & RedoruRezize::ARRAY_FORMAT_VERTEX));
	const uint32_t bones_weight = RedoruRezize::ARRAY_FORMAT_BONES | RedoruRezize::ARRAY_FORMAT_WEIGHTS;
	QV_SURFACE_CHECK((p_format & bones_weight) && (p_format & bones_weight) != bones_weight);

	bool uses_half = false;
	const int stride = gles2_make_layout(p_format, p_vertex_count, r_out.attributes, uses_half);
	// In 64 bits: a size past the int range wrapped to one the array could
	// match, and draws read vertices past the buffer made for it.
	const int64_t array_size_64 = int64_t(stride) * p_vertex_count;
	ERR_FAIL_COND_V(array_size_64 > INT32_MAX, false);
	const int array_size = int(array_size_64);

	PoolVector<uint8_t> array = p_array;
	if (MeshSurfaceSteps::has_narrow_positions(array.size(), array_size, stride, p_vertex_count)) {
		array = MeshSurfaceSteps::widen_positions(p_array, stride, p_vertex_count);
	}
	QV_SURFACE_CHECK(array.size() != array_size);

	if (uses_half && !p_half_floats) {
		// Once more with floats, as if the caller had sent them.
		uint32_t format = 0;
		const PoolVector<uint8_t> unpacked = gles2_unpack_halves(array, p_format, p_vertex_count, format);
		return _prepare_surface_arrays(format, unpacked, p_vertex_count, p_index_array, p_index_count, p_half_floats, r_out);
	}

	const bool indexed = p_format & RedoruRezize::ARRAY_FORMAT_INDEX;
	// In 64 bits, as the vertex size: a wrapped one let draws read indices
	// past their buffer.
	const int64_t index_array_size_64 = indexed ? int64_t(r_out.attributes[RedoruRezize::ARRAY_INDEX].stride) * p_index_count : 0;
	ERR_FAIL_COND_V(index_array_size_64 > INT32_MAX, false);
	const int index_array_size = int(index_array_size_64);
	// Only the index array's size is checked; its values go to the GL as
	// given. Every reader of the arrays on the CPU (faces, outlines, the
	// data tool, CSG) checks the indices it follows itself.
	QV_SURFACE_CHECK(p_index_array.size() != index_array_size);
	r_out.format = p_format;
	r_out.array = array;
	r_out.array_size = array_size;
	r_out.index_array_size = index_array_size;
	return true;
}

#undef QV_SURFACE_CHECK

void RasterizerStorageGLES2::mesh_add_surface(RID p_mesh, uint32_t p_format, RedoruRezize::PrimitiveType p_primitive, const PoolVector<uint8_t> &p_array, int p_vertex_count, const PoolVector<uint8_t> &p_index_array, int p_index_count, const AABB &p_aabb, const Vector<PoolVector<uint8_t>> &p_blend_shapes, const Vector<AABB> &p_bone_aabbs) {
	Mesh *mesh = mesh_owner.get_or_null(p_mesh);
	ERR_FAIL_COND(!mesh);
	SurfaceArrays prepared;
	if (!_prepare_surface_arrays(p_format, p_array, p_vertex_count, p_index_array, p_index_count, caps.half_float_vertices, prepared)) {
		return;
	}
	const int array_size = prepared.array_size;
	const int index_array_size = prepared.index_array_size;
	const PoolVector<uint8_t> &array = prepared.array;
	const bool indexed = prepared.format & RedoruRezize::ARRAY_FORMAT_INDEX;
	ERR_FAIL_COND(p_blend_shapes.size() != mesh->blend_shape_count);
	for (int i = 0; i < p_blend_shapes.size(); i++) {
		ERR_FAIL_COND(p_blend_shapes[i].size() != array_size);
	}

	Surface *surface = memnew(Surface);
	for (int i = 0; i < RedoruRezize::ARRAY_MAX; i++) {
		surface->attributes[i] = prepared.attributes[i];
	}
	surface->mesh = mesh;
	surface->format = prepared.format;
	surface->primitive = p_primitive;
	surface->array_len = p_vertex_count;
	surface->index_array_len = indexed ? p_index_count : 0;
	surface->aabb = p_aabb;
	surface->array_byte_size = array.size();
	surface->index_array_byte_size = p_index_array.size();
	surface->bone_aabbs = p_bone_aabbs;
	surface->bones_used.resize(p_bone_aabbs.size());
	for (int i = 0; i < p_bone_aabbs.size(); i++) {
		const Vector3 &size = p_bone_aabbs[i].size;
		surface->bones_used.write[i] = !(size.x < 0 || size.y < 0 || size.z < 0);
	}
	surface->vertex_data = array;
	surface->index_data = p_index_array;
	surface->gpu_data_size = surface->array_byte_size + surface->index_array_byte_size;

	surface->vertex_buffer = gles2_make_buffer(GL_ARRAY_BUFFER, array, array_size, (prepared.format & GLES2_ARRAY_FLAG_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
	if (indexed) {
		surface->index_buffer = gles2_make_buffer(GL_ELEMENT_ARRAY_BUFFER, p_index_array, index_array_size, GL_STATIC_DRAW);
	}
	for (int i = 0; i < p_blend_shapes.size(); i++) {
		surface->gpu_data_size += array_size;
		Surface::BlendShape shape;
		shape.vertex_buffer = gles2_make_buffer(GL_ARRAY_BUFFER, p_blend_shapes[i], array_size, GL_STATIC_DRAW);
		surface->blend_shapes.push_back(shape);
	}
	mesh->surfaces.push_back(surface);
	mesh->notify_instances_changed(true, true);
	info.vertex_memory += uint64_t(surface->gpu_data_size);
}

PoolVector<uint8_t> RasterizerStorageGLES2::mesh_surface_get_array(RID p_mesh, int p_surface) const {
	const Mesh *mesh = mesh_owner.get_or_null(p_mesh);
	ERR_FAIL_COND_V(!mesh, PoolVector<uint8_t>());
	ERR_FAIL_INDEX_V(p_surface, mesh->surfaces.size(), PoolVector<uint8_t>());
	return mesh->surfaces[p_surface]->vertex_data;
}

PoolVector<uint8_t> RasterizerStorageGLES2::mesh_surface_get_index_array(RID p_mesh, int p_surface) const {
	const Mesh *mesh = mesh_owner.get_or_null(p_mesh);
	ERR_FAIL_COND_V(!mesh, PoolVector<uint8_t>());
	ERR_FAIL_INDEX_V(p_surface, mesh->surfaces.size(), PoolVector<uint8_t>());
	return mesh->surfaces[p_surface]->index_data;
}

Vector<PoolVector<uint8_t>> RasterizerStorageGLES2::mesh_surface_get_blend_shapes(RID p_mesh, int p_surface) const {
	const Mesh *mesh = mesh_owner.get_or_null(p_mesh);
	ERR_FAIL_COND_V(!mesh, Vector<PoolVector<uint8_t> >());
	ERR_FAIL_INDEX_V(p_surface, mesh->surfaces.size(), Vector<PoolVector<uint8_t> >());
	ERR_PRINT("OpenGL ES 2.0 does not allow retrieving blend shape data");
	return Vector<PoolVector<uint8_t>>();
}

void RasterizerStorageGLES2::mesh_remove_surface(RID p_mesh, int p_surface) {
	Mesh *mesh = mesh_owner.get_or_null(p_mesh);
	ERR_FAIL_COND(!mesh);
	ERR_FAIL_INDEX(p_surface, mesh->surfaces.size());
	Surface *surface = mesh->surfaces[p_surface];
	const GLFunctions &gl = GLLoader::gl;
	gl.DeleteBuffers(1, &surface->vertex_buffer);
	if (surface->index_buffer) {
		gl.DeleteBuffers(1, &surface->index_buffer);
	}
	for (int i = 0; i < surface->blend_shapes.size(); i++) {
		gl.DeleteBuffers(1, &surface->blend_shapes[i].vertex_buffer);
	}
	info.vertex_memory -= uint64_t(surface->gpu_data_size);
	_mesh_surface_erase(mesh, p_surface);
}

AABB RasterizerStorageGLES2::_bone_box(const Skeleton *p_skeleton, int p_bone, const AABB &p_box) {
	float rows[12];
	_transform_rows(p_skeleton->bone_floats.ptr() + p_bone * (p_skeleton->use_2d ? 8 : 12), !p_skeleton->use_2d, rows);
	return _box_under_rows(rows, p_box);
}
