/*
 * Stacks a node's child controls as rows, gives each row optional ports on its left and right,
 * draws the result and turns presses on it into requests. Slot settings are stored by row index;
 * sorting the children places the rows and keeps their centres for drawing, while port positions
 * are cached apart and rebuilt at the next query after a sort or a slot change. The graph editor
 * reads those ports and drives selection and moving. Closing, raising and resizing are merely
 * signalled, and the listener carries them out.
 */
#include "scene/gui/graph_node.h"

#include "core/object/class_db.h"
#include "core/os/input_event.h"
#include "scene/gui/theme_item_sizes.h"
#include "scene/resources/font.h"

using ThemeItemSizes::style_min;
using ThemeItemSizes::texture_size;

namespace {

// A side's margin of a style box that may be missing.
float graph_node_margin(const Ref<StyleBox> &p_style, Margin p_margin) {
	return p_style.is_valid() ? p_style->get_margin(p_margin) : 0;
}

void graph_node_draw_box(CanvasItem *p_item, const Ref<StyleBox> &p_style, const Size2 &p_size) {
	if (p_style.is_valid()) {
		p_item->draw_style_box(p_style, Rect2(Point2(), p_size));
	}
}

struct GraphNodeItems {
	StringName frame = "frame";
	StringName selectedframe = "selectedframe";
	StringName comment = "comment";
	StringName commentfocus = "commentfocus";
	StringName breakpoint = "breakpoint";
	StringName position = "position";
	StringName port = "port";
	StringName close = "close";
	StringName resizer = "resizer";
	StringName title_font = "title_font";
	StringName title_color = "title_color";
	StringName close_color = "close_color";
	StringName resizer_color = "resizer_color";
	StringName separation = "separation";
	StringName title_offset = "title_offset";
	StringName title_h_offset = "title_h_offset";
	StringName close_offset = "close_offset";
	StringName close_h_offset = "close_h_offset";
	StringName port_offset = "port_offset";
	StringName offset_changed = "offset_changed";
	StringName dragged = "dragged";
	StringName raise_request = "raise_request";
	StringName close_request = "close_request";
	StringName resize_request = "resize_request";
};

// Built on first use, so no StringName is created while the program loads.
const GraphNodeItems &graph_node_items() {
	static const GraphNodeItems names;
	return names;
}

// The six stored keys of a slot, in listing order, with their value types.
struct GraphNodeSlotKey {
	const char *name;
	Variant::Type type;
};

// The order is fixed by its users: an entry's index is the case number in _set and the place in
// the value array of _get. Reordering this table means changing both.
const GraphNodeSlotKey GRAPH_NODE_SLOT_KEYS[] = {
	{ "left_enabled", Variant::BOOL },
	{ "left_type", Variant::INT },
	{ "left_color", Variant::COLOR },
	{ "right_enabled", Variant::BOOL },
	{ "right_type", Variant::INT },
	{ "right_color", Variant::COLOR },
};

// Returns the key's place in the table, or -1 for an unknown one. The bound of 6 has to follow the
// table's length.
int graph_node_slot_key_index(const String &p_key) {
	for (int i = 0; i < 6; i++) {
		if (p_key == GRAPH_NODE_SLOT_KEYS[i].name) {
			return i;
		}
	}
	return -1;
}

} // namespace

GraphNode::GraphNode() {
	set_mouse_filter(MOUSE_FILTER_STOP);
}

// A slot's index is a place in this list, not a child index: with a plain Node as child 0 and a
// Control as child 1, the Control is row 0. Hidden controls count too. Layout, minimum size, port
// positions and the property list all go through here, so their indexes agree.
Vector<Control *> GraphNode::_rows() const {
	Vector<Control *> rows;
	for (int i = 0; i < get_child_count(); i++) {
		Control *c = Object::cast_to<Control>(get_child(i));
		if (c && !c->is_set_as_toplevel()) {
			rows.push_back(c);
		}
	}
	return rows;
}

// Returns a copy, so changing it leaves the table alone until it is written back with set_slot. A
// row without a record reads as a default Slot.
GraphNode::Slot GraphNode::_slot_or_default(int p_idx) const {
	const Map<int, Slot>::Element *e = slot_table.find(p_idx);
	return e ? e->value() : Slot();
}

