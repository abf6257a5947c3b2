#ifndef QV_TYPEDEFS_H
#define QV_TYPEDEFS_H

// Basic definitions every engine source sees. Kept tiny on purpose: it is
// included everywhere, so it must not pull in any heavy header.

#include <cstddef>
#include <cstdint>

#include "core/base/error_list.h"

#define QV_FORCE_INLINE inline __attribute__((always_inline))
#define QV_NO_INLINE __attribute__((noinline))
#define QV_ALWAYS_INLINE inline __attribute__((always_inline))

#define likely(x) __builtin_expect(!!(x), 1)
#define unlikely(x) __builtin_expect(!!(x), 0)

// Native extensions copy engine values byte for byte: reals are 32-bit floats.
typedef float real_t;

typedef wchar_t CharType; // one code unit of String text: signed, 32 bits

#define QV_STR(m_x) #m_x
#define QV_MKSTR(m_x) QV_STR(m_x)

#ifndef ABS
#define ABS(m_v) (((m_v) < 0) ? (-(m_v)) : (m_v))
#endif
#ifndef SGN
#define SGN(m_v) (((m_v) < 0) ? (-1.0) : (+1.0))
#endif
#ifndef MIN
#define MIN(m_a, m_b) (((m_a) < (m_b)) ? (m_a) : (m_b))
#endif
#ifndef MAX
#define MAX(m_a, m_b) (((m_a) > (m_b)) ? (m_a) : (m_b))
#endif
#ifndef CLAMP
#define CLAMP(m_a, m_min, m_max) (((m_a) < (m_min)) ? (m_min) : (((m_a) > (m_max)) ? m_max : m_a))
#endif

template <class T>
inline void SWAP(T &m_a, T &m_b) {
	T tmp = m_a;
	m_a = m_b;
	m_b = tmp;
}

// Smallest power of two that is >= x (0 stays 0).
static QV_FORCE_INLINE unsigned int next_power_of_2(unsigned int x) {
	if (x == 0) {
		return 0;
	}
	--x;
	x |= x >> 1;
	x |= x >> 2;
	x |= x >> 4;
	x |= x >> 8;
	x |= x >> 16;
	return ++x;
}

// Largest power of two that is <= x.
static QV_FORCE_INLINE unsigned int previous_power_of_2(unsigned int x) {
	x |= x >> 1;
	x |= x >> 2;
	x |= x >> 4;
	x |= x >> 8;
	x |= x >> 16;
	return x - (x >> 1);
}

static QV_FORCE_INLINE unsigned int closest_power_of_2(unsigned int x) {
	unsigned int nx = next_power_of_2(x);
	unsigned int px = previous_power_of_2(x);
	return (nx - x) > (x - px) ? px : nx;
}

// Position of the highest set bit plus one (0 for 0).
static inline int get_shift_from_power_of_2(unsigned int p_pixel) {
	for (unsigned int i = 0; i < 32; i++) {
		if (p_pixel == (unsigned int)(1 << i)) {
			return i;
		}
	}
	return -1;
}

static QV_FORCE_INLINE uint32_t BSWAP32(uint32_t x) {
	return __builtin_bswap32(x);
}
static QV_FORCE_INLINE uint16_t BSWAP16(uint16_t x) {
	return __builtin_bswap16(x);
}
static QV_FORCE_INLINE uint64_t BSWAP64(uint64_t x) {
	return __builtin_bswap64(x);
}

// Ordering policy of the ordered containers and sorts: the key type's '<'.
template <class T>
struct Comparator {
	QV_ALWAYS_INLINE bool operator()(const T &p_a, const T &p_b) const { return (p_a < p_b); }
};

#endif // QV_TYPEDEFS_H
