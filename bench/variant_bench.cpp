// Variant beside std::variant (with shared strings) and Lua 5.4 values:
// construction, copies, arithmetic and comparison through the operator
// table, Dictionary insert and lookup, Array append and iteration.

#include "core/variant/variant.h"

#include "bench/support/bench_ratio.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace {

// Never built by the rows here, but as the sixth alternative of StdValue it widens std::visit: two
// values give 6 x 6 = 36 type pairs to dispatch over.
struct StdVec2 {
	float x, y;
};

// The nearest standard value: small types inline, strings shared.
using StdValue = std::variant<std::monostate, bool, int64_t, double, std::shared_ptr<std::u32string>, StdVec2>;

// Visitor for a pair of StdValue operands, called through std::visit. The four number overloads
// cover int64_t and double, and a mixed pair is added as double, so 1.5 + 2 gives 3.5. A bool
// beside a number does not convert to int64_t: the template below matches its type exactly and
// wins, so that pair gives std::monostate.
struct StdAdd {
	// Adding as uint64_t lets an overflowing sum wrap, where signed overflow would be undefined:
	// the largest int64_t plus 1 becomes the smallest.
	StdValue operator()(int64_t a, int64_t b) const { return (int64_t)((uint64_t)a + (uint64_t)b); }
	StdValue operator()(int64_t a, double b) const { return (double)a + b; }
	StdValue operator()(double a, int64_t b) const { return a + (double)b; }
	StdValue operator()(double a, double b) const { return a + b; }
	// std::visit compiles only if every pair of alternatives is callable with one return type, so
	// this catch-all must stay even though the rows here pass only numbers.
	template <class A, class B>
	StdValue operator()(const A &, const B &) const { return std::monostate(); }
};

// Ordering visitor with the same overload scheme as StdAdd. A pair with a non-number in it is
// never less, in either order, so two strings do not sort by their text.
struct StdLess {
	// Two integers compare without a cast, which keeps large values exact. In the mixed overloads
	// 9007199254740993 rounds to 9007199254740992.0 before the comparison.
	bool operator()(int64_t a, int64_t b) const { return a < b; }
	bool operator()(int64_t a, double b) const { return (double)a < b; }
	bool operator()(double a, int64_t b) const { return a < (double)b; }
	bool operator()(double a, double b) const { return a < b; }
	template <class A, class B>
	bool operator()(const A &, const B &) const { return false; }
};

// Gives a bare state with no standard libraries opened, which is enough for the C API calls used
// here. The caller owns it and must pass it to lua_close, done after the timed loop in each row.
lua_State *new_lua() {
	lua_State *L = luaL_newstate();
	return L;
}

} // namespace

//////////////////// construction and copies

static void BM_Variant_ConstructInt(benchmark::State &state) {
	int64_t i = 0;
	for (auto _ : state) {
		Variant v(i++);
		// Makes the compiler treat v as used; without it the construction could be removed and the
		// loop would time nothing.
		benchmark::DoNotOptimize(v);
	}
}
BENCHMARK(BM_Variant_ConstructInt);

static void BM_StdVariant_ConstructInt(benchmark::State &state) {
	int64_t i = 0;
	for (auto _ : state) {
		StdValue v(i++);
		benchmark::DoNotOptimize(v);
	}
}
BENCHMARK(BM_StdVariant_ConstructInt);
// BENCHMARK registers each row under its function's name, so renaming a benchmark means changing
// these strings as well.
QV_BENCH_RATIO("BM_Variant_ConstructInt", "BM_StdVariant_ConstructInt");

static void BM_Lua_PushPopInt(benchmark::State &state) {
	lua_State *L = new_lua();
	int64_t i = 0;
	for (auto _ : state) {
		lua_pushinteger(L, i++);
		benchmark::DoNotOptimize(lua_tointeger(L, -1));
		// Each round must leave the stack as it found it. Lua promises only a limited number of
		// free slots, and a value left behind per iteration would run past them.
		lua_pop(L, 1);
	}
	lua_close(L);
}
BENCHMARK(BM_Lua_PushPopInt);
QV_BENCH_RATIO("BM_Variant_ConstructInt", "BM_Lua_PushPopInt");

