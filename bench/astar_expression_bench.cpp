// A* path search and Expression evaluation beside standard alternatives.
//
// A*: a W x W grid, 8 neighbours, 20% walls (fixed seed), straight-line step
// costs and heuristic in 32-bit floats, from one corner to the other. The
// engine's AStar runs beside a textbook A* (std::priority_queue with lazy
// deletion) and Boost Graph's astar_search over the same graph. The engine
// finds an already open point by a linear scan of its open list, so its rows
// grow faster than the others with W; the rows with a zero heuristic
// (Dijkstra order, a wide open list) show that scan most.
// Expression: "a*b+sin(c)" parsed once, executed 1,000,000 times, beside Lua
// 5.4 (luaL_loadstring once, lua_pcall each time) and muparser.
// Every row checks its answer against the others before timing.

#include "core/classes/a_star.h"
#include "core/classes/expression.h"

#include "bench/support/bench_ratio.h"

#include <benchmark/benchmark.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>
#include <muParser.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <queue>
#include <vector>

namespace {

//////////////////// the grid

struct Grid {
	// Cells are numbered row by row, cell = y * width + x: at width 64, cell 130 is x = 2, y = 2.
	// All three searches use these numbers as their point ids.
	int width = 0;
	std::vector<bool> wall;
	std::vector<std::vector<int>> adjacency; // neighbour cells of each open cell
	int start = 0;
	int goal = 0;

