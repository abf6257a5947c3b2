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
#include <cstring>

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

// Decodes the input with p_loader (a loader class, whose load_image is
// public) as if it were a file; checks the result.
template <class L>
void image_fuzz_load(L &p_loader, const uint8_t *p_data, size_t p_size, float p_scale = 1.0f) {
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

// The entry points of a target that decodes each input with one loader of
// class m_loader at scale m_scale, then runs m_more (statements using data
// and size) on the same bytes.
#define IMAGE_LOADER_FUZZER(m_loader, m_scale, m_more)                      \
	extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {          \
		image_fuzz_init();                                                  \
		return 0;                                                           \
	}                                                                       \
	extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) { \
		if (size > IMAGE_FUZZ_MAX_INPUT) {                                  \
			return 0;                                                       \
		}                                                                   \
		static m_loader *loader = memnew(m_loader);                         \
		image_fuzz_load(*loader, data, size, m_scale);                      \
		m_more;                                                             \
		return 0;                                                           \
	}

// "<4-byte prefix>" + the input, as the packed texture forms store it.
inline PoolVector<uint8_t> image_fuzz_prefixed(const char *p_prefix, const uint8_t *p_data, size_t p_size) {
	PoolVector<uint8_t> packed;
	packed.resize(int(p_size) + 4);
	PoolVector<uint8_t>::Write w = packed.write();
	memcpy(w.ptr(), p_prefix, 4);
	memcpy(w.ptr() + 4, p_data, p_size);
	return packed;
}

#endif // QV_IMAGE_FUZZ_SUPPORT_H
