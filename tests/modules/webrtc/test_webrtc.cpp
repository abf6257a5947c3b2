// WebRTC's engine side over the loopback test library: the forwarding
// classes against their C tables (and their fixed answers while unbound),
// library registration, and the multiplayer peer between connections that
// really pair up, open their channels and carry packets.

#include "core/object/class_db.h"
#include "modules/webrtc/register_types.h"
#include "modules/webrtc/webrtc_data_channel_qvnative.h"
#include "modules/webrtc/webrtc_multiplayer.h"
#include "modules/webrtc/webrtc_peer_connection_qvnative.h"
#include "tests/modules/webrtc/loopback_webrtc.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

namespace lw = loopback_webrtc;

class RtcLog : public Object {
	QVCLASS(RtcLog, Object);

public:
	std::vector<std::string> events;

	void on_peer_connected(int p_id) { events.push_back("connected " + std::to_string(p_id)); }
	void on_peer_disconnected(int p_id) { events.push_back("disconnected " + std::to_string(p_id)); }
	void on_succeeded() { events.push_back("succeeded"); }
	void on_server_disconnected() { events.push_back("server_disconnected"); }
	void on_description(String p_type, String p_sdp) { events.push_back("description " + std::string(p_type.utf8().get_data()) + " " + p_sdp.utf8().get_data()); }
	void on_candidate(String p_media, int p_index, String p_name) { events.push_back("candidate " + std::string(p_media.utf8().get_data()) + " " + std::to_string(p_index) + " " + p_name.utf8().get_data()); }

	void watch(Object *p_peer) {
		p_peer->connect("peer_connected", this, "on_peer_connected");
		p_peer->connect("peer_disconnected", this, "on_peer_disconnected");
		p_peer->connect("connection_succeeded", this, "on_succeeded");
		p_peer->connect("server_disconnected", this, "on_server_disconnected");
	}

	static void _bind_methods() {
		ClassDB::bind_method("on_peer_connected", &RtcLog::on_peer_connected);
		ClassDB::bind_method("on_peer_disconnected", &RtcLog::on_peer_disconnected);
		ClassDB::bind_method("on_succeeded", &RtcLog::on_succeeded);
		ClassDB::bind_method("on_server_disconnected", &RtcLog::on_server_disconnected);
		ClassDB::bind_method("on_description", &RtcLog::on_description);
		ClassDB::bind_method("on_candidate", &RtcLog::on_candidate);
	}
};

// A script that answers a connection's candidate by closing the
// multiplayer peer or removing peers from it.
class RtcMeddler : public Object {
	QVCLASS(RtcMeddler, Object);

public:
	WebRTCMultiplayer *mp = nullptr;
	std::vector<int> remove; // ids to remove; empty: close
	void on_candidate(String p_media, int p_index, String p_name) {
		if (remove.empty()) {
			mp->close();
		}
		for (int id : remove) {
			mp->remove_peer(id);
		}
	}
	// On a peer leaving: removes the other ids of `remove` still there.
	void on_left(int p_id) {
		for (int id : remove) {
			if (id != p_id && mp->has_peer(id)) {
				mp->remove_peer(id);
			}
		}
	}
	static void _bind_methods() {
		ClassDB::bind_method("on_candidate", &RtcMeddler::on_candidate);
		ClassDB::bind_method("on_left", &RtcMeddler::on_left);
	}
};

// Registers the module and the loopback library; forgets both afterwards.
struct Loopback {
	Loopback() {
		static bool once = (ClassDB::register_class<RtcLog>(), ClassDB::register_class<RtcMeddler>(), true);
		(void)once;
		register_webrtc_types();
		lw::reset();
		lw::install();
	}
	~Loopback() {
		quoven_net_set_webrtc_library(nullptr);
		unregister_webrtc_types();
		lw::reset();
	}
};

Ref<WebRTCPeerConnection> new_connection() {
	return Ref<WebRTCPeerConnection>(Object::cast_to<WebRTCPeerConnection>(ClassDB::instance("WebRTCPeerConnection")));
}

std::string packet_text(PacketPeer *p_peer) {
	const uint8_t *buf = nullptr;
	int size = 0;
	if (p_peer->get_packet(&buf, size) != OK) {
		return "<none>";
	}
	return std::string((const char *)buf, size);
}

// A script-style call by name.
Variant call_by_name(Object *p_obj, const char *p_method, std::initializer_list<Variant> p_args) {
	Array args;
	for (const Variant &v : p_args) {
		args.push_back(v);
	}
	return p_obj->callv(p_method, args);
}

Error send_text(PacketPeer *p_peer, const std::string &p_text) {
	return p_peer->put_packet((const uint8_t *)p_text.data(), (int)p_text.size());
}

