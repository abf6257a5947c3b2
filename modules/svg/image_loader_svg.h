#ifndef QV_IMAGE_LOADER_SVG_H
#define QV_IMAGE_LOADER_SVG_H

// The ".svg"/".svgz" image format loader: the drawing is rasterised by
// librsvg (through cairo) at twice the wanted size, 96 dpi times the scale,
// then halved with Image::shrink_x2, which smooths the edges. librsvg and
// cairo are opened on the first SVG load, so a game without SVG never loads
// them. cairo's premultiplied pixels become straight RGBA8. Both extensions
// are read as plain SVG text. The doubled size must stay within
// Image::MAX_WIDTH/MAX_HEIGHT.

#include "core/io/image_loader.h"

class ImageLoaderSVG : public ImageFormatLoader {
	static Error _create_image(Ref<Image> p_image, const PoolVector<uint8_t> *p_data, float p_scale);

public:
	Error load_image(Ref<Image> p_image, FileAccess *f, bool p_force_linear, float p_scale) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
};

#endif // QV_IMAGE_LOADER_SVG_H
