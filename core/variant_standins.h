#ifndef QV_VARIANT_STANDINS_H
#define QV_VARIANT_STANDINS_H

// Temporary stand-ins for the number and text conversions of String that are
// not in this tree yet (decimal text of integers and reals, number parsing,
// printf-style formatting). Each follows the rule the real one will have and
// goes away when it arrives; only the Variant sources call them.

#include "core/ustring.h"

class Array;

namespace standin {

// Decimal text of a signed 64-bit integer.
String itos(int64_t p_val);
// "%lf", then trailing zeros and a trailing point removed.
String num(double p_num);
// Digits before the first ".", other characters ignored, "-" before the first non-zero digit flips the sign.
int64_t to_int64(const String &p_str);
// to_int64 clamped to 32 bits.
int to_int(const String &p_str);
// The decimal or exponent number at the start of the text.
double to_double(const String &p_str);
// printf-style formatting with %s, %d and %%; on failure the reason, with *r_error set.
String sprintf(const String &p_format, const Array &p_values, bool *r_error);

} // namespace standin

#endif // QV_VARIANT_STANDINS_H
