#ifndef QVSCRIPT_FUNCTION_H
#define QVSCRIPT_FUNCTION_H

// QVScriptFunction: one compiled script function (its bytecode and the tables
// the bytecode indexes) and the interpreter that runs it; QVScriptDataType,
// the run-time form of a declared type; QVScriptFunctionState, a call
// suspended by a yield.
//
// Contract:
// - The compiler fills a function once and then calls _finalize(); from then
//   on the record is read only (the interpreter reads the tables through the
//   cached pointer/count pairs), except for the per-call-site caches, which
//   are checked against the language's reload generation before use and
//   are read whole or not at all by threads that run the function at once
//   (see QVScriptCallCache).
// - The interpreter trusts the compiler's code (positions, opcodes, operand
//   counts). Script text is outside input, so what the code does at run time
//   is bounded: a script call past the memory frames may take (the end of
//   the native stack, or of the thread's slot stack) is refused with a
//   report and a null result, frames above FRAME_HEAP_LIMIT bytes live on the
//   heap (the frames of calls the dispatch loop runs itself always do, on the
//   thread's slot stack), and a failed operation is not reported and leaves
//   its destination as the operation left it.
// - A function runs on its caller's thread; the language's lock guards only
//   the lists of suspended calls.

#include "core/base/relocatable.h"
#include "core/object/reference.h"
#include "core/object/script_language.h"
#include "core/templates/list.h"
#include "core/templates/pair.h"
#include "core/templates/self_list.h"
#include "core/templates/vector.h"
#include "core/variant/variant.h"
#include "modules/qvscript/qvscript_call_cache.h"

class QVScript;
class QVScriptInstance;
class QVScriptFunctionState;

// The run-time form of a declared type.
struct QVScriptDataType {
	enum Kind {
		UNINITIALIZED,
		BUILTIN,
		NATIVE,
		SCRIPT,
		QVSCRIPT,
	};
	bool has_type = false; // false: every value is accepted
	Kind kind = UNINITIALIZED;
	Variant::Type builtin_type = Variant::NIL; // BUILTIN: the value type
	StringName native_type; // NATIVE: the class; SCRIPT/QVSCRIPT: the instance base type
	Script *script_type = nullptr; // SCRIPT/QVSCRIPT: compared by is_type; not counted
	Ref<Script> script_type_ref; // holds script_type, empty for the script being compiled

	// Whether p_variant may be stored where this type is declared.
	bool is_type(const Variant &p_variant, bool p_allow_implicit_conversion = false) const;
};

