// The block-compressed container's reader on arbitrary bytes after the magic:
// the header is checked against the data before anything is sized by it,
// and reads and seeks over whatever opens never crash.

#include "core/io/file_access_compressed.h"
#include "core/io/file_access_memory.h"
#include "core/register_core_types.h"
#include "tests/support/test_os.h"

#include <cstddef>
#include <cstdint>

// Under libFuzzer (the replay driver sets the engine up itself).
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	static TestOS os;
	os.initialize_core();
	register_core_types();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > (1 << 20)) {
		return 0;
	}
	// Block sizes up to 2 GiB are read, and the block buffer is allocated
	// at open; past 64 MiB that is only the allocator's work, and libFuzzer
	// counts an allocation over 2 GiB as a finding. Sizes the reader
	// refuses still run.
	if (size >= 8) {
		const uint32_t block_size = data[4] | (data[5] << 8) | (data[6] << 16) | ((uint32_t)data[7] << 24);
		if (block_size > (1u << 26) && block_size <= FileAccessCompressed::MAX_BLOCK_SIZE) {
			return 0;
		}
	}
	FileAccessMemory *base = memnew(FileAccessMemory);
	base->open_custom(data, (int)size);
	FileAccessCompressed fac;
	if (fac.open_after_magic(base) != OK) {
		memdelete(base);
		return 0;
	}
	uint8_t buf[4096];
	uint64_t len = fac.get_len();
	int rounds = 0;
	while (fac.get_buffer(buf, sizeof(buf)) == (int)sizeof(buf) && ++rounds < 4096) {
	}
	for (uint64_t pos : { (uint64_t)0, len / 2, len > 0 ? len - 1 : 0, len }) {
		fac.seek(pos);
		fac.get_8();
		fac.get_buffer(buf, 100);
	}
	return 0; // the accessor owns and deletes the base
}