static void BM_Variant_CopyInt(benchmark::State &state) {
	Variant src(42);
	for (auto _ : state) {
		Variant v(src);
		benchmark::DoNotOptimize(v);
	}
}
BENCHMARK(BM_Variant_CopyInt);

static void BM_StdVariant_CopyInt(benchmark::State &state) {
	// The cast picks the int64_t alternative by exact type instead of leaving a plain int to the
	// variant's converting constructor.
	StdValue src(int64_t(42));
	for (auto _ : state) {
		StdValue v(src);
		benchmark::DoNotOptimize(v);
	}
}
BENCHMARK(BM_StdVariant_CopyInt);
QV_BENCH_RATIO("BM_Variant_CopyInt", "BM_StdVariant_CopyInt");

static void BM_Variant_CopyString(benchmark::State &state) {
	Variant src("sixteen chars ok");
	for (auto _ : state) {
		Variant v(src);
		benchmark::DoNotOptimize(v);
	}
}
BENCHMARK(BM_Variant_CopyString);

static void BM_StdVariant_CopyString(benchmark::State &state) {
	// The text is allocated once, outside the loop. Each copy only raises the reference count from
	// 1 to 2, and its destruction lowers it again, so no characters are copied.
	StdValue src(std::make_shared<std::u32string>(U"sixteen chars ok"));
	for (auto _ : state) {
		StdValue v(src);
		benchmark::DoNotOptimize(v);
	}
}
BENCHMARK(BM_StdVariant_CopyString);
QV_BENCH_RATIO("BM_Variant_CopyString", "BM_StdVariant_CopyString");

static void BM_Lua_CopyString(benchmark::State &state) {
	lua_State *L = new_lua();
	lua_pushstring(L, "sixteen chars ok");
	for (auto _ : state) {
		// Copies the reference to the string at the top of the stack. The pop below removes only
		// that copy, so index -1 names the original again in the next round.
		lua_pushvalue(L, -1);
		benchmark::DoNotOptimize(lua_touserdata(L, -1));
		lua_pop(L, 1);
	}
	lua_close(L);
}
BENCHMARK(BM_Lua_CopyString);
QV_BENCH_RATIO("BM_Variant_CopyString", "BM_Lua_CopyString");

//////////////////// operators

static void BM_Variant_AddInt(benchmark::State &state) {
	// r is declared outside the loop, so every round writes its result over the previous one
	// instead of starting from a new Variant.
	Variant a(1), b(2), r;
	bool valid;
	for (auto _ : state) {
		Variant::evaluate(Variant::OP_ADD, a, b, r, valid);
		benchmark::DoNotOptimize(r);
	}
}
BENCHMARK(BM_Variant_AddInt);

static void BM_StdVariant_AddInt(benchmark::State &state) {
	// r starts as std::monostate. Only the first assignment changes the alternative it holds;
	// later ones store int64_t over int64_t.
	StdValue a(int64_t(1)), b(int64_t(2)), r;
	for (auto _ : state) {
		r = std::visit(StdAdd(), a, b);
		benchmark::DoNotOptimize(r);
	}
}
BENCHMARK(BM_StdVariant_AddInt);
QV_BENCH_RATIO("BM_Variant_AddInt", "BM_StdVariant_AddInt");

static void BM_Lua_ArithAddInt(benchmark::State &state) {
	lua_State *L = new_lua();
	for (auto _ : state) {
		lua_pushinteger(L, 1);
		lua_pushinteger(L, 2);
		// Pops both operands and pushes the sum, so the stack goes from 2 values to 1 and the
		// single pop below empties it.
		lua_arith(L, LUA_OPADD);
		benchmark::DoNotOptimize(lua_tointeger(L, -1));
		lua_pop(L, 1);
	}
	lua_close(L);
}
BENCHMARK(BM_Lua_ArithAddInt);
QV_BENCH_RATIO("BM_Variant_AddInt", "BM_Lua_ArithAddInt");

