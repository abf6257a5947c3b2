#ifndef QV_UDP_SERVER_H
#define QV_UDP_SERVER_H

// STAND-IN until networking is built: the UDP listener, registered with no
// behaviour.

#include "core/object/reference.h"

class UDPServer : public Reference {
	QVCLASS(UDPServer, Reference);
};

#endif // QV_UDP_SERVER_H
