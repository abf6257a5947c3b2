// Byte forms of String: the UTF-8 encoder and decoder, the one-byte-per-unit
// form, and the MD5/SHA-1/SHA-256 digests of the UTF-8 bytes.
//
// Both sides use the early, unrestricted UTF-8 (up to six bytes, 31-bit
// values, surrogates included), so every unit the encoder writes decodes
// back unchanged. Of the overlong forms the decoder refuses only the
// shortest part of each range (two-byte C0/C1, and longer forms whose lead
// and second byte carry no value bits); the others decode to their value.
// The refused part holds every overlong spelling of 0, and a refusal met
// while the units are written leaves U+FFFD in the units not decoded, so no
// decoded text carries a hidden 0 unit (a path handed on as a C string would
// be cut there while checks on the String saw it whole). Any
// other overlong form decodes to the character it spells, which checks on
// the decoded text then see.

#include "core/string/ustring.h"

#include "core/templates/vector.h"

#include "core/string/print_string.h"

#include <mbedtls/md5.h>
#include <mbedtls/sha1.h>
#include <mbedtls/sha256.h>
#include <stdio.h>
#include <string.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

const char hex_digits[] = "0123456789abcdef";

// Prints the decoder's one-line failure report.
void unicode_error(const char *p_reason) {
	char buf[64];
	snprintf(buf, sizeof(buf), "Unicode error: %s", p_reason);
	print_line(buf);
}

// Bytes the encoder writes for one unit (0 for units with the top bit set).
inline int utf8_length(uint32_t c) {
	if (c <= 0x7f) {
		return 1;
	} else if (c <= 0x7ff) {
		return 2;
	} else if (c <= 0xffff) {
		return 3;
	} else if (c <= 0x1fffff) {
		return 4;
	} else if (c <= 0x3ffffff) {
		return 5;
	} else if (c <= 0x7fffffff) {
		return 6;
	}
	return 0;
}

template <class T>
String digest_text(const T &p_buffer) {
	return String::hex_encode_buffer(p_buffer.ptr(), p_buffer.size());
}

// The N-byte digest of the text's UTF-8 bytes through one Mbed TLS hash. The
// context lives on the stack and is wiped by its free function; the result
// codes are ignored (the hashes cannot fail on memory input).
template <class Ctx, int N>
Vector<uint8_t> digest(const String &p_text, void (*p_init)(Ctx *), int (*p_starts)(Ctx *), int (*p_update)(Ctx *, const unsigned char *, size_t), int (*p_finish)(Ctx *, unsigned char *), void (*p_free)(Ctx *)) {
	const CharString cs = p_text.utf8();
	unsigned char hash[N];
	Ctx ctx;
	p_init(&ctx);
	p_starts(&ctx);
	p_update(&ctx, (const unsigned char *)cs.get_data(), cs.length());
	p_finish(&ctx, hash);
	p_free(&ctx);

	Vector<uint8_t> ret;
	// Refused (reported): the digest would be copied through null.
	ERR_FAIL_COND_V(ret.resize(N) != OK, Vector<uint8_t>());
	memcpy(ret.ptrw(), hash, N);
	return ret;
}

int sha256_starts(mbedtls_sha256_context *p_ctx) {
	return mbedtls_sha256_starts_ret(p_ctx, 0); // 0: SHA-256, not SHA-224
}

// ASCII runs, 16 bytes at a time: most text is ASCII, and a unit per byte
// needs no decoding. Each returns how many bytes from the start are plain
// ASCII (never 0), in whole blocks, within p_count.
#ifdef __SSE2__
int ascii_prefix(const uint8_t *p_src, int p_count) {
	const __m128i zero = _mm_setzero_si128();
	int n = 0;
	while (p_count - n >= 16) {
		const __m128i v = _mm_loadu_si128((const __m128i *)(p_src + n));
		if (_mm_movemask_epi8(v) | _mm_movemask_epi8(_mm_cmpeq_epi8(v, zero))) {
			break;
		}
		n += 16;
	}
	return n;
}

