// Calls by name and property access beside a direct virtual call and Lua
// 5.4 doing the same work: one int argument in, one int out, and one int
// field read and written. Every call by name goes through the class
// registry's read lock, the parent chain and the argument conversion.

#include "core/object/class_db.h"
#include "core/object/message_queue.h"
#include "core/object/reference.h"

#include "bench/support/bench_ratio.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace {

class BenchBase : public Object {
	QVCLASS(BenchBase, Object);

public:
	int value = 0;
	virtual int add(int p_x) { return p_x + value; }
	void set_value(int p_value) { value = p_value; }
	int get_value() const { return value; }
	int type_of(const Variant &p_v) const { return p_v.get_type(); }

protected:
	static void _bind_methods() {
		ClassDB::bind_method("add", &BenchBase::add);
		ClassDB::bind_method("set_value", &BenchBase::set_value);
		ClassDB::bind_method("get_value", &BenchBase::get_value);
		ClassDB::bind_method("type_of", &BenchBase::type_of);
		ADD_PROPERTY(PropertyInfo(Variant::INT, "value"), "set_value", "get_value");
	}
};

// Three levels below the declaring class, as engine nodes usually are.
class BenchMid : public BenchBase {
	QVCLASS(BenchMid, BenchBase);
};
class BenchLeaf : public BenchMid {
	QVCLASS(BenchLeaf, BenchMid);

public:
	int add(int p_x) override { return p_x + value + 1; }
};

// The object every row calls, made before each run and freed after it, so the
// program ends with no object alive.
BenchLeaf *bench_obj = nullptr;

void make_object(const benchmark::State &) {
	static bool registered = false;
	if (!registered) {
		ClassDB::register_class<BenchBase>();
		ClassDB::register_class<BenchMid>();
		ClassDB::register_class<BenchLeaf>();
		ClassDB::add_signal("BenchBase", MethodInfo("changed", PropertyInfo(Variant::INT, "value")));
		registered = true;
	}
	bench_obj = memnew(BenchLeaf);
}

void free_object(const benchmark::State &) {
	memdelete(bench_obj);
	bench_obj = nullptr;
}

#define OBJECT_BENCHMARK(m_func) BENCHMARK(m_func)->Setup(make_object)->Teardown(free_object)

void BM_DirectVirtualCall(benchmark::State &state) {
	BenchBase *obj = bench_obj;
	int x = 0;
	for (auto _ : state) {
		benchmark::DoNotOptimize(obj);
		x = obj->add(x) & 1023;
		benchmark::DoNotOptimize(x);
	}
}
OBJECT_BENCHMARK(BM_DirectVirtualCall)->ThreadRange(1, 4);
QV_BENCH_RATIO("BM_CallByName", "BM_DirectVirtualCall");

void BM_CallByName(benchmark::State &state) {
	Object *obj = bench_obj;
	const StringName add_name("add");
	Variant arg = 0;
	const Variant *args[1] = { &arg };
	Variant::CallError ce;
	for (auto _ : state) {
		Variant r = obj->call(add_name, args, 1, ce);
		arg = int64_t(r) & 1023;
	}
	benchmark::DoNotOptimize(arg);
}
OBJECT_BENCHMARK(BM_CallByName)->ThreadRange(1, 4);

void BM_Ptrcall(benchmark::State &state) {
	Object *obj = bench_obj;
	MethodBind *mb = ClassDB::get_method("BenchLeaf", "add");
	int64_t x = 0, r = 0;
	const void *args[1] = { &x };
	for (auto _ : state) {
		mb->ptrcall(obj, args, &r);
		x = r & 1023;
	}
	benchmark::DoNotOptimize(x);
}
OBJECT_BENCHMARK(BM_Ptrcall);

// A method taking a Variant, which receives its own copy of the argument: an
// int (the tag and the number copied) or a String (one more count on its
// text, taken and dropped atomically).
const Variant &variant_argument(const benchmark::State &state) {
	static const Variant number = 7;
	static const Variant text = String("a text long enough to live on the heap");
	return state.range(0) ? text : number;
}

