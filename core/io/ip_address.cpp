#include "core/io/ip_address.h"

#include "core/base/error_macros.h"
#include "core/templates/pool_vector.h"

#include <cstring>

void IP_Address::clear() {
	memset(field8, 0, sizeof(field8));
	valid = false;
	wildcard = false;
}

bool IP_Address::is_ipv4() const {
	return field32[0] == 0 && field32[1] == 0 && field16[4] == 0 && field16[5] == 0xffff;
}

const uint8_t *IP_Address::get_ipv4() const {
	ERR_FAIL_COND_V(!is_ipv4(), &(field8[12]));
	return &(field8[12]);
}

void IP_Address::set_ipv4(const uint8_t *p_bytes) {
	clear();
	valid = true;
	field16[5] = 0xffff;
	memcpy(&field8[12], p_bytes, 4);
}

void IP_Address::set_ipv6(const uint8_t *p_bytes) {
	clear();
	valid = true;
	memcpy(field8, p_bytes, 16);
}

IP_Address::IP_Address(uint32_t p_a, uint32_t p_b, uint32_t p_c, uint32_t p_d) {
	const uint8_t bytes[4] = { uint8_t(p_a), uint8_t(p_b), uint8_t(p_c), uint8_t(p_d) };
	set_ipv4(bytes);
}

// Four dot-separated decimal octets of 0 to 255 each.
bool IP_Address::_parse_ipv4(const String &p_text, uint8_t *r_dest) const {
	if (p_text.get_slice_count(".") != 4) {
		return false;
	}
	for (int i = 0; i < 4; i++) {
		String piece = p_text.get_slicec('.', i);
		if (piece.empty() || piece.length() > 3) {
			return false;
		}
		int value = 0;
		for (int j = 0; j < piece.length(); j++) {
			CharType c = piece[j];
			if (c < '0' || c > '9') {
				return false;
			}
			value = value * 10 + (c - '0');
		}
		if (value > 255) {
			return false;
		}
		r_dest[i] = uint8_t(value);
	}
	return true;
}

// Hex groups separated by ":", at most one "::" run of zero groups, and an
// optional dotted IPv4 tail worth two groups. Writes only on success.
bool IP_Address::_parse_ipv6(const String &p_text) {
	uint16_t head[8]; // groups before the "::" (or all of them)
	uint16_t tail[8]; // groups after it
	int head_count = 0, tail_count = 0;
	bool compressed = false;
	const int len = p_text.length();
	int pos = 0;
	if (len >= 2 && p_text[0] == ':' && p_text[1] == ':') {
		compressed = true;
		pos = 2;
	} else if (len >= 1 && p_text[0] == ':') {
		return false;
	}
	while (pos < len) {
		int end = pos;
		while (end < len && p_text[end] != ':') {
			end++;
		}
		String part = p_text.substr(pos, end - pos);
		uint16_t *groups = compressed ? tail : head;
		int &count = compressed ? tail_count : head_count;
		if (part.find(".") >= 0) {
			uint8_t v4[4];
			if (end != len || count + 2 > 8 || !_parse_ipv4(part, v4)) {
				return false;
			}
			groups[count++] = uint16_t((v4[0] << 8) | v4[1]);
			groups[count++] = uint16_t((v4[2] << 8) | v4[3]);
		} else {
			if (part.empty() || part.length() > 4 || count >= 8) {
				return false;
			}
			uint32_t value = 0;
			for (int i = 0; i < part.length(); i++) {
				CharType c = part[i];
				int digit = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
				if (digit < 0) {
					return false;
				}
				value = value * 16 + digit;
			}
			groups[count++] = uint16_t(value);
		}
		pos = end;
		if (pos < len) {
			pos++; // the ":"
			if (pos < len && p_text[pos] == ':') {
				if (compressed) {
					return false; // a second "::"
				}
				compressed = true;
				pos++;
			} else if (pos == len) {
				return false; // a trailing single ":"
			}
		}
	}
	const int total = head_count + tail_count;
	if (total > 8 || (compressed && total == 8)) {
		return false;
	}
	uint16_t all[8] = {};
	for (int i = 0; i < head_count; i++) {
		all[i] = head[i];
	}
	// Without "::" a short form ends in zero groups ("1:2" is 1:2:0:0:0:0:0:0).
	for (int i = 0; i < tail_count; i++) {
		all[8 - tail_count + i] = tail[i];
	}
	for (int i = 0; i < 8; i++) {
		field8[i * 2] = uint8_t(all[i] >> 8);
		field8[i * 2 + 1] = uint8_t(all[i]);
	}
	return true;
}

IP_Address::IP_Address(const String &p_text) {
	clear();
	if (p_text == "*") {
		wildcard = true;
		return;
	}
	if (p_text.find(":") < 0) {
		uint8_t v4[4];
		if (!_parse_ipv4(p_text, v4)) {
			ERR_PRINT("Invalid IP address.");
			return;
		}
		set_ipv4(v4);
		return;
	}
	if (!_parse_ipv6(p_text)) {
		clear();
		ERR_PRINT("Invalid IPv6 address.");
		return;
	}
	valid = true;
}

IP_Address::operator String() const {
	if (wildcard) {
		return "*";
	}
	if (!valid) {
		return "";
	}
	if (is_ipv4()) {
		return itos(field8[12]) + "." + itos(field8[13]) + "." + itos(field8[14]) + "." + itos(field8[15]);
	}
	String text;
	for (int i = 0; i < 8; i++) {
		if (i > 0) {
			text += ":";
		}
		text += String::num_int64((field8[i * 2] << 8) | field8[i * 2 + 1], 16);
	}
	return text;
}

bool IP_Address::operator==(const IP_Address &p_other) const {
	return valid && p_other.valid && memcmp(field8, p_other.field8, 16) == 0;
}

Variant::operator IP_Address() const {
	switch (get_type()) {
		case Variant::POOL_BYTE_ARRAY:
		case Variant::POOL_INT_ARRAY:
		case Variant::POOL_REAL_ARRAY: {
			// Through ints: a real cast straight to an unsigned octet is
			// undefined for negative values.
			PoolVector<int> array = *this;
			if (array.size() == 4) {
				PoolVector<int>::Read r = array.read();
				return IP_Address(uint32_t(r[0]), uint32_t(r[1]), uint32_t(r[2]), uint32_t(r[3]));
			}
		} break;
		default:
			break;
	}
	return IP_Address(operator String());
}
