// Image: the byte-size and offset rules, creation checks, pixel encodings
// of every uncompressed format, conversion, mipmaps, scaling kernels,
// rectangles, alpha transforms, the dictionary form and the script
// registration. Expected numbers were worked out by hand or with a Python
// model of the float32 arithmetic (struct-packed).

#include "core/classes/image.h"
#include "core/object/class_db.h"
#include "core/variant/array.h"
#include "core/variant/dictionary.h"
#include "tests/support/allocation_cap.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

// Builds an image from exact bytes. create refuses a byte count that does not match the size,
// format and mipmaps flag and leaves the image as it was, so the width check below shows a wrong
// table row here and not later as odd pixels. With mipmaps the bytes must hold the whole chain,
// level 0 first.
Ref<Image> make(int w, int h, Image::Format f, const std::vector<uint8_t> &bytes, bool mipmaps = false) {
	PoolVector<uint8_t> data;
	data.resize(int(bytes.size()));
	{
		// The Write keeps the array locked while it lives. The inner block ends it before the
		// array is handed to create.
		PoolVector<uint8_t>::Write wr = data.write();
		for (size_t i = 0; i < bytes.size(); i++) {
			wr[int(i)] = bytes[i];
		}
	}
	Ref<Image> img;
	img.instance();
	img->create(w, h, mipmaps, f, data);
	EXPECT_EQ(img->get_width(), w);
	return img;
}

// Copies the image's whole array, every mipmap level included, so the result can be kept as a
// snapshot and compared after later edits. The Read is declared after the array it points into and
// is therefore released first. An empty image gives an empty vector.
std::vector<uint8_t> bytes_of(const Ref<Image> &img) {
	PoolVector<uint8_t> d = img->get_data();
	PoolVector<uint8_t>::Read r = d.read();
	return std::vector<uint8_t>(r.ptr(), r.ptr() + d.size());
}

// Packs values into the Array that callv takes, so a test can call a method by name with loosely
// typed arguments.
Array args(std::initializer_list<Variant> p_values) {
	Array a;
	for (const Variant &v : p_values) {
		a.push_back(v);
	}
	return a;
}

// Makes an image without giving bytes; create fills it with zeros, which several tests count on:
// an RGBA8 image from here has alpha 0 everywhere. Unlike make it checks nothing, so a refused
// size would come back as an empty image.
Ref<Image> blank(int w, int h, Image::Format f, bool mipmaps = false) {
	Ref<Image> img;
	img.instance();
	img->create(w, h, mipmaps, f);
	return img;
}

} // namespace

// Checks the byte count of a whole chain together with the number of levels after the first.
// Worked row: 8 x 8 DXT1 takes 8 bytes per 4 x 4 block, so the levels are 32, 8, 8 and 8 bytes, 56
// in all, with 3 levels after the first.
TEST(ImageLayout, SizeRuleAndCounts) {
	struct Case {
		int w, h;
		Image::Format f;
		// With -1 the chain runs down to 1 x 1, with 0 there is just the first level, and a
		// positive limit is met exactly, even past 1 x 1: 4 x 4 RGBA8 with limit 5 is 64 + 16 + 4
		// + 4 + 4 + 4 = 96 bytes.
		int limit;
		int size, count;
	} cases[] = {
		{ 256, 256, Image::FORMAT_RGBA8, 0, 262144, 0 },
		{ 256, 256, Image::FORMAT_RGBA8, -1, 349524, 8 },
		{ 8, 8, Image::FORMAT_DXT1, -1, 56, 3 },
		{ 5, 5, Image::FORMAT_DXT5, -1, 96, 2 },
		{ 64, 32, Image::FORMAT_RGB8, -1, 8193, 6 },
		{ 4, 1, Image::FORMAT_RGBA8, -1, 28, 2 },
		{ 5, 3, Image::FORMAT_RGB8, -1, 54, 2 },
		{ 7, 3, Image::FORMAT_DXT5, -1, 64, 2 },
		{ 1, 1, Image::FORMAT_DXT1, -1, 8, 0 },
		{ 1, 1, Image::FORMAT_PVRTC2, 0, 4, 0 },
		{ 3, 3, Image::FORMAT_DXT1, 0, 8, 0 },
		{ 4, 4, Image::FORMAT_RGBA8, 0, 64, 0 },
		{ 4, 4, Image::FORMAT_RGBA8, 1, 80, 1 },
		{ 4, 4, Image::FORMAT_RGBA8, 5, 96, 5 },
		{ 16, 16, Image::FORMAT_PVRTC4, -1, 184, 4 },
		{ 16384, 16384, Image::FORMAT_L8, -1, 357913941, 14 },
		{ 4, 4, Image::FORMAT_MAX, -1, 0, 2 },
	};
	for (const Case &c : cases) {
		// No row expects -7, so a call that forgets to set its out parameter fails the second
		// check.
		int count = -7;
		EXPECT_EQ(Image::_get_dst_image_size(c.w, c.h, c.f, count, c.limit), c.size) << c.w << "x" << c.h << " format " << c.f;
		EXPECT_EQ(count, c.count) << c.w << "x" << c.h << " format " << c.f;
	}
}

// Sides of 0 or less start a chain like any other: halving takes them to
// 1 x 1, where the chain ends. So the 0 x 0 image a failed constructor
// leaves with its mipmaps flag has one level after the first, and both
// levels lie inside its empty array.
TEST(ImageLayout, SidesOfZeroOrLessHalveToOneByOne) {
	struct Case {
		int w, h;
		Image::Format f;
		// The first level has no bytes when a side is 0, but the halved ones do. For 0 x 4 RGBA8
		// the next levels are 1 x 2 and 1 x 1, so the size is 0 + 8 + 4 = 12 with 2 levels.
		int size, levels;
	} cases[] = {
		{ 0, 0, Image::FORMAT_RGBA8, 4, 1 },
		{ 1, 0, Image::FORMAT_L8, 1, 1 },
		{ 0, 1, Image::FORMAT_RGB8, 3, 1 },
		{ -2, 0, Image::FORMAT_RGBA8, 4, 1 },
		{ 0, 0, Image::FORMAT_DXT1, 8, 1 },
		{ 0, 4, Image::FORMAT_RGBA8, 12, 2 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " format " + std::to_string(c.f));
		EXPECT_EQ(Image::get_image_data_size(c.w, c.h, c.f, true), c.size);
		EXPECT_EQ(Image::get_image_required_mipmaps(c.w, c.h, c.f), c.levels);
		// Without mipmaps just the first level counts, and each row has a side of 0, so its
		// product is 0 bytes.
		EXPECT_EQ(Image::get_image_data_size(c.w, c.h, c.f, false), 0);
	}

	ErrorCapture errors;
	Ref<Image> failed = memnew(Image(0, 0, true, Image::FORMAT_RGBA8));
	EXPECT_EQ(errors.last(), "Condition \"p_width <= 0\" is true.");
	EXPECT_TRUE(failed->empty());
	EXPECT_TRUE(failed->has_mipmaps());
	EXPECT_EQ(failed->get_mipmap_count(), 1);
	errors.clear();
	// Both start at -1 so that the zeros expected below must have been written by the call.
	int ofs = -1, size = -1;
	// By the size rule level 1 would be 4 bytes at offset 0, but the array is empty, so the size
	// is cut to 0. The level itself exists, hence no report.
	failed->get_mipmap_offset_and_size(1, ofs, size);
	EXPECT_EQ(ofs, 0);
	EXPECT_EQ(size, 0);
	EXPECT_EQ(failed->get_mipmap_offset(1), 0);
	EXPECT_EQ(errors.count(), 0u);
	// Level 2 is past the single extra level: it is reported and answered with -1, whereas a level
	// that exists but has no bytes is answered quietly.
	EXPECT_EQ(failed->get_mipmap_offset(2), -1);
	EXPECT_EQ(errors.count(), 1u);
}

TEST(ImageLayout, OffsetRuleKeepsInsideTheArray) {
	struct Case {
		int w, h;
		Image::Format f;
		// lw and lh are the sides as stored, which block formats keep at a whole block or more:
		// level 2 of 8 x 8 DXT1 would be 2 x 2 but is given as 4 x 4. Its offset is 32 + 8 = 40.
		// For plain formats the levels simply add up: level 3 of 8 x 8 RGBA8 starts at 256 + 64 +
		// 16 = 336.
		int level, ofs, size, lw, lh;
	} cases[] = {
		{ 4, 1, Image::FORMAT_RGBA8, 1, 16, 8, 2, 1 },
		{ 5, 3, Image::FORMAT_RGB8, 2, 51, 3, 1, 1 },
		{ 8, 8, Image::FORMAT_RGBA8, 3, 336, 4, 1, 1 },
		{ 8, 8, Image::FORMAT_DXT1, 2, 40, 8, 4, 4 },
		{ 7, 3, Image::FORMAT_DXT5, 1, 32, 16, 4, 4 },
		{ 16, 16, Image::FORMAT_PVRTC4, 1, 128, 32, 8, 8 },
		// The PVRTC tail would run to byte 256 of a 184-byte array: clamped.
		{ 16, 16, Image::FORMAT_PVRTC4, 4, 184, 0, 8, 8 },
	};
	for (const Case &c : cases) {
		Ref<Image> img = blank(c.w, c.h, c.f, true);
		int ofs, size, w, h;
		img->get_mipmap_offset_size_and_dimensions(c.level, ofs, size, w, h);
		EXPECT_EQ(ofs, c.ofs) << c.w << "x" << c.h << " level " << c.level;
		EXPECT_EQ(size, c.size);
		EXPECT_EQ(w, c.lw);
		EXPECT_EQ(h, c.lh);
		// Code that copies a level uses the offset and size unchecked against the array, so their
		// sum must stay within it; the clamped PVRTC row meets this with 184 + 0.
		EXPECT_LE(ofs + size, img->get_data().size());
	}
	ErrorCapture errors;
	// An image without the mipmaps flag has level 0 and nothing else, so 1 is as much out of range
	// as -1. Each of the two gives one report and the answer -1.
	Ref<Image> plain = blank(4, 4, Image::FORMAT_RGBA8);
	EXPECT_EQ(plain->get_mipmap_offset(0), 0);
	EXPECT_EQ(plain->get_mipmap_offset(1), -1);
	EXPECT_EQ(plain->get_mipmap_offset(-1), -1);
	EXPECT_EQ(errors.count(), 2u);
	EXPECT_EQ(blank(3, 2, Image::FORMAT_L8)->get_size(), Vector2(3, 2));
}

