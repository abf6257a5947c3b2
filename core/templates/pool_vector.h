#ifndef QV_POOL_VECTOR_H
#define QV_POOL_VECTOR_H

// PoolVector: a copy-on-write array for bulk data (mesh, image and audio
// arrays, the pool-array values of Variant).
//
// Copies share storage until one of them writes. The bookkeeping lives in an
// allocation record taken from the process-wide table MemoryPool (65,536
// records, recycled last-freed first-taken), not in front of the data.
// Elements are reached through Read and Write accessors, which count
// themselves on the record: while any accessor of a record lives, resize
// refuses (ERR_LOCKED) for every array sharing it, so pointers obtained from
// an accessor stay valid. Accessors hold no reference: one must not outlive
// every array that shares its record (unless a Pin keeps the record), and an
// accessor taken before a copy-on-write keeps pointing at the old record.
//
// A block that grows takes half again its size in spare room, so a run of
// push_backs moves the elements a logarithmic number of times; a shrink
// gives the room back. Elements move by byte copy when the block moves: T
// must be relocatable (core/relocatable.h).
//
// When copy-on-write cannot get a record or memory, writing operations fail
// (reported) and leave the shared data untouched: write() then gives an empty
// Write, set/invert/remove do nothing, resize/insert return ERR_OUT_OF_MEMORY.

#include "core/base/error_macros.h"
#include "core/base/memory.h"
#include "core/base/mutex.h"
#include "core/base/relocatable.h"
#include "core/base/safe_refcount.h"

#include <atomic>
#include <cstring>
#include <new>
#include <type_traits>

// The table of allocation records shared by every PoolVector.
struct MemoryPool {
	struct AllocRecord {
		SafeRefCount refcount; // arrays sharing the record, plus its pins; >= 1 while in use
		std::atomic<uint32_t> pins; // Pins keeping it alive (not sharers: copy-on-write ignores them)
		std::atomic<uint32_t> lock; // live Read and Write accessors
		void *memory; // plain block of `capacity` bytes; null while capacity is 0
		int32_t pool_slot; // always -1
		uint64_t size; // bytes: element count * sizeof(T)
		uint64_t capacity; // bytes the block holds, >= size: the elements, then unbuilt room
		AllocRecord *next_free; // next record on the free list

		AllocRecord() :
				pins(0),
				lock(0),
				memory(nullptr),
				pool_slot(-1),
				size(0),
				capacity(0),
				next_free(nullptr) {}
	};

	static AllocRecord *allocs; // the table
	static AllocRecord *free_list; // head of the free records, null when all are in use
	static uint32_t alloc_count; // records in the table
	static uint32_t allocs_used; // records in use
	static Mutex *alloc_mutex; // recursive; guards free_list, allocs_used and fresh records

	// Builds the table of p_max_allocs records (run first in core registration).
	static void setup(uint32_t p_max_allocs = (1 << 16));
	// Frees the table (run last in core unregistration); records still in use are reported.
	static void cleanup();

	// A free record, or null when the table is exhausted. The record gets
	// refcount 1, lock 0, pool_slot -1 and p_size bytes (no memory yet).
	static AllocRecord *take_record(uint64_t p_size);
	// Puts a record whose memory is already freed back on the free list.
	static void give_back_record(AllocRecord *p_record);
};

template <class T>
class PoolVector {
	MemoryPool::AllocRecord *alloc = nullptr; // null for an empty array

	// Destroys the elements, frees the memory and returns the record.
	static void _release_record(MemoryPool::AllocRecord *p_alloc) {
		if (p_alloc->memory) {
			if constexpr (!std::is_trivially_destructible<T>::value) {
				T *elems = (T *)p_alloc->memory;
				uint64_t count = p_alloc->size / sizeof(T);
				for (uint64_t i = 0; i < count; i++) {
					elems[i].~T();
				}
			}
			Memory::free_static(p_alloc->memory);
		}
		p_alloc->memory = nullptr;
		p_alloc->size = 0;
		p_alloc->capacity = 0;
		MemoryPool::give_back_record(p_alloc);
	}

	// Whether no other array shares the record. A pin taken or dropped
	// meanwhile can only make a writer copy needlessly.
	static QV_FORCE_INLINE bool _is_private(const MemoryPool::AllocRecord *p_alloc) {
		return p_alloc->refcount.get() - p_alloc->pins.load(std::memory_order_acquire) == 1;
	}

	// push_back when the block is full, shared, locked or missing. A refused
	// grow (reported by resize) stores nothing.
	void _push_back_growing(const T &p_val) {
		const int index = size();
		if (resize(index + 1) == OK) {
			set(index, p_val);
		}
	}

