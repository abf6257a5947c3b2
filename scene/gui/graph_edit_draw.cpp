// GraphEdit: notifications and drawing. The control draws its background
// and, while snapping is on, the grid; the connections layer draws every
// connection as a colour-graded cubic curve flattened by adaptive
// subdivision; the top layer draws the dragged connection and the
// selection box. Nothing is kept between redraws.

#include "scene/gui/graph_edit.h"

#include "scene/gui/button.h"
#include "scene/gui/graph_node.h"
#include "scene/gui/scroll_bar.h"
#include "scene/resources/style_box.h"

#include <cmath>
#include <cstring>

namespace {

struct GraphEditDrawItems {
	StringName bg = "bg";
	StringName grid_minor = "grid_minor";
	StringName grid_major = "grid_major";
	StringName selection_fill = "selection_fill";
	StringName selection_stroke = "selection_stroke";
	StringName activity = "activity";
	StringName bezier_len_pos = "bezier_len_pos";
	StringName bezier_len_neg = "bezier_len_neg";
	StringName port_grab_distance_horizontal = "port_grab_distance_horizontal";
	StringName port_grab_distance_vertical = "port_grab_distance_vertical";
	StringName minus = "minus";
	StringName reset = "reset";
	StringName more = "more";
	StringName snap = "snap";
};

const GraphEditDrawItems &graph_edit_draw_items() {
	static const GraphEditDrawItems names;
	return names;
}

// Subdivision bounds of every curve: 2^3 to 2^9 segments, and the bend
// below which a segment counts as straight (its cosine: a bend below the
// tolerance is a dot product above it).
const int GRAPH_EDIT_MIN_DEPTH = 3;
const int GRAPH_EDIT_MAX_DEPTH = 9;
const float GRAPH_EDIT_TOLERANCE_DEGREES = 3;
const int GRAPH_EDIT_MAX_CURVE_POINTS = (1 << GRAPH_EDIT_MAX_DEPTH) + 2;

Vector2 graph_edit_bezier(float p_t, const Vector2 &p_start, const Vector2 &p_control_1, const Vector2 &p_control_2, const Vector2 &p_end) {
	const float omt = 1.0f - p_t;
	const float omt2 = omt * omt;
	const float t2 = p_t * p_t;
	return p_start * (omt2 * omt) + p_control_1 * (omt2 * p_t * 3.0f) + p_control_2 * (omt * t2 * 3.0f) + p_end * (t2 * p_t);
}

Color graph_edit_blend(const Color &p_from, const Color &p_to, float p_weight) {
	return p_from + (p_to - p_from) * p_weight;
}

// One curve being flattened: its control points and colours, and the
// points found so far (at most 2^9 inner ones between the two ends).
struct GraphEditCurve {
	Vector2 start, control_1, control_2, end;
	Color color, to_color;
	int min_depth = GRAPH_EDIT_MIN_DEPTH;
	int max_depth = GRAPH_EDIT_MAX_DEPTH;
	float min_cos = 1;
	Vector2 points[GRAPH_EDIT_MAX_CURVE_POINTS];
	Color colors[GRAPH_EDIT_MAX_CURVE_POINTS];
	int count = 0;

	Vector2 at(float p_t) const { return graph_edit_bezier(p_t, start, control_1, control_2, end); }

	// The interval p_begin .. p_end, whose ends lie at p_from and p_to:
	// straight enough (or deep enough), it adds the middle of its chord,
	// coloured at its middle parameter; otherwise both halves in order.
	void bake(float p_begin, float p_end, const Vector2 &p_from, const Vector2 &p_to, int p_depth) {
		const float mid = p_begin + (p_end - p_begin) * 0.5f;
		const Vector2 centre = at(mid);
		// A dot product past 1 by rounding has no angle, so it is not straight.
		const float dot = (centre - p_from).normalized().dot((p_to - centre).normalized());
		const bool straight = dot <= 1 && dot > min_cos;
		if (p_depth >= min_depth && (straight || p_depth >= max_depth)) {
			points[count] = (p_from + p_to) * 0.5f;
			colors[count] = graph_edit_blend(color, to_color, mid);
			count++;
			return;
		}
		bake(p_begin, mid, p_from, centre, p_depth + 1);
		bake(mid, p_end, centre, p_to, p_depth + 1);
	}
};

} // namespace

