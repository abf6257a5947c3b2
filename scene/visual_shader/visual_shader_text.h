#ifndef QV_VISUAL_SHADER_TEXT_H
#define QV_VISUAL_SHADER_TEXT_H

// Text helpers of the generated shader code.
//
// vs_fixed: a number in fixed-point notation with exactly p_decimals digits
// after a point, whatever the user's locale: "-" for a value below zero
// and for negative zero (so both -1e-9 and -0.0 give "-0.000000"), every
// integer digit, and the decimals of the exact value rounded to nearest,
// ties to even. A non-finite value gives "inf" or "nan" with the point and
// zeros; a NaN has no sign.
//
// vs_fill: a code template with {in0}, {in1}, ... and {out0}, {out1}, ...
// replaced by the texts the graph passes for the ports; each placeholder
// names a port the node has.

#include "core/string/ustring.h"

String vs_fixed(double p_value, int p_decimals);
String vs_fill(const char *p_template, const String *p_input_vars, const String *p_output_vars);

#endif // QV_VISUAL_SHADER_TEXT_H
