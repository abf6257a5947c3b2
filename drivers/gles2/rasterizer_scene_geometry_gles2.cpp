// Binding and drawing one render-list element: a mesh surface from its
// buffers, a multimesh as one draw per instance with the instance's data
// as constant attributes, an immediate streamed through one buffer; and
// skinning on the CPU where vertex shaders cannot read float textures.

#include "drivers/gles2/rasterizer_scene_gles2.h"
#include "drivers/gles_common/gl_objects.h"

namespace {

typedef RasterizerStorageGLES2 Gles2GeomStorage;

enum {
	GLES2_ATTRIB_INSTANCE_XFORM_0 = 8,
	GLES2_ATTRIB_INSTANCE_COLOR = 11,
	GLES2_ATTRIB_INSTANCE_CUSTOM = 12,
	GLES2_ATTRIB_BONE_ROW_0 = 13,
};

// A surface or an immediate chunk keeps the primitive it was given,
// PRIMITIVE_MAX too: its mode would be read from beyond the table, so it
// draws as triangles.
GLenum gles2_primitive(RedoruRezize::PrimitiveType p_primitive) {
	return gl_primitive_known(p_primitive) ? gl_primitive_modes[p_primitive] : GL_TRIANGLES;
}

// Draws from whatever buffers _setup_geometry left bound; the null pointer is byte offset 0 in the
// bound index buffer. The index width is derived from the vertex count, so the index buffer has to
// be filled by the same rule: 65535 vertices have 65534 as their highest index and use 16 bits,
// 65536 vertices use 32 bits. The vertex counter grows by the number of indices, not by distinct
// vertices.
void gles2_draw_surface(const Gles2GeomStorage::Surface *p_surface, Gles2GeomStorage *p_storage) {
	const GLFunctions &gl = GLLoader::gl;
	const GLenum prim = gles2_primitive(p_surface->primitive);
	if (p_surface->index_array_len > 0) {
		gl.DrawElements(prim, p_surface->index_array_len, p_surface->array_len > 65535 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, nullptr);
		p_storage->info.current_counts.vertices += p_surface->index_array_len;
	} else {
		gl.DrawArrays(prim, 0, p_surface->array_len);
		p_storage->info.current_counts.vertices += p_surface->array_len;
	}
}

// A constant attribute from four floats.
void gles2_attrib4(GLuint p_location, const float *p_v) {
	GLLoader::gl.VertexAttrib4f(p_location, p_v[0], p_v[1], p_v[2], p_v[3]);
}

// Four bytes packed in one float slot, each as 0..1.
void gles2_unpack_bytes(float p_slot, float r_out[4]) {
	uint8_t bytes[4];
	// Copies the bits without converting the number. Bytes 255, 128, 0, 255 in memory order come
	// out as 1, 0.502, 0, 1.
	memcpy(bytes, &p_slot, 4);
	for (int i = 0; i < 4; i++) {
		r_out[i] = bytes[i] / 255.0f;
	}
}

} // namespace

