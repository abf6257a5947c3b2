/*
 * Records edits as named actions, each with a list of do operations and a list of undo operations,
 * and replays those lists to move through history. create_action opens an action at index
 * current_action + 1, the add methods fill its lists, and commit_action runs the do list through
 * redo, so an edit takes effect at commit and not when recorded. current_action is the last
 * applied action, below 0 when there is none; entries after it can be redone until a new action
 * discards them. redo, undo and clear_history refuse to run while an action is open.
 */
#include "core/object/undo_redo.h"

#include "core/base/os_core.h"

static uint32_t _os_ticks_msec() {
	return OSCore::get_singleton()->get_ticks_msec();
}

// Shared by all UndoRedo instances. create_action reads its clock through this pointer, so
// pointing it elsewhere changes how merging measures time.
uint32_t (*UndoRedo::get_ticks_msec_func)() = &_os_ticks_msec;

// Deletes the target of a discarded reference operation. The lookup by instance ID turns an object
// that is already gone into a no-op, and reference-counted objects are left to their holders, who
// would otherwise keep a dangling pointer.
void UndoRedo::_free_reference_target(const Operation &p_op) {
	Object *obj = ObjectDB::get_instance(p_op.object);
	if (!obj) {
		return;
	}
	if (Object::cast_to<Reference>(obj)) {
		return; // dies with its last holder (this operation's hold goes with the operation)
	}
	memdelete(obj);
}

// The outermost call decides name and merge mode. A nested call just raises action_level, its own
// name and mode ignored, and its operations join the open action; it still needs its own
// commit_action.
void UndoRedo::create_action(const String &p_name, MergeMode p_mode) {
	uint32_t ticks = get_ticks_msec_func();

	if (action_level == 0) {
		// Undone actions go first, so the last entry is the one applied most recently: the right
		// candidate for a merge, and the reason a pushed action lands exactly at current_action +
		// 1.
		_pop_history_tail();

		// The window is measured in 32-bit wrapping milliseconds, so a clock
		// that passes 2^32 ms still compares correctly.
		if (p_mode != MERGE_DISABLE && actions.size() && actions[actions.size() - 1].name == p_name && uint32_t(ticks - uint32_t(actions[actions.size() - 1].last_tick)) < MERGE_WINDOW_MSEC) {
			// Steps back so the last action is the open one again. With three actions,
			// current_action goes from 2 to 1, recording writes to index 2, and the redo in
			// commit_action returns it to 2.
			current_action = actions.size() - 2;
			Action &last = actions.write[current_action + 1];

			if (p_mode == MERGE_ENDS) {
				// Its do operations are replaced by the newest action's.
				while (last.do_ops.size()) {
					if (last.do_ops.front()->get().type == Operation::TYPE_REFERENCE) {
						_free_reference_target(last.do_ops.front()->get());
					}
					last.do_ops.erase(last.do_ops.front());
				}
			}
			// Restarts the window, so a run of edits stays one action while each follows the
			// previous one soon enough. Across the wrap, a last_tick of 4294967200 and ticks of
			// 100 give a difference of 196.
			last.last_tick = ticks;
			merge_mode = p_mode;
			merging = true;
			merge_undo_last = nullptr;
		} else {
			Action new_action;
			new_action.name = p_name;
			new_action.last_tick = ticks;
			actions.push_back(new_action);
			// Clears a mode left by an earlier merge; a stale MERGE_ENDS would make the add_undo
			// methods drop this action's operations.
			merge_mode = MERGE_DISABLE;
		}
	}

	action_level++;
}

// Example under MERGE_ALL: a value goes from 1 to 2, then from 2 to 3. The list holds "set 1", the
// merged "set 2" goes in front, and undo ends at 1. Two operations A and B of one merge land as A,
// B, then the older ones, because merge_undo_last advances with each insertion.
void UndoRedo::_add_undo(const Operation &p_op) {
	List<Operation> &undo_ops = actions.write[current_action + 1].undo_ops;
	if (!merging) {
		undo_ops.push_back(p_op);
		return;
	}
	// A merged action's undo operations run before the older ones, in their
	// own recording order: the newest change is reverted first. Appended at
	// the end, they would run last, and a run of merged edits of one value
	// would undo to the state between its first two edits, not before them.
	merge_undo_last = merge_undo_last ? undo_ops.insert_after(merge_undo_last, p_op) : undo_ops.push_front(p_op);
}

