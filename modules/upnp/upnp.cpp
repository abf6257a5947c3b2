/*
 * Runs the UPnP search through MiniUPnPc, tests the answers for a usable gateway and translates
 * result codes into the class's constants. discover() empties `devices`, searches, and passes each
 * answer that matches the filter through parse_igd() before storing it. The port mapping and
 * address calls go to whatever get_gateway() finds in that list, so they need an earlier
 * discover() or devices added by hand. MiniUPnPc's device list and URL strings are C allocations
 * that must be released on each way out.
 */
#include "modules/upnp/upnp.h"

#include "core/object/class_db.h"

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/miniwget.h>

#include <cstdlib>
#include <cstring>

// The gateway error numbers of a fault reply and MiniUPnPc's own negative
// command results, with the constant each stands for; anything else is
// UPNP_RESULT_UNKNOWN_ERROR.
static const struct {
	// The two sources cannot clash: MiniUPnPc's own codes are negative, the gateway's error
	// numbers positive, and 0 is success.
	int code;
	int result;
} UPNP_RESULT_TABLE[] = {
	{ 0, UPNP::UPNP_RESULT_SUCCESS },
	{ -2, UPNP::UPNP_RESULT_INVALID_ARGS },
	{ -3, UPNP::UPNP_RESULT_HTTP_ERROR },
	{ -4, UPNP::UPNP_RESULT_INVALID_RESPONSE },
	{ -5, UPNP::UPNP_RESULT_MEM_ALLOC_ERROR },
	{ 402, UPNP::UPNP_RESULT_INVALID_ARGS },
	{ 403, UPNP::UPNP_RESULT_NOT_AUTHORIZED },
	{ 501, UPNP::UPNP_RESULT_ACTION_FAILED },
	{ 606, UPNP::UPNP_RESULT_NOT_AUTHORIZED },
	{ 714, UPNP::UPNP_RESULT_NO_SUCH_ENTRY_IN_ARRAY },
	{ 715, UPNP::UPNP_RESULT_SRC_IP_WILDCARD_NOT_PERMITTED },
	{ 716, UPNP::UPNP_RESULT_EXT_PORT_WILDCARD_NOT_PERMITTED },
	{ 718, UPNP::UPNP_RESULT_CONFLICT_WITH_OTHER_MAPPING },
	{ 724, UPNP::UPNP_RESULT_SAME_PORT_VALUES_REQUIRED },
	{ 725, UPNP::UPNP_RESULT_ONLY_PERMANENT_LEASE_SUPPORTED },
	{ 726, UPNP::UPNP_RESULT_REMOTE_HOST_MUST_BE_WILDCARD },
	{ 727, UPNP::UPNP_RESULT_EXT_PORT_MUST_BE_WILDCARD },
	{ 728, UPNP::UPNP_RESULT_NO_PORT_MAPS_AVAILABLE },
	{ 729, UPNP::UPNP_RESULT_CONFLICT_WITH_OTHER_MECHANISM },
	{ 732, UPNP::UPNP_RESULT_INT_PORT_WILDCARD_NOT_PERMITTED },
	{ 733, UPNP::UPNP_RESULT_INCONSISTENT_PARAMETERS },
};

// Several codes may share one constant, as 403 and 606 do, so the mapping cannot be reversed. A
// code without a row, such as 500, ends up at the final return.
int UPNP::upnp_result(int in) {
	for (const auto &e : UPNP_RESULT_TABLE) {
		if (e.code == in) {
			return e.result;
		}
	}
	return UPNP_RESULT_UNKNOWN_ERROR;
}

// The gateway test's outcomes other than 1 (a connected gateway).
static UPNPDevice::IGDStatus _igd_failure_status(int p_igd) {
	switch (p_igd) {
		case 0:
			return UPNPDevice::IGD_STATUS_NO_IGD;
		case 2:
			return UPNPDevice::IGD_STATUS_DISCONNECTED;
		case 3:
			return UPNPDevice::IGD_STATUS_UNKNOWN_DEVICE;
		// Takes in the negative results, which report a failure inside the test itself.
		default:
			return UPNPDevice::IGD_STATUS_UNKNOWN_ERROR;
	}
}

