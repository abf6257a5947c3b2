// Framed packets and typed stream values from a stranger: every packet the
// framing yields lies inside the bytes received, lengths never make us
// allocate beyond bounds, and nothing crashes or hangs.

#include "core/io/packet_peer.h"
#include "core/register_core_types.h"
#include "core/variant/variant.h"
#include "tests/support/test_os.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	static TestOS os;
	os.initialize_core();
	register_core_types();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > (1 << 20)) {
		return 0;
	}
	PoolVector<uint8_t> bytes;
	bytes.resize(size);
	{
		PoolVector<uint8_t>::Write w = bytes.write();
		for (size_t i = 0; i < size; i++) {
			w[i] = data[i];
		}
	}
	Ref<StreamPeerBuffer> wire;
	wire.instance();
	wire->set_data_array(bytes);
	Ref<PacketPeerStream> peer;
	peer.instance();
	peer->set_stream_peer(wire);
	int count = peer->get_available_packet_count();
	for (int i = 0; i < count; i++) {
		Variant v;
		if (peer->get_var(v) != OK) {
			continue;
		}
	}
	// The same bytes as typed stream values.
	wire->seek(0);
	while (wire->get_available_bytes() > 0) {
		int before = wire->get_position();
		wire->get_var();
		wire->get_string();
		wire->get_utf8_string();
		if (wire->get_position() == before) {
			break;
		}
	}
	return 0;
}
