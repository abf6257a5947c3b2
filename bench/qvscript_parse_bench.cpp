// Parsing a 10,000-line script (scan, parse, fold) beside the compilers of
// two other embedded languages on an equivalent program: Lua 5.4's
// luaL_loadbuffer (parse and bytecode) and CPython 3.11's compile() (parse
// and bytecode) and ast.parse (parse only). The tokenised form is read
// beside the source it came from.

// Python.h first: it sets feature macros the C library headers read.
#include <Python.h>

#include "modules/qvscript/qvscript_parser.h"
#include "modules/qvscript/qvscript_tokenizer_buffer.h"
#include "modules/qvscript/qvscript_tokenizer_text.h"

#include "bench/support/bench_ratio.h"

#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <string>

namespace {

// Builds one program as text in three languages and times how long each front end takes over it;
// the programs are never run. Each row makes its source before its timed loop. The tokenised row
// starts from tokens made beforehand and the scan row stops at the token stream, which helps to
// split the script parser's time into its parts.
const int kFunctions = 910; // 11 lines each: 10,010 lines

std::string qvscript_source() {
	std::string s = "extends Reference\n\n";
	for (int i = 0; i < kFunctions; i++) {
		std::string n = std::to_string(i);
		// Name, factor and text all carry the index: function 7 is f7 with b * 7 and "text7", so
		// no two functions are the same text.
		s += "func f" + n + "(a, b):\n"
			 "\tvar total = a + b * " + n + "\n"
			 "\tvar items = [1, 2, 3, a]\n"
			 "\tfor j in range(b):\n"
			 "\t\tif j % 2 == 0:\n"
			 "\t\t\ttotal += items[j % 4] * 2\n"
			 "\t\telse:\n"
			 "\t\t\ttotal -= j\n"
			 "\tvar d = {\"k\": total, \"v\": \"text" + n + "\"}\n"
			 "\treturn total + len(items) - d.size()\n\n";
	}
	return s;
}

// The functions go into a module table: Lua allows 200 locals per function.
std::string lua_source() {
	std::string s = "local M = {}\n";
	for (int i = 0; i < kFunctions; i++) {
		std::string n = std::to_string(i);
		// Lua's for includes its upper bound and its tables start at 1, hence b - 1 and j % 4 + 1.
		// The closing end lines make this 13 lines per function, 11,832 in all.
		s += "function M.f" + n + "(a, b)\n"
			 "  local total = a + b * " + n + "\n"
			 "  local items = {1, 2, 3, a}\n"
			 "  for j = 0, b - 1 do\n"
			 "    if j % 2 == 0 then\n"
			 "      total = total + items[j % 4 + 1] * 2\n"
			 "    else\n"
			 "      total = total - j\n"
			 "    end\n"
			 "  end\n"
			 "  local d = {k = total, v = \"text" + n + "\"}\n"
			 "  return total + #items - #d\n"
			 "end\n";
	}
	return s + "return M\n";
}

std::string python_source() {
	std::string s;
	for (int i = 0; i < kFunctions; i++) {
		std::string n = std::to_string(i);
		s += "def f" + n + "(a, b):\n"
			 "    total = a + b * " + n + "\n"
			 "    items = [1, 2, 3, a]\n"
			 "    for j in range(b):\n"
			 "        if j % 2 == 0:\n"
			 "            total += items[j % 4] * 2\n"
			 "        else:\n"
			 "            total -= j\n"
			 "    d = {\"k\": total, \"v\": \"text" + n + "\"}\n"
			 "    return total + len(items) - len(d)\n\n";
	}
	return s;
}

String to_string(const std::string &p_text) {
	String s;
	s.parse_utf8(p_text.c_str(), (int)p_text.size());
	return s;
}

void BM_QVScript_Parse(benchmark::State &state) {
	String code = to_string(qvscript_source());
	// One parser serves all passes, so its construction is not timed and each parse after the
	// first starts from a used parser.
	QVScriptParser parser;
	for (auto _ : state) {
		if (parser.parse(code) != OK) {
			state.SkipWithError("parse failed");
			break;
		}
		benchmark::DoNotOptimize(parser.get_parse_tree());
	}
	// The source is plain ASCII, so characters and bytes are the same count.
	state.SetBytesProcessed(int64_t(state.iterations()) * code.length());
}
BENCHMARK(BM_QVScript_Parse)->Unit(benchmark::kMillisecond);

void BM_QVScript_ParseTokenised(benchmark::State &state) {
	// Tokenising is done once here; the loop times only reading the tokens back and parsing.
	Vector<uint8_t> bytes = QVScriptTokenizerBuffer::parse_code_string(to_string(qvscript_source()));
	QVScriptParser parser;
	for (auto _ : state) {
		if (parser.parse_bytecode(bytes) != OK) {
			state.SkipWithError("parse failed");
			break;
		}
		benchmark::DoNotOptimize(parser.get_parse_tree());
	}
}
BENCHMARK(BM_QVScript_ParseTokenised)->Unit(benchmark::kMillisecond);

void BM_QVScript_Scan(benchmark::State &state) {
	String code = to_string(qvscript_source());
	for (auto _ : state) {
		// A fresh tokenizer for each pass, since the last one has been read to its end; its set-up
		// is part of the time.
		QVScriptTokenizerText tt;
		tt.set_code(code);
		int n = 0;
		while (tt.get_token() != QVScriptTokenizer::TK_EOF) {
			tt.advance();
			n++;
		}
		benchmark::DoNotOptimize(n);
	}
}
BENCHMARK(BM_QVScript_Scan)->Unit(benchmark::kMillisecond);

void BM_Lua_LoadBuffer(benchmark::State &state) {
	std::string code = lua_source();
	lua_State *L = luaL_newstate();
	for (auto _ : state) {
		if (luaL_loadbuffer(L, code.c_str(), code.size(), "bench") != LUA_OK) {
			state.SkipWithError(lua_tostring(L, -1));
			break;
		}
		// A successful load leaves the compiled function on the stack; without the pop the stack
		// would grow by one slot each pass.
		lua_pop(L, 1);
	}
	lua_close(L);
}
BENCHMARK(BM_Lua_LoadBuffer)->Unit(benchmark::kMillisecond);

void python_compile(benchmark::State &state, int p_flags) {
	if (!Py_IsInitialized()) {
		// 0 keeps Python from installing its signal handlers. The interpreter is not shut down
		// afterwards, so the next Python row finds it running.
		Py_InitializeEx(0);
	}
	std::string code = python_source();
	PyCompilerFlags flags = _PyCompilerFlags_INIT;
	flags.cf_flags = p_flags;
	for (auto _ : state) {
		// The result is a code object, or a tree of Python AST objects under PyCF_ONLY_AST; -1
		// takes the interpreter's own optimisation level.
		PyObject *result = Py_CompileStringExFlags(code.c_str(), "bench", Py_file_input, &flags, -1);
		if (!result) {
			PyErr_Clear();
			state.SkipWithError("compile failed");
			break;
		}
		// Freeing the result happens inside the timed loop, and so is counted.
		Py_DECREF(result);
	}
}

void BM_Python_Compile(benchmark::State &state) {
	python_compile(state, 0);
}
BENCHMARK(BM_Python_Compile)->Unit(benchmark::kMillisecond);

void BM_Python_AstParse(benchmark::State &state) {
	python_compile(state, PyCF_ONLY_AST);
}
BENCHMARK(BM_Python_AstParse)->Unit(benchmark::kMillisecond);

QV_BENCH_RATIO("BM_QVScript_Parse", "BM_Lua_LoadBuffer");
QV_BENCH_RATIO("BM_QVScript_Parse", "BM_Python_Compile");
QV_BENCH_RATIO("BM_QVScript_Parse", "BM_Python_AstParse");
QV_BENCH_RATIO("BM_QVScript_ParseTokenised", "BM_QVScript_Parse");

} // namespace
