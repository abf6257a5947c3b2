#ifndef QV_REDORU_REZIZE_TEST_ACCESS_H
#define QV_REDORU_REZIZE_TEST_ACCESS_H

// RedoruRezizeTestAccess: the tests' and fuzz targets' way to the surface
// unpacking that the server keeps private (it is reached through
// mesh_surface_get_arrays otherwise).

#include "servers/redoru_rezize.h"

class RedoruRezizeTestAccess {
public:
	static Array unpack(const RedoruRezize *p_server, uint32_t p_format, const PoolVector<uint8_t> &p_vertex_data, int p_vertex_len, const PoolVector<uint8_t> &p_index_data, int p_index_len) {
		return p_server->_get_array_from_surface(p_format, p_vertex_data, p_vertex_len, p_index_data, p_index_len);
	}
};

#endif // QV_REDORU_REZIZE_TEST_ACCESS_H
