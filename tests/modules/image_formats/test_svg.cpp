// The SVG loader: the 96-dpi size times the scale, rendered at twice that
// and halved, straight (not premultiplied) RGBA, the size limits on the
// doubled size, and input that is no SVG.

#include "core/classes/image.h"
#include "core/io/image_loader.h"
#include "modules/svg/image_loader_svg.h"
#include "tests/support/error_capture.h"
#include "tests/support/image_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <unistd.h>

namespace QV_TEST_UNIT {

namespace {

std::string svg(const std::string &p_w, const std::string &p_h, const std::string &p_body) {
	return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + p_w + "\" height=\"" + p_h + "\">" + p_body + "</svg>";
}

} // namespace

TEST(ImageLoaderSVG, SizesScalesAndStraightAlpha) {
	TempDir dir;
	ImageLoaderSVG *loader = memnew(ImageLoaderSVG);
	ImageLoader::add_image_format_loader(loader);
	dir.write("a.svg", svg("64", "32", "<rect width=\"64\" height=\"32\" fill=\"#ff0000\" fill-opacity=\"0.5\"/>"));
	dir.write("odd.svg", svg("10.3", "4", "<rect width=\"10.3\" height=\"4\" fill=\"#00ff00\"/>"));
	dir.write("wide.svg", svg("8192", "1", ""));
	dir.write("wider.svg", svg("8193", "1", ""));
	dir.write("text.svgz", std::string("\x1f\x8b\x08\x00", 4) + "compressed");
	dir.write("plain.svg", "just some text");
	// Sizes in percent, or none, leave the drawing the size of its viewBox
	// (each side on its own).
	const std::string ns = "<svg xmlns=\"http://www.w3.org/2000/svg\" ";
	dir.write("viewbox.svg", ns + "viewBox=\"0 0 64 32\"><rect width=\"64\" height=\"32\" fill=\"#0000ff\"/></svg>");
	dir.write("percent.svg", ns + "width=\"100%\" height=\"100%\" viewBox=\"0 0 40 20\"><rect width=\"40\" height=\"20\"/></svg>");
	dir.write("mixed.svg", ns + "width=\"30\" height=\"50%\" viewBox=\"0 0 40 20\"><rect width=\"40\" height=\"20\"/></svg>");
	// The outer element gives no size; the inner one's is not the drawing's.
	dir.write("nested.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\">" + svg("16", "16", "<rect width=\"16\" height=\"16\"/>") + "</svg>");

	struct Case {
		const char *file;
		float scale;
		int w, h;
	} cases[] = { { "a.svg", 1, 64, 32 }, { "a.svg", 2, 128, 64 }, { "odd.svg", 1, 10, 4 }, { "wide.svg", 1, 8192, 1 }, { "viewbox.svg", 1, 64, 32 }, { "viewbox.svg", 2, 128, 64 }, { "percent.svg", 1, 40, 20 }, { "mixed.svg", 1, 30, 20 } };
	for (const Case &c : cases) {
		Ref<Image> img;
		img.instance();
		EXPECT_EQ(ImageLoader::load_image(dir.str(c.file), img, nullptr, false, c.scale), OK) << c.file;
		EXPECT_EQ(img->get_format(), Image::FORMAT_RGBA8);
		EXPECT_EQ(img->get_size(), Vector2(c.w, c.h)) << c.file << " at " << c.scale;
		EXPECT_FALSE(img->has_mipmaps());
	}
	Ref<Image> half;
	half.instance();
	ASSERT_EQ(half->load(dir.str("a.svg")), OK);
	half->lock();
	const Color c = half->get_pixel(10, 10);
	half->unlock();
	EXPECT_NEAR(c.r, 1.0, 0.01); // straight colour, not the premultiplied 0.5
	EXPECT_NEAR(c.a, 0.5, 0.01);
	Ref<Image> boxed;
	boxed.instance();
	ASSERT_EQ(boxed->load(dir.str("viewbox.svg")), OK);
	boxed->lock();
	EXPECT_EQ(boxed->get_pixel(63, 31), Color(0, 0, 1, 1)); // the drawing fills it
	boxed->unlock();

	ErrorCapture errors;
	Ref<Image> keep = memnew(Image(4, 4, false, Image::FORMAT_L8));
	EXPECT_EQ(keep->load(dir.str("wider.svg")), ERR_PARAMETER_RANGE_ERROR);
	EXPECT_TRUE(errors.has("Condition \"w > Image::MAX_WIDTH\" is true. Returned: ERR_PARAMETER_RANGE_ERROR"));
	// Input that gives no size is refused with a report naming the file,
	// and the image keeps what it had (not halved).
	for (const char *file : { "plain.svg", "text.svgz", "nested.svg" }) {
		errors.clear();
		EXPECT_EQ(keep->load(dir.str(file)), ERR_INVALID_DATA) << file;
		const bool reason = std::any_of(errors.errors.begin(), errors.errors.end(), [](const CapturedError &e) { return e.message == "SVG has no size to draw at (0 x 0 pixels)."; });
		EXPECT_TRUE(reason) << file;
		EXPECT_TRUE(errors.has("Error loading image: " + dir.path(file))) << file;
		EXPECT_EQ(keep->get_format(), Image::FORMAT_L8) << file;
		EXPECT_EQ(keep->get_size(), Vector2(4, 4)) << file;
	}


	// A scale that leaves no size an int holds (below 0, or not a number)
	// is refused before the conversion, which would be undefined.
	for (const float scale : { -1.0f, NAN }) {
		errors.clear();
		EXPECT_EQ(ImageLoader::load_image(dir.str("a.svg"), keep, nullptr, false, scale), ERR_PARAMETER_RANGE_ERROR) << scale;
		const bool reason = std::any_of(errors.errors.begin(), errors.errors.end(), [](const CapturedError &e) { return e.message == "SVG size is not a number."; });
		EXPECT_TRUE(reason) << scale;
		EXPECT_EQ(keep->get_size(), Vector2(4, 4)) << scale;
	}
	// A file of 2 GiB or more would wrap the int size of the array it is
	// read into (the padding is sparse and takes no disk).
	dir.write("big.svg", svg("4", "4", ""));
	ASSERT_EQ(::truncate(dir.path("big.svg").c_str(), (off_t(1) << 31) + 64), 0);
	errors.clear();
	EXPECT_EQ(keep->load(dir.str("big.svg")), ERR_FILE_CORRUPT);
	EXPECT_EQ(keep->get_size(), Vector2(4, 4));

	ImageLoader::remove_image_format_loader(loader);
	memdelete(loader);
}

} // namespace QV_TEST_UNIT
