#ifndef QV_TEXTURE_LOADER_DDS_H
#define QV_TEXTURE_LOADER_DDS_H

// Loads DirectDraw Surface ".dds" files as image textures: the first
// surface's mipmap chain, block-compressed layouts (DXT1/3/5, ATI1/2, A2XY)
// kept compressed, the plain layouts turned into Image byte orders. Sides
// over the image limits, mipmap counts past the full chain, palette files
// and data that does not fit its size and format are refused.

#include "core/io/resource_loader.h"

class ResourceFormatDDS : public ResourceFormatLoader {
public:
	RES load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override;
	String get_resource_type(const String &p_path) const override;
};

#endif // QV_TEXTURE_LOADER_DDS_H
