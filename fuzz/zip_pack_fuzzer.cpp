// ZIP archives as packs on arbitrary files: listing never crashes or hangs,
// and every listed entry either opens and reads (with seeks both ways)
// within its archive or is refused.
//
// Input: the whole archive file.

#include "core/io/file_access_zip.h"
#include "fuzz/pack_fuzz_support.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	static TestOS os;
	os.initialize_core();
	register_core_types();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	_print_error_enabled = false; // damaged archives are reported
	_print_line_enabled = false; // and undecodable names
	if (size > (1 << 20)) {
		return 0;
	}
	const std::string path = fuzz_input_path("zip");
	if (!fuzz_write_input(path, data, size)) {
		return 0;
	}
	{
		PackedData packs;
		packs.add_pack_source(ZipArchive::get_singleton());
		packs.add_pack(path.c_str(), true, 0);
		fuzz_read_all_packed();
	}
	remove(path.c_str());
	return 0;
}
