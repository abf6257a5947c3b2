#ifndef QV_TEXTURE_CAMERA_H
#define QV_TEXTURE_CAMERA_H

// CameraTexture: one image of a camera feed shown as a texture. It holds
// no server texture and no feed: every question looks the feed up by id in
// the camera server and answers with the feed's texture and size, or as an
// empty texture when no feed has the id. ExternalTexture: a server texture
// of the external kind, filled by the platform outside the engine through
// its native id, with a size the user sets.

#include "scene/resources/texture.h"

class CameraFeed;

class CameraTexture : public Texture {
	QVCLASS(CameraTexture, Texture);

	int camera_feed_id = 0;
	int which_feed = 0; // 0: RGBA or Y image, 1: CbCr image; others select nothing

	Ref<CameraFeed> _feed() const;

protected:
	static void _bind_methods();

public:
	void set_camera_feed_id(int p_id) { camera_feed_id = p_id; }
	int get_camera_feed_id() const { return camera_feed_id; }
	void set_which_feed(int p_which) { which_feed = p_which; }
	int get_which_feed() const { return which_feed; }
	void set_camera_active(bool p_active);
	bool get_camera_active() const;

	RID get_rid() const override;
	int get_width() const override;
	int get_height() const override;
	bool has_alpha() const override { return false; }
	void set_flags(uint32_t p_flags) override {}
	uint32_t get_flags() const override { return 0; }
	Ref<Image> get_data() const override { return Ref<Image>(); }
};

class ExternalTexture : public Texture {
	QVCLASS(ExternalTexture, Texture);

	RID texture; // made by the constructor, freed by the destructor
	Size2 size = Size2(1, 1); // reported as given, fractions included

protected:
	static void _bind_methods();

public:
	// Only sizes positive on both axes are taken.
	void set_size(const Size2 &p_size);
	uint32_t get_external_texture_id();

	RID get_rid() const override { return texture; }
	int get_width() const override { return texture_truncate(size.width); }
	int get_height() const override { return texture_truncate(size.height); }
	Size2 get_size() const override { return size; }
	bool has_alpha() const override { return true; }
	void set_flags(uint32_t p_flags) override {}
	uint32_t get_flags() const override { return 0; }

	ExternalTexture();
	~ExternalTexture() override;
};

#endif // QV_TEXTURE_CAMERA_H