// Widens p_count bytes (a multiple of 16, all ASCII) into code units.
void widen_ascii(const uint8_t *p_src, int p_count, CharType *r_dst) {
	static_assert(sizeof(CharType) == 4, "a code unit is 32 bits");
	const __m128i zero = _mm_setzero_si128();
	for (int i = 0; i < p_count; i += 16) {
		const __m128i v = _mm_loadu_si128((const __m128i *)(p_src + i));
		const __m128i lo = _mm_unpacklo_epi8(v, zero);
		const __m128i hi = _mm_unpackhi_epi8(v, zero);
		_mm_storeu_si128((__m128i *)(r_dst + i), _mm_unpacklo_epi16(lo, zero));
		_mm_storeu_si128((__m128i *)(r_dst + i + 4), _mm_unpackhi_epi16(lo, zero));
		_mm_storeu_si128((__m128i *)(r_dst + i + 8), _mm_unpacklo_epi16(hi, zero));
		_mm_storeu_si128((__m128i *)(r_dst + i + 12), _mm_unpackhi_epi16(hi, zero));
	}
}
#else
int ascii_prefix(const uint8_t *p_src, int p_count) {
	int n = 0;
	while (p_count - n >= 16) {
		for (int i = 0; i < 16; i++) {
			if (p_src[n + i] == 0 || p_src[n + i] >= 0x80) {
				return n;
			}
		}
		n += 16;
	}
	return n;
}

void widen_ascii(const uint8_t *p_src, int p_count, CharType *r_dst) {
	for (int i = 0; i < p_count; i++) {
		r_dst[i] = p_src[i];
	}
}
#endif

} // namespace

CharString String::utf8() const {
	const int l = length();
	if (!l) {
		return CharString();
	}
	const CharType *d = c_str();
	int fl = 0;
	for (int i = 0; i < l; i++) {
		fl += utf8_length((uint32_t)d[i]);
	}
	if (fl == 0) {
		return CharString();
	}

	CharString utf8s;
	// Refused (reported): the bytes would be written through null.
	ERR_FAIL_COND_V(utf8s.resize(fl + 1) != OK, CharString());
	uint8_t *cdst = (uint8_t *)utf8s.ptrw();

	for (int i = 0; i < l; i++) {
		uint32_t c = (uint32_t)d[i];
		switch (utf8_length(c)) {
			case 1: {
				*(cdst++) = (uint8_t)c;
			} break;
			case 2: {
				*(cdst++) = (uint8_t)(0xC0 | (c >> 6));
				*(cdst++) = (uint8_t)(0x80 | (c & 0x3F));
			} break;
			case 3: {
				*(cdst++) = (uint8_t)(0xE0 | (c >> 12));
				*(cdst++) = (uint8_t)(0x80 | ((c >> 6) & 0x3F));
				*(cdst++) = (uint8_t)(0x80 | (c & 0x3F));
			} break;
			case 4: {
				*(cdst++) = (uint8_t)(0xF0 | (c >> 18));
				*(cdst++) = (uint8_t)(0x80 | ((c >> 12) & 0x3F));
				*(cdst++) = (uint8_t)(0x80 | ((c >> 6) & 0x3F));
				*(cdst++) = (uint8_t)(0x80 | (c & 0x3F));
			} break;
			case 5: {
				*(cdst++) = (uint8_t)(0xF8 | (c >> 24));
				*(cdst++) = (uint8_t)(0x80 | ((c >> 18) & 0x3F));
				*(cdst++) = (uint8_t)(0x80 | ((c >> 12) & 0x3F));
				*(cdst++) = (uint8_t)(0x80 | ((c >> 6) & 0x3F));
				*(cdst++) = (uint8_t)(0x80 | (c & 0x3F));
			} break;
			case 6: {
				*(cdst++) = (uint8_t)(0xFC | (c >> 30));
				*(cdst++) = (uint8_t)(0x80 | ((c >> 24) & 0x3F));
				*(cdst++) = (uint8_t)(0x80 | ((c >> 18) & 0x3F));
				*(cdst++) = (uint8_t)(0x80 | ((c >> 12) & 0x3F));
				*(cdst++) = (uint8_t)(0x80 | ((c >> 6) & 0x3F));
				*(cdst++) = (uint8_t)(0x80 | (c & 0x3F));
			} break;
			default: // no encoding: dropped
				break;
		}
	}
	*cdst = 0;
	return utf8s;
}