class QVScriptFunction {
public:
	// An instruction is its opcode's word, then its operands, a word each:
	// an address (see Address) for a value (a, b, base, src, dst, ...), a
	// code position for a jump's target, an index into the global names
	// (and the call sites' caches) for a name, a Variant::Type for a type, a
	// Variant::Operator for an op, and a count followed by that many
	// addresses. Each opcode's comment gives its operands in order, then
	// the instruction's length in words.
	enum Opcode {
		OPCODE_EVALUATE, // op a b dst, 5 words: dst = a op b, any operator
		// a class dst, 4 words: dst = whether a is an object whose QVScript,
		// engine class or other script is class or derives from it.
		OPCODE_IS_CLASS,
		OPCODE_IS_VARIANT_TYPE, // a type dst, 4 words: dst = whether a's type is type
		OPCODE_SET_INDEXED, // base index value, 4 words: base[index] = value
		OPCODE_GET_INDEXED, // base index dst, 4 words: dst = base[index]
		OPCODE_SET_NAMED, // base name value, 4 words: base.name = value
		OPCODE_GET_NAMED, // base name dst, 4 words: dst = base.name
		// name value and name dst, 3 words each: the property name of the
		// engine object the function runs on, set and read.
		OPCODE_SET_OWNER_PROPERTY,
		OPCODE_GET_OWNER_PROPERTY,
		OPCODE_ASSIGN, // dst src, 3 words: dst = src
		OPCODE_ASSIGN_TRUE, // dst, 2 words: dst = true. Opcode 10.
		OPCODE_ASSIGN_FALSE, // dst, 2 words: dst = false
		// type dst src, 4 words: dst = src, converted to type when it has
		// another (a variable of a declared built-in type).
		OPCODE_ASSIGN_CONVERT_BUILTIN,
		// class dst src and script dst src, 4 words each: dst = src, a
		// variable of that declared type.
		OPCODE_ASSIGN_NATIVE_TYPED,
		OPCODE_ASSIGN_SCRIPT_TYPED,
		OPCODE_CAST_BUILTIN, // type src dst, 4 words: dst = src as type
		// class src dst and script src dst, 4 words each: dst = src as that
		// type, Nil for an object that is not one.
		OPCODE_CAST_NATIVE,
		OPCODE_CAST_SCRIPT,
		OPCODE_CONSTRUCT_BUILTIN, // type argc args... dst, 4 + argc words: dst = type(args)
		OPCODE_MAKE_ARRAY, // n values... dst, 3 + n words: dst = [values]
		OPCODE_MAKE_DICTIONARY, // n (key value)... dst, 3 + 2n words: dst = {key: value, ...}. Opcode 20.
		// argc base name args... dst, 5 + argc words: base.name(args); the
		// RESULT form stores the result in dst, the other leaves dst alone.
		OPCODE_CALL_METHOD,
		OPCODE_CALL_METHOD_RESULT,
		// function argc args... dst, 4 + argc words: dst = function(args),
		// function a QVScriptFunctions::Function.
		OPCODE_CALL_BUILTIN_FUNCTION,
		OPCODE_RESERVED, // 1 word: runs as OPCODE_END
		// name argc args... dst, 4 + argc words: dst = the function name of
		// the first base script that has one, else of the engine class
		// beneath, called on self.
		OPCODE_CALL_BASE_METHOD,
		// 1 word, and object signal, 3 words: the call ends, returning its
		// state (a QVScriptFunctionState), to go on at the next instruction
		// when resumed; the SIGNAL form connects the resume to object's
		// signal.
		OPCODE_YIELD,
		OPCODE_YIELD_SIGNAL,
		OPCODE_RESUME_VALUE, // dst, 2 words: dst = the value the call was resumed with
		OPCODE_JUMP, // target, 2 words
		OPCODE_JUMP_IF_TRUE, // a target, 3 words: jumps when a is true. Opcode 30.
		OPCODE_JUMP_IF_FALSE, // a target, 3 words: jumps when a is false
		// 1 word: jumps past the default values of the arguments the call
		// gave (the default_arguments entry of the count it left out).
		OPCODE_JUMP_DEFAULT_ARGS,
		OPCODE_RETURN, // a, 2 words: the call ends, returning a
		// counter container target iterator, 5 words: a for loop's start
		// over container (the loop's own slot), the counter and the loop
		// variable (iterator) set for its first value; jumps to target, past
		// the loop, when there is none.
		OPCODE_ITER_BEGIN,
		// counter container target iterator, 5 words: the loop's next
		// value; jumps to target at the end.
		OPCODE_ITER_NEXT,
		// a message, 3 words, and 1 word: stepped over; assert and
		// breakpoint statements compile to no code.
		OPCODE_ASSERT,
		OPCODE_BREAKPOINT,
		OPCODE_LINE, // line, 2 words: the line an else block starts on, where a debugger steps and stops
		OPCODE_END, // 1 word: the call ends, returning Nil
		// The opcodes from here on are shortcuts the compiler takes for
		// speed only: each gives what the plain instructions it stands for
		// would (the fast-path program and the interpreter's tests check
		// that the two agree), and a script needs none of them to run.
		// counter container target iterator, 5 words: OPCODE_ITER_NEXT past
		// the end of a loop body with the jump reversed, back to target (the
		// body) while there is a next value and on past the loop at the
		// end, so a turn of the loop is one instruction beside the body.
		OPCODE_ITER_LOOP, // 40
		// a b dst, 4 words: dst = a op b for the binary operators scripts
		// use most, one opcode each, so the operator needs no dispatch of
		// its own and numbers take their path at once; every other operator
		// goes through OPCODE_EVALUATE.
		OPCODE_OPERATOR_ADD,
		OPCODE_OPERATOR_SUBTRACT,
		OPCODE_OPERATOR_MULTIPLY,
		OPCODE_OPERATOR_DIVIDE,
		OPCODE_OPERATOR_MODULE, // 45
		OPCODE_OPERATOR_EQUAL,
		OPCODE_OPERATOR_NOT_EQUAL,
		OPCODE_OPERATOR_LESS,
		OPCODE_OPERATOR_LESS_EQUAL,
		OPCODE_OPERATOR_GREATER, // 50
		OPCODE_OPERATOR_GREATER_EQUAL,
		// base index index2 dst, 5 words: dst = base[index][index2] in one
		// step, so the row is read in place and not copied into a
		// temporary.
		OPCODE_GET_INDEXED_INDEXED,
		// op a b temp target, 6 words: jumps to target unless a op b, a
		// comparison evaluated as OPCODE_EVALUATE would, into temp (a frame
		// slot): the test of an if or a while that compares.
		OPCODE_JUMP_UNLESS,
		// op a name x op2 y temp, 8 words: a.name op= x, or a.name op= x op2
		// y (op2 OP_MAX: none), with a a local and x, y locals or constants.
		// Reads, works out and stores back in one step, leaving the result
		// in temp (a frame slot) and x op2 y in the slot after it, as the
		// get, the operators and the set would; what it cannot do in place
		// it does as they would, one by one.
		OPCODE_OPERATOR_NAMED,
		// a k temp target, 5 words: OPCODE_JUMP_UNLESS against k, an int
		// constant that fits a code word, held in the instruction, one
		// opcode per comparison in the order of Variant's: the int path has
		// no operator to switch on and no second operand.
		OPCODE_JUMP_UNLESS_EQUAL_INT, // 55
		OPCODE_JUMP_UNLESS_NOT_EQUAL_INT,
		OPCODE_JUMP_UNLESS_LESS_INT,
		OPCODE_JUMP_UNLESS_LESS_EQUAL_INT,
		OPCODE_JUMP_UNLESS_GREATER_INT,
		OPCODE_JUMP_UNLESS_GREATER_EQUAL_INT, // 60
		// a k dst, 4 words: dst = a + k, a - k, a * k with k an int constant
		// that fits a code word, held in the instruction; the rest of the
		// operators' behaviour as their opcodes'.
		OPCODE_OPERATOR_ADD_INT,
		OPCODE_OPERATOR_SUBTRACT_INT,
		OPCODE_OPERATOR_MULTIPLY_INT,
		// As OPCODE_CALL_METHOD and OPCODE_CALL_METHOD_RESULT, base self: a
		// call to a function of self's own script, the usual shape of a
		// recursive call, is entered after a few checks of what the site's
		// cache already found; the rest go the general way.
		OPCODE_CALL_SELF, // 64
		OPCODE_CALL_SELF_RESULT,
		// a b temp, then local temp: a result stored into a local, written
		// as the operator's instruction (OPCODE_OPERATOR_ADD to
		// OPCODE_OPERATOR_GREATER_EQUAL, then the three int-value ones, in
		// that order) and OPCODE_ASSIGN after it, 7 words, with only the
		// operator's opcode word changed. Operands the number path takes,
		// on which the operator cannot fail, have the result written into
		// the temporary and the local at once; every other pair runs the
		// operator's own path and then the copy, as the two instructions
		// would, so a failure leaves in the local what the temporary held.
		// temp and local are frame slots.
		OPCODE_STORE_ADD, // 66
		OPCODE_STORE_SUBTRACT,
		OPCODE_STORE_MULTIPLY,
		OPCODE_STORE_DIVIDE,
		OPCODE_STORE_MODULE, // 70
		OPCODE_STORE_EQUAL,
		OPCODE_STORE_NOT_EQUAL,
		OPCODE_STORE_LESS,
		OPCODE_STORE_LESS_EQUAL,
		OPCODE_STORE_GREATER, // 75
		OPCODE_STORE_GREATER_EQUAL,
		OPCODE_STORE_ADD_INT,
		OPCODE_STORE_SUBTRACT_INT,
		OPCODE_STORE_MULTIPLY_INT,
		OPCODE_MAX
	};

