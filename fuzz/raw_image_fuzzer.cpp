// The ".image" raw image container on arbitrary bytes (its extension
// string's length comes from the file): never a crash or an allocation past
// the file; a loaded image is well formed.

#include "drivers/png/image_loader_png.h"
#include "fuzz/image_fuzz_support.h"

#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	image_fuzz_init();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > IMAGE_FUZZ_MAX_INPUT) {
		return 0;
	}
	static ImageLoaderPNG *png = nullptr;
	if (!png) {
		png = memnew(ImageLoaderPNG);
		ImageLoader::add_image_format_loader(png);
	}
	// The loader opens by path: one scratch file per process.
	const std::string path = "/tmp/qv_raw_image_fuzz_" + std::to_string(getpid()) + ".image";
	FILE *f = fopen(path.c_str(), "wb");
	if (!f) {
		return 0;
	}
	fwrite(data, 1, size, f);
	fclose(f);
	Ref<ResourceFormatLoaderImage> loader;
	loader.instance();
	Error err;
	Ref<Image> image = loader->load(String(path.c_str()), "", &err);
	image_fuzz_check(image);
	remove(path.c_str());
	return 0;
}
