#ifndef QV_IP_UNIX_H
#define QV_IP_UNIX_H

// IP_Unix: the POSIX back end of the resolver: one blocking getaddrinfo per
// lookup (the first answer counts) and the interface list from getifaddrs.
// make_default installs its factory during the OS core set-up.

#include "core/io/ip.h"

class IP_Unix : public IP {
	QVCLASS(IP_Unix, IP);

	IP_Address _resolve_hostname(const String &p_hostname, IP::Type p_type) override;

	static IP *_create_unix();

public:
	void get_local_interfaces(Map<String, Interface_Info> *r_interfaces) const override;

	static void make_default();
};

#endif // QV_IP_UNIX_H