TEST(ImageCreate, ChecksInOrderAndKeepsTheOldImage) {
	ErrorCapture errors;
	Ref<Image> img = blank(2, 2, Image::FORMAT_RGBA8);
	// Taken before the first refused call, so the comparison further down covers all the refusals
	// in between.
	const std::vector<uint8_t> before = bytes_of(img);
	struct Case {
		int w, h;
		const char *message;
	} cases[] = {
		{ 0, 0, "Condition \"p_width <= 0\" is true." },
		{ 1, -1, "Condition \"p_height <= 0\" is true." },
		{ 16385, 1, "Condition \"p_width > MAX_WIDTH\" is true." },
		{ 1, 16385, "Condition \"p_height > MAX_HEIGHT\" is true." },
	};
	// Each call must give exactly one report, the one of the first check that fails. In the row 0
	// x 0 both sides are wrong, yet only the width is named, which fixes the order of the checks.
	for (const Case &c : cases) {
		errors.clear();
		img->create(c.w, c.h, false, Image::FORMAT_L8);
		EXPECT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last(), c.message);
		EXPECT_EQ(img->get_width(), 2);
		EXPECT_EQ(img->get_format(), Image::FORMAT_RGBA8);
	}
	// 32-bit byte counts that would overflow are refused, not wrapped.
	errors.clear();
	// Both sides are within their limits, but 16384 x 16384 pixels of 16 bytes are 2^32 bytes.
	// Held in 32 bits that would wrap to 0 and pass for a tiny image.
	img->create(16384, 16384, false, Image::FORMAT_RGBAF);
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_EQ(bytes_of(img), before);

	errors.clear();
	PoolVector<uint8_t> short_data;
	// One byte short of the 2 x 2 x 4 = 16 the image needs. The size must match exactly; a near
	// fit is refused.
	short_data.resize(15);
	img->create(2, 2, false, Image::FORMAT_RGBA8, short_data);
	EXPECT_EQ(errors.last(), "Condition \"p_data.size() != size\" is true.");

	// While the image is locked its write pointer refers to the current array, so create must not
	// replace that array. The unlock is needed before the image can be changed again.
	img->lock();
	errors.clear();
	img->create(1, 1, false, Image::FORMAT_L8);
	EXPECT_EQ(errors.last(), "Condition \"write_lock.ptr()\" is true.");
	img->unlock();

	// The flag and the level count are separate facts: a 1 x 1 image keeps the flag it was given
	// although there is no level after the first.
	Ref<Image> one = blank(1, 1, Image::FORMAT_RGBA8, true);
	EXPECT_EQ(one->get_data().size(), 4);
	EXPECT_TRUE(one->has_mipmaps());
	EXPECT_EQ(one->get_mipmap_count(), 0);

	// Format values outside the enumeration, negative ones included, are
	// stored as given by both forms; they have no bytes. Mipmap generation
	// refuses a value past the last as compressed; below the first, the
	// chain is of empty levels, complete at once.
	for (int f : { 40, -1, -(1 << 20) }) {
		for (bool with_data : { false, true }) {
			Ref<Image> odd;
			odd.instance();
			if (with_data) {
				odd->create(2, 2, true, Image::Format(f), PoolVector<uint8_t>());
			} else {
				odd->create(2, 2, true, Image::Format(f));
			}
			EXPECT_EQ(odd->get_format(), Image::Format(f)) << f;
			EXPECT_TRUE(odd->empty()) << f;
			EXPECT_EQ(odd->get_width(), 2) << f;
			errors.clear();
			// Of the three values just 40 comes this way. The order of the tests inside
			// generate_mipmaps matters here, because the image is empty in both branches and still
			// the two answers differ.
			if (f > 0) {
				EXPECT_EQ(odd->generate_mipmaps(), ERR_UNAVAILABLE) << f;
				EXPECT_EQ(errors.last(), "Condition \"!_can_modify(format)\" is true. Returned: ERR_UNAVAILABLE") << f;
			} else {
				EXPECT_EQ(odd->generate_mipmaps(), OK) << f;
				EXPECT_EQ(errors.count(), 0u) << f;
				EXPECT_TRUE(odd->empty()) << f;
			}
		}
	}

	// 64 + 16 + 4 = 84 bytes. Clearing the mipmaps cuts the array back to the first 64 and drops
	// the flag.
	Ref<Image> chain = blank(4, 4, Image::FORMAT_RGBA8, true);
	EXPECT_EQ(chain->get_data().size(), 84);
	chain->clear_mipmaps();
	EXPECT_EQ(chain->get_data().size(), 64);
	EXPECT_FALSE(chain->has_mipmaps());

	EXPECT_EQ(Image::get_format_name(Image::FORMAT_DXT1), "DXT1 RGB8");
	errors.clear();
	// FORMAT_MAX is one past the last name, so the lookup must report and return an empty string
	// instead of reading beyond the table.
	EXPECT_EQ(Image::get_format_name(Image::FORMAT_MAX), "");
	EXPECT_EQ(errors.count(), 1u);
}

TEST(ImagePixels, EveryFormatWritesTheDocumentedBytes) {
	// Channels stored as integers are held to 0..1 and then cut, not rounded: 0.999 * 255 = 254.7
	// is stored as 254, and NAN as 0. The luminance formats store the largest of red, green and
	// blue, so (0.2, 0.9, 0.1) gives 0.9 * 255 = 229.5, stored as 229.
	struct Case {
		Image::Format f;
		// Half floats are cut towards zero too: 1.000732421875 lies three quarters of a step above
		// 1 and is stored as 1, and 65535 becomes 65504, the largest half. 70000 is beyond the
		// range and becomes infinity.
		Color in;
		// The bytes in memory order, low byte first: the RGBA4444 word 0xF07F is stored as 7F F0.
		// An empty list means that only the value read back is compared.
		std::vector<uint8_t> stored;
		// What reading gives back, with channels the format lacks filled in. In RGBE9995 the word
		// 0x81010100 holds exponent 16 and the parts 256, 128 and 64; each is scaled by 2^(16 -
		// 24) = 1/256, which gives 1, 0.5 and 0.25. The largest value is 511 * 128 = 65408.
		Color out;
	} cases[] = {
		{ Image::FORMAT_R8, Color(0.999, 0, 0, 1), { 254 }, Color(254 / 255.0, 0, 0, 1) },
		{ Image::FORMAT_RG8, Color(1.5, -0.5, 0, 1), { 255, 0 }, Color(1, 0, 0, 1) },
		{ Image::FORMAT_L8, Color(0.2, 0.9, 0.1, 1), { 229 }, Color(229 / 255.0, 229 / 255.0, 229 / 255.0, 1) },
		{ Image::FORMAT_LA8, Color(0.2, 0.9, 0.1, 0.5), { 229, 127 }, Color(229 / 255.0, 229 / 255.0, 229 / 255.0, 127 / 255.0) },
		{ Image::FORMAT_RGBA8, Color(NAN, 1, 0.5, 0), { 0, 255, 127, 0 }, Color(0, 1, 127 / 255.0, 0) },
		{ Image::FORMAT_RGBA5551, Color(1, 1, 1, 0.5), { 0xFE, 0xFF }, Color(1, 1, 1, 0) },
		{ Image::FORMAT_RGBA5551, Color(1, 1, 1, 0.6), { 0xFF, 0xFF }, Color(1, 1, 1, 1) },
		{ Image::FORMAT_RGBA4444, Color(1, 0, 0.5, 1), { 0x7F, 0xF0 }, Color(1, 0, 7 / 15.0, 1) },
		{ Image::FORMAT_RH, Color(1, 0, 0, 1), { 0x00, 0x3C }, Color(1, 0, 0, 1) },
		{ Image::FORMAT_RGH, Color(-2, 65535, 0, 1), { 0x00, 0xC0, 0xFF, 0x7B }, Color(-2, 65504, 0, 1) },
		{ Image::FORMAT_RGBH, Color(70000, 0.00001, -0.00001, 1), { 0x00, 0x7C, 0, 0, 0, 0 }, Color(INFINITY, 0, 0, 1) },
		{ Image::FORMAT_RGBAH, Color(1.000732421875, 0, 0, 0.5), { 0x00, 0x3C, 0, 0, 0, 0, 0x00, 0x38 }, Color(1, 0, 0, 0.5) },
		{ Image::FORMAT_RGBE9995, Color(1, 0.5, 0.25, 0.3), { 0x00, 0x01, 0x01, 0x81 }, Color(1, 0.5, 0.25, 1) },
		{ Image::FORMAT_RGBE9995, Color(0.5, 0.5, 0.5, 1), { 0x00, 0x01, 0x02, 0x7C }, Color(0.5, 0.5, 0.5, 1) },
		{ Image::FORMAT_RGBE9995, Color(0, 0, 0, 1), { 0, 0, 0, 0 }, Color(0, 0, 0, 1) },
		{ Image::FORMAT_RGBE9995, Color(100000, 1, 0, 1), { 0xFF, 0x01, 0x00, 0xF8 }, Color(65408, 0, 0, 1) },
		{ Image::FORMAT_RGBF, Color(0.1, 0.2, 0.3, 0.4), {}, Color(0.1, 0.2, 0.3, 1) },
	};
	for (const Case &c : cases) {
		Ref<Image> img = blank(2, 2, c.f);
		img->lock();
		// Pixel (1, 1) is the last of four, so a mistake in the row offset or pixel size would
		// write elsewhere and show in the comparison from byte 3 * ps on.
		img->set_pixel(1, 1, c.in);
		const Color got = img->get_pixel(1, 1);
		img->unlock();
		const int ps = Image::get_format_pixel_size(c.f);
		if (!c.stored.empty()) {
			// Read after the unlock. The range runs to the end of the array, so a stored list that
			// is longer or shorter than one pixel fails as well.
			std::vector<uint8_t> all = bytes_of(img);
			EXPECT_EQ(std::vector<uint8_t>(all.begin() + 3 * ps, all.end()), c.stored) << "format " << c.f;
		}
		const float want[4] = { c.out.r, c.out.g, c.out.b, c.out.a };
		const float have[4] = { got.r, got.g, got.b, got.a };
		for (int k = 0; k < 4; k++) {
			EXPECT_FLOAT_EQ(have[k], want[k]) << "format " << c.f << " channel " << k;
		}
	}
}

