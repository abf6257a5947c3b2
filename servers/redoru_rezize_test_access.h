#ifndef QV_REDORU_REZIZE_TEST_ACCESS_H
#define QV_REDORU_REZIZE_TEST_ACCESS_H

// RedoruRezizeTestAccess: the tests', benchmarks' and fuzz targets' way to the
// surface packing and unpacking that the server keeps private (they are reached
// through mesh_add_surface_from_arrays and mesh_surface_get_arrays otherwise),
// and the choice of the singleton, for a test server that stands in front of
// another and hands the place back when it goes.

#include "servers/redoru_rezize.h"

class RedoruRezizeTestAccess {
public:
	static Error pack(RedoruRezize *p_server, const Array &p_arrays, uint32_t p_format, uint32_t *p_offsets, uint32_t p_stride, PoolVector<uint8_t> &r_vertex_data, int p_vertex_len, PoolVector<uint8_t> &r_index_data, int p_index_len, AABB &r_aabb, Vector<AABB> &r_bone_aabb) {
		return p_server->_surface_set_data(p_arrays, p_format, p_offsets, p_stride, r_vertex_data, p_vertex_len, r_index_data, p_index_len, r_aabb, r_bone_aabb);
	}
	static void set_singleton(RedoruRezize *p_server) { RedoruRezize::singleton = p_server; }
	static Array unpack(const RedoruRezize *p_server, uint32_t p_format, const PoolVector<uint8_t> &p_vertex_data, int p_vertex_len, const PoolVector<uint8_t> &p_index_data, int p_index_len) {
		return p_server->_get_array_from_surface(p_format, p_vertex_data, p_vertex_len, p_index_data, p_index_len);
	}
};

#endif // QV_REDORU_REZIZE_TEST_ACCESS_H
