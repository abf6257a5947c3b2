#ifndef QV_HTTP_CLIENT_H
#define QV_HTTP_CLIENT_H

// STAND-IN until networking is built: the HTTP client, registered with no
// behaviour.

#include "core/object/reference.h"

class HTTPClient : public Reference {
	QVCLASS(HTTPClient, Reference);
};

#endif // QV_HTTP_CLIENT_H
