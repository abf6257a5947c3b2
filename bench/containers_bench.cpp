// The engine's containers beside their standard counterparts on the same
// data: List / std::list, Map and Set / std::map and std::set, HashMap and
// OAHashMap / std::unordered_map, VMap / std::map (small), LocalVector and
// PoolVector / std::vector, List::sort / std::list::sort, and CommandQueueMT
// push + flush / a mutex-guarded std::deque of std::function.

#include "core/templates/command_queue_mt.h"
#include "core/templates/hash_map.h"
#include "core/templates/list.h"
#include "core/templates/local_vector.h"
#include "core/templates/map.h"
#include "core/templates/oa_hash_map.h"
#include "core/templates/pool_vector.h"
#include "core/templates/set.h"
#include "core/templates/vmap.h"
#include "core/string/ustring.h"

#include "bench/support/bench_ratio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <condition_variable>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Times each engine container against a standard one doing the same work on the same shuffled
// integer keys. The map rows share five template bodies (insert, hit, miss, iterate, erase), which
// reach each map type through a MapOps specialization; sets, lists, vectors, string keys and
// command queues have a hand-written pair of functions each. Registration macros run during static
// initialization, and the ratio macros pair rows by name, so a renamed benchmark needs its ratio
// line changed too. Results go to DoNotOptimize so that the compiler cannot drop the measured
// work.
const int N = 10000;

// N distinct keys in random order, and N keys that are not among them.
struct Keys {
	// Even numbers 0 to 19998: i = 3 gives 6 here and 7 in miss.
	std::vector<int> hit;
	// Odd numbers 1 to 19999. They lie in the same range as the stored keys, so an ordered map has
	// to search down between neighbours and cannot reject them by range.
	std::vector<int> miss;
	Keys() {
		// The fixed seed repeats the same order on every run with a given standard library. Both
		// shuffles draw from this one generator, so swapping them would change both orders.
		std::mt19937 rng(1234);
		for (int i = 0; i < N; i++) {
			hit.push_back(i * 2);
			miss.push_back(i * 2 + 1);
		}
		std::shuffle(hit.begin(), hit.end(), rng);
		std::shuffle(miss.begin(), miss.end(), rng);
	}
};
// Built before main starts the benchmarks and constant from then on, so all rows can read it
// without copying.
const Keys keys;

// Adapters so one benchmark body serves every map.
template <class M>
struct MapOps;

// The primary template has no body, so a map type without its own specialization fails to compile.
// Each one must supply put, has, erase and sum with these meanings.
template <>
struct MapOps<Map<int, int>> {
	// The key is stored as its own value, so sum comes to 0 + 2 + ... + 19998 = 99,990,000 for
	// every map type after fill.
	static void put(Map<int, int> &m, int k) { m.insert(k, k); }
	static bool has(const Map<int, int> &m, int k) { return m.has(k); }
	static void erase(Map<int, int> &m, int k) { m.erase(k); }
	static int64_t sum(const Map<int, int> &m) {
		int64_t s = 0;
		for (const Map<int, int>::Element *E = m.front(); E; E = E->next()) {
			s += E->value();
		}
		return s;
	}
};

template <>
struct MapOps<std::map<int, int>> {
	// operator[] first creates a zero value for a new key and then overwrites it.
	static void put(std::map<int, int> &m, int k) { m[k] = k; }
	static bool has(const std::map<int, int> &m, int k) { return m.count(k) != 0; }
	static void erase(std::map<int, int> &m, int k) { m.erase(k); }
	static int64_t sum(const std::map<int, int> &m) {
		int64_t s = 0;
		for (auto &kv : m) {
			s += kv.second;
		}
		return s;
	}
};

