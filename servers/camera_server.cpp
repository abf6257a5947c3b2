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