// Sets up the buffers and attributes that _render_geometry draws with, so it has to run first for
// meshes and multimeshes. Locations 0 to 7 belong to the surface, 8 to 12 to instance data and 13
// to 15 to the bone rows. An array left enabled by an earlier draw would override the constants or
// be read with the wrong buffer, which is why unused ones are switched off here.
void RasterizerSceneGLES2::_setup_geometry(RenderList::Element *p_element, RasterizerStorageGLES2::Skeleton *p_skeleton) {
	const GLFunctions &gl = GLLoader::gl;
	const RedoruRezize::InstanceType type = p_element->instance->base_type;
	if (type != RedoruRezize::INSTANCE_MESH && type != RedoruRezize::INSTANCE_MULTIMESH) {
		return; // immediates bind their own buffer as they draw
	}
	Gles2GeomStorage::Surface *surface = static_cast<Gles2GeomStorage::Surface *>(p_element->geometry);
	// Has to come before the attribute loop: each pointer call records the buffer that is bound at
	// that moment.
	gl.BindBuffer(GL_ARRAY_BUFFER, surface->vertex_buffer);
	if (surface->index_array_len > 0) {
		gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, surface->index_buffer);
	}
	for (int i = 0; i < 8; i++) {
		const Gles2GeomStorage::Surface::Attribute &a = surface->attributes[i];
		if (a.enabled) {
			gl.EnableVertexAttribArray(i);
			gl.VertexAttribPointer(a.index, a.size, a.type, a.normalized, a.stride, reinterpret_cast<const void *>(uintptr_t(a.offset)));
		} else {
			// With the array off the shader reads a constant instead. A missing normal becomes +Z
			// and a missing colour becomes opaque white.
			gl.DisableVertexAttribArray(i);
			if (i == RedoruRezize::ARRAY_NORMAL) {
				gl.VertexAttrib4f(i, 0, 0, 1, 1);
			} else if (i == RedoruRezize::ARRAY_COLOR) {
				gl.VertexAttrib4f(i, 1, 1, 1, 1);
			}
		}
	}
	const Gles2GeomStorage::Capabilities &caps = storage->caps;
	if (!p_skeleton) {
		if (caps.skinning_fallback) {
			// An element skinned earlier on the CPU left these three arrays pointing at the
			// skeleton buffer, which has nothing to do with this surface.
			for (int r = 0; r < 3; r++) {
				gl.DisableVertexAttribArray(GLES2_ATTRIB_BONE_ROW_0 + r);
			}
		}
	} else if (!caps.skinning_fallback) {
		// Bone transforms are read from a texture on the last unit: with 8 units that is unit 7.
		// Material textures must stay off it.
		gl.ActiveTexture(GL_TEXTURE0 + caps.max_texture_units - 1);
		gl.BindTexture(GL_TEXTURE_2D, p_skeleton->texture);
	} else if (p_skeleton->use_2d) {
		ERR_PRINT("Condition \"p_skeleton->use_2d\" is true.");
	} else if (surface->attributes[RedoruRezize::ARRAY_BONES].enabled && surface->attributes[RedoruRezize::ARRAY_WEIGHTS].enabled) {
		_skin_on_cpu(surface, p_element->instance->skeleton);
	}
	if (type == RedoruRezize::INSTANCE_MULTIMESH) {
		// _render_geometry passes instance data as constants, and a constant is ignored while its
		// array is enabled.
		for (int i = GLES2_ATTRIB_INSTANCE_XFORM_0; i <= GLES2_ATTRIB_INSTANCE_CUSTOM; i++) {
			gl.DisableVertexAttribArray(i);
		}
		// Runs after the skeleton step on purpose: rows that _skin_on_cpu has just enabled are
		// switched off again for a multimesh.
		for (int r = 0; r < 3; r++) {
			gl.DisableVertexAttribArray(GLES2_ATTRIB_BONE_ROW_0 + r);
		}
	}
}

