#ifndef QV_RICH_TEXT_LABEL_H
#define QV_RICH_TEXT_LABEL_H

// RichTextLabel: formatted text held as a tree of items. Scope items (font,
// colour, underline, alignment, indent, list, link, effects) enclose content
// items (text runs, images, line breaks); a table encloses its cells, and
// every frame (the root and each cell) cuts its content into logical lines.
// Scripts build the tree with push/pop calls, plain text fills it through
// "text", and the BBCode parser builds it from markup.
//
// Layout is lazy: building marks lines stale, and the next draw (or a size
// or scroll query) measures them again into per-visual-line caches. One
// line walk measures, draws and hit-tests (rich_text_layout.cpp), so a
// click finds what was drawn; the control around it draws, scrolls and
// sizes (rich_text_draw.cpp) and takes input, selection and links
// (rich_text_input.cpp). Everything here runs on the main thread.

#include "core/templates/list.h"
#include "scene/gui/control.h"
#include "scene/resources/font.h"
#include "scene/resources/rich_text_effect.h"
#include "scene/resources/texture.h"

class VScrollBar;

class RichTextLabel : public Control {
	QVCLASS(RichTextLabel, Control);

public:
	// The widest table. The column count sizes an allocation of 20 bytes a
	// column, and markup or a script sets it: "[table=2000000000]" asks for
	// 40 GB (the allocation fails, and layout of a table with no columns
	// divides by zero), and 64 KB of markup repeating "[table=65536]" held
	// 5 GB and then ran out of an 8 GB address space. At this bound a table
	// holds 80 KB of columns, and such markup stays under a gigabyte.
	static constexpr int MAX_TABLE_COLUMNS = 1 << 12;
	// Tables inside cells inside tables: measuring a table measures each
	// of its cells twice, so the cost doubles with every level (nested
	// 2-column tables around 150 words took 5.6 ms to lay out at 8 deep,
	// 93 ms at 12, 1.5 s at 16). Deeper tables are refused, or markup
	// nesting them would hang layout.
	static constexpr int MAX_TABLE_DEPTH = 8;

	// Signed, so that a negative value reaches the range guards as itself.
	enum Align : int {
		ALIGN_LEFT,
		ALIGN_CENTER,
		ALIGN_RIGHT,
		ALIGN_FILL
	};

	enum ListType : int {
		LIST_NUMBERS,
		LIST_LETTERS,
		LIST_DOTS
	};

	enum ItemKind {
		ITEM_FRAME,
		ITEM_TEXT,
		ITEM_IMAGE,
		ITEM_NEWLINE,
		ITEM_FONT,
		ITEM_COLOR,
		ITEM_UNDERLINE,
		ITEM_STRIKETHROUGH,
		ITEM_ALIGN,
		ITEM_INDENT,
		ITEM_LIST,
		ITEM_TABLE,
		ITEM_FADE,
		ITEM_SHAKE,
		ITEM_WAVE,
		ITEM_TORNADO,
		ITEM_RAINBOW,
		ITEM_META,
		ITEM_CUSTOMFX
	};

	enum ProcessMode {
		PROCESS_MEASURE,
		PROCESS_RENDER,
		PROCESS_HIT_TEST
	};

	struct Item;
	struct ItemFont;
	struct ItemColor;
	struct ItemAlign;
	struct ItemIndent;
	struct ItemMeta;
	struct ItemFade;
	struct ItemFX;

	// One logical line of a frame; the caches hold one entry per visual line.
	struct Line {
		Item *from = nullptr; // first item of the line; not owned
		Vector<int> offset_caches;
		Vector<int> height_caches;
		Vector<int> ascent_caches;
		Vector<int> descent_caches;
		Vector<int> space_caches;
		int height_cache = 0;
		int accumulated_height = 0;
		int char_count = 0; // characters counted by the last layout pass
		int minimum_width = 0;
		int maximum_width = 0;
	};