// Fills dev in stages; each failure sets its own status and returns early. Control URL, service
// type and local address are set only on success. devlist must still be alive, since
// UPNP_GetValidIGD reads the whole list and not just dev's entry.
void UPNP::parse_igd(Ref<UPNPDevice> dev, UPNPDev *devlist) {
	int size = 0;
	// Starts at a value other than 200, so a download that ends without an HTTP status counts as
	// an error.
	int status_code = -1;
	char *xml = (char *)miniwget(dev->get_description_url().utf8().get_data(), &size, 0, &status_code);

	if (status_code != 200) {
		dev->set_igd_status(UPNPDevice::IGD_STATUS_HTTP_ERROR);
		// May be null after a failed download, which free() accepts.
		free(xml);
		return;
	}
	if (!xml || size < 1) {
		dev->set_igd_status(UPNPDevice::IGD_STATUS_HTTP_EMPTY);
		free(xml);
		return;
	}

	// Zeroed because FreeUPNPUrls below also runs when the gateway test filled nothing in, and
	// must then find null pointers instead of garbage.
	struct UPNPUrls *urls = (struct UPNPUrls *)calloc(1, sizeof(struct UPNPUrls));
	if (!urls) {
		dev->set_igd_status(UPNPDevice::IGD_STATUS_MALLOC_ERROR);
		free(xml);
		return;
	}
	free(xml); // only the tests above needed it

	struct IGDdatas data;
	memset(&data, 0, sizeof(data));
	char addr[16] = {};
	// addr receives this machine's own address on the local network, which
	// UPNPDevice::add_port_mapping() later sends as the target of a mapping.
	int igd = UPNP_GetValidIGD(devlist, urls, &data, addr, 16);

	if (igd != 1) {
		// This releases only the strings inside the struct; the struct itself came from calloc and
		// needs its own free().
		FreeUPNPUrls(urls);
		free(urls);
		dev->set_igd_status(_igd_failure_status(igd));
		return;
	}
	// Commands are sent to the control URL, so a connected gateway that gives none is still
	// refused.
	if (!urls->controlURL || urls->controlURL[0] == '\0') {
		FreeUPNPUrls(urls);
		free(urls);
		dev->set_igd_status(UPNPDevice::IGD_STATUS_INVALID_CONTROL);
		return;
	}

	addr[15] = 0;
	// The strings have to be read out before FreeUPNPUrls releases them.
	dev->set_igd_control_url(urls->controlURL);
	dev->set_igd_service_type(data.first.servicetype);
	dev->set_igd_our_addr(addr);
	dev->set_igd_status(UPNPDevice::IGD_STATUS_OK);
	FreeUPNPUrls(urls);
	free(urls);
}

// The targets searched when the filter names a gateway (or is empty).
static const char *const GATEWAY_TARGETS[] = {
	"urn:schemas-upnp-org:device:InternetGatewayDevice:1",
	"urn:schemas-upnp-org:service:WANIPConnection:1",
	"urn:schemas-upnp-org:service:WANPPPConnection:1",
	"upnp:rootdevice",
	nullptr
};
static const char *const ALL_TARGETS[] = { "ssdp:all", nullptr };

// The filter must contain one of the names, not the reverse: "WANIPConnection:1" counts, while
// "Gateway" does not and leads to the broad search.
static bool _filter_names_gateway(const String &p_filter) {
	static const char *const names[] = { "InternetGatewayDevice", "WANIPConnection", "WANPPPConnection", "rootdevice" };
	if (p_filter.empty()) {
		return true;
	}
	for (const char *n : names) {
		if (p_filter.find(n) != -1) {
			return true;
		}
	}
	return false;
}

