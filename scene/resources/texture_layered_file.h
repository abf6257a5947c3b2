#ifndef QV_TEXTURE_LAYERED_FILE_H
#define QV_TEXTURE_LAYERED_FILE_H

// The layered texture file reader: "tex3d" files (magic "QV3T") become
// Texture3D, "texarr" files ("QVAT") TextureArray. Little-endian u32s:
//   0 magic   4 width   8 height   12 depth (signed; <= 0 none)   16 flags
//   20 format   24 compression (0: every layer packed, else raw)   28 layers
// Raw layer: the pixels in the Image layout of the format, with the full
// mipmap chain when flags has FLAG_MIPMAPS. Packed layer: count N (signed),
// then N times (u32 size S, S bytes "PNG " + stream), level 0 first; one
// image is the layer as it is, several are one mipmapped image of the
// header's size and format.
//
// Every count and size is bounded by what the file still holds, and all
// layers are read and checked before the texture is allocated, so a header
// cannot make the server reserve what the file does not carry.

#include "core/io/resource_loader.h"

class FileAccess;
class TextureLayered;

class ResourceFormatLoaderTextureLayered : public ResourceFormatLoader {
	QVCLASS(ResourceFormatLoaderTextureLayered, ResourceFormatLoader);

	static Error _load_file(FileAccess *p_file, const Ref<TextureLayered> &p_texture, String &r_reason);

public:
	// Reads an open file, past its magic, into p_texture (whose class the
	// path and magic chose). r_reason: why the file was refused, where the
	// reader refuses what would otherwise load as an unusable texture;
	// empty for a short or unreadable layer.
	static Error load_file(FileAccess *p_file, const Ref<TextureLayered> &p_texture, String *r_reason = nullptr);

	RES load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override;
	String get_resource_type(const String &p_path) const override;
};

#endif // QV_TEXTURE_LAYERED_FILE_H
