// Meshes and their surfaces in GL buffers, and the instance lists of every
// resource scene instances are built on.

#include "drivers/gles3/rasterizer_storage_gles3.h"

#include "drivers/gles_common/gl_objects.h"
#include "drivers/gles_common/mesh_surface_steps.h"

namespace {
// Surfaces whose vertex data the owner rewrites often (software skinning).
const uint32_t ARRAY_FLAG_DYNAMIC_VERTEX_BUFFER = 0x100000;

// One array index's GL form, plain and with its compression bit.
struct AttribForm {
	GLint size;
	GLenum type;
	bool normalized;
	bool integer;
	// Bytes the attribute takes in the vertex, padding included, so it can exceed size times the
	// type's width: a compressed normal has 3 byte components but takes 4 bytes.
	int bytes;
};
// Rows are looked up by array index, so their order must follow the engine's array numbering. The
// second form is not always the smaller: bone indices grow from 4 to 8 bytes when their bit is
// set.
struct AttribRow {
	AttribForm plain;
	AttribForm compressed;
	uint32_t compress_bit; // 0: the array has no compressed form
};
// Positions (array 0) and indices (array 8) are sized by their own rules.
const AttribRow ATTRIB_ROWS[RedoruRezize::ARRAY_INDEX] = {
	{ { 3, GL_FLOAT, false, false, 12 }, { 4, GL_HALF_FLOAT, false, false, 8 }, RedoruRezize::ARRAY_COMPRESS_VERTEX },
	{ { 3, GL_FLOAT, false, false, 12 }, { 3, GL_BYTE, true, false, 4 }, RedoruRezize::ARRAY_COMPRESS_NORMAL },
	{ { 4, GL_FLOAT, false, false, 16 }, { 4, GL_BYTE, true, false, 4 }, RedoruRezize::ARRAY_COMPRESS_TANGENT },
	{ { 4, GL_FLOAT, false, false, 16 }, { 4, GL_UNSIGNED_BYTE, true, false, 4 }, RedoruRezize::ARRAY_COMPRESS_COLOR },
	{ { 2, GL_FLOAT, false, false, 8 }, { 2, GL_HALF_FLOAT, false, false, 4 }, RedoruRezize::ARRAY_COMPRESS_TEX_UV },
	{ { 2, GL_FLOAT, false, false, 8 }, { 2, GL_HALF_FLOAT, false, false, 4 }, RedoruRezize::ARRAY_COMPRESS_TEX_UV2 },
	{ { 4, GL_UNSIGNED_BYTE, false, true, 4 }, { 4, GL_UNSIGNED_SHORT, false, true, 8 }, RedoruRezize::ARRAY_FLAG_USE_16_BIT_BONES },
	{ { 4, GL_FLOAT, false, false, 16 }, { 4, GL_UNSIGNED_SHORT, true, false, 8 }, RedoruRezize::ARRAY_COMPRESS_WEIGHTS },
};

// Fills the attribute table of a format; returns the vertex stride.
int _make_layout(uint32_t p_format, int p_vertex_count, RasterizerStorageGLES3::Surface::Attrib *r_attribs) {
	// The callback picks the form of one array and adds it to the running stride. The final stride
	// is known only when this call returns.
	const int stride = MeshSurfaceSteps::place_attributes(p_format, r_attribs, [&](int p_index, RasterizerStorageGLES3::Surface::Attrib &r_attrib, int &r_stride) {
		const AttribRow &row = ATTRIB_ROWS[p_index];
		AttribForm form = (p_format & row.compress_bit) ? row.compressed : row.plain;
		if (p_index == RedoruRezize::ARRAY_VERTEX && (p_format & RedoruRezize::ARRAY_FLAG_USE_2D_VERTICES)) {
			// Two components of the same type: 8 bytes as floats, 4 as halves.
			form.bytes = form.bytes / form.size * 2;
			// Changed last, because the line above still divides by the old component count: 12 /
			// 3 * 2 = 8 for floats, 8 / 4 * 2 = 4 for halves.
			form.size = 2;
		}
		MeshSurfaceSteps::place_attribute(r_attrib, form, form.integer, r_stride);
	});
	// The vertex arrays are interleaved in one buffer, so they all share the full stride. It can't
	// be written inside the callback, where later arrays have yet to add their bytes.
	for (int i = 0; i < RedoruRezize::ARRAY_INDEX; i++) {
		r_attribs[i].stride = stride;
	}
	// The index entry lies outside the loop above and keeps its own stride, which mesh_add_surface
	// uses as the byte size of one index.
	MeshSurfaceSteps::set_index_attribute(r_attribs[RedoruRezize::ARRAY_INDEX], p_format, p_vertex_count);
	return stride;
}

// A vertex array over p_buffer with the attributes 0 to 7 (and the index
// buffer when given), left unbound.
GLuint _make_vertex_array(const RasterizerStorageGLES3::Surface::Attrib *p_attribs, GLuint p_buffer, GLuint p_index_buffer) {
	const GLFunctions &gl = GLLoader::gl;
	GLuint vao = 0;
	gl.GenVertexArrays(1, &vao);
	gl.BindVertexArray(vao);
	// Each attribute pointer call records the buffer bound to GL_ARRAY_BUFFER at that moment, so
	// this bind must come before the loop; unbinding it later does not affect the vertex array.
	gl.BindBuffer(GL_ARRAY_BUFFER, p_buffer);
	for (int i = 0; i < RedoruRezize::ARRAY_INDEX; i++) {
		const RasterizerStorageGLES3::Surface::Attrib &a = p_attribs[i];
		if (!a.enabled) {
			continue;
		}
		if (a.integer) {
			gl.VertexAttribIPointer(a.index, a.size, a.type, a.stride, (const void *)uintptr_t(a.offset));
		} else {
			gl.VertexAttribPointer(a.index, a.size, a.type, a.normalized, a.stride, (const void *)uintptr_t(a.offset));
		}
		gl.EnableVertexAttribArray(a.index);
	}
	// The element buffer binding is part of the vertex array's state, so it has to be made while
	// the vertex array is bound.
	if (p_index_buffer) {
		gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, p_index_buffer);
	}
	// The vertex array is released before the element buffer is unbound. In the opposite order the
	// unbind would be recorded in it, and indexed draws would lose their indices.
	gl.BindVertexArray(0);
	gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	return vao;
}