TEST(ImagePixels, RefusesWithoutLockOrOutsideAndSharesNothingAfterLock) {
	ErrorCapture errors;
	Ref<Image> img = blank(2, 2, Image::FORMAT_RGBA8);
	// Pixel access needs a lock first. Without it the read gives the default colour and the write
	// does nothing, each with its own report.
	EXPECT_EQ(img->get_pixel(0, 0), Color());
	img->set_pixel(0, 0, Color(1, 1, 1, 1));
	EXPECT_EQ(errors.count(), 2u);
	img->lock();
	errors.clear();
	// The last pair guards the order of checks: for a width of 2, y * 2 + x with both at 2^30 is 3
	// * 2^30, more than an int holds. The coordinates must be compared before an offset is
	// computed from them.
	const int outside[][2] = { { -1, 0 }, { 2, 0 }, { 0, 2 }, { 0, -1 }, { 1 << 30, 1 << 30 } };
	for (const auto &p : outside) {
		EXPECT_EQ(img->get_pixel(p[0], p[1]), Color());
		img->set_pixel(p[0], p[1], Color(1, 1, 1, 1));
	}
	// Five points, each with one read and one write.
	EXPECT_EQ(errors.count(), 10u);
	img->unlock();
	EXPECT_EQ(bytes_of(img), std::vector<uint8_t>(16, 0));

	// A compressed image can be locked, but it has no single pixels to read: get_pixel reports and
	// returns the default colour, which is opaque black.
	Ref<Image> dxt = blank(4, 4, Image::FORMAT_DXT1);
	dxt->lock();
	errors.clear();
	EXPECT_EQ(dxt->get_pixel(0, 0), Color(0, 0, 0, 1));
	EXPECT_EQ(errors.last(), "Method failed. Returning: Color()");
	dxt->unlock();

	Ref<Image> empty;
	empty.instance();
	errors.clear();
	// There is no array to point at, so the lock itself is refused with a report.
	empty->lock();
	EXPECT_EQ(errors.last(), "Condition \"data.size() == 0\" is true.");
	empty->unlock();

	Ref<Image> other;
	other.instance();
	// Both images now share one array. Locking the first for writing must give it an array of its
	// own, otherwise the red pixel below would appear in the second as well.
	other->copy_internals_from(img);
	img->lock();
	// Vector coordinates are cut to whole pixels: (1.9, 0.2) is pixel (1, 0), where rounding would
	// have asked for column 2, outside the image.
	img->set_pixelv(Vector2(1.9, 0.2), Color(1, 0, 0, 1));
	EXPECT_EQ(img->get_pixelv(Vector2(1, 0)), Color(1, 0, 0, 1));
	img->unlock();
	EXPECT_EQ(bytes_of(other), std::vector<uint8_t>(16, 0));
}

TEST(ImageConvert, BytePathMatrixAndColourPath) {
	// Between the byte formats grey is the mean of three channels, with absent ones counted as 0
	// and the fraction dropped: (10 + 20 + 31) / 3 = 20, and R8 90 gives 90 / 3 = 30. Grey spreads
	// to the colour channels the target has, and alpha becomes 255 where the source has none.
	struct Case {
		Image::Format from;
		std::vector<uint8_t> in;
		Image::Format to;
		std::vector<uint8_t> out;
	} cases[] = {
		{ Image::FORMAT_L8, { 77 }, Image::FORMAT_RGBA8, { 77, 77, 77, 255 } },
		{ Image::FORMAT_LA8, { 77, 10 }, Image::FORMAT_RGBA8, { 77, 77, 77, 10 } },
		{ Image::FORMAT_L8, { 9 }, Image::FORMAT_LA8, { 9, 255 } },
		{ Image::FORMAT_LA8, { 9, 3 }, Image::FORMAT_L8, { 9 } },
		{ Image::FORMAT_RGB8, { 10, 20, 31 }, Image::FORMAT_L8, { 20 } },
		{ Image::FORMAT_RGB8, { 255, 255, 255 }, Image::FORMAT_L8, { 255 } },
		{ Image::FORMAT_RGBA8, { 10, 20, 31, 128 }, Image::FORMAT_LA8, { 20, 128 } },
		{ Image::FORMAT_RGBA8, { 10, 20, 31, 128 }, Image::FORMAT_RGB8, { 10, 20, 31 } },
		{ Image::FORMAT_R8, { 90 }, Image::FORMAT_RGBA8, { 90, 0, 0, 255 } },
		{ Image::FORMAT_R8, { 90 }, Image::FORMAT_L8, { 30 } },
		{ Image::FORMAT_RG8, { 90, 60 }, Image::FORMAT_L8, { 50 } },
		{ Image::FORMAT_RG8, { 90, 60 }, Image::FORMAT_R8, { 90 } },
		{ Image::FORMAT_L8, { 5 }, Image::FORMAT_RG8, { 5, 5 } },
	};
	for (const Case &c : cases) {
		Ref<Image> img = make(1, 1, c.from, c.in);
		img->convert(c.to);
		EXPECT_EQ(img->get_format(), c.to);
		EXPECT_EQ(bytes_of(img), c.out) << c.from << " -> " << c.to;
	}

	// Through colours: the largest channel, not the mean.
	Ref<Image> f = blank(1, 1, Image::FORMAT_RGBAF);
	f->lock();
	// The mean of these three is 0.5 and would be stored as 127. The 229 expected below can only
	// come from the largest, 0.9.
	f->set_pixel(0, 0, Color(0.2, 0.9, 0.4, 1));
	f->unlock();
	f->convert(Image::FORMAT_L8);
	EXPECT_EQ(bytes_of(f), std::vector<uint8_t>({ 229 }));

	// The chain is rebuilt from the converted level 0.
	Ref<Image> chain = blank(8, 8, Image::FORMAT_RGBA8, true);
	chain->convert(Image::FORMAT_L8);
	EXPECT_TRUE(chain->has_mipmaps());
	// 64 + 16 + 4 + 1 bytes: a full chain at one byte a pixel.
	EXPECT_EQ(chain->get_data().size(), 85);

	ErrorCapture errors;
	Ref<Image> packed = blank(2, 2, Image::FORMAT_RGBA8, true);
	// Mipmaps cannot be generated for RGBA4444, so the converted image drops the flag and keeps
	// only its first level, 2 x 2 pixels of 2 bytes.
	packed->convert(Image::FORMAT_RGBA4444);
	EXPECT_EQ(packed->get_format(), Image::FORMAT_RGBA4444);
	EXPECT_FALSE(packed->has_mipmaps());
	EXPECT_EQ(packed->get_data().size(), 8);

	errors.clear();
	Ref<Image> dxt = blank(4, 4, Image::FORMAT_DXT1);
	// The same format returns before the check for compressed formats, so this is quiet while the
	// real conversion below is refused.
	dxt->convert(Image::FORMAT_DXT1);
	EXPECT_EQ(errors.count(), 0u);
	dxt->convert(Image::FORMAT_RGBA8);
	EXPECT_EQ(errors.last(), "Method failed.");
	EXPECT_EQ(dxt->get_format(), Image::FORMAT_DXT1);

	Ref<Image> locked = blank(1, 1, Image::FORMAT_L8);
	locked->lock();
	// A conversion replaces the array, which the lock's pointer still refers to, so it is refused
	// and the format stays.
	locked->convert(Image::FORMAT_RGBA8);
	EXPECT_EQ(errors.last(), "Condition \"write_lock.ptr()\" is true.");
	EXPECT_EQ(locked->get_format(), Image::FORMAT_L8);
	locked->unlock();

	// A copy that shares the array keeps its pixels and format.
	Ref<Image> original = make(1, 1, Image::FORMAT_L8, { 7 });
	Ref<Image> copy = original->duplicate();
	copy->convert(Image::FORMAT_RGB8);
	EXPECT_EQ(bytes_of(original), std::vector<uint8_t>({ 7 }));
	EXPECT_EQ(original->get_format(), Image::FORMAT_L8);
}

