#ifndef QV_RING_BUFFER_H
#define QV_RING_BUFFER_H

// RingBuffer: a first-in, first-out buffer of values over a Vector whose size
// is a power of two, so positions wrap by masking. Empty when both positions
// are equal; one slot always stays free, so a buffer of size n holds at most
// n - 1 values. Bulk reads and writes copy in at most two runs and are cut to
// what fits or is there. No lock: users that write on one thread and read on
// another synchronise themselves.

#include "core/base/error_macros.h"
#include "core/base/relocatable.h"
#include "core/templates/vector.h"

template <typename T>
class RingBuffer {
	Vector<T> data; // size a power of two, at least 1
	int read_pos = 0; // oldest unread value; in [0, size)
	int write_pos = 0; // where the next value goes; in [0, size)
	int size_mask = 0; // size - 1

	// Copies p_count values from the ring, starting at p_pos, into p_buf.
	void _copy_out(T *p_buf, int p_pos, int p_count) const {
		const T *src = data.ptr();
		int size = size_mask + 1;
		int first = MIN(p_count, size - p_pos);
		for (int i = 0; i < first; i++) {
			p_buf[i] = src[p_pos + i];
		}
		for (int i = first; i < p_count; i++) {
			p_buf[i] = src[i - first];
		}
	}

public:
	// Appends one value; FAILED (reported) when the buffer is full.
	Error write(const T &p_v) {
		ERR_FAIL_COND_V(space_left() < 1, FAILED);
		data.write[write_pos] = p_v;
		write_pos = (write_pos + 1) & size_mask;
		return OK;
	}

	// Appends up to p_size values; the number written.
	int write(const T *p_buf, int p_size) {
		int left = space_left();
		p_size = MIN(left, p_size);
		// A negative count would move the write position back over the
		// newest values, losing them.
		if (p_size <= 0) {
			return 0;
		}
		T *dst = data.ptrw();
		int size = size_mask + 1;
		int first = MIN(p_size, size - write_pos);
		for (int i = 0; i < first; i++) {
			dst[write_pos + i] = p_buf[i];
		}
		for (int i = first; i < p_size; i++) {
			dst[i - first] = p_buf[i];
		}
		write_pos = (write_pos + p_size) & size_mask;
		return p_size;
	}

	// Takes up to p_size values out into p_buf; the number read.
	int read(T *p_buf, int p_size) {
		int left = data_left();
		p_size = MIN(left, p_size);
		// A negative count would move the read position back, handing out
		// values already read as unread ones.
		if (p_size <= 0) {
			return 0;
		}
		_copy_out(p_buf, read_pos, p_size);
		read_pos = (read_pos + p_size) & size_mask;
		return p_size;
	}

	// Copies up to p_size values, starting p_offset past the oldest, without consuming them.
	int copy(T *p_buf, int p_offset, int p_size) const {
		// A negative offset would copy stale slots from before the oldest value.
		ERR_FAIL_COND_V(p_offset < 0, 0);
		int left = data_left();
		if ((int64_t)p_offset + p_size > left) {
			p_size = left - p_offset;
			if (p_size <= 0) {
				return 0;
			}
		}
		p_size = MIN(left, p_size);
		// The result counts the values copied: a negative count copies none,
		// and handing it back would send a caller that advances its
		// destination by the result backwards.
		if (p_size <= 0) {
			return 0;
		}
		_copy_out(p_buf, (read_pos + p_offset) & size_mask, p_size);
		return p_size;
	}

	// Number of unread values.
	inline int data_left() const {
		int d = write_pos - read_pos;
		return d < 0 ? (size_mask + 1) + d : d;
	}

	// Number of values that can still be written.
	inline int space_left() const {
		int d = read_pos - write_pos;
		if (d < 0) {
			return (size_mask + 1) + d - 1;
		}
		if (d == 0) {
			return size_mask;
		}
		return d - 1;
	}

	// Number of slots (2 to the power given to resize).
	inline int size() const { return data.size(); }

	// Empties the buffer; the storage stays.
	inline void clear() {
		read_pos = 0;
		write_pos = 0;
	}

	// Makes the buffer 2^p_power slots. Unread values are kept in order; when
	// shrinking below them, the oldest that fit (new size - 1) are kept.
	void resize(int p_power) {
		// 1 << p_power is undefined for these powers and would give a size the
		// mask no longer matches: writes past the storage.
		ERR_FAIL_COND(p_power < 0 || p_power > 30);
		int old_size = data.size();
		int new_size = 1 << p_power;
		int mask = new_size - 1;

		if (new_size < old_size) {
			// Gather the unread values at the front before the tail is cut.
			// Masking the old positions over the cut storage instead would hand
			// out stale slots as data.
			int keep = MIN(data_left(), new_size - 1);
			Vector<T> kept;
			if (kept.resize(keep) != OK) {
				return;
			}
			if (keep > 0) {
				_copy_out(kept.ptrw(), read_pos, keep);
			}
			// The storage and the mask change together: going on after a refused
			// resize, size() would report the old storage under the new mask.
			ERR_FAIL_COND(data.resize(new_size) != OK);
			T *dst = data.ptrw();
			for (int i = 0; i < keep; i++) {
				dst[i] = kept[i];
			}
			read_pos = 0;
			write_pos = keep;
		} else {
			// After a refused grow the larger mask would index past the old,
			// smaller storage.
			ERR_FAIL_COND(data.resize(new_size) != OK);
			if (old_size < new_size && read_pos > write_pos) {
				// The unread values wrap: move the wrapped head after the old end.
				T *dst = data.ptrw();
				for (int i = 0; i < write_pos; i++) {
					dst[(old_size + i) & mask] = dst[i];
				}
				write_pos = (old_size + write_pos) & mask;
			} else {
				read_pos = read_pos & mask;
				write_pos = write_pos & mask;
			}
		}
		size_mask = mask;
	}

	// A buffer of 2^p_power slots (power 0 holds nothing until resized).
	explicit RingBuffer(int p_power = 0) {
		resize(p_power);
	}
	~RingBuffer() {}
};

// A Vector and three positions.
template <class T>
struct is_relocatable<RingBuffer<T>> : std::true_type {};

#endif // QV_RING_BUFFER_H
