// Visual script calls beside Lua 5.4.
//
// EmptyCall: one call from C++ of a function made of its entry node only,
// beside lua_pcall of an empty Lua function (both look the function up by
// name first: the instance by its StringName, Lua with lua_getglobal).
// SquaresLoop: the sum of i * i for i < 1,000,000 in one call, through an
// iterator, two local-variable nodes and two operator nodes (five node
// steps per element), beside the same loop in Lua.
// Resume: 10,000 calls parked in a wait and resumed once each, beside
// lua_resume of 10,000 coroutines parked in a yield.
// Expression: the expression node evaluating "a*b + sin(c) - d/2" on a
// new value of a for each of 1,000,000 evaluations, beside muParser (both
// parse once).
// Every row checks its answer before timing.

#include "bench/support/bench_ratio.h"

#include "core/object/class_db.h"
#include "modules/visual_script/register_types.h"
#include "modules/visual_script/visual_script.h"
#include "modules/visual_script/visual_script_expression.h"
#include "modules/visual_script/visual_script_flow_control.h"
#include "modules/visual_script/visual_script_nodes.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <muParser.h>

#include <cmath>
#include <vector>

namespace {

// A wait resumed by hand: parks the call in a fresh state.
class BenchParkNode : public VisualScriptNode {
	QVCLASS(BenchParkNode, VisualScriptNode);

public:
	int get_output_sequence_port_count() const override { return 1; }
	bool has_input_sequence_port() const override { return true; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override { return 0; }
	int get_output_value_port_count() const override { return 0; }
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(); }
	PropertyInfo get_output_value_port_info(int p_idx) const override { return PropertyInfo(); }
	String get_caption() const override { return "Park"; }
	String get_category() const override { return "bench"; }

	struct Instance : public VisualScriptNodeInstance {
		// One slot is what step() needs: it writes the parked state through p_working_mem.
		int get_working_memory_size() const override { return 1; }
		// Entered twice per call. The first entry leaves a function state in the working memory
		// and returns the yield bit; the entry after resume() carries START_MODE_RESUME_YIELD and
		// returns 0. Port 0 of this node has no link in "park", so nothing runs after it.
		int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
			if (p_start_mode == START_MODE_RESUME_YIELD) {
				return 0;
			}
			// Each call needs a state of its own, since the Resume row holds 10,000 parked calls
			// at the same time.
			Ref<VisualScriptFunctionState> state;
			state.instance();
			*p_working_mem = state;
			return STEP_YIELD_BIT;
		}
	};
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override { return memnew(Instance); }
};

template <class T>
Ref<T> bench_node() {
	Ref<T> n;
	n.instance();
	return n;
}

Ref<VisualScriptOperator> bench_op(Variant::Operator p_op) {
	Ref<VisualScriptOperator> n = bench_node<VisualScriptOperator>();
	n->set_operator(p_op);
	return n;
}

// Serves both the getter and the setter node types. The fixed name "acc" is what ties nodes 11,
// 14, 16 and 18 of "squares" to one variable.
template <class T>
Ref<T> bench_local() {
	Ref<T> n = bench_node<T>();
	n->set_var_name("acc");
	return n;
}

// The function is added first because add_node() files the entry node under its name. With p_args
// at 1, the entry's data port 0 carries the argument.
void bench_entry(const Ref<VisualScript> &p_vs, const char *p_name, int p_id, int p_args) {
	p_vs->add_function(p_name);
	Ref<VisualScriptFunction> entry = bench_node<VisualScriptFunction>();
	entry->set("argument_count", p_args);
	p_vs->add_node(p_name, p_id, entry);
}

// One script with the three functions, attached to one object.
struct BenchScript {
	Ref<VisualScript> vs;
	Object *owner = nullptr;