// One side of a mesh: a multiplayer peer with its own id.
struct Side {
	Ref<WebRTCMultiplayer> mp;
	RtcLog log;
	explicit Side(int p_id, bool p_server_compat = false) {
		mp.instance();
		mp->initialize(p_id, p_server_compat);
		log.watch(mp.ptr());
	}
};

// Links a and b with a pair of fresh connections, each added to its side
// under the other's id; the caller polls to open them.
void link(Side &a, int a_id, Side &b, int b_id) {
	Ref<WebRTCPeerConnection> ca = new_connection();
	Ref<WebRTCPeerConnection> cb = new_connection();
	ASSERT_EQ(a.mp->add_peer(ca, b_id), OK);
	ASSERT_EQ(b.mp->add_peer(cb, a_id), OK);
	lw::pair(ca.ptr(), cb.ptr());
}

void poll_all(std::initializer_list<Side *> p_sides, int p_rounds = 4) {
	for (int i = 0; i < p_rounds; i++) {
		for (Side *s : p_sides) {
			s->mp->poll();
		}
	}
}

// a (id 2) linked to b (3) and c (4), both connections open.
void open_star(Side &a, Side &b, Side &c) {
	link(a, 2, b, 3);
	link(a, 2, c, 4);
	poll_all({ &a, &b, &c });
	ASSERT_EQ(a.log.events.size(), 2u);
}

} // namespace

TEST(WebRTCDataChannel, UnboundChannelAnswersItsDefaultsWithReports) {
	Loopback lb;
	Ref<WebRTCDataChannelQVNative> ch = Object::cast_to<WebRTCDataChannelQVNative>(ClassDB::instance("WebRTCDataChannelQVNative"));
	ASSERT_TRUE(ch.is_valid());
	ErrorCapture errors;
	const std::string nul = "Condition \"interface == __null\" is true.";
	const uint8_t *buf = nullptr;
	int size = 77;
	struct Case {
		std::function<bool()> run;
		std::string report;
	} cases[] = {
		{ [&] { return ch->get_available_packet_count() == 0; }, nul + " Returned: 0" },
		{ [&] { return ch->get_max_packet_size() == 0; }, nul + " Returned: 0" },
		{ [&] { return ch->get_packet(&buf, size) == ERR_UNCONFIGURED && size == 77; }, nul + " Returned: ERR_UNCONFIGURED" },
		{ [&] { return ch->put_packet(nullptr, 0) == ERR_UNCONFIGURED; }, nul + " Returned: ERR_UNCONFIGURED" },
		{ [&] { return ch->poll() == ERR_UNCONFIGURED; }, nul + " Returned: ERR_UNCONFIGURED" },
		{ [&] { ch->set_write_mode(WebRTCDataChannel::WRITE_MODE_TEXT); return true; }, nul },
		{ [&] { ch->close(); return true; }, nul },
		{ [&] { return ch->get_write_mode() == WebRTCDataChannel::WRITE_MODE_BINARY; }, nul + " Returned: WRITE_MODE_BINARY" },
		{ [&] { return ch->get_ready_state() == WebRTCDataChannel::STATE_CLOSED; }, nul + " Returned: STATE_CLOSED" },
		{ [&] { return !ch->was_string_packet(); }, nul + " Returned: false" },
		{ [&] { return !ch->is_ordered(); }, nul + " Returned: false" },
		{ [&] { return !ch->is_negotiated(); }, nul + " Returned: false" },
		{ [&] { return ch->get_id() == -1; }, nul + " Returned: -1" },
		{ [&] { return ch->get_max_packet_life_time() == -1; }, nul + " Returned: -1" },
		{ [&] { return ch->get_max_retransmits() == -1; }, nul + " Returned: -1" },
		{ [&] { return ch->get_label() == String(); }, nul + " Returned: \"\"" },
		{ [&] { return ch->get_protocol() == String(); }, nul + " Returned: \"\"" },
	};
	for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
		errors.clear();
		EXPECT_TRUE(cases[i].run()) << "case " << i;
		ASSERT_EQ(errors.count(), 1u) << "case " << i;
		EXPECT_EQ(errors.last(), cases[i].report) << "case " << i;
		EXPECT_NE(errors.errors[0].file.find("modules/webrtc/webrtc_data_channel_qvnative"), std::string::npos);
	}
}