TEST(ImageMipmaps, AveragesRoundUpAndRenormalise) {
	// The mean of four bytes is (sum + 2) >> 2, so a half goes up: 0, 0, 1, 1 gives 4 >> 2 = 1,
	// while 0, 0, 0, 1 gives 3 >> 2 = 0. The sum needs more than eight bits: four times 255 is
	// 1020 and must still come out as 255.
	struct Avg {
		uint8_t a, b, c, d, out;
	} avgs[] = { { 0, 0, 0, 1, 0 }, { 0, 0, 1, 1, 1 }, { 0, 1, 1, 1, 1 }, { 255, 255, 255, 255, 255 } };
	for (const Avg &a : avgs) {
		uint8_t out;
		Image::average_4_uint8(out, a.a, a.b, a.c, a.d);
		EXPECT_EQ(out, a.out);
	}
	// Bytes stand for -1..1 and are scaled to length 1. Three equal ones become 0.577 each, and
	// (0.577 / 2 + 0.5) * 255 = 201.1 is cut to 201. The cut also explains why 255, 128, 128,
	// already almost of length 1, comes back one lower in each channel.
	struct Norm {
		uint8_t in[3], out[3];
	} norms[] = { { { 128, 128, 128 }, { 201, 201, 201 } }, { { 255, 128, 128 }, { 254, 127, 127 } }, { { 200, 100, 50 }, { 211, 95, 37 } } };
	for (const Norm &n : norms) {
		uint8_t px[3] = { n.in[0], n.in[1], n.in[2] };
		Image::renormalize_uint8(px);
		EXPECT_EQ(std::vector<uint8_t>(px, px + 3), std::vector<uint8_t>(n.out, n.out + 3));
	}
	uint16_t h;
	// 0x8001 is the smallest negative half. The mean must come out as plain 0, without the sign
	// bit.
	Image::average_4_half(h, 0x8001, 0x8001, 0x8001, 0x8001); // negative subnormals
	EXPECT_EQ(h, 0);
	float zero[3] = { 0, 0, 0 };
	// A zero vector has no direction; it stays zero rather than becoming NAN from a division by
	// its length.
	Image::renormalize_float(zero);
	EXPECT_EQ(zero[0], 0.0f);

	// 5x3: level 1 ignores column 4 and row 2; level 2 repeats its top row.
	std::vector<uint8_t> base(15);
	// Each pixel holds ten times its index, so the row and column a mean was taken from can be
	// read off its value.
	for (int i = 0; i < 15; i++) {
		base[i] = uint8_t(i * 10);
	}
	Ref<Image> img = make(5, 3, Image::FORMAT_L8, base);
	EXPECT_EQ(img->generate_mipmaps(), OK);
	const std::vector<uint8_t> all = bytes_of(img);
	// 15 bytes for 5 x 3, then 2 for 2 x 1 and 1 for 1 x 1.
	ASSERT_EQ(all.size(), 18u);
	// Columns 0 and 1 of rows 0 and 1: 122 >> 2 = 30. The next pixel takes columns 2 and 3 and
	// gives 202 >> 2 = 50.
	EXPECT_EQ(all[15], (0 + 10 + 50 + 60 + 2) >> 2);
	EXPECT_EQ(all[16], (20 + 30 + 70 + 80 + 2) >> 2);
	// Level 1 is one row high, so that row stands in for the second one too: (60 + 100 + 2) >> 2 =
	// 40.
	EXPECT_EQ(all[17], (2 * all[15] + 2 * all[16] + 2) >> 2);

	Ref<Image> one = make(1, 1, Image::FORMAT_L8, { 9 });
	// There is nothing to add below 1 x 1, but the call still succeeds and sets the flag.
	EXPECT_EQ(one->generate_mipmaps(), OK);
	EXPECT_TRUE(one->has_mipmaps());
	EXPECT_EQ(bytes_of(one), std::vector<uint8_t>({ 9 }));

	ErrorCapture errors;
	EXPECT_EQ(blank(8, 8, Image::FORMAT_DXT1)->generate_mipmaps(), ERR_UNAVAILABLE);
	EXPECT_EQ(errors.last(), "Condition \"!_can_modify(format)\" is true. Returned: ERR_UNAVAILABLE");
	// An uncompressed format can be refused as well: the packed 16-bit pixels are not averaged.
	EXPECT_EQ(blank(2, 2, Image::FORMAT_RGBA4444)->generate_mipmaps(), ERR_UNAVAILABLE);
	Ref<Image> empty;
	empty.instance();
	EXPECT_EQ(empty->generate_mipmaps(), ERR_UNCONFIGURED);
	// A locked array refuses to grow, with its own report; nothing is written.
	Ref<Image> locked = blank(4, 4, Image::FORMAT_L8);
	locked->lock();
	errors.clear();
	EXPECT_EQ(locked->generate_mipmaps(), ERR_LOCKED);
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_TRUE(errors.has_from("resize", "Condition \"alloc->lock > 0\" is true. Returned: ERR_LOCKED"));
	EXPECT_EQ(locked->get_data().size(), 16);
	EXPECT_FALSE(locked->has_mipmaps());
	locked->unlock();
}

TEST(ImageResize, KernelsGiveTheWorkedValues) {
	// Nearest picks the source column x * sw / dw: 4 to 3 reads 0, 1, 2 and 3 to 4 reads 0, 0, 1,
	// 2. Bilinear samples at pixel centres, (x + 0.5) * sw / dw - 0.5: from 2 to 4 that is -0.25,
	// 0.25, 0.75 and 1.25, held to 0..1, so 255 * 0.25 = 63.75 is cut to 63.
	struct Case {
		int sw, sh;
		std::vector<uint8_t> src;
		int dw, dh;
		Image::Interpolation filter;
		// Lanczos keeps a flat image flat, at 77, whatever the new size. Cubic does not at the
		// first row and column: a flat 200 becomes 213 where one axis is outside and 226 where
		// both are.
		std::vector<uint8_t> out;
	} cases[] = {
		{ 4, 1, { 1, 2, 3, 4 }, 3, 1, Image::INTERPOLATE_NEAREST, { 1, 2, 3 } },
		{ 3, 1, { 1, 2, 3 }, 4, 1, Image::INTERPOLATE_NEAREST, { 1, 1, 2, 3 } },
		{ 2, 1, { 0, 255 }, 4, 1, Image::INTERPOLATE_BILINEAR, { 0, 63, 191, 255 } },
		{ 2, 2, { 0, 255, 255, 0 }, 4, 4, Image::INTERPOLATE_BILINEAR, { 0, 63, 191, 255, 63, 95, 159, 191, 191, 159, 95, 63, 255, 191, 63, 0 } },
		{ 4, 4, std::vector<uint8_t>(16, 200), 2, 2, Image::INTERPOLATE_CUBIC, { 226, 213, 213, 200 } },
		{ 2, 1, { 0, 255 }, 4, 1, Image::INTERPOLATE_LANCZOS, { 0, 59, 196, 255 } },
		{ 4, 4, std::vector<uint8_t>(16, 77), 3, 7, Image::INTERPOLATE_LANCZOS, std::vector<uint8_t>(21, 77) },
		{ 2, 1, { 0, 255 }, 4, 1, Image::INTERPOLATE_TRILINEAR, { 0, 63, 191, 255 } },
	};
	for (const Case &c : cases) {
		Ref<Image> img = make(c.sw, c.sh, Image::FORMAT_L8, c.src);
		img->resize(c.dw, c.dh, c.filter);
		EXPECT_EQ(bytes_of(img), c.out) << "filter " << c.filter;
	}

	// Cubic 4x4 -> 8x8: the first row and column sample at -0.5 and brighten.
	Ref<Image> cubic = make(4, 4, Image::FORMAT_L8, std::vector<uint8_t>(16, 200));
	cubic->resize(8, 8, Image::INTERPOLATE_CUBIC);
	const std::vector<uint8_t> c8 = bytes_of(cubic);
	// Index 0 lies in both the first row and the first column and is raised twice. Index 5 is in
	// the first row alone and 5 * 8 in the first column alone, so they are raised once; the pixel
	// at (3, 3) lies inside and keeps 200.
	EXPECT_EQ(c8[0], 226);
	EXPECT_EQ(c8[5], 213);
	EXPECT_EQ(c8[5 * 8], 213);
	EXPECT_EQ(c8[3 * 8 + 3], 200);

	Ref<Image> rf = blank(2, 1, Image::FORMAT_RF);
	rf->lock();
	rf->set_pixel(1, 0, Color(1, 0, 0, 1));
	rf->unlock();
	// The same positions as in the byte rows, but in floats nothing is cut: the weights 0.25 and
	// 0.75 come through exactly.
	rf->resize(4, 1, Image::INTERPOLATE_BILINEAR);
	rf->lock();
	const float want[4] = { 0.0f, 0.25f, 0.75f, 1.0f };
	for (int x = 0; x < 4; x++) {
		EXPECT_FLOAT_EQ(rf->get_pixel(x, 0).r, want[x]);
	}
	rf->unlock();

	Ref<Image> chained = blank(8, 8, Image::FORMAT_RGBA8, true);
	chained->resize(4, 2);
	EXPECT_TRUE(chained->has_mipmaps());
	// A chain of the new size, not the old levels scaled: the byte count must be what the size
	// rule gives for 4 x 2.
	EXPECT_EQ(chained->get_data().size(), Image::get_image_data_size(4, 2, Image::FORMAT_RGBA8, true));

	ErrorCapture errors;
	Ref<Image> empty;
	empty.instance();
	empty->resize(2, 2);
	EXPECT_EQ(errors.last(), "Condition \"data.size() == 0\" is true.");
	Ref<Image> small = blank(2, 2, Image::FORMAT_L8);
	small->resize(16385, 2);
	EXPECT_EQ(errors.last(), "Condition \"p_width > MAX_WIDTH\" is true.");
	// The limit itself is allowed; one more, just above, is not. That refusal left the 2 x 2 image
	// as it was, so this call starts from it.
	small->resize(16384, 1);
	EXPECT_EQ(small->get_width(), 16384);

	// The same size returns before the filter is looked at, whatever it is
	// (another size with that filter is refused, see ImageClass).
	Ref<Image> same = make(2, 1, Image::FORMAT_L8, { 1, 2 });
	errors.clear();
	same->resize(2, 1, Image::Interpolation(7));
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_EQ(bytes_of(same), std::vector<uint8_t>({ 1, 2 }));

	Ref<Image> po2 = blank(100, 60, Image::FORMAT_L8);
	// Each side goes up to the next power of two by itself, 100 to 128 and 60 to 64. With true
	// both sides take the larger one.
	po2->resize_to_po2();
	EXPECT_EQ(po2->get_size(), Vector2(128, 64));
	po2->resize_to_po2(true);
	EXPECT_EQ(po2->get_size(), Vector2(128, 128));
}

