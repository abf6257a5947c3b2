// The stream texture reader ("QVST") on arbitrary bytes: header sizes,
// image counts, blob lengths and raw mipmap chains come from the file;
// never a crash, a hang or an allocation the file's length does not
// bound; an image it accepts is well formed.

#include "drivers/png/image_loader_png.h"
#include "fuzz/image_fuzz_support.h"
#include "modules/webp/image_loader_webp.h"
#include "scene/resources/texture_stream.h"

// The unpackers the packed forms need, installed by the loaders (kept
// reachable for the whole run).
static ImageLoaderPNG *png_loader = nullptr;
static ImageLoaderWEBP *webp_loader = nullptr;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	image_fuzz_init();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > IMAGE_FUZZ_MAX_INPUT) {
		return 0;
	}
	if (!png_loader) {
		png_loader = memnew(ImageLoaderPNG);
	}
	if (!webp_loader) {
		webp_loader = memnew(ImageLoaderWEBP);
	}
	FileAccessMemory file;
	if (file.open_custom(data, int(size)) != OK) {
		return 0;
	}
	StreamTexture::Header header;
	Ref<Image> image;
	if (StreamTexture::_load_data(&file, header, image) == OK) {
		image_fuzz_check(image);
	}
	return 0;
}
