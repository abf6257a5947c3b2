// The BBCode reader of RichTextLabel: one left-to-right pass that turns
// markup into building calls. Markup it does not understand is shown as
// text; it never fails.

#include "core/io/resource_loader.h"
#include "core/string/node_path.h"
#include "core/variant/array.h"
#include "scene/gui/rich_text_label.h"

namespace {

struct BBCodeNamedColor {
	const char *name;
	Color color;
};

const BBCodeNamedColor bbcode_named_colors[] = {
	{ "aqua", Color(0, 1, 1) },
	{ "black", Color(0, 0, 0) },
	{ "blue", Color(0, 0, 1) },
	{ "fuchsia", Color(1, 0, 1) },
	{ "gray", Color(0.5, 0.5, 0.5) },
	{ "grey", Color(0.5, 0.5, 0.5) },
	{ "green", Color(0, 0.5, 0) },
	{ "lime", Color(0, 1, 0) },
	{ "maroon", Color(0.5, 0, 0) },
	{ "navy", Color(0, 0, 0.5) },
	{ "olive", Color(0.5, 0.5, 0) },
	{ "purple", Color(0.5, 0, 0.5) },
	{ "red", Color(1, 0, 0) },
	{ "silver", Color(0.75, 0.75, 0.75) },
	{ "teal", Color(0, 0.5, 0.5) },
	{ "white", Color(1, 1, 1) },
	{ "yellow", Color(1, 1, 0) },
};

// Markup comes from players and mods: it may name game resources only.
// Absolute file system paths and other schemes are refused, so a tag cannot
// reach files outside the game's folders; a bare path is a game path. A
// ".." inside res:// or user:// is the file layer's to judge: it keeps such
// paths below their root and loads those that stay inside. False: refused.
bool bbcode_resource_path(const String &p_path, String &r_path) {
	const bool scheme = p_path.begins_with("res://") || p_path.begins_with("user://");
	if (!scheme && (p_path.is_abs_path() || p_path.find("://") != -1)) {
		return false;
	}
	r_path = scheme || p_path.empty() ? p_path : "res://" + p_path;
	return true;
}

Ref<Resource> bbcode_load(const String &p_path, const String &p_type) {
	String path;
	if (!bbcode_resource_path(p_path, path)) {
		ERR_PRINT("Refused the resource path \"" + p_path + "\" of a rich text tag: only paths inside the game's folders are loaded.");
		return Ref<Resource>();
	}
	return ResourceLoader::load(path, p_type);
}

// Whole-value tests of the parameter reader. Each also accepts the value
// followed by one final line feed, as an end-of-text anchor does.
String bbcode_without_final_newline(const String &p_value) {
	const int n = p_value.length();
	return (n > 0 && p_value[n - 1] == '\n') ? p_value.substr(0, n - 1) : p_value;
}

bool bbcode_is_hex(CharType c) {
	return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool bbcode_is_digit(CharType c) {
	return c >= '0' && c <= '9';
}

// ^#([A-Fa-f0-9]{6}|[A-Fa-f0-9]{3})$
bool bbcode_value_is_color(const String &p_value) {
	const String v = bbcode_without_final_newline(p_value);
	if ((v.length() != 7 && v.length() != 4) || v[0] != '#') {
		return false;
	}
	for (int i = 1; i < v.length(); i++) {
		if (!bbcode_is_hex(v[i])) {
			return false;
		}
	}
	return true;
}

// ^(true|false)$
bool bbcode_value_is_bool(const String &p_value) {
	const String v = bbcode_without_final_newline(p_value);
	return v == "true" || v == "false";
}

// Digits, then optionally a point and digits, from p_at to the end.
bool bbcode_digits_then_fraction(const String &p_v, int p_at) {
	int i = p_at;
	const int n = p_v.length();
	if (i >= n || !bbcode_is_digit(p_v[i])) {
		return false;
	}
	while (i < n && bbcode_is_digit(p_v[i])) {
		i++;
	}
	if (i == n) {
		return true;
	}
	if (p_v[i] != '.' || i + 1 >= n) {
		return false;
	}
	for (i++; i < n; i++) {
		if (!bbcode_is_digit(p_v[i])) {
			return false;
		}
	}
	return true;
}

// ^-?^.?\d+(\.\d+?)?$ : the second anchor forbids consuming the sign, so
// this is one optional leading character other than a line feed, then a
// decimal number.
bool bbcode_value_is_number(const String &p_value) {
	const String v = bbcode_without_final_newline(p_value);
	if (bbcode_digits_then_fraction(v, 0)) {
		return true;
	}
	return v.length() > 0 && v[0] != '\n' && bbcode_digits_then_fraction(v, 1);
}

} // namespace

// State of one append_bbcode call; nothing of it outlives the call.
struct RichTextBBCodeScan {
	RichTextLabel *label;
	const String &text;
	struct OpenTag {
		String name;
		// Its closing tag pops the current scope. Every tag's does, also
		// when the building call refused the scope (the pop then closes
		// whatever is current), except an image's, which opens none, and
		// those of a table refused (for its width or depth) and of the
		// cells inside it: that table never existed, so they close nothing.
		bool pops;
	};
	List<OpenTag> open_tags; // newest first
	bool bold_open = false;
	bool italics_open = false;
	int indent_depth = 0;
	Ref<Font> normal_font, bold_font, italics_font, bold_italics_font, mono_font;
	Color base_color;
	int pos = 0;

