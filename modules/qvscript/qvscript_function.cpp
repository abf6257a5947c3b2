// The compiled function record, run-time types and suspended calls.

#include "modules/qvscript/qvscript_function.h"

#include "core/object/class_db.h"
#include "modules/qvscript/qvscript.h"

// Checks values against declared types, prepares a compiled function for running, and manages
// calls suspended by a yield. A suspended call is linked into its script's list and, when it has
// an instance, into the instance's too; those links say that it may still run. resume() unlinks it
// under the language's lock, runs the function on from the saved state, and emits "completed" once
// the call ends without yielding again. For the debugger, the locals alive at a line are found by
// replaying recorded scope changes.
bool QVScriptDataType::is_type(const Variant &p_variant, bool p_allow_implicit_conversion) const {
	if (!has_type) {
		return true;
	}
	switch (kind) {
		case BUILTIN: {
			const Variant::Type var_type = p_variant.get_type();
			if (var_type == builtin_type) {
				return true;
			}
			return p_allow_implicit_conversion && Variant::can_convert_strict(var_type, builtin_type);
		}
		case NATIVE: {
			if (p_variant.get_type() == Variant::NIL) {
				return true;
			}
			// A freed object is refused here, before its pointer is taken out and its class name
			// read; Nil has already passed.
			if (p_variant.get_type() != Variant::OBJECT || p_variant.is_invalid_object()) {
				return false;
			}
			Object *obj = p_variant;
			if (!obj) {
				return false;
			}
			// A class also matches under its name with a leading underscore: for native_type Foo,
			// an object of class _Foo passes too.
			return ClassDB::is_parent_class(obj->get_class_name(), native_type) ||
					ClassDB::is_parent_class(obj->get_class_name(), StringName("_" + String(native_type)));
		}
		case SCRIPT:
		case QVSCRIPT: {
			if (p_variant.get_type() == Variant::NIL) {
				return true;
			}
			if (p_variant.get_type() != Variant::OBJECT || p_variant.is_invalid_object()) {
				return false;
			}
			Object *obj = p_variant;
			if (!obj || !obj->get_script_instance()) {
				return false;
			}
			// Walks from the object's own script up through its bases, so an instance of a derived
			// script fits a variable declared with the base.
			for (Ref<Script> s = obj->get_script_instance()->get_script(); s.is_valid(); s = s->get_base_script()) {
				if (s.ptr() == script_type) {
					return true;
				}
			}
			return false;
		}
		default:
			return false;
	}
}

QVScriptDataType QVScriptFunction::get_argument_type(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, argument_types.size(), QVScriptDataType());
	return argument_types[p_idx];
}

void QVScriptFunction::_finalize() {
	constant_count = constants.size();
	constant_ptr = constant_count ? constants.ptr() : nullptr;
	global_name_count = global_names.size();
	global_name_ptr = global_name_count ? global_names.ptr() : nullptr;
	code_size = code.size();
	code_ptr = code_size ? code.ptr() : nullptr;
	// The array has one entry more than there are defaults, entry 0 being the start when no
	// argument is missing: three entries mean two defaults.
	if (default_arguments.size()) {
		default_arg_count = default_arguments.size() - 1;
		default_arg_ptr = default_arguments.ptr();
	} else {
		default_arg_count = 0;
		default_arg_ptr = nullptr;
	}
	typed_arguments = false;
	for (int i = 0; i < argument_types.size(); i++) {
		typed_arguments = typed_arguments || argument_types[i].has_type;
	}
	pushed_frame_bytes = _frame_aligned(sizeof(Frame)) + _frame_aligned(frame_bytes());
	// Three untyped arguments give 3; one declared type among them, or no code, gives -1. It reads
	// code_ptr and typed_arguments, so it comes after both.
	plain_argc = code_ptr && !typed_arguments ? argument_count : -1;
	// One cache entry per name, so every call site has one; at least one
	// so the pointer is never null.
	call_caches.resize(MAX(1, global_name_count));
	call_cache_ptr = call_caches.ptrw();
	const StringName append = "append";
	const StringName push_back = "push_back";
	for (int i = 0; i < global_name_count; i++) {
		call_cache_ptr[i].string_append = global_name_ptr[i] == append || global_name_ptr[i] == push_back;
	}
}