TEST(WebRTCDataChannel, ForwardsToTheBoundTableWithoutConversions) {
	Loopback lb;
	Ref<WebRTCPeerConnection> a = new_connection();
	Dictionary opts;
	opts["id"] = 9;
	opts["negotiated"] = true;
	String cafe;
	cafe.parse_utf8("caf\xc3\xa9");
	Ref<WebRTCDataChannel> ch = a->create_data_channel(cafe, opts);
	ASSERT_TRUE(ch.is_valid());
	lw::Channel *rec = lw::channel_of(ch.ptr());
	ASSERT_NE(rec, nullptr);
	EXPECT_EQ(rec->label, "caf\xc3\xa9"); // UTF-8 to the library

	// Texts back from the library: one code unit per byte; null is empty.
	rec->label = "\xe9t\xe9";
	String label = ch->get_label();
	ASSERT_EQ(label.length(), 3);
	EXPECT_EQ(label[0], 0xe9);
	rec->label_is_null = true;
	EXPECT_EQ(ch->get_label(), String());

	EXPECT_EQ(ch->get_id(), 9);
	EXPECT_TRUE(ch->is_negotiated());
	ch->set_write_mode((WebRTCDataChannel::WriteMode)7); // passed through, not checked
	EXPECT_EQ(rec->write_modes.back(), 7);
	EXPECT_EQ((int)ch->get_write_mode(), 7);
	rec->state = 42;
	EXPECT_EQ((int)ch->get_ready_state(), 42);

	// Packets: the library's bytes are handed out, its errors passed on.
	rec->inbox.push_back({ 'h', 'i' });
	const uint8_t *buf = nullptr;
	int size = 0;
	ASSERT_EQ(ch->get_packet(&buf, size), OK);
	EXPECT_EQ(buf, rec->current.data());
	EXPECT_EQ(size, 2);
	EXPECT_EQ(ch->get_packet(&buf, size), ERR_UNAVAILABLE);
	EXPECT_EQ(ch->put_packet((const uint8_t *)"x", 1), ERR_UNCONFIGURED); // not open

	// Unbinding, then dropping the last reference: no call reaches the table.
	EXPECT_EQ(ch->poll(), OK);
	EXPECT_EQ(rec->polls, 1);
	ch = Ref<WebRTCDataChannel>();
	EXPECT_EQ(rec->closes, 0);

	// The class registry: the abstract class cannot be made; the native
	// one's write mode defaults to binary whatever a library says.
	ErrorCapture errors;
	EXPECT_EQ(ClassDB::instance("WebRTCDataChannel"), nullptr);
	Variant mode = ClassDB::class_get_default_property_value("WebRTCDataChannelQVNative", "write_mode");
	EXPECT_EQ(mode.get_type(), Variant::INT);
	EXPECT_EQ(int(mode), 1);
}

TEST(WebRTCPeerConnection, CreationThroughTheRegisteredLibrary) {
	Loopback lb;
	lw::Library &lib = lw::library();
	ErrorCapture errors;

	// By the abstract name: the library sets it up and binds it.
	Ref<WebRTCPeerConnection> a = new_connection();
	ASSERT_TRUE(a.is_valid());
	EXPECT_EQ(lib.setups, 1);
	EXPECT_EQ(a->get_connection_state(), WebRTCPeerConnection::STATE_NEW);
	EXPECT_EQ(errors.count(), 0u);

	// By the native name: never handed to the library, unbound.
	Ref<WebRTCPeerConnectionQVNative> raw = Object::cast_to<WebRTCPeerConnectionQVNative>(ClassDB::instance("WebRTCPeerConnectionQVNative"));
	ASSERT_TRUE(raw.is_valid());
	EXPECT_EQ(lib.setups, 1);
	EXPECT_EQ(raw->interface, nullptr);

	// A failing set-up still gives the object, bound as the library left it.
	lib.setup_result = ERR_CANT_CREATE;
	Ref<WebRTCPeerConnection> failed = new_connection();
	ASSERT_TRUE(failed.is_valid());
	EXPECT_EQ(errors.last(), "Condition \"err != OK\" is true. Returned: obj");
	EXPECT_EQ(failed->get_connection_state(), WebRTCPeerConnection::STATE_NEW);

	// Replacing the library tells the old one once; null leaves none, and
	// a connection made then is live but unbound.
	static lw::Library second;
	second.table.on_replaced = [] { second.replaced++; };
	EXPECT_EQ(quoven_net_set_webrtc_library(&second.table), OK);
	EXPECT_EQ(lib.replaced, 1);
	EXPECT_EQ(quoven_net_set_webrtc_library(nullptr), OK);
	EXPECT_EQ(second.replaced, 1);
	EXPECT_EQ(lib.replaced, 1);
	EXPECT_EQ(WebRTCPeerConnectionQVNative::default_library, nullptr);
	errors.clear();
	Ref<WebRTCPeerConnection> orphan = new_connection();
	ASSERT_TRUE(orphan.is_valid());
	EXPECT_EQ(errors.last(), "Condition \"!default_library\" is true. Returned: obj");
	EXPECT_EQ(orphan->get_connection_state(), WebRTCPeerConnection::STATE_DISCONNECTED);
	EXPECT_EQ(errors.last(), "Condition \"interface == __null\" is true. Returned: STATE_DISCONNECTED");
}