template <>
struct MapOps<HashMap<int, int>> {
	static void put(HashMap<int, int> &m, int k) { m[k] = k; }
	static bool has(const HashMap<int, int> &m, int k) { return m.has(k); }
	static void erase(HashMap<int, int> &m, int k) { m.erase(k); }
	// Walks by key: next(nullptr) yields the first key, and each key pointer is handed back to get
	// the one after, until null. It adds keys where the other specializations add values; the
	// totals agree only because put stores k under k.
	static int64_t sum(const HashMap<int, int> &m) {
		int64_t s = 0;
		for (const int *k = m.next(nullptr); k; k = m.next(k)) {
			s += *k;
		}
		return s;
	}
};

template <>
struct MapOps<OAHashMap<int, int>> {
	static void put(OAHashMap<int, int> &m, int k) { m.set(k, k); }
	static bool has(const OAHashMap<int, int> &m, int k) { return m.has(k); }
	static void erase(OAHashMap<int, int> &m, int k) { m.remove(k); }
	// The iterator carries its own valid flag, which ends the loop, and points at the value in
	// place.
	static int64_t sum(const OAHashMap<int, int> &m) {
		int64_t s = 0;
		for (auto it = m.first_entry(); it.valid; it = m.next_entry(it)) {
			s += *it.value;
		}
		return s;
	}
};

template <>
struct MapOps<std::unordered_map<int, int>> {
	static void put(std::unordered_map<int, int> &m, int k) { m[k] = k; }
	static bool has(const std::unordered_map<int, int> &m, int k) { return m.count(k) != 0; }
	static void erase(std::unordered_map<int, int> &m, int k) { m.erase(k); }
	static int64_t sum(const std::unordered_map<int, int> &m) {
		int64_t s = 0;
		for (auto &kv : m) {
			s += kv.second;
		}
		return s;
	}
};

// Inserts in shuffled order, so the tree maps are not fed one long ascending run.
template <class M>
void fill(M &m) {
	for (int k : keys.hit) {
		MapOps<M>::put(m, k);
	}
}

// The map is created and destroyed inside the timed loop, so the figure covers growth from empty
// and the release of all entries as well as the inserts.
template <class M>
void BM_Insert(benchmark::State &state) {
	for (auto _ : state) {
		M m;
		fill(m);
		benchmark::DoNotOptimize(&m);
	}
	// Counting N items per pass makes the reported rate one per key rather than one per pass.
	state.SetItemsProcessed(state.iterations() * N);
}

// The map is filled once, outside the timing, and probed in the order of insertion. Each hit adds
// 1, so found ends at 10000.
template <class M>
void BM_LookupHit(benchmark::State &state) {
	M m;
	fill(m);
	for (auto _ : state) {
		int found = 0;
		for (int k : keys.hit) {
			found += MapOps<M>::has(m, k);
		}
		benchmark::DoNotOptimize(found);
	}
	state.SetItemsProcessed(state.iterations() * N);
}

// Same as the hit row but with the odd keys, so found stays 0 and each lookup runs to its failing
// end.
template <class M>
void BM_LookupMiss(benchmark::State &state) {
	M m;
	fill(m);
	for (auto _ : state) {
		int found = 0;
		for (int k : keys.miss) {
			found += MapOps<M>::has(m, k);
		}
		benchmark::DoNotOptimize(found);
	}
	state.SetItemsProcessed(state.iterations() * N);
}

template <class M>
void BM_Iterate(benchmark::State &state) {
	M m;
	fill(m);
	for (auto _ : state) {
		benchmark::DoNotOptimize(MapOps<M>::sum(m));
	}
	state.SetItemsProcessed(state.iterations() * N);
}

// A pass empties the map, so each one needs a newly filled map, built while the clock is stopped.
// The map lives on the heap so that its destruction can be placed in a paused stretch too; a local
// would be destroyed after the last ResumeTiming.
template <class M>
void BM_Erase(benchmark::State &state) {
	for (auto _ : state) {
		state.PauseTiming();
		M *m = new M;
		fill(*m);
		state.ResumeTiming();
		for (int k : keys.hit) {
			MapOps<M>::erase(*m, k);
		}
		state.PauseTiming();
		delete m;
		state.ResumeTiming();
	}
	state.SetItemsProcessed(state.iterations() * N);
}

