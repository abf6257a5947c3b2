#ifndef QV_STRING_BUILDER_H
#define QV_STRING_BUILDER_H

// StringBuilder: collects text pieces (Strings and C strings) and joins them
// with one allocation when the text is asked for, so long generated texts
// (shader code) are not re-allocated at every step. String pieces share
// their buffers; of a C-string piece only the pointer is kept, and its bytes
// are read at each join, so it must stay valid and unchanged until the last
// as_string (literals, texts that outlive the builder; never a temporary
// such as utf8().get_data()). Bytes are widened by sign extension, as
// String's C-string constructor does. One thread at a time.

#include "core/string/ustring.h"
#include "core/templates/vector.h"

class StringBuilder {
	int string_length = 0; // units appended so far: the sum of all pieces' lengths

	Vector<String> strings; // the String pieces, in order
	Vector<const char *> c_strings; // the C-string pieces, in order (not copied)

	// One entry per piece, in order: -1 for a String piece, else the C-string piece's byte length.
	Vector<int32_t> appended_strings;

public:
	// Adds a String piece (shared); empty text is ignored.
	StringBuilder &append(const String &p_string);
	// Adds a C-string piece by its pointer (p_cstring must not be null).
	StringBuilder &append(const char *p_cstring);

	// The pieces joined; the builder keeps them.
	String as_string() const;

	StringBuilder() {}
};

#endif // QV_STRING_BUILDER_H