	// The operator opcode of a Variant operator, or OPCODE_EVALUATE (which
	// takes the operator as an operand) for the rest.
	static Opcode operator_opcode(Variant::Operator p_op);
	// The compare-and-jump opcode of a comparison (OP_EQUAL to
	// OP_GREATER_EQUAL) against an int in the code.
	static Opcode jump_unless_int_opcode(Variant::Operator p_op) {
		return Opcode(OPCODE_JUMP_UNLESS_EQUAL_INT + (p_op - Variant::OP_EQUAL));
	}
	// The opcode of a op k with k an int in the code, or OPCODE_MAX when the
	// operator has none.
	static Opcode int_value_opcode(Variant::Operator p_op);
	// The OPCODE_STORE_ form of an operator opcode of 4 words, or
	// OPCODE_MAX when it has none.
	static Opcode store_opcode(int p_opcode) {
		if (p_opcode >= OPCODE_OPERATOR_ADD && p_opcode <= OPCODE_OPERATOR_GREATER_EQUAL) {
			return Opcode(OPCODE_STORE_ADD + (p_opcode - OPCODE_OPERATOR_ADD));
		}
		if (p_opcode >= OPCODE_OPERATOR_ADD_INT && p_opcode <= OPCODE_OPERATOR_MULTIPLY_INT) {
			return Opcode(OPCODE_STORE_ADD_INT + (p_opcode - OPCODE_OPERATOR_ADD_INT));
		}
		return OPCODE_MAX;
	}