bool String::utf8_to(CharString &r_bytes) const {
	r_bytes = utf8();
	if (r_bytes.length() > 0) {
		return true;
	}
	// Empty bytes for text: refused, unless no unit has a UTF-8 form at all.
	const CharType *d = c_str();
	for (int i = 0; i < length(); i++) {
		if (utf8_length((uint32_t)d[i]) > 0) {
			return false;
		}
	}
	return true;
}

bool String::parse_utf8(const char *p_utf8, int p_len, bool p_skip_bom) {
	if (!p_utf8) {
		return true;
	}
	const uint8_t *src = (const uint8_t *)p_utf8;

	// Byte order mark.
	if (p_skip_bom && (p_len < 0 || p_len >= 3)) {
		if (src[0] == 0xEF && src[1] == 0xBB && src[2] == 0xBF) {
			src += 3;
			if (p_len >= 0) {
				p_len -= 3;
			}
		}
	}

	// Scan pass: the sequence structure only, so that the text is sized once.
	int cstr_size = 0; // code units
	int str_size = 0; // bytes
	{
		const uint8_t *ptrtmp = src;
		const uint8_t *ptrtmp_limit = p_len < 0 ? nullptr : src + p_len;
		int skip = 0;
		while (ptrtmp != ptrtmp_limit && *ptrtmp) {
			if (skip == 0 && ptrtmp_limit && *ptrtmp < 0x80) {
				const int run = ascii_prefix(ptrtmp, (int)(ptrtmp_limit - ptrtmp));
				if (run) {
					cstr_size += run;
					str_size += run;
					ptrtmp += run;
					continue;
				}
			}
			if (skip == 0) {
				uint8_t c = *ptrtmp;
				if (c < 0x80) {
					skip = 0;
				} else if (c == 0xC0 || c == 0xC1) {
					unicode_error("overlong rejected");
					return true;
				} else if ((c & 0xE0) == 0xC0) {
					skip = 1;
				} else if ((c & 0xF0) == 0xE0) {
					skip = 2;
				} else if ((c & 0xF8) == 0xF0) {
					skip = 3;
				} else if ((c & 0xFC) == 0xF8) {
					skip = 4;
				} else if ((c & 0xFE) == 0xFC) {
					skip = 5;
				} else {
					unicode_error("invalid skip");
					return true;
				}
				cstr_size++;
			} else {
				--skip;
			}
			str_size++;
			ptrtmp++;
		}
		if (skip) {
			unicode_error("no space left");
			return true;
		}
	}

	if (str_size == 0) {
		*this = String();
		return false;
	}

	// Refused (reported) as a failed decode: the units would be written
	// through null.
	ERR_FAIL_COND_V(resize(cstr_size + 1) != OK, true);
	CharType *dst = ptrw();
	dst[cstr_size] = 0;

	// Decode pass: continuation bytes and the value of every sequence.
	int written = 0;
	const char *failure = nullptr;
	while (written < cstr_size) {
		// The scan passed these bytes: no 0 among them before the end.
		const int run = *src < 0x80 ? ascii_prefix(src, cstr_size - written) : 0;
		if (run) {
			widen_ascii(src, run, dst + written);
			written += run;
			src += run;
			continue;
		}
		uint8_t lead = *src;
		int len;
		if (lead < 0x80) {
			len = 1;
		} else if ((lead & 0xE0) == 0xC0) {
			len = 2;
		} else if ((lead & 0xF0) == 0xE0) {
			len = 3;
		} else if ((lead & 0xF8) == 0xF0) {
			len = 4;
		} else if ((lead & 0xFC) == 0xF8) {
			len = 5;
		} else {
			len = 6;
		}

		uint32_t unichar;
		if (len == 1) {
			unichar = lead;
		} else {
			unichar = (0xFF >> (len + 1)) & lead;
			for (int i = 1; i < len; i++) {
				uint8_t c = src[i];
				if ((c & 0xC0) != 0x80) {
					failure = "invalid utf8";
					break;
				}
				// The short overlong forms (every one of 0 among them) are
				// known at the third byte, before the bytes after it are
				// looked at.
				if (i == 2 && unichar == 0 && ((c & 0x7F) >> (7 - len)) == 0) {
					failure = "invalid utf8 overlong";
					break;
				}
				unichar = (unichar << 6) | (c & 0x3F);
			}
			if (failure) {
				break;
			}
		}
		dst[written++] = (CharType)unichar;
		src += len;
	}

	if (failure) {
		// The text is already resized to the counted length. Each unit from
		// the refused sequence on is U+FFFD, not 0: callers that go on with
		// the text (a listed file name, a read line) would otherwise hand on a
		// hidden 0 unit, and a C string made from it is cut there while checks
		// on the String saw it whole.
		for (int i = written; i < cstr_size; i++) {
			dst[i] = 0xFFFD;
		}
		unicode_error(failure);
		return true;
	}
	return false;
}