	struct Item {
		int index = 0; // append order, which is document order; 0 for the root
		Item *parent = nullptr; // null only for the root frame
		ItemKind type;
		List<Item *> child_items; // owned, document order
		List<Item *>::Element *element = nullptr; // own entry in the parent's list
		int line = 0; // line of the frame current when appended
		// The nearest enclosing scope of each kind (never the item itself),
		// taken from the parent when the item is appended. Items never move
		// to another parent, so layout finds an item's font, colour, link
		// or effects at once, however deep the scopes nest.
		ItemFont *scope_font = nullptr;
		ItemColor *scope_color = nullptr;
		ItemAlign *scope_align = nullptr;
		ItemIndent *scope_indent = nullptr;
		ItemMeta *scope_meta = nullptr;
		ItemFade *scope_fade = nullptr;
		ItemFX *scope_fx = nullptr;
		bool scope_underline = false;
		bool scope_strikethrough = false;

		void inherit_scopes(Item *p_parent);
		explicit Item(ItemKind p_type) :
				type(p_type) {}
		virtual ~Item();
		Item(const Item &) = delete;
		Item &operator=(const Item &) = delete;
	};

	struct ItemFrame : public Item {
		int enclosing_line = 0; // for a cell: the enclosing frame's last line when opened
		bool cell = false;
		Vector<Line> lines; // never empty once the frame is in use
		int first_dirty_line = 0; // first line whose caches are stale
		ItemFrame *enclosing_frame = nullptr; // for a cell; not owned
		// Out of line: the line array needs the relocation mark below.
		ItemFrame();
		~ItemFrame() override;
	};

	struct ItemText : public Item {
		String text; // no line feeds
		ItemText() :
				Item(ITEM_TEXT) {}
	};

	struct ItemImage : public Item {
		Ref<Texture> image;
		Size2 size; // display size in pixels
		ItemImage() :
				Item(ITEM_IMAGE) {}
	};

	struct ItemNewline : public Item {
		ItemNewline() :
				Item(ITEM_NEWLINE) {}
	};

	struct ItemFont : public Item {
		Ref<Font> font;
		ItemFont() :
				Item(ITEM_FONT) {}
	};

	struct ItemColor : public Item {
		Color color;
		ItemColor() :
				Item(ITEM_COLOR) {}
	};

	struct ItemUnderline : public Item {
		ItemUnderline() :
				Item(ITEM_UNDERLINE) {}
	};

	struct ItemStrikethrough : public Item {
		ItemStrikethrough() :
				Item(ITEM_STRIKETHROUGH) {}
	};

	struct ItemAlign : public Item {
		Align align = ALIGN_LEFT;
		ItemAlign() :
				Item(ITEM_ALIGN) {}
	};

	struct ItemIndent : public Item {
		int level = 0;
		ItemIndent() :
				Item(ITEM_INDENT) {}
	};

	struct ItemList : public Item {
		ListType list_type = LIST_NUMBERS;
		ItemList() :
				Item(ITEM_LIST) {}
	};

	struct ItemMeta : public Item {
		Variant meta; // handed to the link signals
		ItemMeta() :
				Item(ITEM_META) {}
	};

	struct ItemTable : public Item {
		struct Column {
			bool expand = false;
			int expand_ratio = 1;
			int min_width = 0;
			int max_width = 0;
			int width = 0;
		};
		Vector<Column> columns; // one per column, at least one
		int total_width = 0;
		ItemTable() :
				Item(ITEM_TABLE) {}
	};

	struct ItemFade : public Item {
		int fade_start = 0;
		int length = 10;
		ItemFade() :
				Item(ITEM_FADE) {}
	};

	// Base of the effects that run on the label's clock.
	struct ItemFX : public Item {
		float elapsed_time = 0.0f; // seconds accumulated by the clock
	protected:
		explicit ItemFX(ItemKind p_type) :
				Item(p_type) {}
	};

	struct ItemShake : public ItemFX {
		int strength = 5;
		float rate = 20.0f;
		uint64_t random_word = 0;
		uint64_t previous_random_word = 0;
		ItemShake() :
				ItemFX(ITEM_SHAKE) {}
	};

	struct ItemWave : public ItemFX {
		float frequency = 5.0f;
		float amplitude = 20.0f;
		ItemWave() :
				ItemFX(ITEM_WAVE) {}
	};

	struct ItemTornado : public ItemFX {
		float radius = 10.0f;
		float frequency = 1.0f;
		ItemTornado() :
				ItemFX(ITEM_TORNADO) {}
	};

