#ifndef QV_TEXTURE_H
#define QV_TEXTURE_H

// Texture: an image the renderer draws; AtlasTexture: a region of another
// texture.
//
// STAND-IN until textures are built: the size and image queries the
// platform's custom cursors read. A plain Texture keeps no image.

#include "core/classes/image.h"
#include "core/math/rect2.h"

class Texture : public Resource {
	QVCLASS(Texture, Resource);

public:
	// The texture's image; null when it keeps none.
	virtual Ref<Image> get_data() const { return Ref<Image>(); }
	virtual int get_width() const { return 0; }
	virtual int get_height() const { return 0; }
};

class AtlasTexture : public Texture {
	QVCLASS(AtlasTexture, Texture);

	Ref<Texture> atlas; // the whole texture the region is cut from
	Rect2 region; // in the atlas's pixels

public:
	void set_atlas(const Ref<Texture> &p_atlas) { atlas = p_atlas; }
	Ref<Texture> get_atlas() const { return atlas; }
	void set_region(const Rect2 &p_region) { region = p_region; }
	Rect2 get_region() const { return region; }

	int get_width() const override { return int(region.size.width); }
	int get_height() const override { return int(region.size.height); }
};

#endif // QV_TEXTURE_H