TEST(WebRTCPeerConnection, UnboundConnectionAnswersItsDefaultsWithReports) {
	Loopback lb;
	Ref<WebRTCPeerConnectionQVNative> pc = Object::cast_to<WebRTCPeerConnectionQVNative>(ClassDB::instance("WebRTCPeerConnectionQVNative"));
	ErrorCapture errors;
	const std::string nul = "Condition \"interface == __null\" is true.";
	const std::string unconf = nul + " Returned: ERR_UNCONFIGURED";
	struct Case {
		std::function<bool()> run;
		std::string report;
	} cases[] = {
		{ [&] { return pc->get_connection_state() == WebRTCPeerConnection::STATE_DISCONNECTED; }, nul + " Returned: STATE_DISCONNECTED" },
		{ [&] { return pc->initialize() == ERR_UNCONFIGURED; }, unconf },
		{ [&] { return pc->create_data_channel("x").is_null(); }, nul + " Returned: __null" },
		{ [&] { return pc->create_offer() == ERR_UNCONFIGURED; }, unconf },
		{ [&] { return pc->set_local_description("offer", "") == ERR_UNCONFIGURED; }, unconf },
		{ [&] { return pc->set_remote_description("offer", "") == ERR_UNCONFIGURED; }, unconf },
		{ [&] { return pc->add_ice_candidate("", 0, "") == ERR_UNCONFIGURED; }, unconf },
		{ [&] { return pc->poll() == ERR_UNCONFIGURED; }, unconf },
		{ [&] { pc->close(); return true; }, nul },
	};
	for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
		errors.clear();
		EXPECT_TRUE(cases[i].run()) << "case " << i;
		ASSERT_EQ(errors.count(), 1u) << "case " << i;
		EXPECT_EQ(errors.last(), cases[i].report) << "case " << i;
		EXPECT_NE(errors.errors[0].file.find("modules/webrtc/webrtc_peer_connection_qvnative"), std::string::npos);
	}
}

// A library may hand either bind function an object of the other class: the
// table is refused with a report and neither object is bound.
TEST(WebRTCNative, BindingToAnObjectOfAnotherClassIsRefused) {
	Loopback lb;
	Ref<WebRTCPeerConnectionQVNative> pc = Object::cast_to<WebRTCPeerConnectionQVNative>(ClassDB::instance("WebRTCPeerConnectionQVNative"));
	Ref<WebRTCDataChannelQVNative> ch = Object::cast_to<WebRTCDataChannelQVNative>(ClassDB::instance("WebRTCDataChannelQVNative"));
	ASSERT_TRUE(pc.is_valid() && ch.is_valid());
	const webrtc_peer_connection_interface pc_table = {};
	const webrtc_data_channel_interface ch_table = {};
	ErrorCapture errors;
	quoven_net_bind_webrtc_peer_connection((quoven_object *)ch.ptr(), &pc_table);
	EXPECT_EQ(errors.last(), "Parameter \"connection\" is null.");
	quoven_net_bind_webrtc_data_channel((quoven_object *)pc.ptr(), &ch_table);
	EXPECT_EQ(errors.last(), "Parameter \"channel\" is null.");
	EXPECT_EQ(errors.count(), 2u);
	EXPECT_EQ(pc->interface, nullptr);
	EXPECT_EQ(ch->interface, nullptr);
}

TEST(WebRTCPeerConnection, NegotiationReachesTheLibraryAndItsSignalsTheScript) {
	Loopback lb;
	RtcLog log;
	Ref<WebRTCPeerConnection> a = new_connection();
	Ref<WebRTCPeerConnection> b = new_connection();
	a->connect("session_description_created", &log, "on_description");
	a->connect("ice_candidate_created", &log, "on_candidate");
	lw::Connection *ra = lw::connection_of(a.ptr());
	lw::Connection *rb = lw::connection_of(b.ptr());

	// Through the script interface, as a game drives it.
	Variant none = a->call("initialize");
	EXPECT_EQ(int(none), OK);
	EXPECT_EQ(ra->calls.back(), "initialize 0"); // an empty dictionary, not null
	EXPECT_EQ(int(a->call("create_offer")), OK);
	ASSERT_EQ(log.events.size(), 2u);
	EXPECT_EQ(log.events[0], "description offer loop:1");
	EXPECT_EQ(log.events[1], "candidate 0 0 candidate:loop");
	EXPECT_EQ(int(call_by_name(a.ptr(), "add_ice_candidate", { "audio", -3, "c" })), OK);
	EXPECT_EQ(ra->calls.back(), "candidate audio -3 c");

	// The answer side; both connect on their next poll.
	EXPECT_EQ(b->set_remote_description("offer", "loop:1"), OK);
	EXPECT_EQ(a->set_remote_description("answer", "loop:2"), OK);
	EXPECT_EQ(b->set_remote_description("offer", "garbage"), ERR_INVALID_PARAMETER); // the library's answer, unchanged
	EXPECT_EQ(rb->calls.back(), "remote offer garbage");
	EXPECT_EQ(a->get_connection_state(), WebRTCPeerConnection::STATE_CONNECTING);
	a->poll();
	b->poll();
	EXPECT_EQ(int(b->call("get_connection_state")), WebRTCPeerConnection::STATE_CONNECTED);
	a->close();
	EXPECT_EQ(a->get_connection_state(), WebRTCPeerConnection::STATE_CLOSED);
}

