// UPnP over MiniUPnPc against a loopback gateway (fake_igd.py) that
// answers with exact bytes: the device commands and their argument checks,
// the list and forwarding of UPNP, and discovery itself, which runs in a
// private network namespace whose loopback carries the SSDP multicast.

#include "core/object/class_db.h"
#include "modules/upnp/register_types.h"
#include "modules/upnp/upnp.h"
#include "tests/modules/upnp/fake_igd.h"
#include "tests/support/error_capture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <functional>
#include <sched.h>
#include <string>

namespace QV_TEST_UNIT {

namespace {

const char *WANIP = "urn:schemas-upnp-org:service:WANIPConnection:1";

Ref<UPNPDevice> gateway_at(const FakeIgd &p_igd, const char *p_control = "/ctl/IPConn") {
	Ref<UPNPDevice> dev;
	dev.instance();
	dev->set_igd_control_url(p_igd.url(p_control).c_str());
	dev->set_igd_service_type(WANIP);
	dev->set_igd_our_addr("127.0.0.1");
	dev->set_igd_status(UPNPDevice::IGD_STATUS_OK);
	return dev;
}

bool contains(const std::string &p_text, const std::string &p_part) {
	return p_text.find(p_part) != std::string::npos;
}

const std::string FAILED_COMMAND = "Condition \"i != (0)\" is true. Returned: UPNP::upnp_result(i)";

} // namespace

TEST(UPNPDevice, NewDeviceRefusesBadArgumentsBeforeSending) {
	register_upnp_types();
	Ref<UPNPDevice> dev = Object::cast_to<UPNPDevice>(ClassDB::instance("UPNPDevice"));
	ASSERT_TRUE(dev.is_valid());
	EXPECT_FALSE(dev->is_valid_gateway());
	EXPECT_EQ(dev->get_igd_status(), UPNPDevice::IGD_STATUS_UNKNOWN_ERROR);
	EXPECT_EQ(dev->get_description_url(), String());
	ErrorCapture errors;
	EXPECT_EQ(dev->query_external_address(), String());
	EXPECT_EQ(errors.last(), "Condition \"!is_valid_gateway()\" is true. Returned: \"\"");
	EXPECT_NE(errors.errors.back().file.find("modules/upnp/upnp_device"), std::string::npos);

	dev->set_igd_status((UPNPDevice::IGDStatus)42); // stored as given
	EXPECT_EQ((int)dev->get_igd_status(), 42);
	EXPECT_FALSE(dev->is_valid_gateway());

	const std::string gw = "Condition \"!is_valid_gateway()\" is true. Returned: UPNP::UPNP_RESULT_INVALID_GATEWAY";
	const std::string port = "Condition \"port < 1 || port > 65535\" is true. Returned: UPNP::UPNP_RESULT_INVALID_PORT";
	const std::string internal = "Condition \"port_internal < 0 || port_internal > 65535\" is true. Returned: UPNP::UPNP_RESULT_INVALID_PORT";
	const std::string proto = "Condition \"proto != \"UDP\" && proto != \"TCP\"\" is true. Returned: UPNP::UPNP_RESULT_INVALID_PROTOCOL";
	const std::string duration = "Condition \"duration < 0\" is true. Returned: UPNP::UPNP_RESULT_INVALID_DURATION";
	struct Case {
		bool valid;
		int port, internal;
		const char *proto;
		int duration;
		int result;
		std::string report;
	} cases[] = {
		{ false, 0, 0, "x", 0, UPNP::UPNP_RESULT_INVALID_GATEWAY, gw }, // status first
		{ true, 0, 0, "x", 0, UPNP::UPNP_RESULT_INVALID_PORT, port }, // then the port
		{ true, 65536, 0, "UDP", 0, UPNP::UPNP_RESULT_INVALID_PORT, port },
		{ true, 1, -1, "UDP", 0, UPNP::UPNP_RESULT_INVALID_PORT, internal },
		{ true, 1, 65536, "UDP", 0, UPNP::UPNP_RESULT_INVALID_PORT, internal },
		{ true, 65535, 0, "udp", 0, UPNP::UPNP_RESULT_INVALID_PROTOCOL, proto },
		{ true, 65535, 0, " TCP", 0, UPNP::UPNP_RESULT_INVALID_PROTOCOL, proto },
		{ true, 65535, 0, "", 0, UPNP::UPNP_RESULT_INVALID_PROTOCOL, proto },
		{ true, 1, 65535, "TCP", -1, UPNP::UPNP_RESULT_INVALID_DURATION, duration },
	};
	for (const Case &c : cases) {
		errors.clear();
		dev->set_igd_status(c.valid ? UPNPDevice::IGD_STATUS_OK : UPNPDevice::IGD_STATUS_NO_IGD);
		EXPECT_EQ(dev->add_port_mapping(c.port, c.internal, "", c.proto, c.duration), c.result) << c.port << " " << c.proto;
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last(), c.report);
	}
	errors.clear();
	EXPECT_EQ(dev->delete_port_mapping(0), UPNP::UPNP_RESULT_INVALID_PORT);
	EXPECT_EQ(dev->delete_port_mapping(80, "tcp"), UPNP::UPNP_RESULT_INVALID_PROTOCOL);
	EXPECT_EQ(errors.last(), proto);

