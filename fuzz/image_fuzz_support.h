#ifndef QV_IMAGE_FUZZ_SUPPORT_H
#define QV_IMAGE_FUZZ_SUPPORT_H

// Helpers of the image decoder fuzz targets: the engine's core set up once,
// an input handed to an image format loader as an in-memory file, and a
// check that whatever a decoder accepted is a well-formed image (its data
// exactly the size rule's count). Inputs over 4 MiB are skipped; the
// decoders themselves refuse sides over 16384 before they allocate, which
// keeps every run within libFuzzer's memory limit.

#include "core/classes/image.h"
#include "core/io/file_access_memory.h"
#include "core/io/image_loader.h"
#include "core/register_core_types.h"
#include "tests/support/test_os.h"

#include <cstddef>
#include <cstdint>

inline void image_fuzz_init() {
	static TestOS os;
	os.initialize_core();
	register_core_types();
}

inline void image_fuzz_check(const Ref<Image> &p_image) {
	if (p_image.is_null() || p_image->empty()) {
		return;
	}
	const int expected = Image::get_image_data_size(p_image->get_width(), p_image->get_height(), p_image->get_format(), p_image->has_mipmaps());
	if (p_image->get_data().size() != expected) {
		__builtin_trap();
	}
}

// Decodes the input with p_loader as if it were a file; checks the result.
inline void image_fuzz_load(ImageFormatLoader &p_loader, const uint8_t *p_data, size_t p_size, float p_scale = 1.0f) {
	FileAccessMemory file;
	if (file.open_custom(p_data, int(p_size)) != OK) {
		return;
	}
	Ref<Image> image;
	image.instance();
	if (p_loader.load_image(image, &file, false, p_scale) == OK) {
		image_fuzz_check(image);
	}
}

#define IMAGE_FUZZ_MAX_INPUT (4 << 20)

#endif // QV_IMAGE_FUZZ_SUPPORT_H
