// The "QVPC" reader on arbitrary files: a pack of its own, a file with a
// pack appended (found through the trailer), and a pack at a start offset.
// Loading never crashes, hangs or allocates beyond the file's size, and no
// registered file reads outside its pack.
//
// Input: the whole file. Its first byte also serves as a start offset.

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
	_print_error_enabled = false; // damaged packs are reported
	_print_line_enabled = false; // and undecodable paths
	if (size > (1 << 20)) {
		return 0;
	}
	const std::string path = fuzz_input_path("pck");
	if (!fuzz_write_input(path, data, size)) {
		return 0;
	}
	{
		PackedData packs;
		packs.add_pack(path.c_str(), true, 0);
		if (size > 0 && data[0] != 0) {
			packs.add_pack(path.c_str(), true, data[0]);
		}
		fuzz_read_all_packed();
	}
	remove(path.c_str());
	return 0;
}
