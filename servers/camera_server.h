#ifndef QV_CAMERA_SERVER_H
#define QV_CAMERA_SERVER_H

// CameraServer: the list of camera feeds. This platform has no camera
// devices, so scripts and native code make the feeds and add them; the
// server hands out their ids and announces each addition and removal.
//
// Start-up makes one and shutdown deletes it; the object made last is the
// singleton until it is deleted. Feeds are listed on the main thread and
// looked up by the renderers while they draw, possibly on the render
// thread, so the list is read and changed under the server's lock.

#include <mutex>

#include "core/object/object.h"
#include "core/templates/vector.h"
#include "core/variant/array.h"
#include "servers/camera_feed.h"

class CameraServer : public Object {
	QVCLASS(CameraServer, Object);

public:
	// Selects one of a feed's two textures.
	enum FeedImage {
		FEED_RGBA_IMAGE = 0,
		FEED_YCBCR_IMAGE = 0,
		FEED_Y_IMAGE = 0,
		FEED_CBCR_IMAGE = 1,
	};

	typedef CameraServer *(*CreateFunc)();

private:
	static CameraServer *singleton;

	mutable std::recursive_mutex feeds_lock;
	Vector<Ref<CameraFeed>> feeds; // in the order added; may list a feed twice

protected:
	static void _bind_methods();

public:
	static CreateFunc create_func; // a platform's own server type; unset here
	static CameraServer *get_singleton() { return singleton; }
	static CameraServer *create();

	// The smallest positive id no listed feed has.
	int get_free_feed_id();
	// The first listed feed with the id; null without a report when none.
	Ref<CameraFeed> get_feed_by_id(int p_id);

	int get_feed_count();
	Ref<CameraFeed> get_feed(int p_index);
	Array get_feeds();
	void add_feed(const Ref<CameraFeed> &p_feed);
	// Removes the first entry that is this feed; an unlisted feed is ignored.
	void remove_feed(const Ref<CameraFeed> &p_feed);

	CameraServer();
	~CameraServer() override;
};

#endif // QV_CAMERA_SERVER_H
