// BMFont text files: the line splitter (quotes, repeated spaces, tabs,
// unterminated quotes), the reader (page order and failures, defaults of a
// bare char line, negated kerning, carriage returns, a file without a
// common line, numbers kept as the file gives them), page paths kept
// inside the font's folder, and the loader's answers. Pages load through a loader
// of the test's own (".page" files need not exist; a name with "bad" loads
// as something other than a texture).

#include "core/io/file_access.h"
#include "core/io/resource_loader.h"
#include "scene/resources/font.h"
#include "scene/resources/font_bmfont.h"
#include "scene/resources/texture_image.h"
#include "tests/scene/scene_fixture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

namespace {

class PageLoader : public ResourceFormatLoader {
public:
	Vector<String> loaded; // every path asked for, in order

	RES load(const String &p_path, const String &, Error *r_error) override {
		loaded.push_back(p_path);
		if (r_error) {
			*r_error = OK;
		}
		if (p_path.get_file().find("bad") != -1) {
			Ref<Resource> other;
			other.instance();
			return other;
		}
		Ref<ImageTexture> tex;
		tex.instance();
		tex->set_name(p_path.get_file());
		return tex;
	}
	void get_recognized_extensions(List<String> *p_extensions) const override { p_extensions->push_back("page"); }
	bool handles_type(const String &p_type) const override { return p_type == "Texture" || p_type == "ImageTexture"; }
	String get_resource_type(const String &p_path) const override { return p_path.get_extension() == "page" ? "ImageTexture" : ""; }
};

class BMFontTest : public SceneFixture {
protected:
	TempDir dir;
	Ref<PageLoader> pages;
	Ref<BitmapFont> font;

	void SetUp() override {
		SceneFixture::SetUp();
		pages.instance();
		ResourceLoader::add_resource_format_loader(pages, true);
		font.instance();
	}
	void TearDown() override {
		ResourceLoader::remove_resource_format_loader(pages);
		font.unref();
		SceneFixture::TearDown();
	}
	Error read(const std::string &p_text, const std::string &p_name = "f.fnt") {
		dir.write(p_name, p_text);
		return font->create_from_fnt(dir.str(p_name));
	}
	String page_name(int p_idx) const { return font->get_texture(p_idx)->get_name(); }
};

} // namespace

TEST(BMFontLineTest, SplitsTypeAndPairs) {
	struct Case {
		const char *line;
		const char *type;
		std::vector<std::pair<const char *, const char *>> keys;
	};
	const Case cases[] = {
		{ "info face=\"Deja Vu\" size=16", "info", { { "face", "Deja Vu" }, { "size", "16" } } },
		{ "info face=Deja size=16", "info", { { "face", "Deja" }, { "size", "16" } } },
		{ "char  id=65   x=1", "char", { { "id", "65" }, { "x", "1" } } },
		{ "char id=1 id=2", "char", { { "id", "2" } } }, // the last value counts
		{ "char\tid=1", "char\tid=1", {} }, // only the space separates
		{ "char a=\tb", "char", { { "a", "\tb" } } },
		{ "char a=1 junk b=2", "char", { { "a", "1" }, { "junk b", "2" } } },
		{ "info face=\"open x=1", "info", {} }, // unterminated: the pair and the rest go
		{ "page id=0 file=", "page", { { "id", "0" }, { "file", "" } } },
		{ "common", "common", {} },
		{ "", "", {} },
		{ "kerning x", "kerning", {} },
	};
	for (const Case &c : cases) {
		const BMFontLine line = BMFontLine::parse(c.line);
		EXPECT_EQ(line.type, String(c.type)) << c.line;
		EXPECT_EQ(line.keys.size(), int(c.keys.size())) << c.line;
		for (const auto &kv : c.keys) {
			const String *v = line.keys.find_value(kv.first);
			ASSERT_TRUE(v) << c.line << " " << kv.first;
			EXPECT_EQ(*v, String(kv.second)) << c.line;
		}
	}
}

