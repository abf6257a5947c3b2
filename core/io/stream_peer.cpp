#include "core/io/stream_peer.h"

#include "core/io/marshalls.h"
#include "core/object/class_db.h"

#include <cstring>

// A value whose length the stream itself gives is read in pieces of at most
// this many bytes once it is longer, its buffer growing only as each piece
// arrives: a stranger's prefix never makes us allocate gigabytes at once,
// while a long value a peer really sends is read whole (a blocking stream
// waits for it), keeping the stream in step.
static const int LENGTH_READ_PIECE = 16 * 1024 * 1024;

Error StreamPeer::_put_data(const PoolVector<uint8_t> &p_data) {
	int len = p_data.size();
	if (len == 0) {
		return OK;
	}
	PoolVector<uint8_t>::Read r = p_data.read();
	return put_data(&r[0], len);
}

Array StreamPeer::_put_partial_data(const PoolVector<uint8_t> &p_data) {
	Array ret;
	int len = p_data.size();
	if (len == 0) {
		ret.push_back(OK);
		ret.push_back(0);
		return ret;
	}
	PoolVector<uint8_t>::Read r = p_data.read();
	int sent = 0;
	Error err = put_partial_data(&r[0], len, sent);
	if (err != OK) {
		sent = 0;
	}
	ret.push_back(err);
	ret.push_back(sent);
	return ret;
}

// The buffer of a script's read of p_bytes; false, with the error and an
// empty array already in r_ret, when it cannot be had.
static bool _script_read_buffer(int p_bytes, PoolVector<uint8_t> &r_data, Array &r_ret) {
	r_data.resize(p_bytes);
	if (r_data.size() == p_bytes) {
		return true;
	}
	r_ret.push_back(ERR_OUT_OF_MEMORY);
	r_ret.push_back(PoolVector<uint8_t>());
	return false;
}

Array StreamPeer::_get_data(int p_bytes) {
	Array ret;
	PoolVector<uint8_t> data;
	if (!_script_read_buffer(p_bytes, data, ret)) {
		return ret;
	}
	Error err;
	{
		PoolVector<uint8_t>::Write w = data.write();
		if (p_bytes > 0) {
			memset(w.ptr(), 0, p_bytes);
		}
		err = get_data(w.ptr(), p_bytes);
	}
	ret.push_back(err);
	ret.push_back(data);
	return ret;
}

Array StreamPeer::_get_partial_data(int p_bytes) {
	Array ret;
	PoolVector<uint8_t> data;
	if (!_script_read_buffer(p_bytes, data, ret)) {
		return ret;
	}
	int received = 0;
	Error err;
	{
		PoolVector<uint8_t>::Write w = data.write();
		err = get_partial_data(w.ptr(), p_bytes, received);
	}
	if (err != OK) {
		data.resize(0);
	} else if (received != data.size()) {
		data.resize(received);
	}
	ret.push_back(err);
	ret.push_back(data);
	return ret;
}

void StreamPeer::_put_uint(uint64_t p_val, int p_width) {
	uint8_t buf[8];
	for (int i = 0; i < p_width; i++) {
		int shift = big_endian ? (p_width - 1 - i) * 8 : i * 8;
		buf[i] = uint8_t(p_val >> shift);
	}
	put_data(buf, p_width);
}

uint64_t StreamPeer::_get_uint(int p_width) {
	uint8_t buf[8] = {};
	get_data(buf, p_width);
	uint64_t v = 0;
	for (int i = 0; i < p_width; i++) {
		int shift = big_endian ? (p_width - 1 - i) * 8 : i * 8;
		v |= uint64_t(buf[i]) << shift;
	}
	return v;
}

void StreamPeer::put_8(int8_t p_val) { _put_uint(uint8_t(p_val), 1); }
void StreamPeer::put_u8(uint8_t p_val) { _put_uint(p_val, 1); }
void StreamPeer::put_16(int16_t p_val) { _put_uint(uint16_t(p_val), 2); }
void StreamPeer::put_u16(uint16_t p_val) { _put_uint(p_val, 2); }
void StreamPeer::put_32(int32_t p_val) { _put_uint(uint32_t(p_val), 4); }
void StreamPeer::put_u32(uint32_t p_val) { _put_uint(p_val, 4); }
void StreamPeer::put_64(int64_t p_val) { _put_uint(uint64_t(p_val), 8); }
void StreamPeer::put_u64(uint64_t p_val) { _put_uint(p_val, 8); }

