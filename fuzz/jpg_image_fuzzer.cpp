// The JPEG decoder over libjpeg-turbo (baseline and progressive), on arbitrary bytes: never a crash, a hang, a read outside the
// input or an allocation by an unchecked size; whatever it accepts is a
// well-formed image.

#include "fuzz/image_fuzz_support.h"
#include "modules/jpg/image_loader_jpegd.h"

#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	image_fuzz_init();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > IMAGE_FUZZ_MAX_INPUT) {
		return 0;
	}
	static ImageLoaderJPG *loader = memnew(ImageLoaderJPG);
	image_fuzz_load(*loader, data, size);
	return 0;
}
