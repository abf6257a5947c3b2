#ifndef QV_METHOD_BIND_H
#define QV_METHOD_BIND_H

// MethodBind: one native member function callable by name.
//
// call takes Variant arguments: no count or type is checked; each argument is
// converted to its parameter type (BinderConv) before the method runs, into
// a value the call owns (a Variant parameter too), so nothing the method
// does to the caller's values changes its arguments; missing trailing ones come
// from the registered defaults and then from Nil, extra ones are ignored, and
// the error record always comes back CALL_OK. ptrcall takes raw typed slots
// (the native-extension calling convention, see binder_conversion.h) and
// applies no defaults. Neither checks a value: a number for an enumeration
// reaches the method as it is (method_bind_enum.h).
//
// Fixed-arity binders are shared per signature, whatever the owner class:
// the member-function pointer is stored with its owner replaced by the empty
// ErasedClass (every engine class has Object as its one primary base, so an
// Object pointer is a pointer to the owner), and only the owner's name is
// kept. After registration a binder is immutable, so any thread may call it.
// Binders are made during class initialisation only, one thread at a time.

#include "core/object/binder_conversion.h"
#include "core/object/method_bind_enum.h"
#include "core/object/object.h"
#include "core/templates/vector.h"
#include "core/variant/variant.h"

#include <utility>

class MethodBind {
	int method_id; // from last_id at construction
	uint32_t hint_flags = METHOD_FLAGS_DEFAULT;
	StringName name; // set by registration
	StringName instance_class; // the owner's name, set by the binder's maker
	Vector<Variant> default_arguments; // last argument's default first
	int default_argument_count = 0; // == default_arguments.size()
	int argument_count = 0;
	bool _returns = false;

	static int last_id; // plain counter: binders are made on one thread

protected:
	void _set_returns(bool p_returns) { _returns = p_returns; }
	// p_args completed to argument_count (at most p_slots) with the defaults
	// and then Nil, in p_slots; for calls that pass fewer arguments.
	const Variant **_complete_arguments(const Variant **p_args, int p_arg_count, const Variant **r_slots, int p_slots) const;
	// Records a new binder's shape and owner; gives p_bind back.
	static MethodBind *_set_up(MethodBind *p_bind, int p_argument_count, bool p_returns, const char *p_class);

public:
	// The default of argument p_arg (0 for the first), or Nil when none.
	QV_FORCE_INLINE const Variant &get_default_argument_ref(int p_arg) const {
		int idx = argument_count - p_arg - 1;
		if (idx < 0 || idx >= default_argument_count) {
			return nil_value();
		}
		return default_arguments[idx];
	}
	// The shared Nil used for missing arguments.
	static const Variant &nil_value();

	// The default of argument p_arg by value, Nil when none.
	Variant get_default_argument(int p_arg) const { return get_default_argument_ref(p_arg); }
	// Whether argument p_arg has a default.
	bool has_default_argument(int p_arg) const {
		int idx = argument_count - p_arg - 1;
		return !(idx < 0 || idx >= default_argument_count);
	}

	int get_method_id() const { return method_id; }
	uint32_t get_hint_flags() const { return hint_flags; }
	void set_hint_flags(uint32_t p_hint) { hint_flags = p_hint; }
	const StringName &get_name() const { return name; }
	void set_name(const StringName &p_name) { name = p_name; }
	int get_argument_count() const { return argument_count; }
	void set_argument_count(int p_count) { argument_count = p_count; }
	int get_default_argument_count() const { return default_argument_count; }
	const Vector<Variant> &get_default_arguments() const { return default_arguments; }
	// Shares p_defaults (last argument first for fixed-arity binders).
	void set_default_arguments(const Vector<Variant> &p_defaults);
	// Binders do not record constness: always false.
	bool is_const() const { return false; }
	bool has_return() const { return _returns; }

	// The owner class's name.
	String get_instance_class() const;
	void set_instance_class(const StringName &p_class) { instance_class = p_class; }
	// Calls the method on p_object (a live object of the owner class).
	virtual Variant call(Object *p_object, const Variant **p_args, int p_arg_count, Variant::CallError &r_error) = 0;
	// Calls with raw argument slots; writes the raw result slot.
	virtual void ptrcall(Object *p_object, const void **p_args, void *r_ret) = 0;
	virtual bool is_vararg() const { return false; }

	MethodBind();
	virtual ~MethodBind();
};

// Owner placeholder of the erased member-function pointers; never instantiated.
class ErasedClass {
	ErasedClass() = delete;
};

template <class R, bool C, class... P>
struct ErasedMethod {
	typedef R (ErasedClass::*type)(P...);
};