	// Makes the record private; false (reported) when no record or memory
	// can be had, the array then still sharing the old record.
	bool _copy_on_write() {
		if (!alloc || _is_private(alloc)) {
			return true;
		}
		MemoryPool::AllocRecord *old_alloc = alloc;
		MemoryPool::AllocRecord *new_alloc = MemoryPool::take_record(old_alloc->size);
		if (!new_alloc) {
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Method failed.");
			return false;
		}
		new_alloc->memory = Memory::alloc_static(new_alloc->size);
		if (!new_alloc->memory) {
			new_alloc->size = 0;
			MemoryPool::give_back_record(new_alloc);
			return false; // the allocator reported it
		}
		new_alloc->capacity = new_alloc->size;
		{
			Write w;
			w._ref(new_alloc);
			Read r;
			r._ref(old_alloc);
			int cur_elements = int(old_alloc->size / sizeof(T));
			for (int i = 0; i < cur_elements; i++) {
				new ((void *)&w.mem[i]) T(r.mem[i]);
			}
		}
		alloc = new_alloc;
		if (old_alloc->refcount.unref()) {
			_release_record(old_alloc); // the other sharers went away meanwhile
		}
		return true;
	}

	void _reference(const PoolVector &p_pool_vector) {
		if (alloc == p_pool_vector.alloc) {
			return;
		}
		_unreference();
		MemoryPool::AllocRecord *a = p_pool_vector.alloc;
		if (!a) {
			return;
		}
		if (a->refcount.ref()) { // never revives a record another thread is giving back
			alloc = a;
		}
	}

	void _unreference() {
		if (!alloc) {
			return;
		}
		if (alloc->refcount.unref()) {
			_release_record(alloc);
		}
		alloc = nullptr;
	}

	// resize's refusal while an accessor of the record lives (alloc set).
	Error _refuse_locked() const {
		QV_REPORTS_AS("resize");
		ERR_FAIL_COND_V(alloc->lock > 0, ERR_LOCKED);
		return OK;
	}

public:
	// Keeps an array's record alive past its last array without sharing it:
	// the array stays unshared, so its writes land where the pin's holder
	// looks. For accessors handed to code that may free every array first.
	class Pin {
		MemoryPool::AllocRecord *alloc = nullptr; // null for an empty array or pin

		void _take(MemoryPool::AllocRecord *p_alloc) {
			if (p_alloc && p_alloc->refcount.ref()) { // counted before it is subtracted
				p_alloc->pins.fetch_add(1, std::memory_order_acq_rel);
				alloc = p_alloc;
			}
		}
		void _drop() {
			if (alloc) {
				alloc->pins.fetch_sub(1, std::memory_order_acq_rel);
				if (alloc->refcount.unref()) {
					_release_record(alloc);
				}
				alloc = nullptr;
			}
		}

	public:
		Pin() {}
		explicit Pin(const PoolVector &p_pool) { _take(p_pool.alloc); }
		Pin(const Pin &p_pin) { _take(p_pin.alloc); }
		void operator=(const Pin &p_pin) {
			if (alloc != p_pin.alloc) {
				_drop();
				_take(p_pin.alloc);
			}
		}
		~Pin() { _drop(); }
	};

	// Base of Read and Write: attached to a record, it holds one unit of its lock.
	class Access {
		friend class PoolVector;

	protected:
		MemoryPool::AllocRecord *alloc = nullptr; // null for an empty accessor
		T *mem = nullptr; // the record's memory when attached

		QV_FORCE_INLINE void _ref(MemoryPool::AllocRecord *p_alloc) {
			alloc = p_alloc;
			alloc->lock.fetch_add(1, std::memory_order_acq_rel);
			mem = (T *)alloc->memory;
		}

		QV_FORCE_INLINE void _unref() {
			if (alloc) {
				alloc->lock.fetch_sub(1, std::memory_order_acq_rel);
				alloc = nullptr;
				mem = nullptr;
			}
		}

		// Attaches to what p_other is attached to.
		void _assign(const Access &p_other) {
			if (alloc == p_other.alloc) {
				return;
			}
			_unref();
			if (p_other.alloc) {
				_ref(p_other.alloc);
			}
		}

		Access() {}

	public:
		// Detaches early, letting the array resize again.
		void release() { _unref(); }
		virtual ~Access() { _unref(); }
	};

