// The bytecode interpreter: QVScriptFunction::call. Threaded dispatch through
// a table of every opcode; operands are decoded inline; the frame is one block on
// the native stack (or the heap past FRAME_HEAP_LIMIT), set up before the
// first instruction. Numbers take a fast path inside the operator handler
// and method calls on scripted objects go straight to the callee's function
// through a per-function cache checked against the reload generation; the
// callee then runs in the same loop, on a frame of the thread's slot stack,
// and its return hands the result to the caller's slot (no native call, so
// the native stack does not grow with the script's recursion).

#include "modules/qvscript/qvscript.h"
#include "modules/qvscript/qvscript_functions.h"

#include "core/base/native_stack.h"
#include "core/base/thread.h"
#include "core/object/class_db.h"
#include "core/object/method_bind.h"
#include "core/string/core_string_names.h"
#include "core/templates/local_vector.h"
#include "core/variant/array_private.h"
#include "core/variant/variant_call.h"
#include "core/variant/variant_slot.h"

#include <alloca.h>
#include <cmath>
#include <type_traits>
#include <typeinfo>

typedef QVScriptFunction F;

// The object a value holds if it is alive. A counted reference keeps its
// object alive, so only a plain pointer is looked up in the registry.
static QV_FORCE_INLINE Object *_live_object(const Variant &p_v) {
	if (p_v.get_type() != Variant::OBJECT) {
		return nullptr;
	}
	if (VariantPayload::reference(p_v)) {
		return VariantPayload::obj(p_v);
	}
	return p_v.is_invalid_object() ? nullptr : VariantPayload::obj(p_v);
}

// self as a value: counted when the owner is a counted object, so a value
// that escapes the call (returned, stored, captured by a yield) keeps it.
void QVScriptFunction::_make_self(QVScriptInstance *p_instance, Variant &r_self) {
	if (!p_instance) {
		return; // a static call has no self
	}
	if (unlikely(p_instance->is_owner_freed())) {
		r_self = p_instance->freed_self;
		return;
	}
	Object *owner = p_instance->owner;
	// A counted self only once a holder has taken the object: before that,
	// taking and dropping a count would free it under its maker.
	if (p_instance->base_ref && static_cast<Reference *>(owner)->is_referenced()) {
		r_self = Ref<Reference>(static_cast<Reference *>(owner));
	} else {
		r_self = owner;
	}
}

Variant *QVScriptFunction::_get_variant_slow(int p_address, Frame *p_frame, const int *p_pc) const {
	QV_REPORTS_AS("_get_variant"); // the decoder's rare kinds, split off its inline path
	const int address = p_address & ADDR_MASK;
	QVScriptInstance *const instance = p_frame->instance;
	switch ((p_address & ADDR_TYPE_MASK) >> ADDR_BITS) {
		case ADDR_TYPE_SELF:
			if (!p_frame->self_made) {
				_make_self(instance, p_frame->self);
				p_frame->self_made = true;
			}
			return &p_frame->self;
		case ADDR_TYPE_CLASS:
			return &p_frame->script->self_variant;
		case ADDR_TYPE_MEMBER:
			if (unlikely(!instance || address >= instance->members.size())) {
				if (instance && instance->is_owner_freed()) {
					return _freed_member(p_address, p_frame, p_pc);
				}
				break; // an instance refitted by a reload it no longer fits
			}
			return &instance->members.write[address];
		case ADDR_TYPE_CLASS_CONSTANT: {
			const StringName &cname = global_name_ptr[address];
			for (QVScript *s = p_frame->script; s; s = s->base_ptr) {
				for (QVScript *o = s; o; o = o->outer_script) {
					Map<StringName, Variant>::Element *E = o->constants.find(cname);
					if (E) {
						return &E->value();
					}
				}
			}
			break;
		}
		case ADDR_TYPE_LOCAL_CONSTANT:
			return const_cast<Variant *>(&constant_ptr[address]);
		case ADDR_TYPE_GLOBAL:
			return const_cast<Variant *>(&QVScriptLanguage::get_singleton()->get_global_array()[address]);
		case ADDR_TYPE_NIL:
			return const_cast<Variant *>(&nil_value);
		default:
			break;
	}
	ERR_FAIL_V_MSG(const_cast<Variant *>(&nil_value), "Method failed. Returning: __null");
}

Variant *QVScriptFunction::_freed_member(int p_address, Frame *p_frame, const int *p_pc) const {
	// The owner is gone and its members with it: a read gives Nil and a
	// write is dropped at the next touch, or with the instance, as a get or
	// set on a freed object fails in silence.
	Variant &discarded = p_frame->instance->freed_member;
	discarded = Variant();
	return &discarded;
}

// A copy of p_src built in p_slot, which holds nothing to release (a slot
// of a frame being built, or one holding Nil, a bool or a number). The
// numbers a call passes and returns are mostly fresh, a loop's variable or
// the last operator's result, and are copied word by word as they were
// written (VariantPayload::copy_number says why).
static QV_FORCE_INLINE void _construct_copy(Variant *p_slot, const Variant &p_src) {
	if (likely(p_src.get_type() <= Variant::REAL)) {
		VariantPayload::copy_number(*p_slot, p_src);
	} else {
		new (p_slot) Variant(p_src);
	}
}

// p_value into r_dst, as set_scalar writes it: Nil, a bool and the
// numbers own nothing and are rebuilt in place with one compare; the rest
// goes through set_scalar.
template <class T>
static QV_FORCE_INLINE void _rebuild_scalar(Variant &r_dst, T p_value) {
	if (likely(r_dst.get_type() <= Variant::REAL)) {
		new (&r_dst) Variant(p_value);
	} else {
		VariantPayload::set_scalar(r_dst, p_value);
	}
}

// The same where r_dst mostly holds a value of that type already, as a
// loop's variable, the local it adds to and the temporary of its statement
// do from the second turn on: such a slot takes only the payload, its type
// being the one set_scalar would write and its second word zero as
// set_scalar leaves it.
template <class T>
static QV_FORCE_INLINE void _put_scalar(Variant &r_dst, T p_value) {
	static_assert(std::is_same<T, bool>::value || std::is_same<T, int64_t>::value || std::is_same<T, double>::value, "the number paths' results");
	const Variant::Type type = std::is_same<T, bool>::value ? Variant::BOOL : (std::is_same<T, int64_t>::value ? Variant::INT : Variant::REAL);
	if (likely(r_dst.get_type() == type)) {
		*(T *)VariantPayload::mem(r_dst) = p_value;
	} else {
		_rebuild_scalar(r_dst, p_value);
	}
}

// Where a number path writes its result: the instruction's destination;
// and, for a result stored into a local (OPCODE_STORE_ADD and the rest),
// its temporary and the local, each written as the number it is, so the
// copy reads nothing back.
struct _NumberResult {
	Variant &dst;
	template <class T>
	QV_FORCE_INLINE void operator()(T p_value) const {
		_put_scalar(dst, p_value);
	}
};
struct _NumberResultAndCopy {
	Variant &dst;
	Variant &copy;
	template <class T>
	QV_FORCE_INLINE void operator()(T p_value) const {
		_put_scalar(dst, p_value);
		_put_scalar(copy, p_value);
	}
};

// A comparison operator between two numbers of one C++ type; false for
// every other operator.
template <class T, class R>
static QV_FORCE_INLINE bool _compare_numbers(int p_op, T x, T y, const R &r) {
	switch (p_op) {
		case Variant::OP_EQUAL: r(x == y); return true;
		case Variant::OP_NOT_EQUAL: r(x != y); return true;
		case Variant::OP_LESS: r(x < y); return true;
		case Variant::OP_LESS_EQUAL: r(x <= y); return true;
		case Variant::OP_GREATER: r(x > y); return true;
		case Variant::OP_GREATER_EQUAL: r(x >= y); return true;
		default:
			return false;
	}
}

// An operator between two numbers as floats; false for the operators
// floats do not take here (the generic one answers those).
template <class R>
static QV_FORCE_INLINE bool _evaluate_reals(int p_op, double x, double y, const R &r) {
	switch (p_op) {
		case Variant::OP_ADD: r(x + y); return true;
		case Variant::OP_SUBTRACT: r(x - y); return true;
		case Variant::OP_MULTIPLY: r(x * y); return true;
		case Variant::OP_DIVIDE: r(x / y); return true;
		default:
			return _compare_numbers(p_op, x, y, r);
	}
}

// Fast paths for numbers inside the generic operator: int with int and
// float with float/int for the arithmetic and comparison operators. true
// when the result was written (through r, see _NumberResult); everything
// else goes to Variant::evaluate.
template <class R>
static QV_FORCE_INLINE bool _evaluate_fast(int p_op, const Variant &a, const Variant &b, const R &r) {
	const Variant::Type ta = a.get_type();
	const Variant::Type tb = b.get_type();
	if (ta == Variant::INT && tb == Variant::INT) {
		const int64_t x = *(const int64_t *)VariantPayload::mem(a);
		const int64_t y = *(const int64_t *)VariantPayload::mem(b);
		switch (p_op) {
			// Wrapping like the generic operator, without signed overflow.
			case Variant::OP_ADD: r((int64_t)((uint64_t)x + (uint64_t)y)); return true;
			case Variant::OP_SUBTRACT: r((int64_t)((uint64_t)x - (uint64_t)y)); return true;
			case Variant::OP_MULTIPLY: r((int64_t)((uint64_t)x * (uint64_t)y)); return true;
			case Variant::OP_DIVIDE:
				if (y == 0 || (y == -1 && x == INT64_MIN)) {
					return false; // the generic operator reports these
				}
				r(x / y);
				return true;
			case Variant::OP_MODULE:
				if (y == 0 || (y == -1 && x == INT64_MIN)) {
					return false;
				}
				r(x % y);
				return true;
			case Variant::OP_BIT_AND: r(x & y); return true;
			case Variant::OP_BIT_OR: r(x | y); return true;
			case Variant::OP_BIT_XOR: r(x ^ y); return true;
			default:
				return _compare_numbers(p_op, x, y, r);
		}
	}
	// Two floats next, read as they are: numeric code is mostly floats
	// once past its loop counters.
	if (ta == Variant::REAL && tb == Variant::REAL) {
		return _evaluate_reals(p_op, *(const double *)VariantPayload::mem(a), *(const double *)VariantPayload::mem(b), r);
	}
	// Both numbers, not both ints: at least one float.
	const unsigned numbers = (1u << Variant::INT) | (1u << Variant::REAL);
	if ((((1u << ta) | (1u << tb)) & ~numbers) == 0) {
		const double x = ta == Variant::REAL ? *(const double *)VariantPayload::mem(a) : (double)*(const int64_t *)VariantPayload::mem(a);
		const double y = tb == Variant::REAL ? *(const double *)VariantPayload::mem(b) : (double)*(const int64_t *)VariantPayload::mem(b);
		return _evaluate_reals(p_op, x, y, r);
	}
	return false;
}

static QV_FORCE_INLINE bool _evaluate_fast(int p_op, const Variant &a, const Variant &b, Variant &dst) {
	return _evaluate_fast(p_op, a, b, _NumberResult{ dst });
}

QVScriptFunction::Opcode QVScriptFunction::operator_opcode(Variant::Operator p_op) {
	switch (p_op) {
		case Variant::OP_ADD: return OPCODE_OPERATOR_ADD;
		case Variant::OP_SUBTRACT: return OPCODE_OPERATOR_SUBTRACT;
		case Variant::OP_MULTIPLY: return OPCODE_OPERATOR_MULTIPLY;
		case Variant::OP_DIVIDE: return OPCODE_OPERATOR_DIVIDE;
		case Variant::OP_MODULE: return OPCODE_OPERATOR_MODULE;
		case Variant::OP_EQUAL: return OPCODE_OPERATOR_EQUAL;
		case Variant::OP_NOT_EQUAL: return OPCODE_OPERATOR_NOT_EQUAL;
		case Variant::OP_LESS: return OPCODE_OPERATOR_LESS;
		case Variant::OP_LESS_EQUAL: return OPCODE_OPERATOR_LESS_EQUAL;
		case Variant::OP_GREATER: return OPCODE_OPERATOR_GREATER;
		case Variant::OP_GREATER_EQUAL: return OPCODE_OPERATOR_GREATER_EQUAL;
		default: return OPCODE_EVALUATE;
	}
}

int QVScriptFunction::_evaluate_generic(int p_ip, int p_words, Variant::Operator p_op, Variant *a, Variant *b, Variant *dst) const {
	// Text added to the text it is stored back into ("s += t" on a local,
	// which writes straight into s; or s + t into a temporary copied back
	// into s) would be built whole each time. Append in place instead (the
	// storage grows by doubling, so a run of appends is linear) and step
	// over the copy. The temporary is left as it was, not given the text:
	// holding it would share the storage, and the next append to the same
	// text from a statement that uses another slot (one in a nested block
	// with a local of its own) would copy all of it, making such a loop
	// quadratic (200000 passes took 4 s instead of 5 ms). Only an operation
	// that later fails into that slot could see the difference, and the
	// text it would find there is no value of its own.
	if (p_op == Variant::OP_ADD && a->get_type() == Variant::STRING && b->get_type() == Variant::STRING) {
		const int *code = code_ptr + p_ip;
		const int dst_word = code[p_words - 1];
		const int a_word = code[p_words - 3];
		if (dst == a) {
			*reinterpret_cast<String *>(VariantPayload::mem(*a)) += *reinterpret_cast<const String *>(VariantPayload::mem(*b));
			return p_words;
		}
		if (code[p_words] == OPCODE_ASSIGN && code[p_words + 1] == a_word && code[p_words + 2] == dst_word && dst != b) {
			*reinterpret_cast<String *>(VariantPayload::mem(*a)) += *reinterpret_cast<const String *>(VariantPayload::mem(*b));
			return p_words + 3;
		}
	}
	_evaluate_into(p_op, a, b, dst);
	return p_words;
}

