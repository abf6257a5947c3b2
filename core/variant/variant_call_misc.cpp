// The built-in methods of Color, NodePath and RID values. Colors pack their
// channels with wrap-around (a channel of 2.0 packs to 254), never clamping;
// 32-bit packings come back non-negative, 64-bit ones as the bit pattern.

#include "core/variant/variant_call.h"

namespace {

QV_FORCE_INLINE Color &color(Variant &p_self) {
	return _VariantCall::self<Color>(p_self);
}
QV_FORCE_INLINE NodePath &path(Variant &p_self) {
	return _VariantCall::self<NodePath>(p_self);
}

} // namespace

// Color

QV_THUNK(Color, to_argb32) { r_ret = color(p_self).to_argb32(); }
QV_THUNK(Color, to_abgr32) { r_ret = color(p_self).to_abgr32(); }
QV_THUNK(Color, to_rgba32) { r_ret = color(p_self).to_rgba32(); }
QV_THUNK(Color, to_argb64) { r_ret = color(p_self).to_argb64(); }
QV_THUNK(Color, to_abgr64) { r_ret = color(p_self).to_abgr64(); }
QV_THUNK(Color, to_rgba64) { r_ret = color(p_self).to_rgba64(); }
QV_THUNK(Color, gray) { r_ret = color(p_self).gray(); }
QV_THUNK(Color, inverted) { r_ret = color(p_self).inverted(); }
QV_THUNK(Color, contrasted) { r_ret = color(p_self).contrasted(); }
QV_THUNK(Color, linear_interpolate) { r_ret = color(p_self).linear_interpolate(*p_args[0], *p_args[1]); }
QV_THUNK(Color, blend) { r_ret = color(p_self).blend(*p_args[0]); }
QV_THUNK(Color, lightened) { r_ret = color(p_self).lightened(*p_args[0]); }
QV_THUNK(Color, darkened) { r_ret = color(p_self).darkened(*p_args[0]); }
QV_THUNK(Color, to_html) { r_ret = color(p_self).to_html(*p_args[0]); }
QV_THUNK(Color, from_hsv) { r_ret = color(p_self).from_hsv(*p_args[0], *p_args[1], *p_args[2], *p_args[3]); }
QV_THUNK(Color, is_equal_approx) { r_ret = color(p_self).is_equal_approx(*p_args[0]); }

// RID: the id, zero-extended (0 for the empty handle).

QV_THUNK(RID, get_id) { r_ret = _VariantCall::self<RID>(p_self).get_id(); }

// NodePath: names come back as String values, not names.

QV_THUNK(NodePath, is_absolute) { r_ret = path(p_self).is_absolute(); }
QV_THUNK(NodePath, get_name_count) { r_ret = path(p_self).get_name_count(); }
QV_THUNK(NodePath, get_name) { r_ret = String(path(p_self).get_name(*p_args[0])); }
QV_THUNK(NodePath, get_subname_count) { r_ret = path(p_self).get_subname_count(); }
QV_THUNK(NodePath, get_subname) { r_ret = String(path(p_self).get_subname(*p_args[0])); }
QV_THUNK(NodePath, get_concatenated_subnames) { r_ret = String(path(p_self).get_concatenated_subnames()); }
QV_THUNK(NodePath, get_as_property_path) { r_ret = path(p_self).get_as_property_path(); }
QV_THUNK(NodePath, is_empty) { r_ret = path(p_self).is_empty(); }
