#include "servers/camera_server.h"

#include "core/object/class_db.h"

typedef std::lock_guard<std::recursive_mutex> CameraFeedsLock;

CameraServer *CameraServer::singleton = nullptr;
CameraServer::CreateFunc CameraServer::create_func = nullptr;

CameraServer *CameraServer::create() {
	if (create_func) {
		return create_func();
	}
	return memnew(CameraServer);
}

// The first server made is the engine's. One a script makes (the class can
// be made by name) leaves it the singleton: taken over, the engine's feeds
// would be out of reach of camera textures, and every feed once the script
// frees it.
CameraServer::CameraServer() {
	if (!singleton) {
		singleton = this;
	}
}

CameraServer::~CameraServer() {
	if (singleton == this) {
		singleton = nullptr;
	}
	// Feeds released here are freed without a removal signal.
	CameraFeedsLock lock(feeds_lock);
	feeds.resize(0);
}

int CameraServer::get_free_feed_id() {
	CameraFeedsLock lock(feeds_lock);
	int id = 1;
	bool taken = true;
	while (taken) {
		taken = false;
		for (int i = 0; i < feeds.size(); i++) {
			if (feeds[i]->get_id() == id) {
				taken = true;
				id++;
				break;
			}
		}
	}
	return id;
}

Ref<CameraFeed> CameraServer::get_feed_by_id(int p_id) {
	CameraFeedsLock lock(feeds_lock);
	for (int i = 0; i < feeds.size(); i++) {
		if (feeds[i]->get_id() == p_id) {
			return feeds[i];
		}
	}
	return Ref<CameraFeed>();
}

int CameraServer::get_feed_count() {
	CameraFeedsLock lock(feeds_lock);
	return feeds.size();
}

Ref<CameraFeed> CameraServer::get_feed(int p_index) {
	CameraFeedsLock lock(feeds_lock);
	ERR_FAIL_INDEX_V(p_index, feeds.size(), Ref<CameraFeed>());
	return feeds[p_index];
}

Array CameraServer::get_feeds() {
	CameraFeedsLock lock(feeds_lock);
	Array listed;
	for (int i = 0; i < feeds.size(); i++) {
		listed.push_back(feeds[i]);
	}
	return listed;
}

void CameraServer::add_feed(const Ref<CameraFeed> &p_feed) {
	// The announcement carries the feed's id, so there must be a feed.
	ERR_FAIL_COND(p_feed.is_null());
	{
		CameraFeedsLock lock(feeds_lock);
		feeds.push_back(p_feed);
	}
	emit_signal("camera_feed_added", p_feed->get_id());
}

void CameraServer::remove_feed(const Ref<CameraFeed> &p_feed) {
	int id = 0;
	{
		CameraFeedsLock lock(feeds_lock);
		const int idx = p_feed.is_valid() ? feeds.find(p_feed) : -1;
		if (idx == -1) {
			return;
		}
		id = p_feed->get_id();
		feeds.remove(idx);
	}
	emit_signal("camera_feed_removed", id);
}

void CameraServer::_bind_methods() {
	ClassDB::bind_method("get_feed", &CameraServer::get_feed);
	ClassDB::bind_method("get_feed_count", &CameraServer::get_feed_count);
	ClassDB::bind_method("feeds", &CameraServer::get_feeds);
	ClassDB::bind_method("add_feed", &CameraServer::add_feed);
	ClassDB::bind_method("remove_feed", &CameraServer::remove_feed);

	ADD_SIGNAL(MethodInfo("camera_feed_added", PropertyInfo(Variant::INT, "id")));
	ADD_SIGNAL(MethodInfo("camera_feed_removed", PropertyInfo(Variant::INT, "id")));

	BIND_CONSTANT(FEED_RGBA_IMAGE);
	BIND_CONSTANT(FEED_YCBCR_IMAGE);
	BIND_CONSTANT(FEED_Y_IMAGE);
	BIND_CONSTANT(FEED_CBCR_IMAGE);
}
