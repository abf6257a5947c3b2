/*
 * Moves data between script values and Base64 text in three pairs of methods: any value, raw bytes
 * and UTF-8 text. Encoding first gets the bytes and then hands them to CryptoCore; decoding sizes
 * a buffer from the text length, lets CryptoCore fill it and uses just the byte count it reports.
 */
#include "core/bind/marshalls_bind.h"

#include "core/crypto/crypto_core.h"
#include "core/io/marshalls.h"
#include "core/object/class_db.h"

_Marshalls::_Marshalls() {
	if (!singleton) {
		singleton = this;
	}
}

_Marshalls::~_Marshalls() {
	// Cleared so a freed instance is never reached through the pointer.
	if (singleton == this) {
		singleton = nullptr;
	}
}

String _Marshalls::variant_to_base64(const Variant &p_var, bool p_full_objects) {
	int len;
	// The first pass has no buffer and only measures len; the second writes the bytes. Both need
	// the same p_full_objects, or the measured size may not fit what is written.
	Error err = encode_variant(p_var, nullptr, len, p_full_objects);
	ERR_FAIL_COND_V(err != OK, "");

	PoolVector<uint8_t> buff;
	if (buff.resize(len) != OK) {
		return ""; // refused, and reported, by the buffer
	}
	PoolVector<uint8_t>::Write w = buff.write();
	err = encode_variant(p_var, &w[0], len, p_full_objects);
	ERR_FAIL_COND_V(err != OK, "");

	String ret = CryptoCore::b64_encode_str(&w[0], len);
	ERR_FAIL_COND_V(ret == "", ret);
	return ret;
}

// A buffer of (n / 4) * 3 + p_extra bytes for decoding n characters.
static PoolVector<uint8_t> _decode_buffer(const String &p_str, int p_extra) {
	PoolVector<uint8_t> buf;
	// Four characters carry three bytes: 8 characters give 2 * 3 + 1 = 7 bytes for at most 6
	// decoded ones. For an empty string the extra byte still leaves an element for &w[0].
	buf.resize((p_str.length() / 4) * 3 + p_extra);
	return buf;
}

Variant _Marshalls::base64_to_variant(const String &p_str, bool p_allow_objects) {
	int strlen = p_str.length();
	CharString cstr = p_str.ascii();

	size_t len = 0;
	PoolVector<uint8_t> buf = _decode_buffer(p_str, 1);
	PoolVector<uint8_t>::Write w = buf.write();
	ERR_FAIL_COND_V(CryptoCore::b64_decode(&w[0], buf.size(), &len, (unsigned char *)cstr.get_data(), strlen) != OK, Variant());

	Variant v;
	Error err = decode_variant(v, &w[0], len, nullptr, p_allow_objects);
	ERR_FAIL_COND_V(err != OK, Variant());
	return v;
}

String _Marshalls::raw_to_base64(const PoolVector<uint8_t> &p_arr) {
	PoolVector<uint8_t>::Read r = p_arr.read();
	// An empty array has no element 0 to take the address of, so null goes with size 0.
	String ret = CryptoCore::b64_encode_str(p_arr.size() ? &r[0] : nullptr, p_arr.size());
	ERR_FAIL_COND_V(ret == "", ret);
	return ret;
}

PoolVector<uint8_t> _Marshalls::base64_to_raw(const String &p_str) {
	int strlen = p_str.length();
	CharString cstr = p_str.ascii();

	size_t arr_len = 0;
	PoolVector<uint8_t> buf = _decode_buffer(p_str, 1);
	{
		// The write access ends with this block, before the buffer is resized to the decoded
		// length.
		PoolVector<uint8_t>::Write w = buf.write();
		ERR_FAIL_COND_V(CryptoCore::b64_decode(&w[0], buf.size(), &arr_len, (unsigned char *)cstr.get_data(), strlen) != OK, PoolVector<uint8_t>());
	}
	buf.resize(arr_len);
	return buf;
}

String _Marshalls::utf8_to_base64(const String &p_str) {
	CharString cstr = p_str.utf8();
	// The length leaves out the terminating zero, so "Hi" encodes its two bytes, as "SGk=".
	String ret = CryptoCore::b64_encode_str((const uint8_t *)cstr.get_data(), cstr.length());
	ERR_FAIL_COND_V(ret == "", ret);
	return ret;
}

String _Marshalls::base64_to_utf8(const String &p_str) {
	int strlen = p_str.length();
	CharString cstr = p_str.ascii();

	size_t len = 0;
	// One byte beyond the decoder's room for the terminating zero.
	PoolVector<uint8_t> buf = _decode_buffer(p_str, 2);
	PoolVector<uint8_t>::Write w = buf.write();
	ERR_FAIL_COND_V(CryptoCore::b64_decode(&w[0], buf.size(), &len, (unsigned char *)cstr.get_data(), strlen) != OK, String());

	// For 8 characters the buffer has 8 bytes and at most 6 are decoded, so this index stays
	// inside.
	w[len] = 0;
	String ret;
	ret.parse_utf8((const char *)&w[0]);
	return ret;
}

void _Marshalls::_bind_methods() {
	ClassDB::bind_method("variant_to_base64", &_Marshalls::variant_to_base64, false);
	ClassDB::bind_method("base64_to_variant", &_Marshalls::base64_to_variant, false);
	ClassDB::bind_method("raw_to_base64", &_Marshalls::raw_to_base64);
	ClassDB::bind_method("base64_to_raw", &_Marshalls::base64_to_raw);
	ClassDB::bind_method("utf8_to_base64", &_Marshalls::utf8_to_base64);
	ClassDB::bind_method("base64_to_utf8", &_Marshalls::base64_to_utf8);
}