PoolVector<uint8_t> _read_buffer(GLenum p_target, GLuint p_buffer, int p_size) {
	PoolVector<uint8_t> bytes;
	// A surface without indices has nothing to read, so it yields an empty array and no GL call is
	// made.
	if (!p_buffer || p_size <= 0) {
		return bytes;
	}
	const GLFunctions &gl = GLLoader::gl;
	bytes.resize(p_size);
	PoolVector<uint8_t>::Write w = bytes.write();
	gl.BindBuffer(p_target, p_buffer);
	gl.GetBufferSubData(p_target, 0, p_size, w.ptr());
	gl.BindBuffer(p_target, 0);
	return bytes;
}
} // namespace

// ---- meshes ----

void RasterizerStorageGLES3::mesh_add_surface(RID p_mesh, uint32_t p_format, RedoruRezize::PrimitiveType p_primitive, const PoolVector<uint8_t> &p_array, int p_vertex_count, const PoolVector<uint8_t> &p_index_array, int p_index_count, const AABB &p_aabb, const Vector<PoolVector<uint8_t>> &p_blend_shapes, const Vector<AABB> &p_bone_aabbs) {
	// Every check runs before the surface is allocated or a GL object is made, so refused input
	// leaves the mesh as it was and leaks nothing.
	Mesh *mesh = mesh_owner.get_or_null(p_mesh);
	ERR_FAIL_COND(!mesh);
	ERR_FAIL_COND(!(p_format & RedoruRezize::ARRAY_FORMAT_VERTEX));
	const uint32_t bones_weight = RedoruRezize::ARRAY_FORMAT_BONES | RedoruRezize::ARRAY_FORMAT_WEIGHTS;
	// Bones and weights come as a pair: a format with just one of the two bits is refused, one
	// with both or neither passes.
	ERR_FAIL_COND((p_format & bones_weight) && (p_format & bones_weight) != bones_weight);

	Surface::Attrib attribs[RedoruRezize::ARRAY_MAX];
	const int stride = _make_layout(p_format, p_vertex_count, attribs);
	// Sized in 64 bits: a huge count must be refused, not wrapped.
	const int64_t array_size_64 = int64_t(stride) * p_vertex_count;
	// For example, a stride of 32 with 100,000,000 vertices needs 3,200,000,000 bytes, above the
	// limit of 2,147,483,647, and is refused here before the narrowing cast.
	ERR_FAIL_COND(array_size_64 > INT32_MAX);
	const int array_size = int(array_size_64);

	PoolVector<uint8_t> array = p_array;
	if (MeshSurfaceSteps::has_narrow_positions(array.size(), array_size, stride, p_vertex_count)) {
		// The older layout had three half-float positions.
		array = MeshSurfaceSteps::widen_positions(p_array, stride, p_vertex_count);
	}
	// Tested after the widening, so data of either layout must end at exactly stride times vertex
	// count; the upload below reads that many bytes from it.
	ERR_FAIL_COND(array.size() != array_size);

	const bool indexed = p_format & RedoruRezize::ARRAY_FORMAT_INDEX;
	const int64_t index_array_size_64 = indexed ? int64_t(attribs[RedoruRezize::ARRAY_INDEX].stride) * p_index_count : 0;
	ERR_FAIL_COND(index_array_size_64 > INT32_MAX);
	const int index_array_size = int(index_array_size_64);
	// Without the index bit the expected size is 0, so index data passed with such a format is
	// refused. With a stride of 2 and 6 indices it must be exactly 12 bytes.
	ERR_FAIL_COND(p_index_array.size() != index_array_size);
	ERR_FAIL_COND(p_blend_shapes.size() != mesh->blend_shape_count);
	for (int i = 0; i < p_blend_shapes.size(); i++) {
		// Blend shapes are drawn through the same attribute table as the base vertices, so each
		// must have the same byte size.
		ERR_FAIL_COND(p_blend_shapes[i].size() != array_size);
	}
	Surface *surface = memnew(Surface);
	for (int i = 0; i < RedoruRezize::ARRAY_MAX; i++) {
		surface->attribs[i] = attribs[i];
	}
	surface->mesh = mesh;
	surface->format = p_format;
	surface->bone_aabbs = p_bone_aabbs;
	surface->bones_used.resize(uint32_t(p_bone_aabbs.size()));
	for (int i = 0; i < p_bone_aabbs.size(); i++) {
		const Vector3 &s = p_bone_aabbs[i].size;
		// A negative size on any axis marks a bone that no vertex uses. A box of size (0, 0, 0)
		// still counts as used, as a bone may move a single point.
		surface->bones_used[i] = !(s.x < 0 || s.y < 0 || s.z < 0);
	}
	surface->aabb = p_aabb;
	surface->array_len = p_vertex_count;
	// An index count without the index bit would draw from no index buffer.
	surface->index_array_len = indexed ? p_index_count : 0;
	surface->array_byte_size = array_size;
	surface->index_array_byte_size = index_array_size;
	surface->primitive = p_primitive;
	// Running total for the memory counter; each blend shape adds another array_size below. With
	// 32,000 vertex bytes, 6,000 index bytes and two shapes it ends at 32,000 + 6,000 + 64,000 =
	// 102,000.
	surface->total_data_size = array_size + index_array_size;

	{
		PoolVector<uint8_t>::Read r = array.read();
		surface->vertex_buffer = gl_make_buffer(GL_ARRAY_BUFFER, array_size, r.ptr(), (p_format & ARRAY_FLAG_DYNAMIC_VERTEX_BUFFER) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
	}
	if (indexed) {
		PoolVector<uint8_t>::Read r = p_index_array.read();
		surface->index_buffer = gl_make_buffer(GL_ELEMENT_ARRAY_BUFFER, index_array_size, r.ptr(), GL_STATIC_DRAW);
	}
	surface->vertex_array = _make_vertex_array(surface->attribs, surface->vertex_buffer, surface->index_buffer);
	// A second vertex array over the same buffers: attribute state belongs to the vertex array, so
	// attributes added to this one do not show up in plain draws.
	surface->instancing_vertex_array = _make_vertex_array(surface->attribs, surface->vertex_buffer, surface->index_buffer);
	for (int i = 0; i < p_blend_shapes.size(); i++) {
		surface->total_data_size += array_size;
		Surface::BlendShape shape;
		PoolVector<uint8_t>::Read r = p_blend_shapes[i].read();
		shape.vertex_buffer = gl_make_buffer(GL_ARRAY_BUFFER, array_size, r.ptr(), GL_STATIC_DRAW);
		// Passing 0 leaves this vertex array without an index buffer; it describes only the
		// shape's vertices.
		shape.vertex_array = _make_vertex_array(surface->attribs, shape.vertex_buffer, 0);
		surface->blend_shapes.push_back(shape);
	}
	mesh->surfaces.push_back(surface);
	// Sent once the surface is complete and in the list, so whoever reacts to the notice finds it
	// there.
	mesh->notify_instances_changed(true, true);
	info.vertex_memory += uint64_t(surface->total_data_size);
}

// The index guard names the list as the other surface readers do; it
// compares in 64 bits as the list counts in unsigned 32 bits.
#define QV_GLES3_SURFACE_INDEX_GUARD(m_ret)                                                                                                         \
	if (unlikely(p_surface < 0 || int64_t(p_surface) >= int64_t(mesh->surfaces.size()))) {                                                      \
		_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, p_surface, int64_t(mesh->surfaces.size()), "p_surface", "mesh->surfaces.size()"); \
		return m_ret;                                                                                                                               \
	}