TEST(ImageHalving, ShrinkAndHq2x) {
	Ref<Image> img = make(3, 3, Image::FORMAT_L8, { 1, 2, 9, 3, 5, 9, 9, 9, 9 });
	// The pixel is the rounded mean of the first 2 x 2 block, (1 + 2 + 3 + 5 + 2) >> 2 = 3. The
	// nines of the odd last column and row are left out.
	img->shrink_x2();
	EXPECT_EQ(bytes_of(img), std::vector<uint8_t>({ 3 }));

	Ref<Image> chain = blank(4, 4, Image::FORMAT_RGBA8, true);
	chain->shrink_x2();
	EXPECT_EQ(chain->get_size(), Vector2(2, 2));
	// With a chain, halving drops the first level and keeps the rest: 84 - 64 = 20 bytes.
	EXPECT_EQ(chain->get_data().size(), 20);

	Ref<Image> dxt = blank(8, 8, Image::FORMAT_DXT1, true);
	// Dropping a level only moves bytes, so it also works on a compressed image: 56 - 32 = 24.
	dxt->shrink_x2();
	EXPECT_EQ(dxt->get_data().size(), 24);

	// The mipmaps flag with a single level: the level-1 query reports, and
	// nothing is copied.
	ErrorCapture errors;
	Ref<Image> single = make(1, 1, Image::FORMAT_L8, { 7 }, true);
	single->shrink_x2();
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last(), "Index p_mipmap = 1 is out of bounds (get_mipmap_count() + 1 = 1).");
	EXPECT_EQ(single->get_size(), Vector2(1, 1));
	EXPECT_EQ(bytes_of(single), std::vector<uint8_t>({ 7 }));

	errors.clear();
	// Half of a width of 1 is 0, so the new image would have no bytes. It is refused and the old
	// one stays.
	Ref<Image> thin = blank(1, 4, Image::FORMAT_L8);
	thin->shrink_x2();
	EXPECT_EQ(errors.last(), "Condition \"new_img.size() == 0\" is true.");
	EXPECT_EQ(thin->get_size(), Vector2(1, 4));

	Ref<Image> flat = make(2, 2, Image::FORMAT_L8, { 40, 40, 40, 40 }, false);
	// The filter works on RGBA8 words; the result is brought back to the format the image had.
	flat->expand_x2_hq2x();
	EXPECT_EQ(flat->get_format(), Image::FORMAT_L8);
	EXPECT_EQ(bytes_of(flat), std::vector<uint8_t>(16, 40));

	// An empty image (format L8) reaches the filter's data check and stays empty.
	Ref<Image> none;
	none.instance();
	errors.clear();
	none->expand_x2_hq2x();
	EXPECT_EQ(errors.last(), "Condition \"!r.ptr()\" is true.");
	EXPECT_TRUE(none->empty());
	EXPECT_EQ(none->get_format(), Image::FORMAT_L8);
}

// The four quarters hq2x makes of the centre of a 3 x 3 RGBA8 image, for
// neighbourhoods whose pattern of different neighbours picks different
// rows of the filter's table. Words are RGBA with red in the low byte, so
// the key's 0.299 falls on blue.
TEST(ImageHalving, Hq2xFollowsThePatternTable) {
	const uint32_t K = 0xFF000000, W = 0xFFFFFFFF, B = 0xFFFF0000;
	const struct {
		const char *what;
		// Three rows from the top, the centre at index 4. Fractions are dropped in the mixes: 14 *
		// 255 / 16 = 223.1 is 0xDF, 2 * 255 / 4 = 127.5 is 0x7F, 2 * 255 / 8 = 63.75 is 0x3F, and
		// 6 * 255 / 8 = 191.25 is 0xBF.
		uint32_t grid[9];
		uint32_t quarters[4]; // top-left, top-right, bottom-left, bottom-right
	} cases[] = {
		// Only the diagonal differs: it does not tint the quarter next to it.
		{ "lone diagonal", { W, K, K, K, K, K, K, K, K }, { K, K, K, K } },
		// All differ, alike among themselves: (14 centre + 2 edges) / 16.
		{ "lone dot", { K, K, K, K, W, K, K, K, K }, { 0xFFDFDFDF, 0xFFDFDFDF, 0xFFDFDFDF, 0xFFDFDFDF } },
		// Up, left and their diagonal differ; up and left alike: the corner
		// is cut, (2 centre + left + up) / 4.
		{ "corner, edges alike", { W, W, K, W, K, K, K, K, K }, { 0xFF7F7F7F, K, K, K } },
		// The same with up and left unlike each other: the centre stays.
		{ "corner, edges unlike", { W, W, K, B, K, K, K, K, K }, { K, K, K, K } },
		// Up and right alike across a diagonal edge: the top-left quarter
		// leans on up, (5 centre + 2 up + left) / 8; the top-right is
		// (2 centre + 3 up + 3 right) / 8.
		{ "diagonal edge", { W, W, K, K, K, W, K, K, K }, { 0xFF3F3F3F, 0xFFBFBFBF, K, K } },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		std::vector<uint8_t> bytes(36);
		memcpy(bytes.data(), c.grid, 36);
		Ref<Image> img = make(3, 3, Image::FORMAT_RGBA8, bytes);
		img->expand_x2_hq2x();
		ASSERT_EQ(img->get_size(), Vector2(6, 6));
		const std::vector<uint8_t> out = bytes_of(img);
		// Pixel (1, 1) of the source becomes the pixels (2, 2) to (3, 3) of the 6 x 6 result, in
		// the order of quarters.
		const int at[4][2] = { { 2, 2 }, { 3, 2 }, { 2, 3 }, { 3, 3 } };
		for (int q = 0; q < 4; q++) {
			uint32_t word;
			memcpy(&word, &out[(at[q][1] * 6 + at[q][0]) * 4], 4);
			EXPECT_EQ(word, c.quarters[q]) << "quarter " << q;
		}
	}

	// The table is the same for each quarter turned into place, so a
	// mirrored image doubles to the mirrored double.
	const uint32_t palette[] = { K, W, B, 0xFF0000FF, 0x80FFFFFF, 0xFF303030, 0 };
	std::vector<uint8_t> bytes(5 * 4 * 4);
	for (int i = 0; i < 20; i++) {
		// Steps of 3 through 7 colours, shifted once every four pixels, reach the whole palette by
		// pixel 10 and leave a picture without symmetry, so a wrongly turned quarter cannot hide.
		memcpy(&bytes[i * 4], &palette[(i * 3 + i / 4) % 7], 4);
	}
	Ref<Image> plain = make(5, 4, Image::FORMAT_RGBA8, bytes);
	plain->expand_x2_hq2x();
	for (bool across : { true, false }) {
		SCOPED_TRACE(across ? "mirrored left to right" : "mirrored top to bottom");
		Ref<Image> mirrored = make(5, 4, Image::FORMAT_RGBA8, bytes);
		// Doubling and then mirroring must equal mirroring and then doubling. The mirror is
		// applied to a duplicate because plain is needed unflipped for the second round.
		Ref<Image> expected = plain->duplicate();
		if (across) {
			mirrored->flip_x();
			expected->flip_x();
		} else {
			mirrored->flip_y();
			expected->flip_y();
		}
		mirrored->expand_x2_hq2x();
		EXPECT_EQ(bytes_of(mirrored), bytes_of(expected));
	}
}

