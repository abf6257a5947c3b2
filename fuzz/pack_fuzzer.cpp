// The "QVPC" reader on arbitrary files: a pack of its own, a file with a
// pack appended (found through the trailer), and a pack at a start offset.
// Loading never crashes, hangs or allocates beyond the file's size, and no
// registered file reads outside its pack.
//
// Input: the whole file. Its first byte also serves as a start offset.

#include "fuzz/pack_fuzz_support.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	fuzz_load_and_read(data, size, "pck", [&](PackedData &p_packs, const String &p_path) {
		p_packs.add_pack(p_path, true, 0);
		if (size > 0 && data[0] != 0) {
			p_packs.add_pack(p_path, true, data[0]);
		}
	});
	return 0;
}
