#ifndef QV_MEMORY_H
#define QV_MEMORY_H

// Memory: the engine allocator, a thin layer over malloc/realloc/free.
//
// Two block forms, chosen by the p_pad_align flag, which must be the same for
// a block's allocation, resizes and release:
//  - plain: exactly the requested bytes;
//  - padded: 16 bytes more, handed out 16 bytes past the start. The header
//    holds the requested size in its first 8 bytes; the 8 bytes right before
//    the data belong to the block's owner (CowData keeps its reference count
//    and element count there, memnew_arr its element count).
// One atomic counter tracks the live blocks of both forms. Nothing here
// throws: failures are reported and signalled by null.
//
// Objects are made with memnew (allocation, construction, then the
// post-initialize hook for Object-derived classes) and destroyed with
// memdelete (the pre-delete hook, which may veto, then destruction and
// release). Types stored in the engine's realloc-based containers must be
// movable by memcpy; see the containers for the check.

#include "core/base/error_macros.h"

#include <new>
#include <type_traits>

class Memory {
public:
	// Size of the header in front of a padded block's data.
	static constexpr size_t PAD_ALIGN = 16;

	// p_bytes usable bytes, or null (reported). p_zeroed: the bytes come
	// zero (through calloc, so a large block's fresh pages are not written).
	static void *alloc_static(size_t p_bytes, bool p_pad_align = false, bool p_zeroed = false);
	// Resizes a block (it may move); null input allocates; size 0 frees and gives null.
	static void *realloc_static(void *p_memory, size_t p_bytes, bool p_pad_align = false);
	// As realloc_static (or alloc_static for a null block) for a block
	// without the header, except that a refusal is neither reported nor
	// ends the process, and gives null: for a caller that asks for more than
	// it needs first and falls back on the size it needs.
	static void *try_realloc_plain(void *p_memory, size_t p_bytes, bool p_zeroed = false);
	// Releases a block; a null pointer is reported and ignored.
	static void free_static(void *p_ptr, bool p_pad_align = false);

	// Number of live blocks of both forms (diagnostics only).
	static uint64_t get_alloc_count();

	// While on (the process entry turns it on for set-up), a refused
	// allocation ends the process after its report; see memory.cpp.
	static void set_out_of_memory_ends_process(bool p_enabled);
	// For a refusal met outside this allocator (the GL driver's): while the
	// above is on, ends the process as a refused allocation does; otherwise
	// returns.
	static void out_of_memory();

	// The requested size stored in a padded block's header.
	static QV_FORCE_INLINE uint64_t get_padded_size(const void *p_data) {
		return *(const uint64_t *)((const uint8_t *)p_data - PAD_ALIGN);
	}
};

// Allocation policy of the node-based containers: plain blocks.
class DefaultAllocator {
public:
	QV_FORCE_INLINE static void *alloc(size_t p_memory) { return Memory::alloc_static(p_memory, false); }
	QV_FORCE_INLINE static void free(void *p_ptr) { Memory::free_static(p_ptr, false); }
};

// Allocation functions behind memnew. They are noexcept, so a null result
// skips construction and the new-expression yields null.
void *operator new(size_t p_size, const char *p_description) noexcept;
void *operator new(size_t p_size, void *(*p_allocfunc)(size_t p_size)) noexcept;
// Placement: inline, so building a value in place (a C entry, a container
// slot) costs no call.
inline void *operator new(size_t p_size, void *p_pointer, size_t check, const char *p_description) noexcept {
	return p_pointer;
}
// Matching deallocations, used only if a constructor throws.
void operator delete(void *p_mem, const char *p_description);
void operator delete(void *p_mem, void *(*p_allocfunc)(size_t p_size));
inline void operator delete(void *p_mem, void *p_pointer, size_t check, const char *p_description) {}

#define memalloc(m_size) Memory::alloc_static(m_size)
#define memrealloc(m_mem, m_size) Memory::realloc_static(m_mem, m_size)
#define memfree(m_mem) Memory::free_static(m_mem)