void QVScriptFunction::_evaluate_into(Variant::Operator p_op, Variant *a, Variant *b, Variant *dst) {
	// A failed operation is not reported, and dst keeps what it left there:
	// most operators write nothing when they refuse, a text format its
	// error.
	bool valid = true;
	if (dst == a || dst == b) {
		// Worked out on a copy of dst, which the operator may write before
		// it has read both operands; what it leaves there is dst's.
		Variant ret = *dst;
		Variant::evaluate(p_op, *a, *b, ret, valid);
		*dst = ret;
	} else {
		Variant::evaluate(p_op, *a, *b, *dst, valid);
	}
}

// The position an int key names in an array of p_size elements (counting
// from the end when negative, as the generic index does), or -1.
static QV_FORCE_INLINE int _array_position(int64_t p_size, const Variant &p_key) {
	int64_t k = *(const int64_t *)VariantPayload::mem(p_key);
	if (k < 0) {
		k += p_size;
	}
	return (uint64_t)k < (uint64_t)p_size ? int(k) : -1;
}

// The element an int key names in an Array, or the value a key names in a
// Dictionary, read in place; null for everything else (and a missing key),
// which the generic get handles and reports. Reads leave a shared element
// buffer shared.
static QV_FORCE_INLINE const Variant *_indexed_read(const Variant &p_base, const Variant &p_key) {
	const Variant::Type type = p_base.get_type();
	if (type == Variant::ARRAY && p_key.get_type() == Variant::INT) {
		const Vector<Variant> &elements = reinterpret_cast<const Array *>(VariantPayload::mem(p_base))->get_record()->array;
		const int at = _array_position(elements.size(), p_key);
		return at >= 0 ? &elements.ptr()[at] : nullptr;
	}
	if (type == Variant::DICTIONARY) {
		return reinterpret_cast<const Dictionary *>(VariantPayload::mem(p_base))->getptr(p_key);
	}
	return nullptr;
}

// The element an int key names in an Array, or the value a key names in a
// Dictionary (made, Nil, when missing), to be written in place; null for
// everything else, which the generic set handles and reports.
static QV_FORCE_INLINE Variant *_indexed_write(Variant &p_base, const Variant &p_key) {
	const Variant::Type type = p_base.get_type();
	if (type == Variant::ARRAY && p_key.get_type() == Variant::INT) {
		Vector<Variant> &elements = reinterpret_cast<Array *>(VariantPayload::mem(p_base))->get_record()->array;
		const int at = _array_position(elements.size(), p_key);
		return at >= 0 ? &elements.ptrw()[at] : nullptr;
	}
	if (type == Variant::DICTIONARY) {
		return &(*reinterpret_cast<Dictionary *>(VariantPayload::mem(p_base)))[p_key];
	}
	return nullptr;
}

void QVScriptFunction::_get_indexed_generic(const Variant &p_src, const Variant &p_index, Variant &r_dst) const {
	// A failed get gives Nil, unreported.
	bool valid = true;
	Variant ret = p_src.get(p_index, &valid);
	r_dst = ret;
}

// The built-ins of one number whose result is the C library's on the
// number as a double (what the generic dispatch computes for an int or a
// float argument), by function; null for every other function.
typedef double (*_RealFunction)(double);
static QV_FORCE_INLINE _RealFunction _real_function(QVScriptFunctions::Function p_func) {
	switch (p_func) {
		case QVScriptFunctions::FUNC_SIN: return static_cast<_RealFunction>(std::sin);
		case QVScriptFunctions::FUNC_COS: return static_cast<_RealFunction>(std::cos);
		case QVScriptFunctions::FUNC_TAN: return static_cast<_RealFunction>(std::tan);
		case QVScriptFunctions::FUNC_SQRT: return static_cast<_RealFunction>(std::sqrt);
		case QVScriptFunctions::FUNC_FLOOR: return static_cast<_RealFunction>(std::floor);
		case QVScriptFunctions::FUNC_CEIL: return static_cast<_RealFunction>(std::ceil);
		case QVScriptFunctions::FUNC_EXP: return static_cast<_RealFunction>(std::exp);
		case QVScriptFunctions::FUNC_LOG: return static_cast<_RealFunction>(std::log);
		default: return nullptr;
	}
}

static QV_FORCE_INLINE bool _real_argument(const Variant &p_v, double &r_x) {
	if (p_v.get_type() == Variant::REAL) {
		r_x = *(const double *)VariantPayload::mem(p_v);
		return true;
	}
	if (p_v.get_type() == Variant::INT) {
		r_x = double(*(const int64_t *)VariantPayload::mem(p_v));
		return true;
	}
	return false;
}

// A comparison operator (OP_EQUAL to OP_GREATER_EQUAL) between two ints,
// without a branch on the operator: bit k of an operator's row is its
// outcome when x is less (k = 0), equal (1) or greater (2).
static QV_FORCE_INLINE bool _compare_ints(int p_op, int64_t x, int64_t y) {
	static const uint8_t outcomes[] = {
		0b010, // equal
		0b101, // not equal
		0b001, // less
		0b011, // less or equal
		0b100, // greater
		0b110, // greater or equal
	};
	const int order = (x > y) * 2 + (x == y);
	return (outcomes[p_op] >> order) & 1;
}

// A condition's truth: a comparison's bool read in place, the rest as the
// generic test says.
static QV_FORCE_INLINE bool _truth(const Variant &p_v) {
	if (likely(p_v.get_type() == Variant::BOOL)) {
		return *(const bool *)VariantPayload::mem(p_v);
	}
	return p_v.booleanize();
}

QVScriptFunction::Opcode QVScriptFunction::int_value_opcode(Variant::Operator p_op) {
	switch (p_op) {
		case Variant::OP_ADD: return OPCODE_OPERATOR_ADD_INT;
		case Variant::OP_SUBTRACT: return OPCODE_OPERATOR_SUBTRACT_INT;
		case Variant::OP_MULTIPLY: return OPCODE_OPERATOR_MULTIPLY_INT;
		default: return OPCODE_MAX;
	}
}

bool QVScriptFunction::_compare_int_value(int p_ip, Variant::Operator p_op, Variant *p_a, int64_t p_k, Variant *p_dst) const {
	_evaluate_int_value(p_ip, p_op, p_a, p_k, p_dst);
	return _truth(*p_dst);
}

void QVScriptFunction::_evaluate_int_value(int p_ip, Variant::Operator p_op, Variant *p_a, int64_t p_k, Variant *p_dst) const {
	Variant k = p_k;
	if (!_evaluate_fast(p_op, *p_a, k, *p_dst)) {
		_evaluate_generic(p_ip, 4, p_op, p_a, &k, p_dst);
	}
}

// Text built piece by piece: the piece is stored as it is, where the
// method would convert it to a String of its own first.
static QV_FORCE_INLINE void _append_piece(Variant &p_strings, const Variant &p_piece) {
	reinterpret_cast<PoolVector<String> *>(VariantPayload::mem(p_strings))->push_back(*reinterpret_cast<const String *>(VariantPayload::mem(p_piece)));
}

// A method of a value type through the call site's cache: the method
// tables never change once registered, so a hit needs only the type. Takes
// the call only when every argument is given (defaults and refusals are
// call_ptr's); false leaves it to call_ptr.
static QV_FORCE_INLINE bool _call_builtin_cached(F::CallCache &r_cache, Variant &p_base, const StringName &p_method, const Variant **p_args, int p_argcount, Variant &r_ret) {
	const Variant::Type type = p_base.get_type();
	if (type == Variant::OBJECT) {
		return false;
	}
	const F::CallCache::Builtin found = r_cache.find_builtin(type);
	F::BuiltinThunk func = found.func;
	int arg_count = found.arg_count;
	if (unlikely(!func)) {
		const _VariantCall::FuncData *fd = _VariantCall::find_function(type, p_method);
		if (!fd) {
			return false;
		}
		func = fd->func;
		arg_count = fd->arg_count;
		r_cache.fill_builtin(type, func, arg_count);
	}
	if (p_argcount < arg_count) {
		return false;
	}
	// The name alone does not make an append: the same site may reach
	// another type's method of that name.
	if (r_cache.string_append && type == Variant::POOL_STRING_ARRAY && p_args[0]->get_type() == Variant::STRING) {
		_append_piece(p_base, *p_args[0]);
		return true;
	}
	func(r_ret, p_base, p_args);
	return true;
}

// The QVScript instance behind a live object value, or null. Told by the
// instance's own class (it has no subclasses), by the address of its type
// record: asking its language is a virtual call on every member access,
// and comparing the records' names a load more. Only a second record of the
// class (a copy in a loaded library) could differ, and its instances would
// take the generic paths, which are correct for any object.
static QV_FORCE_INLINE QVScriptInstance *_qv_instance(const Variant &p_v) {
	Object *obj = _live_object(p_v);
	ScriptInstance *si = obj ? obj->get_script_instance() : nullptr;
	if (!si || &typeid(*si) != &typeid(QVScriptInstance)) {
		return nullptr;
	}
	return static_cast<QVScriptInstance *>(si);
}

QV_FORCE_INLINE F::CallCache::MemberAccess QVScriptFunction::_member_access(QVScriptInstance *p_instance, const StringName &p_name, CallCache &r_cache) {
	const QVScript *script = p_instance->script.ptr();
	const uint64_t generation = QVScriptLanguage::get_singleton()->get_reload_generation();
	CallCache::MemberAccess access = r_cache.find_member(generation, script);
	if (unlikely(access.is_miss())) {
		access = CallCache::MemberAccess::none();
		const Map<StringName, QVScript::MemberInfo>::Element *E = script->member_indices.find(p_name);
		if (E) {
			const QVScript::MemberInfo &m = E->value();
			const bool builtin = m.data_type.has_type && m.data_type.kind == QVScriptDataType::BUILTIN;
			access = CallCache::MemberAccess::make(m.index, builtin ? m.data_type.builtin_type : Variant::NIL, m.getter != StringName(), m.setter != StringName(),
					m.data_type.has_type && !builtin);
		}
		r_cache.fill_member(generation, script, access);
	}
	if (access.index() >= p_instance->members.size()) {
		access = CallCache::MemberAccess::none();
	}
	return access;
}

QV_FORCE_INLINE void QVScriptFunction::_get_named(const Variant &p_src, const StringName &p_name, CallCache &r_cache, Variant &r_dst) const {
	// A member variable without a getter, read as the instance's own get
	// reads it.
	if (p_src.get_type() == Variant::OBJECT) {
		if (QVScriptInstance *si = _qv_instance(p_src)) {
			const CallCache::MemberAccess access = _member_access(si, p_name, r_cache);
			const int m = access.index();
			if (m >= 0 && !access.getter()) {
				if (&r_dst == &p_src) {
					// The value may hold the last count of its owner.
					Variant copy = si->members[m];
					r_dst = copy;
				} else {
					r_dst = si->members[m];
				}
				return;
			}
		}
	}
	bool valid = true;
	Variant ret = p_src.get_named(p_name, &valid);
	r_dst = ret;
}

QV_FORCE_INLINE void QVScriptFunction::_set_named(Variant &p_dst, const StringName &p_name, CallCache &r_cache, const Variant &p_value) const {
	// A plain member variable of a script instance is stored as the
	// instance's own set would store it, without the name lookups.
	if (p_dst.get_type() == Variant::OBJECT) {
		if (QVScriptInstance *si = _qv_instance(p_dst)) {
			const CallCache::MemberAccess access = _member_access(si, p_name, r_cache);
			const int m = access.index();
			if (m >= 0 && !access.setter() && !access.typed_object() && (access.store_type() == Variant::NIL || access.store_type() == p_value.get_type())) {
				si->members.write[m] = p_value;
				return;
			}
		}
	}
	bool valid = true;
	p_dst.set_named(p_name, p_value, &valid);
}

void QVScriptFunction::_operator_named_generic(int p_ip, Variant *p_base, CallCache &r_cache, Variant *p_x, Variant *p_y, Variant *p_value) const {
	// In the two temporaries the plain instructions use (p_value, then the
	// slot after it): the member read into the first, x op2 y worked out in
	// the second, the result over the first, which is stored back. A
	// failed operation leaves what it found there.
	const int *pc = code_ptr + p_ip;
	const StringName &name = global_name_ptr[pc[3]];
	Variant &value = *p_value;
	_get_named(*p_base, name, r_cache, value);
	Variant *operand = p_x;
	const Variant::Operator op2 = Variant::Operator(pc[5]);
	if (op2 != Variant::OP_MAX) {
		Variant *rhs = p_value + 1;
		if (!_evaluate_fast(op2, *p_x, *p_y, *rhs)) {
			_evaluate_into(op2, p_x, p_y, rhs);
		}
		operand = rhs;
	}
	const Variant::Operator op = Variant::Operator(pc[1]);
	if (!_evaluate_fast(op, value, *operand, value)) {
		_evaluate_into(op, &value, operand, &value);
	}
	_set_named(*p_base, name, r_cache, value);
}

// A Vector2 or Vector3 made of its numbers (what range(a, b[, s]) becomes
// in a loop), each converted to a component as the generic constructor
// converts it; false for everything else.
static QV_FORCE_INLINE bool _construct_vector(Variant::Type p_type, int p_argc, const Variant **p_args, Variant &r_dst) {
	if (!((p_type == Variant::VECTOR2 && p_argc == 2) || (p_type == Variant::VECTOR3 && p_argc == 3))) {
		return false;
	}
	real_t c[3];
	for (int i = 0; i < p_argc; i++) {
		const Variant &a = *p_args[i];
		if (a.get_type() == Variant::INT) {
			c[i] = (real_t)*(const int64_t *)VariantPayload::mem(a);
		} else if (a.get_type() == Variant::REAL) {
			c[i] = (real_t)*(const double *)VariantPayload::mem(a);
		} else {
			return false;
		}
	}
	if (p_type == Variant::VECTOR2) {
		r_dst = Vector2(c[0], c[1]);
	} else {
		r_dst = Vector3(c[0], c[1], c[2]);
	}
	return true;
}

// The bounds of a counted loop, read as the generic iteration reads them:
// an int n counts 0 to n, a Vector2 from x to y, a Vector3 from x to y by z
// (each component truncated to an int). false for every other container.
// A range end as Variant's iteration takes it: truncated toward zero, NaN as
// 0 and the floats past 2^63 as the nearest limit (a plain cast of those is
// undefined, and gave a count from -2^63).
static QV_FORCE_INLINE int64_t _range_bound(real_t p_v) {
	if (likely(p_v > -9223372036854775808.0f && p_v < 9223372036854775808.0f)) {
		return int64_t(p_v);
	}
	return p_v != p_v ? 0 : (p_v > 0 ? INT64_MAX : INT64_MIN);
}

