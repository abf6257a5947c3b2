#ifndef QV_VARIANT_WRITER_H
#define QV_VARIANT_WRITER_H

// VariantWriter: writes values in the text notation that VariantParser
// (core/variant/variant_parser.h) reads, piece by piece to the caller's
// sink. Dictionaries are written with their keys sorted; a container or an
// object met again inside itself, or nested deeper than the reader takes
// back, fails the writing with an error report. Keeps no state of its own.

#include "core/object/resource.h"
#include "core/variant/variant.h"

class VariantWriter {
public:
	typedef Error (*TextSinkFunc)(void *ud, const String &p_string);
	typedef String (*ResourceEncoderFunc)(void *ud, const RES &p_resource);

	// Writes p_variant piece by piece to p_store_string_func: OK, or the
	// first error the sink gave, or ERR_OUT_OF_MEMORY when a piece or a
	// dictionary's entries could not be held (the allocator reported it), or
	// ERR_INVALID_DATA for a value that holds itself or nests too deep;
	// nothing more is written after a failure.
	static Error write(const Variant &p_variant, TextSinkFunc p_store_string_func, void *p_store_string_ud, ResourceEncoderFunc p_encode_res_func, void *p_encode_res_ud);
	// Replaces r_string with the text of p_variant; on a failure (as write)
	// r_string is empty.
	static Error write_to_string(const Variant &p_variant, String &r_string, ResourceEncoderFunc p_encode_res_func = nullptr, void *p_encode_res_ud = nullptr);
	// Text of a real as the writer formats it: "0" for zeros, else "%lg".
	static String rtosfix(double p_value);
};

#endif // QV_VARIANT_WRITER_H