TEST(ImageRect, PlacementRuleAndBlends) {
	std::vector<uint8_t> src_bytes(10);
	for (int i = 0; i < 10; i++) {
		// Source pixel x holds x + 1, so a 0 in a result is a pixel that was not written.
		src_bytes[i] = uint8_t(i + 1);
	}
	Ref<Image> src = make(10, 1, Image::FORMAT_L8, src_bytes);
	struct Case {
		// A start left of the source is not moved to 0: it leaves a gap. From -3 the first three
		// target pixels have no source and stay 0, then come 1, 2, 3. Position and size are cut to
		// whole pixels, so 1.7 with width 2.6 copies two pixels from column 1.
		Rect2 rect;
		// A target left of the image skips source pixels: at -5 the first one visible is source
		// column 5, value 6. With the rectangle also starting at -3, target 0 takes column -3 + 5
		// = 2, value 3, and five pixels remain. The huge values in the last row must end in no
		// copy, not in overflow.
		Vector2 dest;
		std::vector<uint8_t> out;
	} cases[] = {
		{ Rect2(0, 0, 10, 1), Vector2(-5, 0), { 6, 7, 8, 9, 10, 0 } },
		{ Rect2(-3, 0, 10, 1), Vector2(0, 0), { 0, 0, 0, 1, 2, 3 } },
		{ Rect2(-3, 0, 10, 1), Vector2(-5, 0), { 3, 4, 5, 6, 7, 0 } },
		{ Rect2(1.7, 0, 2.6, 1), Vector2(0, 0), { 2, 3, 0, 0, 0, 0 } },
		{ Rect2(0, 0, 10, 1), Vector2(-2.5, 0), { 3, 4, 5, 6, 7, 8 } },
		{ Rect2(20, 0, 5, 1), Vector2(0, 0), { 0, 0, 0, 0, 0, 0 } },
		{ Rect2(0, 0, 1e30, 1e30), Vector2(-1e30, 0), { 0, 0, 0, 0, 0, 0 } },
	};
	for (const Case &c : cases) {
		Ref<Image> dst = blank(6, 1, Image::FORMAT_L8);
		dst->blit_rect(src, c.rect, c.dest);
		EXPECT_EQ(bytes_of(dst), c.out) << c.rect.position.x << " " << c.dest.x;
	}

	// Onto itself: pixels are copied one by one, rows down and columns
	// right, so a copy that moves right or down reads what it just wrote.
	struct SelfCase {
		int w, h;
		Rect2 rect;
		Vector2 dest;
		std::vector<uint8_t> out;
	} self_cases[] = {
		{ 4, 1, Rect2(0, 0, 3, 1), Vector2(1, 0), { 10, 10, 10, 10 } },
		{ 1, 4, Rect2(0, 0, 1, 3), Vector2(0, 1), { 10, 10, 10, 10 } },
		{ 4, 1, Rect2(1, 0, 3, 1), Vector2(0, 0), { 20, 30, 40, 40 } },
	};
	// In the first row 10 is written to column 1 and then read from there for column 2, and so on
	// to the end. Moving left, each pixel is read before it is overwritten, so that copy comes out
	// whole.
	for (const SelfCase &c : self_cases) {
		Ref<Image> im = make(c.w, c.h, Image::FORMAT_L8, { 10, 20, 30, 40 });
		im->blit_rect(im, c.rect, c.dest);
		EXPECT_EQ(bytes_of(im), c.out) << c.w << "x" << c.h << " to " << c.dest.x << "," << c.dest.y;
	}

	Ref<Image> blue = make(1, 1, Image::FORMAT_RGBAF, std::vector<uint8_t>(16, 0));
	blue->fill(Color(0, 0, 1, 1));
	Ref<Image> red = blank(1, 1, Image::FORMAT_RGBAF);
	red->fill(Color(1, 0, 0, 0.5));
	// Half-transparent red over opaque blue: each contributes half, and the alpha stays 1.
	blue->blend_rect(red, Rect2(0, 0, 1, 1), Vector2());
	blue->lock();
	EXPECT_EQ(blue->get_pixel(0, 0), Color(0.5, 0, 0.5, 1));
	blue->unlock();

	// Both mask pixels have luminance 0 and differ in alpha alone, so it is the alpha that lets
	// the second pixel through and stops the first.
	Ref<Image> mask = make(2, 1, Image::FORMAT_LA8, { 0, 0, 0, 255 });
	Ref<Image> two = make(2, 1, Image::FORMAT_L8, { 50, 60 });
	Ref<Image> target = blank(2, 1, Image::FORMAT_L8);
	target->blit_rect_mask(two, mask, Rect2(0, 0, 2, 1), Vector2());
	EXPECT_EQ(bytes_of(target), std::vector<uint8_t>({ 0, 60 }));

	Ref<Image> chain = blank(2, 2, Image::FORMAT_L8, true);
	// fill writes the first level only. The fifth byte, the 1 x 1 level, keeps its 0 until the
	// mipmaps are generated again.
	chain->fill(Color(1, 1, 1));
	EXPECT_EQ(bytes_of(chain), std::vector<uint8_t>({ 255, 255, 255, 255, 0 }));

	// A format without alpha counts as used all over, even when black. With alpha, pixels of alpha
	// 0 do not count, so the blank RGBA8 image has an empty rectangle.
	EXPECT_EQ(blank(3, 2, Image::FORMAT_RGB8)->get_used_rect(), Rect2(0, 0, 3, 2));
	EXPECT_EQ(blank(3, 2, Image::FORMAT_RGBA8)->get_used_rect(), Rect2());
	Ref<Image> used = blank(4, 4, Image::FORMAT_LA8);
	used->lock();
	used->set_pixel(1, 2, Color(1, 1, 1, 1));
	used->set_pixel(2, 3, Color(1, 1, 1, 1));
	used->unlock();
	// The rectangle encloses both pixels, last row and column included: from (1, 2) to (2, 3) is 2
	// x 2.
	EXPECT_EQ(used->get_used_rect(), Rect2(1, 2, 2, 2));

	Ref<Image> square = make(2, 2, Image::FORMAT_L8, { 1, 2, 3, 4 });
	// The result always has the size asked for. Its first row and first column lie outside the
	// source and stay 0, and the source's top row 1, 2 lands in the second row.
	Ref<Image> cut = square->get_rect(Rect2(-1, -1, 3, 2));
	EXPECT_EQ(bytes_of(cut), std::vector<uint8_t>({ 0, 0, 0, 0, 1, 2 }));
	// Cropping can grow one side while it cuts the other: the new third column is filled with 0
	// and the second row is gone.
	square->crop(3, 1);
	EXPECT_EQ(bytes_of(square), std::vector<uint8_t>({ 1, 2, 0 }));

	ErrorCapture errors;
	square->crop(0, 1);
	EXPECT_EQ(errors.last(), "Condition \"p_width <= 0\" is true.");
	Ref<Image> lum = blank(1, 1, Image::FORMAT_L8);
	// The pixels are copied as bytes, so source and target must have the same format; nothing is
	// converted on the way.
	lum->blit_rect(blank(1, 1, Image::FORMAT_RGB8), Rect2(0, 0, 1, 1), Vector2());
	EXPECT_EQ(errors.last(), "Condition \"format != p_src->format\" is true.");

	// The masked blend needs its mask: without one it blends nothing.
	Ref<Image> kept = make(2, 1, Image::FORMAT_L8, { 7, 8 });
	kept->blend_rect_mask(two, Ref<Image>(), Rect2(0, 0, 2, 1), Vector2());
	EXPECT_EQ(errors.last(), "Condition \"p_mask.is_null()\" is true.");
	EXPECT_EQ(bytes_of(kept), std::vector<uint8_t>({ 7, 8 }));

	// The steps the operations share report as the operation called.
	Ref<Image> none;
	none.instance();
	struct SharedStep {
		std::function<void()> run;
		// The name the report must carry. Code shared by several operations has to pass on its
		// caller's name, or messages would point at a helper that users do not call.
		const char *function;
		const char *text;
	};
	// The lambdas hold lum and none by reference and run in the loop below, while both still
	// exist. In the masked row the mask is an empty image and not a null one, so the null check
	// lets it pass and the source's size is what gets refused.
	const SharedStep shared[] = {
		{ [&] { lum->blit_rect(none, Rect2(0, 0, 1, 1), Vector2()); }, "blit_rect", "Condition \"srcdsize == 0\" is true." },
		{ [&] { lum->blend_rect(none, Rect2(0, 0, 1, 1), Vector2()); }, "blend_rect", "Condition \"srcdsize == 0\" is true." },
		{ [&] { lum->blend_rect_mask(none, none, Rect2(0, 0, 1, 1), Vector2()); }, "blend_rect_mask", "Condition \"srcdsize == 0\" is true." },
		// A cut of no size has no data to blit into.
		{ [&] { lum->get_rect(Rect2(0, 0, 0, 1)); }, "blit_rect", "Condition \"dsize == 0\" is true." },
	};
	for (const SharedStep &c : shared) {
		errors.clear();
		c.run();
		ASSERT_FALSE(errors.errors.empty()) << c.function;
		EXPECT_EQ(errors.errors.back().function, c.function);
		EXPECT_EQ(errors.last(), c.text) << c.function;
	}
}

TEST(ImageFlip, MirrorsWholePixelsAndRebuildsTheChain) {
	Ref<Image> rgb = make(3, 1, Image::FORMAT_RGB8, { 1, 2, 3, 4, 5, 6, 7, 8, 9 });
	// Pixels change places as groups of three bytes and the order inside each is kept; the middle
	// one of an odd width stays.
	rgb->flip_x();
	EXPECT_EQ(bytes_of(rgb), std::vector<uint8_t>({ 7, 8, 9, 4, 5, 6, 1, 2, 3 }));
	Ref<Image> col = make(1, 3, Image::FORMAT_L8, { 1, 2, 3 });
	col->flip_y();
	EXPECT_EQ(bytes_of(col), std::vector<uint8_t>({ 3, 2, 1 }));
	// One column has nothing to exchange, so the bytes do not change.
	col->flip_x();
	EXPECT_EQ(bytes_of(col), std::vector<uint8_t>({ 3, 2, 1 }));

	// The fifth byte is the 1 x 1 level and already the right mean, (0 + 0 + 8 + 8 + 2) >> 2 = 4.
	// Flipping does not change the mean, so the rebuilt chain ends in the same 4.
	Ref<Image> chain = make(2, 2, Image::FORMAT_L8, { 0, 0, 8, 8, 4 }, true);
	Ref<Image> shared;
	shared.instance();
	shared->copy_internals_from(chain);
	// The array is shared with the other image at this point, so the flip must work on its own
	// copy.
	chain->flip_y();
	EXPECT_TRUE(chain->has_mipmaps());
	EXPECT_EQ(bytes_of(chain), std::vector<uint8_t>({ 8, 8, 0, 0, 4 }));
	EXPECT_EQ(bytes_of(shared), std::vector<uint8_t>({ 0, 0, 8, 8, 4 }));

	ErrorCapture errors;
	Ref<Image> packed = blank(2, 2, Image::FORMAT_RGBA4444, true);
	// The packed pixels can be mirrored, but their chain cannot be rebuilt, so the mipmaps flag is
	// dropped.
	packed->flip_x();
	EXPECT_FALSE(packed->has_mipmaps());
	Ref<Image> dxt = blank(4, 4, Image::FORMAT_DXT1);
	errors.clear();
	dxt->flip_x();
	EXPECT_EQ(errors.last(), "Condition \"!_can_modify(format)\" is true.");
	errors.clear();
	Ref<Image> empty;
	empty.instance();
	// An empty image has nothing to mirror and returns quietly, unlike the compressed one above.
	empty->flip_x();
	EXPECT_EQ(errors.count(), 0u);

	Ref<Image> locked = make(1, 1, Image::FORMAT_L8, { 1 });
	Ref<Image> target;
	target.instance();
	target->create(1, 1, false, Image::FORMAT_L8);
	target->lock();
	// It is the receiver, target, that is locked and so must refuse to have its array replaced.
	// The source, despite its name, is not locked.
	target->copy_internals_from(locked);
	EXPECT_EQ(errors.last(), "Condition \"write_lock.ptr()\" is true.");
	target->unlock();
}