void StreamPeer::put_float(float p_val) {
	uint32_t bits;
	memcpy(&bits, &p_val, 4);
	_put_uint(bits, 4);
}

void StreamPeer::put_double(double p_val) {
	uint64_t bits;
	memcpy(&bits, &p_val, 8);
	_put_uint(bits, 8);
}

void StreamPeer::put_string(const String &p_string) {
	CharString cs = p_string.ascii(true);
	put_u32(cs.length());
	put_data((const uint8_t *)cs.get_data(), cs.length());
}

void StreamPeer::put_utf8_string(const String &p_string) {
	CharString cs = p_string.utf8();
	put_u32(cs.length());
	put_data((const uint8_t *)cs.get_data(), cs.length());
}

void StreamPeer::put_var(const Variant &p_variant, bool p_full_objects) {
	int len = 0;
	const Error measured = encode_variant(p_variant, nullptr, len, p_full_objects);
	Vector<uint8_t> buf;
	if (buf.resize(len) != OK) {
		return; // refused, and reported, by the buffer: nothing is sent
	}
	// A value the encoder refuses while measuring (one nested too deep) goes
	// out as far as the encoder gets, which both passes reach alike: the
	// prefix matches the bytes, the reader's get_var fails on them, and the
	// values after it are read as themselves.
	int written = len;
	if (encode_variant(p_variant, buf.ptrw(), written, p_full_objects) != OK && measured == OK) {
		// Measured whole but not written at that length: the value changed in
		// between (a getter that returns more, or less, on each call). The
		// buffer then holds part of it, or a shorter value followed by bytes
		// the writing never set (whatever the allocator left there), and
		// those are not sent to a peer.
		return;
	}
	put_32(len);
	put_data(buf.ptr(), buf.size());
}

uint8_t StreamPeer::get_u8() { return uint8_t(_get_uint(1)); }
int8_t StreamPeer::get_8() { return int8_t(_get_uint(1)); }
uint16_t StreamPeer::get_u16() { return uint16_t(_get_uint(2)); }
int16_t StreamPeer::get_16() { return int16_t(_get_uint(2)); }
uint32_t StreamPeer::get_u32() { return uint32_t(_get_uint(4)); }
int32_t StreamPeer::get_32() { return int32_t(_get_uint(4)); }
uint64_t StreamPeer::get_u64() { return _get_uint(8); }
int64_t StreamPeer::get_64() { return int64_t(_get_uint(8)); }

float StreamPeer::get_float() {
	uint32_t bits = get_u32();
	float v;
	memcpy(&v, &bits, 4);
	return v;
}

double StreamPeer::get_double() {
	uint64_t bits = get_u64();
	double v;
	memcpy(&v, &bits, 8);
	return v;
}

Error StreamPeer::_read_value(Vector<uint8_t> &r_buf, int p_bytes, int p_extra, bool p_length_from_stream) {
	if (int64_t(p_bytes) + p_extra > INT32_MAX) {
		return ERR_OUT_OF_MEMORY; // no buffer holds it; nothing is read
	}
	if (!p_length_from_stream || p_bytes <= LENGTH_READ_PIECE) {
		Error err = r_buf.resize(p_bytes + p_extra); // a negative count is refused (reported) here
		if (err != OK) {
			return err;
		}
		return get_data(r_buf.ptrw(), p_bytes);
	}
	int done = 0;
	while (done < p_bytes) {
		const int piece = MIN(LENGTH_READ_PIECE, p_bytes - done);
		Error err = r_buf.resize(done + piece);
		if (err != OK) {
			return err;
		}
		err = get_data(r_buf.ptrw() + done, piece);
		if (err != OK) {
			return err;
		}
		done += piece;
	}
	return r_buf.resize(p_bytes + p_extra);
}

