#ifndef QV_TEST_RICH_TEXT_FIXTURE_H
#define QV_TEST_RICH_TEXT_FIXTURE_H

// RichTextFixture: a label with five distinct theme fonts, and a compact
// text form of its item tree so that a test can compare whole trees.
//
// Form: items in document order, children in brackets; text runs in
// quotes, "/" for a line break, fonts by their theme name, colours as
// html, links as @value, and "@n" after an item for its line when asked.
//
// For layout: MeasuredFont records the glyphs it draws, and laid_out()
// gives a label of a known size in the measured font with a plain theme.

#include "scene/gui/rich_text_label.h"
#include "scene/resources/texture_image.h"
#include "tests/scene/gui/gui_fixture.h"

#include <map>
#include <string>

// Every character advances 10 but a space, 4; height 10 and ascent 8,
// unless made otherwise. Records each glyph it draws
// with its top (the pen's y less the ascent) and colour, in order.
class MeasuredFont : public Font {
	QVCLASS(MeasuredFont, Font);

public:
	struct Glyph {
		CharType c;
		Point2 top_left;
		Color color;
	};
	float height = 10;
	float ascent = 8;
	float advance = 10;
	float space = 4;
	std::vector<Glyph> *log = nullptr;

	float get_height() const override { return height; }
	float get_ascent() const override { return ascent; }
	float get_descent() const override { return height - ascent; }
	bool is_distance_field_hint() const override { return false; }
	Size2 get_char_size(CharType p_char, CharType p_next) const override { return Size2(p_char == ' ' ? space : advance, height); }
	float draw_char(RID, const Point2 &p_pos, CharType p_char, CharType p_next, const Color &p_modulate, bool p_outline) const override {
		if (!p_outline && p_char != ' ' && log) {
			log->push_back(Glyph{ p_char, p_pos - Point2(0, ascent), p_modulate });
		}
		return get_char_size(p_char, p_next).width;
	}
	static Ref<MeasuredFont> make(std::vector<Glyph> *p_log, float p_height = 10, float p_ascent = 8, float p_advance = 10) {
		Ref<MeasuredFont> f;
		f.instance();
		f->log = p_log;
		f->height = p_height;
		f->ascent = p_ascent;
		f->advance = p_advance;
		return f;
	}
};

class RichTextFixture : public GuiFixture {
protected:
	RichTextLabel *label = nullptr;
	std::map<const Font *, std::string> font_names;

	Ref<Font> a_font() {
		Ref<BitmapFont> f;
		f.instance();
		return f;
	}
	static Ref<Texture> a_texture(int p_width, int p_height) {
		Ref<ImageTexture> t;
		t.instance();
		t->create(p_width, p_height, Image::FORMAT_RGBA8);
		return t;
	}
	// A label with its own fonts; inside the tree unless told otherwise.
	RichTextLabel *make_label(bool p_in_tree = true) {
		RichTextLabel *l = memnew(RichTextLabel);
		for (const char *name : { "normal_font", "bold_font", "italics_font", "bold_italics_font", "mono_font" }) {
			Ref<Font> f = a_font();
			font_names[f.ptr()] = std::string(name).substr(0, std::string(name).size() - 5);
			l->add_font_override(name, f);
		}
		if (p_in_tree) {
			root()->add_child(l);
		}
		return l;
	}
	void SetUp() override {
		GuiFixture::SetUp();
		register_classes<MeasuredFont>();
		label = make_label();
	}