// Declares mesh and surface in the calling function, which must have parameters named p_mesh and
// p_surface. The last line has no semicolon, as the caller writes it.
#define QV_MESH_SURFACE_OR_FAIL(m_ret)                 \
	const Mesh *mesh = mesh_owner.get_or_null(p_mesh); \
	ERR_FAIL_COND_V(!mesh, m_ret);                     \
	QV_GLES3_SURFACE_INDEX_GUARD(m_ret);               \
	const Surface *surface = mesh->surfaces[p_surface]

// Returns the bytes as stored: for a surface given in the older layout these are the widened
// positions, so the result can be larger than the array passed in.
PoolVector<uint8_t> RasterizerStorageGLES3::mesh_surface_get_array(RID p_mesh, int p_surface) const {
	QV_MESH_SURFACE_OR_FAIL(PoolVector<uint8_t>());
	return _read_buffer(GL_ARRAY_BUFFER, surface->vertex_buffer, surface->array_byte_size);
}

PoolVector<uint8_t> RasterizerStorageGLES3::mesh_surface_get_index_array(RID p_mesh, int p_surface) const {
	QV_MESH_SURFACE_OR_FAIL(PoolVector<uint8_t>());
	return _read_buffer(GL_ELEMENT_ARRAY_BUFFER, surface->index_buffer, surface->index_array_byte_size);
}