	// An operand address: the kind in the top 8 bits, an index below.
	enum Address {
		ADDR_BITS = 24,
		ADDR_MASK = (1 << ADDR_BITS) - 1,
		ADDR_TYPE_MASK = ~ADDR_MASK,
		ADDR_TYPE_SELF = 0,
		ADDR_TYPE_CLASS = 1,
		ADDR_TYPE_MEMBER = 2,
		ADDR_TYPE_CLASS_CONSTANT = 3,
		ADDR_TYPE_LOCAL_CONSTANT = 4,
		// Both are slots of the frame and read alike. 5 is a temporary's, and
		// a local's where a store gives it its first value (a declaration, a
		// match's value): a refused call gives such a store Nil to copy.
		ADDR_TYPE_STACK = 5,
		ADDR_TYPE_STACK_VARIABLE = 6,
		ADDR_TYPE_GLOBAL = 7,
		ADDR_TYPE_NAMED_GLOBAL = 8,
		ADDR_TYPE_NIL = 9,
	};

	// Frames larger than this many bytes are taken from the heap, so a
	// script with a huge function cannot exhaust the native stack.
	enum {
		FRAME_HEAP_LIMIT = 64 * 1024,
		FRAME_ALIGN = 16, // of the blocks of the slot stack
	};
	static constexpr size_t _frame_aligned(size_t p_bytes) { return (p_bytes + FRAME_ALIGN - 1) & ~size_t(FRAME_ALIGN - 1); }

	// A scope change of a named local, recorded only when a debugger is on.
	struct StackDebugEntry {
		int line = 0;
		int pos = 0;
		bool added = false;
		StringName identifier;
	};

	// A call suspended by a yield.
	struct CallState {
		QVScript *script = nullptr; // the function's own script; not counted
		QVScriptInstance *instance = nullptr; // or null; not counted
		Vector<uint8_t> stack; // stack_size values built in place, then the pointer slots
		int stack_size = 0; // values alive in stack; 0 once cleared
		Variant self;
		uint32_t alloca_size = 0;
		int ip = 0; // where to continue (just after the yield)
		int line = 0;
		int defarg = 0;
		Variant result; // the value given to resume
	};

	// A built-in method's call adapter (the method tables' own signature).
	typedef QVScriptCallCache::BuiltinThunk BuiltinThunk;
	// What the call sites of one global name remember; shared by every
	// thread that runs the function.
	typedef QVScriptCallCache CallCache;

private:
	friend class QVScriptCompiler;
	friend class QVScriptFunctionState;

	StringName source;
	Variant nil_value; // always Nil (ADDR_TYPE_NIL)
	const Variant *constant_ptr = nullptr;
	int constant_count = 0;
	const StringName *global_name_ptr = nullptr;
	int global_name_count = 0;
	const int *default_arg_ptr = nullptr;
	int default_arg_count = 0;
	const int *code_ptr = nullptr;
	int code_size = 0;
	int argument_count = 0;
	int stack_size = 0;
	int call_size = 0;
	int initial_line = 0;
	bool _static = false;
	// The implicit initializer of a class whose base is a script: its code
	// starts with the base's "_init" call, BASE_INIT_CALL_WORDS long (set by
	// the compiler).
	bool calls_base_init_first = false;
	enum { BASE_INIT_CALL_WORDS = 4 }; // the opcode, the name, no argument, the result
	bool typed_arguments = false; // some argument has a declared type (set by _finalize)
	// The argument count a call that gives every argument may enter with
	// no check of its own (code present, no argument with a declared
	// type); -1 when every call is checked (set by _finalize). Kept here,
	// not in a call site's cache, so a site read while another thread
	// refills it still checks the function it calls.
	int plain_argc = -1;
	// What a call the dispatch loop pushes takes of the slot stack: the
	// frame record, then frame_bytes(), each rounded to FRAME_ALIGN (set by
	// _finalize).
	size_t pushed_frame_bytes = 0;
	int rpc_mode = 0;
	QVScript *script = nullptr; // not counted