TEST(WebRTCMultiplayer, InitializeAndAddPeerGuards) {
	Loopback lb;
	Ref<WebRTCMultiplayer> mp;
	mp.instance();
	ErrorCapture errors;

	// Fresh: disconnected, reliable, broadcast, accepting; no id yet.
	EXPECT_EQ(mp->get_connection_status(), NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED);
	EXPECT_EQ(mp->get_transfer_mode(), NetworkedMultiplayerPeer::TRANSFER_MODE_RELIABLE);
	EXPECT_FALSE(mp->is_refusing_new_connections());
	EXPECT_EQ(mp->get_unique_id(), 1);
	EXPECT_EQ(errors.last(), "Condition \"connection_status == CONNECTION_DISCONNECTED\" is true. Returned: 1");
	EXPECT_EQ(mp->get_max_packet_size(), 1200);

	EXPECT_EQ(mp->initialize(-1), ERR_INVALID_PARAMETER);
	EXPECT_EQ(errors.last(), "Condition \"p_self_id < 0 || p_self_id > ~(1 << 31)\" is true. Returned: ERR_INVALID_PARAMETER");
	EXPECT_EQ(mp->get_connection_status(), NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED);
	EXPECT_EQ(mp->initialize(0), OK);
	EXPECT_EQ(mp->get_connection_status(), NetworkedMultiplayerPeer::CONNECTION_CONNECTED);
	EXPECT_EQ(mp->get_unique_id(), 0);
	EXPECT_EQ(mp->initialize(5, true), OK);
	EXPECT_EQ(mp->get_connection_status(), NetworkedMultiplayerPeer::CONNECTION_CONNECTING);
	EXPECT_FALSE(mp->is_server());
	EXPECT_EQ(mp->initialize(1, true), OK);
	EXPECT_EQ(mp->get_connection_status(), NetworkedMultiplayerPeer::CONNECTION_CONNECTED);
	EXPECT_TRUE(mp->is_server());
	EXPECT_EQ(mp->initialize(2147483647), OK);

	// add_peer's guards, in their order; each changes nothing.
	Ref<WebRTCPeerConnection> used = new_connection();
	lw::connection_of(used.ptr())->state = WebRTCPeerConnection::STATE_CONNECTING;
	Ref<WebRTCPeerConnection> fresh = new_connection();
	struct Case {
		std::function<Error()> run;
		Error result;
		std::string report;
	} cases[] = {
		{ [&] { return mp->add_peer(fresh, -2); }, ERR_INVALID_PARAMETER, "Condition \"p_peer_id < 0 || p_peer_id > ~(1 << 31)\" is true. Returned: ERR_INVALID_PARAMETER" },
		{ [&] { return mp->add_peer(fresh, 2, -1); }, ERR_INVALID_PARAMETER, "Condition \"p_unreliable_lifetime < 0\" is true. Returned: ERR_INVALID_PARAMETER" },
		{ [&] { mp->set_refuse_new_connections(true); Error e = mp->add_peer(Ref<WebRTCPeerConnection>(), 2); mp->set_refuse_new_connections(false); return e; }, ERR_UNAUTHORIZED, "Condition \"refuse_connections\" is true. Returned: ERR_UNAUTHORIZED" },
		{ [&] { return mp->add_peer(Ref<WebRTCPeerConnection>(), 2); }, ERR_INVALID_PARAMETER, "Condition \"!p_peer.is_valid()\" is true. Returned: ERR_INVALID_PARAMETER" },
		{ [&] { return mp->add_peer(used, 2); }, ERR_INVALID_PARAMETER, "Condition \"p_peer->get_connection_state() != WebRTCPeerConnection::STATE_NEW\" is true. Returned: ERR_INVALID_PARAMETER" },
	};
	for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
		errors.clear();
		EXPECT_EQ(cases[i].run(), cases[i].result) << "case " << i;
		EXPECT_EQ(errors.last(), cases[i].report) << "case " << i;
		EXPECT_FALSE(mp->has_peer(2));
	}
	EXPECT_TRUE(lw::connection_of(used.ptr())->channels.empty());

	// A channel the library cannot make: FAILED, the record dropped.
	lw::connection_of(fresh.ptr())->fail_channels = true;
	EXPECT_EQ(mp->add_peer(fresh, 2), FAILED);
	EXPECT_EQ(errors.last(), "Condition \"!peer->channels[CH_ORDERED].is_valid()\" is true. Returned: FAILED");
	EXPECT_FALSE(mp->has_peer(2));

	// The three negotiated channels and the peer dictionary.
	Ref<WebRTCPeerConnection> good = new_connection();
	ASSERT_EQ(call_by_name(mp.ptr(), "add_peer", { good, 3 }), Variant(OK));
	lw::Connection *rec = lw::connection_of(good.ptr());
	ASSERT_EQ(rec->channels.size(), 3u);
	const char *labels[] = { "reliable", "ordered", "unreliable" };
	for (int i = 0; i < 3; i++) {
		lw::Channel *c = rec->channels[i];
		EXPECT_EQ(c->label, labels[i]);
		EXPECT_EQ(c->id, i + 1);
		EXPECT_TRUE(c->negotiated);
		EXPECT_EQ(c->ordered, i < 2);
		EXPECT_EQ(c->lifetime, i == 0 ? -1 : 1);
	}
	std::vector<std::string> keys = { "negotiated", "ordered", "id", "maxPacketLifetime" };
	EXPECT_EQ(rec->channels[2]->option_keys, keys);
	Dictionary d = mp->get_peer(3);
	ASSERT_EQ(d.size(), 3);
	EXPECT_EQ(String(d.keys()[0]), "connection");
	EXPECT_EQ(Object::cast_to<Object>(d["connection"]), good.ptr());
	EXPECT_FALSE(bool(d["connected"]));
	EXPECT_EQ(Array(d["channels"]).size(), 3);
	EXPECT_EQ(Dictionary(mp->get_peers()[3]).size(), 3);
	errors.clear();
	EXPECT_TRUE(mp->get_peer(4).empty());
	EXPECT_EQ(errors.last(), "Condition \"!peer_map.has(p_peer_id)\" is true. Returned: Dictionary()");
	mp->remove_peer(4);
	EXPECT_EQ(errors.last(), "Condition \"!peer_map.has(p_peer_id)\" is true.");
}

