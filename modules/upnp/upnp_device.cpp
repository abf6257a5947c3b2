/*
 * Sends the UPnP commands of one device to its gateway. They go to igd_control_url with
 * igd_service_type, which UPNP::parse_igd() fills during discovery or a script sets through the
 * properties. Ports, protocol and duration are checked locally first, so a bad value costs no
 * network exchange. Failed mapping commands come back through UPNP::upnp_result(), while the
 * address query answers failure with an empty text.
 */
#include "modules/upnp/upnp_device.h"

#include "core/object/class_db.h"
#include "modules/upnp/upnp.h"

#include <miniupnpc/upnpcommands.h>

String UPNPDevice::query_external_address() const {
	ERR_FAIL_COND_V(!is_valid_gateway(), "");

	// MiniUPnPc writes at most 16 bytes, terminator included; zeroed so a
	// reply without an address still reads as a text.
	char addr[16] = {};
	int i = UPNP_GetExternalIPAddress(igd_control_url.utf8().get_data(), igd_service_type.utf8().get_data(), addr);
	ERR_FAIL_COND_V(i != (0), "");
	addr[15] = 0;
	return String(addr);
}

// The first failing check decides the result, so an invalid gateway hides a bad port. For example,
// port 7777 with port_internal 0 and duration 0 sends "7777" for both ports and a null lease. The
// protocol must be in capitals: "udp" is refused.
int UPNPDevice::add_port_mapping(int port, int port_internal, String description, String proto, int duration) const {
	ERR_FAIL_COND_V(!is_valid_gateway(), UPNP::UPNP_RESULT_INVALID_GATEWAY);
	ERR_FAIL_COND_V(port < 1 || port > 65535, UPNP::UPNP_RESULT_INVALID_PORT);
	// Unlike the external port, 0 is allowed here because it is replaced below.
	ERR_FAIL_COND_V(port_internal < 0 || port_internal > 65535, UPNP::UPNP_RESULT_INVALID_PORT);
	ERR_FAIL_COND_V(proto != "UDP" && proto != "TCP", UPNP::UPNP_RESULT_INVALID_PROTOCOL);
	ERR_FAIL_COND_V(duration < 0, UPNP::UPNP_RESULT_INVALID_DURATION);

	// Internal port 0 stands for the external port itself.
	if (port_internal < 1) {
		port_internal = port;
	}
	// The converted texts live to the end of the call. Null description and
	// lease let MiniUPnPc send its own defaults.
	const CharString control = igd_control_url.utf8();
	const CharString service = igd_service_type.utf8();
	const CharString ext_port = itos(port).utf8();
	const CharString int_port = itos(port_internal).utf8();
	// The mapping's target: the gateway forwards incoming traffic to this address.
	const CharString our_addr = igd_our_addr.utf8();
	const CharString desc = description.utf8();
	const CharString protocol = proto.utf8();
	const CharString lease = itos(duration).utf8();
	// The null after the protocol is the remote host, which leaves the mapping open to any sender.
	int i = UPNP_AddPortMapping(control.get_data(), service.get_data(), ext_port.get_data(), int_port.get_data(),
			our_addr.get_data(), description.empty() ? nullptr : desc.get_data(), protocol.get_data(), nullptr,
			duration > 0 ? lease.get_data() : nullptr);
	ERR_FAIL_COND_V(i != (0), UPNP::upnp_result(i));
	return UPNP::UPNP_RESULT_SUCCESS;
}