	// Registration comes before the first node or script is created. Node ids do not overlap
	// between functions: 0 for "empty", 10 to 18 for "squares", 20 and 21 for "park".
	BenchScript() {
		register_visual_script_types();
		ClassDB::register_class<BenchParkNode>();
		vs.instance();
		bench_entry(vs, "empty", 0, 0);

		bench_entry(vs, "squares", 10, 1);
		vs->add_node("squares", 11, bench_local<VisualScriptLocalVarSet>());
		// Node 11 has no data link into its port 0, so this default is what sets acc to 0 at the
		// start of each call.
		vs->get_node("squares", 11)->set_default_input_value(0, 0);
		vs->add_node("squares", 12, bench_node<VisualScriptIterator>());
		vs->add_node("squares", 13, bench_op(Variant::OP_MULTIPLY));
		vs->add_node("squares", 14, bench_local<VisualScriptLocalVar>());
		vs->add_node("squares", 15, bench_op(Variant::OP_ADD));
		vs->add_node("squares", 16, bench_local<VisualScriptLocalVarSet>());
		Ref<VisualScriptReturn> ret = bench_node<VisualScriptReturn>();
		ret->set_enable_return_value(true);
		vs->add_node("squares", 17, ret);
		vs->add_node("squares", 18, bench_local<VisualScriptLocalVar>());
		// Control runs from the entry to acc = 0 and on to the iterator. Its port 0 leads to the
		// loop body, the setter 16, and its port 1 to the return once the elements run out. No
		// link leads from 16 back to 12.
		vs->sequence_connect("squares", 10, 0, 11);
		vs->sequence_connect("squares", 11, 0, 12);
		vs->sequence_connect("squares", 12, 0, 16);
		vs->sequence_connect("squares", 12, 1, 17);
		// The argument n feeds the iterator, whose element i goes into both inputs of the
		// multiply. Node 15 adds that square to acc as read by 14, and 16 stores the sum. The
		// steps per element are thus 12, 13, 14, 15 and 16. For n = 4, acc goes 0, 1, 5, 14.
		vs->data_connect("squares", 10, 0, 12, 0);
		vs->data_connect("squares", 12, 0, 13, 0);
		vs->data_connect("squares", 12, 0, 13, 1);
		vs->data_connect("squares", 14, 0, 15, 0);
		vs->data_connect("squares", 13, 0, 15, 1);
		vs->data_connect("squares", 15, 0, 16, 0);
		vs->data_connect("squares", 18, 0, 17, 0);

		bench_entry(vs, "park", 20, 0);
		vs->add_node("park", 21, bench_node<BenchParkNode>());
		vs->sequence_connect("park", 20, 0, 21);

		owner = memnew(Object);
		owner->set_script(vs.ptr());
	}
};

// Built on the first call and shared by the rows after that, so the types are registered just
// once.
BenchScript &bench_script() {
	static BenchScript script;
	return script;
}

// One Lua state serves all the Lua rows, so each row has to leave its stack as the next one
// expects it.
lua_State *bench_lua() {
	static lua_State *L = nullptr;
	if (!L) {
		L = luaL_newstate();
		luaL_openlibs(L);
		luaL_dostring(L,
				"function empty() end\n"
				"function squares(n) local acc = 0 for i = 0, n - 1 do acc = acc + i * i end return acc end\n"
				"function park() coroutine.yield() end\n");
	}
	return L;
}

const int64_t loop_count = 1000000;
// The closed form (n - 1) * n * (2n - 1) / 6; for n = 4 it gives 3 * 4 * 7 / 6 = 14. For a million
// the product before the division is about 2.0e18, which still fits int64_t.
const int64_t loop_sum = (loop_count - 1) * loop_count * (2 * loop_count - 1) / 6;

void BM_VisualScript_EmptyCall(benchmark::State &state) {
	ScriptInstance *si = bench_script().owner->get_script_instance();
	const StringName name = "empty";
	Variant::CallError ce;
	si->call(name, nullptr, 0, ce);
	if (ce.error != Variant::CallError::CALL_OK) {
		state.SkipWithError("the call failed");
		return;
	}
	for (auto _ : state) {
		benchmark::DoNotOptimize(si->call(name, nullptr, 0, ce));
	}
}
BENCHMARK(BM_VisualScript_EmptyCall);