// Merely sets a flag. The rebuild waits for the next port query, so several changes in a row cost
// one rebuild.
void GraphNode::_mark_ports_stale() {
	port_caches_stale = true;
}

// ---- Slots --------------------------------------------------------------------------------

void GraphNode::set_slot(int p_idx, bool p_enable_left, int p_type_left, const Color &p_color_left, bool p_enable_right, int p_type_right, const Color &p_color_right, const Ref<Texture> &p_custom_left, const Ref<Texture> &p_custom_right) {
	ERR_FAIL_COND(p_idx < 0);
	const Color white(1, 1, 1, 1);
	// A record of defaults is no record; the icons alone do not keep one.
	if (!p_enable_left && p_type_left == 0 && p_color_left == white && !p_enable_right && p_type_right == 0 && p_color_right == white) {
		// Erasing drops an earlier record too, so a slot set back to its defaults is the same as
		// one that was never set.
		slot_table.erase(p_idx);
	} else {
		Slot s;
		s.left_enabled = p_enable_left;
		s.left_type = p_type_left;
		s.left_color = p_color_left;
		s.right_enabled = p_enable_right;
		s.right_type = p_type_right;
		s.right_color = p_color_right;
		s.left_icon = p_custom_left;
		s.right_icon = p_custom_right;
		// Replaces the whole record already stored under this index, icons included; nothing is
		// merged.
		slot_table.insert(p_idx, s);
	}
	update();
	// The caches hold type and colour besides position, so they go stale even when no port moves.
	_mark_ports_stale();
}

void GraphNode::clear_slot(int p_idx) {
	slot_table.erase(p_idx);
	update();
	_mark_ports_stale();
}

void GraphNode::clear_all_slots() {
	slot_table.clear();
	update();
	_mark_ports_stale();
}

// ---- Plain settings -----------------------------------------------------------------------

void GraphNode::set_title(const String &p_title) {
	// An equal title skips the redraw and the layout pass that the size change below may cause.
	if (title == p_title) {
		return;
	}
	title = p_title;
	update();
	// The title's width is part of get_minimum_size, so the parent must be told to ask again.
	minimum_size_changed();
}

// Emits even when the value is unchanged. The control's own position is not touched here; a
// listener that places the node has to act on the signal.
void GraphNode::set_offset(const Vector2 &p_offset) {
	offset = p_offset;
	emit_signal(graph_node_items().offset_changed);
	update();
}

void GraphNode::set_comment(bool p_enable) {
	comment = p_enable;
	update();
}

void GraphNode::set_resizable(bool p_enable) {
	resizable = p_enable;
	update();
}

// Emits nothing: the selection signals belong to the graph editor, which compares the old state
// before calling this.
void GraphNode::set_selected(bool p_selected) {
	selected = p_selected;
	update();
}

void GraphNode::set_show_close_button(bool p_enable) {
	show_close = p_enable;
	update();
}

void GraphNode::set_overlay(Overlay p_overlay) {
	overlay = p_overlay;
	update();
}

// Brackets a move. True remembers the current offset and false reports the pair of start and
// current offset; the offset itself is not changed by either. Calling with false makes sense just
// after a call with true, or the reported start is a stale one.
void GraphNode::set_drag(bool p_drag) {
	if (p_drag) {
		drag_start_offset = offset;
	} else {
		emit_signal(graph_node_items().dragged, drag_start_offset, offset);
	}
}

// ---- Layout -------------------------------------------------------------------------------