	StringName name;
	Vector<Variant> constants;
	Vector<StringName> global_names;
	Vector<int> default_arguments; // entry k: start when the last k arguments are missing
	Vector<int> code;
	Vector<QVScriptDataType> argument_types;
	QVScriptDataType return_type;
	List<StackDebugEntry> stack_debug;
	// One entry per global name, indexed by the name's word of a method call
	// or named get or set (see the compiler); refilled by any thread that
	// runs the function, read as QVScriptCallCache allows.
	mutable Vector<CallCache> call_caches;
	CallCache *call_cache_ptr = nullptr;

	// The operands the dispatch loop does not decode inline (everything but
	// locals and local constants). self is made on first use when the
	// caller did not make it (r_self_made false).
	static void _make_self(QVScriptInstance *p_instance, Variant &r_self);
	struct Frame;
	// p_frame: the running frame (its instance, script and self); p_pc: the
	// instruction the operand belongs to.
	Variant *_get_variant_slow(int p_address, Frame *p_frame, const int *p_pc) const;
	// A member of an instance whose owner was freed while this frame ran
	// on it: Nil to read, and a write goes nowhere.
	Variant *_freed_member(int p_address, Frame *p_frame, const int *p_pc) const;
	// Where a running call keeps its values and where its code starts. The
	// call _call was asked for has its frame on the native stack, made
	// with Frame{} (every field zero or null, self Nil); a call from one
	// script function to another through a call site's cache gets one on
	// the thread's slot stack, run by the same dispatch loop, whose fields
	// the loop sets one by one (no initializers here: the call pays for
	// each store).
	struct Frame {
		Variant *stack; // stack_size slots, built; may be null when there are none
		Variant **call_args; // call_size argument pointers; may be null when there are none
		void *heap_frame; // the block, when it was too large for the native stack (_call's own only)
		QVScript *script; // the class members and class constants are read from
		int defarg; // trailing arguments left to their defaults
		int start; // code position of the first instruction (_call's own only: a pushed frame starts at 0)
		int line; // the source line being run; the loop's own copy is current while the frame runs (a pushed frame's is written as it calls out)
		QVScriptFunction *function; // the function running in this frame
		QVScriptInstance *instance; // or null (a static call)
		CallState *state; // the suspended call this frame continues, or null
		Variant self; // Nil until made (self_made)
		bool self_made;
		Frame *caller; // the frame a return goes back to; null for _call's own
		Frame *outer_root; // _call's own only: the thread's previous _call frame, or null
		const int *return_pc; // the caller's call instruction (caller set)
		const int *resume_pc; // the instruction after it (caller set)
		// The caller's slot the result is built in when it owns nothing: a
		// frame slot of a call that keeps its result; null (and for _call's
		// own) when the return goes the general way.
		Variant *result_slot;
		// The slot stack's chunk this frame's block lives in (caller set):
		// the block starts at the record, so the two give the stack's
		// position back.
		void *slot_chunk;
	};
	// The innermost _call frame of this thread; each links the one it runs
	// inside (outer_root). With the slot stack, whose blocks each start with
	// their frame's record, it reaches every frame the thread runs.
	static inline thread_local Frame *_innermost_root = nullptr;
	// The bytes of a new call's block: the slots, then the argument pointers.
	QV_FORCE_INLINE size_t frame_bytes() const { return sizeof(Variant) * stack_size + sizeof(Variant *) * call_size; }
	// Checks a new call's arguments and builds its frame in p_block (null:
	// the heap). False with r_err set, and nothing left to undo, when the
	// arguments do not fit.
	bool _enter_frame(uint8_t *p_block, QVScriptInstance *p_instance, const Variant **p_args, int p_argcount, bool p_self_held, Variant::CallError &r_err, Variant &r_self, bool &r_self_made, Frame &r_frame) const;
	// The slots of the arguments when some argument has a declared type:
	// each checked and converted. False with r_err set, and no slot left
	// built, when one does not fit.
	bool _enter_typed_arguments(Variant *p_stack, const Variant **p_args, int p_argcount, Variant::CallError &r_err) const;
	// The frame of a suspended call, from its saved state.
	void _resume_frame(CallState *p_state, Variant &r_self, bool &r_self_made, Frame &r_frame) const;
	// Operand p_addr of instruction p_pc, run in p_frame: its slots
	// (p_stack), p_fn's constants (p_constants) and the rest through p_fn.
	// The dispatch loop passes its own copies of the three, which a read
	// through the frame would load again.
	static Variant *_decode(int p_addr, Variant *p_stack, const Variant *p_constants, const QVScriptFunction *p_fn, Frame *p_frame, const int *p_pc);
	// Whether the budget or the slot stack refuses a call the dispatch loop
	// would push (the overflow reported); a budgeted call takes its step.
	static bool _refuses_push(bool p_budgeted, const QVScriptFunction *p_target);
	// The frame of a call from p_caller, at its call instruction p_pc, on
	// the thread's slot stack, linked to return there (p_result_slot: the
	// caller's slot the result is built in, or null). p_held: the caller
	// holds p_instance's owner, so self is made only when the callee reads
	// it.
	// The plain push builds the callee's first slots from the call's
	// operands, decoded with the loop's copies (p_stack, p_constants, p_fn):
	// the call gives every argument and none has a declared type. The
	// general one takes decoded arguments and checks them as a call from
	// outside would: null, r_err set and nothing left taken, when they do
	// not fit.
	static Frame *_push_plain_frame(QVScriptFunction *p_target, QVScriptInstance *p_instance, bool p_held, Variant *p_result_slot, Frame *p_caller, const int *p_pc, Variant *p_stack, const Variant *p_constants, const QVScriptFunction *p_fn);
	static Frame *_push_frame(QVScriptFunction *p_target, QVScriptInstance *p_instance, bool p_held, Variant *p_result_slot, Frame *p_caller, const int *p_pc, const Variant **p_args, Variant::CallError &r_err);
	static Frame *_take_frame(QVScriptFunction *p_target, QVScriptInstance *p_instance);
	static void _link_frame(Frame *p_callee, Variant *p_result_slot, Frame *p_caller, const int *p_pc);
	// The function p_name calls on p_instance, by the call site's cache.
	static QVScriptFunction *_cached_method(QVScriptInstance *p_instance, const StringName &p_name, CallCache &r_cache);
	// The end of a method call the dispatch loop did not run as a pushed
	// frame, from p_frame at its instruction p_pc: the instruction's
	// destination takes the result when it keeps one and the call did not
	// fail (p_err). A failed call answers the words of the store after it
	// that would copy that destination into a statement's target that
	// keeps its value, which the caller steps over as well, leaving both as
	// they were; with no such store (0) the destination is set to Nil.
	int _end_call(Frame *p_frame, const int *p_pc, const Variant &p_result, const Variant::CallError &p_err) const;
	// _end_call's failure path, for the destination p_result_word: the
	// length of the instruction after the call when it stores that value
	// (as its source, or the value it sets) anywhere but in another
	// temporary (a slot of kind ADDR_TYPE_STACK), else 0 after setting the
	// destination to Nil.
	int _end_refused_call(Frame *p_frame, const int *p_pc, int p_result_word) const;
	// The longer paths of single opcodes, out of the dispatch loop. None
	// reports a failure.
	// OPCODE_IS_CLASS: p_value is an object whose script or engine class is
	// p_class or derives from it.
	static bool _is_instance_of(const Variant &p_value, const Variant &p_class);
	// OPCODE_SET_OWNER_PROPERTY and OPCODE_GET_OWNER_PROPERTY, on the
	// engine object p_instance runs on.
	static void _set_owner_property(QVScriptInstance *p_instance, const StringName &p_name, const Variant &p_value);
	static void _get_owner_property(QVScriptInstance *p_instance, const StringName &p_name, Variant &r_dst);
	// OPCODE_ASSIGN_CONVERT_BUILTIN for a value of another type, and
	// OPCODE_CAST_BUILTIN: the strict conversion of the generic constructor.
	static void _construct_converted(Variant::Type p_type, const Variant &p_src, Variant &r_dst);
	// OPCODE_CONSTRUCT_BUILTIN through the generic constructor.
	static void _construct_generic(Variant::Type p_type, const Variant **p_args, int p_argc, Variant &r_dst);
	// OPCODE_CALL_BUILTIN_FUNCTION through the functions' table (p_func: a
	// QVScriptFunctions::Function).
	static void _call_builtin_generic(int p_func, const Variant **p_args, int p_argc, Variant &r_dst);
	// OPCODE_CALL_BASE_METHOD from p_frame at p_pc, its arguments decoded:
	// the first base script that has the function, else the engine class
	// beneath. false when the call failed: the calling function ends there.
	bool _call_base(Frame *p_frame, const int *p_pc, Variant &r_dst) const;
	// Runs p_first, an implicit initializer that calls its base's first, as
	// that call would: the implicit initializers below it (and the "_init"
	// that ends them) each run in turn from the farthest base, not nested,
	// so a chain thousands of scripts long builds every level. False when
	// p_first itself could not start (its call would have failed).
	static bool _run_initializer_chain(QVScriptFunction *p_first, QVScriptInstance *p_instance);
	// OPCODE_YIELD and OPCODE_YIELD_SIGNAL from p_frame at p_pc (p_line:
	// the loop's line): the call's state, saved to resume after the yield,
	// in r_state, which the call returns.
	void _yield(Frame *p_frame, const int *p_pc, int p_line, Variant &r_state);
	// OPCODE_LINE with a debugger on: counts the line against a step and
	// stops at a breakpoint.
	void _debug_line(ScriptDebugger *p_debugger, int p_line) const;
	// The interpreter, running p_function. p_self_held: the caller keeps the
	// instance alive for the whole call (its owner sits in one of the
	// caller's own slots), so self is not counted unless the code reads it.
	// Static, so the loop reaches every member through the running frame's
	// function: script-to-script calls switch functions without a native
	// call.
	// p_start: the code position a new call starts at (past an implicit
	// initializer's base call when the caller ran the bases itself).
	static Variant _call(QVScriptFunction *p_function, QVScriptInstance *p_instance, const Variant **p_args, int p_argcount, Variant::CallError &r_err, CallState *p_state, bool p_self_held, int p_start = 0);
	// The report of a call refused for the memory the calls below it took.
	void _report_overflow() const;
	// An operator the number paths left: text appended in place, or the
	// generic operator (see _evaluate_into). The count of code words to
	// step past (an in-place append also takes the copy back that follows
	// it); p_words is the operator instruction's.
	int _evaluate_generic(int p_ip, int p_words, Variant::Operator p_op, Variant *p_a, Variant *p_b, Variant *p_dst) const;
	// *p_dst = *p_a op *p_b through the generic operator; a failure is not
	// reported and leaves p_dst as the operator left it.
	static void _evaluate_into(Variant::Operator p_op, Variant *p_a, Variant *p_b, Variant *p_dst);
	// The paths the int-value compare-and-jumps and operators leave to the
	// generic operator (as the operand opcodes would): *p_dst = p_a op p_k,
	// and for the compare its truth.
	bool _compare_int_value(int p_ip, Variant::Operator p_op, Variant *p_a, int64_t p_k, Variant *p_dst) const;
	void _evaluate_int_value(int p_ip, Variant::Operator p_op, Variant *p_a, int64_t p_k, Variant *p_dst) const;
	// r_dst = p_src.p_name, and p_dst.p_name = p_value: a member variable
	// of a script instance in place when the site's cache allows it, the
	// rest through the generic get or set; a failure is not reported (a
	// failed get gives Nil).
	void _get_named(const Variant &p_src, const StringName &p_name, CallCache &r_cache, Variant &r_dst) const;
	void _set_named(Variant &p_dst, const StringName &p_name, CallCache &r_cache, const Variant &p_value) const;
	// OPCODE_OPERATOR_NAMED as its steps one by one.
	void _operator_named_generic(int p_ip, Variant *p_base, CallCache &r_cache, Variant *p_x, Variant *p_y, Variant *p_value) const;
	// How a named get or set reaches the member variable of p_instance it
	// names, by the site's cache; index -1 when there is none, or when the
	// instance no longer fits its script's members (a reload refitted it).
	static CallCache::MemberAccess _member_access(QVScriptInstance *p_instance, const StringName &p_name, CallCache &r_cache);
	// r_dst = p_src[p_index] through the generic get; a failure is not
	// reported and gives Nil.
	void _get_indexed_generic(const Variant &p_src, const Variant &p_index, Variant &r_dst) const;

public:
	// Whether a frame of this thread runs on p_instance.
	static bool _runs_on(const QVScriptInstance *p_instance);
	// Keeps p_instance, whose owner is being freed under calls that run on
	// it, until they end.
	static void _keep_freed_owner_instance(QVScriptInstance *p_instance);
	// The instances whose owners were freed while this thread ran calls on
	// them (linked by next_freed_owner), each deleted at the end of a _call
	// of this thread, or at the next such free, once no frame runs on it.
	static inline thread_local QVScriptInstance *_freed_owner_instances = nullptr;
	static void _delete_ended_instances();
	// Sets the cached views from the arrays; the last step of compiling.
	void _finalize();

