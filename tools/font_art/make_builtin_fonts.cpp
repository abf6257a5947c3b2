// Draws the engine's two built-in bitmap fonts from DejaVu Sans through
// FreeType and writes them as C++ tables: for each, a glyph atlas (a whole
// PNG file, white glyphs shaped by alpha), a glyph table of 8 ints per
// character (code, x, y, width, height, vertical offset, horizontal offset,
// advance) and a one-record kerning table of zeros.
//
// Usage: make_builtin_fonts <DejaVuSans.ttf> <licence notice> <output .cpp>
//
// Coverage is U+0020-007E and U+00A0-00FF. A few rows are fixed (the ones
// the default theme's layout was measured with); the others are DejaVu
// Sans's own metrics at the font's size, brought inside the font's limits:
// advances between the smallest and largest, the digits' common advance, and
// glyphs between the top and bottom limits relative to the line top. Each
// glyph's outline is rasterised straight into its box, so a fixed row keeps
// its exact size. The output is the same bytes on every run.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BITMAP_H

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One fixed glyph row: box size, offsets and advance in pixels.
struct Row {
	int code, width, height, v_offset, h_offset, advance;
};

struct FontSpec {
	const char *name; // the tables' prefix: _<name>_font_...
	int height, ascent;
	int atlas_width, atlas_height;
	double pixel_size; // DejaVu Sans's size, in pixels per em
	int digit_advance, min_advance, max_advance;
	int top_limit, bottom_limit; // glyph extent, from the line top
	std::vector<Row> rows;
};

const FontSpec FONTS[] = {
	{ "lodpi", 14, 11, 128, 256, 13.7, 8, 3, 13, -3, 14,
			{
					{ 0x20, 0, 0, 11, 0, 4 },
					{ 0x21, 2, 10, 1, 1, 4 },
					{ 0x27, 2, 4, 1, 1, 3 },
					{ 0x2E, 2, 2, 9, 1, 4 },
					{ 0x30, 6, 10, 1, 1, 8 },
					{ 0x40, 10, 11, 1, 1, 12 },
					{ 0x41, 11, 10, 1, -1, 9 },
					{ 0x57, 15, 10, 1, -1, 13 },
					{ 0x5F, 6, 1, 12, 0, 6 },
					{ 0x67, 7, 11, 3, 1, 7 },
					{ 0x6A, 4, 14, 0, -1, 4 },
					{ 0x6D, 11, 8, 3, 1, 13 },
					{ 0x7C, 2, 14, 0, 3, 7 },
					{ 0xA0, 0, 0, 11, 0, 4 },
					{ 0xB8, 3, 3, 11, 0, 3 },
					{ 0xC3, 11, 14, -3, -1, 9 },
					{ 0xFF, 9, 14, 0, -1, 7 },
			} },
	{ "hidpi", 25, 19, 256, 512, 23.3, 13, 5, 22, -4, 25,
			{
					{ 0x20, 0, 0, 19, 0, 6 },
					{ 0x21, 3, 17, 2, 2, 6 },
					{ 0x27, 3, 6, 2, 1, 5 },
					{ 0x2E, 3, 3, 16, 2, 6 },
					{ 0x30, 11, 17, 2, 1, 13 },
					{ 0x40, 18, 19, 2, 1, 21 },
					{ 0x41, 16, 17, 2, -1, 15 },
					{ 0x57, 22, 17, 2, -1, 21 },
					{ 0x5F, 10, 2, 21, 0, 10 },
					{ 0x67, 13, 19, 6, 0, 13 },
					{ 0x6A, 6, 24, 1, -1, 6 },
					{ 0x6D, 18, 13, 6, 2, 22 },
					{ 0x7C, 2, 24, 1, 6, 13 },
					{ 0xA0, 0, 0, 19, 0, 6 },
					{ 0xB8, 5, 6, 19, 0, 5 },
					{ 0xC3, 16, 23, -4, -1, 15 },
					{ 0xFF, 14, 24, 1, -1, 12 },
			} },
};

struct Glyph {
	int code = 0;
	int x = 0, y = 0; // place in the atlas
	int width = 0, height = 0;
	int v_offset = 0, h_offset = 0, advance = 0;
	std::vector<unsigned char> coverage; // width x height, rows top first
};