// An operation on p_object (held when it is a Resource) of p_type.
static UndoRedoOperation _make_operation(Object *p_object, UndoRedoOperation::Type p_type, const String &p_name) {
	UndoRedoOperation op;
	op.object = p_object->get_instance_id();
	// The cast yields null for anything but a Resource, which leaves the Ref empty and the object
	// tracked by ID alone.
	op.resource = Ref<Resource>(Object::cast_to<Resource>(p_object));
	op.type = p_type;
	op.name = p_name;
	return op;
}

static UndoRedoOperation _make_method(Object *p_object, const String &p_method, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5) {
	UndoRedoOperation op = _make_operation(p_object, UndoRedoOperation::TYPE_METHOD, p_method);
	const Variant *argptr[5] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5 };
	for (int i = 0; i < 5; i++) {
		op.args[i] = *argptr[i];
	}
	return op;
}

// Stores the call without making it. Arguments are kept as Variant copies, and an Array or
// Dictionary copied that way shares its contents, so changing one later also changes what is
// replayed.
void UndoRedo::add_do_method(Object *p_object, const String &p_method, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5) {
	ERR_FAIL_COND(p_object == NULL);
	ERR_FAIL_COND(action_level <= 0);
	ERR_FAIL_COND((current_action + 1) >= actions.size());
	actions.write[current_action + 1].do_ops.push_back(_make_method(p_object, p_method, p_arg1, p_arg2, p_arg3, p_arg4, p_arg5));
}

// Outside a merge, undo operations run in the order they were recorded, not reversed, so callers
// must record them in the order the reversal needs.
void UndoRedo::add_undo_method(Object *p_object, const String &p_method, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5) {
	ERR_FAIL_COND(p_object == NULL);
	ERR_FAIL_COND(action_level <= 0);
	ERR_FAIL_COND((current_action + 1) >= actions.size());
	// Undo operations recorded while merging the ends are not kept.
	if (merge_mode == MERGE_ENDS) {
		return;
	}
	_add_undo(_make_method(p_object, p_method, p_arg1, p_arg2, p_arg3, p_arg4, p_arg5));
}

void UndoRedo::add_do_property(Object *p_object, const String &p_property, const Variant &p_value) {
	ERR_FAIL_COND(p_object == NULL);
	ERR_FAIL_COND(action_level <= 0);
	ERR_FAIL_COND((current_action + 1) >= actions.size());
	Operation do_op = _make_operation(p_object, Operation::TYPE_PROPERTY, p_property);
	do_op.args[0] = p_value;
	actions.write[current_action + 1].do_ops.push_back(do_op);
}

void UndoRedo::add_undo_property(Object *p_object, const String &p_property, const Variant &p_value) {
	ERR_FAIL_COND(p_object == NULL);
	ERR_FAIL_COND(action_level <= 0);
	ERR_FAIL_COND((current_action + 1) >= actions.size());
	// Keeps the first edit's undo operations. For a value going 1, 2, 3, the merged action does
	// "set 3" and undoes with "set 1".
	if (merge_mode == MERGE_ENDS) {
		return;
	}
	Operation undo_op = _make_operation(p_object, Operation::TYPE_PROPERTY, p_property);
	undo_op.args[0] = p_value;
	_add_undo(undo_op);
}

// Marks an object that exists because of the do operations. Its target is freed when the action is
// discarded while undone, or when a MERGE_ENDS merge replaces the do list.
void UndoRedo::add_do_reference(Object *p_object) {
	ERR_FAIL_COND(p_object == NULL);
	ERR_FAIL_COND(action_level <= 0);
	ERR_FAIL_COND((current_action + 1) >= actions.size());
	actions.write[current_action + 1].do_ops.push_back(_make_operation(p_object, Operation::TYPE_REFERENCE, String()));
}

// Marks an object the do operations take out of use but undo needs back. clear_history frees it
// with its applied action.
void UndoRedo::add_undo_reference(Object *p_object) {
	ERR_FAIL_COND(p_object == NULL);
	ERR_FAIL_COND(action_level <= 0);
	ERR_FAIL_COND((current_action + 1) >= actions.size());
	if (merge_mode == MERGE_ENDS) {
		return;
	}
	_add_undo(_make_operation(p_object, Operation::TYPE_REFERENCE, String()));
}

// Drops the actions that could still be redone. With five actions and current_action at 2, indices
// 3 and 4 go and the size becomes 3. Undo references in them are not freed, since undoing those
// actions put their objects back in use.
void UndoRedo::_pop_history_tail() {
	if (((actions.size() - 1) - current_action) <= 0) {
		return;
	}
	for (int i = current_action + 1; i < actions.size(); i++) {
		for (List<Operation>::Element *E = actions.write[i].do_ops.front(); E; E = E->next()) {
			if (E->get().type == Operation::TYPE_REFERENCE) {
				_free_reference_target(E->get());
			}
		}
	}
	actions.resize(current_action + 1);
}