// Blends up to four bone transforms per vertex into one 3x4 matrix and streams the result as three
// vec4 attributes. Positions are not transformed here. The surface must have both its bone and
// weight attributes enabled, as _setup_geometry checks.
void RasterizerSceneGLES2::_skin_on_cpu(RasterizerStorageGLES2::Surface *p_surface, RID p_skeleton) {
	const GLFunctions &gl = GLLoader::gl;
	const int count = p_surface->array_len;
	// Counted in floats, three rows of four per vertex: 1000 vertices need 12000 floats, or 48000
	// bytes.
	const int needed = count * 12;
	Vector<float> &cpu = storage->defaults.skeleton_cpu_buffer;
	// The scratch array is shared by all skinned surfaces and only grows. Old contents do no harm,
	// as the loop writes all 12 floats of each vertex, skipped ones included.
	if (cpu.size() < needed) {
		cpu.resize(needed);
	}
	const Gles2GeomStorage::Surface::Attribute &bones = p_surface->attributes[RedoruRezize::ARRAY_BONES];
	const Gles2GeomStorage::Surface::Attribute &weights = p_surface->attributes[RedoruRezize::ARRAY_WEIGHTS];
	PoolVector<uint8_t>::Read data = p_surface->vertex_data.read();
	const int data_size = p_surface->vertex_data.size();
	float *out = cpu.ptrw();
	for (int v = 0; v < count; v++) {
		// Byte position in the interleaved data: offset 20 and stride 32 put vertex 2 at 84.
		const int bone_at = int(bones.offset) + v * bones.stride;
		const int weight_at = int(weights.offset) + v * weights.stride;
		// Four influences per vertex give the sizes tested below: bone indices take 4 bytes or 8,
		// weights 16 as floats or 8 as 16-bit fractions.
		const bool byte_bones = bones.type == GL_UNSIGNED_BYTE;
		const bool float_weights = weights.type == GL_FLOAT;
		// A vertex copy shorter than its layout says is skinned as the
		// identity rather than read past its end.
		if (bone_at + (byte_bones ? 4 : 8) > data_size || weight_at + (float_weights ? 16 : 8) > data_size) {
			const float identity[12] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0 };
			memcpy(out + v * 12, identity, sizeof(identity));
			continue;
		}
		Transform sum;
		// A default basis is the identity, which would be added on top of the weighted bones, so
		// the sum has to start from zero.
		sum.basis = Basis(0, 0, 0, 0, 0, 0, 0, 0, 0);
		for (int j = 0; j < 4; j++) {
			int bone;
			float weight;
			if (byte_bones) {
				bone = data[bone_at + j];
			} else {
				uint16_t b16;
				// Copied by bytes because the position need not be aligned for a 16-bit read.
				memcpy(&b16, &data[bone_at + j * 2], 2);
				bone = b16;
			}
			if (float_weights) {
				memcpy(&weight, &data[weight_at + j * 4], 4);
			} else {
				uint16_t w16;
				memcpy(&w16, &data[weight_at + j * 2], 2);
				weight = w16 / 65535.0f;
			}
			const Transform b = storage->skeleton_bone_get_transform(p_skeleton, bone);
			// Plain weighted sum: origins x = 4 and x = 8 with weights 0.75 and 0.25 give 3 + 2 =
			// 5. Weights are used as stored, without being normalised to a total of 1.
			for (int r = 0; r < 3; r++) {
				for (int c = 0; c < 3; c++) {
					sum.basis.elements[r][c] += b.basis.elements[r][c] * weight;
				}
				sum.origin[r] += b.origin[r] * weight;
			}
		}
		for (int r = 0; r < 3; r++) {
			// Each row ends with the translation, so its dot product with (x, y, z, 1) is one
			// transformed coordinate.
			float *row = out + v * 12 + r * 4;
			row[0] = sum.basis.elements[r][0];
			row[1] = sum.basis.elements[r][1];
			row[2] = sum.basis.elements[r][2];
			row[3] = sum.origin[r];
		}
	}
	gl.BindBuffer(GL_ARRAY_BUFFER, storage->defaults.skeleton_buffer);
	// skeleton_buffer_size is in floats, hence the factor 4 in the byte sizes. Handing over a null
	// pointer at the full size gives the buffer fresh storage, so the driver need not wait for
	// earlier draws still reading the old contents.
	if (storage->defaults.skeleton_buffer_size < needed) {
		storage->defaults.skeleton_buffer_size = needed;
		gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(needed) * 4, out, GL_DYNAMIC_DRAW);
	} else {
		gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(storage->defaults.skeleton_buffer_size) * 4, nullptr, GL_DYNAMIC_DRAW);
		gl.BufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(needed) * 4, out);
	}
	gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	gl.BindBuffer(GL_ARRAY_BUFFER, storage->defaults.skeleton_buffer);
	for (int r = 0; r < 3; r++) {
		gl.EnableVertexAttribArray(GLES2_ATTRIB_BONE_ROW_0 + r);
		// One matrix is 48 bytes, with its rows at 0, 16 and 32.
		gl.VertexAttribPointer(GLES2_ATTRIB_BONE_ROW_0 + r, 4, GL_FLOAT, GL_FALSE, 48, reinterpret_cast<const void *>(uintptr_t(r * 16)));
	}
	// The surface's own attributes keep pointing at its vertex buffer; the
	// next draw of this element needs nothing else bound.
	gl.BindBuffer(GL_ARRAY_BUFFER, p_surface->vertex_buffer);
}

