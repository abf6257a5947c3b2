#ifndef QV_IMAGE_LOADER_JPEGD_H
#define QV_IMAGE_LOADER_JPEGD_H

// The ".jpg"/".jpeg" image format loader and Image's JPEG memory hook:
// one-component streams become L8, three-component ones RGB8. Sides over
// Image::MAX_WIDTH/MAX_HEIGHT are refused before any pixel is allocated.

#include "core/io/image_loader.h"

Error jpeg_load_image_from_buffer(Image *p_image, const uint8_t *p_buffer, int p_buffer_len);

class ImageLoaderJPG : public ImageFormatLoader {
public:
	Error load_image(Ref<Image> p_image, FileAccess *f, bool p_force_linear, float p_scale) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	ImageLoaderJPG();
};

#endif // QV_IMAGE_LOADER_JPEGD_H