void UndoRedo::commit_action() {
	ERR_FAIL_COND(action_level <= 0);
	// Must drop to 0 before redo is called, because redo fails while an action is open.
	action_level--;
	if (action_level > 0) {
		return; // only the outermost commit performs
	}

	if (merging) {
		// Offsets the increment in redo, so a merge leaves the version as it was, for example 4 to
		// 3 and back to 4. version_changed is still emitted.
		version--;
		merging = false;
	}
	merge_undo_last = nullptr;

	committing++;
	redo(); // perform action
	committing--;
	if (callback && actions.size() > 0) {
		callback(callback_ud, actions[actions.size() - 1].name);
	}
}

// Plays one list from front to back. A failed method call is printed and the rest still runs, so
// an action can be applied in part; the notify callback is called even then.
void UndoRedo::_process_operation_list(List<Operation>::Element *E) {
	for (; E; E = E->next()) {
		Operation &op = E->get();
		Object *obj = ObjectDB::get_instance(op.object);
		if (!obj) {
			continue; // freed since it was recorded
		}

		switch (op.type) {
			case Operation::TYPE_METHOD: {
				const Variant *argptrs[MAX_ARGS];
				for (int i = 0; i < MAX_ARGS; i++) {
					argptrs[i] = &op.args[i];
				}
				int argc = count_leading_values(argptrs, MAX_ARGS);

				Variant::CallError ce;
				StringName method = op.name;
				obj->call(method, argptrs, argc, ce);
				if (ce.error != Variant::CallError::CALL_OK) {
					ERR_PRINT("Error calling method from signal '" + String(op.name) + "': " + Variant::get_call_error_text(obj, method, argptrs, argc, ce));
				}
				if (method_callback) {
					method_callback(method_callbck_ud, obj, method, op.args[0], op.args[1], op.args[2], op.args[3], op.args[4]);
				}
			} break;
			case Operation::TYPE_PROPERTY: {
				obj->set(op.name, op.args[0]);
				if (property_callback) {
					property_callback(prop_callback_ud, obj, op.name, op.args[0]);
				}
			} break;
			// Nothing to replay: these entries matter when their action is discarded.
			case Operation::TYPE_REFERENCE: {
			} break;
		}
	}
}

bool UndoRedo::redo() {
	ERR_FAIL_COND_V(action_level > 0, false);
	if ((current_action + 1) >= actions.size()) {
		return false; // nothing to redo
	}
	// Advanced before the operations run, while undo steps back after them, so in both directions
	// get_current_action_name called from an operation names the action being played.
	current_action++;
	_process_operation_list(actions.write[current_action].do_ops.front());
	version++;
	emit_signal("version_changed");
	return true;
}

bool UndoRedo::undo() {
	ERR_FAIL_COND_V(action_level > 0, false);
	if (current_action < 0) {
		return false; // nothing to undo
	}
	_process_operation_list(actions.write[current_action].undo_ops.front());
	current_action--;
	version--;
	emit_signal("version_changed");
	return true;
}

// With p_increase_version false, the history is emptied without touching the version or emitting
// the signal.
void UndoRedo::clear_history(bool p_increase_version) {
	ERR_FAIL_COND(action_level > 0);
	_pop_history_tail();

	while (actions.size()) {
		// Discard everything after the first action, then its own undo references.
		_pop_history_tail();
		for (List<Operation>::Element *E = actions.write[0].undo_ops.front(); E; E = E->next()) {
			if (E->get().type == Operation::TYPE_REFERENCE) {
				_free_reference_target(E->get());
			}
		}
		actions.remove(0);
		// Shrinks together with the array, so current_action stays the last index and ends at -1
		// once the history is empty.
		if (current_action >= 0) {
			current_action--;
		}
	}

	if (p_increase_version) {
		version++;
		emit_signal("version_changed");
	}
}

String UndoRedo::get_current_action_name() const {
	ERR_FAIL_COND_V(action_level > 0, "");
	if (current_action < 0) {
		return "";
	}
	return actions[current_action].name;
}

// Called after each outermost commit, but not for a direct redo or undo. A null callback turns it
// off, and p_ud is handed back as the first argument.
void UndoRedo::set_commit_notify_callback(CommitNotifyCallback p_callback, void *p_ud) {
	callback = p_callback;
	callback_ud = p_ud;
}