// Returns whether anything was submitted: a multimesh without instances to show, or an immediate
// without drawable chunks, gives false.
bool RasterizerSceneGLES2::_render_geometry(RenderList::Element *p_element) {
	const GLFunctions &gl = GLLoader::gl;
	switch (p_element->instance->base_type) {
		case RedoruRezize::INSTANCE_MESH: {
			gles2_draw_surface(static_cast<Gles2GeomStorage::Surface *>(p_element->geometry), storage);
			return true;
		}
		case RedoruRezize::INSTANCE_MULTIMESH: {
			const Gles2GeomStorage::MultiMesh *mm = static_cast<const Gles2GeomStorage::MultiMesh *>(p_element->owner);
			const Gles2GeomStorage::Surface *surface = static_cast<Gles2GeomStorage::Surface *>(p_element->geometry);
			// A visible count of -1 means all: with size 10, a count of 4 draws 4, while -1 wins
			// the MIN and is then replaced by 10.
			int amount = MIN(mm->size, mm->visible_instances);
			if (amount == -1) {
				amount = mm->size;
			}
			const int stride = mm->stride();
			// Keeps the loop inside the stored data: 100 floats at a stride of 16 hold 6 whole
			// instances. A stride of zero draws none.
			amount = MIN(amount, stride > 0 ? mm->data.size() / stride : 0);
			const float *base = mm->data.ptr();
			for (int i = 0; i < amount; i++) {
				const float *p = base + i * stride;
				gles2_attrib4(GLES2_ATTRIB_INSTANCE_XFORM_0, p);
				gles2_attrib4(GLES2_ATTRIB_INSTANCE_XFORM_0 + 1, p + 4);
				if (mm->instance_layout.transform_floats >= 12) {
					gles2_attrib4(GLES2_ATTRIB_INSTANCE_XFORM_0 + 2, p + 8);
				} else {
					// A 2D transform has no depth row of its own.
					gl.VertexAttrib4f(GLES2_ATTRIB_INSTANCE_XFORM_0 + 2, 0, 0, 1, 0);
				}
				const float *after = p + mm->instance_layout.transform_floats;
				if (mm->instance_layout.color_floats == 0) {
					gl.VertexAttrib4f(GLES2_ATTRIB_INSTANCE_COLOR, 1, 1, 1, 1);
				} else if (mm->instance_layout.color_floats == 1) {
					float c[4];
					gles2_unpack_bytes(after[0], c);
					gles2_attrib4(GLES2_ATTRIB_INSTANCE_COLOR, c);
				} else {
					gles2_attrib4(GLES2_ATTRIB_INSTANCE_COLOR, after);
				}
				// Steps over the colour to the custom data: 12 transform floats and a packed
				// colour put it at float 13.
				after += mm->instance_layout.color_floats;
				if (mm->instance_layout.custom_data_floats == 1) {
					float c[4];
					gles2_unpack_bytes(after[0], c);
					gles2_attrib4(GLES2_ATTRIB_INSTANCE_CUSTOM, c);
				} else if (mm->instance_layout.custom_data_floats > 1) {
					gles2_attrib4(GLES2_ATTRIB_INSTANCE_CUSTOM, after);
				}
				gles2_draw_surface(surface, storage);
			}
			return amount > 0;
		}
		case RedoruRezize::INSTANCE_IMMEDIATE:
			return _render_immediate(static_cast<Gles2GeomStorage::Immediate *>(p_element->geometry));
		default:
			return false;
	}
}