TEST_F(BMFontTest, ReadsPagesCharsAndKerning) {
	ASSERT_EQ(read("info face=\"Deja Vu\" size=16\r\n"
				   "common lineHeight=14 base=11 pages=3\r\n"
				   "page id=1 file=\"a.page\"\r\n"
				   "page id=2 file=\"bad.page\"\r\n"
				   "page id=0 file=\"b.page\"\r\n"
				   "chars count=3\r\n"
				   "char id=65 x=1 y=2 width=7 height=9 xoffset=-1 yoffset=3 xadvance=8 page=1 chnl=15\r\n"
				   "char id=66\r\n"
				   "char id=67 width=5 xadvance=6\r\n"
				   "char id=67 width=5\r\n"
				   "kerning first=65 second=67 amount=-2\r\n"
				   "kerning first=66 second=67 amount=3\r\n"
				   "kerning first=66 second=67 amount=0\r\n"
				   "kerning first=67 second=65 amount=0"),
			OK);
	EXPECT_EQ(font->get_name(), "Deja Vu");
	EXPECT_EQ(font->get_height(), 14);
	EXPECT_EQ(font->get_ascent(), 11);
	// Pages take indices in the order read; the failed one takes none.
	ASSERT_EQ(font->get_texture_count(), 2);
	EXPECT_EQ(page_name(0), "a.page");
	EXPECT_EQ(page_name(1), "b.page");
	EXPECT_TRUE(errors.has_from("create_from_fnt", "Can't load font texture!"));

	EXPECT_EQ(font->get_char_size('A'), Size2(8, 9));
	EXPECT_EQ(font->get_char_size('B'), Size2(0, 0)); // all defaults: empty rect, advance its width
	EXPECT_EQ(PoolVector<int>(font->get("chars")).size(), 3 * 9);
	EXPECT_EQ(font->get_char_size('C'), Size2(5, 0)); // replaced by the later line
	// The file's amount is added to the advance.
	EXPECT_EQ(font->get_kerning_pair('A', 'C'), 2);
	EXPECT_EQ(font->get_char_size('A', 'C'), Size2(6, 9));
	EXPECT_EQ(font->get_kerning_pair('B', 'C'), 0); // removed by amount 0
	// A pair first given with amount 0 is stored (the last line, without a newline, is read).
	const PoolVector<int> kernings = font->get("kernings");
	EXPECT_EQ(kernings.size(), 6);
}

// Every number is kept as the file gives it, the int range's ends and
// negative sizes included (the stored glyph reads them back through its
// float fields, so 2^31 - 1 comes back as itself); only the lowest kerning
// amount, which has no negation, saturates.
TEST_F(BMFontTest, KeepsNumbersAsTheFileGivesThem) {
	struct Case {
		const char *text;
		float height, ascent;
		std::vector<int> glyph; // x, y, width, height, xoffset, yoffset, advance
		int kerning; // of the pair (65, 66) as the table holds it
	};
	const Case cases[] = {
		{ "common lineHeight=2147483647 base=70000\n"
		  "char id=65 x=2147483647 y=70000 width=65536 height=2147483647 xoffset=2147483647 yoffset=32768 xadvance=2147483647\n"
		  "kerning first=65 second=66 amount=2147483647",
				2147483647.0f, 70000, { 2147483647, 70000, 65536, 2147483647, 2147483647, 32768, 2147483647 }, -2147483647 },
		{ "common lineHeight=-2147483648 base=-1\n"
		  "char id=65 x=-2147483648 y=-1 width=-5 height=-65536 xoffset=-2147483648 yoffset=-32769 xadvance=-2147483648\n"
		  "kerning first=65 second=66 amount=-2147483648",
				-2147483648.0f, -1, { -2147483647 - 1, -1, -5, -65536, -2147483647 - 1, -32769, -5 }, 2147483647 }, // a negative advance takes the width
		{ "common lineHeight=65535 base=65535\n"
		  "char id=65 x=65535 y=0 width=65535 height=1 xoffset=-32768 yoffset=32767 xadvance=32767\n"
		  "kerning first=65 second=66 amount=-32768",
				65535, 65535, { 65535, 0, 65535, 1, -32768, 32767, 32767 }, 32768 },
	};
	for (const Case &c : cases) {
		ASSERT_EQ(read(c.text), OK) << c.text;
		EXPECT_EQ(font->get_height(), c.height) << c.text;
		EXPECT_EQ(font->get_ascent(), c.ascent) << c.text;
		const PoolVector<int> chars = font->get("chars");
		ASSERT_EQ(chars.size(), 9) << c.text;
		EXPECT_EQ(std::vector<int>(chars.read().ptr() + 2, chars.read().ptr() + 9), c.glyph) << c.text;
		EXPECT_EQ(font->get_kerning_pair('A', 'B'), c.kerning) << c.text;
	}
}