void GraphNode::_resort() {
	const GraphNodeItems &n = graph_node_items();
	const int sep = get_constant(n.separation);
	const Ref<StyleBox> sb = get_stylebox(n.frame);
	// The width inside the frame, the same for each row. The plain frame style is measured even
	// when another one is drawn, so selecting a node does not shift its rows.
	const int w = int(get_size().width - style_min(sb).width);
	// Emptied first because an entry's place must equal its row's slot index.
	row_centers.resize(0);
	int y = 0;
	const Vector<Control *> rows = _rows();
	for (int r = 0; r < rows.size(); r++) {
		Control *c = rows[r];
		// Each row gets its minimum height and no more; spare height in a taller node stays below
		// the last row.
		const int h = int(c->get_combined_minimum_size().height);
		fit_child_in_rect(c, Rect2(graph_node_margin(sb, MARGIN_LEFT), y + graph_node_margin(sb, MARGIN_TOP), w, h));
		// Measured from the first row's top, without the frame's top margin, which _draw adds
		// back. Rows of 20 and 30 with a separation of 4 give 10 and 24 + 15 = 39.
		row_centers.push_back(int(h * 0.5 + y));
		y += h + sep;
	}
	update();
	_mark_ports_stale();
}

Size2 GraphNode::get_minimum_size() const {
	const GraphNodeItems &n = graph_node_items();
	const Ref<Font> font = get_font(n.title_font);
	const int sep = get_constant(n.separation);
	const Ref<StyleBox> sb = get_stylebox(n.frame);
	// The title widens the node but adds nothing to the height, which comes from the rows and the
	// frame style.
	float w = font.is_valid() ? font->get_string_size(title).width : 0;
	if (show_close) {
		// Added before the rows are compared, since title and close button share one line and must
		// fit side by side.
		w += sep + texture_size(get_icon(n.close)).width;
	}
	float h = 0;
	bool first = true;
	const Vector<Control *> rows = _rows();
	for (int r = 0; r < rows.size(); r++) {
		Control *c = rows[r];
		const Size2 ms = c->get_combined_minimum_size();
		const int row_w = int(ms.width);
		const int row_h = int(ms.height);
		// The separation goes between rows and not after the last: rows of 20 and 30 with 4
		// between them need 54.
		h += row_h + (first ? 0 : sep);
		// Rows lie one above another, so the widest of them and the title line sets the width,
		// while heights add up.
		w = MAX(w, float(row_w));
		first = false;
	}
	return Size2(w, h) + style_min(sb);
}

// ---- Ports --------------------------------------------------------------------------------

void GraphNode::_connpos_update() {
	const GraphNodeItems &n = graph_node_items();
	const int port_offset = get_constant(n.port_offset);
	const int sep = get_constant(n.separation);
	const Ref<StyleBox> sb = get_stylebox(n.frame);
	conn_input_cache.resize(0);
	conn_output_cache.resize(0);
	int y = 0;
	int idx = 0;
	const Vector<Control *> rows = _rows();
	for (int r = 0; r < rows.size(); r++) {
		Control *c = rows[r];
		// The same truncated minimum height that _resort gives the row, so the ports stay level
		// with the rows.
		const int h = int(c->get_combined_minimum_size().height);
		const int top = int(y + graph_node_margin(sb, MARGIN_TOP));
		// Counts the top margin, unlike row_centers. With a margin of 10, rows of 20 and 30 and a
		// separation of 4, the centres are 20 and 34 + 15 = 49.
		const int centre = top + h / 2;
		const Map<int, Slot>::Element *e = slot_table.find(idx);
		if (e) {
			const Slot &s = e->value();
			if (s.left_enabled) {
				// Port indexes count the enabled sides and not the rows: with the left side
				// enabled on rows 0 and 2, input port 1 belongs to row 2. Inputs and outputs are
				// numbered apart.
				conn_input_cache.push_back({ Vector2(port_offset, centre), s.left_type, s.left_color });
			}
			if (s.right_enabled) {
				// Stored without the node's scale, which the position getters apply.
				conn_output_cache.push_back({ Vector2(int(get_size().width - port_offset), centre), s.right_type, s.right_color });
			}
		}
		y += h + sep;
		idx++;
	}
	port_caches_stale = false;
}

// Each port getter calls this before it touches a cache. The rebuild writes to the node, which is
// why those getters are not const.
void GraphNode::_ensure_port_caches() {
	if (port_caches_stale) {
		_connpos_update();
	}
}

int GraphNode::get_connection_output_count() {
	_ensure_port_caches();
	return conn_output_cache.size();
}

int GraphNode::get_connection_input_count() {
	_ensure_port_caches();
	return conn_input_cache.size();
}

