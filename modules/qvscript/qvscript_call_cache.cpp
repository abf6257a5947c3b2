/*
 * Writes new fills into the cache. Each fill method claims its part's sequence word through
 * _claim, stores the fields and makes the word even again with _release; when the claim fails the
 * fill is dropped.
 */
#include "modules/qvscript/qvscript_call_cache.h"

bool QVScriptCallCache::_claim(uint32_t &p_seq, uint32_t &r_claimed) {
	uint32_t seen = __atomic_load_n(&p_seq, __ATOMIC_RELAXED);
	// With seen at 6 the exchange leaves 7 and _release later stores 8, so a reader that began at
	// 6 cannot take a half-written part for whole.
	if ((seen & 1) || !__atomic_compare_exchange_n(&p_seq, &seen, seen + 1, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED)) {
		return false;
	}
	r_claimed = seen + 1;
	return true;
}

void QVScriptCallCache::fill_method(uint64_t p_generation, const QVScript *p_script, QVScriptFunction *p_function) {
	uint32_t claimed;
	if (_claim(method_seq, claimed)) {
		_store(method_generation, p_generation);
		_store(method_script, p_script);
		_store(method_function, p_function);
		_release(method_seq, claimed);
	}
}

void QVScriptCallCache::fill_builtin(Variant::Type p_type, BuiltinThunk p_func, int p_arg_count) {
	uint32_t claimed;
	if (_claim(builtin_seq, claimed)) {
		_store(builtin_type, p_type);
		_store(builtin_func, p_func);
		_store(builtin_arg_count, p_arg_count);
		_release(builtin_seq, claimed);
	}
}

void QVScriptCallCache::fill_member(uint64_t p_generation, const QVScript *p_script, MemberAccess p_access) {
	uint32_t claimed;
	if (_claim(member_seq, claimed)) {
		_store(member_generation, p_generation);
		_store(member_script, p_script);
		_store(member_access, p_access.bits);
		_release(member_seq, claimed);
	}
}