[[noreturn]] void fail(const std::string &p_what) {
	std::fprintf(stderr, "make_builtin_fonts: %s\n", p_what.c_str());
	std::exit(1);
}

std::vector<int> covered_codes() {
	std::vector<int> codes;
	for (int c = 0x20; c <= 0x7E; c++) {
		codes.push_back(c);
	}
	for (int c = 0xA0; c <= 0xFF; c++) {
		codes.push_back(c);
	}
	return codes;
}

int floor_px(FT_Pos p_v) { return int(std::floor(p_v / 64.0)); }
int ceil_px(FT_Pos p_v) { return int(std::ceil(p_v / 64.0)); }

// Maps the outline's box (p_from, 26.6 units) onto a p_w x p_h pixel box
// and rasterises it there with 256 levels of coverage.
std::vector<unsigned char> rasterise(FT_Library p_library, FT_Outline *p_outline, const FT_BBox &p_from, int p_w, int p_h) {
	std::vector<unsigned char> pixels(size_t(p_w) * p_h, 0);
	if (p_w <= 0 || p_h <= 0) {
		return pixels;
	}
	FT_Outline_Translate(p_outline, -p_from.xMin, -p_from.yMin);
	const double sx = double(p_w) * 64.0 / std::max<FT_Pos>(1, p_from.xMax - p_from.xMin);
	const double sy = double(p_h) * 64.0 / std::max<FT_Pos>(1, p_from.yMax - p_from.yMin);
	FT_Matrix m;
	m.xx = FT_Fixed(std::lround(sx * 65536.0));
	m.xy = 0;
	m.yx = 0;
	m.yy = FT_Fixed(std::lround(sy * 65536.0));
	FT_Outline_Transform(p_outline, &m);
	FT_Bitmap bitmap;
	FT_Bitmap_Init(&bitmap);
	bitmap.rows = unsigned(p_h);
	bitmap.width = unsigned(p_w);
	bitmap.pitch = p_w; // positive: row 0 is the top, outline y 0 the bottom
	bitmap.buffer = pixels.data();
	bitmap.num_grays = 256;
	bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
	if (FT_Outline_Get_Bitmap(p_library, p_outline, &bitmap)) {
		fail("cannot rasterise an outline");
	}
	return pixels;
}

const Row *fixed_row(const FontSpec &p_spec, int p_code) {
	for (const Row &r : p_spec.rows) {
		if (r.code == p_code) {
			return &r;
		}
	}
	return nullptr;
}

bool is_digit(int p_code) { return p_code >= '0' && p_code <= '9'; }

Glyph draw_glyph(FT_Library p_library, FT_Face p_face, const FontSpec &p_spec, int p_code) {
	Glyph g;
	g.code = p_code;
	if (FT_Load_Char(p_face, FT_ULong(p_code), FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP)) {
		fail("no glyph for U+" + std::to_string(p_code));
	}
	FT_GlyphSlot slot = p_face->glyph;
	if (slot->format != FT_GLYPH_FORMAT_OUTLINE) {
		fail("glyph is not an outline");
	}
	FT_Outline *outline = &slot->outline;
	FT_BBox exact;
	FT_Outline_Get_CBox(outline, &exact);
	const bool empty = outline->n_contours == 0;

	if (const Row *r = fixed_row(p_spec, p_code)) {
		g.width = r->width;
		g.height = r->height;
		g.v_offset = r->v_offset;
		g.h_offset = r->h_offset;
		g.advance = r->advance;
		if (g.width > 0 && empty) {
			fail("fixed row of an empty glyph");
		}
		g.coverage = rasterise(p_library, outline, exact, g.width, g.height);
		return g;
	}
	if (empty) {
		fail("U+" + std::to_string(p_code) + " has no shape");
	}
	// The glyph's own pixel box, then brought inside the limits; a glyph cut
	// by a limit is squeezed into what is left, not cropped.
	const int left = floor_px(exact.xMin), right = ceil_px(exact.xMax);
	const int bottom = floor_px(exact.yMin), top = ceil_px(exact.yMax);
	FT_BBox from;
	from.xMin = left * 64;
	from.xMax = right * 64;
	from.yMin = bottom * 64;
	from.yMax = top * 64;
	const int line_top = std::max(p_spec.ascent - top, p_spec.top_limit);
	const int line_bottom = std::min(p_spec.ascent - bottom, p_spec.bottom_limit);
	g.width = std::max(1, right - left);
	g.height = std::max(1, line_bottom - line_top);
	g.v_offset = line_top;
	g.h_offset = left;
	g.advance = is_digit(p_code) ? p_spec.digit_advance : int(std::lround(slot->advance.x / 64.0));
	g.advance = std::min(std::max(g.advance, p_spec.min_advance), p_spec.max_advance);
	g.coverage = rasterise(p_library, outline, from, g.width, g.height);
	return g;
}

