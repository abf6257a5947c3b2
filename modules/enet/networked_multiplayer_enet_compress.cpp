#include "modules/enet/networked_multiplayer_enet.h"

#include "core/io/compression.h"

#include <cstring>

// Compression of whole ENet datagrams through the engine's Compression
// modes. The hooks read compression_mode at every call, so a change while
// connected switches the algorithm of the next datagram at once; nothing is
// negotiated, both ends must agree.

// Any value is kept, also while connected. A mode without an algorithm
// gives the next host no compressor; met by the hooks of a running host, it
// sends datagrams as they are and takes no compressed one.
void NetworkedMultiplayerENet::set_compression_mode(CompressionMode p_mode) {
	compression_mode = p_mode;
}

NetworkedMultiplayerENet::CompressionMode NetworkedMultiplayerENet::get_compression_mode() const {
	return compression_mode;
}

void NetworkedMultiplayerENet::_setup_compressor() {
	switch (compression_mode) {
		case COMPRESS_NONE:
			enet_host_compress(host, nullptr);
			break;
		case COMPRESS_RANGE_CODER:
			enet_host_compress_with_range_coder(host);
			break;
		case COMPRESS_FASTLZ:
		case COMPRESS_ZLIB:
		case COMPRESS_ZSTD:
			enet_host_compress(host, &compressor_hooks);
			break;
		default:
			break;
	}
}

// The engine algorithm of a mode; false for modes without one.
static bool engine_mode(int p_mode, Compression::Mode &r_mode) {
	static const Compression::Mode MODES[] = { Compression::MODE_FASTLZ, Compression::MODE_DEFLATE, Compression::MODE_ZSTD };
	int index = p_mode - NetworkedMultiplayerENet::COMPRESS_FASTLZ;
	if (index < 0 || index > 2) {
		return false;
	}
	r_mode = MODES[index];
	return true;
}

size_t NetworkedMultiplayerENet::enet_compress(void *context, const ENetBuffer *inBuffers, size_t inBufferCount, size_t inLimit, uint8_t *outData, size_t outLimit) {
	NetworkedMultiplayerENet *enet = static_cast<NetworkedMultiplayerENet *>(context);
	if (size_t(enet->compress_src_buffer.size()) < inLimit) {
		enet->compress_src_buffer.resize(int(inLimit));
	}
	size_t total = inLimit;
	size_t offset = 0;
	for (size_t i = 0; i < inBufferCount && total > 0; i++) {
		size_t to_copy = MIN(total, inBuffers[i].dataLength);
		memcpy(&enet->compress_src_buffer.write[int(offset)], inBuffers[i].data, to_copy);
		offset += to_copy;
		total -= to_copy;
	}
	Compression::Mode mode;
	if (!engine_mode(enet->compression_mode, mode)) {
		ERR_FAIL_V(0);
	}
	int req_size = Compression::get_max_compressed_buffer_size(int(offset), mode);
	if (enet->compress_dst_buffer.size() < req_size) {
		enet->compress_dst_buffer.resize(req_size);
	}
	int ret = Compression::compress(enet->compress_dst_buffer.ptrw(), enet->compress_src_buffer.ptr(), int(offset), mode);
	if (ret < 0 || size_t(ret) > outLimit) {
		return 0;
	}
	memcpy(outData, enet->compress_dst_buffer.ptr(), ret);
	return size_t(ret);
}

size_t NetworkedMultiplayerENet::enet_decompress(void *context, const uint8_t *inData, size_t inLimit, uint8_t *outData, size_t outLimit) {
	NetworkedMultiplayerENet *enet = static_cast<NetworkedMultiplayerENet *>(context);
	Compression::Mode mode;
	if (!engine_mode(enet->compression_mode, mode)) {
		return 0;
	}
	int ret = Compression::decompress(outData, int(outLimit), inData, int(inLimit), mode);
	return ret < 0 ? 0 : size_t(ret);
}

void NetworkedMultiplayerENet::enet_compressor_destroy(void *context) {
	// The context is the peer itself, which outlives its hosts.
}
