#include "scene/gui/rich_text_label.h"

#include "core/object/class_db.h"
#include "scene/gui/scroll_bar.h"

#include <vector>

RichTextLabel::Item::~Item() {
	// Markup from players can nest scopes very deeply: tear the subtree down
	// with a work list instead of recursing through the destructors. Each
	// item's children go on the stack last first, so items are freed in the
	// order a recursive teardown would free them (an item, then its children
	// first to last), and a script's link values are let go in that order.
	std::vector<Item *> pending;
	auto take_children = [&pending](Item *p_item) {
		for (List<Item *>::Element *e = p_item->child_items.back(); e; e = e->prev()) {
			pending.push_back(e->get());
		}
		p_item->child_items.clear();
	};
	take_children(this);
	while (!pending.empty()) {
		Item *it = pending.back();
		pending.pop_back();
		take_children(it);
		memdelete(it);
	}
}

void RichTextLabel::Item::inherit_scopes(Item *p_parent) {
	auto nearest = [p_parent](ItemKind p_kind, auto *p_inherited) {
		return p_parent->type == p_kind ? static_cast<decltype(p_inherited)>(p_parent) : p_inherited;
	};
	scope_font = nearest(ITEM_FONT, p_parent->scope_font);
	scope_color = nearest(ITEM_COLOR, p_parent->scope_color);
	scope_align = nearest(ITEM_ALIGN, p_parent->scope_align);
	scope_indent = nearest(ITEM_INDENT, p_parent->scope_indent);
	scope_meta = nearest(ITEM_META, p_parent->scope_meta);
	scope_fade = nearest(ITEM_FADE, p_parent->scope_fade);
	switch (p_parent->type) {
		case ITEM_SHAKE:
		case ITEM_WAVE:
		case ITEM_TORNADO:
		case ITEM_RAINBOW:
		case ITEM_CUSTOMFX:
			scope_fx = static_cast<ItemFX *>(p_parent);
			break;
		default:
			scope_fx = p_parent->scope_fx;
			break;
	}
	scope_underline = p_parent->type == ITEM_UNDERLINE || p_parent->scope_underline;
	scope_strikethrough = p_parent->type == ITEM_STRIKETHROUGH || p_parent->scope_strikethrough;
}

RichTextLabel::ItemFrame::ItemFrame() :
		Item(ITEM_FRAME) {}

RichTextLabel::ItemFrame::~ItemFrame() {}

RichTextLabel::ItemCustomFX::ItemCustomFX() :
		ItemFX(ITEM_CUSTOMFX) {
	char_state.instance();
}

static bool _is_style_kind(RichTextLabel::ItemKind p_kind) {
	return p_kind >= RichTextLabel::ITEM_FONT && p_kind <= RichTextLabel::ITEM_STRIKETHROUGH;
}

// Walked with a work list: markup may nest style scopes very deeply.
bool RichTextLabel::_find_layout_subitem(Item *p_from, Item *p_to) const {
	std::vector<Item *> pending = { p_from };
	while (!pending.empty()) {
		Item *it = pending.back();
		pending.pop_back();
		if (!it || it == p_to) {
			continue;
		}
		if (!_is_style_kind(it->type)) {
			return true;
		}
		for (List<Item *>::Element *e = it->child_items.front(); e; e = e->next()) {
			pending.push_back(e->get());
		}
	}
	return false;
}

bool RichTextLabel::_tree_locked() const {
	// An effect runs in the middle of a walk over the items: a change to the
	// tree then would free items and lines that the walk still holds.
	ERR_FAIL_COND_V_MSG(effects_running > 0, true, "A rich text effect cannot change the label that is drawing it.");
	return false;
}

void RichTextLabel::_append_line(ItemFrame *p_frame) {
	p_frame->lines.push_back(Line());
}

void RichTextLabel::_invalidate_last_line(ItemFrame *p_frame) {
	const int last = p_frame->lines.size() - 1;
	if (p_frame->first_dirty_line >= last) {
		p_frame->first_dirty_line = last;
		update();
	}
	// A cell is measured inside the line that holds its table, so content
	// added to a cell after a layout makes that line stale too.
	for (ItemFrame *f = p_frame; f->cell && f->enclosing_frame; f = f->enclosing_frame) {
		ItemFrame *up = f->enclosing_frame;
		if (up->first_dirty_line > f->enclosing_line) {
			up->first_dirty_line = MAX(0, f->enclosing_line);
			update();
		}
	}
}

