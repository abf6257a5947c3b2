#ifndef QV_CAMERA_FEED_H
#define QV_CAMERA_FEED_H

// CameraFeed: one camera of the camera server: an id unique in the server,
// a name, the size of the last image it received and two server textures
// (the RGBA image or the Y plane, and the CbCr plane), which it owns.
//
// STAND-IN until the camera server is built: the state camera textures
// read and the switch on and off; a feed receives no images here, and
// activation succeeds only when a subclass's activate_feed says so.

#include "core/object/reference.h"
#include "core/templates/rid.h"

class CameraFeed : public Reference {
	QVCLASS(CameraFeed, Reference);

	static int next_id; // ids are handed out in creation order

public:
	enum FeedImage {
		FEED_RGBA_IMAGE = 0,
		FEED_YCBCR_IMAGE = 0,
		FEED_Y_IMAGE = 0,
		FEED_CBCR_IMAGE = 1,
		FEED_IMAGES = 2
	};

	int id; // unique among the feeds of the process
	String name;
	int base_width = 0; // of the last image received
	int base_height = 0;
	RID texture[FEED_IMAGES]; // owned by the feed; empty until it has images
	bool active = false;

	// Switches the feed; an unchanged value does nothing.
	void set_active(bool p_active);
	bool is_active() const { return active; }
	virtual bool activate_feed() { return false; }
	virtual void deactivate_feed() {}

	CameraFeed();
};

#endif // QV_CAMERA_FEED_H