// m_name must be a string literal, since it is joined to the suffix by literal concatenation, as
// in "Map" "/Insert". The last line ends in a semicolon, so uses of the macro need none.
#define MAP_BENCHMARKS(m_name, m_type)                                   \
	BENCHMARK_TEMPLATE(BM_Insert, m_type)->Name(m_name "/Insert");         \
	BENCHMARK_TEMPLATE(BM_LookupHit, m_type)->Name(m_name "/LookupHit");   \
	BENCHMARK_TEMPLATE(BM_LookupMiss, m_type)->Name(m_name "/LookupMiss"); \
	BENCHMARK_TEMPLATE(BM_Iterate, m_type)->Name(m_name "/Iterate");       \
	BENCHMARK_TEMPLATE(BM_Erase, m_type)->Name(m_name "/Erase");

// These names have no comma in them. Map<int, int> written directly as a macro argument would be
// split in two at its comma.
typedef Map<int, int> EngineMap;
typedef std::map<int, int> StdMap;
typedef HashMap<int, int> EngineHashMap;
typedef OAHashMap<int, int> EngineOAHashMap;
typedef std::unordered_map<int, int> StdUnorderedMap;

// The ratio lines below name the prefix given here, not a full name such as "Map/Insert".
MAP_BENCHMARKS("Map", EngineMap)
MAP_BENCHMARKS("std::map", StdMap)
QV_BENCH_RATIO("Map", "std::map");
MAP_BENCHMARKS("HashMap", EngineHashMap)
MAP_BENCHMARKS("OAHashMap", EngineOAHashMap)
MAP_BENCHMARKS("std::unordered_map", StdUnorderedMap)
QV_BENCH_RATIO("HashMap", "std::unordered_map");
// std::unordered_map is the baseline of both engine hash maps, so it is registered once and named
// twice.
QV_BENCH_RATIO("OAHashMap", "std::unordered_map");

/* Sets */

void BM_Set_InsertLookup(benchmark::State &state) {
	for (auto _ : state) {
		Set<int> s;
		for (int k : keys.hit) {
			s.insert(k);
		}
		int found = 0;
		for (int k : keys.miss) {
			found += s.has(k);
		}
		benchmark::DoNotOptimize(found);
	}
	// One item here is an insert plus a failed lookup: a pass does 2N operations but counts N, in
	// both set rows.
	state.SetItemsProcessed(state.iterations() * N);
}
BENCHMARK(BM_Set_InsertLookup);

void BM_StdSet_InsertLookup(benchmark::State &state) {
	for (auto _ : state) {
		std::set<int> s;
		for (int k : keys.hit) {
			s.insert(k);
		}
		int found = 0;
		for (int k : keys.miss) {
			found += (int)s.count(k);
		}
		benchmark::DoNotOptimize(found);
	}
	state.SetItemsProcessed(state.iterations() * N);
}
BENCHMARK(BM_StdSet_InsertLookup);
QV_BENCH_RATIO("BM_Set_InsertLookup", "BM_StdSet_InsertLookup");

/* String keys */

std::vector<std::string> text_keys() {
	// Takes the first 1000 shuffled keys, so N must be at least 1000. A key of 42 gives
	// "node_property_42"; the strings share their first 14 characters and differ only in the
	// number, so comparing two of them has to read past the common part.
	std::vector<std::string> out;
	for (int i = 0; i < 1000; i++) {
		out.push_back("node_property_" + std::to_string(keys.hit[i]));
	}
	return out;
}

void BM_HashMap_StringLookupHit(benchmark::State &state) {
	std::vector<String> ks;
	// The range-for keeps the returned temporary vector alive for the whole loop. The conversion
	// to String happens here, before the timing starts.
	for (const std::string &s : text_keys()) {
		ks.push_back(String(s.c_str()));
	}
	HashMap<String, int> m;
	for (const String &k : ks) {
		m[k] = 1;
	}
	for (auto _ : state) {
		int found = 0;
		for (const String &k : ks) {
			found += m.has(k);
		}
		benchmark::DoNotOptimize(found);
	}
	state.SetItemsProcessed(state.iterations() * ks.size());
}
BENCHMARK(BM_HashMap_StringLookupHit);

