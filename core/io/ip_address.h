#ifndef QV_IP_ADDRESS_H
#define QV_IP_ADDRESS_H

// IP_Address: an IPv4 or IPv6 host address as one 16-byte value. IPv4 is
// kept in the IPv4-mapped form ::ffff:a.b.c.d so both families compare, copy
// and travel through the same code. A separate wildcard state ("*") stands
// for any local address when binding; it is never valid at the same time.
//
// An invalid address equals nothing, itself included. Scripts see addresses
// as text: bound methods take them through Variant::operator IP_Address
// (defined here, as the value type's layer is below this one: a
// four-element pool array gives the four IPv4 octets, anything else is read
// as text) and return them as text.
//
// Text that is not an address (bad characters, an octet above 255, more
// than eight groups or two "::") gives a cleared, invalid address after a
// report, so a caller can never mistake garbage for the unspecified address.

#include "core/object/binder_conversion.h"
#include "core/string/ustring.h"

#include <cstdint>

class IP_Address {
	union {
		uint8_t field8[16];
		uint16_t field16[8];
		uint32_t field32[4];
	}; // network byte order, most significant byte first
	bool valid = false; // the bytes hold an address
	bool wildcard = false; // any local address; never set together with valid

	void _parse_ipv4(const String &p_text, int p_start, uint8_t *r_dest, bool &r_ok, bool &r_reported);
	void _parse_hex(const String &p_text, int p_start, uint8_t *r_dest, bool &r_ok, bool &r_reported);
	void _parse_ipv6(const String &p_text, bool &r_too_long, bool &r_ok, bool &r_reported);

public:
	IP_Address() { clear(); }
	IP_Address(const String &p_text);
	IP_Address(uint32_t p_a, uint32_t p_b, uint32_t p_c, uint32_t p_d);

	void clear();
	bool is_valid() const { return valid; }
	bool is_wildcard() const { return wildcard; }
	// Bytes 0-9 zero and 10-11 0xFF, whatever valid says.
	bool is_ipv4() const;
	// The last four bytes (reported when the address is not IPv4).
	const uint8_t *get_ipv4() const;
	void set_ipv4(const uint8_t *p_bytes);
	const uint8_t *get_ipv6() const { return field8; }
	void set_ipv6(const uint8_t *p_bytes);

	operator String() const;
	bool operator==(const IP_Address &p_other) const;
	bool operator!=(const IP_Address &p_other) const { return !(*this == p_other); }
};

template <>
struct BinderConv<IP_Address> {
	static IP_Address from_variant(const Variant &p_v) { return p_v; }
	static Variant to_variant(const IP_Address &p_v) { return Variant(String(p_v)); }
	static IP_Address from_ptr(const void *p_ptr) { return IP_Address(*reinterpret_cast<const String *>(p_ptr)); }
	static void to_ptr(const IP_Address &p_v, void *p_ptr) { *reinterpret_cast<String *>(p_ptr) = String(p_v); }
};

#endif // QV_IP_ADDRESS_H