	QV_FORCE_INLINE StringName get_name() const { return name; }
	QV_FORCE_INLINE StringName get_source() const { return source; }
	QV_FORCE_INLINE QVScript *get_script() const { return script; }
	QV_FORCE_INLINE bool is_static() const { return _static; }
	QV_FORCE_INLINE int get_argument_count() const { return argument_count; }
	QV_FORCE_INLINE int get_default_argument_count() const { return default_arg_count; }
	QV_FORCE_INLINE int get_max_stack_size() const { return stack_size; }
	QV_FORCE_INLINE int get_call_size() const { return call_size; }
	QV_FORCE_INLINE int get_initial_line() const { return initial_line; }
	QV_FORCE_INLINE int get_rpc_mode() const { return rpc_mode; }
	QV_FORCE_INLINE const Vector<int> &get_code() const { return code; }
	QV_FORCE_INLINE const Vector<int> &get_default_arguments() const { return default_arguments; }
	QV_FORCE_INLINE const Vector<Variant> &get_constants() const { return constants; }
	QV_FORCE_INLINE const Vector<StringName> &get_global_names() const { return global_names; }
	QV_FORCE_INLINE const List<StackDebugEntry> &get_stack_debug() const { return stack_debug; }
	QVScriptDataType get_return_type() const { return return_type; }
	QVScriptDataType get_argument_type(int p_idx) const;
	// The named locals alive at p_line, in the order they came into scope,
	// each with its slot (the innermost one of a shadowed name). Empty for
	// a function compiled without a debugger.
	void debug_get_stack_member_state(int p_line, List<Pair<StringName, int>> *r_stackvars) const;

