#ifndef QV_CAMERA_SERVER_H
#define QV_CAMERA_SERVER_H

// CameraServer: the camera server (camera feeds).
//
// STAND-IN until it is built: start-up makes one and shutdown deletes it;
// it holds nothing. The object made last is the singleton until it is
// deleted. Main thread only.

#include "core/object/object.h"

class CameraServer : public Object {
	QVCLASS(CameraServer, Object);

	static CameraServer *singleton;

public:
	static CameraServer *get_singleton() { return singleton; }

	CameraServer();
	~CameraServer() override;
};

#endif // QV_CAMERA_SERVER_H
