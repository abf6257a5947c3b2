// BitMap: the packing, the rounding of reads against the truncation of
// writes, rectangles, alpha thresholds, growing and shrinking, and the
// stored "data" dictionary (short stored arrays are padded).

#include "scene/resources/bit_map.h"

#include "tests/scene/resources/texture_fixture.h"
#include "tests/support/allocation_cap.h"

#include <functional>

namespace QV_TEST_UNIT {

namespace {

Ref<BitMap> _map(int p_w, int p_h) {
	Ref<BitMap> m;
	m.instance();
	m->create(Size2(p_w, p_h));
	return m;
}

// The set pixels as a string of rows, "#" set and "." unset.
std::string _picture(const Ref<BitMap> &p_map) {
	std::string s;
	for (int y = 0; y < p_map->get_size().y; y++) {
		for (int x = 0; x < p_map->get_size().x; x++) {
			s += p_map->get_bit_fast(x, y) ? '#' : '.';
		}
		s += '\n';
	}
	return s;
}

TEST(BitMap, NeverCreated) {
	Ref<BitMap> m;
	m.instance();
	ErrorCapture errors;
	EXPECT_EQ(m->get_size(), Vector2(0, 0));
	EXPECT_EQ(m->get_true_bit_count(), 0);
	EXPECT_FALSE(m->get_bit(Point2(0, 0)));
	EXPECT_EQ(errors.last(), "Index x = 0 is out of bounds (width = 0).");
	m->set_bit_rect(Rect2(0, 0, 5, 5), true);
	errors.clear();
	m->grow_mask(2, Rect2(0, 0, 5, 5));
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last(), "Condition \"p_size.width < 1\" is true.");
	EXPECT_EQ(m->get_size(), Vector2(0, 0));
}

TEST(BitMap, CreateGuardsAndByteCount) {
	ErrorCapture errors;
	Ref<BitMap> m = _map(3, 3);
	m->create(Size2(0.5, 10));
	EXPECT_EQ(errors.last(), "Condition \"p_size.width < 1\" is true.");
	m->create(Size2(10, 0));
	EXPECT_EQ(errors.last(), "Condition \"p_size.height < 1\" is true.");
	EXPECT_EQ(m->get_size(), Vector2(3, 3));
	// Sizes whose bit offsets would not fit 32 bits are refused.
	errors.clear();
	m->create(Size2(65536, 65536));
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_EQ(m->get_size(), Vector2(3, 3));

	const struct {
		int w, h, bytes;
	} sizes[] = { { 3, 3, 2 }, { 8, 1, 2 }, { 4, 4, 3 } };
	for (const auto &c : sizes) {
		PoolVector<uint8_t> data = Dictionary(_map(c.w, c.h)->get("data"))["data"];
		EXPECT_EQ(data.size(), c.bytes) << c.w << "x" << c.h;
	}
}

TEST(BitMap, PackingRoundingAndTruncation) {
	Ref<BitMap> m = _map(10, 2);
	m->set_bit(Point2(9, 0), true);
	m->set_bit(Point2(0, 1), true);
	PoolVector<uint8_t> data = Dictionary(m->get("data"))["data"];
	EXPECT_EQ(data[1], 2 | 4); // (9, 0) is bit 1, (0, 1) bit 2 of byte 1

	ErrorCapture errors;
	Ref<BitMap> r = _map(4, 1);
	r->set_bit(Point2(3.5, 0), true); // truncates to column 3
	EXPECT_TRUE(r->get_bit_fast(3, 0));
	EXPECT_FALSE(r->get_bit(Point2(3.5, 0))); // rounds to 4: outside
	EXPECT_EQ(errors.last(), "Index x = 4 is out of bounds (width = 4).");
	r->set_bit(Point2(0.6, 0), true);
	EXPECT_TRUE(r->get_bit_fast(0, 0));
	EXPECT_FALSE(r->get_bit(Point2(0.6, 0))); // reads column 1
	EXPECT_TRUE(r->get_bit(Point2(-0.49, 0)));
	errors.clear();
	EXPECT_FALSE(r->get_bit(Point2(-0.5, 0)));
	EXPECT_EQ(errors.last(), "Index x = -1 is out of bounds (width = 4).");

	// A position no int holds is taken at the nearest limit (NaN as 0), and
	// the guard names that: the plain cast was undefined.
	EXPECT_FALSE(r->get_bit(Point2(1e30f, 0)));
	EXPECT_EQ(errors.last(), "Index x = 2147483647 is out of bounds (width = 4).");
	r->set_bit(Point2(0, -1e30f), true);
	EXPECT_EQ(errors.last(), "Index y = -2147483648 is out of bounds (height = 1).");
	r->set_bit(Point2(NAN, 0), false);
	EXPECT_FALSE(r->get_bit_fast(0, 0));
}

TEST(BitMap, RectsAndCounts) {
	Ref<BitMap> m = _map(4, 4);
	m->set_bit_rect(Rect2(-2, 1, 4, 2), true);
	EXPECT_EQ(_picture(m), "....\n##..\n##..\n....\n");
	m->set_bit_rect(Rect2(0.9, 0, 0.9, 1), true);
	EXPECT_EQ(m->get_true_bit_count(), 4);
	m->set_bit_rect(Rect2(0, 0, 4, 4), true);
	EXPECT_EQ(m->get_true_bit_count(), 16);

	// A rectangle reaching past the int range covers what it spans of the
	// map, and a NaN position is taken as 0 (the int casts were undefined).
	Ref<BitMap> far = _map(4, 4);
	far->set_bit_rect(Rect2(-3e10, 1, 6e10, 2), true);
	EXPECT_EQ(_picture(far), "....\n####\n####\n....\n");
	far->set_bit_rect(Rect2(NAN, 0, 1, 1), true);
	EXPECT_TRUE(far->get_bit_fast(0, 0));
	far->set_bit_rect(Rect2(3e10, 0, 1, 4), true); // wholly right of the map
	EXPECT_EQ(far->get_true_bit_count(), 9);

	// Padding bits restored from a file count too.
	Dictionary d;
	d["size"] = Vector2(3, 3);
	PoolVector<uint8_t> bytes;
	bytes.push_back(0xFF);
	bytes.push_back(0xFF);
	d["data"] = bytes;
	m->set("data", d);
	EXPECT_EQ(m->get_size(), Vector2(3, 3));
	EXPECT_EQ(m->get_true_bit_count(), 16);
}

TEST(BitMap, AlphaThreshold) {
	Ref<Image> img = TextureFixture::rgba_image(3, 1, [](int x, int) { return x == 0 ? 25 : x == 1 ? 26 : 255; });
	Ref<BitMap> m;
	m.instance();
	m->create_from_image_alpha(img);
	EXPECT_EQ(_picture(m), ".##\n");
	EXPECT_EQ(img->get_format(), Image::FORMAT_RGBA8);
	m->create_from_image_alpha(img, 1.0);
	EXPECT_EQ(m->get_true_bit_count(), 0);

	ErrorCapture errors;
	Ref<Image> compressed;
	compressed.instance();
	PoolVector<uint8_t> blocks;
	blocks.resize(8);
	compressed->create(4, 4, false, Image::FORMAT_DXT1, blocks);
	m->create_from_image_alpha(compressed);
	EXPECT_EQ(errors.last(), "Condition \"img->get_format() != Image::FORMAT_LA8\" is true.");
	EXPECT_EQ(m->get_size(), Vector2(3, 1));
	m->create_from_image_alpha(Ref<Image>());
	EXPECT_EQ(errors.last(), "Condition \"p_image.is_null() || p_image->empty()\" is true.");
}

TEST(BitMap, GrowAndShrink) {
	Ref<BitMap> m = _map(5, 5);
	m->set_bit(Point2(2, 2), true);
	m->grow_mask(1, Rect2(0, 0, 5, 5));
	EXPECT_EQ(_picture(m), ".....\n..#..\n.###.\n..#..\n.....\n");
	m = _map(5, 5);
	m->set_bit(Point2(2, 2), true);
	m->grow_mask(2, Rect2(0, 0, 5, 5));
	EXPECT_EQ(m->get_true_bit_count(), 13);

	Ref<BitMap> full = _map(3, 3);
	full->set_bit_rect(Rect2(0, 0, 3, 3), true);
	full->grow_mask(-1, Rect2(0, 0, 3, 3));
	EXPECT_EQ(_picture(full), "...\n.#.\n...\n");

	// A rectangle reaching past the map: reads outside the map report and count as unset.
	full->set_bit_rect(Rect2(0, 0, 3, 3), true);
	ErrorCapture errors;
	full->grow_mask(-1, Rect2(-1, -1, 5, 5));
	EXPECT_EQ(_picture(full), "...\n.#.\n...\n");
	EXPECT_GT(errors.count(), 0u);
	// Each pixel searches the square of its disc row by row, from its top
	// left, and stops at its first witness: the reads outside the map are
	// those, in that order.
	Ref<BitMap> block = _map(3, 3);
	block->set_bit_rect(Rect2(0, 0, 3, 3), true);
	errors.clear();
	block->grow_mask(-2, Rect2(-2, -2, 7, 7));
	EXPECT_EQ(block->get_true_bit_count(), 0);
	std::vector<std::string> reads;
	for (const CapturedError &e : errors.errors) {
		reads.push_back(e.error);
	}
	const std::string above2 = "Index y = -2 is out of bounds (height = 3).", above1 = "Index y = -1 is out of bounds (height = 3).";
	const std::string left = "Index x = -1 is out of bounds (width = 3).", right = "Index x = 3 is out of bounds (width = 3).";
	EXPECT_EQ(reads, std::vector<std::string>({ above2, above2, above2, above1, above1, above1, left, left, right }));
	// However far past the map the radius reaches, each pixel's first
	// witness is its disc's top.
	block->set_bit_rect(Rect2(0, 0, 3, 3), true);
	errors.clear();
	block->grow_mask(-100, Rect2(-1000, -1000, 2000, 2000));
	EXPECT_EQ(block->get_true_bit_count(), 0);
	reads.clear();
	for (const CapturedError &e : errors.errors) {
		reads.push_back(e.error);
	}
	const std::string top0 = "Index y = -100 is out of bounds (height = 3).", top1 = "Index y = -99 is out of bounds (height = 3).", top2 = "Index y = -98 is out of bounds (height = 3).";
	EXPECT_EQ(reads, std::vector<std::string>({ top0, top0, top0, top1, top1, top1, top2, top2, top2 }));

	// A rectangle past the int range works on the whole map it spans.
	Ref<BitMap> dot = _map(5, 5);
	dot->set_bit(Point2(2, 2), true);
	dot->grow_mask(1, Rect2(-3e10, -3e10, 6e10, 6e10));
	EXPECT_EQ(dot->get_true_bit_count(), 5);

	full->grow_mask(0, Rect2(0, 0, 3, 3));
	full->grow_mask(5, Rect2(10, 10, 3, 3));
	EXPECT_EQ(full->get_true_bit_count(), 1);

	// Radii past the map's size reach no further: they end like one that
	// spans the map (a huge one must not scan without end).
	Ref<BitMap> wide = _map(6, 4);
	wide->set_bit(Point2(0, 0), true);
	wide->grow_mask(INT32_MAX, Rect2(-1e9, -1e9, 2e9, 2e9));
	EXPECT_EQ(wide->get_true_bit_count(), 24);
	wide->grow_mask(INT32_MIN, Rect2(0, 0, 6, 4));
	EXPECT_EQ(wide->get_true_bit_count(), 0);
}

TEST(BitMap, StoredDataRoundTripAndShortArrays) {
	Ref<BitMap> m = _map(3, 3);
	m->set_bit(Point2(2, 2), true);
	Dictionary d = m->get("data");
	EXPECT_EQ(Vector2(d["size"]), Vector2(3, 3));
	Ref<BitMap> copy;
	copy.instance();
	copy->set("data", d);
	EXPECT_EQ(_picture(copy), _picture(m));

	// Too few stored bytes for the size: the missing pixels read unset.
	Dictionary short_d;
	short_d["size"] = Vector2(40, 40);
	short_d["data"] = PoolVector<uint8_t>();
	copy->set("data", short_d);
	EXPECT_FALSE(copy->get_bit(Point2(39, 39)));
	copy->set_bit(Point2(39, 39), true);
	EXPECT_EQ(copy->get_true_bit_count(), 1);
	// Enough bytes for every pixel are kept as given, a byte short of the
	// creation's count too.
	Dictionary exact;
	exact["size"] = Vector2(8, 1);
	PoolVector<uint8_t> one;
	one.push_back(255);
	exact["data"] = one;
	copy->set("data", exact);
	EXPECT_EQ(PoolVector<uint8_t>(Dictionary(copy->get("data"))["data"]).size(), 1);
	EXPECT_EQ(copy->get_true_bit_count(), 8);

	ErrorCapture errors;
	copy->set("data", Dictionary());
	EXPECT_EQ(errors.last(), "Condition \"!p_d.has(\"size\")\" is true.");
}

// Under an allocation cap: a size whose mask the allocator refuses, through
// each call that sizes the map, leaves the map and its bits as they were,
// and the bits of the size that was refused are not reached.
TEST(BitMap, MaskTheAllocatorRefusesLeavesTheMap) {
	if (!in_allocation_capped_child("BitMap.MaskTheAllocatorRefusesLeavesTheMap", 8)) {
		return;
	}
	const Size2 past_the_cap(10000, 10000); // 12.5 MB of bits
	Dictionary stored;
	stored["size"] = past_the_cap;
	stored["data"] = PoolVector<uint8_t>();
	const struct {
		const char *call;
		std::function<void(const Ref<BitMap> &)> size_it;
	} calls[] = {
		{ "create", [&](const Ref<BitMap> &p_map) { p_map->create(past_the_cap); } },
		{ "the \"data\" property", [&](const Ref<BitMap> &p_map) { p_map->set("data", stored); } },
	};
	for (const auto &c : calls) {
		SCOPED_TRACE(c.call);
		Ref<BitMap> fresh;
		fresh.instance();
		Ref<BitMap> made = _map(3, 2);
		made->set_bit(Point2(2, 1), true);
		ErrorCapture errors;
		c.size_it(fresh);
		c.size_it(made);
		EXPECT_TRUE(errors.has_from("resize", "Condition \"!ptr\" is true. Returned: ERR_OUT_OF_MEMORY"));
		EXPECT_EQ(fresh->get_size(), Vector2(0, 0));
		EXPECT_EQ(made->get_size(), Vector2(3, 2));
		EXPECT_EQ(_picture(made), "...\n..#\n");
		errors.clear();
		fresh->set_bit(past_the_cap - Vector2(1, 1), true);
		EXPECT_FALSE(made->get_bit(past_the_cap - Vector2(1, 1)));
		EXPECT_EQ(errors.count(), 2u); // the two index reports
	}
	end_allocation_capped_body();
}

} // namespace

} // namespace QV_TEST_UNIT
