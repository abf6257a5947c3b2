// ZIP archives as packs on arbitrary files: listing never crashes or hangs,
// and every listed entry either opens and reads (with seeks both ways)
// within its archive or is refused.
//
// Input: the whole archive file.

#include "core/io/file_access_zip.h"
#include "fuzz/pack_fuzz_support.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	fuzz_load_and_read(data, size, "zip", [](PackedData &p_packs, const String &p_path) {
		p_packs.add_pack_source(ZipArchive::get_singleton());
		p_packs.add_pack(p_path, true, 0);
	});
	return 0;
}
