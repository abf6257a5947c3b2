#ifndef QV_SOFT_BODY_REDORU_REZIZE_HANDLER_H
#define QV_SOFT_BODY_REDORU_REZIZE_HANDLER_H

// SoftBodyRedoruRezizeHandler: what a soft-body node hands the physics
// server each frame so the server can write simulated positions and
// normals into the node's mesh without knowing its vertex layout. It keeps
// a CPU copy of surface 0's packed vertex array, read once when prepared;
// the server overwrites the position and normal of the vertices it drives
// between begin_write and end_write, and commit sends the whole copy back.
// Every other element of a record keeps the bytes read at preparation.

#include "core/math/aabb.h"
#include "core/templates/pool_vector.h"
#include "core/templates/rid.h"

class SoftBodyRedoruRezizeHandler {
	RID mesh_rid; // empty: not prepared
	int surface_index = 0;
	PoolVector<uint8_t> vertex_buffer;
	uint32_t record_stride = 0;
	uint32_t vertex_offset = 0;
	uint32_t normal_offset = 0;
	// Whether the record holds that element as three 32-bit floats; a
	// store into an element stored otherwise (compressed, 2D, absent)
	// would overwrite its neighbours, so it is skipped.
	bool vertex_writable = false;
	bool normal_writable = false;
	PoolVector<uint8_t>::Write write_access; // held from begin_write to end_write

	void _store(int p_vertex, uint32_t p_offset, const float *p_values);

public:
	bool is_prepared() const { return mesh_rid.is_valid(); }
	void prepare(RID p_mesh, int p_surface);
	void reset();

	void begin_write();
	void end_write();
	void store_vertex(int p_vertex, const float *p_position);
	void store_normal(int p_vertex, const float *p_normal);
	void store_aabb(const AABB &p_aabb);
	void commit();

	RID get_mesh() const { return mesh_rid; }
	uint32_t get_record_stride() const { return record_stride; }
	uint32_t get_vertex_offset() const { return vertex_offset; }
	uint32_t get_normal_offset() const { return normal_offset; }
};

#endif // QV_SOFT_BODY_REDORU_REZIZE_HANDLER_H