// Shelves of glyphs, tallest first, one pixel apart (bilinear filtering of
// one glyph never reaches the next).
void pack(std::vector<Glyph> &r_glyphs, const FontSpec &p_spec) {
	std::vector<Glyph *> order;
	for (Glyph &g : r_glyphs) {
		if (g.width > 0) {
			order.push_back(&g);
		}
	}
	std::stable_sort(order.begin(), order.end(), [](const Glyph *a, const Glyph *b) { return a->height > b->height; });
	int x = 1, y = 1, shelf = 0;
	for (Glyph *g : order) {
		if (x + g->width + 1 > p_spec.atlas_width) {
			x = 1;
			y += shelf + 1;
			shelf = 0;
		}
		if (y + g->height + 1 > p_spec.atlas_height) {
			fail(std::string(p_spec.name) + ": the atlas is full");
		}
		g->x = x;
		g->y = y;
		x += g->width + 1;
		shelf = std::max(shelf, g->height);
	}
}

void put_u32(std::string &r_out, uint32_t p_v) {
	for (int s = 24; s >= 0; s -= 8) {
		r_out.push_back(char((p_v >> s) & 0xFF));
	}
}

void put_chunk(std::string &r_out, const char *p_type, const std::string &p_data) {
	put_u32(r_out, uint32_t(p_data.size()));
	std::string body = std::string(p_type, 4) + p_data;
	r_out += body;
	put_u32(r_out, uint32_t(crc32(0, reinterpret_cast<const Bytef *>(body.data()), uInt(body.size()))));
}

// 8-bit RGBA, not interlaced: white everywhere, the coverage as alpha.
std::string encode_png(const std::vector<unsigned char> &p_alpha, int p_w, int p_h) {
	std::string raw;
	for (int y = 0; y < p_h; y++) {
		raw.push_back(0); // no filter
		for (int x = 0; x < p_w; x++) {
			raw.append(3, char(255));
			raw.push_back(char(p_alpha[size_t(y) * p_w + x]));
		}
	}
	uLongf packed_size = compressBound(uLong(raw.size()));
	std::string packed(packed_size, '\0');
	if (compress2(reinterpret_cast<Bytef *>(&packed[0]), &packed_size, reinterpret_cast<const Bytef *>(raw.data()), uLong(raw.size()), 9) != Z_OK) {
		fail("cannot compress the atlas");
	}
	packed.resize(packed_size);
	std::string header;
	put_u32(header, uint32_t(p_w));
	put_u32(header, uint32_t(p_h));
	header += std::string("\x08\x06\x00\x00\x00", 5);
	std::string png("\x89PNG\r\n\x1a\n", 8);
	put_chunk(png, "IHDR", header);
	put_chunk(png, "IDAT", packed);
	put_chunk(png, "IEND", std::string());
	return png;
}

void check_limits(const std::vector<Glyph> &p_glyphs, const FontSpec &p_spec) {
	int min_advance = 1 << 30, max_advance = -(1 << 30);
	for (const Glyph &g : p_glyphs) {
		min_advance = std::min(min_advance, g.advance);
		max_advance = std::max(max_advance, g.advance);
		if (g.width > 0 && (g.v_offset < p_spec.top_limit || g.v_offset + g.height > p_spec.bottom_limit)) {
			fail(std::string(p_spec.name) + ": U+" + std::to_string(g.code) + " leaves the line");
		}
	}
	if (min_advance != p_spec.min_advance || max_advance != p_spec.max_advance) {
		fail(std::string(p_spec.name) + ": the advances do not span their limits");
	}
}