void BM_CallByNameVariantArgument(benchmark::State &state) {
	Object *obj = bench_obj;
	const StringName type_of_name("type_of");
	const Variant arg = variant_argument(state);
	const Variant *args[1] = { &arg };
	Variant::CallError ce;
	int64_t sum = 0;
	for (auto _ : state) {
		sum += int64_t(obj->call(type_of_name, args, 1, ce));
	}
	benchmark::DoNotOptimize(sum);
}
OBJECT_BENCHMARK(BM_CallByNameVariantArgument)->ArgName("text")->Arg(0)->Arg(1);

void BM_PtrcallVariantArgument(benchmark::State &state) {
	Object *obj = bench_obj;
	MethodBind *mb = ClassDB::get_method("BenchLeaf", "type_of");
	const Variant arg = variant_argument(state);
	const void *args[1] = { &arg };
	int64_t r = 0, sum = 0;
	for (auto _ : state) {
		mb->ptrcall(obj, args, &r);
		sum += r;
	}
	benchmark::DoNotOptimize(sum);
}
OBJECT_BENCHMARK(BM_PtrcallVariantArgument)->ArgName("text")->Arg(0)->Arg(1);
QV_BENCH_RATIO("BM_CallByNameVariantArgument", "BM_CallByName");
QV_BENCH_RATIO("BM_PtrcallVariantArgument", "BM_Ptrcall");

void BM_PropertySetGet(benchmark::State &state) {
	Object *obj = bench_obj;
	const StringName value_name("value");
	int64_t x = 0;
	for (auto _ : state) {
		obj->set(value_name, x);
		x = (int64_t(obj->get(value_name)) + 1) & 1023;
	}
	benchmark::DoNotOptimize(x);
}
OBJECT_BENCHMARK(BM_PropertySetGet);

// One emission reaching one connected method with one int argument.
void BM_SignalEmit(benchmark::State &state) {
	BenchLeaf *source = memnew(BenchLeaf);
	source->connect("changed", bench_obj, "set_value");
	const StringName changed_name("changed");
	Variant arg = 1;
	const Variant *args[1] = { &arg };
	for (auto _ : state) {
		source->emit_signal(changed_name, args, 1);
	}
	benchmark::DoNotOptimize(bench_obj->value);
	memdelete(source);
}
OBJECT_BENCHMARK(BM_SignalEmit);

// One emission of a signal nobody connected to, the most common kind: a
// control's resize or redraw announces itself whether or not anyone listens.
void BM_SignalEmitUnconnected(benchmark::State &state) {
	const StringName changed_name("changed");
	Variant arg = 1;
	const Variant *args[1] = { &arg };
	for (auto _ : state) {
		benchmark::DoNotOptimize(bench_obj->emit_signal(changed_name, args, 1));
	}
}
OBJECT_BENCHMARK(BM_SignalEmitUnconnected);

// A frame's worth of deferred work and the flush that runs it: 100 calls by
// name with one int argument to one object, or 100 native callbacks to 100
// objects (a redraw of each), queued and then flushed.
const int QUEUED = 100;

void BM_MessageQueueCalls(benchmark::State &state) {
	MessageQueue queue(1024);
	const ObjectID id = bench_obj->get_instance_id();
	const StringName set_value_name("set_value");
	for (auto _ : state) {
		for (int i = 0; i < QUEUED; i++) {
			queue.push_call(id, set_value_name, i);
		}
		queue.flush();
	}
	benchmark::DoNotOptimize(bench_obj->value);
}
OBJECT_BENCHMARK(BM_MessageQueueCalls);

void bump_value(Object *p_target) {
	static_cast<BenchBase *>(p_target)->value++;
}

void BM_MessageQueueCallbacks(benchmark::State &state) {
	static const MessageQueue::Callback bump = { &bump_value, "bump_value" };
	MessageQueue queue(1024);
	std::vector<BenchLeaf *> targets;
	for (int i = 0; i < QUEUED; i++) {
		targets.push_back(memnew(BenchLeaf));
	}
	for (auto _ : state) {
		for (BenchLeaf *target : targets) {
			queue.push_callback(target->get_instance_id(), &bump);
		}
		queue.flush();
	}
	benchmark::DoNotOptimize(targets.back()->value);
	for (BenchLeaf *target : targets) {
		memdelete(target);
	}
}
OBJECT_BENCHMARK(BM_MessageQueueCallbacks);

// The object registry's own cost: 1000 plain objects made and then freed
// per round beside 10k that stay alive (a scene's worth), and 1000 lookups
// by id among those 10k.
const int REGISTRY_LIVE = 10000;
const int REGISTRY_ROUND = 1000;