TEST(WebRTCMultiplayer, MeshPeersOpenOnceAndCarryPackets) {
	Loopback lb;
	Side a(2), b(4), c(9);
	link(a, 2, b, 4);
	link(a, 2, c, 9);
	link(b, 4, c, 9);

	// Connected but channels not yet open: nothing is announced.
	a.mp->poll();
	EXPECT_TRUE(a.log.events.empty());
	poll_all({ &a, &b, &c });
	std::vector<std::string> both = { "connected 4", "connected 9" };
	EXPECT_EQ(a.log.events, both);
	poll_all({ &a, &b, &c }); // later polls do not repeat it
	EXPECT_EQ(a.log.events, both);
	EXPECT_TRUE(bool(a.mp->get_peer(4)["connected"]));

	// Unicast on the reliable channel; the sender is named before the read.
	a.mp->set_target_peer(4);
	EXPECT_EQ(send_text(a.mp.ptr(), "to b"), OK);
	EXPECT_EQ(b.mp->get_available_packet_count(), 0); // nobody selected yet
	b.mp->poll();
	EXPECT_EQ(b.mp->get_available_packet_count(), 1);
	EXPECT_EQ(b.mp->get_packet_peer(), 2);
	EXPECT_EQ(packet_text(b.mp.ptr()), "to b");
	EXPECT_EQ(b.mp->get_packet_peer(), 0);

	// Broadcast but one, on the unreliable channel; a missing target fails.
	a.mp->set_transfer_mode(NetworkedMultiplayerPeer::TRANSFER_MODE_UNRELIABLE);
	a.mp->set_target_peer(-4);
	EXPECT_EQ(send_text(a.mp.ptr(), "not b"), OK);
	EXPECT_EQ(lw::connection_of(Object::cast_to<Object>(c.mp->get_peer(2)["connection"]))->channels[2]->inbox.size(), 1u);
	poll_all({ &b, &c }, 1);
	EXPECT_EQ(b.mp->get_available_packet_count(), 0);
	EXPECT_EQ(c.mp->get_packet_peer(), 2);
	EXPECT_EQ(packet_text(c.mp.ptr()), "not b");
	a.mp->set_target_peer(6);
	ErrorCapture errors;
	EXPECT_EQ(send_text(a.mp.ptr(), "x"), ERR_INVALID_PARAMETER);
	EXPECT_EQ(errors.last(), "Condition \"!E\" is true. Returned: ERR_INVALID_PARAMETER");

	// Broadcast on the reliable channel.
	a.mp->set_transfer_mode(NetworkedMultiplayerPeer::TRANSFER_MODE_RELIABLE);
	a.mp->set_target_peer(0);
	EXPECT_EQ(send_text(a.mp.ptr(), "all"), OK);
	poll_all({ &b, &c }, 1);
	EXPECT_EQ(packet_text(b.mp.ptr()), "all");
	EXPECT_EQ(packet_text(c.mp.ptr()), "all");

	// Nothing selected: ERR_UNAVAILABLE after a new selection.
	errors.clear();
	EXPECT_EQ(packet_text(c.mp.ptr()), "<none>");
	EXPECT_EQ(errors.last(), "Method failed. Returning: ERR_UNAVAILABLE");
}

