#ifndef QV_STRING_BUFFER_H
#define QV_STRING_BUFFER_H

// StringBuffer<N>: accumulates code units in an inline array of N units and
// moves them to a growing heap String only when the text outgrows it. The
// inline array holds at most N - 2 units; the heap buffer is a power of two
// of at least N units and always keeps one unit free beyond the text (for the
// 0 that as_string writes), growing to the next power of two when an append
// would take it. No allocation at all for short texts. One thread at a time.

#include "core/string/ustring.h"

#include <cstring>

template <int SHORT_BUFFER_SIZE = 64>
class StringBuffer {
	CharType short_buffer[SHORT_BUFFER_SIZE]; // the text while it is short
	String buffer; // heap storage once the text outgrew short_buffer; its size is the capacity
	int string_length = 0; // units held

	// The current storage: the heap buffer once it exists.
	QV_FORCE_INLINE CharType *current_buffer_ptr() {
		return buffer.empty() ? short_buffer : buffer.ptrw();
	}

	// reserve, false (reported) when the heap buffer could not grow to p_size units.
	bool _reserve(int p_size);

public:
	// Makes room for p_size units.
	StringBuffer &reserve(int p_size);

	// Appends one unit.
	StringBuffer &append(CharType p_char);
	// Appends the units of a String up to its first 0.
	StringBuffer &append(const String &p_string);
	// Appends the bytes of a C string, widened by sign extension.
	StringBuffer &append(const char *p_str);

	// The text so far; appending later does not change the returned String.
	String as_string();
};

template <int SHORT_BUFFER_SIZE>
StringBuffer<SHORT_BUFFER_SIZE> &StringBuffer<SHORT_BUFFER_SIZE>::append(CharType p_char) {
	if (!_reserve(string_length + 2)) {
		return *this;
	}
	current_buffer_ptr()[string_length++] = p_char;
	return *this;
}

template <int SHORT_BUFFER_SIZE>
StringBuffer<SHORT_BUFFER_SIZE> &StringBuffer<SHORT_BUFFER_SIZE>::append(const String &p_string) {
	const CharType *src = p_string.c_str();
	int len = 0;
	while (src[len]) {
		len++;
	}
	if (!_reserve(string_length + len + 1)) {
		return *this;
	}
	memcpy(&(current_buffer_ptr()[string_length]), src, len * sizeof(CharType));
	string_length += len;
	return *this;
}

template <int SHORT_BUFFER_SIZE>
StringBuffer<SHORT_BUFFER_SIZE> &StringBuffer<SHORT_BUFFER_SIZE>::append(const char *p_str) {
	ERR_FAIL_NULL_V(p_str, *this); // strlen would read through null
	const int len = (int)strlen(p_str);
	if (!_reserve(string_length + len + 1)) {
		return *this;
	}

	CharType *dst = &(current_buffer_ptr()[string_length]);
	for (int i = 0; i < len; i++) {
		dst[i] = (CharType)(int8_t)p_str[i];
	}
	string_length += len;
	return *this;
}

template <int SHORT_BUFFER_SIZE>
bool StringBuffer<SHORT_BUFFER_SIZE>::_reserve(int p_size) {
	if (p_size < SHORT_BUFFER_SIZE || p_size < buffer.size()) {
		return true;
	}
	const bool need_copy = string_length > 0 && buffer.empty();
	if (buffer.resize(next_power_of_2(p_size)) != OK) {
		return false; // reported by the resize; the text stays where it was
	}
	if (need_copy) {
		memcpy(buffer.ptrw(), short_buffer, string_length * sizeof(CharType));
	}
	return true;
}

template <int SHORT_BUFFER_SIZE>
StringBuffer<SHORT_BUFFER_SIZE> &StringBuffer<SHORT_BUFFER_SIZE>::reserve(int p_size) {
	_reserve(p_size);
	return *this;
}

template <int SHORT_BUFFER_SIZE>
String StringBuffer<SHORT_BUFFER_SIZE>::as_string() {
	current_buffer_ptr()[string_length] = '\0';
	if (buffer.empty()) {
		return String(short_buffer);
	} else {
		buffer.resize(string_length + 1);
		return buffer;
	}
}

#endif // QV_STRING_BUFFER_H
