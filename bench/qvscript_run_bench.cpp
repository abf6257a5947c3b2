// Running scripts: the programs of bench/support/scripts (the ones
// scripts/bench_scripts.sh times as whole processes) in QVScript beside the
// same algorithm in two other embedded languages, Lua 5.4 (lua_pcall of the
// file's local run function) and CPython 3.11 (a call of the module's run
// function). Each file is read up to the lines that time and print (the
// QVScript ones up to their _init, which prints and quits), so only run()
// is measured; each row runs it once per iteration and checks its checksum;
// compiling is outside the timing. Ratios: QVScript time / Lua time and
// QVScript time / CPython time.
//
// Sizes: fib(30); 3000 x 3000 arithmetic loop; 100,000 string appends with
// "+=" and 1,000,000 with the idiomatic builder, of constant pieces and of
// str() of small ints; 1,000,000 dictionary keys
// and array items; 5,000,000 method calls; 1,000,000 sqrt/sin steps; the
// sum of 1 to 10,000,000 over a range; a 120 x 120 matrix product; 50,000
// n-body steps of 5 bodies; the spectral norm of a 150 x 150 matrix;
// 1,000,000 int keys that are all 3 mod 16 with 100,000 text keys, and
// 1,000,000 int keys in order, each filled, read back and cleared.

// Python.h first: it sets feature macros the C library headers read.
#include <Python.h>

#include "bench/support/bench_ratio.h"
#include "core/object/class_db.h"
#include "modules/qvscript/qvscript.h"
#include "modules/qvscript/register_types.h"

#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <fstream>
#include <sstream>
#include <string>

