// The built-in methods of Array and Dictionary values. Both are shared, not
// copied on write: a change made through one value is seen through every
// value that holds the same container.

#include "core/variant/variant_call.h"

namespace {

// Returns a reference into the value, so the thunks below work on the container it holds and not
// on a temporary copy of the handle.
QV_FORCE_INLINE Array &array(Variant &p_self) {
	return _VariantCall::self<Array>(p_self);
}
// The same access for dictionaries; the reference is only good while the value it came from lives
// and keeps its type.
QV_FORCE_INLINE Dictionary &dict(Variant &p_self) {
	return _VariantCall::self<Dictionary>(p_self);
}

} // namespace

// Array

QV_THUNK(Array, size) { r_ret = array(p_self).size(); }
QV_THUNK(Array, empty) { r_ret = array(p_self).empty(); }
// Methods without a result, like this one, do not assign r_ret in their body.
QV_THUNK(Array, clear) { array(p_self).clear(); }
QV_THUNK(Array, hash) { r_ret = array(p_self).hash(); }
// Arguments are read by position with no count check, so whoever calls a thunk must supply every
// one it reads.
QV_THUNK(Array, push_back) { array(p_self).push_back(*p_args[0]); }
QV_THUNK(Array, push_front) { array(p_self).push_front(*p_args[0]); }
QV_THUNK(Array, append) { array(p_self).append(*p_args[0]); }
QV_THUNK(Array, resize) { array(p_self).resize(*p_args[0]); }
QV_THUNK(Array, insert) { array(p_self).insert(*p_args[0], *p_args[1]); }
QV_THUNK(Array, remove) { array(p_self).remove(*p_args[0]); }
QV_THUNK(Array, erase) { array(p_self).erase(*p_args[0]); }
QV_THUNK(Array, front) { r_ret = array(p_self).front(); }
QV_THUNK(Array, back) { r_ret = array(p_self).back(); }
// The second argument is read on every call, so a default for it has to be filled in before the
// thunk runs.
QV_THUNK(Array, find) { r_ret = array(p_self).find(*p_args[0], *p_args[1]); }
QV_THUNK(Array, rfind) { r_ret = array(p_self).rfind(*p_args[0], *p_args[1]); }
QV_THUNK(Array, find_last) { r_ret = array(p_self).find_last(*p_args[0]); }
QV_THUNK(Array, count) { r_ret = array(p_self).count(*p_args[0]); }
QV_THUNK(Array, has) { r_ret = array(p_self).has(*p_args[0]); }
// Both returns the element and removes it, so the array gets shorter for every value that shares
// it.
QV_THUNK(Array, pop_back) { r_ret = array(p_self).pop_back(); }
QV_THUNK(Array, pop_front) { r_ret = array(p_self).pop_front(); }
QV_THUNK(Array, sort) { array(p_self).sort(); }
// A freed or missing comparison object is passed as null, which the array refuses.
QV_THUNK(Array, sort_custom) { array(p_self).sort_custom(_VariantCall::live_object(*p_args[0]), *p_args[1]); }
QV_THUNK(Array, shuffle) { array(p_self).shuffle(); }
QV_THUNK(Array, bsearch) { r_ret = array(p_self).bsearch(*p_args[0], *p_args[1]); }
// The value sought comes first here, so the comparison object is the second argument, and
// live_object is applied to that one.
QV_THUNK(Array, bsearch_custom) { r_ret = array(p_self).bsearch_custom(*p_args[0], _VariantCall::live_object(*p_args[1]), *p_args[2], *p_args[3]); }
QV_THUNK(Array, invert) { array(p_self).invert(); }
// Gives the script a separate array, where assigning the value would only share the same one.
QV_THUNK(Array, duplicate) { r_ret = array(p_self).duplicate(*p_args[0]); }
QV_THUNK(Array, slice) { r_ret = array(p_self).slice(*p_args[0], *p_args[1], *p_args[2], *p_args[3]); }
QV_THUNK(Array, max) { r_ret = array(p_self).max(); }
QV_THUNK(Array, min) { r_ret = array(p_self).min(); }

// Dictionary

QV_THUNK(Dictionary, size) { r_ret = dict(p_self).size(); }
QV_THUNK(Dictionary, empty) { r_ret = dict(p_self).empty(); }
QV_THUNK(Dictionary, clear) { dict(p_self).clear(); }
QV_THUNK(Dictionary, has) { r_ret = dict(p_self).has(*p_args[0]); }
QV_THUNK(Dictionary, has_all) { r_ret = dict(p_self).has_all(*p_args[0]); }
// Passes on the result of the erase, unlike the Array method of the same name, which yields
// nothing.
QV_THUNK(Dictionary, erase) { r_ret = dict(p_self).erase(*p_args[0]); }
QV_THUNK(Dictionary, hash) { r_ret = dict(p_self).hash(); }
QV_THUNK(Dictionary, keys) { r_ret = dict(p_self).keys(); }
QV_THUNK(Dictionary, values) { r_ret = dict(p_self).values(); }
QV_THUNK(Dictionary, duplicate) { r_ret = dict(p_self).duplicate(*p_args[0]); }
// The fallback in the second argument is read even when the key exists, so it must be present too.
QV_THUNK(Dictionary, get) { r_ret = dict(p_self).get(*p_args[0], *p_args[1]); }