CharString String::ascii(bool p_allow_extended) const {
	if (!length()) {
		return CharString();
	}
	CharString cs;
	// Refused (reported): the bytes would be written through null.
	ERR_FAIL_COND_V(cs.resize(size()) != OK, CharString());
	char *w = cs.ptrw();
	const CharType *r = c_str();
	for (int i = 0; i < size(); i++) {
		w[i] = (char)(r[i] & 0xFF);
	}
	return cs;
}

String String::hex_encode_buffer(const uint8_t *p_buffer, int p_len) {
	if (p_len <= 0) {
		return String();
	}
	String ret;
	// Refused (reported): the digits would be written through null.
	ERR_FAIL_COND_V(ret.resize(p_len * 2 + 1) != OK, String());
	CharType *w = ret.ptrw();
	for (int i = 0; i < p_len; i++) {
		w[i * 2] = hex_digits[p_buffer[i] >> 4];
		w[i * 2 + 1] = hex_digits[p_buffer[i] & 0xF];
	}
	w[p_len * 2] = 0;
	return ret;
}

Vector<uint8_t> String::md5_buffer() const {
	return digest<mbedtls_md5_context, 16>(*this, mbedtls_md5_init, mbedtls_md5_starts_ret, mbedtls_md5_update_ret, mbedtls_md5_finish_ret, mbedtls_md5_free);
}

Vector<uint8_t> String::sha1_buffer() const {
	return digest<mbedtls_sha1_context, 20>(*this, mbedtls_sha1_init, mbedtls_sha1_starts_ret, mbedtls_sha1_update_ret, mbedtls_sha1_finish_ret, mbedtls_sha1_free);
}

Vector<uint8_t> String::sha256_buffer() const {
	return digest<mbedtls_sha256_context, 32>(*this, mbedtls_sha256_init, sha256_starts, mbedtls_sha256_update_ret, mbedtls_sha256_finish_ret, mbedtls_sha256_free);
}

String String::md5_text() const {
	return digest_text(md5_buffer());
}

String String::sha1_text() const {
	return digest_text(sha1_buffer());
}

String String::sha256_text() const {
	return digest_text(sha256_buffer());
}
