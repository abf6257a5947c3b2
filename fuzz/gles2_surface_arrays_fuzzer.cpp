// Packed mesh surfaces from files as the OpenGL 2.1 storage takes them (no
// GL involved): checking, widening three-half positions and unpacking half
// floats under any format word and counts never reads past the arrays, and
// an accepted surface has exactly the bytes its layout says.
//
// Input: format word (4 bytes), vertex count (2 bytes), index count (2
// bytes), then the vertex bytes and, after a 0xFF 0xFF split when there is
// one, the index bytes.

#include "core/register_core_types.h"
#include "drivers/gles2/rasterizer_storage_gles2.h"
#include "tests/support/test_os.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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
	for (const bool half_floats : { true, false }) {
		RasterizerStorageGLES2::SurfaceArrays out;
		if (!RasterizerStorageGLES2::_prepare_surface_arrays(format, vertices, vertex_len, indices, index_len, half_floats, out)) {
			continue;
		}
		int stride = 0;
		for (int i = 0; i < RedoruRezize::ARRAY_INDEX; i++) {
			if (out.attributes[i].enabled) {
				stride = out.attributes[i].stride;
				if (!half_floats && out.attributes[i].type == GL_HALF_FLOAT) {
					abort(); // half floats were to be unpacked
				}
			}
		}
		if (out.array.size() != out.array_size || out.array_size != stride * int(vertex_len)) {
			abort();
		}
	}
	return 0;
}