void BM_StdUnorderedMap_StringLookupHit(benchmark::State &state) {
	std::vector<std::string> ks = text_keys();
	std::unordered_map<std::string, int> m;
	for (const std::string &k : ks) {
		m[k] = 1;
	}
	for (auto _ : state) {
		int found = 0;
		for (const std::string &k : ks) {
			found += (int)m.count(k);
		}
		benchmark::DoNotOptimize(found);
	}
	state.SetItemsProcessed(state.iterations() * ks.size());
}
BENCHMARK(BM_StdUnorderedMap_StringLookupHit);
QV_BENCH_RATIO("BM_HashMap_StringLookupHit", "BM_StdUnorderedMap_StringLookupHit");

/* Small sorted maps */

void BM_VMap_Small(benchmark::State &state) {
	VMap<int, int> m;
	for (int i = 0; i < 16; i++) {
		m.insert(keys.hit[i], i);
	}
	for (auto _ : state) {
		int found = 0;
		// Only the first 16 of these keys were inserted, so half the probes hit and half miss, and
		// found ends at 16.
		for (int i = 0; i < 32; i++) {
			found += m.has(keys.hit[i]);
		}
		benchmark::DoNotOptimize(found);
	}
	state.SetItemsProcessed(state.iterations() * 32);
}
BENCHMARK(BM_VMap_Small);

void BM_StdMap_Small(benchmark::State &state) {
	std::map<int, int> m;
	for (int i = 0; i < 16; i++) {
		m[keys.hit[i]] = i;
	}
	for (auto _ : state) {
		int found = 0;
		for (int i = 0; i < 32; i++) {
			found += (int)m.count(keys.hit[i]);
		}
		benchmark::DoNotOptimize(found);
	}
	state.SetItemsProcessed(state.iterations() * 32);
}
BENCHMARK(BM_StdMap_Small);
QV_BENCH_RATIO("BM_VMap_Small", "BM_StdMap_Small");

/* Lists */

void BM_List_PushIterate(benchmark::State &state) {
	// Building, walking and freeing the list are all timed, in both list rows.
	for (auto _ : state) {
		List<int> l;
		for (int k : keys.hit) {
			l.push_back(k);
		}
		int64_t s = 0;
		for (List<int>::Element *E = l.front(); E; E = E->next()) {
			s += E->get();
		}
		benchmark::DoNotOptimize(s);
	}
	state.SetItemsProcessed(state.iterations() * N);
}
BENCHMARK(BM_List_PushIterate);

void BM_StdList_PushIterate(benchmark::State &state) {
	for (auto _ : state) {
		std::list<int> l;
		for (int k : keys.hit) {
			l.push_back(k);
		}
		int64_t s = 0;
		for (int v : l) {
			s += v;
		}
		benchmark::DoNotOptimize(s);
	}
	state.SetItemsProcessed(state.iterations() * N);
}
BENCHMARK(BM_StdList_PushIterate);
QV_BENCH_RATIO("BM_List_PushIterate", "BM_StdList_PushIterate");

void BM_List_Sort(benchmark::State &state) {
	for (auto _ : state) {
		// The list is rebuilt unsorted for each pass with the clock stopped; otherwise every pass
		// after the first would sort sorted data.
		state.PauseTiming();
		List<int> l;
		for (int k : keys.hit) {
			l.push_back(k);
		}
		state.ResumeTiming();
		l.sort();
		benchmark::DoNotOptimize(l.front());
	}
	state.SetItemsProcessed(state.iterations() * N);
}
BENCHMARK(BM_List_Sort);

