#ifndef QVSCRIPT_CALL_CACHE_H
#define QVSCRIPT_CALL_CACHE_H

// QVScriptCallCache: what the call sites of one global name of a compiled
// function remember about what they reached last: the script function a
// method call on a script instance runs, the thunk of a value type's method,
// and the member variable a named get or set reaches.
//
// Contract:
// - Every thread that runs the function reads and refills the same entry
//   (a function may run on a worker thread and on the main thread at once).
//   Each of the three parts is guarded by a sequence word of its own, odd
//   while a fill is being written: only the thread that moved the word from
//   even to odd writes the fill (a thread that cannot skips it), and a
//   reader takes a part only when it saw the same even word before and
//   after reading the part's fields, so the key it matched and the value it
//   uses come from one fill. Anything else is a miss; the caller then finds
//   the answer itself, which is correct for any call.
// - The fields are plain (entries live in a Vector, moved by memcpy) and are
//   only ever read and written with the atomic builtins below: readers with
//   acquire loads, writers with release stores, so a reader that sees one
//   field of a fill also sees the word that fill made odd. On x86 every one
//   of them is a plain move; the cost is the two loads of the word.
// - The script parts hold only while their generation equals the language's
//   reload generation (which starts at 1, so a zeroed entry never matches);
//   the built-in part for as long as the process runs (the method tables
//   never change once registered).

#include "core/base/relocatable.h"
#include "core/base/typedefs.h"
#include "core/variant/variant.h"

#include <cstdint>

class QVScript;
class QVScriptFunction;

struct QVScriptCallCache {
	// A built-in method's call adapter (the method tables' own signature).
	typedef void (*BuiltinThunk)(Variant &r_ret, Variant &p_self, const Variant **p_args);

	// How a named get or set reaches a member variable, packed in one word
	// so that a fill's flags are read whole.
	struct MemberAccess {
		static constexpr uint64_t INDEX_MASK = 0xffffffffu; // the member's index (an int32; -1: no such member)
		static constexpr int STORE_TYPE_SHIFT = 32; // 8 bits: the type writes store unchecked; NIL: any
		static constexpr uint64_t GETTER = uint64_t(1) << 40; // reads go through a getter
		static constexpr uint64_t SETTER = uint64_t(1) << 41; // writes go through a setter
		static constexpr uint64_t TYPED_OBJECT = uint64_t(1) << 42; // declared with a class: every write is checked
		uint64_t bits;

		static MemberAccess none() { return MemberAccess{ INDEX_MASK }; }
		// No answer: bits no member's access has.
		static MemberAccess miss() { return MemberAccess{ ~uint64_t(0) }; }
		bool is_miss() const { return bits == ~uint64_t(0); }
		static MemberAccess make(int p_index, Variant::Type p_store_type, bool p_getter, bool p_setter, bool p_typed_object) {
			return MemberAccess{ (uint64_t(uint32_t(p_index)) & INDEX_MASK) | (uint64_t(p_store_type) << STORE_TYPE_SHIFT) |
					(p_getter ? GETTER : 0) | (p_setter ? SETTER : 0) | (p_typed_object ? TYPED_OBJECT : 0) };
		}
		int index() const { return int(int32_t(uint32_t(bits & INDEX_MASK))); }
		// Writes a value of another type than this need the declared type's
		// check or conversion; NIL: any value is stored as it is.
		Variant::Type store_type() const { return Variant::Type((bits >> STORE_TYPE_SHIFT) & 0xff); }
		bool getter() const { return bits & GETTER; }
		bool setter() const { return bits & SETTER; }
		bool typed_object() const { return bits & TYPED_OBJECT; }
	};

	// The name is append or push_back, so a one-argument call of it on a
	// string array appends a piece of text (set by _finalize, never written
	// after: read without the sequence words).
	bool string_append = false;