TEST(WebRTCMultiplayer, ReadsRotateOverPeersWithPackets) {
	Loopback lb;
	Side hub(1), p2(2), p4(4), p9(9);
	link(hub, 1, p2, 2);
	link(hub, 1, p4, 4);
	link(hub, 1, p9, 9);
	poll_all({ &hub, &p2, &p4, &p9 });
	for (Side *s : { &p2, &p4, &p9 }) {
		s->mp->set_target_peer(1);
		send_text(s->mp.ptr(), "a");
		s->mp->set_transfer_mode(NetworkedMultiplayerPeer::TRANSFER_MODE_UNRELIABLE_ORDERED);
		send_text(s->mp.ptr(), "b"); // the ordered channel: read after the reliable one
	}
	hub.mp->poll();
	EXPECT_EQ(hub.mp->get_available_packet_count(), 6);
	std::vector<std::string> got;
	while (hub.mp->get_available_packet_count() > 0) {
		int from = hub.mp->get_packet_peer();
		got.push_back(std::to_string(from) + packet_text(hub.mp.ptr()));
	}
	std::vector<std::string> want = { "2a", "4a", "9a", "2b", "4b", "9b" };
	EXPECT_EQ(got, want);
}

TEST(WebRTCMultiplayer, ServerCompatibilityWaitsForPeerOneAndFallsBack) {
	Loopback lb;
	Side client(5, true), server(1, true), p7(7), p9(9);
	EXPECT_EQ(client.mp->get_connection_status(), NetworkedMultiplayerPeer::CONNECTION_CONNECTING);
	link(client, 5, p7, 7);
	link(client, 5, p9, 9);
	poll_all({ &client, &p7, &p9 });
	EXPECT_TRUE(client.log.events.empty()); // open, but unannounced until the server

	link(client, 5, server, 1);
	poll_all({ &client, &server });
	std::vector<std::string> want = { "connected 1", "succeeded", "connected 7", "connected 9" };
	EXPECT_EQ(client.log.events, want);
	EXPECT_EQ(client.mp->get_connection_status(), NetworkedMultiplayerPeer::CONNECTION_CONNECTED);

	// The server's connection fails: removed on the next poll, the server's
	// leave first; afterwards nothing can be sent although peers remain.
	client.log.events.clear();
	Object *to_server = client.mp->get_peer(1)["connection"];
	lw::connection_of(to_server)->state = WebRTCPeerConnection::STATE_FAILED;
	client.mp->poll();
	want = { "disconnected 1", "server_disconnected" };
	EXPECT_EQ(client.log.events, want);
	EXPECT_FALSE(client.mp->has_peer(1));
	EXPECT_EQ(client.mp->get_connection_status(), NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED);
	ErrorCapture errors;
	EXPECT_EQ(send_text(client.mp.ptr(), "x"), ERR_UNCONFIGURED);
	EXPECT_EQ(errors.last(), "Condition \"connection_status == CONNECTION_DISCONNECTED\" is true. Returned: ERR_UNCONFIGURED");
}

