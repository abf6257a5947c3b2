// The encrypted container's reader on arbitrary bytes: lengths from the
// header never wrap or size anything beyond the data, and a wrong digest is
// an error, never content.

#include "core/io/file_access_encrypted.h"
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
	FileAccessMemory *base = memnew(FileAccessMemory);
	base->open_custom(data, (int)size);
	FileAccessEncrypted fae;
	// The seeds are keyed with this password.
	if (fae.open_and_parse_password(base, "fuzz", FileAccessEncrypted::MODE_DECRYPT) != OK) {
		memdelete(base);
		return 0;
	}
	uint8_t buf[256];
	while (fae.get_buffer(buf, sizeof(buf)) == (int)sizeof(buf)) {
	}
	fae.seek_end(-3);
	fae.get_8();
	return 0;
}