static void BM_Variant_AddRealInt(benchmark::State &state) {
	Variant a(1.5), b(2), r;
	bool valid;
	for (auto _ : state) {
		Variant::evaluate(Variant::OP_ADD, a, b, r, valid);
		benchmark::DoNotOptimize(r);
	}
}
BENCHMARK(BM_Variant_AddRealInt);

static void BM_StdVariant_AddRealInt(benchmark::State &state) {
	StdValue a(1.5), b(int64_t(2)), r;
	for (auto _ : state) {
		r = std::visit(StdAdd(), a, b);
		benchmark::DoNotOptimize(r);
	}
}
BENCHMARK(BM_StdVariant_AddRealInt);
QV_BENCH_RATIO("BM_Variant_AddRealInt", "BM_StdVariant_AddRealInt");

static void BM_Variant_LessInt(benchmark::State &state) {
	Variant a(1), b(2);
	for (auto _ : state) {
		bool less = a < b;
		benchmark::DoNotOptimize(less);
	}
}
BENCHMARK(BM_Variant_LessInt);

static void BM_StdVariant_LessInt(benchmark::State &state) {
	StdValue a(int64_t(1)), b(int64_t(2));
	for (auto _ : state) {
		bool less = std::visit(StdLess(), a, b);
		benchmark::DoNotOptimize(less);
	}
}
BENCHMARK(BM_StdVariant_LessInt);
QV_BENCH_RATIO("BM_Variant_LessInt", "BM_StdVariant_LessInt");

static void BM_Lua_CompareInt(benchmark::State &state) {
	lua_State *L = new_lua();
	lua_pushinteger(L, 1);
	lua_pushinteger(L, 2);
	for (auto _ : state) {
		// lua_compare leaves its operands on the stack, so they are pushed once before the loop
		// and nothing is popped per round. Index -2 is 1 and -1 is 2, giving 1 for true.
		benchmark::DoNotOptimize(lua_compare(L, -2, -1, LUA_OPLT));
	}
	lua_close(L);
}
BENCHMARK(BM_Lua_CompareInt);
QV_BENCH_RATIO("BM_Variant_LessInt", "BM_Lua_CompareInt");

//////////////////// Dictionary

static void BM_Dictionary_InsertInt(benchmark::State &state) {
	const int n = state.range(0);
	for (auto _ : state) {
		// Created inside the loop, so a round covers growth from empty and the release at its end
		// as well as the insertions.
		Dictionary d;
		for (int i = 0; i < n; i++) {
			d[i] = i;
		}
		benchmark::DoNotOptimize(d.size());
	}
	// The reported time is for a whole round of n insertions; the item count adds a per-item rate
	// that can be compared between n = 8 and n = 1000.
	state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Dictionary_InsertInt)->Arg(8)->Arg(1000);

static void BM_StdUnorderedMap_InsertInt(benchmark::State &state) {
	const int n = state.range(0);
	for (auto _ : state) {
		// No reserve call, so rehashing while the map grows is part of the measured time.
		std::unordered_map<int64_t, StdValue> d;
		for (int i = 0; i < n; i++) {
			d[i] = int64_t(i);
		}
		benchmark::DoNotOptimize(d.size());
	}
	state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StdUnorderedMap_InsertInt)->Arg(8)->Arg(1000);
QV_BENCH_RATIO("BM_Dictionary_InsertInt", "BM_StdUnorderedMap_InsertInt");

static void BM_Lua_TableInsertInt(benchmark::State &state) {
	const int n = state.range(0);
	lua_State *L = new_lua();
	for (auto _ : state) {
		lua_newtable(L);
		for (int i = 0; i < n; i++) {
			// Keys 1000000 + i keep Lua from using its array part.
			lua_pushinteger(L, i);
			// Pops the value it stores, which puts the table back at index -1 for the next push.
			lua_rawseti(L, -2, 1000000 + i);
		}
		// Drops the only reference to the table. Its memory is reclaimed by Lua's collector, which
		// works during later allocations, so that cost falls into other rounds.
		lua_pop(L, 1);
	}
	state.SetItemsProcessed(state.iterations() * n);
	lua_close(L);
}
BENCHMARK(BM_Lua_TableInsertInt)->Arg(8)->Arg(1000);
QV_BENCH_RATIO("BM_Dictionary_InsertInt", "BM_Lua_TableInsertInt");