void BM_StdList_Sort(benchmark::State &state) {
	for (auto _ : state) {
		state.PauseTiming();
		std::list<int> l(keys.hit.begin(), keys.hit.end());
		state.ResumeTiming();
		l.sort();
		benchmark::DoNotOptimize(l.front());
	}
	state.SetItemsProcessed(state.iterations() * N);
}
BENCHMARK(BM_StdList_Sort);
QV_BENCH_RATIO("BM_List_Sort", "BM_StdList_Sort");

/* Vectors */

void BM_LocalVector_PushBack(benchmark::State &state) {
	for (auto _ : state) {
		// No space is reserved in either vector row, so the cost of growing is part of the figure.
		LocalVector<int> v;
		for (int k : keys.hit) {
			v.push_back(k);
		}
		benchmark::DoNotOptimize(v.ptr());
	}
	state.SetItemsProcessed(state.iterations() * N);
}
BENCHMARK(BM_LocalVector_PushBack);

void BM_StdVector_PushBack(benchmark::State &state) {
	for (auto _ : state) {
		std::vector<int> v;
		for (int k : keys.hit) {
			v.push_back(k);
		}
		benchmark::DoNotOptimize(v.data());
	}
	state.SetItemsProcessed(state.iterations() * N);
}
BENCHMARK(BM_StdVector_PushBack);
QV_BENCH_RATIO("BM_LocalVector_PushBack", "BM_StdVector_PushBack");

// A push_back into a block with spare room builds in place; a full block grows
// by half again, so a run of appends is amortised O(1).
void BM_PoolVector_PushBack1000(benchmark::State &state) {
	for (auto _ : state) {
		PoolVector<int> v;
		for (int i = 0; i < 1000; i++) {
			v.push_back(keys.hit[i]);
		}
		benchmark::DoNotOptimize(v.size());
	}
	state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_PoolVector_PushBack1000);

void BM_StdVector_PushBack1000(benchmark::State &state) {
	for (auto _ : state) {
		std::vector<int> v;
		for (int i = 0; i < 1000; i++) {
			v.push_back(keys.hit[i]);
		}
		benchmark::DoNotOptimize(v.data());
	}
	state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_StdVector_PushBack1000);
QV_BENCH_RATIO("BM_PoolVector_PushBack1000", "BM_StdVector_PushBack1000");

/* Command queue */

struct Server {
	// Has no lock: in the threaded rows only the consumer changes it, and the main thread reads it
	// after join.
	int64_t total = 0;
	// Takes an int and a float, so a queued command has to carry arguments of two types. With i
	// from 0 to 999 and 1.0f, a pass adds 499,500 + 1,000 = 500,500.
	void apply(int p_a, float p_b) { total += p_a + (int)p_b; }
};

const int COMMANDS = 1000;

void BM_CommandQueueMT_PushFlush(benchmark::State &state) {
	CommandQueueMT queue(false);
	// Queue and server outlive the passes; each pass ends with a flush, so the next does not start
	// with its commands.
	Server server;
	for (auto _ : state) {
		for (int i = 0; i < COMMANDS; i++) {
			queue.push(&server, &Server::apply, i, 1.0f);
		}
		queue.flush_all();
	}
	benchmark::DoNotOptimize(server.total);
	state.SetItemsProcessed(state.iterations() * COMMANDS);
}
BENCHMARK(BM_CommandQueueMT_PushFlush);

void BM_MutexDeque_PushFlush(benchmark::State &state) {
	std::mutex mutex;
	std::deque<std::function<void()>> queue;
	Server server;
	for (auto _ : state) {
		for (int i = 0; i < COMMANDS; i++) {
			// Taken and released for each push, like a real producer would, though no other thread
			// competes here.
			std::lock_guard<std::mutex> lock(mutex);
			// i is captured by value because it changes before the command runs; server is
			// captured by reference and must outlive the queue's contents.
			queue.emplace_back([&server, i]() { server.apply(i, 1.0f); });
		}
		// Held for the whole drain. This works because apply does not take the mutex itself.
		std::lock_guard<std::mutex> lock(mutex);
		while (!queue.empty()) {
			// The command runs before it is popped, since pop_front destroys it.
			queue.front()();
			queue.pop_front();
		}
	}
	benchmark::DoNotOptimize(server.total);
	state.SetItemsProcessed(state.iterations() * COMMANDS);
}
BENCHMARK(BM_MutexDeque_PushFlush);
QV_BENCH_RATIO("BM_CommandQueueMT_PushFlush", "BM_MutexDeque_PushFlush");