void RichTextLabel::_add_item(Item *p_item, bool p_enter, bool p_break_line_first) {
	p_item->parent = current;
	p_item->inherit_scopes(current);
	p_item->element = current->child_items.push_back(p_item);
	p_item->index = next_item_index++;
	if (p_enter) {
		current = p_item;
	}
	if (p_break_line_first) {
		Item *f = current_frame->lines[current_frame->lines.size() - 1].from;
		if (f && _find_layout_subitem(f, p_item)) {
			_invalidate_last_line(current_frame);
			_append_line(current_frame);
		}
	}
	const int last = current_frame->lines.size() - 1;
	if (!current_frame->lines[last].from) {
		current_frame->lines.write[last].from = p_item;
	}
	p_item->line = last;
	_invalidate_last_line(current_frame);
}

void RichTextLabel::_fetch_item_fx_stack(Item *p_item, Vector<ItemFX *> &r_stack) {
	switch (p_item->type) {
		case ITEM_SHAKE:
		case ITEM_WAVE:
		case ITEM_TORNADO:
		case ITEM_RAINBOW:
		case ITEM_CUSTOMFX:
			r_stack.push_back(static_cast<ItemFX *>(p_item));
			break;
		default:
			break;
	}
	for (ItemFX *fx = p_item->scope_fx; fx; fx = fx->scope_fx) {
		r_stack.push_back(fx);
	}
}

void RichTextLabel::push_font(const Ref<Font> &p_font) {
	if (_tree_locked()) {
		return;
	}
	ERR_FAIL_COND(current->type == ITEM_TABLE);
	ERR_FAIL_COND(p_font.is_null());
	ItemFont *item = memnew(ItemFont);
	item->font = p_font;
	_add_item(item, true);
}

void RichTextLabel::push_normal() {
	Ref<Font> normal_font = get_font("normal_font");
	ERR_FAIL_COND(normal_font.is_null());
	push_font(normal_font);
}

void RichTextLabel::push_bold() {
	Ref<Font> bold_font = get_font("bold_font");
	ERR_FAIL_COND(bold_font.is_null());
	push_font(bold_font);
}

void RichTextLabel::push_bold_italics() {
	Ref<Font> bold_italics_font = get_font("bold_italics_font");
	ERR_FAIL_COND(bold_italics_font.is_null());
	push_font(bold_italics_font);
}

void RichTextLabel::push_italics() {
	Ref<Font> italics_font = get_font("italics_font");
	ERR_FAIL_COND(italics_font.is_null());
	push_font(italics_font);
}

void RichTextLabel::push_mono() {
	Ref<Font> mono_font = get_font("mono_font");
	ERR_FAIL_COND(mono_font.is_null());
	push_font(mono_font);
}

void RichTextLabel::push_color(const Color &p_color) {
	if (_tree_locked()) {
		return;
	}
	ERR_FAIL_COND(current->type == ITEM_TABLE);
	ItemColor *item = memnew(ItemColor);
	item->color = p_color;
	_add_item(item, true);
}

void RichTextLabel::push_underline() {
	if (_tree_locked()) {
		return;
	}
	ERR_FAIL_COND(current->type == ITEM_TABLE);
	_add_item(memnew(ItemUnderline), true);
}

void RichTextLabel::push_strikethrough() {
	if (_tree_locked()) {
		return;
	}
	ERR_FAIL_COND(current->type == ITEM_TABLE);
	_add_item(memnew(ItemStrikethrough), true);
}

void RichTextLabel::push_align(Align p_align) {
	if (_tree_locked()) {
		return;
	}
	ERR_FAIL_COND(current->type == ITEM_TABLE);
	ItemAlign *item = memnew(ItemAlign);
	item->align = p_align;
	_add_item(item, true, true);
}

void RichTextLabel::push_indent(int p_level) {
	if (_tree_locked()) {
		return;
	}
	ERR_FAIL_COND(current->type == ITEM_TABLE);
	ERR_FAIL_COND(p_level < 0);
	ItemIndent *item = memnew(ItemIndent);
	item->level = p_level;
	_add_item(item, true, true);
}

void RichTextLabel::push_list(ListType p_list) {
	if (_tree_locked()) {
		return;
	}
	ERR_FAIL_COND(current->type == ITEM_TABLE);
	ERR_FAIL_INDEX(p_list, 3);
	ItemList *item = memnew(ItemList);
	item->list_type = p_list;
	_add_item(item, true, true);
}

