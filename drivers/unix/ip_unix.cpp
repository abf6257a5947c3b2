/*
 * Turns the system's address structures into IP_Address values for two kinds of query: a host name
 * lookup and a listing of the machine's network interfaces. Both pass through _sockaddr2ip, and
 * both free the list the system allocated once the addresses are copied out. A lookup that fails
 * returns a default IP_Address.
 */
#include "drivers/unix/ip_unix.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

// An IPv4 or IPv6 system address; cleared for any other family.
static IP_Address _sockaddr2ip(const struct sockaddr *p_addr) {
	IP_Address ip;
	if (p_addr->sa_family == AF_INET) {
		const struct sockaddr_in *addr = (const struct sockaddr_in *)p_addr;
		ip.set_ipv4((const uint8_t *)&(addr->sin_addr.s_addr));
	} else if (p_addr->sa_family == AF_INET6) {
		const struct sockaddr_in6 *addr6 = (const struct sockaddr_in6 *)p_addr;
		ip.set_ipv6(addr6->sin6_addr.s6_addr);
	}
	return ip;
}

IP_Address IP_Unix::_resolve_hostname(const String &p_hostname, IP::Type p_type) {
	struct addrinfo hints;
	memset(&hints, 0, sizeof(hints));
	if (p_type == TYPE_IPV4) {
		hints.ai_family = AF_INET;
	} else if (p_type == TYPE_IPV6) {
		hints.ai_family = AF_INET6;
	} else {
		hints.ai_family = AF_UNSPEC;
		// With no family asked for, leaves out address families for which this machine has no
		// configured address.
		hints.ai_flags = AI_ADDRCONFIG;
	}
	struct addrinfo *result = nullptr;
	if (getaddrinfo(p_hostname.utf8().get_data(), nullptr, &hints, &result) != 0) {
		ERR_PRINT("getaddrinfo failed! Cannot resolve hostname.");
		return IP_Address();
	}
	if (result == nullptr || result->ai_addr == nullptr) {
		ERR_PRINT("Invalid response from getaddrinfo");
		if (result) {
			freeaddrinfo(result);
		}
		return IP_Address();
	}
	IP_Address ip = _sockaddr2ip(result->ai_addr);
	freeaddrinfo(result);
	return ip;
}

void IP_Unix::get_local_interfaces(Map<String, Interface_Info> *r_interfaces) const {
	struct ifaddrs *ifaddr = nullptr;
	if (getifaddrs(&ifaddr) != 0 || !ifaddr) {
		return;
	}
	for (struct ifaddrs *ifa = ifaddr; ifa; ifa = ifa->ifa_next) {
		// An interface may come without an address, and other families (link-layer ones, for
		// example) have no IP to report.
		if (!ifa->ifa_addr || (ifa->ifa_addr->sa_family != AF_INET && ifa->ifa_addr->sa_family != AF_INET6)) {
			continue;
		}
		String name = String(ifa->ifa_name);
		// The system lists an interface once per address, so entries are merged by name: eth0
		// listed with two addresses becomes one entry holding both, the later one first.
		Map<String, Interface_Info>::Element *E = r_interfaces->find(name);
		if (!E) {
			Interface_Info info;
			info.name = name;
			info.friendly = name;
			info.index = String::num_uint64(if_nametoindex(ifa->ifa_name));
			E = r_interfaces->insert(name, info);
		}
		E->value().addresses.push_front(_sockaddr2ip(ifa->ifa_addr));
	}
	freeifaddrs(ifaddr);
}

IP *IP_Unix::_create_unix() {
	return memnew(IP_Unix);
}

void IP_Unix::make_default() {
	set_create_func(&_create_unix);
}