namespace {

struct Program {
	const char *name; // the row
	const char *file; // bench/support/scripts/<file>.qv, .lua and .py
	int64_t checksum; // -1: not checked
};

const Program programs[] = {
	{ "Fib", "fib", 832040 },
	{ "Loops", "loops", -1 },
	{ "StringAppend", "string_append", 200000 },
	{ "StringBuilder", "string_builder", 2000000 },
	{ "StrPieces", "str_pieces", 1000000 },
	{ "Containers", "containers", -1 },
	{ "MethodCalls", "method_calls", 17500000 },
	{ "SqrtSin", "sqrt_sin", -1 },
	{ "RangeSum", "range_sum", 50000005000000 },
	{ "MatMul", "matmul", 423338999 },
	{ "NBody", "nbody", 169078071 },
	{ "SpectralNorm", "spectral_norm", 1274222873 },
	{ "DictSparse", "dict_sparse", 935009 },
	{ "DictDense", "dict_dense", 6 },
};

// The text of one program file up to (not including) the line that starts
// with p_end; empty when the file or the line is missing.
std::string program_text(const char *p_file, const char *p_ext, const char *p_end) {
	std::ifstream f(std::string(QV_BENCH_SCRIPTS) + "/" + p_file + p_ext);
	std::stringstream ss;
	ss << f.rdbuf();
	const std::string text = ss.str();
	const size_t end = text.find(std::string("\n") + p_end);
	return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

const Program *program_named(const char *p_name) {
	for (const Program &p : programs) {
		if (std::string(p.name) == p_name) {
			return &p;
		}
	}
	return nullptr;
}

// The language comes up once for the whole program.
void ensure_language() {
	static bool done = false;
	if (!done) {
		register_qvscript_types();
		ScriptServer::init_languages();
		done = true;
	}
}

void BM_QVScript(benchmark::State &state, const char *p_name) {
	ensure_language();
	const Program *p = program_named(p_name);
	// The file's first line says "extends SceneTree", which its _init needs
	// to quit; run() needs nothing of it.
	const std::string text = program_text(p->file, ".qv", "func _init():");
	const size_t body = text.find('\n');
	String source;
	source.parse_utf8(text.c_str() + (body == std::string::npos ? text.size() : body));
	Ref<QVScript> script;
	script.instance();
	script->set_source_code("extends Reference" + source);
	if (text.empty() || script->reload() != OK) {
		state.SkipWithError("script does not compile");
		return;
	}
	Variant::CallError ce;
	Variant obj = script->_new(nullptr, 0, ce);
	Object *o = obj;
	int64_t result = 0;
	for (auto _ : state) {
		result = o->call("run");
	}
	if (p->checksum >= 0 && result != p->checksum) {
		state.SkipWithError("wrong checksum");
	}
	state.counters["checksum"] = double(result);
}

void BM_Lua(benchmark::State &state, const char *p_name) {
	const Program *p = program_named(p_name);
	lua_State *L = luaL_newstate();
	luaL_openlibs(L);
	const std::string text = program_text(p->file, ".lua", "local t0 = os.clock()");
	if (luaL_dostring(L, (text + "return run\n").c_str()) != LUA_OK || text.empty()) {
		state.SkipWithError(text.empty() ? "no program" : lua_tostring(L, -1));
		lua_close(L);
		return;
	}
	lua_setglobal(L, "run");
	int64_t result = 0;
	for (auto _ : state) {
		lua_getglobal(L, "run");
		lua_pcall(L, 0, 1, 0);
		result = lua_tointeger(L, -1);
		lua_pop(L, 1);
	}
	if (p->checksum >= 0 && result != p->checksum) {
		state.SkipWithError("wrong checksum");
	}
	state.counters["checksum"] = double(result);
	lua_close(L);
}

void BM_CPython(benchmark::State &state, const char *p_name) {
	const Program *p = program_named(p_name);
	if (!Py_IsInitialized()) {
		Py_Initialize();
	}
	PyObject *globals = PyDict_New();
	PyDict_SetItemString(globals, "__builtins__", PyEval_GetBuiltins());
	const std::string text = program_text(p->file, ".py", "t0 = time.perf_counter()");
	PyObject *r = text.empty() ? nullptr : PyRun_String(text.c_str(), Py_file_input, globals, globals);
	if (!r) {
		PyErr_Print();
		state.SkipWithError("python error");
		return;
	}
	Py_DECREF(r);
	PyObject *run = PyDict_GetItemString(globals, "run");
	int64_t result = 0;
	for (auto _ : state) {
		PyObject *v = PyObject_CallNoArgs(run);
		result = PyLong_AsLongLong(v);
		Py_DECREF(v);
	}
	if (p->checksum >= 0 && result != p->checksum) {
		state.SkipWithError("wrong checksum");
	}
	state.counters["checksum"] = double(result);
	Py_DECREF(globals);
}

#define QV_SCRIPT_BENCH(m_name)                                                                            \
	BENCHMARK_CAPTURE(BM_QVScript, m_name, #m_name)->Unit(benchmark::kMillisecond)->Iterations(3);          \
	BENCHMARK_CAPTURE(BM_Lua, m_name, #m_name)->Unit(benchmark::kMillisecond)->Iterations(3);               \
	BENCHMARK_CAPTURE(BM_CPython, m_name, #m_name)->Unit(benchmark::kMillisecond)->Iterations(3);

QV_SCRIPT_BENCH(Fib)
QV_SCRIPT_BENCH(Loops)
QV_SCRIPT_BENCH(StringAppend)
QV_SCRIPT_BENCH(StringBuilder)
QV_SCRIPT_BENCH(Containers)
QV_SCRIPT_BENCH(MethodCalls)
QV_SCRIPT_BENCH(SqrtSin)
QV_SCRIPT_BENCH(RangeSum)
QV_SCRIPT_BENCH(MatMul)
QV_SCRIPT_BENCH(NBody)
QV_SCRIPT_BENCH(SpectralNorm)
QV_SCRIPT_BENCH(DictSparse)
QV_SCRIPT_BENCH(DictDense)

QV_BENCH_RATIO("BM_QVScript/Fib/iterations:3", "BM_Lua/Fib/iterations:3");
QV_BENCH_RATIO("BM_QVScript/Fib/iterations:3", "BM_CPython/Fib/iterations:3");
QV_BENCH_RATIO("BM_QVScript/Loops/iterations:3", "BM_Lua/Loops/iterations:3");
QV_BENCH_RATIO("BM_QVScript/Loops/iterations:3", "BM_CPython/Loops/iterations:3");
QV_BENCH_RATIO("BM_QVScript/StringAppend/iterations:3", "BM_Lua/StringAppend/iterations:3");
QV_BENCH_RATIO("BM_QVScript/StringAppend/iterations:3", "BM_CPython/StringAppend/iterations:3");
QV_BENCH_RATIO("BM_QVScript/StringBuilder/iterations:3", "BM_Lua/StringBuilder/iterations:3");
QV_BENCH_RATIO("BM_QVScript/StringBuilder/iterations:3", "BM_CPython/StringBuilder/iterations:3");
QV_BENCH_RATIO("BM_QVScript/Containers/iterations:3", "BM_Lua/Containers/iterations:3");
QV_BENCH_RATIO("BM_QVScript/Containers/iterations:3", "BM_CPython/Containers/iterations:3");
QV_BENCH_RATIO("BM_QVScript/MethodCalls/iterations:3", "BM_Lua/MethodCalls/iterations:3");
QV_BENCH_RATIO("BM_QVScript/MethodCalls/iterations:3", "BM_CPython/MethodCalls/iterations:3");
QV_BENCH_RATIO("BM_QVScript/SqrtSin/iterations:3", "BM_Lua/SqrtSin/iterations:3");
QV_BENCH_RATIO("BM_QVScript/SqrtSin/iterations:3", "BM_CPython/SqrtSin/iterations:3");
QV_BENCH_RATIO("BM_QVScript/RangeSum/iterations:3", "BM_Lua/RangeSum/iterations:3");
QV_BENCH_RATIO("BM_QVScript/RangeSum/iterations:3", "BM_CPython/RangeSum/iterations:3");
QV_BENCH_RATIO("BM_QVScript/MatMul/iterations:3", "BM_Lua/MatMul/iterations:3");
QV_BENCH_RATIO("BM_QVScript/MatMul/iterations:3", "BM_CPython/MatMul/iterations:3");
QV_BENCH_RATIO("BM_QVScript/NBody/iterations:3", "BM_Lua/NBody/iterations:3");
QV_BENCH_RATIO("BM_QVScript/NBody/iterations:3", "BM_CPython/NBody/iterations:3");
QV_BENCH_RATIO("BM_QVScript/SpectralNorm/iterations:3", "BM_Lua/SpectralNorm/iterations:3");
QV_BENCH_RATIO("BM_QVScript/SpectralNorm/iterations:3", "BM_CPython/SpectralNorm/iterations:3");
QV_BENCH_RATIO("BM_QVScript/DictSparse/iterations:3", "BM_Lua/DictSparse/iterations:3");
QV_BENCH_RATIO("BM_QVScript/DictSparse/iterations:3", "BM_CPython/DictSparse/iterations:3");
QV_BENCH_RATIO("BM_QVScript/DictDense/iterations:3", "BM_Lua/DictDense/iterations:3");
QV_BENCH_RATIO("BM_QVScript/DictDense/iterations:3", "BM_CPython/DictDense/iterations:3");

} // namespace