TEST(ImageAlpha, DetectionAndTransforms) {
	struct Detect {
		Image::Format f;
		std::vector<uint8_t> bytes;
		// Alpha values close to 0 or to 255 count as fully clear or solid: 1 beside 255 is still
		// ALPHA_BIT and 254 is ALPHA_NONE, while 100 or 128 makes it ALPHA_BLEND.
		Image::AlphaMode mode;
		// True when nothing would show: all alphas 0, or for R8 all values 0. RG8 gives false even
		// with all bytes 0.
		bool invisible;
	} detects[] = {
		{ Image::FORMAT_RGBA8, { 0, 0, 0, 0, 0, 0, 0, 255 }, Image::ALPHA_BIT, false },
		{ Image::FORMAT_RGBA8, { 0, 0, 0, 1, 0, 0, 0, 255 }, Image::ALPHA_BIT, false },
		{ Image::FORMAT_RGBA8, { 0, 0, 0, 128, 0, 0, 0, 255 }, Image::ALPHA_BLEND, false },
		{ Image::FORMAT_RGBA8, { 0, 0, 0, 254, 0, 0, 0, 255 }, Image::ALPHA_NONE, false },
		{ Image::FORMAT_RGBA8, { 9, 9, 9, 0, 9, 9, 9, 0 }, Image::ALPHA_BIT, true },
		{ Image::FORMAT_LA8, { 5, 100, 5, 255 }, Image::ALPHA_BLEND, false },
		{ Image::FORMAT_RG8, { 0, 0, 0, 0 }, Image::ALPHA_NONE, false },
		{ Image::FORMAT_R8, { 0, 0 }, Image::ALPHA_NONE, true },
	};
	for (const Detect &d : detects) {
		Ref<Image> img = make(2, 1, d.f, d.bytes);
		EXPECT_EQ(img->detect_alpha(), d.mode);
		EXPECT_EQ(img->is_invisible(), d.invisible);
	}
	// Both images are blank, with alpha 0, which in RGBA8 would give ALPHA_BIT as in the rows
	// above. The answers here follow the format: DXT5 counts as blending and float alpha as none.
	EXPECT_EQ(blank(4, 4, Image::FORMAT_DXT5)->detect_alpha(), Image::ALPHA_BLEND);
	EXPECT_EQ(blank(1, 1, Image::FORMAT_RGBAF)->detect_alpha(), Image::ALPHA_NONE);
	Ref<Image> empty;
	empty.instance();
	EXPECT_FALSE(empty->is_invisible()); // an empty image is L8

	Ref<Image> pm = make(2, 1, Image::FORMAT_RGBA8, { 255, 255, 255, 255, 200, 100, 50, 128 });
	// Each colour is multiplied by alpha and shifted down by 8 bits, a division by 256: 200 * 128
	// >> 8 = 100. So even full alpha lowers 255 to 254, since 65025 >> 8 = 254. Alpha itself is
	// unchanged.
	pm->premultiply_alpha();
	EXPECT_EQ(bytes_of(pm), std::vector<uint8_t>({ 254, 254, 254, 255, 100, 50, 25, 128 }));

	Ref<Image> srgb = make(1, 1, Image::FORMAT_RGBA8, { 128, 188, 13, 128 }, false);
	// The three colours go through the curve and the alpha does not: its 128 stays, while the same
	// 128 in red becomes 55.
	srgb->srgb_to_linear();
	EXPECT_EQ(bytes_of(srgb), std::vector<uint8_t>({ 55, 128, 1, 128 }));

	Ref<Image> nm = make(1, 1, Image::FORMAT_RGBA8, { 10, 200, 30, 255 });
	// Green goes to luminance and red to alpha; blue and the old alpha are dropped.
	nm->normalmap_to_xy();
	EXPECT_EQ(nm->get_format(), Image::FORMAT_LA8);
	EXPECT_EQ(bytes_of(nm), std::vector<uint8_t>({ 200, 10 }));

	Ref<Image> bump = make(1, 1, Image::FORMAT_L8, { 90 });
	// A single pixel has no slope to a neighbour, so its normal points straight out: (0, 0, 1) is
	// stored as 127, 127, 255.
	bump->bumpmap_to_normalmap();
	EXPECT_EQ(bump->get_format(), Image::FORMAT_RGBA8);
	EXPECT_EQ(bytes_of(bump), std::vector<uint8_t>({ 127, 127, 255, 255 }));
	// A locked height map already in floats (the conversion has nothing to
	// refuse) is refused before its data is replaced under the lock.
	{
		Ref<Image> rf = blank(2, 2, Image::FORMAT_RF);
		rf->lock();
		ErrorCapture errors;
		rf->bumpmap_to_normalmap();
		EXPECT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last(), "Condition \"write_lock.ptr()\" is true.");
		rf->unlock();
		EXPECT_EQ(rf->get_format(), Image::FORMAT_RF);
		EXPECT_EQ(rf->get_data().size(), 16);
	}

	// Distance 5 keeps its colour; exactly (3, 4) takes the nearer one.
	std::vector<uint8_t> row(6 * 5 * 4, 0);
	row[0] = 200, row[3] = 255; // opaque red at (0, 0)
	Ref<Image> edges = make(6, 5, Image::FORMAT_RGBA8, row);
	edges->fix_alpha_edges();
	const std::vector<uint8_t> fixed = bytes_of(edges);
	EXPECT_EQ(fixed[(4 * 6 + 3) * 4], 200); // (3, 4): distance 25 < 33
	// The squared distance is 25, the same as at (3, 4), so it is the reach along the row, not the
	// distance, that leaves this pixel alone.
	EXPECT_EQ(fixed[(0 * 6 + 5) * 4], 0); // (5, 0): outside the window
	// On a locked image the fix is made in the pixels the lock reaches:
	// reads after it see it, and writes after it are kept.
	Ref<Image> locked = make(6, 5, Image::FORMAT_RGBA8, row);
	locked->lock();
	locked->fix_alpha_edges();
	// Adding 0.5 before the cut gives the stored byte back even if the float lies slightly below
	// 200.
	EXPECT_EQ(int(locked->get_pixel(3, 4).r * 255 + 0.5f), 200);
	locked->set_pixel(5, 0, Color(0, 1, 0, 1));
	locked->unlock();
	const std::vector<uint8_t> after = bytes_of(locked);
	EXPECT_EQ(after[(4 * 6 + 3) * 4], 200);
	EXPECT_EQ(after[(0 * 6 + 5) * 4 + 1], 255);

	Ref<Image> rgbe = blank(1, 1, Image::FORMAT_RGBE9995, true);
	rgbe->lock();
	rgbe->set_pixel(0, 0, Color(1, 0, 0.5, 1));
	rgbe->unlock();
	// The result is a new RGB8 image, and a channel of 1 or 0 keeps its end of the range through
	// the curve.
	Ref<Image> srgb8 = rgbe->rgbe_to_srgb();
	ASSERT_TRUE(srgb8.is_valid());
	EXPECT_EQ(srgb8->get_format(), Image::FORMAT_RGB8);
	EXPECT_EQ(bytes_of(srgb8)[0], 255);
	EXPECT_EQ(bytes_of(srgb8)[1], 0);

	ErrorCapture errors;
	// The conversion locks the image and unlocks it at the end, also one
	// that was locked before.
	rgbe->lock();
	ASSERT_TRUE(rgbe->rgbe_to_srgb().is_valid());
	// Cleared after the conversion, so the one report counted comes from the read, which finds the
	// image unlocked.
	errors.clear();
	EXPECT_EQ(rgbe->get_pixel(0, 0), Color());
	EXPECT_EQ(errors.count(), 1u);
	blank(1, 1, Image::FORMAT_L8)->srgb_to_linear();
	EXPECT_EQ(errors.last(), "Condition \"format != FORMAT_RGB8 && format != FORMAT_RGBA8\" is true.");
}

TEST(ImageDictionary, RoundTripAndRefusals) {
	Ref<Image> img = make(2, 2, Image::FORMAT_RGBA8, std::vector<uint8_t>(16, 3));
	// The property form of an image. Its key order is checked at three places, and the format is
	// written as its name, not as a number.
	const Dictionary d = img->get("data");
	const Array keys = d.keys();
	ASSERT_EQ(keys.size(), 5);
	EXPECT_EQ(String(keys[0]), "width");
	EXPECT_EQ(String(keys[2]), "format");
	EXPECT_EQ(String(keys[4]), "data");
	EXPECT_EQ(String(d["format"]), "RGBA8");

	Ref<Image> other;
	other.instance();
	other->set("data", d);
	EXPECT_EQ(bytes_of(other), bytes_of(img));
	EXPECT_EQ(other->get_format(), Image::FORMAT_RGBA8);

	ErrorCapture errors;
	// Each row spoils one entry of a good dictionary; a null value means the key is taken out.
	// Format names must match to the letter, so lower case and the prefixed constant name are both
	// refused.
	struct Bad {
		const char *key;
		Variant value;
		const char *message;
	} bads[] = {
		{ "format", "rgba8", "Condition \"ddformat == FORMAT_MAX\" is true." },
		{ "format", "FORMAT_RGBA8", "Condition \"ddformat == FORMAT_MAX\" is true." },
		{ "mipmaps", Variant(), "Condition \"!p_data.has(\"mipmaps\")\" is true." },
		{ "width", 0, "Condition \"p_width <= 0\" is true." },
	};
	for (const Bad &b : bads) {
		// A Dictionary is shared when assigned, so the change needs a duplicate; otherwise the
		// rows would add up and d itself would be spoiled.
		Dictionary bad = d.duplicate();
		if (b.value.get_type() == Variant::NIL) {
			bad.erase(b.key);
		} else {
			bad[b.key] = b.value;
		}
		// The 42 shows afterwards that a refused dictionary left the earlier image in place.
		Ref<Image> target = make(1, 1, Image::FORMAT_L8, { 42 });
		errors.clear();
		target->set("data", bad);
		EXPECT_EQ(errors.last(), b.message);
		EXPECT_EQ(bytes_of(target), std::vector<uint8_t>({ 42 }));
	}
}

TEST(ImageHooks, CompressDispatchAndBuffers) {
	ErrorCapture errors;
	Ref<Image> img = blank(4, 4, Image::FORMAT_RGBA8);
	// The compressors are function pointers that are null here, so each mode must test its own
	// pointer before the call and name it in the report.
	EXPECT_EQ(img->compress(Image::COMPRESS_ETC), ERR_UNAVAILABLE);
	EXPECT_EQ(errors.last(), "Condition \"!_image_compress_etc1_func\" is true. Returned: ERR_UNAVAILABLE");
	EXPECT_EQ(img->compress(Image::COMPRESS_BPTC), ERR_UNAVAILABLE);
	EXPECT_EQ(errors.last(), "Condition \"!_image_compress_bptc_func\" is true. Returned: ERR_UNAVAILABLE");
	errors.clear();
	// A mode outside the enumeration matches no compressor: the call returns OK and reports
	// nothing.
	EXPECT_EQ(img->compress(Image::CompressMode(9)), OK);
	EXPECT_EQ(img->decompress(), ERR_UNAVAILABLE);
	EXPECT_EQ(blank(4, 4, Image::FORMAT_ETC)->decompress(), ERR_UNAVAILABLE);
	// With no EXR writer set, this returns before the path is used. The count below covers the
	// four quiet calls since the last clear.
	EXPECT_EQ(img->save_exr("user://never.exr", false), ERR_UNAVAILABLE);
	EXPECT_EQ(errors.count(), 0u);

	EXPECT_EQ(img->load_png_from_buffer(PoolVector<uint8_t>()), ERR_INVALID_PARAMETER);
	EXPECT_EQ(errors.last(), "Condition \"buffer_size == 0\" is true. Returned: ERR_INVALID_PARAMETER");
	// The loader is a static pointer that a registered module would have set, so the refusal can
	// be checked only while it is null. The one byte keeps the buffer from being empty.
	if (!Image::_tga_mem_loader_func) {
		PoolVector<uint8_t> one;
		one.push_back(1);
		EXPECT_EQ(img->load_tga_from_buffer(one), ERR_UNAVAILABLE);
		EXPECT_EQ(errors.last(), "Parameter \"_tga_mem_loader_func\" is null.");
	}
}