// Hooks run by memnew and memdelete; Object declares the overloads that
// matter (found by argument-dependent lookup).
QV_ALWAYS_INLINE void postinitialize_handler(void *) {}
QV_ALWAYS_INLINE bool predelete_handler(void *) { return true; }

template <class T>
QV_ALWAYS_INLINE T *_post_initialize(T *p_obj) {
	if (p_obj) {
		postinitialize_handler(p_obj);
	}
	return p_obj;
}

#define memnew(m_class) _post_initialize(new ("") m_class)
#define memnew_allocator(m_class, m_allocator) _post_initialize(new (m_allocator::alloc) m_class)
#define memnew_placement(m_placement, m_class) _post_initialize(new (m_placement, sizeof(m_class), "") m_class)

// Address of the whole object, which differs from p_class when T is a
// secondary base of the allocated class.
template <class T>
QV_ALWAYS_INLINE void *_memdelete_block(T *p_class) {
	if constexpr (std::is_polymorphic<T>::value) {
		return dynamic_cast<void *>(p_class);
	} else {
		return (void *)p_class;
	}
}

// Destroys an object made by memnew, unless its pre-delete hook vetoes.
template <class T>
void memdelete(T *p_class) {
	if (!predelete_handler(p_class)) {
		return; // refused: the object stays alive
	}
	void *block = _memdelete_block(p_class);
	if (!std::is_trivially_destructible<T>::value) {
		p_class->~T();
	}
	Memory::free_static(block, false);
}

// memdelete for an object made through an allocator policy.
template <class T, class A>
void memdelete_allocator(T *p_class) {
	if (!predelete_handler(p_class)) {
		return;
	}
	void *block = _memdelete_block(p_class);
	if (!std::is_trivially_destructible<T>::value) {
		p_class->~T();
	}
	A::free(block);
}

#define memdelete_notnull(m_v) \
	{                          \
		if (m_v) {             \
			memdelete(m_v);    \
		}                      \
	}

#define memnew_arr(m_class, m_count) memnew_arr_template<m_class>(m_count)

// Element count stored in the owner word of an array made by memnew_arr.
template <typename T>
QV_ALWAYS_INLINE uint64_t *_memnew_arr_count(T *p_data) {
	return (uint64_t *)((uint8_t *)p_data - sizeof(uint64_t));
}

// An array of p_elements constructed elements that remembers its count; null
// for 0 elements (unreported) or on failure (reported).
template <typename T>
T *memnew_arr_template(size_t p_elements, const char *p_descr = "") {
	(void)p_descr;
	if (p_elements == 0) {
		return nullptr;
	}
	T *failptr = nullptr; // named so, for the report text
	ERR_FAIL_COND_V(p_elements > SIZE_MAX / sizeof(T), failptr); // n * sizeof(T) must not wrap
	uint64_t *mem = (uint64_t *)Memory::alloc_static(sizeof(T) * p_elements, true);
	ERR_FAIL_COND_V(!mem, failptr);
	*(mem - 1) = p_elements;

	T *elems = (T *)mem;
	if (!std::is_trivially_constructible<T>::value) {
		for (size_t i = 0; i < p_elements; i++) {
			new (&elems[i], sizeof(T), p_descr) T;
		}
	}
	return elems;
}

// Length of an array made by memnew_arr.
template <typename T>
size_t memarr_len(const T *p_class) {
	return *_memnew_arr_count((T *)p_class);
}

// Destroys an array made by memnew_arr.
template <typename T>
void memdelete_arr(T *p_class) {
	if (!std::is_trivially_destructible<T>::value) {
		uint64_t elem_count = *_memnew_arr_count(p_class);
		for (uint64_t i = 0; i < elem_count; i++) {
			p_class[i].~T();
		}
	}
	Memory::free_static(p_class, true);
}

#endif // QV_MEMORY_H