void BM_ObjectMakeFree(benchmark::State &state) {
	std::vector<Object *> live, round(REGISTRY_ROUND);
	for (int i = 0; i < REGISTRY_LIVE; i++) {
		live.push_back(memnew(Object));
	}
	for (auto _ : state) {
		for (Object *&o : round) {
			o = memnew(Object);
		}
		for (Object *o : round) {
			memdelete(o);
		}
	}
	for (Object *o : live) {
		memdelete(o);
	}
	state.SetItemsProcessed(state.iterations() * REGISTRY_ROUND);
}
OBJECT_BENCHMARK(BM_ObjectMakeFree);

void BM_ObjectLookup(benchmark::State &state) {
	std::vector<Object *> live;
	std::vector<ObjectID> ids;
	for (int i = 0; i < REGISTRY_LIVE; i++) {
		live.push_back(memnew(Object));
		ids.push_back(live.back()->get_instance_id());
	}
	for (auto _ : state) {
		for (int i = 0; i < REGISTRY_ROUND; i++) {
			benchmark::DoNotOptimize(ObjectDB::get_instance(ids[(i * 7919) % REGISTRY_LIVE]));
		}
	}
	for (Object *o : live) {
		memdelete(o);
	}
	state.SetItemsProcessed(state.iterations() * REGISTRY_ROUND);
}
OBJECT_BENCHMARK(BM_ObjectLookup);

// A reference-counted object made and dropped per round, its last count
// going from a Ref and then from a Variant: the release path's own cost
// (the pre-delete notification, the registry, the free), beside a
// shared_ptr to a polymorphic object of the same size.
void BM_ReferenceMakeRelease(benchmark::State &state) {
	for (auto _ : state) {
		Ref<Reference> r;
		r.instance();
		Variant v = r;
		r = Ref<Reference>();
		benchmark::DoNotOptimize(v.get_type());
	}
}
BENCHMARK(BM_ReferenceMakeRelease);

struct SharedBenchObject {
	uint8_t bytes[sizeof(Reference) - sizeof(void *)] = {};
	virtual ~SharedBenchObject() {}
};

void BM_SharedPtrMakeRelease(benchmark::State &state) {
	for (auto _ : state) {
		std::shared_ptr<SharedBenchObject> r = std::make_shared<SharedBenchObject>();
		std::shared_ptr<SharedBenchObject> v = r;
		r.reset();
		benchmark::DoNotOptimize(v.get());
	}
}
BENCHMARK(BM_SharedPtrMakeRelease);
QV_BENCH_RATIO("BM_ReferenceMakeRelease", "BM_SharedPtrMakeRelease");

struct LuaState {
	lua_State *L;
	LuaState() {
		L = luaL_newstate();
		luaL_openlibs(L);
		luaL_dostring(L, "function add(x) return x + 1 end\nobj = { value = 0 }");
	}
	~LuaState() { lua_close(L); }
};

void BM_LuaCall(benchmark::State &state) {
	LuaState ls;
	lua_State *L = ls.L;
	lua_Integer x = 0;
	for (auto _ : state) {
		lua_getglobal(L, "add");
		lua_pushinteger(L, x);
		lua_call(L, 1, 1);
		x = lua_tointeger(L, -1) & 1023;
		lua_pop(L, 1);
	}
	benchmark::DoNotOptimize(x);
}
BENCHMARK(BM_LuaCall);
QV_BENCH_RATIO("BM_CallByName", "BM_LuaCall");
QV_BENCH_RATIO("BM_Ptrcall", "BM_DirectVirtualCall");

void BM_LuaTableFieldSetGet(benchmark::State &state) {
	LuaState ls;
	lua_State *L = ls.L;
	lua_getglobal(L, "obj");
	lua_Integer x = 0;
	for (auto _ : state) {
		lua_pushinteger(L, x);
		lua_setfield(L, -2, "value");
		lua_getfield(L, -1, "value");
		x = (lua_tointeger(L, -1) + 1) & 1023;
		lua_pop(L, 1);
	}
	benchmark::DoNotOptimize(x);
}
BENCHMARK(BM_LuaTableFieldSetGet);
QV_BENCH_RATIO("BM_PropertySetGet", "BM_LuaTableFieldSetGet");

} // namespace