	// Deleting ignores the status: the request goes to the (empty) control
	// URL, and MiniUPnPc's failure comes back mapped, never 16.
	errors.clear();
	dev->set_igd_status(UPNPDevice::IGD_STATUS_NO_IGD);
	int r = dev->delete_port_mapping(8080);
	EXPECT_NE(r, UPNP::UPNP_RESULT_INVALID_GATEWAY);
	EXPECT_NE(r, UPNP::UPNP_RESULT_SUCCESS);
	EXPECT_EQ(errors.last(), FAILED_COMMAND);
}

TEST(UPNPDevice, CommandsReachTheLoopbackGatewayAsSent) {
	register_upnp_types();
	TempDir tmp;
	FakeIgd igd(tmp.path("log"));
	ASSERT_NE(igd.port, 0);
	Ref<UPNPDevice> dev = gateway_at(igd);
	ErrorCapture errors;

	EXPECT_EQ(dev->query_external_address(), "11.22.33.44");

	// Script defaults: the same internal port, UDP, MiniUPnPc's own
	// description and lease; then every value given.
	Array port_only;
	port_only.push_back(7000);
	EXPECT_EQ(dev->callv("add_port_mapping", port_only), Variant(0));
	String desc;
	desc.parse_utf8("Jeu \xc3\xa9t\xc3\xa9");
	EXPECT_EQ(dev->add_port_mapping(7100, 7200, desc, "TCP", 3600), 0);
	EXPECT_EQ(errors.count(), 0u);
	std::string log = igd.log();
	EXPECT_TRUE(contains(log, "AddPortMapping NewRemoteHost= NewExternalPort=7000 NewProtocol=UDP NewInternalPort=7000 NewInternalClient=127.0.0.1 NewEnabled=1 NewPortMappingDescription=libminiupnpc NewLeaseDuration=0\n")) << log;
	EXPECT_TRUE(contains(log, "NewExternalPort=7100 NewProtocol=TCP NewInternalPort=7200 NewInternalClient=127.0.0.1 NewEnabled=1 NewPortMappingDescription=Jeu \xc3\xa9t\xc3\xa9 NewLeaseDuration=3600\n")) << log;

	// Removing: once it works, the second time the gateway's fault 714.
	EXPECT_EQ(dev->delete_port_mapping(7000), 0);
	EXPECT_EQ(dev->delete_port_mapping(7000), UPNP::UPNP_RESULT_NO_SUCH_ENTRY_IN_ARRAY);
	EXPECT_EQ(errors.last(), FAILED_COMMAND);

	// Faults and broken answers.
	struct Case {
		const char *control;
		int port;
		int result;
	} cases[] = {
		{ "/ctl/IPConn", 7777, UPNP::UPNP_RESULT_CONFLICT_WITH_OTHER_MAPPING }, // fault 718
		{ "/ctl/IPConn", 6666, UPNP::UPNP_RESULT_UNKNOWN_ERROR }, // an error code that is no number
		{ "/ctl/drop", 7000, UPNP::UPNP_RESULT_HTTP_ERROR }, // closed without an answer
	};
	for (const Case &c : cases) {
		errors.clear();
		EXPECT_EQ(gateway_at(igd, c.control)->add_port_mapping(c.port), c.result) << c.control << " " << c.port;
		EXPECT_EQ(errors.last(), FAILED_COMMAND);
	}
	errors.clear();
	EXPECT_EQ(gateway_at(igd, "/ctl/garbage")->query_external_address(), String());
	EXPECT_EQ(errors.last(), "Condition \"i != (0)\" is true. Returned: \"\"");
	// An address longer than MiniUPnPc's 16 bytes is cut, never overrun.
	EXPECT_EQ(gateway_at(igd, "/ctl/longaddr")->query_external_address(), "123456789012345");
}

