// Running scripts: six small programs in QVScript beside the same algorithm
// in two other embedded languages, Lua 5.4 (lua_pcall of a local function)
// and CPython 3.11 (a call of a module function). Each row runs the program's
// kernel once per iteration and checks its checksum; compiling is outside
// the timing. Ratios: QVScript time / Lua time and QVScript time / CPython time.
//
// Sizes: fib(30); 3000 x 3000 arithmetic loop; 100,000 string appends with
// "+=" (quadratic here: strings are not grown in place) and 1,000,000 with
// the idiomatic builder; 1,000,000 dictionary keys and array items; 5,000,000
// method calls; 1,000,000 sqrt/sin steps.

// Python.h first: it sets feature macros the C library headers read.
#include <Python.h>

#include "bench/support/bench_ratio.h"
#include "core/object/class_db.h"
#include "modules/qvscript/qvscript.h"
#include "modules/qvscript/register_types.h"

#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <string>

namespace {

struct Program {
	const char *name;
	const char *qv; // defines run() -> checksum
	const char *lua; // defines run() -> checksum
	const char *py; // defines run() -> checksum
	int64_t checksum;
};

const Program programs[] = {
	{ "Fib",
			"func fib(n):\n\tif n < 2:\n\t\treturn n\n\treturn fib(n - 1) + fib(n - 2)\n"
			"func run():\n\treturn fib(30)\n",
			"local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\n"
			"function run() return fib(30) end\n",
			"def fib(n):\n    if n < 2:\n        return n\n    return fib(n - 1) + fib(n - 2)\n"
			"def run():\n    return fib(30)\n",
			832040 },
	{ "Loops",
			"func run():\n\tvar s = 0\n\tfor i in range(3000):\n\t\tfor j in range(3000):\n\t\t\ts = (s + i * j) % 1000003\n\treturn s\n",
			"function run() local s = 0 for i = 0, 2999 do for j = 0, 2999 do s = (s + i * j) % 1000003 end end return s end\n",
			"def run():\n    s = 0\n    for i in range(3000):\n        for j in range(3000):\n            s = (s + i * j) % 1000003\n    return s\n",
			-1 },
	{ "StringAppend",
			"func run():\n\tvar s = \"\"\n\tfor i in range(100000):\n\t\ts += \"ab\"\n\treturn s.length()\n",
			"function run() local s = \"\" for i = 1, 100000 do s = s .. \"ab\" end return #s end\n",
			"def run():\n    s = \"\"\n    for i in range(100000):\n        s += \"ab\"\n    return len(s)\n",
			200000 },
	{ "StringBuilder",
			"func run():\n\tvar parts = PoolStringArray()\n\tfor i in range(1000000):\n\t\tparts.append(\"ab\")\n\treturn parts.join(\"\").length()\n",
			"function run() local t = {} for i = 1, 1000000 do t[i] = \"ab\" end return #table.concat(t) end\n",
			"def run():\n    parts = []\n    for i in range(1000000):\n        parts.append(\"ab\")\n    return len(\"\".join(parts))\n",
			2000000 },
	{ "Containers",
			"func run():\n\tvar d = {}\n\tfor i in range(1000000):\n\t\td[i] = i\n\tvar s = 0\n\tfor i in range(1000000):\n\t\ts += d[i]\n"
			"\tvar a = []\n\tfor i in range(1000000):\n\t\ta.append((i * 7919) % 1000003)\n\tfor i in range(1000000):\n\t\ts += a[i]\n\ta.sort()\n\treturn (s + a[0] + a[999999]) % 1000003\n",
			"function run() local d = {} for i = 0, 999999 do d[i] = i end local s = 0 for i = 0, 999999 do s = s + d[i] end "
			"local a = {} for i = 0, 999999 do a[#a + 1] = (i * 7919) % 1000003 end for i = 1, 1000000 do s = s + a[i] end "
			"table.sort(a) return (s + a[1] + a[1000000]) % 1000003 end\n",
			"def run():\n    d = {}\n    for i in range(1000000):\n        d[i] = i\n    s = 0\n    for i in range(1000000):\n        s += d[i]\n"
			"    a = []\n    for i in range(1000000):\n        a.append((i * 7919) % 1000003)\n    for i in range(1000000):\n        s += a[i]\n    a.sort()\n    return (s + a[0] + a[999999]) % 1000003\n",
			-1 },
	{ "MethodCalls",
			"class Acc:\n\tvar total = 0\n\tfunc add(x):\n\t\ttotal += x\n"
			"func run():\n\tvar obj = Acc.new()\n\tfor i in range(5000000):\n\t\tobj.add(i & 7)\n\treturn obj.total\n",
			"local Acc = {} Acc.__index = Acc\nfunction Acc.new() return setmetatable({total = 0}, Acc) end\n"
			"function Acc:add(x) self.total = self.total + x end\n"
			"function run() local obj = Acc.new() for i = 0, 4999999 do obj:add(i & 7) end return obj.total end\n",
			"class Acc:\n    def __init__(self):\n        self.total = 0\n    def add(self, x):\n        self.total += x\n"
			"def run():\n    obj = Acc()\n    for i in range(5000000):\n        obj.add(i & 7)\n    return obj.total\n",
			17500000 },
	{ "SqrtSin",
			"func run():\n\tvar s = 0.0\n\tfor i in range(1000000):\n\t\ts += sqrt(i) * sin(i)\n\treturn int(s)\n",
			"function run() local s = 0.0 local sqrt, sin = math.sqrt, math.sin for i = 0, 999999 do s = s + sqrt(i) * sin(i) end return math.floor(s) end\n",
			"import math\ndef run():\n    s = 0.0\n    sqrt = math.sqrt\n    sin = math.sin\n    for i in range(1000000):\n        s += sqrt(i) * sin(i)\n    return int(s)\n",
			-1 },
};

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
	Ref<QVScript> script;
	script.instance();
	script->set_source_code(String("extends Reference\n") + p->qv);
	if (script->reload() != OK) {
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
	if (luaL_dostring(L, p->lua) != LUA_OK) {
		state.SkipWithError(lua_tostring(L, -1));
		lua_close(L);
		return;
	}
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
	PyObject *r = PyRun_String(p->py, Py_file_input, globals, globals);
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

} // namespace
