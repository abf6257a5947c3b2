// The layered texture reader ("QV3T" 3D textures, "QVAT" texture arrays)
// on arbitrary bytes: sizes, depth, per-layer mipmap counts and blob sizes
// come from the file; never a crash, a hang, or a layer or allocation the
// file's length does not bound. Accepted layers reach the rendering server
// (recording driver).

#include "drivers/png/image_loader_png.h"
#include "fuzz/image_fuzz_support.h"
#include "scene/resources/texture_layered.h"
#include "scene/resources/texture_layered_file.h"
#include "tests/support/recording/rasterizer_recording_driver.h"
#include "servers/visual/redoru_rezize_raster.h"

// The unpacker the packed layers need, installed by the loader, and the
// server the textures live in (kept reachable for the whole run).
static ImageLoaderPNG *png_loader = nullptr;
static RedoruRezize *server = nullptr;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	image_fuzz_init();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 4 || size > IMAGE_FUZZ_MAX_INPUT) {
		return 0;
	}
	if (!png_loader) {
		png_loader = memnew(ImageLoaderPNG);
	}
	if (!server) {
		Rasterizer::set_create_func(RasterizerRecording::create_current);
		server = memnew(RedoruRezizeRaster);
	}
	// The magic picks the class, as a path of the matching kind would.
	Ref<TextureLayered> texture;
	if (data[2] == '3') {
		texture = Ref<TextureLayered>(memnew(Texture3D));
	} else {
		texture = Ref<TextureLayered>(memnew(TextureArray));
	}
	FileAccessMemory file;
	if (file.open_custom(data, int(size)) != OK) {
		return 0;
	}
	file.seek(4);
	if (ResourceFormatLoaderTextureLayered::load_file(&file, texture) == OK) {
		for (uint32_t i = 0; i < texture->get_depth(); i++) {
			image_fuzz_check(texture->get_layer_data(i));
		}
	}
	return 0;
}