	struct ItemRainbow : public ItemFX {
		float saturation = 0.8f;
		float value = 0.8f;
		float frequency = 1.0f;
		ItemRainbow() :
				ItemFX(ITEM_RAINBOW) {}
	};

	struct ItemCustomFX : public ItemFX {
		Ref<CharFXTransform> char_state; // made with the item
		Ref<RichTextEffect> effect_resource;
		ItemCustomFX();
	};

	struct Selection {
		Item *click = nullptr;
		int click_char = 0;
		Item *from = nullptr;
		int from_char = 0;
		Item *to = nullptr;
		int to_char = 0;
		bool active = false;
		bool enabled = false;
	};

	// Fields are public to the engine side: layout, input and the parser of
	// this control read and write them by name.
	ItemFrame *main = nullptr; // owned; never replaced
	Item *current = nullptr; // insertion point
	ItemFrame *current_frame = nullptr; // main or the innermost open cell
	VScrollBar *scroll_bar = nullptr; // child node
	bool scroll_bar_shown = false;
	bool scroll_follow = false;
	bool scroll_at_end = false;
	bool scroll_active = true;
	int scroll_bar_width = 0;
	bool scroll_moved = false;
	bool setting_scroll_bar = false;
	int next_item_index = 1; // one more than the largest index given
	int visible_line_count = 0;
	int tab_size = 4;
	bool meta_underlined = true;
	bool override_selected_font_color = false;
	Align fallback_align = ALIGN_LEFT;
	ItemMeta *hovered_meta_item = nullptr;
	Variant hovered_meta_value;
	Vector<Ref<RichTextEffect>> custom_effects; // null entries are kept
	Selection selection;
	int visible_characters = -1; // negative: all
	float percent_visible = 1.0f;
	bool use_bbcode = false;
	String bbcode; // markup last given to set_bbcode
	bool fit_content_height = false;
	// Nonzero while an effect script runs in the middle of drawing: the tree
	// and its line caches must not change under the walk that called it.
	int effects_running = 0;

private:
	struct LineWalk; // one call of _process_line (rich_text_layout.cpp)

	// Items unlinked by remove_line, freed at the next clear or destruction
	// so that no stale pointer to them is followed meanwhile.
	Vector<Item *> removed_items;
	// Stands for a hovered link that clear() took away: it is still reported
	// as left, and no new item can be taken for it.
	ItemMeta gone_hover;

	void _forget_removed_item(Item *p_item);
	void _free_removed_items();
	void _append_line(ItemFrame *p_frame);
	void _remove_line_records(ItemFrame *p_frame, int p_line, int p_count);
	void _add_newline_item();
	void _push_theme_font(const StringName &p_name);
	bool _tree_locked() const;
	bool _caches_stale() const { return main->first_dirty_line < main->lines.size(); }
	void _advance_effect_clocks();
	void _draw();
	void _update_scroll_bar_visibility();
	void _copy_selection();
	bool _scroll_key(uint32_t p_scancode);
	void _hover_meta(Item *p_item, bool p_outside);
	void _clear_hover();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void _add_item(Item *p_item, bool p_enter = false, bool p_break_line_first = false);
	void _invalidate_last_line(ItemFrame *p_frame);
	// Unlinks p_item and its content (remove_line only); see the source.
	void _remove_item(Item *p_item, int p_line, int p_renumber_from);
	// Follows the scroll bar: remembers whether the view sits at the end.
	void _scroll_changed(double p_value);
	// Appends the clocked effects among p_item and its ancestors, innermost first.
	void _fetch_item_fx_stack(Item *p_item, Vector<ItemFX *> &r_stack);

