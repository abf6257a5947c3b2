#include "servers/camera_server.h"

CameraServer *CameraServer::singleton = nullptr;

CameraServer::CameraServer() {
	singleton = this;
}

CameraServer::~CameraServer() {
	if (singleton == this) {
		singleton = nullptr;
	}
}

Ref<CameraFeed> CameraServer::get_feed_by_id(int p_id) const {
	for (int i = 0; i < feeds.size(); i++) {
		if (feeds[i]->id == p_id) {
			return feeds[i];
		}
	}
	return Ref<CameraFeed>();
}

void CameraServer::remove_feed(const Ref<CameraFeed> &p_feed) {
	const int i = feeds.find(p_feed);
	if (i >= 0) {
		feeds.remove(i);
	}
}