TEST_F(BMFontTest, KeepsPagesInsideTheFontsFolder) {
	ASSERT_EQ(read("page id=0 file=../x.page\n"
				   "page id=1 file=sub/../../y.page\n"
				   "page id=2 file=/etc/abs.page\n"
				   "page id=3 file=sub/in.page\n"
				   "page id=4 file=sub\\win.page\n"
				   "page id=5 file=sub\\..\\..\\z.page\n"),
			OK);
	// Climbing out is refused, with either separator; an absolute name is
	// taken inside the folder.
	EXPECT_TRUE(errors.has("Font page '../x.page' lies outside the font's folder: left out."));
	EXPECT_TRUE(errors.has("Font page 'sub\\..\\..\\z.page' lies outside the font's folder: left out."));
	ASSERT_EQ(font->get_texture_count(), 3);
	EXPECT_EQ(page_name(0), "abs.page");
	EXPECT_EQ(page_name(1), "in.page");
	EXPECT_EQ(page_name(2), "win.page");
	ASSERT_EQ(pages->loaded.size(), 3);
	EXPECT_EQ(pages->loaded[0], dir.str("etc/abs.page"));
	EXPECT_EQ(pages->loaded[2], dir.str("sub/win.page"));
}

String bmfont_test_user_dir;
String bmfont_test_user() { return bmfont_test_user_dir; }

// A font in user:// reaches pages anywhere in user:// (a ".." past the top
// stops there), as one in res:// does in res://; only a font read from a
// folder on disk is held to that folder, where the plain join would leave
// it for any file.
TEST_F(BMFontTest, AFontInUserDataReachesPagesAnywhereInIt) {
	bmfont_test_user_dir = dir.str();
	const FileAccess::RootFunc saved = FileAccess::get_user_data_dir_func();
	FileAccess::set_user_data_dir_func(&bmfont_test_user);
	dir.mkdir("sub");
	dir.write("sub/t.fnt", "page id=0 file=../a.page\n"
						   "page id=1 file=..\\..\\..\\b.page\n"
						   "page id=2 file=c.page\n");
	const Error err = font->create_from_fnt("user://sub/t.fnt");
	FileAccess::set_user_data_dir_func(saved);
	ASSERT_EQ(err, OK);
	EXPECT_EQ(errors.count(), 0u) << errors.last();
	ASSERT_EQ(pages->loaded.size(), 3);
	EXPECT_EQ(pages->loaded[0], "user://a.page");
	EXPECT_EQ(pages->loaded[1], "user://b.page");
	EXPECT_EQ(pages->loaded[2], "user://sub/c.page");

	const String joined = dir.str("sub").plus_file("../../x.page").simplify_path();
	EXPECT_FALSE(joined.begins_with(dir.str("")));
}

TEST_F(BMFontTest, MissingFileFailsAndEmptyFileIsAnEmptyFont) {
	font->set_height(5);
	EXPECT_EQ(font->create_from_fnt(dir.str("none.fnt")), ERR_FILE_NOT_FOUND);
	EXPECT_EQ(errors.last(), "Condition \"!f\" is true. Returned: ERR_FILE_NOT_FOUND");
	EXPECT_EQ(font->get_height(), 5); // untouched

	ASSERT_EQ(read("info face=x\n"), OK); // no common line
	EXPECT_EQ(font->get_height(), 1);
	EXPECT_EQ(font->get_ascent(), 0);

	ResourceFormatLoaderBMFont loader;
	Error err = OK;
	EXPECT_TRUE(loader.load(dir.str("none.fnt"), "", &err).is_null());
	EXPECT_EQ(err, ERR_FILE_NOT_FOUND);
	dir.write("empty.fnt", "");
	const Ref<BitmapFont> empty = loader.load(dir.str("empty.fnt"), "", &err);
	ASSERT_TRUE(empty.is_valid());
	EXPECT_EQ(err, OK);
	EXPECT_EQ(empty->get_height(), 1);

	EXPECT_EQ(loader.get_resource_type("a/b.FNT"), "BitmapFont");
	EXPECT_EQ(loader.get_resource_type("a/b.font"), "");
	EXPECT_TRUE(loader.handles_type("BitmapFont"));
	EXPECT_FALSE(loader.handles_type("Font"));
}

} // namespace QV_TEST_UNIT
