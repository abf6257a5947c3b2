// Network peers whose transport a C library implements (libnetpeer, an
// in-memory loopback built from the shipped header alone): the neutral
// answers of unbound peers, and the base classes' typed operations running
// over a bound record.

#include "modules/qvnative/c_api/api_tables.h"
#include "modules/qvnative/net/multiplayer_peer_qvnative.h"
#include "modules/qvnative/net/packet_peer_qvnative.h"
#include "modules/qvnative/net/stream_peer_qvnative.h"
#include "tests/modules/qvnative/native_fixture.h"

namespace QV_TEST_UNIT {

class NativeNetPeerTest : public NativeFixture {
protected:
	// Keeps the library loaded for the whole test. Peers are locals of the test bodies, so they
	// are released before TearDown terminates it.
	Ref<QVNative> native;

	void SetUp() override {
		// The base fixture is set up first and torn down last, so the library's life lies entirely
		// within it.
		NativeFixture::SetUp();
		native = native_for(describe("res://libnetpeer.so", false));
		ASSERT_TRUE(native->initialize());
	}
	void TearDown() override {
		native->terminate();
		native.unref();
		NativeFixture::TearDown();
	}
	// Looks up the library's entry by name at each call, "stream" giving netpeer_bind_stream, so
	// the library must be initialised. The flag arrives as a C int: 1 binds, 0 unbinds.
	void bind(const char *p_kind, Object *p_peer, bool p_bind) {
		symbol<void(quoven_object *, int)>(native, (std::string("netpeer_bind_") + p_kind).c_str())(p_peer, p_bind);
	}
};

TEST_F(NativeNetPeerTest, UnboundPeersReportAndAnswerNeutralValues) {
	// Creating the peers by class name also checks that both classes are registered with ClassDB.
	Ref<StreamPeerQVNative> stream = Object::cast_to<StreamPeerQVNative>(ClassDB::instance("StreamPeerQVNative"));
	Ref<MultiplayerPeerQVNative> multiplayer = Object::cast_to<MultiplayerPeerQVNative>(ClassDB::instance("MultiplayerPeerQVNative"));
	ASSERT_TRUE(stream.is_valid() && multiplayer.is_valid());
	ErrorCapture errors;
	const uint8_t byte = 1;
	EXPECT_EQ(stream->put_data(&byte, 1), ERR_UNCONFIGURED);
	EXPECT_EQ(errors.last(), "Condition \"interface == __null\" is true. Returned: ERR_UNCONFIGURED");
	EXPECT_EQ(stream->get_available_bytes(), 0);
	EXPECT_EQ(errors.last(), "Condition \"interface == __null\" is true. Returned: 0");
	// Neutral does not mean zero throughout: an unbound peer says it refuses connections.
	EXPECT_TRUE(multiplayer->is_refusing_new_connections());
	EXPECT_EQ(errors.last(), "Condition \"interface == __null\" is true. Returned: true");
	EXPECT_EQ(multiplayer->get_connection_status(), NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED);
	EXPECT_EQ(multiplayer->get_transfer_mode(), NetworkedMultiplayerPeer::TRANSFER_MODE_UNRELIABLE);
	EXPECT_FALSE(multiplayer->is_server());
	multiplayer->poll();
	// poll() returns nothing, so its message lacks the "Returned:" part.
	EXPECT_EQ(errors.last(), "Condition \"interface == __null\" is true.");
	// One report for each call above: put_data, get_available_bytes, the four multiplayer getters
	// and poll.
	EXPECT_EQ(errors.count(), 7u);

	// A record bound to an object of another class is refused.
	Ref<PacketPeerQVNative> packets = memnew(PacketPeerQVNative);
	errors.clear();
	bind("stream", packets.ptr(), true);
	EXPECT_EQ(errors.last(), "The object to bind is no StreamPeerQVNative.");
	// The refusal must leave the other object untouched, so its record pointer is still null.
	EXPECT_EQ(packets->interface, nullptr);
}

TEST_F(NativeNetPeerTest, TypedStreamAndPacketOperationsRunOverTheRecord) {
	Ref<StreamPeerQVNative> stream = memnew(StreamPeerQVNative);
	bind("stream", stream.ptr(), true);
	stream->put_32(-5);
	String word;
	// The word has two characters but three UTF-8 bytes, so a length counted in characters would
	// show up in the sum below.
	word.parse_utf8("h\xc3\xa9");
	stream->put_utf8_string(word);
	// Four bytes for the integer, four for the string's length prefix and three for its text.
	EXPECT_EQ(stream->get_available_bytes(), 4 + 4 + 3);
	EXPECT_EQ(stream->get_32(), -5);
	EXPECT_EQ(stream->get_utf8_string(), word);

	Ref<PacketPeerQVNative> packets = memnew(PacketPeerQVNative);
	bind("packet", packets.ptr(), true);
	Array value;
	value.push_back(7);
	value.push_back("seven");
	ASSERT_EQ(packets->put_var(value), OK);
	// The whole array travels as a single packet.
	EXPECT_EQ(packets->get_available_packet_count(), 1);
	Variant back;
	ASSERT_EQ(packets->get_var(back), OK);
	EXPECT_EQ(back, Variant(value));

	// Unbound again: the neutral answers come back.
	bind("packet", packets.ptr(), false);
	// Capturing starts after the unbinding, so the one error counted comes from
	// get_max_packet_size.
	ErrorCapture errors;
	EXPECT_EQ(packets->get_max_packet_size(), 0);
	EXPECT_EQ(errors.count(), 1u);
}

TEST_F(NativeNetPeerTest, MultiplayerSettingsReachTheRecord) {
	Ref<MultiplayerPeerQVNative> peer = memnew(MultiplayerPeerQVNative);
	bind("multiplayer", peer.ptr(), true);
	peer->set_transfer_mode(NetworkedMultiplayerPeer::TRANSFER_MODE_RELIABLE);
	peer->set_target_peer(7);
	peer->set_refuse_new_connections(true);
	peer->poll();
	EXPECT_EQ(peer->get_transfer_mode(), NetworkedMultiplayerPeer::TRANSFER_MODE_RELIABLE);
	// The loopback names the target set above as the sender of what comes back.
	EXPECT_EQ(peer->get_packet_peer(), 7);
	EXPECT_TRUE(peer->is_refusing_new_connections());
	EXPECT_TRUE(peer->is_server());
	EXPECT_EQ(peer->get_unique_id(), 1001);
	EXPECT_EQ(peer->get_connection_status(), NetworkedMultiplayerPeer::CONNECTION_CONNECTED);
	const uint8_t data[3] = { 1, 2, 3 };
	ASSERT_EQ(peer->put_packet(data, 3), OK);
	const uint8_t *got = nullptr;
	int size = 0;
	// The packet comes back as a pointer and a size through the out parameters; the test only
	// reads it and frees nothing.
	ASSERT_EQ(peer->get_packet(&got, size), OK);
	EXPECT_EQ(size, 3);
	EXPECT_EQ(got[2], 3);
	// Unbinds while the peer is still alive, as the entry needs the object.
	bind("multiplayer", peer.ptr(), false);
}

// The callbacks take no argument, so each library has its own global counter to show which one was
// told.
int webrtc_a_unregistered = 0;
int webrtc_b_unregistered = 0;
void webrtc_a_gone() {
	webrtc_a_unregistered++;
}
void webrtc_b_gone() {
	webrtc_b_unregistered++;
}
// Fills the record's connection entry; the test opens no connection, so its answer is not
// examined.
quoven_error webrtc_no_connection(quoven_object *) {
	return 1;
}

// The 3.2 table reaches the WebRTC classes' library registration.
TEST_F(NativeNetPeerTest, AReplacedWebRtcLibraryHearsItOnce) {
	const quoven_net_3_2_api_struct &table = qvnative_api_extension_net_3_2;
	const quoven_net_webrtc_library a = { { 3, 2 }, webrtc_a_gone, webrtc_no_connection };
	const quoven_net_webrtc_library b = { { 3, 2 }, webrtc_b_gone, webrtc_no_connection };
	EXPECT_EQ(table.quoven_net_set_webrtc_library(&a), 0);
	// Setting b displaces a, which is told at once, while b hears nothing yet.
	EXPECT_EQ(table.quoven_net_set_webrtc_library(&b), 0);
	EXPECT_EQ(webrtc_a_unregistered, 1);
	EXPECT_EQ(webrtc_b_unregistered, 0);
	// Null removes the current library: b's counter goes to 1 and a's stays at 1, as a was already
	// displaced.
	EXPECT_EQ(table.quoven_net_set_webrtc_library(nullptr), 0);
	EXPECT_EQ(webrtc_b_unregistered, 1);
	EXPECT_EQ(webrtc_a_unregistered, 1);
}

} // namespace QV_TEST_UNIT
