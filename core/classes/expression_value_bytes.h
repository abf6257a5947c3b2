#ifndef QV_EXPRESSION_VALUE_BYTES_H
#define QV_EXPRESSION_VALUE_BYTES_H

// The binary value encoding as var2bytes and bytes2var see it. The encoding
// belongs to the io layer, above this one: core type registration installs
// its encode_variant and decode_variant here. Before that both hooks refuse
// every value with ERR_UNAVAILABLE.

#include "core/base/error_list.h"
#include "core/variant/variant.h"

namespace ExpressionValueBytes {
// Writes p_value into r_buffer (null: only measures) and sets r_len to its length.
typedef Error (*EncodeFunc)(const Variant &p_value, uint8_t *r_buffer, int &r_len, bool p_full_objects);
// Reads one value from p_len bytes; r_used (may be null) receives the bytes it took.
typedef Error (*DecodeFunc)(Variant &r_value, const uint8_t *p_buffer, int p_len, int *r_used, bool p_allow_objects);

// The encoder and decoder in use; never null.
extern EncodeFunc encode;
extern DecodeFunc decode;
} // namespace ExpressionValueBytes

#endif // QV_EXPRESSION_VALUE_BYTES_H