Vector2 GraphNode::get_connection_output_position(int p_idx) {
	_ensure_port_caches();
	// The index is checked after the refresh, since a rebuild can change the number of ports. A
	// bad index reports an error and yields the zero vector.
	ERR_FAIL_INDEX_V(p_idx, conn_output_cache.size(), Vector2());
	const Vector2 pos = conn_output_cache[p_idx].position;
	// Scaled but still relative to the node's corner: a cached (0, 49) at scale 2 gives (0, 98),
	// to which the caller adds the node's position.
	return Vector2(pos.x * get_scale().x, pos.y * get_scale().y);
}

int GraphNode::get_connection_output_type(int p_idx) {
	_ensure_port_caches();
	ERR_FAIL_INDEX_V(p_idx, conn_output_cache.size(), 0);
	return conn_output_cache[p_idx].type;
}

Color GraphNode::get_connection_output_color(int p_idx) {
	_ensure_port_caches();
	ERR_FAIL_INDEX_V(p_idx, conn_output_cache.size(), Color());
	return conn_output_cache[p_idx].color;
}

Vector2 GraphNode::get_connection_input_position(int p_idx) {
	_ensure_port_caches();
	ERR_FAIL_INDEX_V(p_idx, conn_input_cache.size(), Vector2());
	const Vector2 pos = conn_input_cache[p_idx].position;
	return Vector2(pos.x * get_scale().x, pos.y * get_scale().y);
}

int GraphNode::get_connection_input_type(int p_idx) {
	_ensure_port_caches();
	ERR_FAIL_INDEX_V(p_idx, conn_input_cache.size(), 0);
	return conn_input_cache[p_idx].type;
}

Color GraphNode::get_connection_input_color(int p_idx) {
	_ensure_port_caches();
	ERR_FAIL_INDEX_V(p_idx, conn_input_cache.size(), Color());
	return conn_input_cache[p_idx].color;
}

// ---- Drawing ------------------------------------------------------------------------------

void GraphNode::_draw() {
	const GraphNodeItems &n = graph_node_items();
	// A comment node has its own pair of styles, so four cases are chosen by the comment and
	// selected flags.
	const Ref<StyleBox> sb = get_stylebox(comment ? (selected ? n.commentfocus : n.comment) : (selected ? n.selectedframe : n.frame));
	const Ref<Texture> port = get_icon(n.port);
	const Ref<Texture> close = get_icon(n.close);
	const Ref<Texture> resizer = get_icon(n.resizer);
	const int close_offset = get_constant(n.close_offset);
	const int close_h_offset = get_constant(n.close_h_offset);
	const Color close_color = get_color(n.close_color);
	const Color resizer_color = get_color(n.resizer_color);
	const Ref<Font> title_font = get_font(n.title_font);
	const int title_offset = get_constant(n.title_offset);
	const int title_h_offset = get_constant(n.title_h_offset);
	const Color title_color = get_color(n.title_color);
	const int port_offset = get_constant(n.port_offset);

	// Every port icon is centred by the theme's port size, custom ones too.
	const Size2 port_size = texture_size(port);
	// Moves from a row's centre to the icon's top-left corner and adds the top margin that
	// row_centers leaves out. A 10 by 10 port and a margin of 10 give (-5, 5), so centre 39 puts
	// the icon's top at 44 and its middle at 49, where _connpos_update has the port.
	const Point2i icon_ofs(int(-0.5f * port_size.x), int(int(-0.5f * port_size.y) + graph_node_margin(sb, MARGIN_TOP)));

	// Drawing order is stacking order: the frame lies lowest, then the overlay, with title,
	// buttons and ports on top.
	graph_node_draw_box(this, sb, get_size());
	if (overlay == OVERLAY_BREAKPOINT) {
		graph_node_draw_box(this, get_stylebox(n.breakpoint), get_size());
	} else if (overlay == OVERLAY_POSITION) {
		graph_node_draw_box(this, get_stylebox(n.position), get_size());
	}

	// The room for the title, less the close icon so that text does not run under it; the icon is
	// then placed at its end. At width 200 with 20 taken by the style and an icon of 16, w is 164;
	// a left margin of 10 and no offset put the icon at 174.
	int w = int(get_size().width - style_min(sb).x);
	if (show_close && close.is_valid()) {
		w -= close->get_width();
	}
	if (title_font.is_valid()) {
		draw_string(title_font, Point2(graph_node_margin(sb, MARGIN_LEFT) + title_h_offset, title_offset + title_font->get_ascent() - title_font->get_height()), title, title_color, w);
	}
	if (show_close && close.is_valid()) {
		const Point2 p(w + graph_node_margin(sb, MARGIN_LEFT) + close_h_offset, close_offset - close->get_height());
		draw_texture(close, p, close_color);
		// Kept for _gui_input, so the area that closes the node is the one last drawn. Without a
		// button it is emptied, and the press test there fails on its size.
		close_button_rect = Rect2(p, close->get_size());
	} else {
		close_button_rect = Rect2();
	}

	for (const Map<int, Slot>::Element *e = slot_table.front(); e; e = e->next()) {
		// A record may have no row, for instance when a slot was set before its child was added or
		// the child has since gone. It stays stored but is not drawn.
		if (e->key() < 0 || e->key() >= row_centers.size()) {
			continue;
		}
		const Slot &s = e->value();
		const int c = row_centers[e->key()];
		if (s.left_enabled) {
			// A slot's own icon replaces the theme's port, tinted with the slot's colour either
			// way.
			const Ref<Texture> icon = s.left_icon.is_valid() ? s.left_icon : port;
			if (icon.is_valid()) {
				icon->draw(get_canvas_item(), Point2(port_offset + icon_ofs.x, c + icon_ofs.y), s.left_color);
			}
		}
		if (s.right_enabled) {
			const Ref<Texture> icon = s.right_icon.is_valid() ? s.right_icon : port;
			if (icon.is_valid()) {
				icon->draw(get_canvas_item(), Point2(int(get_size().width - port_offset) + icon_ofs.x, c + icon_ofs.y), s.right_color);
			}
		}
	}

	if (resizable && resizer.is_valid()) {
		draw_texture(resizer, get_size() - resizer->get_size(), resizer_color);
	}
}

