#ifndef QV_STRING_BUILDER_H
#define QV_STRING_BUILDER_H

// StringBuilder: collects text pieces (Strings and C strings) and joins them
// with one allocation when the text is asked for, so long generated texts
// (shader code) are not re-allocated at every step. String pieces share
// their buffers; C-string pieces are copied as bytes when appended, so a
// temporary (utf8().get_data()) may be appended safely. Bytes are widened by
// sign extension, as String's C-string constructor does. One thread at a time.

#include "core/string/ustring.h"
#include "core/templates/vector.h"

class StringBuilder {
	int string_length = 0; // units appended so far: the sum of all pieces' lengths

	Vector<String> strings; // the String pieces, in order
	Vector<CharString> c_strings; // byte copies of the C-string pieces, in order

	// One entry per piece, in order: -1 for a String piece, else the C-string piece's byte length.
	Vector<int32_t> appended_strings;

public:
	// Adds a String piece (shared); empty text is ignored.
	StringBuilder &append(const String &p_string);
	// Adds a copy of a C string's bytes (p_cstring must not be null).
	StringBuilder &append(const char *p_cstring);

	// The pieces joined; the builder keeps them.
	String as_string() const;

	StringBuilder() {}
};

#endif // QV_STRING_BUILDER_H