TEST(UPNP, ListForwardingAndResultCodes) {
	register_upnp_types();
	TempDir tmp;
	FakeIgd igd(tmp.path("log"));
	ASSERT_NE(igd.port, 0);
	Ref<UPNP> upnp = Object::cast_to<UPNP>(ClassDB::instance("UPNP"));
	ASSERT_TRUE(upnp.is_valid());
	ErrorCapture errors;

	// Empty list: the gateway lookup reports, the commands fail plainly.
	EXPECT_TRUE(upnp->get_gateway().is_null());
	EXPECT_EQ(errors.last(), "Condition \"devices.size() < 1\" is true. Returned: __null");
	EXPECT_NE(errors.errors.back().file.find("modules/upnp/upnp"), std::string::npos);
	EXPECT_EQ(upnp->add_port_mapping(7000), UPNP::UPNP_RESULT_NO_GATEWAY);
	EXPECT_EQ(upnp->delete_port_mapping(7000), UPNP::UPNP_RESULT_NO_GATEWAY);
	EXPECT_EQ(upnp->query_external_address(), String());
	EXPECT_EQ(errors.count(), 4u);

	// List edits and their index and null reports.
	Ref<UPNPDevice> a, b, c;
	a.instance();
	b.instance();
	c.instance();
	upnp->add_device(a);
	upnp->add_device(b);
	upnp->add_device(c);
	errors.clear();
	upnp->add_device(Ref<UPNPDevice>());
	EXPECT_EQ(errors.last(), "Condition \"device == __null\" is true.");
	EXPECT_TRUE(upnp->get_device(-1).is_null());
	EXPECT_TRUE(upnp->get_device(3).is_null());
	upnp->set_device(0, Ref<UPNPDevice>());
	EXPECT_EQ(errors.last(), "Condition \"device == __null\" is true.");
	errors.clear();
	upnp->set_device(5, Ref<UPNPDevice>()); // the index is tested first
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_NE(errors.last().find("index"), std::string::npos);
	upnp->remove_device(0);
	ASSERT_EQ(upnp->get_device_count(), 2);
	EXPECT_EQ(upnp->get_device(0), b);

	// No valid gateway in a non-empty list: null and 26, silently.
	errors.clear();
	EXPECT_TRUE(upnp->get_gateway().is_null());
	EXPECT_EQ(upnp->add_port_mapping(7000), UPNP::UPNP_RESULT_NO_GATEWAY);
	EXPECT_EQ(errors.count(), 0u);

	// The first valid device is the gateway; its mapping is cleared first
	// (that delete fails at the gateway and is reported), then added.
	upnp->set_device(1, gateway_at(igd));
	EXPECT_EQ(upnp->get_gateway(), upnp->get_device(1));
	EXPECT_EQ(upnp->query_external_address(), "11.22.33.44");
	EXPECT_EQ(upnp->add_port_mapping(8000, 0, "", "TCP"), 0);
	EXPECT_EQ(errors.last(), FAILED_COMMAND);
	EXPECT_TRUE(contains(igd.log(), "DeletePortMapping NewRemoteHost= NewExternalPort=8000 NewProtocol=TCP\n/ctl/IPConn AddPortMapping NewRemoteHost= NewExternalPort=8000 NewProtocol=TCP"));
	EXPECT_EQ(upnp->delete_port_mapping(8000, "TCP"), 0);
	upnp->clear_devices();
	EXPECT_EQ(upnp->get_device_count(), 0);

	// discover's argument checks leave the list alone.
	upnp->add_device(a);
	struct Guard {
		int timeout, ttl;
		const char *report;
	} guards[] = {
		{ -1, 2, "Condition \"timeout < 0\" is true. Returned: UPNP_RESULT_INVALID_PARAM" },
		{ 2000, -1, "Condition \"ttl < 0\" is true. Returned: UPNP_RESULT_INVALID_PARAM" },
		{ 2000, 256, "Condition \"ttl > 255\" is true. Returned: UPNP_RESULT_INVALID_PARAM" },
	};
	for (const Guard &g : guards) {
		EXPECT_EQ(upnp->discover(g.timeout, g.ttl), UPNP::UPNP_RESULT_INVALID_PARAM);
		EXPECT_EQ(errors.last(), g.report);
		EXPECT_EQ(upnp->get_device_count(), 1);
	}

	// Settings are stored unchecked.
	upnp->set("discover_local_port", 70000);
	EXPECT_EQ(upnp->get_discover_local_port(), 70000);

	// The result table, and the constants as scripts see them.
	const int codes[][2] = { { 0, 0 }, { -2, 20 }, { -3, 23 }, { -4, 21 }, { -5, 25 }, { -1, 28 }, { 402, 20 },
		{ 403, 1 }, { 501, 5 }, { 606, 1 }, { 713, 28 }, { 714, 4 }, { 715, 6 }, { 716, 7 }, { 718, 13 },
		{ 724, 14 }, { 725, 15 }, { 726, 9 }, { 727, 10 }, { 728, 11 }, { 729, 12 }, { 730, 28 }, { 732, 8 }, { 733, 3 } };
	for (const auto &c : codes) {
		EXPECT_EQ(UPNP::upnp_result(c[0]), c[1]) << c[0];
	}
	bool ok = false;
	EXPECT_EQ(ClassDB::get_integer_constant("UPNP", "UPNP_RESULT_UNKNOWN_ERROR", &ok), 28);
	EXPECT_TRUE(ok);
	EXPECT_EQ(ClassDB::get_integer_constant("UPNPDevice", "IGD_STATUS_UNKNOWN_ERROR", &ok), 9);
	EXPECT_TRUE(ok);
}

