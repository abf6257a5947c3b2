#ifndef QV_UNDO_REDO_H
#define QV_UNDO_REDO_H

// UndoRedo: a linear history of named actions, each a list of operations
// that perform it ("do") and a list that revert it ("undo"): method calls,
// property sets and references to objects the history keeps or frees.
// Targets are kept by instance id; operations on freed objects are skipped.
// Consecutive actions of one name opened within 800 ms may merge.
//
// Merged undo operations run newest group first, so a run of merged edits
// undoes back to the state before the first one. Reference operations on
// reference-counted objects only drop the history's hold: such objects die
// with their last holder, never under one.

#include "core/object/class_db.h"
#include "core/object/resource.h"

// One recorded operation of an action.
struct UndoRedoOperation {
	enum Type {
		TYPE_METHOD,
		TYPE_PROPERTY,
		TYPE_REFERENCE
	};
	Type type = TYPE_METHOD;
	Ref<Resource> resource; // keeps a Resource target alive
	ObjectID object = 0;
	String name; // method or property; empty for a reference
	Variant args[5]; // call arguments, or the value in args[0]
};

// One action: its name, its operations and the time it was opened or last merged.
struct UndoRedoAction {
	String name;
	List<UndoRedoOperation> do_ops;
	List<UndoRedoOperation> undo_ops;
	uint64_t last_tick = 0; // creation or last merge
};

template <>
struct is_relocatable<UndoRedoAction> : std::true_type {}; // a name, two lists and a number

class UndoRedo : public Object {
	QVCLASS(UndoRedo, Object);

public:
	enum MergeMode : int {
		MERGE_DISABLE,
		MERGE_ENDS,
		MERGE_ALL
	};

	typedef void (*CommitNotifyCallback)(void *p_ud, const String &p_name);
	typedef void (*MethodNotifyCallback)(void *p_ud, Object *p_base, const StringName &p_name, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5);
	typedef void (*PropertyNotifyCallback)(void *p_ud, Object *p_base, const StringName &p_property, const Variant &p_value);

	// The millisecond clock the merge window reads (replaceable for tests).
	static uint32_t (*get_ticks_msec_func)();

	enum {
		MERGE_WINDOW_MSEC = 800,
		MAX_ARGS = 5,
	};

	typedef UndoRedoOperation Operation;
	typedef UndoRedoAction Action;


private:
	Vector<Action> actions;
	int current_action = -1; // the last performed action; -1 when all is undone
	int action_level = 0; // depth of open actions
	MergeMode merge_mode = MERGE_DISABLE;
	bool merging = false;
	uint64_t version = 1;
	List<Operation>::Element *merge_undo_last = nullptr; // where the open merge's next undo operation goes; null: in front

	void _pop_history_tail();
	void _process_operation_list(List<Operation>::Element *E);
	// Frees the target of a reference operation (reference-counted ones only lose the hold).
	static void _free_reference_target(const Operation &p_op);
	void _add_undo(const Operation &p_op);
	Variant _add_method_vararg(bool p_do, const Variant **p_args, int p_argcount, Variant::CallError &r_error);

	CommitNotifyCallback callback = nullptr;
	void *callback_ud = nullptr;
	void *method_callbck_ud = nullptr;
	void *prop_callback_ud = nullptr;
	MethodNotifyCallback method_callback = nullptr;
	PropertyNotifyCallback property_callback = nullptr;
	int committing = 0;

protected:
	static void _bind_methods();

public:
	// Opens an action (nested opens fold into the outer one).
	void create_action(const String &p_name = "", MergeMode p_mode = MERGE_DISABLE);

	void add_do_method(Object *p_object, const String &p_method, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant());
	void add_undo_method(Object *p_object, const String &p_method, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant());
	void add_do_property(Object *p_object, const String &p_property, const Variant &p_value);
	void add_undo_property(Object *p_object, const String &p_property, const Variant &p_value);
	void add_do_reference(Object *p_object);
	void add_undo_reference(Object *p_object);

	// Closes an action; the outermost commit performs it.
	void commit_action();
	bool is_commiting_action() const { return committing > 0; }

	bool redo();
	bool undo();
	String get_current_action_name() const;
	void clear_history(bool p_increase_version = true);

	bool has_undo() { return current_action >= 0; }
	bool has_redo() { return (current_action + 1) < actions.size(); }
	uint64_t get_version() { return version; }

	void set_commit_notify_callback(CommitNotifyCallback p_callback, void *p_ud);
	void set_method_notify_callback(MethodNotifyCallback p_method_callback, void *p_ud);
	void set_property_notify_callback(PropertyNotifyCallback p_property_callback, void *p_ud);

	// The script-facing variadic forms: object, method name, then call arguments.
	Variant _add_do_method(const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	Variant _add_undo_method(const Variant **p_args, int p_argcount, Variant::CallError &r_error);

	UndoRedo() {}
	~UndoRedo();
};

#endif // QV_UNDO_REDO_H
