#ifndef QV_TEXTURE_FILE_FUZZER_SUPPORT_H
#define QV_TEXTURE_FILE_FUZZER_SUPPORT_H

// The DDS and PVR texture loaders open by path: each input is written to a
// scratch file of the process and loaded; a texture class of the fuzz
// target's own receives the image, which must be well formed.

#include "core/io/resource_loader.h"
#include "core/object/class_db.h"
#include "fuzz/image_fuzz_support.h"

#include <cstdio>
#include <string>
#include <unistd.h>

// In an unnamed namespace: each target that includes this has its own copy,
// and the first one registered serves them all.
namespace {

class ImageTexture : public Resource {
	QVCLASS(ImageTexture, Resource);

public:
	void create_from_image(const Ref<Image> &p_image, uint32_t p_flags) { image_fuzz_check(p_image); }

protected:
	static void _bind_methods() { ClassDB::bind_method("create_from_image", &ImageTexture::create_from_image); }
};

} // namespace

inline void texture_fuzz_load(const Ref<ResourceFormatLoader> &p_loader, const char *p_ext, const uint8_t *p_data, size_t p_size) {
	if (!ClassDB::class_exists("ImageTexture")) {
		ClassDB::register_class<ImageTexture>();
	}
	const std::string path = "/tmp/qv_texture_fuzz_" + std::to_string(getpid()) + "." + p_ext;
	FILE *f = fopen(path.c_str(), "wb");
	if (!f) {
		return;
	}
	fwrite(p_data, 1, p_size, f);
	fclose(f);
	Error err;
	p_loader->load(String(path.c_str()), "", &err);
	remove(path.c_str());
}

#endif // QV_TEXTURE_FILE_FUZZER_SUPPORT_H
