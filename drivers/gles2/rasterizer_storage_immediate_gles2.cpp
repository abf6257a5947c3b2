// Immediate geometry: begin/end runs kept on the CPU with the box of their
// vertices.

#include "drivers/gles2/rasterizer_storage_gles2.h"

// Builds geometry one vertex at a time: immediate_begin opens a chunk, the attribute setters and
// immediate_vertex fill it, and immediate_end closes it. The building flag enforces that order, so
// a vertex or attribute outside a run is refused, and so is a second begin or a clear inside one.
// The current attribute values belong to the storage and are shared by its immediates, while the
// mask in each immediate tells which arrays the open chunk records. Chunks pile up over several
// runs until immediate_clear drops them.
RID RasterizerStorageGLES2::immediate_create() {
	return immediate_owner.make_rid(immediate_owner.create());
}

void RasterizerStorageGLES2::immediate_begin(RID p_immediate, RedoruRezize::PrimitiveType p_primitive, RID p_texture) {
	Immediate *im = immediate_owner.get_or_null(p_immediate);
	ERR_FAIL_COND(!im);
	ERR_FAIL_COND(im->building);
	// The primitive picks the draw call later; an unknown one has none.
	ERR_FAIL_INDEX(int(p_primitive), int(RedoruRezize::PRIMITIVE_MAX));
	Immediate::Chunk chunk;
	chunk.texture = p_texture;
	chunk.primitive = p_primitive;
	im->chunks.push_back(chunk);
	// A run starts with no attributes: a colour set in the run before is not recorded here until
	// immediate_color is called again.
	im->attribute_mask = 0;
	im->building = true;
}

void RasterizerStorageGLES2::immediate_vertex(RID p_immediate, const Vector3 &p_vertex) {
	Immediate *im = immediate_owner.get_or_null(p_immediate);
	ERR_FAIL_COND(!im);
	ERR_FAIL_COND(!im->building);
	// There is a last chunk to take: building is set only after begin has pushed one, and clear is
	// refused until end.
	Immediate::Chunk &c = im->chunks.back()->get();
	// The first vertex of the first chunk replaces the box instead of stretching the one kept from
	// before a clear.
	if (c.vertices.empty() && im->chunks.size() == 1) {
		im->aabb = AABB(p_vertex, Vector3());
	} else {
		for (int axis = 0; axis < 3; axis++) {
			// The far edge must be taken before position moves. With position 0, size 2 and a
			// vertex at -1, max is 2, so position becomes -1 and size 3; taken afterwards, max
			// would be 1 and the size only 2.
			const float max = im->aabb.position[axis] + im->aabb.size[axis];
			im->aabb.position[axis] = MIN(im->aabb.position[axis], p_vertex[axis]);
			im->aabb.size[axis] = MAX(max, p_vertex[axis]) - im->aabb.position[axis];
		}
	}
	const uint32_t mask = im->attribute_mask;
	if (mask & RedoruRezize::ARRAY_FORMAT_NORMAL) {
		c.normals.push_back(current_normal);
	}
	if (mask & RedoruRezize::ARRAY_FORMAT_TANGENT) {
		c.tangents.push_back(current_tangent);
	}
	if (mask & RedoruRezize::ARRAY_FORMAT_COLOR) {
		c.colors.push_back(current_color);
	}
	if (mask & RedoruRezize::ARRAY_FORMAT_TEX_UV) {
		c.uvs.push_back(current_uv);
	}
	if (mask & RedoruRezize::ARRAY_FORMAT_TEX_UV2) {
		c.uv2s.push_back(current_uv2);
	}
	im->attribute_mask |= RedoruRezize::ARRAY_FORMAT_VERTEX;
	c.vertices.push_back(p_vertex);
}