	Ref<MeasuredFont> measured;
	std::vector<MeasuredFont::Glyph> drawn_glyphs; // by every measured font
	// The fixture's label, cleared, at (0, 0) with the size given, in the
	// measured font (also its bold font) over a style box without margins:
	// white text, no shadow, no line or table separation, all characters
	// visible.
	RichTextLabel *laid_out(const Size2 &p_size) {
		measured = MeasuredFont::make(&drawn_glyphs);
		label->add_font_override("normal_font", measured);
		label->add_font_override("bold_font", measured);
		label->add_style_override("normal", RecordingBox::make(0, 0, 0, 0));
		label->add_color_override("default_color", Color(1, 1, 1));
		label->add_color_override("font_color_shadow", Color(0, 0, 0, 0));
		for (const char *name : { "line_separation", "table_hseparation", "table_vseparation" }) {
			label->add_constant_override(name, 0);
		}
		label->clear();
		label->set_visible_characters(-1);
		label->set_size(p_size);
		return label;
	}
	// Draws the label and gives its glyphs as "c@x,y" (y: the glyph's top),
	// with the colour as "#rrggbbaa" after each when asked.
	std::string glyphs(bool p_colors = false) {
		drawn_glyphs.clear();
		label->update();
		frame();
		std::string s;
		for (const MeasuredFont::Glyph &g : drawn_glyphs) {
			s += (s.empty() ? "" : " ") + std::string(1, char(g.c)) + "@" + std::to_string(int(g.top_left.x)) + "," + std::to_string(int(g.top_left.y));
			if (p_colors) {
				s += "#" + std::string(g.color.to_html(true).utf8().get_data());
			}
		}
		return s;
	}

	std::string describe_item(const RichTextLabel::Item *p_item, bool p_lines) {
		using RTL = RichTextLabel;
		std::string s;
		switch (p_item->type) {
			case RTL::ITEM_FRAME: s = "cell"; break;
			case RTL::ITEM_TEXT: s = "'" + std::string(static_cast<const RTL::ItemText *>(p_item)->text.utf8().get_data()) + "'"; break;
			case RTL::ITEM_IMAGE: {
				const Size2 size = static_cast<const RTL::ItemImage *>(p_item)->size;
				s = "img" + std::to_string(int(size.x)) + "x" + std::to_string(int(size.y));
			} break;
			case RTL::ITEM_NEWLINE: s = "/"; break;
			case RTL::ITEM_FONT: {
				const auto f = font_names.find(static_cast<const RTL::ItemFont *>(p_item)->font.ptr());
				s = f == font_names.end() ? "font" : f->second;
			} break;
			case RTL::ITEM_COLOR: s = "#" + std::string(static_cast<const RTL::ItemColor *>(p_item)->color.to_html(true).utf8().get_data()); break;
			case RTL::ITEM_UNDERLINE: s = "u"; break;
			case RTL::ITEM_STRIKETHROUGH: s = "s"; break;
			case RTL::ITEM_ALIGN: s = "align" + std::to_string(static_cast<const RTL::ItemAlign *>(p_item)->align); break;
			case RTL::ITEM_INDENT: s = "indent" + std::to_string(static_cast<const RTL::ItemIndent *>(p_item)->level); break;
			case RTL::ITEM_LIST: s = "list" + std::to_string(static_cast<const RTL::ItemList *>(p_item)->list_type); break;
			case RTL::ITEM_TABLE: s = "table" + std::to_string(static_cast<const RTL::ItemTable *>(p_item)->columns.size()); break;
			case RTL::ITEM_META: s = "@" + std::string(String(static_cast<const RTL::ItemMeta *>(p_item)->meta).utf8().get_data()); break;
			case RTL::ITEM_FADE: s = "fade"; break;
			case RTL::ITEM_SHAKE: s = "shake"; break;
			case RTL::ITEM_WAVE: s = "wave"; break;
			case RTL::ITEM_TORNADO: s = "tornado"; break;
			case RTL::ITEM_RAINBOW: s = "rainbow"; break;
			case RTL::ITEM_CUSTOMFX: s = "fx"; break;
		}
		if (p_lines) {
			s += "@" + std::to_string(p_item->line);
		}
		if (p_item->child_items.size()) {
			s += "[" + describe_children(p_item, p_lines) + "]";
		}
		return s;
	}
	std::string describe_children(const RichTextLabel::Item *p_item, bool p_lines) {
		std::string s;
		for (const List<RichTextLabel::Item *>::Element *e = p_item->child_items.front(); e; e = e->next()) {
			s += (s.empty() ? "" : " ") + describe_item(e->get(), p_lines);
		}
		return s;
	}
	// The main frame's content.
	std::string tree(bool p_lines = false) { return describe_children(label->main, p_lines); }
};

#endif // QV_TEST_RICH_TEXT_FIXTURE_H