// Streams the chunks one at a time through a single shared buffer, each upload starting again at
// offset 0. That works because GL runs commands in order: a chunk is drawn before the next one
// replaces its data.
bool RasterizerSceneGLES2::_render_immediate(RasterizerStorageGLES2::Immediate *p_immediate) {
	const GLFunctions &gl = GLLoader::gl;
	if (p_immediate->building) {
		return false;
	}
	bool drew = false;
	gl.BindBuffer(GL_ARRAY_BUFFER, state.immediate_vertex_buffer);
	bool restore_tex = false;
	for (const List<Gles2GeomStorage::Immediate::Chunk>::Element *ce = p_immediate->chunks.front(); ce; ce = ce->next()) {
		const Gles2GeomStorage::Immediate::Chunk &c = ce->get();
		const int count = c.vertices.size();
		if (count == 0) {
			continue;
		}
		Gles2GeomStorage::Texture *t = storage->texture_owner.get_or_null(c.texture);
		if (t) {
			t = _texture_in_use(t);
		}
		gl_bind_chunk_texture(t != nullptr, t ? t->target : GL_TEXTURE_2D, t ? t->tex_id : 0, state.current_main_tex, restore_tex);
		struct Stream {
			int location;
			int components;
			const float *data;
			int length; // entries
		};
		// Empty arrays get a null pointer, since taking the address of their first entry would
		// index out of range.
		const Stream streams[] = {
			{ RedoruRezize::ARRAY_NORMAL, 3, c.normals.empty() ? nullptr : &c.normals[0].x, c.normals.size() },
			{ RedoruRezize::ARRAY_TANGENT, 4, c.tangents.empty() ? nullptr : &c.tangents[0].normal.x, c.tangents.size() },
			{ RedoruRezize::ARRAY_COLOR, 4, c.colors.empty() ? nullptr : &c.colors[0].r, c.colors.size() },
			{ RedoruRezize::ARRAY_TEX_UV, 2, c.uvs.empty() ? nullptr : &c.uvs[0].x, c.uvs.size() },
			{ RedoruRezize::ARRAY_TEX_UV2, 2, c.uvs2.empty() ? nullptr : &c.uvs2[0].x, c.uvs2.size() },
		};
		// Every array goes into the one buffer; a chunk that does not fit
		// is not drawn rather than overrunning it.
		GLsizeiptr bytes = GLsizeiptr(count) * 12;
		// Sized by the vertex count, not the array's own length, because shorter arrays are spread
		// over all vertices. 100 vertices with normals and UVs need 1200 + 1200 + 800 = 3200
		// bytes.
		for (const Stream &s : streams) {
			if (s.data) {
				bytes += GLsizeiptr(count) * s.components * 4;
			}
		}
		if (bytes > state.immediate_buffer_size) {
			ERR_PRINT(vformat("Immediate geometry of %d bytes does not fit the %d byte immediate buffer.", int(bytes), state.immediate_buffer_size));
			continue;
		}
		storage->info.current_counts.vertices += count;
		// Arrays lie one after another, positions last: in that example normals start at 0, UVs at
		// 1200 and positions at 2000, ending at the 3200 checked above.
		GLintptr offset = 0;
		for (const Stream &s : streams) {
			// An array that started after some vertices is spread over all
			// of them (Chunk::attribute_over_vertices). Left out, its
			// vertices would read the constant value whatever set the
			// attribute last (a canvas modulate, another draw) left on it.
			const float *data = Gles2GeomStorage::Immediate::Chunk::attribute_over_vertices(s.data, s.length, s.components, count, state.immediate_scratch);
			if (!data) {
				gl.DisableVertexAttribArray(s.location);
				continue;
			}
			const GLsizeiptr size = GLsizeiptr(count) * s.components * 4;
			gl.EnableVertexAttribArray(s.location);
			// Uploaded before the next stream is prepared, as that call is given the same scratch
			// storage.
			gl.BufferSubData(GL_ARRAY_BUFFER, offset, size, data);
			gl.VertexAttribPointer(s.location, s.components, GL_FLOAT, GL_FALSE, s.components * 4, reinterpret_cast<const void *>(uintptr_t(offset)));
			offset += size;
		}
		gl.EnableVertexAttribArray(RedoruRezize::ARRAY_VERTEX);
		gl.BufferSubData(GL_ARRAY_BUFFER, offset, GLsizeiptr(count) * 12, &c.vertices[0].x);
		gl.VertexAttribPointer(RedoruRezize::ARRAY_VERTEX, 3, GL_FLOAT, GL_FALSE, 12, reinterpret_cast<const void *>(uintptr_t(offset)));
		gl.DrawArrays(gles2_primitive(c.primitive), 0, count);
		drew = true;
	}
	// Done once after the loop, so it also covers chunks that bound a texture and were then
	// skipped for their size.
	if (restore_tex) {
		gl.ActiveTexture(GL_TEXTURE0);
		gl.BindTexture(GL_TEXTURE_2D, state.current_main_tex);
	}
	return drew;
}
