#ifndef QV_TEST_RESOURCE_BYTES_H
#define QV_TEST_RESOURCE_BYTES_H

// Bytes of binary resource files written by hand, field by field, so the
// tests compare the engine's reader and writer with the format itself and
// not with each other. Numbers are little-endian unless big is set; texts
// carry their length counting the zero byte.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct Bytes {
	std::string out;
	bool big = false;

	Bytes &u8(uint8_t p_v) {
		out += (char)p_v;
		return *this;
	}
	Bytes &u16(uint16_t p_v) {
		for (int i = 0; i < 2; i++) {
			u8(big ? (p_v >> (8 * (1 - i))) : (p_v >> (8 * i)));
		}
		return *this;
	}
	Bytes &u32(uint32_t p_v) {
		for (int i = 0; i < 4; i++) {
			u8(big ? (p_v >> (8 * (3 - i))) : (p_v >> (8 * i)));
		}
		return *this;
	}
	Bytes &u64(uint64_t p_v) {
		for (int i = 0; i < 8; i++) {
			u8(big ? (p_v >> (8 * (7 - i))) : (p_v >> (8 * i)));
		}
		return *this;
	}
	Bytes &f32(float p_v) {
		uint32_t bits;
		memcpy(&bits, &p_v, 4);
		return u32(bits);
	}
	Bytes &f64(double p_v) {
		uint64_t bits;
		memcpy(&bits, &p_v, 8);
		return u64(bits);
	}
	Bytes &raw(const std::string &p_bytes) {
		out += p_bytes;
		return *this;
	}
	// A text field: length counting the zero byte, the bytes, the zero.
	Bytes &text(const std::string &p_text) {
		u32((uint32_t)p_text.size() + 1);
		out += p_text;
		return u8(0);
	}
	size_t size() const { return out.size(); }
	// Overwrites the u64 at p_at (in the byte order of the builder).
	void set_u64(size_t p_at, uint64_t p_v) {
		Bytes b;
		b.big = big;
		b.u64(p_v);
		out.replace(p_at, 8, b.out);
	}
};

// The fields of a plain file up to and including the string table, then the
// external and internal tables; blocks are appended by the caller, who
// patches the offsets through offset_at.
struct ResourceLayout {
	bool big_endian = false;
	uint32_t major = 3, minor = 2, format = 3;
	std::string main_type = "Resource";
	std::vector<std::string> strings;
	std::vector<std::pair<std::string, std::string>> external; // (type, path)
	std::vector<std::string> internal; // paths
	std::vector<size_t> offset_at; // where each internal offset stands, filled by head()

	Bytes head() {
		Bytes b;
		b.raw("RSRC").u32(big_endian ? 1 : 0);
		b.big = big_endian;
		b.u32(0).u32(major).u32(minor).u32(format).text(main_type).u64(0);
		for (int i = 0; i < 14; i++) {
			b.u32(0);
		}
		b.u32((uint32_t)strings.size());
		for (const std::string &s : strings) {
			b.text(s);
		}
		b.u32((uint32_t)external.size());
		for (const auto &e : external) {
			b.text(e.first).text(e.second);
		}
		b.u32((uint32_t)internal.size());
		offset_at.clear();
		for (const std::string &p : internal) {
			b.text(p);
			offset_at.push_back(b.size());
			b.u64(0);
		}
		return b;
	}
};

#endif // QV_TEST_RESOURCE_BYTES_H
