#ifndef QV_TCP_SERVER_H
#define QV_TCP_SERVER_H

// STAND-IN until networking is built: the TCP listener, registered with no
// behaviour.

#include "core/object/reference.h"

class TCP_Server : public Reference {
	QVCLASS(TCP_Server, Reference);
};

#endif // QV_TCP_SERVER_H