	// What a method call on an instance of a script reaches: hit when the
	// last whole fill was for this generation and script; function null
	// when the script has none of the name (the call goes the native way).
	struct Method {
		QVScriptFunction *function;
		bool hit;
	};
	QV_FORCE_INLINE Method find_method(uint64_t p_generation, const QVScript *p_script) const {
		const uint32_t begun = _load(method_seq);
		if (unlikely((begun & 1) || _load(method_script) != p_script || _load(method_generation) != p_generation)) {
			return Method{ nullptr, false };
		}
		QVScriptFunction *function = _load(method_function);
		return Method{ function, _unchanged(method_seq, begun) };
	}
	// The fills: out of line, so the hit paths keep nothing for them.
	void fill_method(uint64_t p_generation, const QVScript *p_script, QVScriptFunction *p_function);

	// The thunk and full argument count of the method last filled for a
	// value of the type asked for; func null: a miss.
	struct Builtin {
		BuiltinThunk func;
		int arg_count;
	};
	QV_FORCE_INLINE Builtin find_builtin(Variant::Type p_type) const {
		const uint32_t begun = _load(builtin_seq);
		if (unlikely((begun & 1) || _load(builtin_type) != p_type)) {
			return Builtin{ nullptr, 0 };
		}
		const Builtin found{ _load(builtin_func), _load(builtin_arg_count) };
		return _unchanged(builtin_seq, begun) ? found : Builtin{ nullptr, 0 };
	}
	void fill_builtin(Variant::Type p_type, BuiltinThunk p_func, int p_arg_count);

	// How a named get or set reaches the member on instances of p_script;
	// is_miss() when the last whole fill was for another script or reload.
	QV_FORCE_INLINE MemberAccess find_member(uint64_t p_generation, const QVScript *p_script) const {
		const uint32_t begun = _load(member_seq);
		if (unlikely((begun & 1) || _load(member_script) != p_script || _load(member_generation) != p_generation)) {
			return MemberAccess::miss();
		}
		const MemberAccess found{ _load(member_access) };
		return _unchanged(member_seq, begun) ? found : MemberAccess::miss();
	}
	void fill_member(uint64_t p_generation, const QVScript *p_script, MemberAccess p_access);

private:
	template <class T>
	static QV_FORCE_INLINE T _load(const T &p_field) { return __atomic_load_n(&p_field, __ATOMIC_ACQUIRE); }
	template <class T>
	static QV_FORCE_INLINE void _store(T &p_field, T p_value) { __atomic_store_n(&p_field, p_value, __ATOMIC_RELEASE); }
	// The acquire loads before keep this load after every field read.
	static QV_FORCE_INLINE bool _unchanged(const uint32_t &p_seq, uint32_t p_begun) { return __atomic_load_n(&p_seq, __ATOMIC_RELAXED) == p_begun; }
	// Moves an even word to odd; false when another fill is being written
	// or won the word first.
	static bool _claim(uint32_t &p_seq, uint32_t &r_claimed);
	static void _release(uint32_t &p_seq, uint32_t p_claimed) { __atomic_store_n(&p_seq, p_claimed + 1, __ATOMIC_RELEASE); }

	// Each sequence word: even while its part is whole, odd while a fill is
	// being written.
	uint32_t method_seq = 0;
	uint32_t builtin_seq = 0;
	uint32_t member_seq = 0;
	// The method part: a call on an instance of method_script reaches
	// method_function (null: not a function of the script's).
	uint64_t method_generation = 0;
	const QVScript *method_script = nullptr;
	QVScriptFunction *method_function = nullptr;
	// The built-in part: builtin_func, taking builtin_arg_count arguments,
	// is the method on values of builtin_type; null: none filled.
	Variant::Type builtin_type = Variant::NIL;
	BuiltinThunk builtin_func = nullptr;
	int builtin_arg_count = 0;
	// The member part: how the name is reached on instances of member_script.
	uint64_t member_generation = 0;
	const QVScript *member_script = nullptr;
	uint64_t member_access = MemberAccess::INDEX_MASK;
};

// Numbers and plain pointers only: moved by memcpy.
DECLARE_RELOCATABLE(QVScriptCallCache)

#endif // QVSCRIPT_CALL_CACHE_H