void write_font(std::ostream &p_out, FT_Library p_library, FT_Face p_face, const FontSpec &p_spec) {
	if (FT_Set_Char_Size(p_face, 0, FT_F26Dot6(std::lround(p_spec.pixel_size * 64)), 72, 72)) {
		fail("cannot size the face");
	}
	std::vector<Glyph> glyphs;
	for (int code : covered_codes()) {
		glyphs.push_back(draw_glyph(p_library, p_face, p_spec, code));
	}
	check_limits(glyphs, p_spec);
	pack(glyphs, p_spec);
	std::vector<unsigned char> atlas(size_t(p_spec.atlas_width) * p_spec.atlas_height, 0);
	for (const Glyph &g : glyphs) {
		for (int y = 0; y < g.height; y++) {
			for (int x = 0; x < g.width; x++) {
				atlas[size_t(g.y + y) * p_spec.atlas_width + g.x + x] = g.coverage[size_t(y) * g.width + x];
			}
		}
	}
	const std::string png = encode_png(atlas, p_spec.atlas_width, p_spec.atlas_height);

	p_out << "\n// " << p_spec.name << ": line height " << p_spec.height << ", ascent " << p_spec.ascent << ", atlas "
		  << p_spec.atlas_width << " x " << p_spec.atlas_height << ".\n";
	p_out << "const unsigned char _" << p_spec.name << "_font_img_data[" << png.size() << "] = {";
	for (size_t i = 0; i < png.size(); i++) {
		p_out << (i % 20 ? " " : "\n\t") << unsigned(static_cast<unsigned char>(png[i])) << ",";
	}
	p_out << "\n};\n";
	p_out << "const int _" << p_spec.name << "_font_charrects[" << glyphs.size() << " * 8] = {\n";
	for (const Glyph &g : glyphs) {
		p_out << "\t" << g.code << ", " << g.x << ", " << g.y << ", " << g.width << ", " << g.height << ", "
			  << g.v_offset << ", " << g.h_offset << ", " << g.advance << ",\n";
	}
	p_out << "};\n";
	p_out << "const int _" << p_spec.name << "_font_kerning_pairs[3] = { 0, 0, 0 };\n";
}

std::string read_file(const char *p_path) {
	std::ifstream in(p_path, std::ios::binary);
	if (!in) {
		fail(std::string("cannot read ") + p_path);
	}
	std::ostringstream s;
	s << in.rdbuf();
	return s.str();
}

} // namespace

int main(int argc, char **argv) {
	if (argc != 4) {
		fail("usage: make_builtin_fonts <DejaVuSans.ttf> <licence notice> <output .cpp>");
	}
	FT_Library library;
	FT_Face face;
	if (FT_Init_FreeType(&library) || FT_New_Face(library, argv[1], 0, &face)) {
		fail(std::string("cannot open ") + argv[1]);
	}
	std::ostringstream out;
	out << "// Generated at build time by tools/font_art/make_builtin_fonts.cpp from\n"
		   "// DejaVu Sans (fonts-dejavu-core). Do not edit.\n//\n"
		   "// The glyph shapes come from DejaVu Sans, under this notice:\n//\n";
	std::istringstream notice(read_file(argv[2]));
	for (std::string line; std::getline(notice, line);) {
		out << "//" << (line.empty() ? "" : " ") << line << "\n";
	}
	out << "\n#include \"scene/resources/font_builtin.h\"\n";
	for (const FontSpec &spec : FONTS) {
		write_font(out, library, face, spec);
	}
	FT_Done_Face(face);
	FT_Done_FreeType(library);

	// Written only when different, so the engine does not rebuild for an
	// unchanged table.
	const std::string text = out.str();
	{
		std::ifstream old(argv[3], std::ios::binary);
		if (old) {
			std::ostringstream s;
			s << old.rdbuf();
			if (s.str() == text) {
				return 0;
			}
		}
	}
	std::ofstream file(argv[3], std::ios::binary);
	file << text;
	return file ? 0 : 1;
}
