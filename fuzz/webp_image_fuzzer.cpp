// The WebP decoder and the "WEBP" lossy unpacker, on arbitrary bytes: never a crash, a hang, a read outside the
// input or an allocation by an unchecked size; whatever it accepts is a
// well-formed image.

#include "fuzz/image_fuzz_support.h"
#include "modules/webp/image_loader_webp.h"

#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	image_fuzz_init();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > IMAGE_FUZZ_MAX_INPUT) {
		return 0;
	}
	static ImageLoaderWEBP *loader = memnew(ImageLoaderWEBP);
	image_fuzz_load(*loader, data, size);
	PoolVector<uint8_t> packed;
	packed.resize(int(size) + 4);
	{
		PoolVector<uint8_t>::Write w = packed.write();
		memcpy(w.ptr(), "WEBP", 4);
		memcpy(w.ptr() + 4, data, size);
	}
	image_fuzz_check(Image::lossy_unpacker(packed));
	return 0;
}