static QV_FORCE_INLINE bool _counted_range(const Variant &p_container, int64_t &r_from, int64_t &r_to, int64_t &r_step) {
	switch (p_container.get_type()) {
		case Variant::INT:
			r_from = 0;
			r_to = *(const int64_t *)VariantPayload::mem(p_container);
			r_step = 1;
			return true;
		case Variant::VECTOR2: {
			const Vector2 &v = *reinterpret_cast<const Vector2 *>(VariantPayload::mem(p_container));
			r_from = _range_bound(v.x);
			r_to = _range_bound(v.y);
			r_step = 1;
			return true;
		}
		case Variant::VECTOR3: {
			const Vector3 &v = *reinterpret_cast<const Vector3 *>(VariantPayload::mem(p_container));
			r_from = _range_bound(v.x);
			r_to = _range_bound(v.y);
			r_step = _range_bound(v.z);
			return true;
		}
		default:
			return false;
	}
}

// One step of a loop: the counter moves on and the loop variable takes the
// next value; false at the end. Counted loops and arrays step in place; the
// rest through the generic iteration.
static QV_FORCE_INLINE bool _iter_step(Variant &p_counter, const Variant &p_container, Variant &r_value) {
	if (likely(p_counter.get_type() == Variant::INT)) {
		const int64_t at = *(const int64_t *)VariantPayload::mem(p_counter);
		int64_t from, to, step;
		if (_counted_range(p_container, from, to, step)) {
			// Wrapping, as the generic step adds; only a Vector3's step can
			// carry the counter past the bound's side.
			const int64_t k = int64_t(uint64_t(at) + uint64_t(step));
			if (step > 0 ? k >= to : (step < 0 && k <= to)) {
				return false;
			}
			*(int64_t *)VariantPayload::mem(p_counter) = k;
			_put_scalar(r_value, k);
			return true;
		}
		if (p_container.get_type() == Variant::ARRAY) {
			// Elements read in place: the generic step copies the array to
			// learn its length.
			const Array &array = *reinterpret_cast<const Array *>(VariantPayload::mem(p_container));
			const int64_t k = at + 1;
			if (k >= array.size()) {
				return false;
			}
			VariantPayload::set_scalar(p_counter, k);
			r_value = array[int(k)];
			return true;
		}
	}
	bool valid = true;
	if (!p_container.iter_next(p_counter, valid)) {
		return false;
	}
	r_value = p_container.iter_get(p_counter, valid);
	return true;
}


// GCC merges the identical tails of the handlers (each ends in the jump to
// the next one) into a single shared jump, and hoists operand loads across
// them; both cost the threaded dispatch its point, a jump per handler that
// the branch predictor learns on its own. Clang does neither.
#if defined(__GNUC__) && !defined(__clang__)
#define _INTERPRETER_LOOP __attribute__((optimize("no-gcse", "no-crossjumping")))
#else
#define _INTERPRETER_LOOP
#endif

// Whether a call instruction stores its result (in its last word's place).
static QV_FORCE_INLINE bool _keeps_result(int p_opcode) {
	return p_opcode == F::OPCODE_CALL_METHOD_RESULT || p_opcode == F::OPCODE_CALL_SELF_RESULT;
}

// Calls nest without a bound of their own. The ones the loop runs itself
// take their frames from the slot stack below, which stops at SLOT_STACK_BYTES
// or at a chunk the allocator refuses; the others nest as native calls,
// which stop near the end of the thread's stack (native_stack_floor): a
// recursion that does not end would otherwise exhaust the heap or run off
// the stack and crash the process. A call refused either way gives Nil and
// is reported: it is the one failure the interpreter reports while a script
// runs, since a call refused in silence would pass for one that ran. The
// report names the levels the thread had reached.
void QVScriptFunction::_report_overflow() const {
	const String file = String(source) == "" ? String("built-in") : String(source);
	_err_print_error(String(name).utf8().get_data(), file.utf8().get_data(), initial_line, "Stack overflow (stack size: " + itos(QVScriptLanguage::call_depth) + "). Check for infinite recursion in your script.", ERROR_TYPE_SCRIPT);
}

// Counts a script call level on this thread for as long as it lives (the
// count tells a freed owner whether any call still runs).
struct _CallDepthGuard {
	int *depth = nullptr; // this thread's count once entered (found once: a thread-local costs a lookup)
	bool enter() {
		char probe;
		if (uintptr_t(&probe) < native_stack_floor()) {
			return false;
		}
		int *count = &QVScriptLanguage::call_depth;
		++*count;
		depth = count;
		return true;
	}
	~_CallDepthGuard() {
		if (depth) {
			--*depth;
		}
	}
};

// The blocks of the frames the dispatch loop pushes for script-to-script
// calls (the frame record, then the slots and argument pointers), one stack
// per thread, taken and given back in call order. A block never moves while
// it is in use (a handler holds pointers into its frame's slots across a
// call), so the stack grows by chunks, the one above those in use kept for
// the next time the calls nest as deep. Plain malloc: the chunks live as long as the thread,
// past the engine's own memory accounting.
struct _SlotStack {
	struct Chunk {
		Chunk *above = nullptr; // the next chunk, kept once made; null at the top
		Chunk *below = nullptr; // null at the bottom
		uint8_t *end = nullptr; // past the last usable byte
		// Past the last block in use when blocks went on in the chunk above
		// (a frame that did not fit here); read only while this chunk is below
		// the current one, whose blocks end at top.
		uint8_t *used_end = nullptr;
		// Blocks start here, aligned for any frame field.
		uint8_t *begin() { return reinterpret_cast<uint8_t *>(this) + ALIGNED_HEADER; }
	};
	enum {
		ALIGNED_HEADER = F::_frame_aligned(sizeof(Chunk)),
		CHUNK_BYTES = 256 * 1024,
		// The most the chunks hold together. A recursion that does not end
		// would otherwise take memory until the system refused it or killed
		// the process, and the chunks stay with the thread afterwards. A
		// million levels of a small function fit, far past any recursion a
		// script means to end, and it is reached in about a second.
		SLOT_STACK_BYTES = 256 * 1024 * 1024,
	};
	Chunk *bottom = nullptr; // the first chunk made, or null
	Chunk *chunk = nullptr; // the chunk blocks are taken from; null before the first
	uint8_t *top = nullptr; // chunk's first free byte
	size_t held = 0; // the bytes of all the chunks made

	// Whether a block of p_bytes fits in the current chunk.
	QV_FORCE_INLINE bool has_room(size_t p_bytes) const {
		return chunk && size_t(chunk->end - top) >= p_bytes;
	}
	// The same, making the next chunk current when it does not; false when
	// that chunk would pass SLOT_STACK_BYTES or the allocator refuses it.
	QV_FORCE_INLINE bool make_room(size_t p_bytes) {
		return likely(has_room(p_bytes)) || _next_chunk(p_bytes);
	}
	// A block of p_bytes (a multiple of FRAME_ALIGN) where there is room for
	// it (has_room or make_room said so), in the current chunk.
	QV_FORCE_INLINE uint8_t *take(size_t p_bytes) {
		uint8_t *block = top;
		top += p_bytes;
		return block;
	}
	// The last block taken goes back. Its chunk becomes the current one
	// even when the blocks below it sit in a lower chunk: nothing above the
	// current chunk is in use, and each block given back restores its own.
	QV_FORCE_INLINE void give_back(void *p_chunk, uint8_t *p_block) {
		if (unlikely(p_chunk != chunk)) {
			_step_down();
		}
		chunk = static_cast<Chunk *>(p_chunk);
		top = p_block;
	}
	// The current chunk empties as the calls return below it: it stays for
	// the next time they nest as deep, and the ones above it go. Kept, the
	// chunks of a recursion that ran to SLOT_STACK_BYTES would hold that
	// memory for the rest of the thread, which the script goes on after it.
	QV_NO_INLINE void _step_down() {
		if (chunk->above) {
			_free_from(chunk->above);
		}
	}

	bool _next_chunk(size_t p_bytes) {
		Chunk *next = chunk ? chunk->above : bottom;
		if (next && size_t(next->end - next->begin()) < p_bytes) {
			// Too small for this frame: it and the chunks above it go, and
			// one that fits takes their place.
			_free_from(next);
			next = nullptr;
		}
		if (!next) {
			const size_t bytes = MAX(size_t(CHUNK_BYTES), ALIGNED_HEADER + p_bytes);
			if (bytes > size_t(SLOT_STACK_BYTES) - held) {
				return false;
			}
			void *mem = ::malloc(bytes);
			if (!mem) {
				return false;
			}
			if (!bottom) {
				_arm_release();
			}
			held += bytes;
			next = new (mem) Chunk;
			next->end = reinterpret_cast<uint8_t *>(mem) + bytes;
			next->below = chunk;
			if (chunk) {
				chunk->above = next;
			} else {
				bottom = next;
			}
		}
		if (chunk) {
			chunk->used_end = top;
		}
		chunk = next;
		top = next->begin();
		return true;
	}
	void _free_from(Chunk *p_chunk) {
		if (p_chunk->below) {
			p_chunk->below->above = nullptr;
		} else {
			bottom = nullptr;
		}
		while (p_chunk) {
			Chunk *above = p_chunk->above;
			held -= size_t(p_chunk->end - reinterpret_cast<uint8_t *>(p_chunk));
			::free(p_chunk);
			p_chunk = above;
		}
	}
	// Frees the chunks when the thread ends. The stack itself has no
	// destructor, so reaching it costs no first-use check on every call;
	// the thread-local that frees is made with the first chunk.
	static void _arm_release();
};
static thread_local _SlotStack _slot_stack;

struct _SlotStackRelease {
	~_SlotStackRelease() {
		if (_slot_stack.bottom) {
			_slot_stack._free_from(_slot_stack.bottom);
		}
	}
};
void _SlotStack::_arm_release() {
	static thread_local _SlotStackRelease release;
	(void)release;
}

bool QVScriptFunction::_runs_on(const QVScriptInstance *p_instance) {
	for (const Frame *f = _innermost_root; f; f = f->outer_root) {
		if (f->instance == p_instance) {
			return true;
		}
	}
	for (_SlotStack::Chunk *c = _slot_stack.bottom; c && _slot_stack.chunk; c = c->above) {
		const uint8_t *const end = c == _slot_stack.chunk ? _slot_stack.top : c->used_end;
		for (const uint8_t *block = c->begin(); block < end;) {
			const Frame *f = reinterpret_cast<const Frame *>(block);
			if (f->instance == p_instance) {
				return true;
			}
			block += f->function->pushed_frame_bytes;
		}
		if (c == _slot_stack.chunk) {
			break;
		}
	}
	return false;
}

void QVScriptFunction::_keep_freed_owner_instance(QVScriptInstance *p_instance) {
	p_instance->next_freed_owner = _freed_owner_instances;
	_freed_owner_instances = p_instance;
}

void QVScriptFunction::_delete_ended_instances() {
	// The list is taken whole: a deletion may run script code (the script
	// going with its last instance), whose calls end here too.
	QVScriptInstance *list = _freed_owner_instances;
	_freed_owner_instances = nullptr;
	QVScriptInstance *kept = nullptr;
	while (list) {
		QVScriptInstance *instance = list;
		list = instance->next_freed_owner;
		if (_runs_on(instance)) {
			instance->next_freed_owner = kept;
			kept = instance;
		} else {
			memdelete(instance);
		}
	}
	while (kept) {
		QVScriptInstance *instance = kept;
		kept = instance->next_freed_owner;
		_keep_freed_owner_instance(instance);
	}
}

// The end of a frame's slots. Nil, bools and numbers own nothing: their
// slots need no work.
// The types are or-ed first: Nil to REAL fill the low bits alone, so one
// test finds the frames (most) that hold nothing else.
static_assert((Variant::REAL & (Variant::REAL + 1)) == 0, "the types that own nothing must fill the low bits");
// Four slots a turn, the last few through a switch: a frame has a handful,
// and a loop's step costs more than the test it runs.
static QV_FORCE_INLINE void _free_slots(Variant *p_stack, int p_count) {
	Variant *const end = p_stack + p_count;
	unsigned types = 0;
	const Variant *v = p_stack;
	for (; end - v >= 4; v += 4) {
		types |= unsigned(v[0].get_type()) | unsigned(v[1].get_type()) | unsigned(v[2].get_type()) | unsigned(v[3].get_type());
	}
	switch (end - v) {
		case 3:
			types |= unsigned(v[2].get_type());
			[[fallthrough]];
		case 2:
			types |= unsigned(v[1].get_type());
			[[fallthrough]];
		case 1:
			types |= unsigned(v[0].get_type());
			break;
		default:
			break;
	}
	if (likely(types <= unsigned(Variant::REAL))) {
		return;
	}
	for (Variant *v = p_stack; v != end; v++) {
		if (v->get_type() > Variant::REAL) {
			v->~Variant();
		}
	}
}

// Out of line: most functions declare no argument type, and their calls
// should not carry this code.
bool QVScriptFunction::_enter_typed_arguments(Variant *p_stack, const Variant **p_args, int p_argcount, Variant::CallError &r_err) const {
	const QVScriptDataType *types = argument_types.ptr();
	for (int i = 0; i < p_argcount; i++) {
		const QVScriptDataType &type = types[i];
		if (!type.has_type) {
			new (&p_stack[i]) Variant(*p_args[i]);
			continue;
		}
		if (!type.is_type(*p_args[i], true)) {
			if (type.is_type(Variant(), true)) {
				new (&p_stack[i]) Variant;
				continue;
			}
			for (int j = 0; j < i; j++) {
				p_stack[j].~Variant();
			}
			r_err.error = Variant::CallError::CALL_ARGUMENT_NOT_CONVERTIBLE;
			r_err.arg_index = i;
			r_err.expected_type = type.kind == QVScriptDataType::BUILTIN ? type.builtin_type : Variant::OBJECT;
			return false;
		}
		if (type.kind == QVScriptDataType::BUILTIN && p_args[i]->get_type() != type.builtin_type) {
			Variant::CallError ce;
			new (&p_stack[i]) Variant(Variant::construct(type.builtin_type, &p_args[i], 1, ce, true));
		} else {
			new (&p_stack[i]) Variant(*p_args[i]);
		}
	}
	return true;
}

