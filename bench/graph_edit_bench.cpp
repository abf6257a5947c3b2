// Drawing a graph canvas's connections beside cairo flattening the same
// curves (Debian's libcairo2-dev).
//
// - Ours: 100 nodes of 4 rows, 2,000 connections between their ports; each
//   iteration redraws the connections layer (one message-queue flush): every
//   curve is looked up, flattened by adaptive subdivision and recorded as a
//   coloured polyline 2 wide.
// - cairo's: the same 2,000 cubic curves (same ends and handles), each made a
//   path and flattened with cairo_copy_path_flat at the tolerance that gives
//   as many points as ours do, so both cut the curves as finely.
// Aim: within twice cairo's time, since ours also grades the colours and
// records a wide line.

#include "bench/support/bench_ratio.h"
#include "bench/support/bench_scene.h"

#include "scene/gui/graph_edit.h"
#include "scene/gui/graph_node.h"
#include "scene/main/viewport.h"
#include "servers/visual/redoru_rezize_canvas.h"
#include "servers/visual/redoru_rezize_globals.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <vector>

namespace {

const int NODES = 100;
const int ROWS = 4;
const int CONNECTIONS = 2000;

struct Cubic {
	Vector2 from, control_1, control_2, to;
};

// The canvas with its nodes and connections, drawn once.
struct GraphScene {
	BenchScene scene;
	GraphEdit *graph = nullptr;
	Control *layer = nullptr;

	GraphScene() {
		graph = memnew(GraphEdit);
		graph->set_size(Size2(1600, 1200));
		scene.tree->get_root()->add_child(graph);
		for (int n = 0; n < NODES; n++) {
			GraphNode *node = memnew(GraphNode);
			node->set_name("n" + itos(n));
			for (int r = 0; r < ROWS; r++) {
				Control *row = memnew(Control);
				row->set_custom_minimum_size(Size2(60, 20));
				node->add_child(row);
				node->set_slot(r, true, 0, Color(0.2f, 0.6f, 1, 1), true, 0, Color(1, 0.5f, 0.1f, 1));
			}
			node->set_offset(Vector2((n % 10) * 160, (n / 10) * 120));
			graph->add_child(node);
		}
		// A fixed spread of distinct connections, forward and backward.
		uint32_t seed = 12345;
		while (graph->get_connections().size() < CONNECTIONS) {
			seed = seed * 1103515245 + 12345;
			const int from = (seed >> 8) % NODES;
			const int to = (seed >> 16) % NODES;
			graph->connect_node("n" + itos(from), (seed >> 4) % ROWS, "n" + itos(to), (seed >> 24) % ROWS);
		}
		layer = Object::cast_to<Control>(graph->get_node(NodePath("CLAYER")));
		MessageQueue::get_singleton()->flush();
		MessageQueue::get_singleton()->flush();
	}
	// The points the last redraw of the layer recorded.
	int recorded_points() const {
		const RedoruRezizeCanvas::Item *item = RedoruRezizeGlobals::canvas->canvas_item_owner.get_or_null(layer->get_canvas_item());
		int points = 0;
		for (int i = 0; i < int(item->commands.size()); i++) {
			const RedoruRezizeCanvas::Item::Command *c = item->commands[i];
			if (c->type == RedoruRezizeCanvas::Item::Command::TYPE_POLYLINE) {
				points += static_cast<const RedoruRezizeCanvas::Item::CommandPolyLine *>(c)->triangles.size() / 2;
			}
		}
		return points;
	}
	// The curves as the layer draws them: port to port, handles along x.
	std::vector<Cubic> curves() const {
		std::vector<Cubic> out;
		const float zoom = graph->get_zoom();
		const float len_pos = graph->get_constant("bezier_len_pos");
		const float len_neg = graph->get_constant("bezier_len_neg");
		for (const List<GraphEdit::Connection>::Element *e = graph->get_connections().front(); e; e = e->next()) {
			GraphNode *from = Object::cast_to<GraphNode>(graph->get_node(NodePath(String(e->get().from))));
			GraphNode *to = Object::cast_to<GraphNode>(graph->get_node(NodePath(String(e->get().to))));
			const Vector2 a = from->get_connection_output_position(e->get().from_port) + from->get_offset() * zoom;
			const Vector2 b = to->get_connection_input_position(e->get().to_port) + to->get_offset() * zoom;
			const float diff = b.x - a.x;
			const float handle = diff > 0 ? MIN(len_pos, diff * 0.5f) : MAX(MIN(len_pos - diff, len_neg), -diff * 0.5f);
			out.push_back({ a, a + Vector2(handle * zoom, 0), b - Vector2(handle * zoom, 0), b });
		}
		return out;
	}
};

void BM_GraphEdit_DrawConnections(benchmark::State &state) {
	GraphScene g;
	for (auto _ : state) {
		g.layer->update();
		MessageQueue::get_singleton()->flush();
	}
	state.counters["points"] = g.recorded_points();
}
BENCHMARK(BM_GraphEdit_DrawConnections)->Unit(benchmark::kMillisecond);

int cairo_flat_points(cairo_t *p_cr, const std::vector<Cubic> &p_curves) {
	int points = 0;
	for (const Cubic &c : p_curves) {
		cairo_new_path(p_cr);
		cairo_move_to(p_cr, c.from.x, c.from.y);
		cairo_curve_to(p_cr, c.control_1.x, c.control_1.y, c.control_2.x, c.control_2.y, c.to.x, c.to.y);
		cairo_path_t *flat = cairo_copy_path_flat(p_cr);
		for (int i = 0; i < flat->num_data; i += flat->data[i].header.length) {
			points++;
		}
		cairo_path_destroy(flat);
	}
	return points;
}

void BM_Cairo_FlattenConnections(benchmark::State &state) {
	std::vector<Cubic> curves;
	int engine_points = 0;
	{
		GraphScene g;
		curves = g.curves();
		engine_points = g.recorded_points();
	}
	cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
	cairo_t *cr = cairo_create(surface);
	// The tolerance at which cairo's points match ours, halved until it cuts
	// finer and then bisected.
	double coarse = 4, fine = 4;
	cairo_set_tolerance(cr, fine);
	while (cairo_flat_points(cr, curves) < engine_points && fine > 1e-6) {
		coarse = fine;
		fine /= 2;
		cairo_set_tolerance(cr, fine);
	}
	for (int i = 0; i < 30; i++) {
		const double mid = (coarse + fine) / 2;
		cairo_set_tolerance(cr, mid);
		(cairo_flat_points(cr, curves) < engine_points ? coarse : fine) = mid;
	}
	cairo_set_tolerance(cr, fine);
	int points = 0;
	for (auto _ : state) {
		points = cairo_flat_points(cr, curves);
		benchmark::DoNotOptimize(points);
	}
	state.counters["points"] = points;
	state.counters["tolerance"] = fine;
	cairo_destroy(cr);
	cairo_surface_destroy(surface);
}
BENCHMARK(BM_Cairo_FlattenConnections)->Unit(benchmark::kMillisecond);

QV_BENCH_RATIO("BM_GraphEdit_DrawConnections", "BM_Cairo_FlattenConnections");

} // namespace