QVScriptFunction::QVScriptFunction() {
	name = "<anonymous>";
}

QVScriptFunction::~QVScriptFunction() {}

// ---------------------------------------------------------------------------
// Suspended calls.

void QVScriptFunctionState::_clear_stack() {
	const int count = state.stack_size;
	if (!count) {
		return;
	}
	// A saved value may hold the last reference to this very state: dropping
	// it frees the state mid-loop. The values are taken out and the count
	// zeroed first, so the loop reads no freed state and the state's own
	// destructor does not destroy the same values a second time.
	Vector<uint8_t> taken = state.stack;
	state.stack = Vector<uint8_t>();
	state.stack_size = 0;
	Variant *stack = (Variant *)taken.ptrw();
	for (int i = 0; i < count; i++) {
		stack[i].~Variant();
	}
}

void QVScriptFunctionState::_orphan_all(SelfList<QVScriptFunctionState>::List &p_list, bool p_scripts) {
	// Starts again from the first element each time, since dropping one state's values may free
	// others in the same list.
	while (p_list.first()) {
		QVScriptFunctionState *state = p_list.first()->self();
		// Unlinked before its values go: clearing them may free the state.
		p_list.remove(p_scripts ? &state->scripts_list : &state->instances_list);
		state->_clear_stack();
	}
}

Variant QVScriptFunctionState::_signal_callback(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	r_error.error = Variant::CallError::CALL_OK;
	if (p_argcount == 0) {
		r_error.error = Variant::CallError::CALL_TOO_FEW_ARGUMENTS;
		r_error.arg_index = 1;
		return Variant();
	}
	// The state itself is the last argument and the signal's own come before it. One argument in
	// all resumes with Nil, two with the first value, and four with an array of the first three.
	Variant arg;
	if (p_argcount == 2) {
		arg = *p_args[0];
	} else if (p_argcount > 2) {
		Array extra;
		for (int i = 0; i < p_argcount - 1; i++) {
			extra.push_back(*p_args[i]);
		}
		arg = extra;
	}
	Ref<QVScriptFunctionState> self = *p_args[p_argcount - 1];
	if (self.is_null()) {
		r_error.error = Variant::CallError::CALL_ARGUMENT_NOT_CONVERTIBLE;
		r_error.arg_index = p_argcount - 1;
		r_error.expected_type = Variant::OBJECT;
		return Variant();
	}
	return resume(arg);
}

bool QVScriptFunctionState::is_valid(bool p_extended_check) const {
	if (!function) {
		return false;
	}
	if (p_extended_check) {
		std::lock_guard<std::recursive_mutex> guard(QVScriptLanguage::get_singleton()->lock);
		if (!scripts_list.in_list()) {
			return false;
		}
		if (state.instance && !instances_list.in_list()) {
			return false;
		}
	}
	return true;
}

Variant QVScriptFunctionState::resume(const Variant &p_arg) {
	ERR_FAIL_COND_V(!function, Variant());
	{
		std::lock_guard<std::recursive_mutex> guard(QVScriptLanguage::get_singleton()->lock);
		// No link means the script or the instance has let go of this call, or that it is already
		// running; the uncounted pointers in state are not followed then.
		if (!scripts_list.in_list()) {
			return Variant();
		}
		if (state.instance && !instances_list.in_list()) {
			return Variant();
		}
		// Unlinked before the run, so a second resume() made during it finds no link and returns
		// Nil instead of running the saved frame twice.
		state.script->pending_func_states.remove(&scripts_list);
		if (state.instance) {
			state.instance->pending_func_states.remove(&instances_list);
		}
	}
	state.result = p_arg;
	Variant::CallError err;
	Ref<QVScriptFunctionState> keep = this; // a signal may drop the last holder mid-run
	Variant ret = function->call(nullptr, nullptr, 0, err, &state);

	bool completed = true;
	if (ret.get_type() == Variant::OBJECT) {
		Ref<QVScriptFunctionState> next = ret;
		// Another state of this function means the call yielded again. If A was the first state, B
		// and then C each carry A as first_state, so "completed" is emitted on the state the first
		// yield returned.
		if (next.is_valid() && next->function == function) {
			completed = false;
			next->first_state = first_state.is_valid() ? first_state : Ref<QVScriptFunctionState>(this);
		}
	}
	function = nullptr;
	state.result = Variant();
	if (completed) {
		if (first_state.is_valid()) {
			first_state->emit_signal("completed", ret);
		} else {
			emit_signal("completed", ret);
		}
	}
	return ret;
}

