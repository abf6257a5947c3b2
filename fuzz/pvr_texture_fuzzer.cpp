// The PVR texture loader on arbitrary bytes: header sizes, mipmap counts and
// data sizes come from the file; never a crash, a hang or an allocation by
// an unchecked count; an image it hands to the texture is well formed.

#include "fuzz/texture_file_fuzzer_support.h"
#include "modules/pvr/texture_loader_pvr.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	image_fuzz_init();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > IMAGE_FUZZ_MAX_INPUT) {
		return 0;
	}
	static Ref<ResourceFormatPVR> loader;
	if (loader.is_null()) {
		loader.instance();
	}
	texture_fuzz_load(loader, "pvr", data, size);
	return 0;
}