// ---- Notifications ------------------------------------------------------------------------

void GraphEdit::_place_scroll_bars() {
	const Size2 hmin = h_scroll->get_combined_minimum_size();
	const Size2 vmin = v_scroll->get_combined_minimum_size();
	// The end edges first: a begin anchor never passes its end anchor.
	h_scroll->set_anchor_and_margin(MARGIN_LEFT, ANCHOR_BEGIN, 0);
	h_scroll->set_anchor_and_margin(MARGIN_RIGHT, ANCHOR_END, 0);
	h_scroll->set_anchor_and_margin(MARGIN_BOTTOM, ANCHOR_END, 0);
	h_scroll->set_anchor_and_margin(MARGIN_TOP, ANCHOR_END, -hmin.height);
	v_scroll->set_anchor_and_margin(MARGIN_RIGHT, ANCHOR_END, 0);
	v_scroll->set_anchor_and_margin(MARGIN_LEFT, ANCHOR_END, -vmin.width);
	v_scroll->set_anchor_and_margin(MARGIN_TOP, ANCHOR_BEGIN, 0);
	v_scroll->set_anchor_and_margin(MARGIN_BOTTOM, ANCHOR_END, 0);
}

void GraphEdit::_notification(int p_what) {
	const GraphEditDrawItems &n = graph_edit_draw_items();
	if (p_what == NOTIFICATION_ENTER_TREE || p_what == NOTIFICATION_THEME_CHANGED) {
		port_grab_distance_horizontal = get_constant(n.port_grab_distance_horizontal);
		port_grab_distance_vertical = get_constant(n.port_grab_distance_vertical);
		zoom_out_button->set_icon(get_icon(n.minus));
		zoom_reset_button->set_icon(get_icon(n.reset));
		zoom_in_button->set_icon(get_icon(n.more));
		snap_toggle->set_icon(get_icon(n.snap));
	} else if (p_what == NOTIFICATION_READY) {
		_place_scroll_bars();
	} else if (p_what == NOTIFICATION_DRAW) {
		_draw_grid();
	} else if (p_what == NOTIFICATION_RESIZED) {
		_update_scroll();
		top_layer->update();
	}
}

// ---- Background and grid ------------------------------------------------------------------

void GraphEdit::_draw_grid() {
	const GraphEditDrawItems &n = graph_edit_draw_items();
	const Ref<StyleBox> bg = get_stylebox(n.bg);
	if (bg.is_valid()) {
		draw_style_box(bg, Rect2(Point2(), get_size()));
	}
	// A zoom that is not a number (a script may set one: no bound catches
	// it) draws no grid: its line counts would be converted from NaN to
	// integers, which is undefined (a count of any size).
	if (!is_using_snap() || Math::is_nan(zoom)) {
		return;
	}
	const int snap = get_snap();
	const Vector2 origin = get_scroll_ofs() / zoom;
	const Vector2 view = get_size() / zoom;
	const Vector2 first_lines = (origin / snap).floor();
	const Vector2 line_counts = (view / snap).floor() + Vector2(1, 1);
	const Color minor = get_color(n.grid_minor);
	const Color major = get_color(n.grid_major);

	// Line numbers and their products with the snap in doubles: a script
	// may place a node, and so scroll the view, past any 32-bit line
	// number, where the integer product overflowed. Within that range the
	// values are the integer ones.
	const int count_x = int(line_counts.x);
	for (int k = 0; k < count_x; k++) {
		const double i = double(first_lines.x) + k;
		const float x = float(i * snap) * zoom - origin.x * zoom;
		draw_line(Vector2(x, 0), Vector2(x, get_size().height), std::fmod(std::fabs(i), 10.0) == 0 ? major : minor);
	}
	const int count_y = int(line_counts.y);
	for (int k = 0; k < count_y; k++) {
		const double i = double(first_lines.y) + k;
		const float y = float(i * snap) * zoom - origin.y * zoom;
		draw_line(Vector2(0, y), Vector2(get_size().width, y), std::fmod(std::fabs(i), 10.0) == 0 ? major : minor);
	}
}

// ---- Curves -------------------------------------------------------------------------------

