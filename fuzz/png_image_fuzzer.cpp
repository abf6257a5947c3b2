// The PNG decoder (libpng's simplified API) and the "PNG " unpacker, on arbitrary bytes: never a crash, a hang, a read outside the
// input or an allocation by an unchecked size; whatever it accepts is a
// well-formed image.

#include "fuzz/image_fuzz_support.h"
#include "drivers/png/image_loader_png.h"

#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	image_fuzz_init();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > IMAGE_FUZZ_MAX_INPUT) {
		return 0;
	}
	static ImageLoaderPNG *loader = memnew(ImageLoaderPNG);
	image_fuzz_load(*loader, data, size);
	// The packed form: "PNG " + the same bytes.
	PoolVector<uint8_t> packed;
	packed.resize(int(size) + 4);
	{
		PoolVector<uint8_t>::Write w = packed.write();
		memcpy(w.ptr(), "PNG ", 4);
		memcpy(w.ptr() + 4, data, size);
	}
	image_fuzz_check(Image::lossless_unpacker(packed));
	return 0;
}
