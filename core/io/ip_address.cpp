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

// Four dot-separated pieces from p_start on. Writes nothing unless there
// are four; r_ok is cleared for a piece that is not decimal digits of value
// at most 255. Whitespace around a piece and leading zeros are read past, so
// an address read from a line of a file (" 127.0.0.1", "127.0.0.1\n") or
// written with padding ("010.0.0.1") is the address it shows. Other text is
// no address: read leniently (a piece's low 8 bits, every other character
// skipped), "300.1.1.1" would connect to 44.1.1.1 and "a.b.c.d" bind every
// interface as 0.0.0.0.
void IP_Address::_parse_ipv4(const String &p_text, int p_start, uint8_t *r_dest, bool &r_ok, bool &r_reported) {
	String ip = p_start == 0 ? p_text : p_text.substr(p_start, p_text.length() - p_start);
	int slices = ip.get_slice_count(".");
	r_ok = false;
	r_reported = slices != 4;
	ERR_FAIL_COND(slices != 4);
	for (int i = 0; i < 4; i++) {
		const String piece = ip.get_slicec('.', i).strip_edges();
		if (piece.empty()) {
			return;
		}
		int value = 0;
		for (int j = 0; j < piece.length(); j++) {
			if (piece[j] < '0' || piece[j] > '9') {
				return;
			}
			value = value * 10 + (piece[j] - '0');
			if (value > 255) {
				return; // checked per digit: a long piece cannot wrap below 256
			}
		}
		r_dest[i] = uint8_t(value);
	}
	r_ok = true;
}

// One group of at most four hex digits, ending at ":" or the end. r_ok is
// cleared for a group holding anything else or more digits, which names no
// address (the lenient read made an address of the digits before it).
void IP_Address::_parse_hex(const String &p_text, int p_start, uint8_t *r_dest, bool &r_ok, bool &r_reported) {
	uint16_t value = 0;
	r_ok = false;
	r_reported = false;
	int i = p_start;
	for (; i < p_text.length(); i++) {
		CharType c = p_text[i];
		if (c == ':') {
			break;
		}
		if (i == p_start + 4) {
			return; // a fifth digit
		}
		int digit = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
		if (digit < 0) {
			r_reported = true;
			ERR_FAIL();
		}
		value = uint16_t(value * 16 + digit);
	}
	r_dest[0] = uint8_t(value >> 8);
	r_dest[1] = uint8_t(value);
	r_ok = true;
}

// The scan lists where each group starts and where "::" stands; a dotted
// tail counts as two groups. r_too_long is set, and nothing written, for
// text that holds more than the sixteen bytes (more than eight entries, or
// groups and zero runs past eight), which would be written beyond them.
// r_ok is cleared for text whose characters or groups name no address,
// r_reported set where that has been reported.
void IP_Address::_parse_ipv6(const String &p_text, bool &r_too_long, bool &r_ok, bool &r_reported) {
	r_too_long = false;
	r_ok = false;
	r_reported = false;
	const int max_entries = 8;
	int entries[max_entries];
	int entry_count = 0;
	int part_count = 0;
	bool part_open = false;
	bool compressed = false;
	bool ipv4_tail = false;
	for (int i = 0; i < p_text.length(); i++) {
		CharType c = p_text[i];
		if (c == ':') {
			if (i == 0) {
				continue;
			}
			if (!part_open) {
				if (entry_count == max_entries) {
					r_too_long = true;
					return;
				}
				entries[entry_count++] = -1;
				compressed = true;
			}
			part_open = false;
		} else if (c == '.') {
			ipv4_tail = true;
		} else if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) {
			if (!part_open) {
				if (entry_count == max_entries) {
					r_too_long = true;
					return;
				}
				entries[entry_count++] = i;
				part_count++;
				part_open = true;
			}
		} else {
			r_reported = true; // r_ok stays cleared: the text is no address
			ERR_FAIL();
		}
	}
	const bool tail = ipv4_tail && entry_count > 0 && entries[entry_count - 1] >= 0;
	const int filled = part_count + (tail ? 1 : 0);
	const int zero_run = compressed ? 8 - filled : 0;
	int groups = filled;
	for (int i = 0; i < entry_count; i++) {
		if (entries[i] < 0 && zero_run > 0) {
			groups += zero_run;
		}
	}
	if (groups > 8) {
		r_too_long = true;
		return;
	}
	int group = 0;
	for (int i = 0; i < entry_count; i++) {
		bool ok = true;
		if (entries[i] < 0) {
			if (zero_run > 0) {
				group += zero_run; // the address was cleared: the run is already zero
			}
		} else if (tail && i == entry_count - 1) {
			_parse_ipv4(p_text, entries[i], &field8[group * 2], ok, r_reported);
		} else {
			_parse_hex(p_text, entries[i], &field8[group * 2], ok, r_reported);
			group++;
		}
		if (!ok) {
			return;
		}
	}
	r_ok = true;
}

IP_Address::IP_Address(const String &p_text) {
	clear();
	if (p_text == "*") {
		wildcard = true;
		return;
	}
	if (p_text.find(":") < 0) {
		if (p_text.get_slice_count(".") != 4) {
			ERR_PRINT("Invalid IP address.");
			return;
		}
		field8[10] = 0xff;
		field8[11] = 0xff;
		bool ok = false;
		bool reported = false;
		_parse_ipv4(p_text, 0, &field8[12], ok, reported);
		if (!ok) {
			ERR_PRINT("Invalid IP address.");
			clear();
			return;
		}
		valid = true;
		return;
	}
	bool too_long = false;
	bool ok = false;
	bool reported = false;
	_parse_ipv6(p_text, too_long, ok, reported);
	if (too_long || !ok) {
		// A bad character has been reported where it was met; other text
		// that is no address gets this report. Either way nothing parsed is
		// kept, so no garbage passes for a real address.
		if (!reported) {
			ERR_PRINT("Invalid IPv6 address.");
		}
		clear();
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