void GraphEdit::_draw_cos_line(CanvasItem *p_where, const Vector2 &p_from, const Vector2 &p_to, const Color &p_color, const Color &p_to_color) {
	const GraphEditDrawItems &n = graph_edit_draw_items();
	const float diff = p_to.x - p_from.x;
	const float len_pos = get_constant(n.bezier_len_pos);
	const float len_neg = get_constant(n.bezier_len_neg);
	// Forward curves take half the distance, at most len_pos; backward ones
	// swing out further, up to len_neg but never less than half the distance.
	float handle;
	if (diff > 0) {
		handle = MIN(len_pos, diff * 0.5f);
	} else {
		handle = MAX(MIN(len_pos - diff, len_neg), -diff * 0.5f);
	}

	// Drawing runs on the main thread only, one curve at a time.
	static GraphEditCurve curve;
	curve.start = p_from;
	curve.control_1 = p_from + Vector2(handle * zoom, 0);
	curve.control_2 = p_to + Vector2(-handle * zoom, 0);
	curve.end = p_to;
	curve.color = p_color;
	curve.to_color = p_to_color;
	curve.min_cos = std::cos(Math_PI * GRAPH_EDIT_TOLERANCE_DEGREES / 180.0);
	curve.points[0] = p_from;
	curve.colors[0] = p_color;
	curve.count = 1;
	curve.bake(0, 1, p_from, p_to, 0);
	curve.points[curve.count] = p_to;
	curve.colors[curve.count] = p_to_color;
	curve.count++;

	Vector<Vector2> points;
	Vector<Color> colors;
	points.resize(curve.count);
	colors.resize(curve.count);
	memcpy(points.ptrw(), curve.points, sizeof(Vector2) * curve.count);
	memcpy(colors.ptrw(), curve.colors, sizeof(Color) * curve.count);
	p_where->draw_polyline_colors(points, colors, 2, true);
}

void GraphEdit::_connections_layer_draw() {
	const Color activity = get_color(graph_edit_draw_items().activity);
	// A connection whose node is gone (or is no graph node) is not drawn and
	// leaves the list after the pass.
	Vector<List<Connection>::Element *> gone;
	for (List<Connection>::Element *e = connections.front(); e; e = e->next()) {
		const Connection &c = e->get();
		GraphNode *from = _node_named(c.from);
		GraphNode *to = _node_named(c.to);
		if (!from || !to) {
			gone.push_back(e);
			continue;
		}
		const Vector2 start = from->get_connection_output_position(c.from_port) + from->get_offset() * zoom;
		const Vector2 end = to->get_connection_input_position(c.to_port) + to->get_offset() * zoom;
		Color start_color = from->get_connection_output_color(c.from_port);
		Color end_color = to->get_connection_input_color(c.to_port);
		if (c.activity > 0) {
			start_color = graph_edit_blend(start_color, activity, c.activity);
			end_color = graph_edit_blend(end_color, activity, c.activity);
		}
		_draw_cos_line(connections_layer, start, end, start_color, end_color);
	}
	for (int i = 0; i < gone.size(); i++) {
		connections.erase(gone[i]);
	}
}

// ---- Top layer ----------------------------------------------------------------------------

void GraphEdit::_top_layer_draw() {
	_update_scroll();
	if (conn_drag_active) {
		Node *fromn = get_node(NodePath(conn_drag_node));
		ERR_FAIL_COND(!fromn);
		GraphNode *from = Object::cast_to<GraphNode>(fromn);
		ERR_FAIL_COND(!from);
		const Vector2 anchor = (conn_drag_from_output ? from->get_connection_output_position(conn_drag_port) : from->get_connection_input_position(conn_drag_port)) + from->get_position();
		Color color = conn_drag_color;
		if (conn_drag_has_target) {
			color.r += 0.4f;
			color.g += 0.4f;
			color.b += 0.4f;
		}
		if (conn_drag_from_output) {
			_draw_cos_line(top_layer, anchor, conn_drag_end, color, color);
		} else {
			_draw_cos_line(top_layer, conn_drag_end, anchor, color, color);
		}
	}
	if (box_select_active) {
		const GraphEditDrawItems &n = graph_edit_draw_items();
		top_layer->draw_rect(box_select_rect, get_color(n.selection_fill));
		top_layer->draw_rect(box_select_rect, get_color(n.selection_stroke), false);
	}
}