QV_FORCE_INLINE bool QVScriptFunction::_enter_frame(uint8_t *p_block, QVScriptInstance *p_instance, const Variant **p_args, int p_argcount, bool p_self_held, Variant::CallError &r_err, Variant &r_self, bool &r_self_made, Frame &r_frame) const {
	if (p_argcount != argument_count) {
		if (p_argcount > argument_count) {
			r_err.error = Variant::CallError::CALL_TOO_MANY_ARGUMENTS;
			r_err.arg_index = argument_count;
			return false;
		} else if (p_argcount < argument_count - default_arg_count) {
			r_err.error = Variant::CallError::CALL_TOO_FEW_ARGUMENTS;
			r_err.arg_index = argument_count - default_arg_count;
			return false;
		}
		r_frame.defarg = argument_count - p_argcount;
	}

	const size_t size = frame_bytes();
	if (size) {
		uint8_t *block = p_block;
		if (!block) {
			r_frame.heap_frame = memalloc(size);
			block = (uint8_t *)r_frame.heap_frame;
		}
		if (stack_size) {
			// Slots are built with the standard placement new: the engine's
			// own is out of line, a call per slot on every script call.
			Variant *stack = (Variant *)block;
			if (likely(!typed_arguments)) {
				// Arguments without a declared type are taken as they are.
				for (int i = 0; i < p_argcount; i++) {
					_construct_copy(&stack[i], *p_args[i]);
				}
			} else if (!_enter_typed_arguments(stack, p_args, p_argcount, r_err)) {
				if (r_frame.heap_frame) {
					memfree(r_frame.heap_frame);
					r_frame.heap_frame = nullptr;
				}
				return false;
			}
			for (int i = p_argcount; i < stack_size; i++) {
				new (&stack[i]) Variant;
			}
			r_frame.stack = stack;
		}
		if (call_size) {
			r_frame.call_args = (Variant **)&block[sizeof(Variant) * stack_size];
		}
	}

	if (p_instance) {
		// A call from outside (the engine, a signal, a value the callee
		// could drop) counts self for its whole length, so the owner
		// outlives the call; a caller that holds the owner in a slot of
		// its own leaves self to be made on first read.
		if (!p_self_held) {
			_make_self(p_instance, r_self);
			r_self_made = true;
		}
		r_frame.script = p_instance->script.ptr();
	} else {
		r_frame.script = script;
	}
	return true;
}

QV_FORCE_INLINE void QVScriptFunction::_resume_frame(CallState *p_state, Variant &r_self, bool &r_self_made, Frame &r_frame) const {
	uint8_t *block = p_state->stack.ptrw();
	r_frame.stack = (Variant *)block;
	r_frame.call_args = call_size ? (Variant **)&block[sizeof(Variant) * p_state->stack_size] : nullptr;
	r_frame.line = p_state->line;
	r_frame.start = p_state->ip;
	r_frame.defarg = p_state->defarg;
	r_frame.script = p_state->script;
	r_self = p_state->self;
	r_self_made = true;
}

// Whether an operand is a slot of the frame: locals and temporaries, kinds
// 5 and 6, told apart only by the compiler and a refused call's end.
static QV_FORCE_INLINE bool _is_frame_address(int p_addr) {
	return (unsigned)p_addr - (unsigned)(F::ADDR_TYPE_STACK << F::ADDR_BITS) < (2u << F::ADDR_BITS);
}

// Inline for the two kinds most operands are, a slot of the frame and a
// constant of this function; the others go out of line. Every address was
// written by the compiler, so its index is in range.
QV_FORCE_INLINE Variant *QVScriptFunction::_decode(int p_addr, Variant *p_stack, const Variant *p_constants, const QVScriptFunction *p_fn, Frame *p_frame, const int *p_pc) {
	if (likely(_is_frame_address(p_addr))) {
		return &p_stack[p_addr & ADDR_MASK];
	}
	if ((unsigned)p_addr >> ADDR_BITS == ADDR_TYPE_LOCAL_CONSTANT) {
		return const_cast<Variant *>(&p_constants[p_addr & ADDR_MASK]);
	}
	return p_fn->_get_variant_slow(p_addr, p_frame, p_pc);
}

// The checks and their order are _call's: a pushed frame counts as the
// native call it stands for, the slot stack standing for the native one.
QV_FORCE_INLINE bool QVScriptFunction::_refuses_push(bool p_budgeted, const QVScriptFunction *p_target) {
	if (unlikely(p_budgeted)) {
		if (QVScriptLanguage::step_budget == 0) {
			return true;
		}
		QVScriptLanguage::step_budget--;
	}
	if (unlikely(!_slot_stack.make_room(p_target->pushed_frame_bytes))) {
		p_target->_report_overflow();
		return true;
	}
	return false;
}

QV_FORCE_INLINE void QVScriptFunction::_link_frame(Frame *p_callee, Variant *p_result_slot, Frame *p_caller, const int *p_pc) {
	p_callee->result_slot = p_result_slot;
	QVScriptLanguage::call_depth++;
	p_callee->caller = p_caller;
	p_callee->return_pc = p_pc;
	p_callee->resume_pc = p_pc + 5 + p_pc[1];
}

// The record of a pushed frame, at the start of its block (the slot stack
// has room for it): what every push sets; only self is built, the rest is
// each push's to set.
QV_FORCE_INLINE F::Frame *QVScriptFunction::_take_frame(QVScriptFunction *p_target, QVScriptInstance *p_instance) {
	uint8_t *const block = _slot_stack.take(p_target->pushed_frame_bytes);
	Frame *const callee = new (block) Frame;
	callee->slot_chunk = _slot_stack.chunk;
	callee->function = p_target;
	callee->instance = p_instance;
	callee->defarg = 0;
	callee->state = nullptr;
	callee->self_made = false;
	return callee;
}

// The slots are built from the caller's operands, as _enter_frame would
// build them from argument pointers.
QV_FORCE_INLINE F::Frame *QVScriptFunction::_push_plain_frame(QVScriptFunction *p_target, QVScriptInstance *p_instance, bool p_held, Variant *p_result_slot, Frame *p_caller, const int *p_pc, Variant *p_stack, const Variant *p_constants, const QVScriptFunction *p_fn) {
	Frame *const callee = _take_frame(p_target, p_instance);
	Variant *const slots = reinterpret_cast<Variant *>(reinterpret_cast<uint8_t *>(callee) + _frame_aligned(sizeof(Frame)));
	callee->script = p_instance->script.ptr();
	Variant *const slots_end = slots + p_target->stack_size;
	// Set even when there are none: only the code reads them.
	callee->stack = slots;
	callee->call_args = reinterpret_cast<Variant **>(slots_end);
	Variant *slot = slots;
	for (const int *operand = p_pc + 4, *last = operand + p_pc[1]; operand != last; operand++, slot++) {
		_construct_copy(slot, *_decode(*operand, p_stack, p_constants, p_fn, p_caller, p_pc));
	}
	for (; slot < slots_end; slot++) {
		new (slot) Variant;
	}
	if (!p_held) {
		_make_self(p_instance, callee->self);
		callee->self_made = true;
	}
	_link_frame(callee, p_result_slot, p_caller, p_pc);
	return callee;
}

// Out of line: only calls that leave arguments to their defaults or
// declare a type take it.
QV_NO_INLINE F::Frame *QVScriptFunction::_push_frame(QVScriptFunction *p_target, QVScriptInstance *p_instance, bool p_held, Variant *p_result_slot, Frame *p_caller, const int *p_pc, const Variant **p_args, Variant::CallError &r_err) {
	Frame *const callee = _take_frame(p_target, p_instance);
	uint8_t *const block = reinterpret_cast<uint8_t *>(callee);
	callee->heap_frame = nullptr;
	callee->stack = nullptr;
	callee->call_args = nullptr;
	if (unlikely(!p_target->_enter_frame(block + _frame_aligned(sizeof(Frame)), p_instance, p_args, p_pc[1], p_held, r_err, callee->self, callee->self_made, *callee))) {
		void *const block_chunk = callee->slot_chunk;
		callee->~Frame();
		_slot_stack.give_back(block_chunk, block);
		return nullptr;
	}
	_link_frame(callee, p_result_slot, p_caller, p_pc);
	return callee;
}

// The function p_name calls on p_instance, through the site's cache;
// null when its script has none of that name.
QV_FORCE_INLINE QVScriptFunction *QVScriptFunction::_cached_method(QVScriptInstance *p_instance, const StringName &p_name, CallCache &r_cache) {
	const QVScript *script = p_instance->script.ptr();
	const uint64_t generation = QVScriptLanguage::get_singleton()->get_reload_generation();
	const CallCache::Method method = r_cache.find_method(generation, script);
	if (unlikely(!method.hit)) {
		// "free" is the object's own, before any script method: a script
		// function of that name never answers a call, which goes the
		// engine's way and deletes the object.
		QVScriptFunction *const found = p_name == CoreStringNames::get_singleton()->free_ ? nullptr : p_instance->_find(p_name);
		r_cache.fill_method(generation, script, found);
		return found;
	}
	return method.function;
}

int QVScriptFunction::_end_call(Frame *p_frame, const int *p_pc, const Variant &p_result, const Variant::CallError &p_err) const {
	if (!_keeps_result(p_pc[0])) {
		return 0;
	}
	const int dst_word = p_pc[4 + p_pc[1]];
	if (likely(p_err.error == Variant::CallError::CALL_OK)) {
		*_decode(dst_word, p_frame->stack, constant_ptr, this, p_frame, p_pc) = p_result;
		return 0;
	}
	return _end_refused_call(p_frame, p_pc, dst_word);
}

// Out of line, so that the successful end above stays as short as it was.
QV_NO_INLINE int QVScriptFunction::_end_refused_call(Frame *p_frame, const int *p_pc, int p_result_word) const {
	// A call that failed is not reported and writes no result. Its
	// destination is a temporary, mostly one a store copies on into the
	// statement's target (a local, a member, a property, an element): that
	// store is stepped over too, and the target keeps what it held. Any
	// other reader (an operator, an argument, a return, a branch) takes
	// Nil, not whatever an earlier statement left in the temporary.
	const int *const next = p_pc + 5 + p_pc[1];
	// A store into a slot addressed as a temporary has no value to keep:
	// another temporary (a ternary's value, a loop's container), or a
	// local taking its first value (a declaration, a match's value), whose
	// slot may still hold a local of an earlier block. That store runs and
	// copies the Nil, as it would a Nil the call had given: copying the
	// temporary as the call left it would give the new local what an
	// earlier statement put there, in a loop the result this same call
	// gave on the last pass.
	const auto kept = [p_result_word](int p_target, int p_source) {
		return (unsigned)p_target >> ADDR_BITS != ADDR_TYPE_STACK && p_source == p_result_word;
	};
	int store = 0;
	switch (next[0]) {
		case OPCODE_ASSIGN:
			store = kept(next[1], next[2]) ? 3 : 0;
			break;
		case OPCODE_SET_OWNER_PROPERTY:
			store = next[2] == p_result_word ? 3 : 0;
			break;
		case OPCODE_ASSIGN_CONVERT_BUILTIN:
		case OPCODE_ASSIGN_NATIVE_TYPED:
		case OPCODE_ASSIGN_SCRIPT_TYPED:
			store = kept(next[2], next[3]) ? 4 : 0;
			break;
		case OPCODE_SET_NAMED:
		case OPCODE_SET_INDEXED:
			store = next[3] == p_result_word ? 4 : 0;
			break;
		default:
			break;
	}
	if (!store) {
		*_decode(p_result_word, p_frame->stack, constant_ptr, this, p_frame, p_pc) = Variant();
	}
	return store;
}

// The opcodes' longer paths, out of the dispatch loop: class tests, owner
// properties, conversions and casts, and the constructors and built-in
// calls the number paths leave. None reports a failure: each leaves in its
// destination what the operation it stands for leaves there.

bool QVScriptFunction::_is_instance_of(const Variant &p_value, const Variant &p_class) {
	Object *obj = _live_object(p_value);
	Object *cls = _live_object(p_class);
	if (!obj || !cls) {
		return false;
	}
	if (QVScript *target = Object::cast_to<QVScript>(cls)) {
		ScriptInstance *si = obj->get_script_instance();
		if (si && si->get_language() == QVScriptLanguage::get_singleton()) {
			for (QVScript *s = static_cast<QVScriptInstance *>(si)->script.ptr(); s; s = s->base_ptr) {
				if (s == target) {
					return true;
				}
			}
		}
		return false;
	}
	// Anything else is taken as an engine class. An object that is not one
	// (a script of another language among them) names no class here: false,
	// where reading it as one would read a field it does not have.
	QVScriptNativeClass *nc = Object::cast_to<QVScriptNativeClass>(cls);
	return nc && ClassDB::is_parent_class(obj->get_class_name(), nc->get_name());
}

// An owner freed while the call runs on it has nothing to set or get: the
// set is dropped and the get leaves dst alone, as a property the class
// does not have would.
void QVScriptFunction::_set_owner_property(QVScriptInstance *p_instance, const StringName &p_name, const Variant &p_value) {
	if (p_instance && !p_instance->is_owner_freed()) {
		bool valid = true;
		ClassDB::set_property(p_instance->owner, p_name, p_value, &valid);
	}
}

void QVScriptFunction::_get_owner_property(QVScriptInstance *p_instance, const StringName &p_name, Variant &r_dst) {
	if (p_instance && !p_instance->is_owner_freed()) {
		ClassDB::get_property(p_instance->owner, p_name, r_dst);
	}
}

