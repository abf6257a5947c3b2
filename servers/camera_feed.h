#ifndef QV_CAMERA_FEED_H
#define QV_CAMERA_FEED_H

// CameraFeed: one source of camera images, listed by the camera server. It
// owns two rendering-server textures that receive its frames: the RGB
// image, the packed YCbCr image or the Y plane in the first, the CbCr plane
// in the second. Frames are taken only while the feed is active. A device
// would be a subclass starting and stopping in activate_feed and
// deactivate_feed; here scripts make feeds and push the frames themselves.

#include "core/classes/image.h"
#include "core/math/transform_2d.h"
#include "core/object/reference.h"
#include "core/templates/rid.h"
#include "servers/redoru_rezize.h"

class CameraFeed : public Reference {
	QVCLASS(CameraFeed, Reference);

public:
	enum FeedDataType : int {
		FEED_NOIMAGE,
		FEED_RGB,
		FEED_YCBCR,
		FEED_YCBCR_SEP
	};

	enum FeedPosition : int {
		FEED_UNSPECIFIED,
		FEED_FRONT,
		FEED_BACK
	};

private:
	// What a texture was last allocated as, so that a frame of another size
	// or layout gets fresh storage instead of being written into the old one.
	struct Allocation {
		int width = 0;
		int height = 0;
		Image::Format format = Image::FORMAT_MAX;
		uint32_t flags = 0;
	};

	int id; // from the camera server at construction; never changes
	int base_width = 0; // of the image the first texture was last allocated for
	int base_height = 0;
	String name = "???";
	FeedDataType datatype = FEED_RGB;
	FeedPosition position = FEED_UNSPECIFIED;
	Transform2D transform; // maps the showing area's (u, v) onto the texture
	bool active = false; // frames are taken only while set
	RID texture[2];
	Allocation allocated[2];

	void _allocate(int p_which, int p_width, int p_height, Image::Format p_format, RedoruRezize::TextureType p_type, uint32_t p_flags);
	// Allocates again when the frame's size or layout differs from the last allocation.
	void _fit(int p_which, const Ref<Image> &p_image, Image::Format p_format, uint32_t p_flags);

protected:
	static void _bind_methods();

public:
	int get_id() const { return id; }
	String get_name() const { return name; }
	void set_name(const String &p_name) { name = p_name; }
	bool is_active() const { return active; }
	void set_active(bool p_active);
	FeedPosition get_position() const { return position; }
	void set_position(FeedPosition p_position) { position = p_position; }
	Transform2D get_transform() const { return transform; }
	void set_transform(const Transform2D &p_transform) { transform = p_transform; }

	int get_image_width() const { return base_width; }
	int get_image_height() const { return base_height; }
	FeedDataType get_data_type() const { return datatype; }
	// p_which is a camera server FeedImage value: 0 or 1.
	RID get_texture(int p_which) const;

	void set_RGB_img(const Ref<Image> &p_rgb_img);
	void set_YCbCr_img(const Ref<Image> &p_ycbcr_img);
	void set_YCbCr_imgs(const Ref<Image> &p_y_img, const Ref<Image> &p_cbcr_img);
	void allocate_texture(int p_width, int p_height, Image::Format p_format, RedoruRezize::TextureType p_texture_type, FeedDataType p_data_type);

	virtual bool activate_feed() { return true; }
	virtual void deactivate_feed() {}

	CameraFeed();
	~CameraFeed() override;
};

#endif // QV_CAMERA_FEED_H