void GraphNode::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_DRAW:
			_draw();
			break;
		case NOTIFICATION_SORT_CHILDREN:
			_resort();
			break;
		case NOTIFICATION_THEME_CHANGED:
			// Title font, separation, close icon and frame style all enter the minimum size, so a
			// new theme can change it.
			minimum_size_changed();
			break;
		default:
			break;
	}
}

// ---- Input --------------------------------------------------------------------------------

bool GraphNode::has_point(const Point2 &p_point) const {
	if (!comment) {
		return Control::has_point(p_point);
	}
	// A comment can be hit at its resize corner and along the strip of the frame's top margin.
	// Points elsewhere inside it are refused, so nodes or canvas behind can take the press.
	const Size2 handle = texture_size(get_icon(graph_node_items().resizer));
	if (Rect2(get_size() - handle, handle).has_point(p_point)) {
		return true;
	}
	const Ref<StyleBox> sb = get_stylebox(graph_node_items().comment);
	return Rect2(0, 0, get_size().width, graph_node_margin(sb, MARGIN_TOP)).has_point(p_point);
}

void GraphNode::_gui_input(const Ref<InputEvent> &p_event) {
	const GraphNodeItems &n = graph_node_items();
	const Ref<InputEventMouseButton> mb = p_event;
	if (mb.is_valid()) {
		// NULL: the report reads "__null", as the owner's logs expect.
		ERR_FAIL_COND(get_parent_control() == NULL);
		if (mb->get_button_index() != BUTTON_LEFT) {
			return;
		}
		if (!mb->is_pressed()) {
			// A left release ends a resize wherever the pointer is, even outside the corner.
			resize_in_progress = false;
			return;
		}
		const Point2 p = mb->get_position();
		// The close button is tested before the resize corner, and the corner before raising; the
		// first that fits ends the handling, so one press makes one request.
		if (close_button_rect.size != Size2() && close_button_rect.has_point(p)) {
			// The parent takes the focus before the signal goes out, so it does not hang on a node
			// the listener may be about to remove.
			get_parent_control()->grab_focus();
			emit_signal(n.close_request);
			accept_event();
			return;
		}
		const Size2 handle = texture_size(get_icon(n.resizer));
		if (resizable && p.x > get_size().width - handle.width && p.y > get_size().height - handle.height) {
			resize_in_progress = true;
			// Press position and size are kept as fixed starting points, so each later request is
			// worked out from the whole movement and not added to the last one.
			resize_press_position = p;
			resize_start_size = get_size();
			accept_event();
			return;
		}
		emit_signal(n.raise_request);
		return;
	}
	const Ref<InputEventMouseMotion> mm = p_event;
	if (mm.is_valid() && resize_in_progress) {
		// Asks for a size without applying it. Starting at 200 by 100 and pressed at (195, 95), a
		// pointer at (225, 105) requests 230 by 110. The result is not clamped here, so the
		// listener must expect sizes that are too small.
		emit_signal(n.resize_request, resize_start_size + (mm->get_position() - resize_press_position));
	}
}

