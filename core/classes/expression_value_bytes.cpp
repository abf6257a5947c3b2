#include "core/classes/expression_value_bytes.h"

namespace {

// Nothing encodes until core type registration installs the io layer's pair.
Error encode_none(const Variant &p_value, uint8_t *r_buffer, int &r_len, bool p_full_objects) {
	r_len = 0;
	return ERR_UNAVAILABLE;
}

Error decode_none(Variant &r_value, const uint8_t *p_buffer, int p_len, int *r_used, bool p_allow_objects) {
	return ERR_UNAVAILABLE;
}

} // namespace

ExpressionValueBytes::EncodeFunc ExpressionValueBytes::encode = encode_none;
ExpressionValueBytes::DecodeFunc ExpressionValueBytes::decode = decode_none;
