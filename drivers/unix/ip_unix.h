#ifndef QV_IP_UNIX_H
#define QV_IP_UNIX_H

// STAND-IN until networking is built: the platform's host-name resolver.
// make_default installs its factory, so core registration makes one; it
// resolves nothing yet.

#include "core/io/ip.h"

class IP_Unix : public IP {
	QVCLASS(IP_Unix, IP);

	static IP *_create_unix() { return memnew(IP_Unix); }

public:
	static void make_default() { set_create_func(&_create_unix); }
};

#endif // QV_IP_UNIX_H