void RichTextLabel::push_meta(const Variant &p_meta) {
	if (_tree_locked()) {
		return;
	}
	ERR_FAIL_COND(current->type == ITEM_TABLE);
	ItemMeta *item = memnew(ItemMeta);
	item->meta = p_meta;
	_add_item(item, true);
}

void RichTextLabel::push_table(int p_columns) {
	if (_tree_locked()) {
		return;
	}
	ERR_FAIL_COND(p_columns < 1);
	// The count sizes the column array: a huge one would exhaust memory.
	ERR_FAIL_COND(p_columns > MAX_TABLE_COLUMNS);
	int depth = 0;
	for (ItemFrame *f = current_frame; f && f->cell; f = f->enclosing_frame) {
		depth++;
	}
	// Each level doubles the cost of measuring: markup nesting tables
	// without bound would hang layout.
	ERR_FAIL_COND_MSG(depth >= MAX_TABLE_DEPTH, "Tables nest at most " + itos(MAX_TABLE_DEPTH) + " deep.");
	ItemTable *item = memnew(ItemTable);
	item->columns.resize(p_columns);
	_add_item(item, true, true);
}

void RichTextLabel::push_cell() {
	if (_tree_locked()) {
		return;
	}
	ERR_FAIL_COND(current->type != ITEM_TABLE);
	ItemFrame *item = memnew(ItemFrame);
	item->enclosing_frame = current_frame;
	_add_item(item, true);
	current_frame = item;
	item->cell = true;
	item->enclosing_line = item->enclosing_frame->lines.size() - 1;
	item->lines.resize(1);
	item->first_dirty_line = 0;
}

void RichTextLabel::pop() {
	ERR_FAIL_COND(!current->parent);
	if (current->type == ITEM_FRAME) {
		current_frame = static_cast<ItemFrame *>(current)->enclosing_frame;
	}
	current = current->parent;
}

void RichTextLabel::_add_newline_item() {
	_add_item(memnew(ItemNewline));
	_append_line(current_frame);
	_invalidate_last_line(current_frame);
}

void RichTextLabel::add_text(const String &p_text) {
	if (_tree_locked()) {
		return;
	}
	if (current->type == ITEM_TABLE) {
		return;
	}
	int pos = 0;
	while (pos < p_text.length()) {
		int end = p_text.find("\n", pos);
		const bool line_break = end != -1;
		if (!line_break) {
			end = p_text.length();
		}
		const String piece = (pos == 0 && end == p_text.length()) ? p_text : p_text.substr(pos, end - pos);
		if (!piece.empty()) {
			Item *last = current->child_items.size() ? current->child_items.back()->get() : nullptr;
			if (last && last->type == ITEM_TEXT) {
				static_cast<ItemText *>(last)->text += piece;
				_invalidate_last_line(main);
			} else {
				ItemText *item = memnew(ItemText);
				item->text = piece;
				_add_item(item);
			}
		}
		if (line_break) {
			_add_newline_item();
		}
		pos = end + 1;
	}
}

void RichTextLabel::add_newline() {
	if (_tree_locked()) {
		return;
	}
	if (current->type == ITEM_TABLE) {
		return;
	}
	_add_newline_item();
}

void RichTextLabel::add_image(const Ref<Texture> &p_image, int p_width, int p_height) {
	if (_tree_locked()) {
		return;
	}
	if (current->type == ITEM_TABLE) {
		return;
	}
	ERR_FAIL_COND(p_image.is_null());
	const int64_t tw = p_image->get_width();
	const int64_t th = p_image->get_height();
	// In 64 bits: a side near the int limit times a texture side overflows
	// an int, and so can the quotient; stored as a float, it needs no int.
	// A zero texture side cannot scale the other one: keep the side given
	// and fall back to the texture's own for the derived one.
	int64_t w = tw, h = th;
	if (p_width > 0 && p_height > 0) {
		w = p_width;
		h = p_height;
	} else if (p_width > 0) {
		w = p_width;
		h = tw != 0 ? p_width * th / tw : th;
	} else if (p_height > 0) {
		h = p_height;
		w = th != 0 ? p_height * tw / th : tw;
	}
	ItemImage *item = memnew(ItemImage);
	item->image = p_image;
	item->size = Size2(float(w), float(h));
	_add_item(item);
}