// A bool, an int or a float made of a bool, an int or a float, as the
// generic constructor's one-argument conversion makes it (a float through a
// 32-bit float, as every float conversion goes; an int from a float
// truncated, NaN as 0 and the floats past 2^63 as the nearest limit; a bool
// true for anything but 0); false for every other pair, which the generic
// constructor converts. p_src may be r_dst: it is read first.
static QV_FORCE_INLINE bool _convert_number(Variant::Type p_type, const Variant &p_src, Variant &r_dst) {
	const unsigned numbers = (1u << Variant::BOOL) | (1u << Variant::INT) | (1u << Variant::REAL);
	const Variant::Type from = p_src.get_type();
	if (!((numbers >> p_type) & (numbers >> from) & 1u)) {
		return false;
	}
	const void *mem = VariantPayload::mem(p_src);
	switch (p_type) {
		case Variant::BOOL:
			VariantPayload::set_scalar(r_dst, from == Variant::BOOL ? *(const bool *)mem : (from == Variant::INT ? *(const int64_t *)mem != 0 : !(*(const double *)mem == 0.0)));
			return true;
		case Variant::INT:
			VariantPayload::set_scalar(r_dst, from == Variant::INT ? *(const int64_t *)mem : p_src.operator int64_t());
			return true;
		default:
			VariantPayload::set_scalar(r_dst, from == Variant::REAL ? *(const double *)mem : (double)p_src.operator float());
			return true;
	}
}

// Converted as the generic constructor converts, strictly; what it gives
// when it cannot is what dst takes. Through a copy: p_src may be r_dst.
void QVScriptFunction::_construct_converted(Variant::Type p_type, const Variant &p_src, Variant &r_dst) {
	if (_convert_number(p_type, p_src, r_dst)) {
		return;
	}
	Variant::CallError err;
	const Variant *args[1] = { &p_src };
	Variant ret = Variant::construct(p_type, args, 1, err, true);
	r_dst = ret;
}

// An object of another engine class becomes Nil; anything else passes as
// it is, copied first: p_src may hold the last count of r_dst's value.
static void _cast_native(const Variant &p_to_type, const Variant &p_src, Variant &r_dst) {
	QVScriptNativeClass *nc = Object::cast_to<QVScriptNativeClass>(_live_object(p_to_type));
	Object *obj = _live_object(p_src);
	if (nc && obj && !ClassDB::is_parent_class(obj->get_class_name(), nc->get_name())) {
		r_dst = Variant();
	} else {
		Variant copy = p_src;
		r_dst = copy;
	}
}

// Only an object whose script is p_to_type or has it as a base passes;
// everything else becomes Nil.
static void _cast_script(const Variant &p_to_type, const Variant &p_src, Variant &r_dst) {
	Script *base_type = Object::cast_to<Script>(_live_object(p_to_type));
	Object *obj = _live_object(p_src);
	bool ok = false;
	if (base_type && obj && obj->get_script_instance()) {
		for (Ref<Script> s = obj->get_script_instance()->get_script(); s.is_valid(); s = s->get_base_script()) {
			if (s.ptr() == base_type) {
				ok = true;
				break;
			}
		}
	}
	if (ok) {
		Variant copy = p_src;
		r_dst = copy;
	} else {
		r_dst = Variant();
	}
}

void QVScriptFunction::_construct_generic(Variant::Type p_type, const Variant **p_args, int p_argc, Variant &r_dst) {
	Variant::CallError err;
	Variant ret = Variant::construct(p_type, p_args, p_argc, err, true);
	r_dst = ret;
}

void QVScriptFunction::_call_builtin_generic(int p_func, const Variant **p_args, int p_argc, Variant &r_dst) {
	// The built-in writes its result straight into dst, which may be one of
	// its arguments (the temporary of the first): a refusal leaves there Nil
	// or the message it gives, or what dst held when it writes nothing, and
	// the interpreter looks no further.
	Variant::CallError err;
	QVScriptFunctions::call(QVScriptFunctions::Function(p_func), p_args, p_argc, r_dst, err);
}

bool QVScriptFunction::_call_base(Frame *p_frame, const int *p_pc, Variant &r_dst) const {
	const StringName &methodname = global_name_ptr[p_pc[1]];
	const int argc = p_pc[2];
	const Variant **const args = (const Variant **)p_frame->call_args;
	QVScriptInstance *const instance = p_frame->instance;
	QVScriptFunction *found = nullptr;
	QVScript *last = script;
	for (QVScript *s = script->base_ptr; s; s = s->base_ptr) {
		last = s;
		Map<StringName, QVScriptFunction *>::Element *E = s->member_functions.find(methodname);
		if (E) {
			found = E->value();
			break;
		}
	}
	Variant::CallError err;
	Variant ret;
	if (found && found->calls_base_init_first && argc == 0 && instance) {
		if (!_run_initializer_chain(found, instance)) {
			return false;
		}
	} else if (found) {
		ret = found->call(instance, args, argc, err);
	} else if (methodname == QVScriptLanguage::get_singleton()->strings._init) {
		// No base level has an initializer: nothing to run.
	} else if (last->native.is_valid() && instance) {
		MethodBind *mb = ClassDB::get_method(last->native->get_name(), methodname);
		if (unlikely(instance->is_owner_freed())) {
			err.error = Variant::CallError::CALL_NULL_INSTANCE; // nothing left to call it on
		} else if (!mb) {
			err.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
		} else {
			ret = mb->call(instance->owner, args, argc, err);
		}
	} else {
		err.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
	}
	// A failure ends the calling function, unreported.
	if (err.error != Variant::CallError::CALL_OK) {
		return false;
	}
	r_dst = ret;
	return true;
}

// Each implicit initializer would call the next one down before its own
// members, one native call and one script call level per script: past the
// call depth (or the stack) the farther bases were refused and the object
// came out half built. Run from the farthest, at one level, each level
// starts past its base call. What a failed call did there is kept: the
// level above it stops at its base call, and the one above that goes on.
bool QVScriptFunction::_run_initializer_chain(QVScriptFunction *p_first, QVScriptInstance *p_instance) {
	const StringName &init = QVScriptLanguage::get_singleton()->strings._init;
	LocalVector<QVScriptFunction *> levels; // nearest first
	QVScriptFunction *last = p_first; // the "_init" that ends the chain, or null
	while (last && last->calls_base_init_first) {
		levels.push_back(last);
		QVScriptFunction *next = nullptr;
		for (QVScript *s = last->script->base_ptr; s && !next; s = s->base_ptr) {
			Map<StringName, QVScriptFunction *>::Element *E = s->member_functions.find(init);
			if (E) {
				next = E->value();
			}
		}
		last = next;
	}
	{
		// All run at the same depth: refused, the first call alone reports.
		_CallDepthGuard probe;
		if (!probe.enter()) {
			p_first->_report_overflow();
			return true;
		}
	}
	Variant::CallError err;
	bool failed = false;
	if (last) {
		last->call(p_instance, nullptr, 0, err);
		failed = err.error != Variant::CallError::CALL_OK;
	}
	for (int i = int(levels.size()) - 1; i >= 0; i--) {
		if (failed) {
			failed = false; // stopped at its base call: ended, not failed
			continue;
		}
		err.error = Variant::CallError::CALL_OK;
		_call(levels[i], p_instance, nullptr, 0, err, nullptr, false, BASE_INIT_CALL_WORDS);
		failed = err.error != Variant::CallError::CALL_OK;
	}
	return !failed;
}

void QVScriptFunction::_yield(Frame *p_frame, const int *p_pc, int p_line, Variant &r_state) {
	const int ipofs = p_pc[0] == OPCODE_YIELD_SIGNAL ? 3 : 1;
	QVScriptInstance *const instance = p_frame->instance;
	Ref<QVScriptFunctionState> gdfs = memnew(QVScriptFunctionState);
	gdfs->function = this;
	CallState &st = gdfs->state;
	st.stack.resize(sizeof(Variant) * stack_size + sizeof(Variant *) * call_size);
	for (int i = 0; i < stack_size; i++) {
		memnew_placement(&st.stack.ptrw()[sizeof(Variant) * i], Variant(p_frame->stack[i]));
	}
	st.stack_size = stack_size;
	if (!p_frame->self_made) {
		// The suspended call must keep its owner alive until it resumes.
		_make_self(instance, p_frame->self);
		p_frame->self_made = true;
	}
	st.self = p_frame->self;
	st.alloca_size = sizeof(Variant) * stack_size + sizeof(Variant *) * call_size;
	st.script = script;
	st.ip = int(p_pc - code_ptr) + ipofs;
	st.line = p_line;
	st.defarg = p_frame->defarg;
	{
		std::lock_guard<std::recursive_mutex> guard(QVScriptLanguage::get_singleton()->lock);
		script->pending_func_states.add(&gdfs->scripts_list);
		if (instance) {
			st.instance = instance;
			if (likely(!instance->is_owner_freed())) {
				instance->pending_func_states.add(&gdfs->instances_list);
			} else {
				gdfs->_clear_stack(); // born orphaned, as its object's other suspended calls were at the free
			}
		} else {
			st.instance = nullptr;
		}
	}
	r_state = gdfs;

	if (ipofs == 3) {
		// The signal is named by the operand's text. A connection the object
		// refuses (it has no such signal) is its own to report; a value that
		// holds no object has nothing to connect, and the state simply waits
		// for a resume.
		Variant *argobj = _decode(p_pc[1], p_frame->stack, constant_ptr, this, p_frame, p_pc);
		Variant *argname = _decode(p_pc[2], p_frame->stack, constant_ptr, this, p_frame, p_pc);
		if (Object *obj = _live_object(*argobj)) {
			Vector<Variant> binds;
			binds.push_back(r_state);
			obj->connect(argname->operator String(), gdfs.ptr(), "_signal_callback", binds, Object::CONNECT_ONESHOT);
		}
	}
}

// A step or a breakpoint stops here.
void QVScriptFunction::_debug_line(ScriptDebugger *p_debugger, int p_line) const {
	bool do_break = false;
	if (p_debugger->get_lines_left() > 0) {
		if (p_debugger->get_depth() <= 0) {
			p_debugger->set_lines_left(p_debugger->get_lines_left() - 1);
		}
		if (p_debugger->get_lines_left() <= 0) {
			do_break = true;
		}
	}
	if (p_debugger->is_breakpoint(p_line, source)) {
		do_break = true;
	}
	if (do_break) {
		QVScriptLanguage::get_singleton()->debug_break("Breakpoint", true);
	}
	p_debugger->line_poll();
}

// The dispatch loop's macros. They name the loop's own locals (pc, stack,
// constants, fn, cur and the rest), so they expand only inside _call; each
// is undefined after it.

// An operand of the running instruction.
#define DECODE(m_addr) _decode((m_addr), stack, constants, fn, cur, pc)
#define GET_VARIANT_PTR(m_v, m_code_ofs) \
	Variant *m_v = DECODE(pc[m_code_ofs])
// The m_count operands from word m_first on, as argument pointers in m_args.
#define DECODE_ARGS(m_args, m_first, m_count)          \
	for (int arg_ = 0; arg_ < (m_count); arg_++) {     \
		(m_args)[arg_] = DECODE(pc[(m_first) + arg_]); \
	}
// Makes m_frame the running frame: the handlers' copies of what they read
// of it (pc is the caller's to set).
// What the function gives is kept when the frame runs the same function
// (a recursive call's return): those copies live on the native stack, and
// a compare costs less than their reloads.
#define RUN_FRAME(m_frame)                      \
	cur = (m_frame);                            \
	if (cur->function != fn) {                  \
		fn = cur->function;                     \
		code = fn->code_ptr;                    \
		constants = fn->constant_ptr;           \
		names = fn->global_name_ptr;            \
		caches = fn->call_cache_ptr;            \
	}                                           \
	p_instance = cur->instance;                 \
	stack = cur->stack;                         \
	line = cur->line
// The end of a frame the loop pushed: its slots go, then its self and its
// level, as a native call's would, and its caller runs on after the call.
#define POP_PUSHED_FRAME()                                     \
	{                                                          \
		Frame *callee = cur;                                   \
		_free_slots(stack, fn->stack_size);                    \
		void *const block_chunk = callee->slot_chunk;          \
		Frame *caller = callee->caller;                        \
		pc = callee->resume_pc;                                \
		callee->~Frame();                                      \
		_slot_stack.give_back(block_chunk, (uint8_t *)callee); \
		QVScriptLanguage::call_depth--;                        \
		RUN_FRAME(caller);                                     \
	}

// A computed goto runs no destructors: every handler closes the scope of
// its locals before it dispatches.
#define DISPATCH() goto *switch_table_ops[pc[0]]

// One handler per operator opcode; the operator is a constant in each, so
// the number path compiles to its one operation.
#define OPERATOR_HANDLER(m_opcode, m_op)                                     \
	m_opcode : {                                                             \
		{                                                                    \
			GET_VARIANT_PTR(a, 1);                                           \
			GET_VARIANT_PTR(b, 2);                                           \
			GET_VARIANT_PTR(dst, 3);                                         \
			if (likely(_evaluate_fast(m_op, *a, *b, *dst))) {                \
				pc += 4;                                                     \
			} else {                                                         \
				pc += fn->_evaluate_generic(int(pc - code), 4, m_op, a, b, dst); \
			}                                                                \
		}                                                                    \
		DISPATCH();                                                          \
	}

// The temporary and the local of a stored result (OPCODE_STORE_ADD and the
// rest): frame slots, as the compiler gives them.
#define STORE_TEMP() (&stack[pc[3] & ADDR_MASK])
#define STORE_LOCAL() (&stack[pc[5] & ADDR_MASK])

// One handler per stored operator. Where the number path takes the
// operands the operator cannot fail, and its result goes into the
// temporary and the local at once, past the copy; everything else is the
// operator's own path into the temporary, with the copy after it to run
// (or, for text appended in place, stepped over as the plain operator
// steps over it).
#define STORE_HANDLER(m_opcode, m_op)                                                                    \
	m_opcode : {                                                                                         \
		{                                                                                                \
			GET_VARIANT_PTR(a, 1);                                                                       \
			GET_VARIANT_PTR(b, 2);                                                                       \
			Variant *temp = STORE_TEMP();                                                                \
			if (likely(_evaluate_fast(m_op, *a, *b, _NumberResultAndCopy{ *temp, *STORE_LOCAL() }))) {   \
				pc += 7;                                                                                 \
			} else {                                                                                     \
				pc += fn->_evaluate_generic(int(pc - code), 4, m_op, a, b, temp);                        \
			}                                                                                            \
		}                                                                                                \
		DISPATCH();                                                                                      \
	}