int UPNPDevice::delete_port_mapping(int port, String proto) const {
	ERR_FAIL_COND_V(port < 1 || port > 65535, UPNP::UPNP_RESULT_INVALID_PORT);
	ERR_FAIL_COND_V(proto != "UDP" && proto != "TCP", UPNP::UPNP_RESULT_INVALID_PROTOCOL);

	const CharString control = igd_control_url.utf8();
	const CharString service = igd_service_type.utf8();
	const CharString ext_port = itos(port).utf8();
	const CharString protocol = proto.utf8();
	// The null remote host must match the one given to UPNP_AddPortMapping, since a gateway
	// identifies a mapping by remote host, external port and protocol.
	int i = UPNP_DeletePortMapping(control.get_data(), service.get_data(), ext_port.get_data(), protocol.get_data(), nullptr);
	// For example, a gateway that answers 714 because it holds no such mapping gives
	// UPNP_RESULT_NO_SUCH_ENTRY_IN_ARRAY.
	ERR_FAIL_COND_V(i != (0), UPNP::upnp_result(i));
	return UPNP::UPNP_RESULT_SUCCESS;
}

void UPNPDevice::_bind_methods() {
	ClassDB::bind_method("is_valid_gateway", &UPNPDevice::is_valid_gateway);
	ClassDB::bind_method("query_external_address", &UPNPDevice::query_external_address);
	// The four defaults belong to the parameters after port, which stays required. UPNP binds the
	// same values for its own method, so keep the two alike.
	ClassDB::bind_method("add_port_mapping", &UPNPDevice::add_port_mapping, 0, String(), String("UDP"), 0);
	ClassDB::bind_method("delete_port_mapping", &UPNPDevice::delete_port_mapping, String("UDP"));

	ClassDB::bind_method("set_description_url", &UPNPDevice::set_description_url);
	ClassDB::bind_method("get_description_url", &UPNPDevice::get_description_url);
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "description_url"), "set_description_url", "get_description_url");
	ClassDB::bind_method("set_service_type", &UPNPDevice::set_service_type);
	ClassDB::bind_method("get_service_type", &UPNPDevice::get_service_type);
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "service_type"), "set_service_type", "get_service_type");
	// The gateway fields are writable, so a script can fill in a device by hand and pass it to
	// UPNP::add_device() without a search.
	ClassDB::bind_method("set_igd_control_url", &UPNPDevice::set_igd_control_url);
	ClassDB::bind_method("get_igd_control_url", &UPNPDevice::get_igd_control_url);
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "igd_control_url"), "set_igd_control_url", "get_igd_control_url");
	ClassDB::bind_method("set_igd_service_type", &UPNPDevice::set_igd_service_type);
	ClassDB::bind_method("get_igd_service_type", &UPNPDevice::get_igd_service_type);
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "igd_service_type"), "set_igd_service_type", "get_igd_service_type");
	ClassDB::bind_method("set_igd_our_addr", &UPNPDevice::set_igd_our_addr);
	ClassDB::bind_method("get_igd_our_addr", &UPNPDevice::get_igd_our_addr);
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "igd_our_addr"), "set_igd_our_addr", "get_igd_our_addr");
	ClassDB::bind_method("set_igd_status", &UPNPDevice::set_igd_status);
	ClassDB::bind_method("get_igd_status", &UPNPDevice::get_igd_status);
	ADD_PROPERTY(PropertyInfo(Variant::INT, "igd_status", PROPERTY_HINT_ENUM), "set_igd_status", "get_igd_status");

	BIND_CONSTANT(IGD_STATUS_OK);
	BIND_CONSTANT(IGD_STATUS_HTTP_ERROR);
	BIND_CONSTANT(IGD_STATUS_HTTP_EMPTY);
	BIND_CONSTANT(IGD_STATUS_NO_URLS);
	BIND_CONSTANT(IGD_STATUS_NO_IGD);
	BIND_CONSTANT(IGD_STATUS_DISCONNECTED);
	BIND_CONSTANT(IGD_STATUS_UNKNOWN_DEVICE);
	BIND_CONSTANT(IGD_STATUS_INVALID_CONTROL);
	BIND_CONSTANT(IGD_STATUS_MALLOC_ERROR);
	BIND_CONSTANT(IGD_STATUS_UNKNOWN_ERROR);
}