void QVScriptFunctionState::_bind_methods() {
	ClassDB::bind_method("resume", &QVScriptFunctionState::resume, Variant());
	ClassDB::bind_method("is_valid", &QVScriptFunctionState::is_valid, false);
	ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "_signal_callback", &QVScriptFunctionState::_signal_callback, MethodInfo("_signal_callback"));
	ADD_SIGNAL(MethodInfo("completed", PropertyInfo(Variant::NIL, "result", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NIL_IS_VARIANT)));
}

QVScriptFunctionState::QVScriptFunctionState() :
		scripts_list(this),
		instances_list(this) {
}

QVScriptFunctionState::~QVScriptFunctionState() {
	_clear_stack();
	QVScriptLanguage *lang = QVScriptLanguage::get_singleton();
	if (lang) {
		std::lock_guard<std::recursive_mutex> guard(lang->lock);
		// The link tests come before state.script and state.instance are used: neither is counted,
		// and after _orphan_all() they may point at freed objects.
		if (scripts_list.in_list()) {
			state.script->pending_func_states.remove(&scripts_list);
		}
		if (instances_list.in_list()) {
			state.instance->pending_func_states.remove(&instances_list);
		}
	}
}

// The scope record of one local name while the scope changes are replayed:
// the order it first came into scope and the slots it holds, innermost last.
struct _QVFKC {
	int order = 0;
	List<int> pos;
};

struct _QVFKCS {
	int order = 0;
	StringName id;
	int pos = 0;
	bool operator<(const _QVFKCS &p_r) const { return order < p_r.order; }
};

void QVScriptFunction::debug_get_stack_member_state(int p_line, List<Pair<StringName, int>> *r_stackvars) const {
	int oc = 0;
	Map<StringName, _QVFKC> sdmap;
	for (const List<StackDebugEntry>::Element *E = stack_debug.front(); E; E = E->next()) {
		const StackDebugEntry &sd = E->get();
		if (sd.line > p_line) {
			break;
		}
		if (sd.added) {
			if (!sdmap.has(sd.identifier)) {
				_QVFKC d;
				// A name is numbered when it has no live slot, so a shadowing local keeps the
				// outer one's place in the order.
				d.order = oc++;
				d.pos.push_back(sd.pos);
				sdmap[sd.identifier] = d;
			} else {
				sdmap[sd.identifier].pos.push_back(sd.pos);
			}
		} else {
			ERR_CONTINUE(!sdmap.has(sd.identifier));
			_QVFKC &d = sdmap[sd.identifier];
			d.pos.erase(d.pos.back());
			// A name with no slot left must go, as the loop below reads pos.back() without a
			// check.
			if (d.pos.empty()) {
				sdmap.erase(sd.identifier);
			}
		}
	}
	List<_QVFKCS> stackpositions;
	for (Map<StringName, _QVFKC>::Element *E = sdmap.front(); E; E = E->next()) {
		_QVFKCS spp;
		spp.id = E->key();
		spp.order = E->value().order;
		spp.pos = E->value().pos.back()->get();
		stackpositions.push_back(spp);
	}
	stackpositions.sort();
	for (List<_QVFKCS>::Element *E = stackpositions.front(); E; E = E->next()) {
		r_stackvars->push_back(Pair<StringName, int>(E->get().id, E->get().pos));
	}
}