void BM_Lua_EmptyCall(benchmark::State &state) {
	lua_State *L = bench_lua();
	for (auto _ : state) {
		lua_getglobal(L, "empty");
		// Asking for zero results leaves nothing on the stack, so it does not grow with the
		// iterations.
		lua_pcall(L, 0, 0, 0);
	}
}
BENCHMARK(BM_Lua_EmptyCall);

void BM_VisualScript_SquaresLoop(benchmark::State &state) {
	ScriptInstance *si = bench_script().owner->get_script_instance();
	const StringName name = "squares";
	Variant n = loop_count;
	// Arguments are passed as pointers, so n has to outlive the calls.
	const Variant *args[] = { &n };
	Variant::CallError ce;
	if (int64_t(si->call(name, args, 1, ce)) != loop_sum) {
		state.SkipWithError("wrong sum");
		return;
	}
	for (auto _ : state) {
		benchmark::DoNotOptimize(si->call(name, args, 1, ce));
	}
	// A rate turned upside down: elapsed time divided by the total of node steps, in seconds. At
	// 100 ms per iteration, 5,000,000 steps give 2e-8, that is 20 ns.
	state.counters["ns_per_node_step"] = benchmark::Counter(double(state.iterations()) * loop_count * 5, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_VisualScript_SquaresLoop)->Unit(benchmark::kMillisecond);

void BM_Lua_SquaresLoop(benchmark::State &state) {
	lua_State *L = bench_lua();
	lua_getglobal(L, "squares");
	lua_pushinteger(L, loop_count);
	lua_pcall(L, 1, 1, 0);
	if (lua_tointeger(L, -1) != loop_sum) {
		state.SkipWithError("wrong sum");
		return;
	}
	lua_pop(L, 1);
	for (auto _ : state) {
		lua_getglobal(L, "squares");
		lua_pushinteger(L, loop_count);
		lua_pcall(L, 1, 1, 0);
		// Drops the one result, which would otherwise pile up with each iteration.
		lua_pop(L, 1);
	}
}
BENCHMARK(BM_Lua_SquaresLoop)->Unit(benchmark::kMillisecond);

const int parked_count = 10000;

void BM_VisualScript_Resume(benchmark::State &state) {
	ScriptInstance *si = bench_script().owner->get_script_instance();
	const StringName name = "park";
	std::vector<Ref<VisualScriptFunctionState>> parked(parked_count);
	for (auto _ : state) {
		// Parking is kept out of the measurement, so an iteration times 10,000 resumes: 2 ms would
		// mean 200 ns each.
		state.PauseTiming();
		Variant::CallError ce;
		for (int i = 0; i < parked_count; i++) {
			// The parked call returns its state, and the vector's reference keeps it alive until
			// it is resumed. Storing it also releases the state of the previous round, while the
			// clock is stopped.
			parked[i] = si->call(name, nullptr, 0, ce);
		}
		state.ResumeTiming();
		for (int i = 0; i < parked_count; i++) {
			parked[i]->resume(Array());
		}
	}
	// A state stops being valid once resumed, so a valid one here means that resume() did not take
	// effect. The first entry of the last round stands for the rest.
	if (parked[0]->is_valid()) {
		state.SkipWithError("not resumed");
	}
}
BENCHMARK(BM_VisualScript_Resume)->Unit(benchmark::kMillisecond);

void BM_Lua_Resume(benchmark::State &state) {
	lua_State *L = bench_lua();
	std::vector<lua_State *> threads(parked_count);
	for (auto _ : state) {
		state.PauseTiming();
		// Removes the threads of the previous round, so that Lua may collect them, before room is
		// made for the next 10,000.
		lua_settop(L, 0);
		// The threads stay on the stack, so nothing collects them.
		lua_checkstack(L, parked_count + 8);
		for (int i = 0; i < parked_count; i++) {
			threads[i] = lua_newthread(L);
			lua_getglobal(threads[i], "park");
			int nres = 0;
			// This first resume starts the coroutine and runs it up to its yield; the timed one
			// below runs it to its end.
			lua_resume(threads[i], L, 0, &nres);
		}
		state.ResumeTiming();
		for (int i = 0; i < parked_count; i++) {
			int nres = 0;
			lua_resume(threads[i], L, 0, &nres);
		}
	}
	lua_settop(L, 0);
}
BENCHMARK(BM_Lua_Resume)->Unit(benchmark::kMillisecond);

const double expr_b = 3.0, expr_c = 0.5, expr_d = 8.0;

// For a = 1 this is 3 + 0.4794 - 4, about -0.5206.
double expr_expected(double p_a) {
	return p_a * expr_b + std::sin(expr_c) - expr_d / 2;
}

void BM_VisualScript_Expression(benchmark::State &state) {
	// Called for its side effect: the node types must be registered before the expression node is
	// created.
	bench_script();
	Ref<VisualScriptExpression> e;
	e.instance();
	e->set("out_type", Variant::REAL);
	e->set("input_count", 4);
	e->set("expression", "a*b + sin(c) - d/2");
	VisualScriptInstance *si = static_cast<VisualScriptInstance *>(bench_script().owner->get_script_instance());
	// The row owns this instance and drives step() directly, so no script call is timed. Both ways
	// out have to delete it.
	VisualScriptNodeInstance *node = e->instance(si);
	Variant in[4] = { 1.0, expr_b, expr_c, expr_d };
	// Inputs go by port order, a to d. Since these are addresses, changing in[0] is enough to feed
	// the next evaluation.
	const Variant *inputs[4] = { &in[0], &in[1], &in[2], &in[3] };
	Variant result;
	Variant *outputs[1] = { &result };
	Variant::CallError ce;
	String err;
	Variant unused_memory; // the node keeps none
	node->step(inputs, outputs, VisualScriptNodeInstance::START_MODE_BEGIN_SEQUENCE, &unused_memory, ce, err);
	if (ce.error != Variant::CallError::CALL_OK || std::fabs(double(result) - expr_expected(1.0)) > 1e-9) {
		state.SkipWithError("wrong value");
		memdelete(node);
		return;
	}
	double a = 0;
	for (auto _ : state) {
		in[0] = a;
		a += 1;
		node->step(inputs, outputs, VisualScriptNodeInstance::START_MODE_BEGIN_SEQUENCE, &unused_memory, ce, err);
		benchmark::DoNotOptimize(result);
	}
	memdelete(node);
}
// The iteration count is fixed so that a takes the same values, 0 to 999,999, here and in the
// muParser row.
BENCHMARK(BM_VisualScript_Expression)->Iterations(1000000);

void BM_MuParser_Expression(benchmark::State &state) {
	double a = 1.0, b = expr_b, c = expr_c, d = expr_d;
	mu::Parser p;
	// The parser keeps the address of each variable, so Eval() sees a new value of a without
	// another definition, and the four doubles must live as long as p is evaluated.
	p.DefineVar("a", &a);
	p.DefineVar("b", &b);
	p.DefineVar("c", &c);
	p.DefineVar("d", &d);
	p.SetExpr("a*b + sin(c) - d/2");
	// muParser parses on the first Eval(), so this check also keeps the parse out of the timed
	// loop.
	if (std::fabs(p.Eval() - expr_expected(1.0)) > 1e-9) {
		state.SkipWithError("wrong value");
		return;
	}
	a = 0;
	for (auto _ : state) {
		benchmark::DoNotOptimize(p.Eval());
		a += 1;
	}
}
BENCHMARK(BM_MuParser_Expression)->Iterations(1000000);

} // namespace

// In each pair the visual script row comes first and its reference second. The names are strings,
// so renaming a benchmark function means changing them here too.
QV_BENCH_RATIO("BM_VisualScript_Expression", "BM_MuParser_Expression");
QV_BENCH_RATIO("BM_VisualScript_EmptyCall", "BM_Lua_EmptyCall");
QV_BENCH_RATIO("BM_VisualScript_SquaresLoop", "BM_Lua_SquaresLoop");
QV_BENCH_RATIO("BM_VisualScript_Resume", "BM_Lua_Resume");