String StreamPeer::get_string(int p_bytes) {
	const bool from_stream = p_bytes < 0;
	if (from_stream) {
		p_bytes = get_32();
	}
	ERR_FAIL_COND_V(p_bytes < 0, String());
	Vector<uint8_t> buf;
	Error err = _read_value(buf, p_bytes, 1, from_stream);
	ERR_FAIL_COND_V(err != OK, String());
	buf.write[p_bytes] = 0;
	// One character per byte up to the first 0, each read unsigned: a byte
	// from 0x80 up widened with its sign would be a negative code unit,
	// which is no character and drops out of the text's UTF-8 form (Latin-1
	// text written by put_string keeps its letters as codes 128 to 255).
	String ret;
	const int n = (int)strlen((const char *)buf.ptr());
	if (n == 0 || ret.resize(n + 1) != OK) {
		return ret;
	}
	CharType *w = ret.ptrw();
	for (int i = 0; i < n; i++) {
		w[i] = (CharType)buf[i];
	}
	w[n] = 0;
	return ret;
}

String StreamPeer::get_utf8_string(int p_bytes) {
	const bool from_stream = p_bytes < 0;
	if (from_stream) {
		p_bytes = get_32();
	}
	ERR_FAIL_COND_V(p_bytes < 0, String());
	Vector<uint8_t> buf;
	Error err = _read_value(buf, p_bytes, 0, from_stream);
	ERR_FAIL_COND_V(err != OK, String());
	String ret;
	ret.parse_utf8((const char *)buf.ptr(), buf.size());
	return ret;
}

Variant StreamPeer::get_var(bool p_allow_objects) {
	const int len = get_32();
	Vector<uint8_t> var;
	Error err = _read_value(var, len, 0, true);
	ERR_FAIL_COND_V(err != OK, Variant());
	Variant ret;
	err = decode_variant(ret, var.ptr(), len, nullptr, p_allow_objects);
	ERR_FAIL_COND_V_MSG(err != OK, Variant(), "");
	return ret;
}

void StreamPeer::_bind_methods() {
	ClassDB::bind_method("put_data", &StreamPeer::_put_data);
	ClassDB::bind_method("put_partial_data", &StreamPeer::_put_partial_data);
	ClassDB::bind_method("get_data", &StreamPeer::_get_data);
	ClassDB::bind_method("get_partial_data", &StreamPeer::_get_partial_data);
	ClassDB::bind_method("get_available_bytes", &StreamPeer::get_available_bytes);
	ClassDB::bind_method("set_big_endian", &StreamPeer::set_big_endian);
	ClassDB::bind_method("is_big_endian_enabled", &StreamPeer::is_big_endian_enabled);
	ClassDB::bind_method("put_8", &StreamPeer::put_8);
	ClassDB::bind_method("put_u8", &StreamPeer::put_u8);
	ClassDB::bind_method("put_16", &StreamPeer::put_16);
	ClassDB::bind_method("put_u16", &StreamPeer::put_u16);
	ClassDB::bind_method("put_32", &StreamPeer::put_32);
	ClassDB::bind_method("put_u32", &StreamPeer::put_u32);
	ClassDB::bind_method("put_64", &StreamPeer::put_64);
	ClassDB::bind_method("put_u64", &StreamPeer::put_u64);
	ClassDB::bind_method("put_float", &StreamPeer::put_float);
	ClassDB::bind_method("put_double", &StreamPeer::put_double);
	ClassDB::bind_method("put_string", &StreamPeer::put_string);
	ClassDB::bind_method("put_utf8_string", &StreamPeer::put_utf8_string);
	ClassDB::bind_method("put_var", &StreamPeer::put_var, false);
	ClassDB::bind_method("get_8", &StreamPeer::get_8);
	ClassDB::bind_method("get_u8", &StreamPeer::get_u8);
	ClassDB::bind_method("get_16", &StreamPeer::get_16);
	ClassDB::bind_method("get_u16", &StreamPeer::get_u16);
	ClassDB::bind_method("get_32", &StreamPeer::get_32);
	ClassDB::bind_method("get_u32", &StreamPeer::get_u32);
	ClassDB::bind_method("get_64", &StreamPeer::get_64);
	ClassDB::bind_method("get_u64", &StreamPeer::get_u64);
	ClassDB::bind_method("get_float", &StreamPeer::get_float);
	ClassDB::bind_method("get_double", &StreamPeer::get_double);
	ClassDB::bind_method("get_string", &StreamPeer::get_string, -1);
	ClassDB::bind_method("get_utf8_string", &StreamPeer::get_utf8_string, -1);
	ClassDB::bind_method("get_var", &StreamPeer::get_var, false);
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "big_endian"), "set_big_endian", "is_big_endian_enabled");
}

