#ifndef QV_STREAM_PEER_H
#define QV_STREAM_PEER_H

// StreamPeer: the engine's abstract byte stream, with typed reads and writes
// on top of five byte operations: integers and floats in either byte order
// (little-endian unless big_endian), strings and encoded values behind a
// 4-byte length. The encodings are a wire format.
//
// Length prefixes come from the peer: get_string, get_utf8_string and
// get_var read a long value in pieces, allocating only as its bytes arrive
// rather than what a stranger's prefix asks for.
//
// StreamPeerBuffer: a StreamPeer over an in-memory byte array with one
// position for reads and writes; writes grow the array, reads stop at its end.

#include "core/object/reference.h"
#include "core/templates/pool_vector.h"
#include "core/templates/vector.h"
#include "core/variant/array.h"

class StreamPeer : public Reference {
	QVCLASS(StreamPeer, Reference);

protected:
	static void _bind_methods();

	Error _put_data(const PoolVector<uint8_t> &p_data);
	Array _put_partial_data(const PoolVector<uint8_t> &p_data);
	Array _get_data(int p_bytes);
	Array _get_partial_data(int p_bytes);

	bool big_endian = false; // multi-byte values and prefixes in network order when set

	// Reads p_bytes into r_buf, sized p_bytes + p_extra. A count the stream
	// gave is read piece by piece once long, the buffer growing as the bytes
	// arrive; a caller's own count is allocated at once.
	Error _read_value(Vector<uint8_t> &r_buf, int p_bytes, int p_extra, bool p_length_from_stream);

public:
	virtual Error put_data(const uint8_t *p_data, int p_bytes) = 0;
	virtual Error put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) = 0;
	virtual Error get_data(uint8_t *p_buffer, int p_bytes) = 0;
	virtual Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) = 0;
	virtual int get_available_bytes() const = 0;

	void set_big_endian(bool p_enable) { big_endian = p_enable; }
	bool is_big_endian_enabled() const { return big_endian; }

	void put_8(int8_t p_val);
	void put_u8(uint8_t p_val);
	void put_16(int16_t p_val);
	void put_u16(uint16_t p_val);
	void put_32(int32_t p_val);
	void put_u32(uint32_t p_val);
	void put_64(int64_t p_val);
	void put_u64(uint64_t p_val);
	void put_float(float p_val);
	void put_double(double p_val);
	void put_string(const String &p_string);
	void put_utf8_string(const String &p_string);
	void put_var(const Variant &p_variant, bool p_full_objects = false);

	uint8_t get_u8();
	int8_t get_8();
	uint16_t get_u16();
	int16_t get_16();
	uint32_t get_u32();
	int32_t get_32();
	uint64_t get_u64();
	int64_t get_64();
	float get_float();
	double get_double();
	String get_string(int p_bytes = -1);
	String get_utf8_string(int p_bytes = -1);
	Variant get_var(bool p_allow_objects = false);

private:
	void _put_uint(uint64_t p_val, int p_width);
	uint64_t _get_uint(int p_width);
};

class StreamPeerBuffer : public StreamPeer {
	QVCLASS(StreamPeerBuffer, StreamPeer);

	PoolVector<uint8_t> data; // shared copy-on-write with arrays handed in or out
	int pointer = 0; // next byte read or written; may exceed the size after resize

protected:
	static void _bind_methods();

public:
	Error put_data(const uint8_t *p_data, int p_bytes) override;
	Error put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) override;
	Error get_data(uint8_t *p_buffer, int p_bytes) override;
	Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) override;
	int get_available_bytes() const override;

	void seek(int p_pos);
	int get_size() const { return data.size(); }
	int get_position() const { return pointer; }
	void resize(int p_size);
	void set_data_array(const PoolVector<uint8_t> &p_data);
	PoolVector<uint8_t> get_data_array() const { return data; }
	void clear();
	Ref<StreamPeerBuffer> duplicate() const;
};

#endif // QV_STREAM_PEER_H