// Scripts pass enumerations as plain numbers: a negative format would slip
// past the pixel operations' checks into the format tables, an unknown
// kernel would blacken the image. Refused once, the image untouched.
TEST(ImageClass, OutOfRangeNumbersFromScriptsAreRefused) {
	Ref<Image> img = make(2, 2, Image::FORMAT_L8, { 10, 20, 30, 40 });
	const struct Case {
		const char *method;
		// For resize the filter is tried below the range, one past the last and far past it; for
		// convert, one step outside at either end.
		Array arguments;
	} cases[] = {
		{ "resize", args({ 4, 4, -1 }) },
		{ "resize", args({ 4, 4, int(Image::INTERPOLATE_LANCZOS) + 1 }) },
		{ "resize", args({ 4, 4, 1 << 20 }) },
		{ "convert", args({ -1 }) },
		{ "convert", args({ int(Image::FORMAT_RGBE9995) + 1 }) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.method) + ", case " + std::to_string(&c - cases));
		ErrorCapture errors;
		// Called by name through the class registration, as a script would, so the number arrives
		// as a Variant and no C++ enumeration type stands in its way.
		img->callv(c.method, c.arguments);
		EXPECT_EQ(errors.count(), 1u);
		EXPECT_EQ(img->get_size(), Vector2(2, 2));
		EXPECT_EQ(img->get_format(), Image::FORMAT_L8);
		EXPECT_FALSE(img->has_mipmaps());
		EXPECT_EQ(bytes_of(img), std::vector<uint8_t>({ 10, 20, 30, 40 }));
	}
}

TEST(ImageClass, ScriptRegistration) {
	List<MethodInfo> methods;
	// The true leaves out inherited methods. The counts below must be changed along with every
	// method or constant bound to the class.
	ClassDB::get_method_list("Image", &methods, true);
	EXPECT_EQ(methods.size(), 55);
	List<String> constants;
	ClassDB::get_integer_constant_list("Image", &constants, true);
	EXPECT_EQ(constants.size(), 56);
	EXPECT_EQ(ClassDB::get_integer_constant("Image", "FORMAT_ETC2_RGB8A1"), 36);

	Object *o = ClassDB::instance("Image");
	ASSERT_NE(o, nullptr);
	// instance gives a plain pointer; the Ref takes it over and frees the image when it goes out
	// of scope.
	Ref<Image> img(Object::cast_to<Image>(o));
	EXPECT_TRUE(img->is_class("Resource"));
	EXPECT_FALSE(img->is_class("image"));
	img->callv("create", args({ 3, 2, false, int(Image::FORMAT_L8) }));
	// Two arguments are enough because the binding supplies a default for the filter.
	img->callv("resize", args({ 6, 4 }));
	EXPECT_EQ(img->get_size(), Vector2(6, 4));
	// Without the lock the read below would be refused for that reason and would not test the
	// coordinates.
	img->call("lock");
	// Out of range from a script is refused, never read.
	ErrorCapture errors;
	EXPECT_EQ(Color(img->callv("get_pixel", args({ 100, -5 }))), Color());
	EXPECT_GE(errors.count(), 1u);
	img->call("unlock");
}

} // namespace QV_TEST_UNIT

namespace QV_TEST_UNIT {

// Under an allocation cap of 8 MiB: every call below asks for a block past
// it for an image of 4 MiB. Each is refused (the pool array reports it) and
// the image keeps what it was, or the result is an empty image; nothing is
// written through the block that was not given, and the process goes on.
TEST(ImageGrowth, BlocksTheAllocatorRefusesLeaveTheImage) {
	// The body runs only where this returns true, in the capped child process; elsewhere the test
	// ends here. The string repeats the test's own name and must be changed along with it. The 8
	// is the cap in MiB.
	if (!in_allocation_capped_child("ImageGrowth.BlocksTheAllocatorRefusesLeaveTheImage", 8)) {
		return;
	}
	struct Case {
		const char *call;
		std::function<Ref<Image>(const Ref<Image> &)> run; // a result, or null for the image itself
	};
	// At four bytes a pixel, 2048 x 2048 needs 16 MiB, as do 1024 x 1024 pixels of RGBAF with 16
	// bytes each. The lanczos image itself is 1024 x 512 x 4 = 2 MiB and fits.
	const Case cases[] = {
		{ "create", [](const Ref<Image> &p) { p->create(2048, 2048, false, Image::FORMAT_RGBA8); return Ref<Image>(); } },
		{ "resize", [](const Ref<Image> &p) { p->resize(2048, 2048); return Ref<Image>(); } },
		{ "resize trilinear", [](const Ref<Image> &p) { p->resize(2048, 2048, Image::INTERPOLATE_TRILINEAR); return Ref<Image>(); } },
		// The new image fits; the kernel's float buffer (16 MiB) does not.
		{ "resize lanczos", [](const Ref<Image> &p) { p->resize(1024, 512, Image::INTERPOLATE_LANCZOS); return Ref<Image>(); } },
		// Locked, the pass works from a copy of the bytes: that copy is refused.
		{ "fix_alpha_edges, locked", [](const Ref<Image> &p) {
			 p->lock();
			 {
				 // Lives only for this call. It has to be gone before the unlock and the checks
				 // that follow, which need memory of their own.
				 AddressSpaceRoom room;
				 p->fix_alpha_edges();
			 }
			 p->unlock();
			 return Ref<Image>();
		 } },
		{ "crop", [](const Ref<Image> &p) { p->crop(2048, 2048); return Ref<Image>(); } },
		{ "convert", [](const Ref<Image> &p) { p->convert(Image::FORMAT_RGBAF); return Ref<Image>(); } },
		{ "expand_x2_hq2x", [](const Ref<Image> &p) { p->expand_x2_hq2x(); return Ref<Image>(); } },
		{ "get_rect", [](const Ref<Image> &p) { return p->get_rect(Rect2(0, 0, 2048, 2048)); } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.call);
		Ref<Image> img = blank(1024, 1024, Image::FORMAT_RGBA8);
		ASSERT_EQ(img->get_data().size(), 4 << 20);
		img->lock();
		// One marked pixel off the axes shows afterwards that the contents, and not just the size,
		// are still there.
		img->set_pixel(3, 5, Color(1, 0, 0, 1));
		img->unlock();
		ErrorCapture errors;
		Ref<Image> result = c.run(img);
		EXPECT_GE(errors.count(), 1u);
		// Of the cases only get_rect hands back an image; the others return null and are judged by
		// the image they were given.
		if (result.is_valid()) {
			EXPECT_TRUE(result->empty());
		}
		EXPECT_EQ(img->get_size(), Vector2(1024, 1024));
		EXPECT_EQ(img->get_format(), Image::FORMAT_RGBA8);
		ASSERT_EQ(img->get_data().size(), 4 << 20);
		img->lock();
		EXPECT_EQ(img->get_pixel(3, 5), Color(1, 0, 0, 1));
		img->unlock();
	}
	// The byte path of convert, from a format of one byte a pixel.
	Ref<Image> grey = blank(2048, 2048, Image::FORMAT_L8);
	ErrorCapture errors;
	// 4 MiB fits under the cap but the RGBA8 result of 16 MiB does not, so format and bytes must
	// both stay as they were.
	grey->convert(Image::FORMAT_RGBA8);
	EXPECT_GE(errors.count(), 1u);
	EXPECT_EQ(grey->get_format(), Image::FORMAT_L8);
	EXPECT_EQ(grey->get_data().size(), 4 << 20);
	// Closes the capped body and must stay its last statement. An ASSERT that fails above returns
	// from the test before reaching it.
	end_allocation_capped_body();
}

// With little address space left once the images are made, a block a
// resize needs on its way is refused: the bilinear taps of a row 16384
// wide, the lanczos weights of a reduction from 16384 to 1 across, and
// those of one down (whose first pass fits), and the second level a
// trilinear resize blends in. Nothing is written through the missing
// block, and the image keeps its pixels and size.
TEST(ImageGrowth, WorkBlocksOfAResizeTheAllocatorRefusesLeaveTheImage) {
	if (!in_allocation_capped_child("ImageGrowth.WorkBlocksOfAResizeTheAllocatorRefusesLeaveTheImage", 8)) {
		return;
	}
	struct Case {
		const char *name;
		int w, h, dw, dh;
		Image::Interpolation filter;
		// Bytes of address space left for the resize, chosen to lie between a block that fits and
		// one that does not. The new 16384 x 1 image is 64 KiB and fits in 150. Lanczos down first
		// needs 16384 x 16 bytes = 256 KiB, which fits in 320. One 307 x 307 level is about 368
		// KiB, so 600 hold one but not two.
		rlim_t room;
	};
	const Case cases[] = {
		{ "bilinear taps", 2, 1, 16384, 1, Image::INTERPOLATE_BILINEAR, 150 << 10 },
		{ "lanczos weights across", 16384, 1, 1, 1, Image::INTERPOLATE_LANCZOS, 150 << 10 },
		{ "lanczos weights down", 1, 16384, 1, 1, Image::INTERPOLATE_LANCZOS, 320 << 10 },
		// Levels 1 and 2 of the chain; only the first new level fits.
		{ "trilinear second level", 1024, 1024, 307, 307, Image::INTERPOLATE_TRILINEAR, 600 << 10 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Only the trilinear case needs a chain: 307 lies between the levels of 512 and 256, and
		// both are scaled and then blended.
		Ref<Image> img = blank(c.w, c.h, Image::FORMAT_RGBA8, c.filter == Image::INTERPOLATE_TRILINEAR);
		img->lock();
		img->set_pixel(0, 0, Color(1, 0, 0, 1));
		img->unlock();
		ErrorCapture errors;
		{
			// Set after the image exists and lifted before the checks, so that nothing but the
			// resize runs short.
			AddressSpaceRoom room(c.room);
			img->resize(c.dw, c.dh, c.filter);
		}
		EXPECT_GE(errors.count(), 1u);
		EXPECT_EQ(img->get_size(), Vector2(c.w, c.h));
		img->lock();
		EXPECT_EQ(img->get_pixel(0, 0), Color(1, 0, 0, 1));
		img->unlock();
	}
	end_allocation_capped_body();
}

} // namespace QV_TEST_UNIT