	// Runs the function (p_state null) or continues a suspended call.
	Variant call(QVScriptInstance *p_instance, const Variant **p_args, int p_argcount, Variant::CallError &r_err, CallState *p_state = nullptr) {
		return _call(this, p_instance, p_args, p_argcount, r_err, p_state, false);
	}

	QVScriptFunction();
	~QVScriptFunction();
	QVScriptFunction(const QVScriptFunction &) = delete;
	QVScriptFunction &operator=(const QVScriptFunction &) = delete;
};

class QVScriptFunctionState : public Reference {
	QVCLASS(QVScriptFunctionState, Reference);
	friend class QVScriptFunction;
	friend class QVScriptInstance;
	friend class QVScript;

	QVScriptFunction *function = nullptr; // null once resumed
	QVScriptFunction::CallState state;
	Ref<QVScriptFunctionState> first_state; // the state the first yield of the call returned
	SelfList<QVScriptFunctionState> scripts_list;
	SelfList<QVScriptFunctionState> instances_list;

	Variant _signal_callback(const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	// Clears the saved values (an orphaned state keeps none).
	void _clear_stack();

protected:
	static void _bind_methods();

public:
	// Unlinks every state of a script's (p_scripts) or an instance's list
	// and drops their saved values: they will never run. Under the lock.
	static void _orphan_all(SelfList<QVScriptFunctionState>::List &p_list, bool p_scripts);

	bool is_valid(bool p_extended_check = false) const;
	Variant resume(const Variant &p_arg = Variant());

	QVScriptFunctionState();
	~QVScriptFunctionState();
};

// Handles, numbers and plain pointers only: moved by memcpy.
DECLARE_RELOCATABLE(QVScriptDataType)

#endif // QVSCRIPT_FUNCTION_H
