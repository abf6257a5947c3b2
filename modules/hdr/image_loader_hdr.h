#ifndef QV_IMAGE_LOADER_HDR_H
#define QV_IMAGE_LOADER_HDR_H

// The ".hdr" (Radiance RGBE) image format loader: flat or run-length
// scanlines, stored as RGBE9995. Runs and literals are bounded by their
// scanline and every read by the file, so damaged data ends in an error,
// never a hang.

#include "core/io/image_loader.h"

class ImageLoaderHDR : public ImageFormatLoader {
public:
	Error load_image(Ref<Image> p_image, FileAccess *f, bool p_force_linear, float p_scale) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
};

#endif // QV_IMAGE_LOADER_HDR_H
