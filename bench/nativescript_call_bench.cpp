// A method of a native class called from a script beside the same method
// written in the script language: one QVScript loop calls "add" on an object
// 10,000 times per iteration; the object's class is either the C library's
// Adder (bench/support/native_method.c, reached through NativeScript) or a
// QVScript class with the same method. Ratio: native time / script time.

#include "bench/support/bench_ratio.h"
#include "modules/qvnative/nativescript/nativescript.h"
#include "modules/qvnative/nativescript/nativescript_language.h"
#include "modules/qvnative/register_types.h"
#include "modules/qvscript/qvscript.h"
#include "modules/qvscript/register_types.h"
#include "tests/support/rooted_settings.h"
#include "tests/support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

namespace {

const int native_bench_calls = 10000;

// The languages and one Adder, made once and kept for the whole program
// (the engine's own clean-up runs after the benchmarks; nothing made here
// may outlive it, so nothing is released at exit). The library is opened
// from a game folder that is removed again once it is loaded.
const Variant &native_bench_adder() {
	static Variant *adder = nullptr;
	if (adder) {
		return *adder;
	}
	TempDir dir;
	std::ifstream in(QV_BENCH_NATIVE_LIB, std::ios::binary);
	std::stringstream bytes;
	bytes << in.rdbuf();
	dir.write("libadder.so", bytes.str());
	if (!ProjectSettings::get_singleton()) {
		new RootedSettings(dir.str());
	}
	register_qvnative_types();
	register_qvscript_types();
	ScriptServer::init_languages();

	Ref<QVNativeLibrary> lib;
	lib.instance();
	lib->set("entry/64", "res://libadder.so");
	Ref<NativeScript> script;
	script.instance();
	script->set_class_name("Adder");
	script->set_library(lib);
	// Off the engine's main thread the library opens at the next frame.
	NativeScriptLanguage::singleton->frame();
	Variant::CallError ce;
	adder = new Variant(script->_new(nullptr, 0, ce));
	return *adder;
}

Ref<QVScript> native_bench_script(const char *p_source) {
	Ref<QVScript> script;
	script.instance();
	script->set_source_code(p_source);
	return script->reload() == OK ? script : Ref<QVScript>();
}

void native_bench_run(benchmark::State &state, const Variant &p_target) {
	Ref<QVScript> caller = native_bench_script(
			"extends Reference\n"
			"func run(o, n):\n"
			"\tvar s = 0\n"
			"\tfor i in range(n):\n"
			"\t\ts = o.add(s)\n"
			"\treturn s\n");
	if (caller.is_null() || p_target.get_type() != Variant::OBJECT) {
		state.SkipWithError("set-up failed");
		return;
	}
	Variant::CallError ce;
	Variant runner = caller->_new(nullptr, 0, ce);
	Object *o = runner;
	const Variant count = native_bench_calls;
	const Variant *args[2] = { &p_target, &count };
	Variant result;
	for (auto _ : state) {
		result = o->call("run", args, 2, ce);
	}
	if ((int64_t)result != native_bench_calls) {
		state.SkipWithError("wrong sum");
	}
	state.SetItemsProcessed(state.iterations() * native_bench_calls);
}

void BM_NativeScript_MethodFromScript(benchmark::State &state) {
	native_bench_run(state, native_bench_adder());
}
BENCHMARK(BM_NativeScript_MethodFromScript);

void BM_QVScript_MethodFromScript(benchmark::State &state) {
	native_bench_adder(); // the languages
	Ref<QVScript> adder = native_bench_script("extends Reference\nfunc add(x):\n\treturn x + 1\n");
	Variant::CallError ce;
	native_bench_run(state, adder.is_valid() ? adder->_new(nullptr, 0, ce) : Variant());
}
BENCHMARK(BM_QVScript_MethodFromScript);
QV_BENCH_RATIO("BM_NativeScript_MethodFromScript", "BM_QVScript_MethodFromScript");

} // namespace
