#include "scene/resources/font_bmfont.h"

#include "core/io/file_access.h"
#include "scene/resources/font.h"

BMFontLine BMFontLine::parse(const String &p_line) {
	BMFontLine line;
	const int len = p_line.length();
	int pos = p_line.find(" ");
	if (pos == -1) {
		line.type = p_line;
		return line;
	}
	line.type = p_line.substr(0, pos);
	const CharType *s = p_line.c_str();
	// Only the space separates; tabs are ordinary characters.
	while (pos < len && s[pos] == ' ') {
		pos++;
	}
	while (pos < len) {
		const int eq = p_line.find("=", pos);
		if (eq == -1) {
			break;
		}
		const String key = p_line.substr(pos, eq - pos);
		String value;
		if (s[eq + 1] == '"') {
			// No escapes: the value ends at the next quote; without one the
			// rest of the line is dropped with this pair.
			const int close = p_line.find("\"", eq + 2);
			if (close == -1) {
				break;
			}
			value = p_line.substr(eq + 2, close - (eq + 2));
			pos = close + 1;
		} else {
			const int end = p_line.find(" ", eq + 1);
			pos = end == -1 ? len : end;
			value = p_line.substr(eq + 1, pos - (eq + 1));
		}
		line.keys[key] = value;
		while (pos < len && s[pos] == ' ') {
			pos++;
		}
	}
	return line;
}

namespace {

int _fnt_int_key(const BMFontLine &p_line, const char *p_key, int p_default) {
	const String *v = p_line.keys.find_value(p_key);
	return v ? v->to_int() : p_default;
}

// The page's path from the "file" value: inside the font's folder, or, for
// a font in res:// or user://, anywhere in that same root (a ".." that
// climbs past it stops there). False when it would leave: a font read from a
// folder on disk (a download, a mod) would otherwise steer a load, through
// "..", to any file the game may read.
bool _fnt_page_path(const String &p_fnt_path, const String &p_file, String &r_path) {
	const String base_dir = p_fnt_path.get_base_dir();
	// Files are opened with a backslash read as a separator (FileAccess::
	// fix_path): read as one here too, or "..\\" would climb out of the
	// folder past the check below.
	const String file = p_file.replace("\\", "/");
	if (FileAccess::resolve_below(base_dir, file, r_path)) {
		return true;
	}
	r_path = base_dir.plus_file(file).simplify_path();
	for (const char *root : { "res://", "user://" }) {
		if (base_dir.begins_with(root)) {
			return r_path.begins_with(root);
		}
	}
	return false;
}

void _fnt_add_page(BitmapFont *p_font, const String &p_fnt_path, const String &p_file) {
	QV_REPORTS_AS("create_from_fnt"); // a step of reading the font's text
	String path;
	if (!_fnt_page_path(p_fnt_path, p_file, path)) {
		ERR_PRINT("Font page '" + p_file + "' lies outside the font's folder: left out.");
		return;
	}
	Ref<Texture> tex = ResourceLoader::load(path);
	if (tex.is_null()) {
		ERR_PRINT("Can't load font texture!");
		return;
	}
	p_font->add_texture(tex);
}

} // namespace

Error BitmapFont::create_from_fnt(const String &p_path) {
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	ERR_FAIL_COND_V(!f, ERR_FILE_NOT_FOUND);
	FileAccessRef file(f);
	clear();
	while (true) {
		const BMFontLine line = BMFontLine::parse(f->get_line());
		if (line.type == "info") {
			if (const String *face = line.keys.find_value("face")) {
				set_name(*face);
			}
		} else if (line.type == "common") {
			if (const String *line_height = line.keys.find_value("lineHeight")) {
				height = line_height->to_int();
			}
			if (const String *base = line.keys.find_value("base")) {
				ascent = base->to_int();
			}
		} else if (line.type == "page") {
			if (const String *file_name = line.keys.find_value("file")) {
				_fnt_add_page(this, p_path, *file_name);
			}
		} else if (line.type == "char") {
			const Rect2 rect(_fnt_int_key(line, "x", 0), _fnt_int_key(line, "y", 0), _fnt_int_key(line, "width", 0), _fnt_int_key(line, "height", 0));
			const Vector2 ofs(_fnt_int_key(line, "xoffset", 0), _fnt_int_key(line, "yoffset", 0));
			add_char(CharType(_fnt_int_key(line, "id", 0)), _fnt_int_key(line, "page", 0), rect, ofs, _fnt_int_key(line, "xadvance", -1));
		} else if (line.type == "kerning") {
			// The file adds its amount to the advance; the table subtracts.
			// The lowest int has no negation and saturates to the highest.
			const int amount = _fnt_int_key(line, "amount", 0);
			add_kerning_pair(CharType(_fnt_int_key(line, "first", 0)), CharType(_fnt_int_key(line, "second", 0)), amount == INT32_MIN ? INT32_MAX : -amount);
		}
		// The line that met the end of the file has been read all the same.
		if (f->eof_reached()) {
			break;
		}
	}
	return OK;
}

// ---- the loader ----

RES ResourceFormatLoaderBMFont::load(const String &p_path, const String &p_original_path, Error *r_error) {
	if (r_error) {
		*r_error = ERR_FILE_CANT_OPEN;
	}
	Ref<BitmapFont> font;
	font.instance();
	const Error err = font->create_from_fnt(p_path);
	if (r_error) {
		*r_error = err;
	}
	return err == OK ? RES(font) : RES();
}

void ResourceFormatLoaderBMFont::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("fnt");
}

bool ResourceFormatLoaderBMFont::handles_type(const String &p_type) const {
	return p_type == "BitmapFont";
}

String ResourceFormatLoaderBMFont::get_resource_type(const String &p_path) const {
	return p_path.get_extension().to_lower() == "fnt" ? "BitmapFont" : "";
}
