#ifndef QV_TEXTURE_LOADER_PVR_H
#define QV_TEXTURE_LOADER_PVR_H

// Loads PowerVR ".pvr" files (the 52-byte header generation) as image
// textures, the pixel data taken as it stands; creating the loader installs
// Image's PVRTC hooks. The data size is bounded by what the file holds
// before anything is allocated. The texture class is reached by name
// (it lives above the modules' layer): without it loads fail.

#include "core/io/resource_loader.h"

class Image;

void _pvrtc_decompress(Image *p_img);
void _compress_pvrtc4(Image *p_img);

class ResourceFormatPVR : public ResourceFormatLoader {
public:
	RES load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override;
	String get_resource_type(const String &p_path) const override;

	ResourceFormatPVR();
};

// A new image texture made from p_image with p_flags; null (reported) when
// no texture class is registered.
RES make_image_texture(const Ref<Image> &p_image, uint32_t p_flags);

#endif // QV_TEXTURE_LOADER_PVR_H
