#ifndef QV_UPNP_H
#define QV_UPNP_H

// UPNP: finds UPnP devices on the local network with an SSDP search
// (MiniUPnPc), keeps each answering device that passes the filter as a
// UPNPDevice in `devices`, in answer order, and forwards port mappings and
// the external-address query to the first device whose gateway test
// succeeded. Every operation blocks the calling thread until its network
// exchange ends. Results are the plain int constants below, shared with
// UPNPDevice; upnp_result maps MiniUPnPc's codes and the gateway's UPnP
// error numbers onto them.

#include "core/object/reference.h"
#include "core/templates/vector.h"
#include "modules/upnp/upnp_device.h"

struct UPNPDev;

class UPNP : public Reference {
	QVCLASS(UPNP, Reference);

public:
	enum UPNPResult {
		UPNP_RESULT_SUCCESS,
		UPNP_RESULT_NOT_AUTHORIZED,
		UPNP_RESULT_PORT_MAPPING_NOT_FOUND,
		UPNP_RESULT_INCONSISTENT_PARAMETERS,
		UPNP_RESULT_NO_SUCH_ENTRY_IN_ARRAY,
		UPNP_RESULT_ACTION_FAILED,
		UPNP_RESULT_SRC_IP_WILDCARD_NOT_PERMITTED,
		UPNP_RESULT_EXT_PORT_WILDCARD_NOT_PERMITTED,
		UPNP_RESULT_INT_PORT_WILDCARD_NOT_PERMITTED,
		UPNP_RESULT_REMOTE_HOST_MUST_BE_WILDCARD,
		UPNP_RESULT_EXT_PORT_MUST_BE_WILDCARD,
		UPNP_RESULT_NO_PORT_MAPS_AVAILABLE,
		UPNP_RESULT_CONFLICT_WITH_OTHER_MECHANISM,
		UPNP_RESULT_CONFLICT_WITH_OTHER_MAPPING,
		UPNP_RESULT_SAME_PORT_VALUES_REQUIRED,
		UPNP_RESULT_ONLY_PERMANENT_LEASE_SUPPORTED,
		UPNP_RESULT_INVALID_GATEWAY,
		UPNP_RESULT_INVALID_PORT,
		UPNP_RESULT_INVALID_PROTOCOL,
		UPNP_RESULT_INVALID_DURATION,
		UPNP_RESULT_INVALID_ARGS,
		UPNP_RESULT_INVALID_RESPONSE,
		UPNP_RESULT_INVALID_PARAM,
		UPNP_RESULT_HTTP_ERROR,
		UPNP_RESULT_SOCKET_ERROR,
		UPNP_RESULT_MEM_ALLOC_ERROR,
		UPNP_RESULT_NO_GATEWAY,
		UPNP_RESULT_NO_DEVICES,
		UPNP_RESULT_UNKNOWN_ERROR,
	};

private:
	String discover_multicast_if; // interface of the search; "" lets MiniUPnPc choose
	int discover_local_port = 0; // source port of the search, passed on unchecked
	bool discover_ipv6 = false;
	Vector<Ref<UPNPDevice>> devices; // the last discovery's devices, or as scripts edited them; no null entry

	void parse_igd(Ref<UPNPDevice> device, UPNPDev *devlist);

protected:
	static void _bind_methods();

public:
	static int upnp_result(int in);

	int get_device_count() const { return devices.size(); }
	Ref<UPNPDevice> get_device(int index) const;
	void add_device(Ref<UPNPDevice> device);
	void set_device(int index, Ref<UPNPDevice> device);
	void remove_device(int index);
	void clear_devices() { devices.resize(0); }

	Ref<UPNPDevice> get_gateway() const;

	int discover(int timeout = 2000, int ttl = 2, const String &filter = "InternetGatewayDevice");

	String query_external_address() const;
	int add_port_mapping(int port, int port_internal = 0, String description = "", String proto = "UDP", int duration = 0) const;
	int delete_port_mapping(int port, String proto = "UDP") const;

	void set_discover_multicast_if(const String &m_if) { discover_multicast_if = m_if; }
	String get_discover_multicast_if() const { return discover_multicast_if; }
	void set_discover_local_port(int port) { discover_local_port = port; }
	int get_discover_local_port() const { return discover_local_port; }
	void set_discover_ipv6(bool ipv6) { discover_ipv6 = ipv6; }
	bool is_discover_ipv6() const { return discover_ipv6; }
};

#endif // QV_UPNP_H
