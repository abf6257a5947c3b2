#ifndef QV_WS_PACKET_BUFFER_H
#define QV_WS_PACKET_BUFFER_H

// PacketBuffer: a queue of whole packets in two power-of-two rings, one of
// (size, info) records and one of payload bytes back to back. Sized once
// per connection; queueing and taking copy bytes but never allocate.

#include "core/base/error_macros.h"
#include "core/templates/ring_buffer.h"

template <class T>
class PacketBuffer {
	struct _Packet {
		int size = 0; // payload bytes
		T info = T();
	};

	RingBuffer<_Packet> _packets; // one record per queued packet
	RingBuffer<uint8_t> _payload; // the payloads in arrival order

public:
	Error write_packet(const uint8_t *p_payload, uint32_t p_size, const T *p_info) {
		ERR_FAIL_COND_V(p_payload && (uint32_t)_payload.space_left() < p_size, ERR_OUT_OF_MEMORY);
		ERR_FAIL_COND_V(p_info && _packets.space_left() < 1, ERR_OUT_OF_MEMORY);
		_Packet p;
		p.size = p_size;
		if (p_info) {
			p.info = *p_info;
		}
		_packets.write(p);
		if (p_payload) {
			_payload.write(p_payload, p_size);
		}
		return OK;
	}

	Error read_packet(uint8_t *r_payload, int p_bytes, T *r_info, int &r_read) {
		ERR_FAIL_COND_V(_packets.data_left() < 1, ERR_UNAVAILABLE);
		_Packet p;
		_packets.read(&p, 1);
		ERR_FAIL_COND_V(_payload.data_left() < (int)p.size, ERR_BUG);
		ERR_FAIL_COND_V(p_bytes < (int)p.size, ERR_OUT_OF_MEMORY);
		r_read = p.size;
		if (r_info) {
			*r_info = p.info;
		}
		_payload.read(r_payload, p.size);
		return OK;
	}

	void resize(int p_pkt_exp, int p_buf_exp) {
		_packets.resize(p_pkt_exp);
		_payload.resize(p_buf_exp);
	}

	int packets_left() const { return _packets.data_left(); }

	void clear() {
		_packets.clear();
		_payload.clear();
		_packets.resize(0);
		_payload.resize(0);
	}
};

#endif // QV_WS_PACKET_BUFFER_H
