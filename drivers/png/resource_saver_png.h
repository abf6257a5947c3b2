#ifndef QV_RESOURCE_SAVER_PNG_H
#define QV_RESOURCE_SAVER_PNG_H

// Saves image textures as ".png" files, and the PNG encoder hooks of Image
// (file and buffer), installed by the constructor. The texture is reached
// by class name and method calls: the texture classes live above drivers.
// A file is written to a temporary beside the target and renamed over it,
// so a failed save never leaves a half-written PNG.

#include "core/io/resource_saver.h"

class Image;

class ResourceSaverPNG : public ResourceFormatSaver {
	QVCLASS(ResourceSaverPNG, ResourceFormatSaver);

public:
	static Error save_image(const String &p_path, const Ref<Image> &p_img);
	static PoolVector<uint8_t> save_image_to_buffer(const Ref<Image> &p_img);

	Error save(const String &p_path, const RES &p_resource, uint32_t p_flags = 0) override;
	bool recognize(const RES &p_resource) const override;
	void get_recognized_extensions(const RES &p_resource, List<String> *p_extensions) const override;

	ResourceSaverPNG();
};

#endif // QV_RESOURCE_SAVER_PNG_H