TEST(WebRTCMultiplayer, LostChannelsAndCloseDropPeers) {
	Loopback lb;
	Side a(2), b(3), c(4);
	open_star(a, b, c);

	// b sends; a selects b, then b's channel closes: removed, selection redone.
	b.mp->set_target_peer(2);
	send_text(b.mp.ptr(), "late");
	a.mp->poll();
	EXPECT_EQ(a.mp->get_packet_peer(), 3);
	Object *to_b = a.mp->get_peer(3)["connection"];
	lw::connection_of(to_b)->channels[1]->state = WebRTCDataChannel::STATE_CLOSING;
	a.log.events.clear();
	a.mp->poll();
	EXPECT_EQ(a.log.events, std::vector<std::string>{ "disconnected 3" });
	EXPECT_EQ(a.mp->get_packet_peer(), 0);

	// A peer replaced under its id: no leave signal, announced again.
	Ref<WebRTCPeerConnection> again = new_connection();
	EXPECT_EQ(a.mp->add_peer(again, 4), OK);
	EXPECT_TRUE(a.log.events.size() == 1u);

	// close drops every peer silently and keeps the mode settings.
	a.mp->set_refuse_new_connections(true);
	a.mp->set_transfer_mode(NetworkedMultiplayerPeer::TRANSFER_MODE_UNRELIABLE);
	a.mp->close();
	EXPECT_EQ(a.log.events.size(), 1u);
	EXPECT_TRUE(a.mp->get_peers().empty());
	EXPECT_TRUE(a.mp->is_refusing_new_connections());
	EXPECT_EQ(a.mp->get_transfer_mode(), NetworkedMultiplayerPeer::TRANSFER_MODE_UNRELIABLE);
	EXPECT_EQ(a.mp->get_connection_status(), NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED);
	// Nothing was closed on the library side.
	EXPECT_NE(lw::connection_of(to_b)->state, WebRTCPeerConnection::STATE_CLOSED);
}

// A library that reports candidates from its poll reaches script handlers
// in the middle of the multiplayer peer's walk; handlers that close it or
// remove peers (the polled one, a later one) leave the walk safe, and no
// peer they removed is announced afterwards.
TEST(WebRTCMultiplayer, HandlersInsideAConnectionsPollMayRemovePeersOrClose) {
	Loopback lb;
	struct Case {
		const char *name;
		std::vector<int> remove;
		std::vector<std::string> events;
	} cases[] = {
		{ "close", {}, {} },
		{ "the polled peer and the next", { 3, 4 }, {} },
		{ "the next peer only", { 4 }, { "connected 3" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Side a(2), b(3), d(4);
		link(a, 2, b, 3);
		link(a, 2, d, 4);
		RtcMeddler meddler;
		meddler.mp = a.mp.ptr();
		meddler.remove = c.remove;
		Object *to_b = a.mp->get_peer(3)["connection"];
		to_b->connect("ice_candidate_created", &meddler, "on_candidate");
		lw::connection_of(to_b)->poll_candidates.push_back("candidate:late");
		ErrorCapture quiet(true);
		poll_all({ &a, &b, &d });
		EXPECT_EQ(a.log.events, c.events);
		EXPECT_EQ(a.mp->has_peer(3), std::find(c.remove.begin(), c.remove.end(), 3) == c.remove.end() && !c.remove.empty());
		EXPECT_FALSE(a.mp->has_peer(4));
	}
}

// Two peers lost in one poll, the first one's leave handler removing the
// second: the second leaves once, and the walk's own removal of it, now
// gone, reports so.
TEST(WebRTCMultiplayer, APeerALeaveHandlerRemovedLeavesOnceAndTheWalkReportsIt) {
	Loopback lb;
	Side a(2), b(3), d(4);
	open_star(a, b, d);
	RtcMeddler meddler;
	meddler.mp = a.mp.ptr();
	meddler.remove = { 3, 4 };
	a.mp->connect("peer_disconnected", &meddler, "on_left");
	for (int id : { 3, 4 }) {
		Object *to = a.mp->get_peer(id)["connection"];
		lw::connection_of(to)->channels[1]->state = WebRTCDataChannel::STATE_CLOSING;
	}
	a.log.events.clear();
	ErrorCapture errors(true);
	a.mp->poll();
	EXPECT_EQ(a.log.events, (std::vector<std::string>{ "disconnected 3", "disconnected 4" }));
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last(), "Condition \"!peer_map.has(p_peer_id)\" is true.");
	EXPECT_TRUE(a.mp->get_peers().empty());
}

// "All but -target" for the lowest int leaves no peer out: every peer gets
// the packet, as with any other negative target naming no peer.
TEST(WebRTCMultiplayer, LowestTargetReachesEveryPeer) {
	Loopback lb;
	Side a(2), b(3), d(4);
	link(a, 2, b, 3);
	link(a, 2, d, 4);
	poll_all({ &a, &b, &d });
	ErrorCapture errors(true);
	a.mp->set_target_peer(INT32_MIN);
	EXPECT_EQ(send_text(a.mp.ptr(), "x"), OK);
	EXPECT_EQ(errors.count(), 0u);
	poll_all({ &b, &d }, 1);
	EXPECT_EQ(packet_text(b.mp.ptr()), "x");
	EXPECT_EQ(packet_text(d.mp.ptr()), "x");
}

} // namespace QV_TEST_UNIT