// a op k with k an int in the code: ints wrap as the operand opcodes' do,
// a float takes k as a float; the rest goes out of line. m_put(v) writes
// the number and steps on: INT_VALUE_RESULT into the destination, a
// temporary that held something else before as often as not (a call's
// argument, an index), and INT_VALUE_STORED into the temporary and the
// local of a stored result.
#define INT_VALUE_HANDLER(m_opcode, m_sym, m_put)                                                     \
	m_opcode : {                                                                                      \
		{                                                                                             \
			GET_VARIANT_PTR(a, 1);                                                                    \
			const int64_t k = pc[2];                                                                  \
			if (likely(a->get_type() == Variant::INT)) {                                              \
				m_put((int64_t)(*(const uint64_t *)VariantPayload::mem(*a) m_sym (uint64_t)k));       \
			} else if (a->get_type() == Variant::REAL) {                                              \
				m_put(*(const double *)VariantPayload::mem(*a) m_sym (double)k);                      \
			} else {                                                                                  \
				goto int_value_generic;                                                               \
			}                                                                                         \
		}                                                                                             \
		DISPATCH();                                                                                   \
	}
#define INT_VALUE_RESULT(m_value)                            \
	_rebuild_scalar(*DECODE(pc[3]), (m_value));            \
	pc += 4;
#define INT_VALUE_STORED(m_value)                            \
	{                                                        \
		const auto value_ = (m_value);                       \
		_put_scalar(*STORE_TEMP(), value_);                  \
		_put_scalar(*STORE_LOCAL(), value_);                 \
		pc += 7;                                             \
	}