	class Read : public Access {
	public:
		// The element at p_index (unchecked).
		QV_FORCE_INLINE const T &operator[](int p_index) const { return this->mem[p_index]; }
		// The elements, or null for an empty accessor.
		QV_FORCE_INLINE const T *ptr() const { return this->mem; }

		void operator=(const Read &p_read) { this->_assign(p_read); }
		Read() {}
		Read(const Read &p_read) { this->_assign(p_read); }
	};

	class Write : public Access {
	public:
		// The element at p_index (unchecked).
		QV_FORCE_INLINE T &operator[](int p_index) const { return this->mem[p_index]; }
		// The elements, or null for an empty accessor.
		QV_FORCE_INLINE T *ptr() const { return this->mem; }

		void operator=(const Write &p_write) { this->_assign(p_write); }
		Write() {}
		Write(const Write &p_write) { this->_assign(p_write); }
	};

	// Read access to the current record (no copy-on-write); empty without one.
	Read read() const {
		Read r;
		if (alloc) {
			r._ref(alloc);
		}
		return r;
	}

	// Write access to a private record; empty without a record or when the
	// record could not be made private.
	Write write() {
		Write w;
		if (alloc && _copy_on_write()) {
			w._ref(alloc);
		}
		return w;
	}

	// Number of elements.
	QV_FORCE_INLINE int size() const { return alloc ? int(alloc->size / sizeof(T)) : 0; }

	// A copy of the element at p_index; out of range is fatal.
	T operator[](int p_index) const {
		CRASH_BAD_INDEX(p_index, size());
		Read r = read();
		return r[p_index];
	}

	// Stores p_val at p_index.
	void set(int p_index, const T &p_val) {
		ERR_FAIL_INDEX(p_index, size());
		Write w = write();
		if (w.ptr()) {
			w[p_index] = p_val;
		}
	}

	// Appends p_val (refused while locked, with the resize's report).
	QV_FORCE_INLINE void push_back(const T &p_val) {
		// A run of appends to a private block with room left is the common
		// case: the element is built in the room, nothing else changes. The
		// conditions are the ones resize would check, read once.
		MemoryPool::AllocRecord *a = alloc;
		if (likely(a && a->capacity - a->size >= sizeof(T) && a->lock.load(std::memory_order_acquire) == 0 && _is_private(a))) {
			new ((void *)((char *)a->memory + a->size)) T(p_val);
			a->size += sizeof(T);
			return;
		}
		_push_back_growing(p_val);
	}

	// Appends the elements of p_arr (which may be this array).
	void append_array(const PoolVector<T> &p_arr) {
		int ds = p_arr.size();
		if (ds == 0) {
			return;
		}
		int bs = size();
		// A sum past INT32_MAX wraps to a negative size, which resize
		// refuses with its report (added unsigned: a signed overflow is
		// undefined).
		if (resize(int(uint32_t(bs) + uint32_t(ds))) != OK) {
			return;
		}
		Write w = write();
		Read r = p_arr.read();
		for (int i = 0; i < ds; i++) {
			w[bs + i] = r[i];
		}
	}

	// The elements p_from to p_to, both included (negative indices count from the end).
	PoolVector<T> subarray(int p_from, int p_to) {
		if (p_from < 0) {
			p_from = size() + p_from;
		}
		if (p_to < 0) {
			p_to = size() + p_to;
		}

		ERR_FAIL_INDEX_V(p_from, size(), PoolVector<T>());
		ERR_FAIL_INDEX_V(p_to, size(), PoolVector<T>());

		PoolVector<T> slice;
		int span = 1 + p_to - p_from;
		if (slice.resize(span) != OK || span <= 0) {
			return PoolVector<T>();
		}
		Read r = read();
		Write w = slice.write();
		for (int i = 0; i < span; i++) {
			w[i] = r[p_from + i];
		}
		w.release();
		return slice;
	}

	// Inserts p_val at p_pos (0 to size()).
	Error insert(int p_pos, const T &p_val) {
		int s = size();
		ERR_FAIL_INDEX_V(p_pos, s + 1, ERR_INVALID_PARAMETER);
		Error err = resize(s + 1);
		if (err != OK) {
			return err;
		}
		Write w = write();
		for (int i = s; i > p_pos; i--) {
			w[i] = w[i - 1];
		}
		w[p_pos] = p_val;
		return OK;
	}