// The result keeps the order in which the shapes were added, and is empty for a mesh without blend
// shapes.
Vector<PoolVector<uint8_t>> RasterizerStorageGLES3::mesh_surface_get_blend_shapes(RID p_mesh, int p_surface) const {
	QV_MESH_SURFACE_OR_FAIL(Vector<PoolVector<uint8_t> >());
	Vector<PoolVector<uint8_t>> shapes;
	for (uint32_t i = 0; i < surface->blend_shapes.size(); i++) {
		shapes.push_back(_read_buffer(GL_ELEMENT_ARRAY_BUFFER, surface->blend_shapes[i].vertex_buffer, surface->array_byte_size));
	}
	return shapes;
}

#undef QV_MESH_SURFACE_OR_FAIL

void RasterizerStorageGLES3::mesh_remove_surface(RID p_mesh, int p_surface) {
	Mesh *mesh = mesh_owner.get_or_null(p_mesh);
	ERR_FAIL_COND(!mesh);
	// The empty argument turns the macro's return into a plain one, as this method returns
	// nothing.
	QV_GLES3_SURFACE_INDEX_GUARD();
#undef QV_GLES3_SURFACE_INDEX_GUARD
	const GLFunctions &gl = GLLoader::gl;
	Surface *surface = mesh->surfaces[p_surface];
	gl.DeleteBuffers(1, &surface->vertex_buffer);
	if (surface->index_buffer) {
		gl.DeleteBuffers(1, &surface->index_buffer);
	}
	gl.DeleteVertexArrays(1, &surface->vertex_array);
	gl.DeleteVertexArrays(1, &surface->instancing_vertex_array);
	for (uint32_t i = 0; i < surface->blend_shapes.size(); i++) {
		gl.DeleteBuffers(1, &surface->blend_shapes[i].vertex_buffer);
		gl.DeleteVertexArrays(1, &surface->blend_shapes[i].vertex_array);
	}
	// Takes back exactly what mesh_add_surface counted, blend shapes included. The total is read
	// before the surface is handed to the erase, and surface is not touched after that.
	info.vertex_memory -= uint64_t(surface->total_data_size);
	_mesh_surface_erase(mesh, p_surface);
}

AABB RasterizerStorageGLES3::_bone_box(const Skeleton *p_skeleton, int p_bone, const AABB &p_box) {
	// Transforming a box gives the axis-aligned box around the result, so it can grow: a unit cube
	// turned 45 degrees about one axis becomes about 1.41 wide on the other two.
	return _skeleton_bone_transform(p_skeleton, p_bone).xform(p_box);
}

void RasterizerStorageGLES3::Surface::material_changed_notify() {
	mesh->notify_instances_changed(false, true);
	// Instances can also reach this mesh through a multimesh, which has its own instance list;
	// without this loop they would miss the material change.
	for (SelfList<MultiMesh> *e = mesh->multimeshes.first(); e; e = e->next()) {
		e->self()->notify_instances_changed(false, true);
	}
}

void RasterizerStorageGLES3::update_dirty_resources() {
	// Multimeshes and skeletons first; shaders are compiled before the
	// materials that use them are packed, and both before particles
	// process with their materials.
	update_dirty_multimeshes();
	// The active texture unit is global GL state, so it is set to a known one before the steps
	// that follow bind textures.
	GLLoader::gl.ActiveTexture(GL_TEXTURE0);
	update_dirty_skeletons();
	update_dirty_shaders_and_materials();
	update_particles();
}

bool RasterizerStorageGLES3::_free_geometry(RID p_rid) {
	// The calls are tried in order and the first that returns true ends the search; false means
	// that none of the three took the RID.
	return _free_mesh(p_rid) || _free_multimesh(p_rid) || _free_skeleton(p_rid);
}