// An operator's handler and its stored form's (the two of OP_ADD, whose
// text paths are their own, are written out), and the same for the
// int-value operators.
#define OPERATOR_HANDLERS(m_name)                                               \
	OPERATOR_HANDLER(OPCODE_OPERATOR_##m_name, Variant::OP_##m_name)            \
	STORE_HANDLER(OPCODE_STORE_##m_name, Variant::OP_##m_name)
#define INT_VALUE_HANDLERS(m_name, m_sym)                                       \
	INT_VALUE_HANDLER(OPCODE_OPERATOR_##m_name##_INT, m_sym, INT_VALUE_RESULT) \
	INT_VALUE_HANDLER(OPCODE_STORE_##m_name##_INT, m_sym, INT_VALUE_STORED)

// A frame just pushed becomes the running one. The caller's line goes to
// its record, which holds it while the callee runs (the loop's copy is the
// current one while a frame runs). What the loop reads of the new frame is
// known here, so RUN_FRAME's loads back from the record are skipped; a
// recursive call keeps what the function gives.
#define RUN_PUSHED_FRAME(m_callee, m_target, m_instance) \
	cur->line = line;                                    \
	cur = (m_callee);                                    \
	if ((m_target) != fn) {                              \
		fn = (m_target);                                 \
		code = fn->code_ptr;                             \
		constants = fn->constant_ptr;                    \
		names = fn->global_name_ptr;                     \
		caches = fn->call_cache_ptr;                     \
	}                                                    \
	p_instance = (m_instance);                           \
	stack = cur->stack;                                  \
	line = fn->initial_line;                             \
	pc = code

// What the general path checks on every call, answered by the site's cache
// (a function of self's own script, for this reload), by the function's
// plain_argc (it takes the arguments as they are), by plain_calls (no
// budget) and by the slot stack's current chunk (room for the frame; the
// general path makes the next chunk). The function is used only once the
// cache is known to be current and whole: an older one may be gone. The
// compiler gives every call a frame slot for its result, so the result slot
// needs no test.
#define CALL_SELF_HANDLER(m_opcode, m_result_slot)                                                             \
	m_opcode : {                                                                                               \
		{                                                                                                      \
			const CallCache &cache = caches[pc[3]];                                                            \
			const int argc = pc[1];                                                                            \
			CallCache::Method method;                                                                          \
			if (likely(p_instance && plain_calls &&                                                            \
					(method = cache.find_method(QVScriptLanguage::get_singleton()->get_reload_generation(),    \
							 p_instance->script.ptr()))                                                        \
							.hit &&                                                                            \
					p_instance->owner && p_instance->owner->get_script_instance() == p_instance &&             \
					method.function && method.function->plain_argc == argc &&                                  \
					_slot_stack.has_room(method.function->pushed_frame_bytes))) {                              \
				QVScriptFunction *const target = method.function;                                              \
				Variant *const result_slot = (m_result_slot);                                                  \
				Frame *const callee = _push_plain_frame(target, p_instance, true, result_slot, cur, pc,        \
						stack, constants, fn);                                                                 \
				RUN_PUSHED_FRAME(callee, target, p_instance);                                                  \
				DISPATCH();                                                                                    \
			}                                                                                                  \
		}                                                                                                      \
		goto OPCODE_CALL_METHOD;                                                                               \
	}

// A compare-and-jump of m_words words past its compare: the truth goes
// into its temporary m_temp (which the statements around it share, so it
// seldom holds a bool already) and the jump (the target its last word) is
// taken unless it holds. Each way writes its own constant, so the jump
// waits on the compare alone.
#define JUMP_ON_TRUTH(m_words, m_temp, m_truth) \
	if (m_truth) {                              \
		PUT_CONDITION(m_temp, true);            \
		pc += (m_words);                        \
	} else {                                    \
		PUT_CONDITION(m_temp, false);           \
		pc = code + pc[(m_words) - 1];          \
	}
// The function's first instruction runs on a frame just built (no jump
// leads back to it, and a resumed call goes on past its yield), whose
// slots past the arguments, the temporaries among them, are Nil: there the
// truth is written without reading back the Nil the frame's building has
// only just stored, a read that costs a recursion's test of its argument
// more than the write.
#define PUT_CONDITION(m_temp, m_value)       \
	if (pc == code) {                        \
		new (&(m_temp)) Variant(m_value);    \
	} else {                                 \
		_rebuild_scalar(m_temp, m_value);    \
	}

// One handler per comparison against an int in the code; the comparison
// is a constant in each, so the int path is one compare and branch. A
// float is compared in place too; everything else goes out of line.
#define JUMP_UNLESS_INT_HANDLER(m_opcode, m_cmp)                                            \
	m_opcode : {                                                                            \
		{                                                                                   \
			GET_VARIANT_PTR(a, 1);                                                          \
			const int64_t k = pc[2];                                                        \
			/* Each path jumps on its own compare, and leaves it in the temporary */        \
			/* the plain instructions leave it in (a frame slot). */                        \
			Variant &temp = stack[pc[3] & ADDR_MASK];                                       \
			if (likely(a->get_type() == Variant::INT)) {                                    \
				JUMP_ON_TRUTH(5, temp, *(const int64_t *)VariantPayload::mem(*a) m_cmp k);  \
			} else if (a->get_type() == Variant::REAL) {                                    \
				JUMP_ON_TRUTH(5, temp, *(const double *)VariantPayload::mem(*a) m_cmp (double)k); \
			} else {                                                                        \
				goto jump_unless_int_generic;                                               \
			}                                                                               \
		}                                                                                   \
		DISPATCH();                                                                         \
	}

_INTERPRETER_LOOP Variant QVScriptFunction::_call(QVScriptFunction *p_function, QVScriptInstance *p_instance, const Variant **p_args, int p_argcount, Variant::CallError &r_err, CallState *p_state, bool p_self_held, int p_start) {
	// Every way out returns this one value, so it is built in the caller's
	// place. A frame pushed by the loop leaves its result here too, for the
	// return to hand to its caller.
	Variant retvalue;
	if (!p_function->code_ptr) {
		return retvalue;
	}
	r_err.error = Variant::CallError::CALL_OK;

	// A host sets the budget before it calls in, never during a call, so
	// whether there is one is read once here, off the loops' path.
	const bool budgeted = unlikely(QVScriptLanguage::step_budget >= 0);
	if (budgeted) {
		if (QVScriptLanguage::step_budget == 0) {
			return retvalue;
		}
		QVScriptLanguage::step_budget--;
	}

	_CallDepthGuard depth_guard;
	if (!depth_guard.enter()) {
		p_function->_report_overflow();
		return retvalue;
	}

	Frame root{}; // the frame of this call; the frames the loop pushes sit above it
	root.line = p_function->initial_line;
	root.function = p_function;
	if (!p_state) {
		// The block is taken here, in the frame that lives for the call;
		// one too large for the native stack comes from the heap.
		const size_t size = p_function->frame_bytes();
		uint8_t *block = size && size <= FRAME_HEAP_LIMIT ? (uint8_t *)alloca(size) : nullptr;
		if (!p_function->_enter_frame(block, p_instance, p_args, p_argcount, p_self_held, r_err, root.self, root.self_made, root)) {
			return retvalue;
		}
		root.start = p_start;
	} else {
		p_function->_resume_frame(p_state, root.self, root.self_made, root);
		p_instance = p_state->instance;
		root.state = p_state;
	}
	root.instance = p_instance;
	root.outer_root = _innermost_root;
	_innermost_root = &root;

	// The running frame and what the handlers read of it, switched as a
	// script-to-script call enters its callee and as it returns.
	Frame *cur = &root;
	QVScriptFunction *fn = p_function;
	Variant *stack = root.stack;
	int line = root.line;

	// Whether a call on self may take the plain path: not with a step
	// budget, whose counts the general path keeps (it does not come or go
	// while a call runs).
	const bool plain_calls = !budgeted;

	Variant::CallError err;
	bool valid = true;
	const int *code = fn->code_ptr;
	// The instruction being run, as a pointer: a code position would need
	// the code's start beside it in every operand read.
	const int *pc = code + root.start;
	const Variant *constants = fn->constant_ptr;
	const StringName *names = fn->global_name_ptr;
	CallCache *caches = fn->call_cache_ptr;

	static const void *switch_table_ops[OPCODE_MAX] = {
		&&OPCODE_EVALUATE, &&OPCODE_IS_CLASS, &&OPCODE_IS_VARIANT_TYPE, &&OPCODE_SET_INDEXED,
		&&OPCODE_GET_INDEXED, &&OPCODE_SET_NAMED, &&OPCODE_GET_NAMED, &&OPCODE_SET_OWNER_PROPERTY,
		&&OPCODE_GET_OWNER_PROPERTY, &&OPCODE_ASSIGN, &&OPCODE_ASSIGN_TRUE, &&OPCODE_ASSIGN_FALSE,
		&&OPCODE_ASSIGN_CONVERT_BUILTIN, &&OPCODE_ASSIGN_NATIVE_TYPED, &&OPCODE_ASSIGN_SCRIPT_TYPED,
		&&OPCODE_CAST_BUILTIN, &&OPCODE_CAST_NATIVE, &&OPCODE_CAST_SCRIPT, &&OPCODE_CONSTRUCT_BUILTIN,
		&&OPCODE_MAKE_ARRAY, &&OPCODE_MAKE_DICTIONARY, &&OPCODE_CALL_METHOD, &&OPCODE_CALL_METHOD,
		&&OPCODE_CALL_BUILTIN_FUNCTION, &&OPCODE_END, &&OPCODE_CALL_BASE_METHOD, &&OPCODE_YIELD,
		&&OPCODE_YIELD, &&OPCODE_RESUME_VALUE, &&OPCODE_JUMP, &&OPCODE_JUMP_IF_TRUE,
		&&OPCODE_JUMP_IF_FALSE, &&OPCODE_JUMP_DEFAULT_ARGS, &&OPCODE_RETURN, &&OPCODE_ITER_BEGIN,
		&&OPCODE_ITER_NEXT, &&OPCODE_ASSERT, &&OPCODE_BREAKPOINT, &&OPCODE_LINE, &&OPCODE_END,
		&&OPCODE_ITER_LOOP, &&OPCODE_OPERATOR_ADD, &&OPCODE_OPERATOR_SUBTRACT, &&OPCODE_OPERATOR_MULTIPLY,
		&&OPCODE_OPERATOR_DIVIDE, &&OPCODE_OPERATOR_MODULE, &&OPCODE_OPERATOR_EQUAL, &&OPCODE_OPERATOR_NOT_EQUAL,
		&&OPCODE_OPERATOR_LESS, &&OPCODE_OPERATOR_LESS_EQUAL, &&OPCODE_OPERATOR_GREATER, &&OPCODE_OPERATOR_GREATER_EQUAL,
		&&OPCODE_GET_INDEXED_INDEXED, &&OPCODE_JUMP_UNLESS, &&OPCODE_OPERATOR_NAMED, &&OPCODE_JUMP_UNLESS_EQUAL_INT, &&OPCODE_JUMP_UNLESS_NOT_EQUAL_INT, &&OPCODE_JUMP_UNLESS_LESS_INT,
		&&OPCODE_JUMP_UNLESS_LESS_EQUAL_INT, &&OPCODE_JUMP_UNLESS_GREATER_INT, &&OPCODE_JUMP_UNLESS_GREATER_EQUAL_INT,
		&&OPCODE_OPERATOR_ADD_INT, &&OPCODE_OPERATOR_SUBTRACT_INT, &&OPCODE_OPERATOR_MULTIPLY_INT,
		&&OPCODE_CALL_SELF, &&OPCODE_CALL_SELF_RESULT,
		&&OPCODE_STORE_ADD, &&OPCODE_STORE_SUBTRACT, &&OPCODE_STORE_MULTIPLY, &&OPCODE_STORE_DIVIDE, &&OPCODE_STORE_MODULE,
		&&OPCODE_STORE_EQUAL, &&OPCODE_STORE_NOT_EQUAL, &&OPCODE_STORE_LESS, &&OPCODE_STORE_LESS_EQUAL,
		&&OPCODE_STORE_GREATER, &&OPCODE_STORE_GREATER_EQUAL,
		&&OPCODE_STORE_ADD_INT, &&OPCODE_STORE_SUBTRACT_INT, &&OPCODE_STORE_MULTIPLY_INT
	};
	static_assert(sizeof(switch_table_ops) / sizeof(switch_table_ops[0]) == OPCODE_MAX, "one handler per opcode");

	DISPATCH();

OPCODE_EVALUATE : {
	{
		const Variant::Operator op = Variant::Operator(pc[1]);
		GET_VARIANT_PTR(a, 2);
		GET_VARIANT_PTR(b, 3);
		GET_VARIANT_PTR(dst, 4);
		if (_evaluate_fast(op, *a, *b, *dst)) {
			pc += 5;
		} else {
			pc += fn->_evaluate_generic(int(pc - code), 5, op, a, b, dst);
		}
	}
	DISPATCH();
}

OPCODE_OPERATOR_ADD : {
	{
		GET_VARIANT_PTR(a, 1);
		GET_VARIANT_PTR(b, 2);
		GET_VARIANT_PTR(dst, 3);
		if (likely(_evaluate_fast(Variant::OP_ADD, *a, *b, *dst))) {
			pc += 4;
		} else if (dst == a && a->get_type() == Variant::STRING && b->get_type() == Variant::STRING) {
			// s += t on a local: the text grows in place (see _evaluate_generic).
			*reinterpret_cast<String *>(VariantPayload::mem(*a)) += *reinterpret_cast<const String *>(VariantPayload::mem(*b));
			pc += 4;
		} else {
			pc += fn->_evaluate_generic(int(pc - code), 4, Variant::OP_ADD, a, b, dst);
		}
	}
	DISPATCH();
}

OPCODE_STORE_ADD : {
	{
		GET_VARIANT_PTR(a, 1);
		GET_VARIANT_PTR(b, 2);
		Variant *temp = STORE_TEMP();
		Variant *local = STORE_LOCAL();
		if (likely(_evaluate_fast(Variant::OP_ADD, *a, *b, _NumberResultAndCopy{ *temp, *local }))) {
			pc += 7;
		} else if (a == local && temp != b && a->get_type() == Variant::STRING && b->get_type() == Variant::STRING) {
			// s += t and s = s + t: the text grows in place, as
			// _evaluate_generic has it (the temporary left as it was, see
			// there), without the call there.
			*reinterpret_cast<String *>(VariantPayload::mem(*a)) += *reinterpret_cast<const String *>(VariantPayload::mem(*b));
			pc += 7;
		} else {
			pc += fn->_evaluate_generic(int(pc - code), 4, Variant::OP_ADD, a, b, temp);
		}
	}
	DISPATCH();
}

	OPERATOR_HANDLERS(SUBTRACT)
	OPERATOR_HANDLERS(MULTIPLY)
	OPERATOR_HANDLERS(DIVIDE)
	OPERATOR_HANDLERS(MODULE)
	OPERATOR_HANDLERS(EQUAL)
	OPERATOR_HANDLERS(NOT_EQUAL)
	OPERATOR_HANDLERS(LESS)
	OPERATOR_HANDLERS(LESS_EQUAL)
	OPERATOR_HANDLERS(GREATER)
	OPERATOR_HANDLERS(GREATER_EQUAL)

	INT_VALUE_HANDLERS(ADD, +)
	INT_VALUE_HANDLERS(SUBTRACT, -)
	INT_VALUE_HANDLERS(MULTIPLY, *)

// The generic path of the three and of their stored forms, shared (see
// jump_unless_int_generic): into the destination, the temporary of a
// stored form, whose copy runs next.
int_value_generic : {
	{
		static const Variant::Operator ops[] = { Variant::OP_ADD, Variant::OP_SUBTRACT, Variant::OP_MULTIPLY };
		const int first = pc[0] >= OPCODE_STORE_ADD_INT ? OPCODE_STORE_ADD_INT : OPCODE_OPERATOR_ADD_INT;
		fn->_evaluate_int_value(int(pc - code), ops[pc[0] - first], DECODE(pc[1]), pc[2], DECODE(pc[3]));
		pc += 4;
	}
	DISPATCH();
}

OPCODE_IS_CLASS : {
	{
		GET_VARIANT_PTR(a, 1);
		GET_VARIANT_PTR(b, 2);
		GET_VARIANT_PTR(dst, 3);
		*dst = _is_instance_of(*a, *b);
		pc += 4;
	}
	DISPATCH();
}

OPCODE_IS_VARIANT_TYPE : {
	{
		GET_VARIANT_PTR(value, 1);
		GET_VARIANT_PTR(dst, 3);
		*dst = value->get_type() == Variant::Type(pc[2]);
		pc += 4;
	}
	DISPATCH();
}

OPCODE_SET_INDEXED : {
	{
		GET_VARIANT_PTR(dst, 1);
		GET_VARIANT_PTR(index, 2);
		GET_VARIANT_PTR(value, 3);
		if (Variant *slot = _indexed_write(*dst, *index)) {
			*slot = *value;
			pc += 4;
			DISPATCH();
		}
		valid = true;
		dst->set(*index, *value, &valid);
		pc += 4;
	}
	DISPATCH();
}

OPCODE_GET_INDEXED : {
	{
		GET_VARIANT_PTR(src, 1);
		GET_VARIANT_PTR(index, 2);
		GET_VARIANT_PTR(dst, 3);
		if (const Variant *slot = _indexed_read(*src, *index)) {
			if (dst == src) {
				// The container may hold the last count of itself.
				Variant copy = *slot;
				*dst = copy;
			} else {
				*dst = *slot;
			}
		} else {
			fn->_get_indexed_generic(*src, *index, *dst);
		}
		pc += 4;
	}
	DISPATCH();
}

OPCODE_GET_INDEXED_INDEXED : {
	{
		GET_VARIANT_PTR(src, 1);
		GET_VARIANT_PTR(index, 2);
		GET_VARIANT_PTR(index2, 3);
		GET_VARIANT_PTR(dst, 4);
		const Variant *inner = _indexed_read(*src, *index);
		const Variant *slot = inner ? _indexed_read(*inner, *index2) : nullptr;
		if (slot && dst->get_type() <= Variant::REAL) {
			// dst owns nothing, so writing it runs no code that could
			// change the containers read.
			*dst = *slot;
		} else {
			// The two gets one after the other, the inner value held here
			// instead of in a slot.
			Variant held;
			if (inner) {
				held = *inner;
			} else {
				fn->_get_indexed_generic(*src, *index, held);
			}
			fn->_get_indexed_generic(held, *index2, *dst);
		}
		pc += 5;
	}
	DISPATCH();
}

OPCODE_SET_NAMED : {
	{
		GET_VARIANT_PTR(dst, 1);
		GET_VARIANT_PTR(value, 3);
		fn->_set_named(*dst, names[pc[2]], caches[pc[2]], *value);
		pc += 4;
	}
	DISPATCH();
}

OPCODE_GET_NAMED : {
	{
		GET_VARIANT_PTR(src, 1);
		GET_VARIANT_PTR(dst, 3);
		fn->_get_named(*src, names[pc[2]], caches[pc[2]], *dst);
		pc += 4;
	}
	DISPATCH();
}

OPCODE_OPERATOR_NAMED : {
	{
		GET_VARIANT_PTR(base, 2);
		GET_VARIANT_PTR(x, 4);
		GET_VARIANT_PTR(y, 6);
		// The two temporaries the plain instructions leave the result and
		// x op2 y in, left so here too (frame slots).
		Variant *temp = &stack[pc[7] & ADDR_MASK];
		CallCache &cache = caches[pc[3]];
		// Numbers in a member variable with no getter, setter or class:
		// worked out here and written straight into the member (a copy
		// through a temporary would read back the halves just stored, which
		// the processor cannot forward). Only numbers are read, so no script
		// code runs before the store; anything else starts over the long way.
		bool done = false;
		if (base->get_type() == Variant::OBJECT) {
			if (QVScriptInstance *si = _qv_instance(*base)) {
				const CallCache::MemberAccess access = _member_access(si, names[pc[3]], cache);
				const int m = access.index();
				if (m >= 0 && !access.getter() && !access.setter() && !access.typed_object()) {
					Variant *member = &si->members.write[m];
					const Variant::Operator op2 = Variant::Operator(pc[5]);
					const Variant *operand = op2 == Variant::OP_MAX ? x : (_evaluate_fast(op2, *x, *y, temp[1]) ? &temp[1] : nullptr);
					if (operand) {
						// The compound operators are arithmetic: the number
						// path makes an int of two ints, a float of the rest
						// (and writes nothing when it declines).
						const bool ints = member->get_type() == Variant::INT && operand->get_type() == Variant::INT;
						const Variant::Type store = access.store_type();
						// The result goes to the temporary too, as a number
						// of its own, not read back from the member.
						done = (store == Variant::NIL || store == (ints ? Variant::INT : Variant::REAL)) && _evaluate_fast(Variant::Operator(pc[1]), *member, *operand, _NumberResultAndCopy{ *member, *temp });
					}
				}
			}
		}
		if (!done) {
			fn->_operator_named_generic(int(pc - code), base, cache, x, y, temp);
		}
		pc += 8;
	}
	DISPATCH();
}

OPCODE_SET_OWNER_PROPERTY : {
	{
		GET_VARIANT_PTR(value, 2);
		_set_owner_property(p_instance, names[pc[1]], *value);
		pc += 3;
	}
	DISPATCH();
}

OPCODE_GET_OWNER_PROPERTY : {
	{
		GET_VARIANT_PTR(dst, 2);
		_get_owner_property(p_instance, names[pc[1]], *dst);
		pc += 3;
	}
	DISPATCH();
}

OPCODE_ASSIGN : {
	{
		GET_VARIANT_PTR(dst, 1);
		GET_VARIANT_PTR(src, 2);
		// A number into a slot holding none of what a copy releases: word
		// by word, as the instruction before mostly has just written it
		// (see VariantPayload::copy_number).
		if (likely(dst->get_type() <= Variant::REAL && src->get_type() <= Variant::REAL)) {
			VariantPayload::copy_number(*dst, *src);
		} else {
			*dst = *src;
		}
		pc += 3;
	}
	DISPATCH();
}

OPCODE_ASSIGN_TRUE : {
	{
		GET_VARIANT_PTR(dst, 1);
		*dst = true;
		pc += 2;
	}
	DISPATCH();
}

OPCODE_ASSIGN_FALSE : {
	{
		GET_VARIANT_PTR(dst, 1);
		*dst = false;
		pc += 2;
	}
	DISPATCH();
}

OPCODE_ASSIGN_CONVERT_BUILTIN : {
	{
		const Variant::Type type = Variant::Type(pc[1]);
		GET_VARIANT_PTR(dst, 2);
		GET_VARIANT_PTR(src, 3);
		if (src->get_type() == type) {
			*dst = *src;
		} else {
			_construct_converted(type, *src, *dst);
		}
		pc += 4;
	}
	DISPATCH();
}

OPCODE_ASSIGN_NATIVE_TYPED:
OPCODE_ASSIGN_SCRIPT_TYPED : {
	{
		GET_VARIANT_PTR(dst, 2);
		GET_VARIANT_PTR(src, 3);
		*dst = *src;
		pc += 4;
	}
	DISPATCH();
}

OPCODE_CAST_BUILTIN : {
	{
		GET_VARIANT_PTR(src, 2);
		GET_VARIANT_PTR(dst, 3);
		_construct_converted(Variant::Type(pc[1]), *src, *dst);
		pc += 4;
	}
	DISPATCH();
}

OPCODE_CAST_NATIVE : {
	{
		GET_VARIANT_PTR(to_type, 1);
		GET_VARIANT_PTR(src, 2);
		GET_VARIANT_PTR(dst, 3);
		_cast_native(*to_type, *src, *dst);
		pc += 4;
	}
	DISPATCH();
}

OPCODE_CAST_SCRIPT : {
	{
		GET_VARIANT_PTR(to_type, 1);
		GET_VARIANT_PTR(src, 2);
		GET_VARIANT_PTR(dst, 3);
		_cast_script(*to_type, *src, *dst);
		pc += 4;
	}
	DISPATCH();
}

OPCODE_CONSTRUCT_BUILTIN : {
	{
		Variant **const args = cur->call_args; // this frame's argument pointers
		const Variant::Type t = Variant::Type(pc[1]);
		const int argc = pc[2];
		DECODE_ARGS(args, 3, argc);
		GET_VARIANT_PTR(dst, 3 + argc);
		if (!(argc == 1 && _convert_number(t, *args[0], *dst)) && !_construct_vector(t, argc, (const Variant **)args, *dst)) {
			_construct_generic(t, (const Variant **)args, argc, *dst);
		}
		pc += 4 + argc;
	}
	DISPATCH();
}

OPCODE_MAKE_ARRAY : {
	{
		const int argc = pc[1];
		Array array;
		array.resize(argc);
		for (int i = 0; i < argc; i++) {
			array[i] = *DECODE(pc[2 + i]);
		}
		GET_VARIANT_PTR(dst, 2 + argc);
		*dst = array;
		pc += 3 + argc;
	}
	DISPATCH();
}

OPCODE_MAKE_DICTIONARY : {
	{
		const int argc = pc[1];
		Dictionary dict;
		for (int i = 0; i < argc; i++) {
			GET_VARIANT_PTR(k, 2 + i * 2);
			GET_VARIANT_PTR(v, 3 + i * 2);
			dict[*k] = *v;
		}
		GET_VARIANT_PTR(dst, 2 + argc * 2);
		*dst = dict;
		pc += 3 + argc * 2;
	}
	DISPATCH();
}

CALL_SELF_HANDLER(OPCODE_CALL_SELF, nullptr)
CALL_SELF_HANDLER(OPCODE_CALL_SELF_RESULT, &stack[pc[4 + argc] & ADDR_MASK])

OPCODE_CALL_METHOD : {
	{
		// Read in place, not copied: a copy would live across the calls
		// below, and the register it took cost the calls on self a spill.
		const int &argc = pc[1];
		const int &base_addr = pc[2];
		const int &name_index = pc[3];
		Variant *base = nullptr; // decoded only when the call needs the value
		QVScriptInstance *target_instance = nullptr;
		// Whether this frame keeps the callee's owner alive for the call: it
		// is this call's own owner, or it sits in a frame slot, which only
		// this frame writes.
		bool held = false;
		if (base_addr == (ADDR_TYPE_SELF << ADDR_BITS) && p_instance && p_instance->owner && p_instance->owner->get_script_instance() == p_instance) {
			target_instance = p_instance;
			held = true;
		} else {
			base = DECODE(base_addr);
			// A run of appends of text to a string array: the general
			// path's argument vector, result value and script-target checks
			// are most of such a call's work. The flag says the name is
			// append or push_back, the base is a string array, and the
			// method's result (nil) is not kept.
			// The tests are ordered cheapest first: most calls leave at the first.
			if (argc == 1 && !_keeps_result(pc[0]) && caches[name_index].string_append && base->get_type() == Variant::POOL_STRING_ARRAY) {
				const Variant *piece = DECODE(pc[4]);
				if (likely(piece->get_type() == Variant::STRING)) {
					_append_piece(*base, *piece);
					pc += 5 + argc;
					DISPATCH();
				}
			}
			if (base->get_type() == Variant::OBJECT) {
				Object *obj = _live_object(*base);
				ScriptInstance *si = obj ? obj->get_script_instance() : nullptr;
				if (si && si->get_language() == QVScriptLanguage::get_singleton()) {
					target_instance = static_cast<QVScriptInstance *>(si);
					held = _is_frame_address(base_addr);
				}
			}
		}
		QVScriptFunction *const target = target_instance ? _cached_method(target_instance, names[name_index], caches[name_index]) : nullptr;
		Variant **const args = cur->call_args; // this frame's argument pointers
		err.error = Variant::CallError::CALL_OK;
		if (target && likely(target->code_ptr)) {
			// The callee runs in this loop, on a frame of the slot stack.
			if (likely(!_refuses_push(budgeted, target))) {
				const int dst_addr = pc[4 + argc];
				Variant *const result_slot = _keeps_result(pc[0]) && _is_frame_address(dst_addr) ? &stack[dst_addr & ADDR_MASK] : nullptr;
				if (likely(argc == target->plain_argc)) {
					Frame *const callee = _push_plain_frame(target, target_instance, held, result_slot, cur, pc, stack, constants, fn);
					RUN_PUSHED_FRAME(callee, target, target_instance);
					DISPATCH();
				}
				DECODE_ARGS(args, 4, argc);
				Frame *const callee = _push_frame(target, target_instance, held, result_slot, cur, pc, (const Variant **)args, err);
				if (likely(callee)) {
					RUN_PUSHED_FRAME(callee, target, target_instance);
					DISPATCH();
				}
			}
			pc += fn->_end_call(cur, pc, Variant(), err); // Nil, unless the call was refused
		} else if (target) {
			DECODE_ARGS(args, 4, argc);
			// The callee's result is built in place and copied once.
			const Variant result = _call(target, target_instance, (const Variant **)args, argc, err, nullptr, held);
			pc += fn->_end_call(cur, pc, result, err);
		} else {
			DECODE_ARGS(args, 4, argc);
			if (!base) {
				base = DECODE(base_addr);
			}
			Variant ret;
			if (likely(_call_builtin_cached(caches[name_index], *base, names[name_index], (const Variant **)args, argc, ret))) {
				if (_keeps_result(pc[0])) {
					GET_VARIANT_PTR(dst, 4 + argc);
					*dst = ret;
				}
			} else {
				base->call_ptr(names[name_index], (const Variant **)args, argc, &ret, err);
				pc += fn->_end_call(cur, pc, ret, err);
			}
		}
		pc += 5 + argc;
	}
	DISPATCH();
}

OPCODE_CALL_BUILTIN_FUNCTION : {
	{
		Variant **const args = cur->call_args; // this frame's argument pointers
		const QVScriptFunctions::Function func = QVScriptFunctions::Function(pc[1]);
		const int argc = pc[2];
		DECODE_ARGS(args, 3, argc);
		GET_VARIANT_PTR(dst, 3 + argc);
		if (argc == 1) {
			double x;
			if (_real_argument(*args[0], x)) {
				if (const _RealFunction real = _real_function(func)) {
					VariantPayload::set_scalar(*dst, real(x));
					pc += 4 + argc;
					DISPATCH();
				}
			}
		}
		_call_builtin_generic(func, (const Variant **)args, argc, *dst);
		pc += 4 + argc;
	}
	DISPATCH();
}

OPCODE_CALL_BASE_METHOD : {
	{
		Variant **const args = cur->call_args; // this frame's argument pointers
		const int argc = pc[2];
		DECODE_ARGS(args, 3, argc);
		GET_VARIANT_PTR(dst, 3 + argc);
		if (unlikely(!fn->_call_base(cur, pc, *dst))) {
			retvalue = Variant();
			goto exit_function;
		}
		pc += 4 + argc;
	}
	DISPATCH();
}

OPCODE_YIELD : {
	fn->_yield(cur, pc, line, retvalue);
	goto exit_function;
}

OPCODE_RESUME_VALUE : {
	{
		GET_VARIANT_PTR(result, 1);
		*result = cur->state ? cur->state->result : Variant();
		pc += 2;
	}
	DISPATCH();
}

OPCODE_JUMP : {
	{
		const int target = pc[1];
		if (unlikely(budgeted && code + target < pc)) {
			if (QVScriptLanguage::step_budget == 0) {
				goto exit_function;
			}
			QVScriptLanguage::step_budget--;
		}
		pc = code + target;
	}
	DISPATCH();
}

OPCODE_JUMP_UNLESS : {
	{
		const Variant::Operator op = Variant::Operator(pc[1]);
		GET_VARIANT_PTR(a, 2);
		GET_VARIANT_PTR(b, 3);
		// The comparison is left in its temporary (a frame slot), as the
		// plain instructions leave it; a failed one leaves what that held,
		// which is tested.
		Variant *result = &stack[pc[4] & ADDR_MASK];
		if (likely(a->get_type() == Variant::INT && b->get_type() == Variant::INT)) {
			JUMP_ON_TRUTH(6, *result, _compare_ints(op, *(const int64_t *)VariantPayload::mem(*a), *(const int64_t *)VariantPayload::mem(*b)));
		} else {
			if (!_evaluate_fast(op, *a, *b, *result)) {
				fn->_evaluate_generic(int(pc - code), 6, op, a, b, result);
			}
			pc = _truth(*result) ? pc + 6 : code + pc[5];
		}
	}
	DISPATCH();
}

	JUMP_UNLESS_INT_HANDLER(OPCODE_JUMP_UNLESS_EQUAL_INT, ==)
	JUMP_UNLESS_INT_HANDLER(OPCODE_JUMP_UNLESS_NOT_EQUAL_INT, !=)
	JUMP_UNLESS_INT_HANDLER(OPCODE_JUMP_UNLESS_LESS_INT, <)
	JUMP_UNLESS_INT_HANDLER(OPCODE_JUMP_UNLESS_LESS_EQUAL_INT, <=)
	JUMP_UNLESS_INT_HANDLER(OPCODE_JUMP_UNLESS_GREATER_INT, >)
	JUMP_UNLESS_INT_HANDLER(OPCODE_JUMP_UNLESS_GREATER_EQUAL_INT, >=)

// The handlers above share their generic path: one call site keeps the
// registers of the loop's other handlers as they were.
jump_unless_int_generic : {
	{
		const Variant::Operator op = Variant::Operator(Variant::OP_EQUAL + (pc[0] - OPCODE_JUMP_UNLESS_EQUAL_INT));
		const bool truth = fn->_compare_int_value(int(pc - code), op, DECODE(pc[1]), pc[2], DECODE(pc[3]));
		pc = truth ? pc + 5 : code + pc[4];
	}
	DISPATCH();
}

OPCODE_JUMP_IF_TRUE : {
	{
		GET_VARIANT_PTR(test, 1);
		if (_truth(*test)) {
			pc = code + pc[2];
		} else {
			pc += 3;
		}
	}
	DISPATCH();
}

OPCODE_JUMP_IF_FALSE : {
	{
		GET_VARIANT_PTR(test, 1);
		if (!_truth(*test)) {
			pc = code + pc[2];
		} else {
			pc += 3;
		}
	}
	DISPATCH();
}

OPCODE_JUMP_DEFAULT_ARGS : {
	{
		pc = code + fn->default_arg_ptr[cur->defarg];
	}
	DISPATCH();
}

OPCODE_RETURN : {
	GET_VARIANT_PTR(r, 1);
	// A pushed frame's result goes straight to its caller's slot when that
	// slot owns nothing: no old value to release, so nothing can run before
	// the copy, and no second copy through retvalue.
	Variant *dst = cur->result_slot;
	if (dst && likely(dst->get_type() <= Variant::REAL)) {
		_construct_copy(dst, *r);
		POP_PUSHED_FRAME();
		DISPATCH();
	}
	retvalue = *r;
	goto exit_function;
}

OPCODE_ITER_BEGIN : {
	{
		GET_VARIANT_PTR(counter, 1);
		GET_VARIANT_PTR(container, 2);
		// A counted loop (what "range" becomes) needs no call: the counter
		// is the int the loop variable takes.
		int64_t from, to, step;
		if (_counted_range(*container, from, to, step)) {
			VariantPayload::set_scalar(*counter, from);
			if (step > 0 ? from < to : (step < 0 && from > to)) {
				if (step == 1) {
					// The container is the loop's own slot (the compiler
					// copies the iterated value there): counting up by one
					// to a bound is what an int says, and its step is the
					// quickest.
					VariantPayload::set_scalar(*container, to);
				}
				GET_VARIANT_PTR(iterator, 4);
				VariantPayload::set_scalar(*iterator, from);
				pc += 5;
			} else {
				pc = code + pc[3];
			}
			DISPATCH();
		}
		// A value that cannot be iterated leaves the loop as an empty one,
		// unreported.
		valid = true;
		if (!container->iter_init(*counter, valid)) {
			pc = code + pc[3];
		} else {
			GET_VARIANT_PTR(iterator, 4);
			*iterator = container->iter_get(*counter, valid);
			pc += 5;
		}
	}
	DISPATCH();
}

OPCODE_ITER_NEXT : {
	{
		GET_VARIANT_PTR(counter, 1);
		GET_VARIANT_PTR(container, 2);
		GET_VARIANT_PTR(iterator, 4);
		if (_iter_step(*counter, *container, *iterator)) {
			pc += 5;
		} else {
			pc = code + pc[3];
		}
	}
	DISPATCH();
}

OPCODE_ITER_LOOP : {
	{
		// The compiler gives this instruction frame slots only.
		Variant *counter = &stack[pc[1] & ADDR_MASK];
		const Variant *container = &stack[pc[2] & ADDR_MASK];
		Variant *iterator = &stack[pc[4] & ADDR_MASK];
		if (likely(counter->get_type() == Variant::INT && container->get_type() == Variant::INT)) {
			// Counting up to an int: the counter stays below the bound, so
			// the step cannot overflow, and it stays an int.
			int64_t &at = *(int64_t *)VariantPayload::mem(*counter);
			if (at + 1 >= *(const int64_t *)VariantPayload::mem(*container)) {
				pc += 5;
				DISPATCH();
			}
			at++;
			_put_scalar(*iterator, at);
		} else if (!_iter_step(*counter, *container, *iterator)) {
			pc += 5;
			DISPATCH();
		}
		// Back to the body: a backward jump, counted like OPCODE_JUMP's.
		if (unlikely(budgeted)) {
			if (QVScriptLanguage::step_budget == 0) {
				goto exit_function;
			}
			QVScriptLanguage::step_budget--;
		}
		pc = code + pc[3];
	}
	DISPATCH();
}

OPCODE_ASSERT : {
	{
		pc += 3;
	}
	DISPATCH();
}

OPCODE_BREAKPOINT : {
	{
		pc += 1;
	}
	DISPATCH();
}

OPCODE_LINE : {
	{
		line = pc[1];
		pc += 2;
		if (ScriptDebugger *debugger = ScriptDebugger::get_singleton()) {
			fn->_debug_line(debugger, line);
		}
	}
	DISPATCH();
}

OPCODE_END : {
	goto exit_function;
}

exit_function:
	if (cur->caller) {
		// The caller takes a pushed frame's result as it takes a native
		// call's.
		{
			Variant *const dst = cur->result_slot;
			const int *const call = cur->return_pc;
			POP_PUSHED_FRAME();
			if (dst) {
				// Into a slot of the caller's, which nothing but this frame
				// reaches: the result's bytes move there (a Variant is
				// relocatable), after the slot's old value is released.
				dst->~Variant();
				memcpy((void *)dst, (const void *)&retvalue, sizeof(Variant));
				new (&retvalue) Variant;
			} else {
				// A call on self that keeps its result always has a slot.
				if (call[0] == OPCODE_CALL_METHOD_RESULT) {
					const int dst_addr = call[4 + call[1]];
					*(_is_frame_address(dst_addr) ? &stack[dst_addr & ADDR_MASK] : fn->_get_variant_slow(dst_addr, cur, call)) = retvalue;
				}
				retvalue = Variant();
			}
		}
		DISPATCH();
	}
	_innermost_root = root.outer_root;
	if (stack) {
		_free_slots(stack, root.state ? root.state->stack_size : fn->stack_size);
		if (root.state) {
			root.state->stack_size = 0;
		}
	}
	if (root.heap_frame) {
		memfree(root.heap_frame);
	}
	if (unlikely(_freed_owner_instances != nullptr)) {
		_delete_ended_instances();
	}
	return retvalue;
}

#undef DECODE
#undef GET_VARIANT_PTR
#undef DECODE_ARGS
#undef RUN_FRAME
#undef POP_PUSHED_FRAME
#undef DISPATCH
#undef OPERATOR_HANDLER
#undef STORE_TEMP
#undef STORE_LOCAL
#undef STORE_HANDLER
#undef INT_VALUE_HANDLER
#undef INT_VALUE_RESULT
#undef INT_VALUE_STORED
#undef OPERATOR_HANDLERS
#undef INT_VALUE_HANDLERS
#undef RUN_PUSHED_FRAME
#undef CALL_SELF_HANDLER
#undef JUMP_UNLESS_INT_HANDLER
#undef JUMP_ON_TRUTH
#undef PUT_CONDITION
