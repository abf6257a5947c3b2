#ifndef QV_IMAGE_LOADER_PNG_H
#define QV_IMAGE_LOADER_PNG_H

// The ".png" image format loader, and the PNG hooks of Image: the memory
// decoder and the lossless unpacker ("PNG " + one PNG stream), installed
// by the constructor.

#include "core/io/image_loader.h"

class ImageLoaderPNG : public ImageFormatLoader {
	static Ref<Image> load_mem_png(const uint8_t *p_png, int p_size);
	static Ref<Image> lossless_unpack_png(const PoolVector<uint8_t> &p_data);

public:
	static PoolVector<uint8_t> lossless_pack_png(const Ref<Image> &p_image);

	Error load_image(Ref<Image> p_image, FileAccess *f, bool p_force_linear, float p_scale) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	ImageLoaderPNG();
};

#endif // QV_IMAGE_LOADER_PNG_H
