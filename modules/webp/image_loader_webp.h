#ifndef QV_IMAGE_LOADER_WEBP_H
#define QV_IMAGE_LOADER_WEBP_H

// The ".webp" image format loader, Image's WebP memory hook and its lossy
// unpacker ("WEBP" + one lossy WebP stream), through libwebp. A header
// declaring alpha gives RGBA8, otherwise RGB8.

#include "core/io/image_loader.h"

Error webp_load_image_from_buffer(Image *p_image, const uint8_t *p_buffer, int p_buffer_len);
// "WEBP" + the lossy encoding of the image at quality 0..1; empty on failure.
PoolVector<uint8_t> _webp_lossy_pack(const Ref<Image> &p_image, float p_quality);
Ref<Image> _webp_lossy_unpack(const PoolVector<uint8_t> &p_buffer);

class ImageLoaderWEBP : public ImageFormatLoader {
public:
	Error load_image(Ref<Image> p_image, FileAccess *f, bool p_force_linear, float p_scale) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	ImageLoaderWEBP();
};

#endif // QV_IMAGE_LOADER_WEBP_H