	float x(int p_cell) const { return (float)(p_cell % width); }
	float y(int p_cell) const { return (float)(p_cell / width); }
	// Serves as step cost and as heuristic: 1 for a straight step, about 1.414 for a diagonal one.
	// No route is shorter than the straight line, so the estimate doesn't exceed the real cost,
	// rounding aside.
	float distance(int p_a, int p_b) const {
		float dx = x(p_b) - x(p_a);
		float dy = y(p_b) - y(p_a);
		return std::sqrt(dx * dx + dy * dy);
	}
};

// Builds a grid on the first call for a width and hands back the same one later. The vector holds
// pointers, so references given out stay valid when it grows.
const Grid &grid(int p_width) {
	static std::vector<std::unique_ptr<Grid>> made;
	for (const std::unique_ptr<Grid> &g : made) {
		if (g->width == p_width) {
			return *g;
		}
	}
	std::unique_ptr<Grid> g(new Grid);
	g->width = p_width;
	int n = p_width * p_width;
	g->wall.resize(n);
	uint64_t state = 0x2545F4914F6CDD1Dull;
	for (int i = 0; i < n; i++) {
		state = state * 6364136223846793005ull + 1442695040888963407ull;
		// Uses the high bits, as the low bits of a generator modulo 2^64 repeat after short
		// periods. A remainder below 20 out of 100 makes a wall.
		g->wall[i] = (state >> 33) % 100 < 20;
	}
	g->start = 0;
	g->goal = n - 1;
	// Both ends are opened whatever was drawn. That doesn't promise a route between them;
	// check_route stops a row whose grid has none.
	g->wall[g->start] = g->wall[g->goal] = false;
	g->adjacency.resize(n);
	for (int cy = 0; cy < p_width; cy++) {
		for (int cx = 0; cx < p_width; cx++) {
			int c = cy * p_width + cx;
			if (g->wall[c]) {
				continue;
			}
			for (int dy = -1; dy <= 1; dy++) {
				for (int dx = -1; dx <= 1; dx++) {
					int nx = cx + dx, ny = cy + dy;
					// The range tests must come before the wall lookup, which would otherwise
					// index outside the vector. Diagonals pass even between two walls. The rule is
					// symmetric: if a lists b, b lists a, and the graph builders rely on that.
					if ((dx || dy) && nx >= 0 && ny >= 0 && nx < p_width && ny < p_width && !g->wall[ny * p_width + nx]) {
						g->adjacency[c].push_back(ny * p_width + nx);
					}
				}
			}
		}
	}
	made.push_back(std::move(g));
	return *made.back();
}

float path_cost(const Grid &p_grid, const std::vector<int> &p_path) {
	// An empty path also sums to 0, so callers must test for emptiness themselves.
	float cost = 0;
	for (size_t i = 1; i < p_path.size(); i++) {
		cost += p_grid.distance(p_path[i - 1], p_path[i]);
	}
	return cost;
}

//////////////////// the engine

// The graph without a heuristic: the search takes points in Dijkstra order.
class AStarNoHeuristic : public AStar {
public:
	real_t _estimate_cost(int, int) override { return 0; }
};

// The caller owns the result and frees it with memdelete.
AStar *engine_graph(const Grid &p_grid, bool p_heuristic) {
	AStar *astar = p_heuristic ? memnew(AStar) : memnew(AStarNoHeuristic);
	int n = p_grid.width * p_grid.width;
	astar->reserve_space(n + n / 8);
	for (int c = 0; c < n; c++) {
		if (!p_grid.wall[c]) {
			astar->add_point(c, Vector3(p_grid.x(c), p_grid.y(c), 0));
		}
	}
	// A second pass, so that both ends of a connection are already points. nb > c takes each pair
	// of neighbours once.
	for (int c = 0; c < n; c++) {
		for (int nb : p_grid.adjacency[c]) {
			if (nb > c) {
				astar->connect_points(c, nb);
			}
		}
	}
	return astar;
}

std::vector<int> engine_path(AStar *p_astar, const Grid &p_grid) {
	PoolVector<int> ids = p_astar->get_id_path(p_grid.start, p_grid.goal);
	std::vector<int> path;
	for (int i = 0; i < ids.size(); i++) {
		path.push_back(ids[i]);
	}
	return path;
}

//////////////////// textbook A*

std::vector<int> textbook_path(const Grid &p_grid, bool p_heuristic) {
	int n = p_grid.width * p_grid.width;
	std::vector<float> g(n, std::numeric_limits<float>::infinity());
	std::vector<int> parent(n, -1);
	std::vector<char> closed(n, 0);
	struct Entry {
		float f;
		int cell;
		// std::greater uses this to put the smallest f on top; by default priority_queue would
		// give the largest.
		bool operator>(const Entry &p_o) const { return f > p_o.f; }
	};
	std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
	auto h = [&](int c) { return p_heuristic ? p_grid.distance(c, p_grid.goal) : 0.0f; };
	g[p_grid.start] = 0;
	open.push({ h(p_grid.start), p_grid.start });
	while (!open.empty()) {
		int u = open.top().cell;
		open.pop();
		if (closed[u]) {
			continue; // a stale entry: lazy deletion
		}
		// Stops when the goal is taken off the queue, not when it is first reached, because until
		// then a cheaper way to it may still be waiting.
		if (u == p_grid.goal) {
			break;
		}
		closed[u] = 1;
		for (int v : p_grid.adjacency[u]) {
			if (closed[v]) {
				continue;
			}
			float ng = g[u] + p_grid.distance(u, v);
			// A better cost pushes a second entry and leaves the older one queued; the closed test
			// drops that one when it surfaces.
			if (ng < g[v]) {
				g[v] = ng;
				parent[v] = u;
				open.push({ ng + h(v), v });
			}
		}
	}
	std::vector<int> path;
	if (parent[p_grid.goal] < 0) {
		return path;
	}
	// The start keeps parent -1, since no cost falls below its 0, and that ends the walk.
	for (int c = p_grid.goal; c != -1; c = parent[c]) {
		path.insert(path.begin(), c);
	}
	return path;
}

//////////////////// Boost Graph

typedef boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS, boost::no_property, boost::property<boost::edge_weight_t, float>> BoostGraph;

// Thrown to leave astar_search at the goal, since the search by itself goes on until its queue is
// empty.
struct BoostFound {};

struct BoostGoal : public boost::default_astar_visitor {
	int goal;
	explicit BoostGoal(int p_goal) :
			goal(p_goal) {}
	// Called as a vertex is taken from the queue, the same moment at which textbook_path stops.
	void examine_vertex(BoostGraph::vertex_descriptor p_u, const BoostGraph &) {
		if ((int)p_u == goal) {
			throw BoostFound();
		}
	}
};

struct BoostHeuristic : public boost::astar_heuristic<BoostGraph, float> {
	const Grid *grid;
	bool use;
	BoostHeuristic(const Grid *p_grid, bool p_use) :
			grid(p_grid),
			use(p_use) {}
	float operator()(BoostGraph::vertex_descriptor p_u) const { return use ? grid->distance((int)p_u, grid->goal) : 0.0f; }
};

// Cached by width alone, so p_grid must come from grid(), where a width stands for one layout.
const BoostGraph &boost_graph(const Grid &p_grid) {
	static std::vector<std::pair<int, std::unique_ptr<BoostGraph>>> made;
	for (auto &m : made) {
		if (m.first == p_grid.width) {
			return *m.second;
		}
	}
	int n = p_grid.width * p_grid.width;
	// Walls get vertices too, without edges, so that descriptors equal cell numbers.
	std::unique_ptr<BoostGraph> g(new BoostGraph(n));
	for (int c = 0; c < n; c++) {
		for (int nb : p_grid.adjacency[c]) {
			// The graph is undirected, so one edge serves both ways; without this test each pair
			// would be stored twice.
			if (nb > c) {
				boost::add_edge(c, nb, p_grid.distance(c, nb), *g);
			}
		}
	}
	made.emplace_back(p_grid.width, std::move(g));
	return *made.back().second;
}

std::vector<int> boost_path(const Grid &p_grid, bool p_heuristic) {
	const BoostGraph &g = boost_graph(p_grid);
	std::vector<BoostGraph::vertex_descriptor> pred(boost::num_vertices(g));
	std::vector<float> dist(boost::num_vertices(g));
	std::vector<int> path;
	try {
		boost::astar_search(g, p_grid.start, BoostHeuristic(&p_grid, p_heuristic),
				boost::predecessor_map(&pred[0]).distance_map(&dist[0]).visitor(BoostGoal(p_grid.goal)));
	} catch (const BoostFound &) {
		// The exception is the normal outcome; if the search ends without it, the path stays
		// empty. Boost makes the start its own predecessor, so the walk compares with start and
		// adds it afterwards.
		for (int c = p_grid.goal; c != p_grid.start; c = (int)pred[c]) {
			path.insert(path.begin(), c);
		}
		path.insert(path.begin(), p_grid.start);
	}
	return path;
}

// The reference cost of a grid's shortest route; a row whose answer differs stops with an error.
bool check_route(benchmark::State &p_state, const Grid &p_grid, const std::vector<int> &p_path) {
	std::vector<int> reference = textbook_path(p_grid, true);
	// Compares costs, not cells, since several routes may tie as the shortest. The margin of 0.01
	// takes up the rounding of float sums added in a different order.
	if (reference.empty() || p_path.empty() || std::fabs(path_cost(p_grid, p_path) - path_cost(p_grid, reference)) > 1e-2f) {
		p_state.SkipWithError("routes differ");
		return false;
	}
	p_state.counters["cost"] = path_cost(p_grid, p_path);
	return true;
}

void BM_AStar_Engine(benchmark::State &state) {
	const Grid &g = grid((int)state.range(0));
	bool heuristic = state.range(1) != 0;
	AStar *astar = engine_graph(g, heuristic);
	// A failed check skips the loop but still reaches the memdelete below.
	if (check_route(state, g, engine_path(astar, g))) {
		for (auto _ : state) {
			PoolVector<int> path = astar->get_id_path(g.start, g.goal);
			benchmark::DoNotOptimize(path.size());
		}
	}
	memdelete(astar);
}

void BM_AStar_Textbook(benchmark::State &state) {
	const Grid &g = grid((int)state.range(0));
	bool heuristic = state.range(1) != 0;
	if (!check_route(state, g, textbook_path(g, heuristic))) {
		return;
	}
	for (auto _ : state) {
		std::vector<int> path = textbook_path(g, heuristic);
		benchmark::DoNotOptimize(path.size());
	}
}

void BM_AStar_Boost(benchmark::State &state) {
	const Grid &g = grid((int)state.range(0));
	bool heuristic = state.range(1) != 0;
	// Besides checking the route, this call builds and caches the Boost graph on first use, which
	// keeps the building out of the timed loop.
	if (!check_route(state, g, boost_path(g, heuristic))) {
		return;
	}
	for (auto _ : state) {
		std::vector<int> path = boost_path(g, heuristic);
		benchmark::DoNotOptimize(path.size());
	}
}

// Grid width, then 1 for the straight-line heuristic or 0 for none.
void grid_args(benchmark::internal::Benchmark *b) {
	for (int width : { 64, 128, 256 }) {
		b->Args({ width, 1 });
	}
	b->Args({ 256, 0 });
	b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_AStar_Engine)->Apply(grid_args);
BENCHMARK(BM_AStar_Textbook)->Apply(grid_args);
BENCHMARK(BM_AStar_Boost)->Apply(grid_args);

//////////////////// expressions

const double A = 1.5, B = 2.0, C = 0.5;
// 1.5 * 2 + sin(0.5), about 3.479. The rows compare with it exactly, so an evaluator that rounded
// to float would fail.
const double EXPECTED = A * B + std::sin(C);
const int EXECUTIONS = 1000000;

void BM_Expression_Engine(benchmark::State &state) {
	Ref<Expression> e = memnew(Expression);
	Vector<String> names;
	names.push_back("a");
	names.push_back("b");
	names.push_back("c");
	e->parse("a*b+sin(c)", names);
	// Inputs go by position and must follow the order of names: a, b, c.
	Array inputs;
	inputs.push_back(A);
	inputs.push_back(B);
	inputs.push_back(C);
	if (double(e->execute(inputs)) != EXPECTED) {
		state.SkipWithError("wrong value");
		return;
	}
	for (auto _ : state) {
		Variant v = e->execute(inputs);
		benchmark::DoNotOptimize(v);
	}
}

void BM_Expression_Lua(benchmark::State &state) {
	lua_State *L = luaL_newstate();
	luaL_openlibs(L);
	lua_pushnumber(L, A);
	lua_setglobal(L, "a");
	lua_pushnumber(L, B);
	lua_setglobal(L, "b");
	lua_pushnumber(L, C);
	lua_setglobal(L, "c");
	luaL_loadstring(L, "return a*b+math.sin(c)");
	// Remembers where the compiled chunk sits on the stack. lua_pcall consumes the function it
	// calls, so a copy is pushed before each call and the chunk stays.
	int chunk = lua_gettop(L);
	lua_pushvalue(L, chunk);
	lua_pcall(L, 0, 1, 0);
	bool right = lua_tonumber(L, -1) == EXPECTED;
	lua_pop(L, 1);
	if (!right) {
		state.SkipWithError("wrong value");
	} else {
		for (auto _ : state) {
			lua_pushvalue(L, chunk);
			lua_pcall(L, 0, 1, 0);
			benchmark::DoNotOptimize(lua_tonumber(L, -1));
			lua_pop(L, 1);
		}
	}
	lua_close(L);
}

void BM_Expression_MuParser(benchmark::State &state) {
	// The parser keeps pointers to these variables, so they must outlive it.
	double a = A, b = B, c = C;
	mu::Parser p;
	p.DefineVar("a", &a);
	p.DefineVar("b", &b);
	p.DefineVar("c", &c);
	p.SetExpr("a*b+sin(c)");
	// The first Eval also turns the text into bytecode, so the loop below times evaluation alone.
	if (p.Eval() != EXPECTED) {
		state.SkipWithError("wrong value");
		return;
	}
	for (auto _ : state) {
		benchmark::DoNotOptimize(p.Eval());
	}
}

BENCHMARK(BM_Expression_Engine)->Iterations(EXECUTIONS)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_Expression_Lua)->Iterations(EXECUTIONS)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_Expression_MuParser)->Iterations(EXECUTIONS)->Unit(benchmark::kNanosecond);

} // namespace

// Engine rows read against their standard rows (bench/support/bench_ratio.h).
QV_BENCH_RATIO("BM_AStar_Engine", "BM_AStar_Textbook");
QV_BENCH_RATIO("BM_AStar_Engine", "BM_AStar_Boost");
QV_BENCH_RATIO("BM_Expression_Engine", "BM_Expression_Lua");
QV_BENCH_RATIO("BM_Expression_Engine", "BM_Expression_MuParser");