// Keeps an item leaving the tree until the next clear or destruction. The
// hover may stay on a removed link, which is still left when the pointer
// moves off it; clear() then lets go of it. A selection end is cleared:
// copying walks the tree on from it, and it is no longer in the tree.
void RichTextLabel::_forget_removed_item(Item *p_item) {
	if (selection.click == p_item || selection.from == p_item || selection.to == p_item) {
		selection.click = nullptr;
		selection.from = nullptr;
		selection.to = nullptr;
		selection.active = false;
	}
	removed_items.push_back(p_item);
}

void RichTextLabel::_free_removed_items() {
	for (int i = 0; i < removed_items.size(); i++) {
		memdelete(removed_items[i]);
	}
	removed_items.resize(0);
}

// Unlinks p_item with everything inside it, innermost first; each line
// break among them removes the line record p_line of the current frame and
// moves the children of current from position p_renumber_from on up one
// line. The whole subtree goes in this one call, so every record it takes
// is taken at p_line. Removed one first child at a time instead, a scope
// whose first child is a scope holding a line break, with more after it,
// would be visited again by remove_line with its line already moved up by
// that break, and its own later breaks would take the records of the lines
// above it: the line before the removed one would keep its items (get_text
// still gives them) but lose its record, so it would be neither laid out
// nor drawn, and the record left would start at a removed item, drawn in
// its place. The k line breaks of a removed scope remove their k records
// and move the children up k lines in one pass each. Line breaks inside a
// removed table's cells end lines of those cells, not of the current
// frame: they remove nothing from it. Counted, they would take the records
// of other lines with them, with the same fault.
void RichTextLabel::_remove_item(Item *p_item, int p_line, int p_renumber_from) {
	struct Entry {
		Item *item;
		bool in_cell; // inside a cell of the removed subtree
	};
	std::vector<Entry> subtree = { { p_item, false } };
	for (size_t k = 0; k < subtree.size(); k++) {
		const bool in_cell = subtree[k].in_cell || subtree[k].item->type == ITEM_FRAME;
		for (List<Item *>::Element *e = subtree[k].item->child_items.front(); e; e = e->next()) {
			subtree.push_back({ e->get(), in_cell });
		}
	}
	int newlines = 0;
	auto unlink = [&](const Entry &p_entry) {
		Item *it = p_entry.item;
		it->parent->child_items.erase(it->element);
		it->element = nullptr;
		_forget_removed_item(it);
		newlines += it->type == ITEM_NEWLINE && !p_entry.in_cell;
	};
	for (size_t k = subtree.size(); k-- > 1;) {
		unlink(subtree[k]);
	}
	// A line break's own step comes after it left current; the steps of
	// the breaks inside a scope come while the scope is still there.
	if (p_item->type == ITEM_NEWLINE) {
		unlink(subtree[0]);
	}
	if (newlines) {
		int pos = 0;
		for (List<Item *>::Element *e = current->child_items.front(); e; e = e->next(), pos++) {
			if (pos >= p_renumber_from && e->get()->line > 0) {
				e->get()->line = MAX(0, e->get()->line - newlines);
			}
		}
		_remove_line_records(current_frame, p_line, newlines);
	}
	if (p_item->type != ITEM_NEWLINE) {
		unlink(subtree[0]);
	}
}

// Removes p_count records at p_line, as that many single removals would:
// those past the end are reported by the array's own index guard and
// remove nothing.
void RichTextLabel::_remove_line_records(ItemFrame *p_frame, int p_line, int p_count) {
	const int size = p_frame->lines.size();
	const int removable = (p_line >= 0 && p_line < size) ? MIN(p_count, size - p_line) : 0;
	if (removable == 1) {
		p_frame->lines.remove(p_line);
	} else if (removable > 1) {
		Vector<Line> kept;
		kept.resize(size - removable);
		for (int i = 0, j = 0; i < size; i++) {
			if (i < p_line || i >= p_line + removable) {
				kept.write[j++] = p_frame->lines[i];
			}
		}
		p_frame->lines = kept;
	}
	for (int i = removable; i < p_count; i++) {
		p_frame->lines.remove(p_line);
	}
}

