#ifndef QV_VARIANT_STANDINS_H
#define QV_VARIANT_STANDINS_H

// Temporary stand-ins for String's printf-style formatting and for reading a
// color from HTML notation, which are not in this tree yet. Each follows the
// rule the real one will have for what it supports and goes away when that
// arrives; only the Variant sources call them.

#include "core/color.h"
#include "core/ustring.h"

class Array;

namespace standin {

// printf-style formatting with %s, %d and %%; on failure the reason, with *r_error set.
String sprintf(const String &p_format, const Array &p_values, bool *r_error);

// Color::html: one leading "#" dropped; 3 or 4 digits doubled; 6 digits
// RRGGBB, 8 digits AARRGGBB; anything else reported, giving (0, 0, 0, 1).
Color color_html(const String &p_rgba);

} // namespace standin

#endif // QV_VARIANT_STANDINS_H