namespace {

bool write_file(const char *p_path, const std::string &p_text) {
	int fd = open(p_path, O_WRONLY);
	if (fd < 0) {
		return false;
	}
	bool ok = write(fd, p_text.data(), p_text.size()) == (ssize_t)p_text.size();
	close(fd);
	return ok;
}

// In a forked child: becomes root of a new user and network namespace
// whose loopback is up and routes multicast, so SSDP stays on 127.0.0.1.
bool enter_loopback_namespace() {
	const uid_t uid = getuid();
	const gid_t gid = getgid();
	if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
		return false;
	}
	write_file("/proc/self/setgroups", "deny");
	if (!write_file("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
			!write_file("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
		return false;
	}
	return system("ip link set lo up && ip link set lo multicast on && ip route add 224.0.0.0/4 dev lo") == 0;
}

std::string describe(Ref<UPNP> p_upnp, int p_result) {
	std::string out = "result " + std::to_string(p_result) + "\n";
	for (int i = 0; i < p_upnp->get_device_count(); i++) {
		Ref<UPNPDevice> d = p_upnp->get_device(i);
		out += std::string(d->get_description_url().utf8().get_data()) + " " + d->get_service_type().utf8().get_data() +
				" status " + std::to_string(d->get_igd_status()) + " " + d->get_igd_control_url().utf8().get_data() + " " +
				d->get_igd_service_type().utf8().get_data() + " " + d->get_igd_our_addr().utf8().get_data() + "\n";
	}
	return out;
}

} // namespace

// MiniUPnPc's search cannot be pointed at a port of our choosing, so the
// gateway answers on the real SSDP address, inside a namespace of its own.
TEST(UPNPDiscovery, FindsTheLoopbackGatewayBySsdp) {
	register_upnp_types();
	TempDir tmp;
	const std::string report = tmp.path("report");
	const std::string log = tmp.path("log");
	pid_t pid = fork();
	ASSERT_NE(pid, -1);
	if (pid == 0) {
		FILE *f = fopen(report.c_str(), "wb");
		if (!enter_loopback_namespace()) {
			fputs("no namespace\n", f);
			fclose(f);
			_exit(0);
		}
		Ref<UPNP> upnp;
		upnp.instance();
		upnp->set_discover_multicast_if("127.0.0.1");
		Ref<UPNPDevice> old;
		old.instance();
		upnp->add_device(old);
		std::string out = describe(upnp, upnp->discover(300)); // nobody answers yet
		{
			FakeIgd igd(log, true, 5000);
			out += igd.port == 5000 ? "" : "no gateway\n";
			// Generous waits: the gateway may answer slowly on a loaded machine.
			out += describe(upnp, upnp->discover(4000));
			out += "external " + std::string(upnp->query_external_address().utf8().get_data()) + "\n";
			out += "map " + std::to_string(upnp->add_port_mapping(9000)) + "\n";
			for (const char *filter : { "Printer", "Broken", "Hollow", "internetgatewaydevice" }) {
				out += describe(upnp, upnp->discover(4000, 2, filter));
			}
		}
		fputs(out.c_str(), f);
		fclose(f);
		_exit(0);
	}
	int status = 0;
	waitpid(pid, &status, 0);
	ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
	std::string got;
	FILE *f = fopen(report.c_str(), "rb");
	ASSERT_NE(f, nullptr);
	char buf[4096];
	size_t n;
	while ((n = fread(buf, 1, sizeof(buf), f)) > 0) {
		got.append(buf, n);
	}
	fclose(f);
	if (got == "no namespace\n") {
		GTEST_SKIP() << "no user and network namespace for the SSDP test";
	}
	const std::string ctl = " http://127.0.0.1:5000/ctl/IPConn urn:schemas-upnp-org:service:WANIPConnection:1 127.0.0.1\n";
	const std::string want =
			"result 27\n" // no answer: the list is emptied anyway
			"result 0\n"
			"http://127.0.0.1:5000/rootDesc.xml urn:schemas-upnp-org:device:InternetGatewayDevice:1 status 0" + ctl +
			"external 11.22.33.44\n"
			"map 0\n"
			// Another filter searches everything; the printer is no gateway
			// itself but gets the router found elsewhere in the answers.
			"result 0\n"
			"http://127.0.0.1:5000/printer.xml urn:schemas-upnp-org:device:Printer:1 status 0" + ctl +
			"result 0\n"
			"http://127.0.0.1:5000/404.xml urn:schemas-upnp-org:device:Broken:1 status 1   \n"
			"result 0\n"
			"http://127.0.0.1:5000/empty.xml urn:schemas-upnp-org:device:Hollow:1 status 2   \n"
			"result 0\n"; // the filter is case-sensitive: nothing listed
	EXPECT_EQ(got, want);
}

} // namespace QV_TEST_UNIT