// ---- Slot properties ----------------------------------------------------------------------

bool GraphNode::_set(const StringName &p_name, const Variant &p_value) {
	const String name = p_name;
	// Names have the form "slot/2/left_type": slice 1 is the row and slice 2 the key. False tells
	// the engine that the property is not one of these.
	if (!name.begins_with("slot/")) {
		return false;
	}
	const int idx = name.get_slicec('/', 1).to_int();
	const int key = graph_node_slot_key_index(name.get_slicec('/', 2));
	if (key < 0) {
		return false;
	}
	// Starts from the current values, so writing one field keeps the other five.
	Slot s = _slot_or_default(idx);
	switch (key) {
		// The case numbers are indexes into GRAPH_NODE_SLOT_KEYS.
		case 0:
			s.left_enabled = p_value.booleanize();
			break;
		case 1:
			s.left_type = p_value;
			break;
		case 2:
			s.left_color = p_value;
			break;
		case 3:
			s.right_enabled = p_value.booleanize();
			break;
		case 4:
			s.right_type = p_value;
			break;
		default:
			s.right_color = p_value;
			break;
	}
	// The six fields only: a written slot property drops the slot's icons.
	set_slot(idx, s.left_enabled, s.left_type, s.left_color, s.right_enabled, s.right_type, s.right_color);
	update();
	return true;
}

bool GraphNode::_get(const StringName &p_name, Variant &r_ret) const {
	const String name = p_name;
	if (!name.begins_with("slot/")) {
		return false;
	}
	const int idx = name.get_slicec('/', 1).to_int();
	const int key = graph_node_slot_key_index(name.get_slicec('/', 2));
	if (key < 0) {
		return false;
	}
	// A row without a record still answers, with default values, so each listed property can be
	// read.
	const Slot s = _slot_or_default(idx);
	// Has to be in the order of GRAPH_NODE_SLOT_KEYS, because key indexes both.
	const Variant values[6] = { s.left_enabled, s.left_type, s.left_color, s.right_enabled, s.right_type, s.right_color };
	r_ret = values[key];
	return true;
}

// Lists six properties for each present row, so two rows give twelve. A record beyond the last row
// is not listed, though _get still answers for it by name.
void GraphNode::_get_property_list(List<PropertyInfo> *p_list) const {
	const int rows = _rows().size();
	for (int i = 0; i < rows; i++) {
		const String base = "slot/" + itos(i) + "/";
		for (const GraphNodeSlotKey &k : GRAPH_NODE_SLOT_KEYS) {
			p_list->push_back(PropertyInfo(k.type, base + k.name));
		}
	}
}

// ---- Script interface ---------------------------------------------------------------------