namespace {
// Starts recording an attribute in the current chunk: vertices already
// added take the first value too, so every array the draw loop reads is
// as long as the vertex array.
template <class T>
void gles2_immediate_start_attribute(RasterizerStorageGLES2::Immediate *p_im, uint32_t p_bit, Vector<T> &r_array, const T &p_value) {
	// From here on immediate_vertex adds one entry per vertex, so a later call only changes the
	// current value.
	if (p_im->attribute_mask & p_bit) {
		return;
	}
	const int vertices = p_im->chunks.back()->get().vertices.size();
	// With three vertices and no colours yet, the first colour is pushed three times; the fourth
	// vertex then adds its own, which makes four of each.
	for (int i = r_array.size(); i < vertices; i++) {
		r_array.push_back(p_value);
	}
	p_im->attribute_mask |= p_bit;
}
} // namespace

// The current value is stored before the helper runs, because the helper fills the earlier
// vertices from it.
#define QV_GLES2_IMMEDIATE_SETTER(m_name, m_type, m_current, m_bit, m_array) \
	void RasterizerStorageGLES2::m_name(RID p_immediate, m_type p_value) {    \
		Immediate *im = immediate_owner.get_or_null(p_immediate);             \
		ERR_FAIL_COND(!im);                                                   \
		ERR_FAIL_COND(!im->building);                                         \
		m_current = p_value;                                                  \
		gles2_immediate_start_attribute(im, m_bit, im->chunks.back()->get().m_array, m_current); \
	}
// Each bit must be paired with the array that immediate_vertex appends to under the same bit, or
// the lengths drift apart.
QV_GLES2_IMMEDIATE_SETTER(immediate_normal, const Vector3 &, current_normal, RedoruRezize::ARRAY_FORMAT_NORMAL, normals)
QV_GLES2_IMMEDIATE_SETTER(immediate_tangent, const Plane &, current_tangent, RedoruRezize::ARRAY_FORMAT_TANGENT, tangents)
QV_GLES2_IMMEDIATE_SETTER(immediate_color, const Color &, current_color, RedoruRezize::ARRAY_FORMAT_COLOR, colors)
QV_GLES2_IMMEDIATE_SETTER(immediate_uv, const Vector2 &, current_uv, RedoruRezize::ARRAY_FORMAT_TEX_UV, uvs)
QV_GLES2_IMMEDIATE_SETTER(immediate_uv2, const Vector2 &, current_uv2, RedoruRezize::ARRAY_FORMAT_TEX_UV2, uv2s)
#undef QV_GLES2_IMMEDIATE_SETTER

void RasterizerStorageGLES2::immediate_end(RID p_immediate) {
	Immediate *im = immediate_owner.get_or_null(p_immediate);
	ERR_FAIL_COND(!im);
	ERR_FAIL_COND(!im->building);
	im->building = false;
	// Instances are told once per run, here, and not for each vertex.
	im->notify_instances_changed(true, false);
}

void RasterizerStorageGLES2::immediate_clear(RID p_immediate) {
	Immediate *im = immediate_owner.get_or_null(p_immediate);
	ERR_FAIL_COND(!im);
	ERR_FAIL_COND(im->building);
	im->chunks.clear();
	im->notify_instances_changed(true, false);
}

void RasterizerStorageGLES2::immediate_set_material(RID p_immediate, RID p_material) {
	Immediate *im = immediate_owner.get_or_null(p_immediate);
	ERR_FAIL_COND(!im);
	im->material = p_material;
	// The flags are the reverse of those in end and clear, as the geometry stays the same. The
	// material may be changed in the middle of a run.
	im->notify_instances_changed(false, true);
}

RID RasterizerStorageGLES2::immediate_get_material(RID p_immediate) const {
	const Immediate *im = immediate_owner.get_or_null(p_immediate);
	ERR_FAIL_COND_V(!im, RID());
	return im->material;
}

AABB RasterizerStorageGLES2::immediate_get_aabb(RID p_immediate) const {
	const Immediate *im = immediate_owner.get_or_null(p_immediate);
	ERR_FAIL_COND_V(!im, AABB());
	return im->aabb;
}
