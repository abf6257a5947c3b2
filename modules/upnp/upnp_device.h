#ifndef QV_UPNP_DEVICE_H
#define QV_UPNP_DEVICE_H

// UPNPDevice: one device that answered a UPnP search, and, when the search
// found a connected Internet gateway through it, the gateway's control URL,
// service type and our address toward it. Its three commands (map a port,
// remove a mapping, ask the external address) each post one SOAP request
// to the control URL through MiniUPnPc and block until the answer; they
// return UPNP's result constants. Only `igd_status` == IGD_STATUS_OK makes a
// device usable as a gateway; the commands never change a field.

#include "core/object/reference.h"

class UPNPDevice : public Reference {
	QVCLASS(UPNPDevice, Reference);

public:
	// Fixed width: a script may store any int, which must stay a valid value.
	enum IGDStatus : int32_t {
		IGD_STATUS_OK,
		IGD_STATUS_HTTP_ERROR,
		IGD_STATUS_HTTP_EMPTY,
		IGD_STATUS_NO_URLS,
		IGD_STATUS_NO_IGD,
		IGD_STATUS_DISCONNECTED,
		IGD_STATUS_UNKNOWN_DEVICE,
		IGD_STATUS_INVALID_CONTROL,
		IGD_STATUS_MALLOC_ERROR,
		IGD_STATUS_UNKNOWN_ERROR,
	};

private:
	String description_url; // the SSDP location of the description document
	String service_type; // the SSDP search target the device answered with
	String igd_control_url; // where every command is posted
	String igd_service_type; // the WAN connection service every command names
	String igd_our_addr; // this machine's address toward the gateway
	IGDStatus igd_status = IGD_STATUS_UNKNOWN_ERROR; // any int a setter stored

protected:
	static void _bind_methods();

public:
	bool is_valid_gateway() const { return igd_status == IGD_STATUS_OK; }
	String query_external_address() const;
	int add_port_mapping(int port, int port_internal = 0, String description = "", String proto = "UDP", int duration = 0) const;
	int delete_port_mapping(int port, String proto = "UDP") const;

	void set_description_url(const String &p_url) { description_url = p_url; }
	String get_description_url() const { return description_url; }
	void set_service_type(const String &p_type) { service_type = p_type; }
	String get_service_type() const { return service_type; }
	void set_igd_control_url(const String &p_url) { igd_control_url = p_url; }
	String get_igd_control_url() const { return igd_control_url; }
	void set_igd_service_type(const String &p_type) { igd_service_type = p_type; }
	String get_igd_service_type() const { return igd_service_type; }
	void set_igd_our_addr(const String &p_addr) { igd_our_addr = p_addr; }
	String get_igd_our_addr() const { return igd_our_addr; }
	void set_igd_status(IGDStatus p_status) { igd_status = p_status; }
	IGDStatus get_igd_status() const { return igd_status; }
};

#endif // QV_UPNP_DEVICE_H