void GraphNode::_bind_methods() {
	ClassDB::bind_method("set_title", &GraphNode::set_title);
	ClassDB::bind_method("get_title", &GraphNode::get_title);
	ClassDB::bind_method("_gui_input", &GraphNode::_gui_input);
	// The two defaults belong to the last parameters, the custom icons, so a script may leave both
	// out.
	ClassDB::bind_method("set_slot", &GraphNode::set_slot, Variant(), Variant());
	ClassDB::bind_method("clear_slot", &GraphNode::clear_slot);
	ClassDB::bind_method("clear_all_slots", &GraphNode::clear_all_slots);
	ClassDB::bind_method("is_slot_enabled_left", &GraphNode::is_slot_enabled_left);
	ClassDB::bind_method("get_slot_type_left", &GraphNode::get_slot_type_left);
	ClassDB::bind_method("get_slot_color_left", &GraphNode::get_slot_color_left);
	ClassDB::bind_method("is_slot_enabled_right", &GraphNode::is_slot_enabled_right);
	ClassDB::bind_method("get_slot_type_right", &GraphNode::get_slot_type_right);
	ClassDB::bind_method("get_slot_color_right", &GraphNode::get_slot_color_right);
	ClassDB::bind_method("set_offset", &GraphNode::set_offset);
	ClassDB::bind_method("get_offset", &GraphNode::get_offset);
	ClassDB::bind_method("set_comment", &GraphNode::set_comment);
	ClassDB::bind_method("is_comment", &GraphNode::is_comment);
	ClassDB::bind_method("set_resizable", &GraphNode::set_resizable);
	ClassDB::bind_method("is_resizable", &GraphNode::is_resizable);
	ClassDB::bind_method("set_selected", &GraphNode::set_selected);
	ClassDB::bind_method("is_selected", &GraphNode::is_selected);
	ClassDB::bind_method("get_connection_output_count", &GraphNode::get_connection_output_count);
	ClassDB::bind_method("get_connection_input_count", &GraphNode::get_connection_input_count);
	ClassDB::bind_method("get_connection_output_position", &GraphNode::get_connection_output_position);
	ClassDB::bind_method("get_connection_output_type", &GraphNode::get_connection_output_type);
	ClassDB::bind_method("get_connection_output_color", &GraphNode::get_connection_output_color);
	ClassDB::bind_method("get_connection_input_position", &GraphNode::get_connection_input_position);
	ClassDB::bind_method("get_connection_input_type", &GraphNode::get_connection_input_type);
	ClassDB::bind_method("get_connection_input_color", &GraphNode::get_connection_input_color);
	ClassDB::bind_method("set_show_close_button", &GraphNode::set_show_close_button);
	ClassDB::bind_method("is_close_button_visible", &GraphNode::is_close_button_visible);
	ClassDB::bind_method("set_overlay", &GraphNode::set_overlay);
	ClassDB::bind_method("get_overlay", &GraphNode::get_overlay);

	// Accessors are given by the names bound above, so renaming a bound method means changing it
	// here too.
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "title"), "set_title", "get_title");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "offset"), "set_offset", "get_offset");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "show_close"), "set_show_close_button", "is_close_button_visible");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "resizable"), "set_resizable", "is_resizable");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "selected"), "set_selected", "is_selected");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "comment"), "set_comment", "is_comment");
	// The hint's labels are matched to values by their order, starting from 0, so they must follow
	// the order of the Overlay enum.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "overlay", PROPERTY_HINT_ENUM, "Disabled,Breakpoint,Position"), "set_overlay", "get_overlay");

	// These names have to equal the ones in GraphNodeItems, which the emitting code uses.
	ADD_SIGNAL(MethodInfo("offset_changed"));
	ADD_SIGNAL(MethodInfo("dragged", PropertyInfo(Variant::VECTOR2, "from"), PropertyInfo(Variant::VECTOR2, "to")));
	ADD_SIGNAL(MethodInfo("raise_request"));
	ADD_SIGNAL(MethodInfo("close_request"));
	ADD_SIGNAL(MethodInfo("resize_request", PropertyInfo(Variant::VECTOR2, "new_minsize")));

	ClassDB::bind_integer_constant(get_class_static(), "Overlay", "OVERLAY_DISABLED", OVERLAY_DISABLED);
	ClassDB::bind_integer_constant(get_class_static(), "Overlay", "OVERLAY_BREAKPOINT", OVERLAY_BREAKPOINT);
	ClassDB::bind_integer_constant(get_class_static(), "Overlay", "OVERLAY_POSITION", OVERLAY_POSITION);
}