bool RichTextLabel::remove_line(int p_line) {
	if (_tree_locked()) {
		return false;
	}
	if (p_line < 0 || p_line >= current_frame->lines.size()) {
		return false;
	}
	int i = 0;
	List<Item *>::Element *e = current->child_items.front();
	while (e && e->get()->line < p_line) {
		e = e->next();
		i++;
	}
	bool had_newline = false;
	while (i < current->child_items.size()) {
		// Position i again: an unlinked child's successor moves into it.
		List<Item *>::Element *at = current->child_items.front();
		for (int k = 0; k < i; k++) {
			at = at->next();
		}
		Item *child = at->get();
		had_newline = child->type == ITEM_NEWLINE;
		_remove_item(child, child->line, p_line);
		if (had_newline) {
			break;
		}
	}
	if (!had_newline) {
		current_frame->lines.remove(p_line);
	}
	// Every frame keeps a line, whatever the removal met.
	if (current_frame->lines.empty()) {
		_append_line(current_frame);
	}
	if (p_line == 0 && current->child_items.size() > 0) {
		main->lines.write[0].from = main;
	}
	main->first_dirty_line = 0;
	return true;
}

void RichTextLabel::clear() {
	if (_tree_locked()) {
		return;
	}
	while (main->child_items.size()) {
		memdelete(main->child_items.front()->get());
		main->child_items.erase(main->child_items.front());
	}
	_free_removed_items();
	current = main;
	current_frame = main;
	main->lines.resize(0);
	main->lines.resize(1);
	main->first_dirty_line = 0;
	update();
	selection.click = nullptr;
	selection.active = false;
	// The hovered link is gone, but the pointer has not left it yet.
	if (hovered_meta_item) {
		hovered_meta_item = &gone_hover;
	}
	next_item_index = 1;
	if (scroll_follow) {
		scroll_at_end = true;
	}
}

void RichTextLabel::set_text(const String &p_text) {
	clear();
	add_text(p_text);
}

String RichTextLabel::get_text() {
	String text;
	// Document order without recursion: the next sibling of an item, or of
	// its nearest ancestor that has one.
	Item *it = main;
	while (it) {
		if (it->type == ITEM_TEXT) {
			text += static_cast<ItemText *>(it)->text;
		} else if (it->type == ITEM_NEWLINE) {
			text += "\n";
		} else if (it->type == ITEM_INDENT) {
			text += "\t";
		}
		if (it->child_items.size()) {
			it = it->child_items.front()->get();
			continue;
		}
		while (it && !(it->element && it->element->next())) {
			it = it->parent;
		}
		it = it ? it->element->next()->get() : nullptr;
	}
	return text;
}

int RichTextLabel::get_total_character_count() const {
	int total = 0;
	for (int i = 0; i < current_frame->lines.size(); i++) {
		total += current_frame->lines[i].char_count;
	}
	return total;
}

void RichTextLabel::set_visible_characters(int p_visible) {
	visible_characters = p_visible;
	update();
}

void RichTextLabel::set_percent_visible(float p_percent) {
	if (p_percent < 0 || p_percent >= 1) {
		visible_characters = -1;
		percent_visible = 1;
	} else {
		visible_characters = int(float(get_total_character_count()) * p_percent);
		percent_visible = p_percent;
	}
	update();
}

void RichTextLabel::set_table_column_expand(int p_column, bool p_expand, int p_ratio) {
	ERR_FAIL_COND(current->type != ITEM_TABLE);
	ItemTable *table = static_cast<ItemTable *>(current);
	ERR_FAIL_INDEX(p_column, table->columns.size());
	table->columns.write[p_column].expand = p_expand;
	table->columns.write[p_column].expand_ratio = p_ratio;
}

int RichTextLabel::get_current_table_column() const {
	ERR_FAIL_COND_V(current->type != ITEM_TABLE, -1);
	const ItemTable *table = static_cast<const ItemTable *>(current);
	return table->child_items.size() % table->columns.size();
}

RichTextLabel::RichTextLabel() {
	main = memnew(ItemFrame);
	main->lines.resize(1);
	main->lines.write[0].from = main;
	main->first_dirty_line = 0;
	current = main;
	current_frame = main;

	scroll_bar = memnew(VScrollBar);
	add_child(scroll_bar);
	scroll_bar->set_drag_node(NodePath(".."));
	scroll_bar->set_step(1);
	scroll_bar->set_anchor_and_margin(MARGIN_TOP, ANCHOR_BEGIN, 0);
	scroll_bar->set_anchor_and_margin(MARGIN_BOTTOM, ANCHOR_END, 0);
	scroll_bar->set_anchor_and_margin(MARGIN_RIGHT, ANCHOR_END, 0);
	scroll_bar->connect("value_changed", this, "_scroll_changed");
	scroll_bar->hide();

	set_clip_contents(true);
}

RichTextLabel::~RichTextLabel() {
	memdelete(main);
	_free_removed_items();
}
