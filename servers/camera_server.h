#ifndef QV_CAMERA_SERVER_H
#define QV_CAMERA_SERVER_H

// CameraServer: the camera server (camera feeds).
//
// STAND-IN until it is built: start-up makes one and shutdown deletes it;
// it holds the feeds added to it (none of its own). The object made last
// is the singleton until it is deleted. Main thread only.

#include "core/object/object.h"
#include "core/templates/vector.h"
#include "servers/camera_feed.h"

class CameraServer : public Object {
	QVCLASS(CameraServer, Object);

	static CameraServer *singleton;
	Vector<Ref<CameraFeed>> feeds; // in the order added

public:
	static CameraServer *get_singleton() { return singleton; }

	void add_feed(const Ref<CameraFeed> &p_feed) { feeds.push_back(p_feed); }
	void remove_feed(const Ref<CameraFeed> &p_feed);
	// The feed with the id, by a linear search; null when there is none.
	Ref<CameraFeed> get_feed_by_id(int p_id) const;

	CameraServer();
	~CameraServer() override;
};

#endif // QV_CAMERA_SERVER_H
