#ifndef QV_DTLS_SERVER_H
#define QV_DTLS_SERVER_H

// STAND-IN until TLS is built: the DTLS server. A TLS back end installs the
// factory; until then instancing by name yields null.

#include "core/object/reference.h"

class DTLSServer : public Reference {
	QVCLASS(DTLSServer, Reference);

public:
	// Installed by a TLS back end; null until then.
	static inline DTLSServer *(*_create)() = nullptr;
	static DTLSServer *create() { return _create ? _create() : nullptr; }
};

#endif // QV_DTLS_SERVER_H