	// Layout (rich_text_layout.cpp). Measures, draws or hit-tests logical
	// line p_line of p_frame, whose origin is p_ofs; p_y is the line's top
	// relative to p_ofs and is moved past it; p_char_count counts the
	// characters before the line. Returns the visual lines that drew.
	int _process_line(ItemFrame *p_frame, const Vector2 &p_ofs, int &p_y, int p_width, int p_line, ProcessMode p_mode,
			const Ref<Font> &p_base_font, const Color &p_base_color, const Color &p_font_color_shadow, bool p_shadow_as_outline,
			const Point2 &p_shadow_ofs, const Point2i &p_click_pos = Point2i(), Item **r_click_item = nullptr,
			int *r_click_char = nullptr, bool *r_outside = nullptr, int p_char_count = 0);
	// Document order; unless p_free, tables are stepped over and the walk
	// ends at the edge of the frame.
	Item *_get_next_item(Item *p_item, bool p_free = false) const;
	Ref<Font> _find_font(Item *p_item) const;
	// Whether p_from holds something a new layout scope p_to must not
	// share a line with (see _add_item).
	bool _find_layout_subitem(Item *p_from, Item *p_to) const;

	// Control level (rich_text_draw.cpp).
	void _validate_line_caches(ItemFrame *p_frame);
	void _find_click(ItemFrame *p_frame, const Point2i &p_click, Item **r_click_item = nullptr, int *r_click_char = nullptr, bool *r_outside = nullptr);
	Rect2 _get_text_rect() const;
	int get_content_height() const;
	Size2 get_minimum_size() const override;
	void set_fit_content_height(bool p_enabled);
	bool is_fit_content_height_enabled() const { return fit_content_height; }

	// Input, selection, links and scrolling (rich_text_input.cpp).
	void _gui_input(const Ref<InputEvent> &p_event) override;
	CursorShape get_cursor_shape(const Point2 &p_pos = Point2()) const override;
	void scroll_to_line(int p_line);
	void set_scroll_active(bool p_active);
	bool is_scroll_active() const { return scroll_active; }
	void set_scroll_follow(bool p_follow);
	bool is_scroll_following() const { return scroll_follow; }
	VScrollBar *get_v_scroll() { return scroll_bar; }
	int get_line_count() const { return current_frame->lines.size(); }
	int get_visible_line_count() const;
	void set_selection_enabled(bool p_enabled);
	bool is_selection_enabled() const { return selection.enabled; }
	void set_override_selected_font_color(bool p_override) { override_selected_font_color = p_override; }
	bool is_overriding_selected_font_color() const { return override_selected_font_color; }
	void set_meta_underline(bool p_underline);
	bool is_meta_underlined() const { return meta_underlined; }
	void set_tab_size(int p_spaces);
	int get_tab_size() const { return tab_size; }

	void push_font(const Ref<Font> &p_font);
	void push_normal();
	void push_bold();
	void push_bold_italics();
	void push_italics();
	void push_mono();
	void push_color(const Color &p_color);
	void push_underline();
	void push_strikethrough();
	void push_align(Align p_align);
	void push_indent(int p_level);
	void push_list(ListType p_list);
	void push_meta(const Variant &p_meta);
	void push_table(int p_columns);
	void push_cell();
	void add_text(const String &p_text);
	void add_image(const Ref<Texture> &p_image, int p_width = 0, int p_height = 0);
	void add_newline();
	void pop();
	bool remove_line(int p_line);
	void clear();

	void set_text(const String &p_text);
	String get_text();
	int get_total_character_count() const;
	void set_visible_characters(int p_visible);
	int get_visible_characters() const { return visible_characters; }
	void set_percent_visible(float p_percent);
	float get_percent_visible() const { return percent_visible; }

	// BBCode (rich_text_bbcode.cpp).
	Error append_bbcode(const String &p_bbcode);
	Error parse_bbcode(const String &p_bbcode);
	void set_bbcode(const String &p_bbcode);
	String get_bbcode() const { return bbcode; }
	void set_use_bbcode(bool p_enable);
	bool is_using_bbcode() const { return use_bbcode; }
	virtual Dictionary parse_expressions_for_values(Vector<String> p_expressions);
	void install_effect(const Variant &p_effect);
	void set_effects(const Vector<Variant> &p_effects);
	Vector<Variant> get_effects();
	int get_current_table_column() const;
	void set_table_column_expand(int p_column, bool p_expand, int p_ratio);

	RichTextLabel();
	~RichTextLabel() override;
};

// Line records hold no pointer into themselves: the line arrays may move them.
template <>
struct is_relocatable<RichTextLabel::Line> : std::true_type {};

#endif // QV_RICH_TEXT_LABEL_H