// ---- StreamPeerBuffer

// Counts are compared with what is left (size minus position) rather than
// as position plus count: near the int range that sum wraps negative, and a
// wrapped sum passed the end checks and copied far outside the array.

Error StreamPeerBuffer::put_data(const uint8_t *p_data, int p_bytes) {
	if (p_bytes <= 0) {
		return OK;
	}
	ERR_FAIL_COND_V_MSG(p_bytes > INT32_MAX - pointer, ERR_OUT_OF_MEMORY, "The buffer cannot grow past " + itos(INT32_MAX) + " bytes.");
	if (p_bytes > data.size() - pointer) {
		ERR_FAIL_COND_V(data.resize(pointer + p_bytes) != OK, ERR_OUT_OF_MEMORY);
	}
	PoolVector<uint8_t>::Write w = data.write();
	memcpy(&w[pointer], p_data, p_bytes);
	pointer += p_bytes;
	return OK;
}

Error StreamPeerBuffer::put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) {
	const Error err = put_data(p_data, p_bytes);
	r_sent = err == OK ? p_bytes : 0;
	return err;
}

Error StreamPeerBuffer::get_data(uint8_t *p_buffer, int p_bytes) {
	int received;
	get_partial_data(p_buffer, p_bytes, received);
	return received != p_bytes ? ERR_INVALID_PARAMETER : OK;
}

Error StreamPeerBuffer::get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) {
	// Negative when a shrinking resize left the position past the end.
	const int left = data.size() - pointer;
	r_received = MIN(p_bytes, left);
	if (r_received <= 0) {
		r_received = 0;
		return OK;
	}
	PoolVector<uint8_t>::Read r = data.read();
	memcpy(p_buffer, r.ptr() + pointer, r_received);
	pointer += r_received;
	return OK;
}

int StreamPeerBuffer::get_available_bytes() const {
	return data.size() - pointer;
}

void StreamPeerBuffer::seek(int p_pos) {
	ERR_FAIL_COND(p_pos < 0);
	ERR_FAIL_COND(p_pos > data.size());
	pointer = p_pos;
}

void StreamPeerBuffer::resize(int p_size) {
	data.resize(p_size);
}

void StreamPeerBuffer::set_data_array(const PoolVector<uint8_t> &p_data) {
	data = p_data;
	pointer = 0;
}

void StreamPeerBuffer::clear() {
	data.resize(0);
	pointer = 0;
}

Ref<StreamPeerBuffer> StreamPeerBuffer::duplicate() const {
	Ref<StreamPeerBuffer> spb;
	spb.instance();
	spb->data = data;
	return spb;
}

void StreamPeerBuffer::_bind_methods() {
	ClassDB::bind_method("seek", &StreamPeerBuffer::seek);
	ClassDB::bind_method("get_size", &StreamPeerBuffer::get_size);
	ClassDB::bind_method("get_position", &StreamPeerBuffer::get_position);
	ClassDB::bind_method("resize", &StreamPeerBuffer::resize);
	ClassDB::bind_method("set_data_array", &StreamPeerBuffer::set_data_array);
	ClassDB::bind_method("get_data_array", &StreamPeerBuffer::get_data_array);
	ClassDB::bind_method("clear", &StreamPeerBuffer::clear);
	ClassDB::bind_method("duplicate", &StreamPeerBuffer::duplicate);
	ADD_PROPERTY(PropertyInfo(Variant::POOL_BYTE_ARRAY, "data_array"), "set_data_array", "get_data_array");
}