// Leaves the matches in `devices`. Bad arguments return before the old list is touched; a later
// failure leaves it empty. Success does not promise a match: if devices answer but none passes the
// filter, the result is still UPNP_RESULT_SUCCESS with an empty list. The timeout is in
// milliseconds.
int UPNP::discover(int timeout, int ttl, const String &filter) {
	ERR_FAIL_COND_V(timeout < 0, UPNP_RESULT_INVALID_PARAM);
	ERR_FAIL_COND_V(ttl < 0, UPNP_RESULT_INVALID_PARAM);
	// The TTL is passed on as one byte; without this limit 256 would wrap to 0 in the cast below.
	ERR_FAIL_COND_V(ttl > 255, UPNP_RESULT_INVALID_PARAM);

	devices.resize(0);

	int error = 0;
	const CharString multicast_if = discover_multicast_if.utf8();
	struct UPNPDev *devlist = upnpDiscoverDevices(_filter_names_gateway(filter) ? GATEWAY_TARGETS : ALL_TARGETS,
			timeout, multicast_if.get_data(), nullptr, discover_local_port, discover_ipv6, (unsigned char)ttl, &error, 0);

	if (error != 0) {
		if (devlist) {
			freeUPNPDevlist(devlist);
		}
		if (error == UPNPDISCOVER_MEMORY_ERROR) {
			return UPNP_RESULT_MEM_ALLOC_ERROR;
		}
		return error == UPNPDISCOVER_SOCKET_ERROR ? UPNP_RESULT_SOCKET_ERROR : UPNP_RESULT_UNKNOWN_ERROR;
	}
	if (!devlist) {
		return UPNP_RESULT_NO_DEVICES;
	}

	const CharString filter_bytes = filter.utf8();
	for (struct UPNPDev *d = devlist; d; d = d->pNext) {
		const char *st = d->st ? d->st : "";
		// A plain substring test on the answer's search target; an empty filter keeps every
		// answer. With the default filter, "urn:schemas-upnp-org:device:InternetGatewayDevice:1"
		// passes and "upnp:rootdevice" is skipped.
		if (filter_bytes.length() > 0 && !strstr(st, filter_bytes.get_data())) {
			continue;
		}
		Ref<UPNPDevice> dev;
		dev.instance();
		dev->set_description_url(d->descURL ? d->descURL : "");
		dev->set_service_type(st);
		// Reads the whole list, so freeing it has to wait until the loop is done. A device that
		// fails the test is stored all the same, with the reason in its status.
		parse_igd(dev, devlist);
		devices.push_back(dev);
	}

	freeUPNPDevlist(devlist);
	return UPNP_RESULT_SUCCESS;
}

Ref<UPNPDevice> UPNP::get_device(int index) const {
	ERR_FAIL_INDEX_V(index, devices.size(), nullptr);
	return devices.get(index);
}

// Null is refused here and in set_device() because get_gateway() calls into the entries without a
// check.
void UPNP::add_device(Ref<UPNPDevice> device) {
	ERR_FAIL_COND(device == NULL);
	devices.push_back(device);
}

void UPNP::set_device(int index, Ref<UPNPDevice> device) {
	ERR_FAIL_INDEX(index, devices.size());
	ERR_FAIL_COND(device == NULL);
	devices.set(index, device);
}

void UPNP::remove_device(int index) {
	ERR_FAIL_INDEX(index, devices.size());
	devices.remove(index);
}

// The first valid gateway in list order wins, so editing the list can change which device serves
// the calls below. An empty list is treated as an error, while a list without a valid gateway just
// gives null.
Ref<UPNPDevice> UPNP::get_gateway() const {
	ERR_FAIL_COND_V(devices.size() < 1, NULL);
	for (int i = 0; i < devices.size(); i++) {
		Ref<UPNPDevice> dev = devices.get(i);
		if (dev->is_valid_gateway()) {
			return dev;
		}
	}
	return nullptr;
}

String UPNP::query_external_address() const {
	Ref<UPNPDevice> dev = get_gateway();
	if (dev.is_null()) {
		return "";
	}
	return dev->query_external_address();
}

int UPNP::add_port_mapping(int port, int port_internal, String description, String proto, int duration) const {
	Ref<UPNPDevice> dev = get_gateway();
	if (dev.is_null()) {
		return UPNP_RESULT_NO_GATEWAY;
	}
	// A stale mapping of the same port would make the gateway refuse the new one.
	dev->delete_port_mapping(port, proto);
	// The result of the delete is not looked at, since having nothing to delete must not stop the
	// new mapping. If this call then fails, the earlier mapping may already be gone.
	return dev->add_port_mapping(port, port_internal, description, proto, duration);
}

int UPNP::delete_port_mapping(int port, String proto) const {
	Ref<UPNPDevice> dev = get_gateway();
	if (dev.is_null()) {
		return UPNP_RESULT_NO_GATEWAY;
	}
	return dev->delete_port_mapping(port, proto);
}

