// Packed mesh surfaces from files (a mesh resource's arrays): unpacking a
// vertex and index buffer under any format word and counts never reads
// past the buffers. The server's packing runs on the unpacked arrays too.
//
// Input: format word (4 bytes), vertex count (2 bytes), index count (2
// bytes), then the vertex bytes and, after a 0xFF 0xFF split when there is
// one, the index bytes.

#include "core/register_core_types.h"
#include "servers/redoru_rezize_test_access.h"
#include "tests/support/recording/rasterizer_recording_driver.h"
#include "servers/visual/redoru_rezize_raster.h"
#include "tests/support/test_os.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Under libFuzzer (the replay driver sets the engine up itself).
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	static TestOS os;
	os.initialize_core();
	register_core_types();
	register_core_singletons();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 8 || size > 1 << 20) {
		return 0;
	}
	static RedoruRezize *server = nullptr;
	if (!server) {
		Rasterizer::set_create_func(RasterizerRecording::create_current);
		server = memnew(RedoruRezizeRaster);
	}
	uint32_t format;
	uint16_t vertex_len, index_len;
	memcpy(&format, data, 4);
	memcpy(&vertex_len, data + 4, 2);
	memcpy(&index_len, data + 6, 2);
	data += 8;
	size -= 8;
	size_t split = size;
	for (size_t i = 0; i + 1 < size; i++) {
		if (data[i] == 0xFF && data[i + 1] == 0xFF) {
			split = i;
			break;
		}
	}
	PoolVector<uint8_t> vertices, indices;
	vertices.resize(int(split));
	if (split) {
		memcpy(vertices.write().ptr(), data, split);
	}
	if (split + 2 <= size) {
		indices.resize(int(size - split - 2));
		if (size - split - 2) {
			memcpy(indices.write().ptr(), data + split + 2, size - split - 2);
		}
	}
	const Array arrays = RedoruRezizeTestAccess::unpack(server, format, vertices, vertex_len, indices, index_len);
	if (arrays.size() == RedoruRezize::ARRAY_MAX && arrays[RedoruRezize::ARRAY_VERTEX].get_type() != Variant::NIL) {
		RID mesh = server->mesh_create();
		server->mesh_add_surface_from_arrays(mesh, RedoruRezize::PRIMITIVE_TRIANGLES, arrays, Array(), format);
		server->free(mesh);
	}
	return 0;
}