template <class R, class... P>
struct ErasedMethod<R, true, P...> {
	typedef R (ErasedClass::*type)(P...) const;
};

// Whether any number converts to parameter type T without undefined
// behaviour: an enumeration needs a fixed underlying type.
template <class T>
constexpr bool binder_converts_any_number() {
	typedef typename std::remove_cv<typename std::remove_reference<T>::type>::type B;
	if constexpr (std::is_enum<B>::value) {
		return BinderEnumIsFixed<B>::value;
	} else {
		return true;
	}
}

// The binder of every method returning R (void for none), const when C, with
// parameters P. Its members are defined below the class, so that the common
// signatures, compiled once in method_bind.cpp, are not compiled again in
// every source that binds one.
template <class R, bool C, class... P>
class MethodBindFixed : public MethodBind {
public:
	typedef typename ErasedMethod<R, C, P...>::type Method;

	Method method; // the owner's member function, owner erased

	Variant call(Object *p_object, const Variant **p_args, int p_arg_count, Variant::CallError &r_error) override;
	void ptrcall(Object *p_object, const void **p_args, void *r_ret) override;

	// A new binder of p_method, owned by p_class.
	static MethodBind *create(Method p_method, const char *p_class);

private:
	template <size_t... I>
	Variant _call(Object *p_object, const Variant **p_args, std::index_sequence<I...>);
	template <size_t... I>
	void _ptrcall(Object *p_object, const void **p_args, void *r_ret, std::index_sequence<I...>);
};

template <class R, bool C, class... P>
MethodBind *MethodBindFixed<R, C, P...>::create(Method p_method, const char *p_class) {
	static_assert((true && ... && binder_converts_any_number<P>()), "A bound method takes an enumeration without a fixed underlying type, so a number a script passes outside it would be undefined: declare it `enum Name : int` (method_bind_enum.h).");
	MethodBindFixed *bind = memnew(MethodBindFixed);
	bind->method = p_method;
	return _set_up(bind, int(sizeof...(P)), !std::is_void<R>::value, p_class);
}

template <class R, bool C, class... P>
Variant MethodBindFixed<R, C, P...>::call(Object *p_object, const Variant **p_args, int p_arg_count, Variant::CallError &r_error) {
	r_error.error = Variant::CallError::CALL_OK;
	const Variant *slots[sizeof...(P) + 1]; // one more: no empty array
	if (unlikely(p_arg_count < int(sizeof...(P)))) {
		p_args = _complete_arguments(p_args, p_arg_count, slots, int(sizeof...(P)));
	}
	return _call(p_object, p_args, std::index_sequence_for<P...>());
}

template <class R, bool C, class... P>
template <size_t... I>
Variant MethodBindFixed<R, C, P...>::_call(Object *p_object, const Variant **p_args, std::index_sequence<I...>) {
	(void)p_args;
	ErasedClass *instance = reinterpret_cast<ErasedClass *>(p_object);
	if constexpr (std::is_void<R>::value) {
		(instance->*method)(BinderConvOf<P>::from_variant(*p_args[I])...);
		return Variant();
	} else {
		return BinderConvOf<R>::to_variant((instance->*method)(BinderConvOf<P>::from_variant(*p_args[I])...));
	}
}

template <class R, bool C, class... P>
void MethodBindFixed<R, C, P...>::ptrcall(Object *p_object, const void **p_args, void *r_ret) {
	_ptrcall(p_object, p_args, r_ret, std::index_sequence_for<P...>());
}

template <class R, bool C, class... P>
template <size_t... I>
void MethodBindFixed<R, C, P...>::_ptrcall(Object *p_object, const void **p_args, void *r_ret, std::index_sequence<I...>) {
	(void)p_args;
	ErasedClass *instance = reinterpret_cast<ErasedClass *>(p_object);
	if constexpr (std::is_void<R>::value) {
		(void)r_ret;
		(instance->*method)(BinderConvOf<P>::from_ptr(p_args[I])...);
	} else {
		BinderConvOf<R>::to_ptr((instance->*method)(BinderConvOf<P>::from_ptr(p_args[I])...), r_ret);
	}
}

// The binder family by arity and form: MethodBind<n> (no result),
// MethodBind<n>C (const), MethodBind<n>R and MethodBind<n>RC (with result R
// as first template argument).
#define QV_BINDER_ALIASES(m_n)                                           \
	template <class... P>                                                \
	using MethodBind##m_n = MethodBindFixed<void, false, P...>;          \
	template <class... P>                                                \
	using MethodBind##m_n##C = MethodBindFixed<void, true, P...>;        \
	template <class R, class... P>                                       \
	using MethodBind##m_n##R = MethodBindFixed<R, false, P...>;          \
	template <class R, class... P>                                       \
	using MethodBind##m_n##RC = MethodBindFixed<R, true, P...>;

