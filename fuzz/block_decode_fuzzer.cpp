// The block decoders behind Image::decompress (S3TC through libsquish, our
// RGTC and PVRTC decoders) on arbitrary block bytes: the first three bytes
// choose the format (of DXT1 to RGTC_RG and the four PVRTC ones), the side
// and the mipmap flag; the rest, cut or padded to the size rule, are the
// blocks. Decoding never reads or writes outside the arrays.

#include "fuzz/image_fuzz_support.h"
#include "modules/pvr/texture_loader_pvr.h"
#include "modules/squish/image_compress_squish.h"

#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	image_fuzz_init();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 3 || size > IMAGE_FUZZ_MAX_INPUT) {
		return 0;
	}
	static const Image::Format formats[9] = { Image::FORMAT_DXT1, Image::FORMAT_DXT3, Image::FORMAT_DXT5, Image::FORMAT_RGTC_R, Image::FORMAT_RGTC_RG, Image::FORMAT_PVRTC2, Image::FORMAT_PVRTC2A, Image::FORMAT_PVRTC4, Image::FORMAT_PVRTC4A };
	const Image::Format format = formats[data[0] % 9];
	const int w = 1 + data[1] % 64;
	const int h = 1 + (data[2] & 63);
	const bool mipmaps = data[2] & 64;
	const int bytes = Image::get_image_data_size(w, h, format, mipmaps);
	PoolVector<uint8_t> blocks;
	blocks.resize(bytes);
	{
		PoolVector<uint8_t>::Write wr = blocks.write();
		memset(wr.ptr(), 0, bytes);
		memcpy(wr.ptr(), data + 3, MIN(size_t(bytes), size - 3));
	}
	Ref<Image> image = memnew(Image(w, h, mipmaps, format, blocks));
	if (format <= Image::FORMAT_RGTC_RG) {
		image_decompress_squish(image.ptr());
	} else {
		_pvrtc_decompress(image.ptr());
	}
	image_fuzz_check(image);
	return 0;
}
