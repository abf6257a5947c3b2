#ifndef QV_VARIANT_STANDINS_H
#define QV_VARIANT_STANDINS_H

// Temporary stand-in for String's printf-style formatting, which is not in
// this tree yet. It follows the rule the real one will have for what it
// supports and goes away when that arrives; only the Variant sources call it.

#include "core/ustring.h"

class Array;

namespace standin {

// printf-style formatting with %s, %d and %%; on failure the reason, with *r_error set.
String sprintf(const String &p_format, const Array &p_values, bool *r_error);

} // namespace standin

#endif // QV_VARIANT_STANDINS_H