void UPNP::_bind_methods() {
	ClassDB::bind_method("get_device_count", &UPNP::get_device_count);
	ClassDB::bind_method("get_device", &UPNP::get_device);
	ClassDB::bind_method("add_device", &UPNP::add_device);
	ClassDB::bind_method("set_device", &UPNP::set_device);
	ClassDB::bind_method("remove_device", &UPNP::remove_device);
	ClassDB::bind_method("clear_devices", &UPNP::clear_devices);
	ClassDB::bind_method("get_gateway", &UPNP::get_gateway);
	// The trailing values are defaults for the last parameters and repeat those in upnp.h; change
	// both together, or script and C++ calls will differ.
	ClassDB::bind_method("discover", &UPNP::discover, 2000, 2, String("InternetGatewayDevice"));
	ClassDB::bind_method("query_external_address", &UPNP::query_external_address);
	ClassDB::bind_method("add_port_mapping", &UPNP::add_port_mapping, 0, String(), String("UDP"), 0);
	ClassDB::bind_method("delete_port_mapping", &UPNP::delete_port_mapping, String("UDP"));

	ClassDB::bind_method("set_discover_multicast_if", &UPNP::set_discover_multicast_if);
	ClassDB::bind_method("get_discover_multicast_if", &UPNP::get_discover_multicast_if);
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "discover_multicast_if"), "set_discover_multicast_if", "get_discover_multicast_if");
	ClassDB::bind_method("set_discover_local_port", &UPNP::set_discover_local_port);
	ClassDB::bind_method("get_discover_local_port", &UPNP::get_discover_local_port);
	ADD_PROPERTY(PropertyInfo(Variant::INT, "discover_local_port", PROPERTY_HINT_RANGE, "0,65535"), "set_discover_local_port", "get_discover_local_port");
	ClassDB::bind_method("set_discover_ipv6", &UPNP::set_discover_ipv6);
	ClassDB::bind_method("is_discover_ipv6", &UPNP::is_discover_ipv6);
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "discover_ipv6"), "set_discover_ipv6", "is_discover_ipv6");

	BIND_CONSTANT(UPNP_RESULT_SUCCESS);
	BIND_CONSTANT(UPNP_RESULT_NOT_AUTHORIZED);
	BIND_CONSTANT(UPNP_RESULT_PORT_MAPPING_NOT_FOUND);
	BIND_CONSTANT(UPNP_RESULT_INCONSISTENT_PARAMETERS);
	BIND_CONSTANT(UPNP_RESULT_NO_SUCH_ENTRY_IN_ARRAY);
	BIND_CONSTANT(UPNP_RESULT_ACTION_FAILED);
	BIND_CONSTANT(UPNP_RESULT_SRC_IP_WILDCARD_NOT_PERMITTED);
	BIND_CONSTANT(UPNP_RESULT_EXT_PORT_WILDCARD_NOT_PERMITTED);
	BIND_CONSTANT(UPNP_RESULT_INT_PORT_WILDCARD_NOT_PERMITTED);
	BIND_CONSTANT(UPNP_RESULT_REMOTE_HOST_MUST_BE_WILDCARD);
	BIND_CONSTANT(UPNP_RESULT_EXT_PORT_MUST_BE_WILDCARD);
	BIND_CONSTANT(UPNP_RESULT_NO_PORT_MAPS_AVAILABLE);
	BIND_CONSTANT(UPNP_RESULT_CONFLICT_WITH_OTHER_MECHANISM);
	BIND_CONSTANT(UPNP_RESULT_CONFLICT_WITH_OTHER_MAPPING);
	BIND_CONSTANT(UPNP_RESULT_SAME_PORT_VALUES_REQUIRED);
	BIND_CONSTANT(UPNP_RESULT_ONLY_PERMANENT_LEASE_SUPPORTED);
	BIND_CONSTANT(UPNP_RESULT_INVALID_GATEWAY);
	BIND_CONSTANT(UPNP_RESULT_INVALID_PORT);
	BIND_CONSTANT(UPNP_RESULT_INVALID_PROTOCOL);
	BIND_CONSTANT(UPNP_RESULT_INVALID_DURATION);
	BIND_CONSTANT(UPNP_RESULT_INVALID_ARGS);
	BIND_CONSTANT(UPNP_RESULT_INVALID_RESPONSE);
	BIND_CONSTANT(UPNP_RESULT_INVALID_PARAM);
	BIND_CONSTANT(UPNP_RESULT_HTTP_ERROR);
	BIND_CONSTANT(UPNP_RESULT_SOCKET_ERROR);
	BIND_CONSTANT(UPNP_RESULT_MEM_ALLOC_ERROR);
	BIND_CONSTANT(UPNP_RESULT_NO_GATEWAY);
	BIND_CONSTANT(UPNP_RESULT_NO_DEVICES);
	BIND_CONSTANT(UPNP_RESULT_UNKNOWN_ERROR);
}