static void BM_Dictionary_LookupInt(benchmark::State &state) {
	const int n = state.range(0);
	Dictionary d;
	for (int i = 0; i < n; i++) {
		d[i] = i;
	}
	int k = 0;
	for (auto _ : state) {
		const Variant *v = d.getptr(k);
		benchmark::DoNotOptimize(v);
		// Walks the keys in order and wraps, for n = 8 from 7 back to 0, so every lookup hits. n
		// must not be zero.
		k = (k + 1) % n;
	}
}
BENCHMARK(BM_Dictionary_LookupInt)->Arg(8)->Arg(1000)->Arg(100000);

static void BM_StdUnorderedMap_LookupInt(benchmark::State &state) {
	const int n = state.range(0);
	std::unordered_map<int64_t, StdValue> d;
	for (int i = 0; i < n; i++) {
		d[i] = int64_t(i);
	}
	int64_t k = 0;
	for (auto _ : state) {
		auto it = d.find(k);
		benchmark::DoNotOptimize(it);
		k = (k + 1) % n;
	}
}
BENCHMARK(BM_StdUnorderedMap_LookupInt)->Arg(8)->Arg(1000)->Arg(100000);
QV_BENCH_RATIO("BM_Dictionary_LookupInt", "BM_StdUnorderedMap_LookupInt");

static void BM_Lua_TableLookupInt(benchmark::State &state) {
	const int n = state.range(0);
	lua_State *L = new_lua();
	lua_newtable(L);
	for (int i = 0; i < n; i++) {
		lua_pushinteger(L, i);
		lua_rawseti(L, -2, 1000000 + i);
	}
	int k = 0;
	for (auto _ : state) {
		// The offset must match the one used when filling the table, or each lookup would push
		// nil.
		lua_rawgeti(L, -1, 1000000 + k);
		benchmark::DoNotOptimize(lua_tointeger(L, -1));
		lua_pop(L, 1);
		k = (k + 1) % n;
	}
	lua_close(L);
}
BENCHMARK(BM_Lua_TableLookupInt)->Arg(8)->Arg(1000)->Arg(100000);
QV_BENCH_RATIO("BM_Dictionary_LookupInt", "BM_Lua_TableLookupInt");

static void BM_Dictionary_LookupString(benchmark::State &state) {
	const int n = state.range(0);
	Dictionary d;
	std::vector<Variant> keys;
	for (int i = 0; i < n; i++) {
		// Starting at 100000 gives every key six digits, so with n = 1000 all keys have 17
		// characters, from key_number_100000 to key_number_100999. They are built before the loop
		// to keep string building out of the timing.
		Variant key = String("key_number_") + itos(100000 + i);
		d[key] = i;
		keys.push_back(key);
	}
	int k = 0;
	for (auto _ : state) {
		const Variant *v = d.getptr(keys[k]);
		benchmark::DoNotOptimize(v);
		k = (k + 1) % n;
	}
}
BENCHMARK(BM_Dictionary_LookupString)->Arg(1000);

static void BM_Lua_TableLookupString(benchmark::State &state) {
	const int n = state.range(0);
	lua_State *L = new_lua();
	lua_newtable(L);
	std::vector<std::string> keys;
	for (int i = 0; i < n; i++) {
		keys.push_back("key_number_" + std::to_string(100000 + i));
		lua_pushinteger(L, i);
		// Lua keeps its own copy of the key text, so it does not matter that keys may reallocate
		// as it grows.
		lua_setfield(L, -2, keys.back().c_str());
	}
	int k = 0;
	for (auto _ : state) {
		// Takes a C string, so Lua has to find its own string object for the text each round
		// before it searches the table. The Dictionary row passes ready-made Variant keys.
		lua_getfield(L, -1, keys[k].c_str());
		benchmark::DoNotOptimize(lua_tointeger(L, -1));
		lua_pop(L, 1);
		k = (k + 1) % n;
	}
	lua_close(L);
}
BENCHMARK(BM_Lua_TableLookupString)->Arg(1000);
QV_BENCH_RATIO("BM_Dictionary_LookupString", "BM_Lua_TableLookupString");