QV_BINDER_ALIASES(0)
QV_BINDER_ALIASES(1)
QV_BINDER_ALIASES(2)
QV_BINDER_ALIASES(3)
QV_BINDER_ALIASES(4)
QV_BINDER_ALIASES(5)
QV_BINDER_ALIASES(6)
QV_BINDER_ALIASES(7)
QV_BINDER_ALIASES(8)
QV_BINDER_ALIASES(9)
QV_BINDER_ALIASES(10)
QV_BINDER_ALIASES(11)
QV_BINDER_ALIASES(12)
QV_BINDER_ALIASES(13)
#undef QV_BINDER_ALIASES

// The signatures most classes bind (actions, and the setters and getters of
// the common value types), as (result, const, parameters...).
#define QV_COMMON_BINDERS(m_binder)                                    \
	m_binder(void, false)                                              \
	m_binder(void, true)                                               \
	m_binder(void, false, bool)                                        \
	m_binder(void, false, int)                                         \
	m_binder(void, false, float)                                       \
	m_binder(void, false, double)                                      \
	m_binder(void, false, const String &)                              \
	m_binder(void, false, const StringName &)                          \
	m_binder(void, false, const NodePath &)                            \
	m_binder(void, false, const Vector2 &)                             \
	m_binder(void, false, const Vector3 &)                             \
	m_binder(void, false, const Rect2 &)                               \
	m_binder(void, false, const Color &)                               \
	m_binder(void, false, const Transform2D &)                         \
	m_binder(void, false, const Transform &)                           \
	m_binder(void, false, const Basis &)                               \
	m_binder(void, false, const Variant &)                             \
	m_binder(void, false, const Array &)                               \
	m_binder(void, false, const Dictionary &)                          \
	m_binder(bool, true)                                               \
	m_binder(int, true)                                                \
	m_binder(float, true)                                              \
	m_binder(double, true)                                             \
	m_binder(String, true)                                             \
	m_binder(StringName, true)                                         \
	m_binder(NodePath, true)                                           \
	m_binder(Vector2, true)                                            \
	m_binder(Vector3, true)                                            \
	m_binder(Rect2, true)                                              \
	m_binder(Color, true)                                              \
	m_binder(Transform2D, true)                                        \
	m_binder(Transform, true)                                          \
	m_binder(Basis, true)                                              \
	m_binder(Variant, true)                                            \
	m_binder(Array, true)                                              \
	m_binder(Dictionary, true)

#define QV_EXTERN_BINDER(m_r, m_c, ...) extern template class MethodBindFixed<m_r, m_c, ##__VA_ARGS__>;
QV_COMMON_BINDERS(QV_EXTERN_BINDER)
#undef QV_EXTERN_BINDER

// A binder for a member function of T, its owner erased and T's name kept.
template <class T, class Bind, class M>
MethodBind *create_fixed_bind(M p_method) {
	return Bind::create(reinterpret_cast<typename Bind::Method>(p_method), T::get_class_cstr_static());
}

template <class T, class R, class... P>
MethodBind *create_method_bind(R (T::*p_method)(P...)) {
	static_assert(sizeof...(P) <= 13, "bound methods take at most 13 arguments");
	return create_fixed_bind<T, MethodBindFixed<R, false, P...>>(p_method);
}

template <class T, class R, class... P>
MethodBind *create_method_bind(R (T::*p_method)(P...) const) {
	static_assert(sizeof...(P) <= 13, "bound methods take at most 13 arguments");
	return create_fixed_bind<T, MethodBindFixed<R, true, P...>>(p_method);
}

// The binder of a member of T that takes the whole argument array; it
// converts nothing, hands the member the caller's values themselves, and
// leaves the error record to the member.
template <class T>
class MethodBindVarArg : public MethodBind {
public:
	typedef Variant (T::*NativeCall)(const Variant **, int, Variant::CallError &);

	NativeCall call_method = nullptr;

	Variant call(Object *p_object, const Variant **p_args, int p_arg_count, Variant::CallError &r_error) override {
		T *instance = static_cast<T *>(p_object);
		return (instance->*call_method)(p_args, p_arg_count, r_error);
	}
	void ptrcall(Object *p_object, const void **p_args, void *r_ret) override {
		ERR_FAIL(); // variadic methods have no raw form
	}
	bool is_vararg() const override { return true; }

	void set_method(NativeCall p_method) { call_method = p_method; }

	MethodBindVarArg() {
		_set_returns(true);
		set_instance_class(StringName(T::get_class_cstr_static()));
	}
};

#endif // QV_METHOD_BIND_H