	// Removes the element at p_index. It unshares first, so an accessor of
	// a sharer does not stop it; an accessor of its own record refuses the
	// final resize, which is tested before any element moves (after the
	// moves, the refusal would lose the element and show the last one twice).
	void remove(int p_index) {
		int s = size();
		ERR_FAIL_INDEX(p_index, s);
		if (!_copy_on_write() || _refuse_locked() != OK) {
			return;
		}
		Write w;
		w._ref(alloc);
		for (int i = p_index; i < s - 1; i++) {
			w[i] = w[i + 1];
		}
		w.release();
		resize(s - 1);
	}

	// Reverses the order of the elements.
	void invert() {
		Write w = write();
		if (!w.ptr()) {
			return;
		}
		int s = size();
		for (int i = 0; i < s / 2; i++) {
			T tmp = w[i];
			w[i] = w[s - i - 1];
			w[s - i - 1] = tmp;
		}
	}

	// Sets the number of elements; new ones are value-initialised (zero for
	// the plain types, whose elements a script reads as they are).
	Error resize(int p_size) {
		ERR_FAIL_COND_V(p_size < 0, ERR_INVALID_PARAMETER);

		bool fresh = false;
		if (alloc == nullptr) {
			if (p_size == 0) {
				return OK;
			}
			alloc = MemoryPool::take_record(0);
			if (!alloc) {
				ERR_FAIL_V(ERR_OUT_OF_MEMORY);
			}
			fresh = true;
		} else if (_refuse_locked() != OK) {
			return ERR_LOCKED;
		}

		uint64_t new_size = uint64_t(sizeof(T)) * uint64_t(p_size);
		if (alloc->size == new_size) {
			return OK;
		}
		if (p_size == 0) {
			_unreference();
			return OK;
		}
		if (!_copy_on_write()) {
			return ERR_OUT_OF_MEMORY;
		}

		int cur_elements = int(alloc->size / sizeof(T));
		if (p_size > cur_elements) {
			constexpr bool plain = std::is_trivially_constructible<T>::value;
			const uint64_t old_size = alloc->size;
			bool zeroed = false; // a fresh block of plain elements comes zero
			if (new_size > alloc->capacity) {
				// The room never holds more than an int counts, so an append
				// into it needs no count check.
				const uint64_t most = uint64_t(sizeof(T)) * uint64_t(INT32_MAX);
				uint64_t capacity = MAX(new_size, MIN(most, alloc->capacity + alloc->capacity / 2));
				zeroed = plain && !alloc->memory;
				// The room past the new size is only asked for: where the
				// allocator refuses it, the block takes the new size alone,
				// which a block grown one step at a time would have got.
				void *mem = capacity > new_size ? Memory::try_realloc_plain(alloc->memory, capacity, zeroed) : nullptr;
				if (!mem) {
					capacity = new_size;
					mem = alloc->memory ? Memory::realloc_static(alloc->memory, capacity) : Memory::alloc_static(capacity, false, zeroed);
				}
				if (!mem) {
					if (fresh) {
						_unreference(); // gives the unused record back
					}
					return ERR_OUT_OF_MEMORY; // the allocator reported it; the array is unchanged
				}
				alloc->memory = mem;
				alloc->capacity = capacity;
			}
			alloc->size = new_size;
			if constexpr (plain) {
				// Room a shrink gave back and took again, or a grown block's
				// tail, holds whatever the allocator left there.
				if (!zeroed) {
					memset((char *)alloc->memory + old_size, 0, new_size - old_size);
				}
			} else {
				Write w;
				w._ref(alloc);
				for (int i = cur_elements; i < p_size; i++) {
					new ((void *)&w.mem[i]) T();
				}
			}
		} else {
			if constexpr (!std::is_trivially_destructible<T>::value) {
				Write w;
				w._ref(alloc);
				for (int i = p_size; i < cur_elements; i++) {
					w.mem[i].~T();
				}
			}
			// A failed shrink keeps the larger block, which still holds the elements.
			void *mem = Memory::realloc_static(alloc->memory, new_size);
			if (mem) {
				alloc->memory = mem;
				alloc->capacity = new_size;
			}
			alloc->size = new_size;
		}
		return OK;
	}

	void operator=(const PoolVector &p_pool_vector) { _reference(p_pool_vector); }
	PoolVector() {}
	PoolVector(const PoolVector &p_pool_vector) { _reference(p_pool_vector); }
	// The element check sits here rather than at class scope (see ~CowData).
	~PoolVector() {
		static_assert(is_relocatable<T>::value, "PoolVector moves its elements by byte copy: T must be relocatable (see core/relocatable.h).");
		_unreference();
	}
};

// One pointer to a record, which never points back at the array.
template <class T>
struct is_relocatable<PoolVector<T>> : std::true_type {};

#endif // QV_POOL_VECTOR_H