// Unlike the commit callback, this one and the property callback also fire while undo or redo
// replays operations.
void UndoRedo::set_method_notify_callback(MethodNotifyCallback p_method_callback, void *p_ud) {
	method_callback = p_method_callback;
	method_callbck_ud = p_ud;
}

void UndoRedo::set_property_notify_callback(PropertyNotifyCallback p_property_callback, void *p_ud) {
	property_callback = p_property_callback;
	prop_callback_ud = p_ud;
}

// Checks the leading object and method name of the script-facing forms.
static bool _check_method_args(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	if (p_argcount < 2) {
		r_error.error = Variant::CallError::CALL_TOO_FEW_ARGUMENTS;
		r_error.arg_index = 0;
		return false;
	}
	// r_error names the offending argument and the type wanted: an integer in first place reports
	// index 0 and OBJECT.
	if (p_args[0]->get_type() != Variant::OBJECT) {
		r_error.error = Variant::CallError::CALL_ARGUMENT_NOT_CONVERTIBLE;
		r_error.arg_index = 0;
		r_error.expected_type = Variant::OBJECT;
		return false;
	}
	if (p_args[1]->get_type() != Variant::STRING) {
		r_error.error = Variant::CallError::CALL_ARGUMENT_NOT_CONVERTIBLE;
		r_error.arg_index = 1;
		r_error.expected_type = Variant::STRING;
		return false;
	}
	r_error.error = Variant::CallError::CALL_OK;
	return true;
}

Variant UndoRedo::_add_method_vararg(bool p_do, const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	if (!_check_method_args(p_args, p_argcount, r_error)) {
		return Variant();
	}
	Variant v[MAX_ARGS];
	// With p_argcount 4, v[0] and v[1] are filled and the others stay nil. All of v[0] to v[4] are
	// passed on, so MAX_ARGS must not fall below 5.
	for (int i = 0; i < MAX_ARGS && i + 2 < p_argcount; i++) {
		v[i] = *p_args[i + 2]; // further arguments are ignored
	}
	if (p_do) {
		add_do_method(*p_args[0], *p_args[1], v[0], v[1], v[2], v[3], v[4]);
	} else {
		add_undo_method(*p_args[0], *p_args[1], v[0], v[1], v[2], v[3], v[4]);
	}
	return Variant();
}

Variant UndoRedo::_add_do_method(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	return _add_method_vararg(true, p_args, p_argcount, r_error);
}

Variant UndoRedo::_add_undo_method(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	return _add_method_vararg(false, p_args, p_argcount, r_error);
}

void UndoRedo::_bind_methods() {
	ClassDB::bind_method("create_action", &UndoRedo::create_action, MERGE_DISABLE);
	ClassDB::bind_method("commit_action", &UndoRedo::commit_action);
	ClassDB::bind_method("is_commiting_action", &UndoRedo::is_commiting_action);

	// Bound as vararg so scripts can pass a varying number of arguments; the two declared ones are
	// those _check_method_args insists on.
	ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "add_do_method", &UndoRedo::_add_do_method, MethodInfo("add_do_method", PropertyInfo(Variant::OBJECT, "object"), PropertyInfo(Variant::STRING, "method")));
	ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "add_undo_method", &UndoRedo::_add_undo_method, MethodInfo("add_undo_method", PropertyInfo(Variant::OBJECT, "object"), PropertyInfo(Variant::STRING, "method")));

	ClassDB::bind_method("add_do_property", &UndoRedo::add_do_property);
	ClassDB::bind_method("add_undo_property", &UndoRedo::add_undo_property);
	ClassDB::bind_method("add_do_reference", &UndoRedo::add_do_reference);
	ClassDB::bind_method("add_undo_reference", &UndoRedo::add_undo_reference);
	ClassDB::bind_method("clear_history", &UndoRedo::clear_history, true);
	ClassDB::bind_method("get_current_action_name", &UndoRedo::get_current_action_name);
	ClassDB::bind_method("has_undo", &UndoRedo::has_undo);
	ClassDB::bind_method("has_redo", &UndoRedo::has_redo);
	ClassDB::bind_method("get_version", &UndoRedo::get_version);
	ClassDB::bind_method("redo", &UndoRedo::redo);
	ClassDB::bind_method("undo", &UndoRedo::undo);

	ADD_SIGNAL(MethodInfo("version_changed"));

	BIND_CONSTANT(MERGE_DISABLE);
	BIND_CONSTANT(MERGE_ENDS);
	BIND_CONSTANT(MERGE_ALL);
}

// Objects kept alive just for the history have no other owner to delete them, so they are released
// here.
UndoRedo::~UndoRedo() {
	clear_history();
}