	RichTextBBCodeScan(RichTextLabel *p_label, const String &p_text) :
			label(p_label), text(p_text) {
		normal_font = label->get_font("normal_font");
		bold_font = label->get_font("bold_font");
		italics_font = label->get_font("italics_font");
		bold_italics_font = label->get_font("bold_italics_font");
		mono_font = label->get_font("mono_font");
		base_color = label->get_color("default_color");
	}

	// Index of the next "[" at or after p_from, or the text's end.
	int next_open(int p_from) const {
		const int at = text.find("[", p_from);
		return at == -1 ? text.length() : at;
	}

	void opened(const String &p_name, bool p_pops = true) {
		open_tags.push_front({ p_name, p_pops });
	}
	// Inside a table that was refused, where a cell can open nothing.
	bool in_refused_table() const {
		return open_tags.size() && open_tags.front()->get().name == "table" && !open_tags.front()->get().pops;
	}

	void run();
	void closing_tag(const String &p_tag, int p_close);
	bool formatting_tag(const String &p_tag, int p_close);
	bool content_tag(const String &p_tag, int p_close);
	bool builtin_effect(const Vector<String> &p_words);
	void custom_effect(const Vector<String> &p_words, int p_open, int p_close);
	Color color_of(const String &p_rest) const;
};

void RichTextBBCodeScan::run() {
	while (pos < text.length()) {
		const int open = next_open(pos);
		if (open > pos) {
			label->add_text(text.substr(pos, open - pos));
		}
		if (open == text.length()) {
			return;
		}
		const int close = text.find("]", open);
		if (close == -1) {
			label->add_text(text.substr(open));
			return;
		}
		const String tag = text.substr(open + 1, close - open - 1);
		pos = close + 1;
		if (tag.begins_with("/") && open_tags.size()) {
			closing_tag(tag, close);
			continue;
		}
		if (formatting_tag(tag, close) || content_tag(tag, close)) {
			continue;
		}
		const Vector<String> words = tag.split(" ", false);
		if (!builtin_effect(words)) {
			custom_effect(words, open, close);
		}
	}
}

void RichTextBBCodeScan::closing_tag(const String &p_tag, int p_close) {
	const String top = open_tags.front()->get().name;
	// The flags follow the newest open tag even when the tag is shown.
	if (top == "b") {
		bold_open = false;
	} else if (top == "i") {
		italics_open = false;
	} else if (top == "indent") {
		indent_depth--;
	}
	if (top != p_tag.substr(1)) {
		label->add_text("[" + p_tag);
		pos = p_close;
		return;
	}
	const bool pops = open_tags.front()->get().pops;
	open_tags.erase(open_tags.front());
	if (pops) {
		label->pop();
	}
}

// Rows that open a scope from the whole tag (fonts, tables, lines, lists).
bool RichTextBBCodeScan::formatting_tag(const String &p_tag, int p_close) {
	String name = p_tag;
	bool pops = true;
	if (p_tag == "b") {
		bold_open = true;
		label->push_font(italics_open ? bold_italics_font : bold_font);
	} else if (p_tag == "i") {
		italics_open = true;
		label->push_font(bold_open ? bold_italics_font : italics_font);
	} else if (p_tag == "code") {
		label->push_font(mono_font);
	} else if (p_tag.begins_with("table=")) {
		// A table the label refuses (too wide, too deep) opens nothing, so
		// its closing tags must close nothing either.
		const RichTextLabel::Item *before = label->current;
		label->push_table(MAX(1, p_tag.substr(6).to_int()));
		pops = label->current != before;
		name = "table";
	} else if (p_tag == "cell" || p_tag.begins_with("cell=")) {
		pops = !in_refused_table();
		if (pops) {
			if (p_tag != "cell") {
				const int ratio = MAX(1, p_tag.substr(5).to_int());
				label->set_table_column_expand(label->get_current_table_column(), true, ratio);
			}
			label->push_cell();
		}
		name = "cell";
	} else if (p_tag == "u") {
		label->push_underline();
	} else if (p_tag == "s") {
		label->push_strikethrough();
	} else if (p_tag == "center") {
		label->push_align(RichTextLabel::ALIGN_CENTER);
	} else if (p_tag == "fill") {
		label->push_align(RichTextLabel::ALIGN_FILL);
	} else if (p_tag == "right") {
		label->push_align(RichTextLabel::ALIGN_RIGHT);
	} else if (p_tag == "ul") {
		label->push_list(RichTextLabel::LIST_DOTS);
	} else if (p_tag == "ol") {
		label->push_list(RichTextLabel::LIST_NUMBERS);
	} else if (p_tag == "indent") {
		indent_depth++;
		label->push_indent(indent_depth);
	} else {
		return false;
	}
	opened(name, pops);
	return true;
}

// Rows that take a value: links, images, colours, fonts.
bool RichTextBBCodeScan::content_tag(const String &p_tag, int p_close) {
	String name;
	if (p_tag == "url") {
		const int end = next_open(p_close + 1);
		label->push_meta(text.substr(p_close + 1, end - p_close - 1));
		name = "url";
	} else if (p_tag.begins_with("url=")) {
		label->push_meta(p_tag.substr(4));
		name = "url";
	} else if (p_tag == "img" || p_tag.begins_with("img=")) {
		int width = 0, height = 0;
		if (p_tag != "img") {
			const String size = p_tag.substr(4);
			const int x = size.find("x");
			width = (x == -1 ? size : size.substr(0, x)).to_int();
			height = x == -1 ? 0 : size.substr(x + 1).to_int();
		}
		const int end = next_open(p_close + 1);
		Ref<Texture> texture = bbcode_load(text.substr(p_close + 1, end - p_close - 1), "Texture");
		if (texture.is_valid()) {
			label->add_image(texture, width, height);
		}
		pos = end;
		opened("img", false);
		return true;
	} else if (p_tag.begins_with("color=")) {
		label->push_color(color_of(p_tag.substr(6)));
		name = "color";
	} else if (p_tag.begins_with("font=")) {
		Ref<Font> font = bbcode_load(p_tag.substr(5), "Font");
		// A scope opens either way, so the closing tag has one to close.
		label->push_font(font.is_valid() ? font : normal_font);
		name = "font";
	} else {
		return false;
	}
	opened(name);
	return true;
}

Color RichTextBBCodeScan::color_of(const String &p_rest) const {
	if (p_rest.begins_with("#")) {
		return Color::html(p_rest);
	}
	for (const BBCodeNamedColor &c : bbcode_named_colors) {
		if (p_rest == c.name) {
			return c.color;
		}
	}
	return base_color;
}

bool RichTextBBCodeScan::builtin_effect(const Vector<String> &p_words) {
	if (p_words.empty()) {
		return false;
	}
	const String &word = p_words[0];
	// Later parameter words override earlier ones; unknown words are ignored.
	auto param = [&](const char *p_name, String &r_value) {
		bool found = false;
		for (int i = 1; i < p_words.size(); i++) {
			if (p_words[i].begins_with(p_name)) {
				r_value = p_words[i].substr(String(p_name).length());
				found = true;
			}
		}
		return found;
	};
	auto real = [&](const char *p_name, float p_default) {
		String v;
		return param(p_name, v) ? float(v.to_double()) : p_default;
	};
	auto integer = [&](const char *p_name, int p_default) {
		String v;
		return param(p_name, v) ? v.to_int() : p_default;
	};
	RichTextLabel::Item *item = nullptr;
	if (word == "fade") {
		RichTextLabel::ItemFade *fade = memnew(RichTextLabel::ItemFade);
		fade->fade_start = integer("start=", 0);
		fade->length = integer("length=", 10);
		item = fade;
	} else if (word == "shake") {
		RichTextLabel::ItemShake *shake = memnew(RichTextLabel::ItemShake);
		shake->strength = integer("level=", 5);
		shake->rate = real("rate=", 20.0f);
		item = shake;
	} else if (word == "wave") {
		RichTextLabel::ItemWave *wave = memnew(RichTextLabel::ItemWave);
		wave->frequency = real("freq=", 5.0f);
		wave->amplitude = real("amp=", 20.0f);
		item = wave;
	} else if (word == "tornado") {
		RichTextLabel::ItemTornado *tornado = memnew(RichTextLabel::ItemTornado);
		tornado->radius = real("radius=", 10.0f);
		tornado->frequency = real("freq=", 1.0f);
		item = tornado;
	} else if (word == "rainbow") {
		RichTextLabel::ItemRainbow *rainbow = memnew(RichTextLabel::ItemRainbow);
		rainbow->saturation = real("sat=", 0.8f);
		rainbow->value = real("val=", 0.8f);
		rainbow->frequency = real("freq=", 1.0f);
		item = rainbow;
	} else {
		return false;
	}
	label->_add_item(item, true, false);
	opened(word);
	if (item->type != RichTextLabel::ITEM_FADE) {
		label->set_process_internal(true);
	}
	return true;
}

void RichTextBBCodeScan::custom_effect(const Vector<String> &p_words, int p_open, int p_close) {
	if (p_words.empty()) {
		label->add_text("[");
		pos = p_open + 1;
		return;
	}
	Vector<String> parameters;
	for (int i = 1; i < p_words.size(); i++) {
		parameters.push_back(p_words[i]);
	}
	const Dictionary env = label->parse_expressions_for_values(parameters);
	for (int i = 0; i < label->custom_effects.size(); i++) {
		const Ref<RichTextEffect> &effect = label->custom_effects[i];
		if (effect.is_null()) {
			continue;
		}
		const Variant id = effect->get_identifier();
		if (id.get_type() != Variant::STRING || String(id) != p_words[0]) {
			continue;
		}
		RichTextLabel::ItemCustomFX *item = memnew(RichTextLabel::ItemCustomFX);
		item->effect_resource = effect;
		item->char_state->environment = env;
		label->_add_item(item, true, false);
		opened(p_words[0]);
		label->set_process_internal(true);
		return;
	}
	label->add_text("[");
	pos = p_open + 1;
}

Error RichTextLabel::append_bbcode(const String &p_bbcode) {
	RichTextBBCodeScan scan(this, p_bbcode);
	set_process_internal(false);
	scan.run();
	Vector<ItemFX *> fx;
	for (List<Item *>::Element *e = main->child_items.front(); e; e = e->next()) {
		_fetch_item_fx_stack(e->get(), fx);
		if (fx.size()) {
			set_process_internal(true);
			break;
		}
	}
	return OK;
}

Error RichTextLabel::parse_bbcode(const String &p_bbcode) {
	clear();
	return append_bbcode(p_bbcode);
}

void RichTextLabel::set_bbcode(const String &p_bbcode) {
	bbcode = p_bbcode;
	clear();
	if (is_inside_tree() && use_bbcode) {
		append_bbcode(p_bbcode);
	} else {
		add_text(p_bbcode);
	}
}

void RichTextLabel::set_use_bbcode(bool p_enable) {
	if (use_bbcode == p_enable) {
		return;
	}
	use_bbcode = p_enable;
	set_bbcode(bbcode);
}

static Variant _bbcode_parameter_value(const String &p_value) {
	if (bbcode_value_is_color(p_value)) {
		return Color::html(p_value);
	}
	if (p_value.begins_with("$")) {
		return NodePath(p_value.substr(1));
	}
	if (bbcode_value_is_bool(p_value)) {
		// A value with a final line feed passes the test but is neither word.
		if (p_value == "true" || p_value == "false") {
			return p_value == "true";
		}
		return Variant();
	}
	if (bbcode_value_is_number(p_value)) {
		return p_value.to_double();
	}
	return p_value;
}

Dictionary RichTextLabel::parse_expressions_for_values(Vector<String> p_expressions) {
	Dictionary d;
	for (int i = 0; i < p_expressions.size(); i++) {
		const Vector<String> parts = p_expressions[i].split("=", true);
		if (parts.size() != 2) {
			return d;
		}
		const Vector<String> values = parts[1].split(",", false);
		Array a;
		for (int j = 0; j < values.size(); j++) {
			const Variant v = _bbcode_parameter_value(values[j]);
			if (v.get_type() != Variant::NIL) {
				a.push_back(v);
			}
		}
		// A key whose only value added nothing is left out.
		if (values.size() > 1) {
			d[parts[0]] = a;
		} else if (a.size() == 1) {
			d[parts[0]] = a[0];
		}
	}
	return d;
}

void RichTextLabel::install_effect(const Variant &p_effect) {
	Ref<RichTextEffect> effect = Object::cast_to<RichTextEffect>(p_effect.operator Object *());
	if (effect.is_null()) {
		return;
	}
	custom_effects.push_back(effect);
	parse_bbcode(bbcode);
}

void RichTextLabel::set_effects(const Vector<Variant> &p_effects) {
	// The new list is built before the old one is released: an element may
	// be held only by the old list.
	Vector<Ref<RichTextEffect>> effects;
	for (int i = 0; i < p_effects.size(); i++) {
		effects.push_back(Ref<RichTextEffect>(Object::cast_to<RichTextEffect>(p_effects[i].operator Object *())));
	}
	custom_effects = effects;
	parse_bbcode(bbcode);
}

Vector<Variant> RichTextLabel::get_effects() {
	Vector<Variant> r;
	for (int i = 0; i < custom_effects.size(); i++) {
		// Counted values, so the effects outlive a later change of the list.
		r.push_back(custom_effects[i].is_valid() ? Variant(custom_effects[i]) : Variant((Object *)nullptr));
	}
	return r;
}
