#ifndef QV_ARVR_SERVER_H
#define QV_ARVR_SERVER_H

// ARVRServer: the XR server (interfaces, trackers, the world origin).
//
// STAND-IN until it is built: start-up makes one and shutdown deletes it;
// it holds nothing. The object made last is the singleton until it is
// deleted. Main thread only.

#include "core/object/object.h"

class ARVRServer : public Object {
	QVCLASS(ARVRServer, Object);

	static ARVRServer *singleton;

public:
	static ARVRServer *get_singleton() { return singleton; }

	ARVRServer();
	~ARVRServer() override;
};

#endif // QV_ARVR_SERVER_H