// A producer thread pushing while the consumer thread runs the commands.
void BM_CommandQueueMT_Threaded(benchmark::State &state) {
	for (auto _ : state) {
		// Queue, server and thread are new in each pass, so starting and joining the thread are
		// timed in both threaded rows.
		CommandQueueMT queue(true);
		Server server;
		std::atomic<bool> stop{ false };
		std::thread consumer([&]() {
			while (!stop.load()) {
				queue.wait_and_flush_one();
			}
			// The loop may see stop while commands are still queued; this runs the rest before the
			// thread ends.
			queue.flush_all();
		});
		for (int i = 0; i < COMMANDS * 10; i++) {
			queue.push(&server, &Server::apply, i, 1.0f);
		}
		// stop must be set before the last push. The other way round, the consumer could run that
		// command, still read false and wait again with nothing more to come, and join would hang.
		// The zero arguments leave total unchanged.
		stop = true;
		queue.push(&server, &Server::apply, 0, 0.0f); // wakes the consumer
		consumer.join();
		benchmark::DoNotOptimize(server.total);
	}
	state.SetItemsProcessed(state.iterations() * COMMANDS * 10);
}
// Wall-clock time is used because the commands run on the consumer thread, whose CPU time is not
// counted in that of the benchmark thread by default.
BENCHMARK(BM_CommandQueueMT_Threaded)->UseRealTime();

void BM_MutexDeque_Threaded(benchmark::State &state) {
	for (auto _ : state) {
		std::mutex mutex;
		std::condition_variable cv;
		std::deque<std::function<void()>> queue;
		Server server;
		// A plain bool is enough, as it is read and written only under the mutex.
		bool stop = false;
		std::thread consumer([&]() {
			std::unique_lock<std::mutex> lock(mutex);
			while (true) {
				// The predicate covers spurious wake-ups and notifications sent before the
				// consumer began to wait.
				cv.wait(lock, [&]() { return stop || !queue.empty(); });
				while (!queue.empty()) {
					// The command is moved out and popped under the lock, then run without it, so
					// the producer can push meanwhile.
					std::function<void()> f = std::move(queue.front());
					queue.pop_front();
					lock.unlock();
					f();
					lock.lock();
				}
				// Reached with the lock held since the queue was found empty, so no command is
				// left behind on return.
				if (stop) {
					return;
				}
			}
		});
		for (int i = 0; i < COMMANDS * 10; i++) {
			{
				// The inner scope releases the mutex before notify_one, so the woken consumer need
				// not block on it at once.
				std::lock_guard<std::mutex> lock(mutex);
				queue.emplace_back([&server, i]() { server.apply(i, 1.0f); });
			}
			cv.notify_one();
		}
		{
			// Setting stop under the mutex keeps it from falling between the consumer's predicate
			// check and its sleep, where the notification would be lost.
			std::lock_guard<std::mutex> lock(mutex);
			stop = true;
		}
		cv.notify_one();
		// Has to come before total is read and before the locals go away: the consumer uses them
		// by reference, and destroying a joinable std::thread terminates the program.
		consumer.join();
		benchmark::DoNotOptimize(server.total);
	}
	state.SetItemsProcessed(state.iterations() * COMMANDS * 10);
}
BENCHMARK(BM_MutexDeque_Threaded)->UseRealTime();
QV_BENCH_RATIO("BM_CommandQueueMT_Threaded", "BM_MutexDeque_Threaded");

} // namespace