//////////////////// Array

static void BM_Array_AppendIterate(benchmark::State &state) {
	const int n = state.range(0);
	for (auto _ : state) {
		Array a;
		for (int i = 0; i < n; i++) {
			a.push_back(i);
		}
		int64_t sum = 0;
		for (int i = 0; i < a.size(); i++) {
			sum += (int64_t)a[i];
		}
		// Using the sum, 499500 for n = 1000, keeps the compiler from dropping the reads.
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Array_AppendIterate)->Arg(1000);

// A record made and freed per round: the release path's own cost, with a
// nested record to free inside it.
static void BM_Array_NestedMakeRelease(benchmark::State &state) {
	for (auto _ : state) {
		Array inner;
		inner.push_back(1);
		Array outer;
		outer.push_back(inner);
		// Replaces the local handle before the round ends, leaving the element in outer to hold
		// the nested array, so that it is freed as part of releasing outer.
		inner = Array();
		benchmark::DoNotOptimize(outer.size());
	}
}
BENCHMARK(BM_Array_NestedMakeRelease);

static void BM_StdVector_NestedMakeRelease(benchmark::State &state) {
	for (auto _ : state) {
		auto inner = std::make_shared<std::vector<StdValue>>();
		inner->push_back(int64_t(1));
		auto outer = std::make_shared<std::vector<std::shared_ptr<std::vector<StdValue>>>>();
		outer->push_back(inner);
		// Lowers the nested vector's count from 2 to 1. The last reference then sits in outer,
		// whose destruction frees both.
		inner.reset();
		benchmark::DoNotOptimize(outer->size());
	}
}
BENCHMARK(BM_StdVector_NestedMakeRelease);
QV_BENCH_RATIO("BM_Array_NestedMakeRelease", "BM_StdVector_NestedMakeRelease");

static void BM_StdVector_AppendIterate(benchmark::State &state) {
	const int n = state.range(0);
	for (auto _ : state) {
		std::vector<StdValue> a;
		for (int i = 0; i < n; i++) {
			a.push_back(int64_t(i));
		}
		int64_t sum = 0;
		for (const StdValue &v : a) {
			// std::get checks the held alternative on each read and throws if it is not int64_t,
			// so the loop pays for a type check per element.
			sum += std::get<int64_t>(v);
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StdVector_AppendIterate)->Arg(1000);
QV_BENCH_RATIO("BM_Array_AppendIterate", "BM_StdVector_AppendIterate");

static void BM_Lua_TableAppendIterate(benchmark::State &state) {
	const int n = state.range(0);
	lua_State *L = new_lua();
	for (auto _ : state) {
		lua_newtable(L);
		for (int i = 0; i < n; i++) {
			lua_pushinteger(L, i);
			// Keys run from 1 to n, the sequence Lua can keep in a table's array part, unlike the
			// large keys of the Dictionary rows.
			lua_rawseti(L, -2, i + 1);
		}
		int64_t sum = 0;
		for (int i = 0; i < n; i++) {
			lua_rawgeti(L, -1, i + 1);
			sum += lua_tointeger(L, -1);
			lua_pop(L, 1);
		}
		benchmark::DoNotOptimize(sum);
		lua_pop(L, 1);
	}
	state.SetItemsProcessed(state.iterations() * n);
	lua_close(L);
}
BENCHMARK(BM_Lua_TableAppendIterate)->Arg(1000);
QV_BENCH_RATIO("BM_Array_AppendIterate", "BM_Lua_TableAppendIterate");
