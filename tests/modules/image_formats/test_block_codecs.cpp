// The block codecs behind Image::compress/decompress (S3TC and RGTC through
// libsquish and our RGTC decoder; PVRTC with our own coder), and the texture
// loaders that carry block data: DDS (files made by ImageMagick and by hand)
// and PVR (made by hand). A small ImageTexture stands in for the texture
// class, which lives above the modules.

#include "core/classes/image.h"
#include "core/io/resource_loader.h"
#include "core/object/class_db.h"
#include "modules/dds/texture_loader_dds.h"
#include "modules/pvr/pvrtc.h"
#include "modules/pvr/texture_loader_pvr.h"
#include "modules/squish/image_compress_squish.h"
#include "tests/support/allocation_cap.h"
#include "tests/support/allocation_probe.h"
#include "tests/support/error_capture.h"
#include "tests/support/image_fixtures.h"

#include <gtest/gtest.h>

#include <squish.h>

#include <algorithm>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

// Holds the image and flags a loader hands over.
class ImageTexture : public Resource {
	QVCLASS(ImageTexture, Resource);

public:
	Ref<Image> image;
	uint32_t flags = 0;
	void create_from_image(const Ref<Image> &p_image, uint32_t p_flags) {
		image = p_image;
		flags = p_flags;
	}

protected:
	static void _bind_methods() { ClassDB::bind_method("create_from_image", &ImageTexture::create_from_image); }
};

std::vector<uint8_t> bytes_of(const Ref<Image> &img) {
	PoolVector<uint8_t> d = img->get_data();
	PoolVector<uint8_t>::Read r = d.read();
	return std::vector<uint8_t>(r.ptr(), r.ptr() + d.size());
}

Ref<Image> filled(int w, int h, Image::Format f, const Color &c, bool mipmaps = false) {
	Ref<Image> img = memnew(Image(w, h, mipmaps, f));
	img->fill(c);
	if (mipmaps) {
		img->generate_mipmaps();
	}
	return img;
}

class BlockCodecs : public ::testing::Test {
protected:
	TempDir dir;
	Ref<ResourceFormatPVR> pvr;
	Ref<ResourceFormatDDS> dds;

	void SetUp() override {
		ClassDB::register_class<ImageTexture>();
		Image::_image_compress_bc_func = image_compress_squish;
		Image::_image_decompress_bc = image_decompress_squish;
		pvr.instance(); // installs the PVRTC hooks
		dds.instance();
	}

	Ref<Image> load_texture(const Ref<ResourceFormatLoader> &p_loader, const char *p_file, Error &r_error, uint32_t *r_flags = nullptr) {
		RES res = p_loader->load(dir.str(p_file), "", &r_error);
		Ref<ImageTexture> tex = res;
		if (tex.is_null()) {
			return Ref<Image>();
		}
		if (r_flags) {
			*r_flags = tex->flags;
		}
		return tex->image;
	}
};

} // namespace

TEST_F(BlockCodecs, S3TCChoosesTheTargetFromChannelsAndSource) {
	struct Case {
		Ref<Image> image;
		Image::CompressSource source;
		Image::Format target;
	} cases[] = {
		{ filled(8, 8, Image::FORMAT_RGBA8, Color(0.5, 0.5, 0.5, 1)), Image::COMPRESS_SOURCE_GENERIC, Image::FORMAT_DXT1 },
		{ filled(8, 8, Image::FORMAT_RGBA8, Color(0.5, 0.5, 0.5, 0.5)), Image::COMPRESS_SOURCE_GENERIC, Image::FORMAT_DXT5 },
		{ filled(8, 8, Image::FORMAT_RGBA8, Color(1, 0, 0, 1)), Image::COMPRESS_SOURCE_GENERIC, Image::FORMAT_RGTC_R },
		{ filled(8, 8, Image::FORMAT_RGBA8, Color(1, 0, 0, 1)), Image::COMPRESS_SOURCE_SRGB, Image::FORMAT_DXT1 },
		{ filled(8, 8, Image::FORMAT_RGBA8, Color(1, 0, 0, 1)), Image::COMPRESS_SOURCE_NORMAL, Image::FORMAT_RGTC_RG },
		{ filled(8, 8, Image::FORMAT_RGBA8, Color(1, 0.5, 0, 1)), Image::COMPRESS_SOURCE_GENERIC, Image::FORMAT_RGTC_RG },
		{ filled(8, 8, Image::FORMAT_RGBA8, Color(1.0 / 255, 0, 0, 1)), Image::COMPRESS_SOURCE_GENERIC, Image::FORMAT_RGTC_R },
		{ filled(8, 8, Image::FORMAT_RGBA8, Color(0, 0, 0, 1)), Image::COMPRESS_SOURCE_GENERIC, Image::FORMAT_DXT1 },
		{ filled(4, 4, Image::FORMAT_LA8, Color(1, 1, 1, 1)), Image::COMPRESS_SOURCE_GENERIC, Image::FORMAT_DXT1 },
		{ filled(4, 4, Image::FORMAT_LA8, Color(1, 1, 1, 1)), Image::COMPRESS_SOURCE_FORMAT_CHANNELS, Image::FORMAT_DXT5 },
		{ filled(4, 4, Image::FORMAT_RGBAF, Color(1, 1, 1, 1)), Image::COMPRESS_SOURCE_GENERIC, Image::FORMAT_RGBAF },
		// A format value below the first (scripts pass any number) is none of the six.
		{ memnew(Image(4, 4, false, Image::Format(-1))), Image::COMPRESS_SOURCE_FORMAT_CHANNELS, Image::Format(-1) },
	};
	for (Case &c : cases) {
		ErrorCapture errors;
		EXPECT_EQ(c.image->compress(Image::COMPRESS_S3TC, c.source, 0.7), OK);
		EXPECT_EQ(c.image->get_format(), c.target) << "source " << c.source;
		EXPECT_EQ(errors.count(), 0u) << "source " << c.source;
	}

	// An image without data: the detection reports, nothing is coded, and the
	// final create refuses the size 0 with its own report.
	ErrorCapture errors;
	Ref<Image> none;
	none.instance();
	EXPECT_EQ(none->compress(Image::COMPRESS_S3TC, Image::COMPRESS_SOURCE_GENERIC, 0.7), OK);
	EXPECT_TRUE(errors.has_from("get_detected_channels", "Condition \"data.size() == 0\" is true. Returned: DETECTED_RGBA"));
	EXPECT_TRUE(errors.has_from("create", "Condition \"p_width <= 0\" is true."));
	EXPECT_TRUE(none->empty());

	Ref<Image> chain = filled(5, 3, Image::FORMAT_RGB8, Color(0.9, 0.5, 0.2), true);
	chain->compress(Image::COMPRESS_S3TC, Image::COMPRESS_SOURCE_GENERIC, 0.9);
	EXPECT_EQ(chain->get_format(), Image::FORMAT_DXT1);
	EXPECT_EQ(chain->get_data().size(), 32);

	// Round trips: flat colours come back within the 5-6-5 step.
	Ref<Image> dxt = filled(8, 2, Image::FORMAT_RGBA8, Color(0.2, 0.6, 0.8, 1), true);
	dxt->compress(Image::COMPRESS_S3TC, Image::COMPRESS_SOURCE_GENERIC, 0.7);
	EXPECT_EQ(dxt->decompress(), OK);
	EXPECT_EQ(dxt->get_format(), Image::FORMAT_RGBA8);
	EXPECT_TRUE(dxt->has_mipmaps());
	EXPECT_EQ(dxt->get_data().size(), Image::get_image_data_size(8, 2, Image::FORMAT_RGBA8, true));
	const std::vector<uint8_t> px = bytes_of(dxt);
	EXPECT_NEAR(px[0], 51, 4);
	EXPECT_NEAR(px[1], 153, 4);
	EXPECT_NEAR(px[2], 204, 4);
	EXPECT_EQ(px[3], 255);
}

// Under an allocation cap of 8 MiB the conversion of a 1536 x 1536 grey
// image to RGBA8 (9 MiB) is refused: the image is left as it was, its bytes
// not coded as the RGBA8 pixels they are not (that would read 9 MiB from
// an array of 2.25).
TEST_F(BlockCodecs, S3TCLeavesAnImageItsConversionRefused) {
	if (!in_allocation_capped_child("BlockCodecs.S3TCLeavesAnImageItsConversionRefused", 8)) {
		return;
	}
	Ref<Image> grey = filled(1536, 1536, Image::FORMAT_L8, Color(0.5, 0.5, 0.5));
	ErrorCapture errors;
	EXPECT_EQ(grey->compress(Image::COMPRESS_S3TC, Image::COMPRESS_SOURCE_GENERIC, 0.7), OK);
	EXPECT_GE(errors.count(), 1u);
	EXPECT_EQ(grey->get_format(), Image::FORMAT_L8);
	EXPECT_EQ(grey->get_data().size(), 1536 * 1536);
	end_allocation_capped_body();
}

// Decoding makes a pixel array four or eight times the size of the blocks:
// one the allocator refuses (under a 32 MiB cap here) is not decoded into,
// and the image stays compressed.
TEST_F(BlockCodecs, DecodingIntoARefusedArrayLeavesTheImageCompressed) {
	if (!in_allocation_capped_child("BlockCodecs.DecodingIntoARefusedArrayLeavesTheImageCompressed", 32)) {
		return;
	}
	for (const Image::Format format : { Image::FORMAT_DXT1, Image::FORMAT_PVRTC4 }) {
		Ref<Image> img = memnew(Image(4096, 4096, false, format)); // 8 MiB of blocks, 64 MiB of pixels
		ASSERT_FALSE(img->empty()) << format;
		ErrorCapture errors;
		EXPECT_EQ(img->decompress(), ERR_INVALID_DATA) << format;
		EXPECT_EQ(img->get_format(), format);
		EXPECT_GE(errors.count(), 1u) << format;
	}
	end_allocation_capped_body();
}

TEST_F(BlockCodecs, RGTCChannelBlocksDecodeByTheStandardRule) {
	struct Case {
		std::vector<uint8_t> block;
		std::vector<uint8_t> values; // the first four pixels
	} cases[] = {
		{ { 0, 255, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF }, { 255, 255, 255, 255 } }, // six values, index 7
		{ { 255, 0, 0, 0, 0, 0, 0, 0 }, { 255, 255, 255, 255 } },
		{ { 200, 60, 0x0A, 0, 0, 0, 0, 0 }, { 180, 60, 200, 200 } }, // indices 2, 1, 0, 0
		{ { 10, 20, 0x76, 0, 0, 0, 0, 0 }, { 0, 0, 20, 10 } }, // indices 6, 6, 1, 0
	};
	for (const Case &c : cases) {
		uint8_t out[16];
		rgtc_decode_channel_block(c.block.data(), out);
		EXPECT_EQ(std::vector<uint8_t>(out, out + 4), c.values);
	}
	// Two channels: red, then green; blue 0, alpha 255; against libsquish's BC5.
	std::vector<uint8_t> rgba(16 * 4);
	for (int i = 0; i < 16; i++) {
		rgba[i * 4 + 0] = uint8_t(i * 16);
		rgba[i * 4 + 1] = uint8_t(255 - i * 16);
		rgba[i * 4 + 3] = 255;
	}
	PoolVector<uint8_t> blocks;
	blocks.resize(16);
	{
		PoolVector<uint8_t>::Write w = blocks.write();
		squish::Compress(rgba.data(), w.ptr(), squish::kBc5);
	}
	Ref<Image> rg = memnew(Image(4, 4, false, Image::FORMAT_RGTC_RG, blocks));
	ASSERT_EQ(rg->decompress(), OK);
	const std::vector<uint8_t> out = bytes_of(rg);
	for (int i = 0; i < 16; i++) {
		// Eight levels over the block's range: within half a step.
		EXPECT_NEAR(out[i * 4 + 0], rgba[i * 4 + 0], 18);
		EXPECT_NEAR(out[i * 4 + 1], rgba[i * 4 + 1], 18);
		EXPECT_EQ(out[i * 4 + 2], 0);
		EXPECT_EQ(out[i * 4 + 3], 255);
	}
}

TEST_F(BlockCodecs, PVRTCHelpersAndRoundTrip) {
	EXPECT_EQ(twiddle_uv(4, 4, 1, 2), 9u);
	EXPECT_EQ(twiddle_uv(2, 8, 1, 5), 11u);
	ErrorCapture errors;
	EXPECT_EQ(twiddle_uv(4, 4, 4, 0), 0u);
	EXPECT_EQ(errors.last(), "Condition \"p_y >= p_height\" is true. Returned: 0");
	EXPECT_EQ(twiddle_uv(3, 4, 0, 0), 0u);
	EXPECT_EQ(errors.last(), "Condition \"!is_po2(p_height)\" is true. Returned: 0");
	const int white[4] = { 31, 31, 31, 15 };
	for (int y = 0; y < 4; y++) {
		for (int x = 0; x < 4; x++) {
			int out[4];
			interpolate_colors(white, white, white, white, false, x, y, out);
			EXPECT_EQ(std::vector<int>(out, out + 4), std::vector<int>({ 255, 255, 255, 255 }));
		}
	}

	struct Case {
		int w, h;
		Image::Format in;
		bool mipmaps;
		Color colour;
		Image::Format out;
		int side;
		float alpha; // decoded: 3-bit translucent alpha comes back as 136
	} cases[] = {
		{ 64, 64, Image::FORMAT_RGB8, false, Color(1, 1, 1), Image::FORMAT_PVRTC4, 64, 1.0f },
		{ 64, 64, Image::FORMAT_RGBA8, false, Color(1, 1, 1, 128 / 255.0), Image::FORMAT_PVRTC4A, 64, 136 / 255.0f },
		{ 100, 50, Image::FORMAT_RGBA8, true, Color(1, 1, 1), Image::FORMAT_PVRTC4, 128, 1.0f },
		{ 100, 50, Image::FORMAT_RGBA8, false, Color(1, 1, 1), Image::FORMAT_PVRTC4, 128, 1.0f },
	};
	for (const Case &c : cases) {
		Ref<Image> img = filled(c.w, c.h, c.in, c.colour, c.mipmaps);
		EXPECT_EQ(img->compress(Image::COMPRESS_PVRTC2), OK);
		EXPECT_EQ(img->get_format(), c.out);
		EXPECT_EQ(img->get_width(), c.side);
		EXPECT_EQ(img->has_mipmaps(), c.mipmaps);
		EXPECT_EQ(img->decompress(), OK);
		EXPECT_EQ(img->get_format(), Image::FORMAT_RGBA8);
		img->lock();
		EXPECT_EQ(img->get_pixel(c.side / 2, c.side / 4), Color(1, 1, 1, c.alpha)) << "white decodes to white";
		img->unlock();
	}

	// A 4x4 image holds one block, less than the decoder's 2x2 grid: padded.
	PoolVector<uint8_t> one_block;
	one_block.resize(8);
	Ref<Image> tiny = memnew(Image(4, 4, false, Image::FORMAT_PVRTC4, one_block));
	EXPECT_EQ(tiny->decompress(), OK);
	EXPECT_EQ(tiny->get_data().size(), 64);

	// The block grid decides, not the sides: 6 x 6 at 4 bits is a 2 x 2
	// grid and decodes; 12 x 12 is a grid of 3 x 3, whose every lookup
	// would fail, and is refused once, the image left as it was and the
	// call failed.
	const struct {
		int side;
		bool decodes;
	} grids[] = { { 6, true }, { 12, false } };
	for (const auto &g : grids) {
		Ref<Image> odd = memnew(Image(g.side, g.side, false, Image::FORMAT_PVRTC4));
		ASSERT_FALSE(odd->empty()) << g.side;
		errors.clear();
		EXPECT_EQ(odd->decompress(), g.decodes ? OK : ERR_INVALID_DATA) << g.side;
		EXPECT_EQ(odd->get_format(), g.decodes ? Image::FORMAT_RGBA8 : Image::FORMAT_PVRTC4) << g.side;
		EXPECT_EQ(odd->get_width(), g.side);
		EXPECT_EQ(errors.count(), g.decodes ? 0u : 1u) << g.side;
	}
}

// Two 2 x 2 grids of blocks, block (0, 0) first in the twiddled order. In
// the first, colour A is opaque black and B opaque white everywhere, block
// (0, 0) is all A and the others all B. The neighbourhood is clamped at the
// edges, so the first block's left and top halves read the modulation cells
// of the blocks after it: black is only where the first block's right half
// meets its lower half. In the second every block is all A, red for block
// (0, 0) and blue for the others: along a row the first pixels blend like
// those one block on, and the last block's right half is its own blue (the
// first block's red does not wrap into it).
TEST_F(BlockCodecs, PVRTCNeighbourhoodsClampAtTheEdges) {
	auto grid = [](uint32_t p_first_mod, uint32_t p_first_colour, uint32_t p_mod, uint32_t p_colour) {
		std::vector<uint8_t> blocks(4 * 8);
		for (int b = 0; b < 4; b++) {
			const uint32_t words[2] = { b ? p_mod : p_first_mod, b ? p_colour : p_first_colour };
			for (int k = 0; k < 8; k++) {
				blocks[b * 8 + k] = uint8_t(words[k / 4] >> (8 * (k % 4)));
			}
		}
		return blocks;
	};
	const uint32_t black_white = 0xFFFF8000;
	const struct {
		bool two_bit;
		int w, h, block_w;
	} modes[] = { { false, 8, 8, 4 }, { true, 16, 8, 8 } };
	for (const auto &m : modes) {
		const std::vector<uint8_t> blocks = grid(0, black_white, 0xFFFFFFFF, black_white);
		std::vector<uint8_t> out(m.w * m.h * 4);
		decompress_pvrtc(blocks.data(), m.two_bit, m.w, m.h, out.data());
		int wrong = 0;
		for (int y = 0; y < m.h; y++) {
			for (int x = 0; x < m.w; x++) {
				const bool first = x >= m.block_w / 2 && x < m.block_w && y >= 2 && y < 4;
				wrong += out[(y * m.w + x) * 4] != (first ? 0 : 255);
			}
		}
		EXPECT_EQ(wrong, 0) << (m.two_bit ? "2-bit" : "4-bit");
	}

	const uint32_t red = 0x8000 | (31 << 10);
	const uint32_t blue = 0x8000 | 30;
	const std::vector<uint8_t> blocks = grid(0, red, 0, blue);
	std::vector<uint8_t> out(8 * 8 * 4);
	decompress_pvrtc(blocks.data(), false, 8, 8, out.data());
	std::vector<int> row2;
	for (int x = 0; x < 8; x++) {
		row2.push_back(out[(2 * 8 + x) * 4]);
	}
	EXPECT_EQ(row2, std::vector<int>({ 127, 63, 255, 191, 127, 63, 0, 0 }));

	// A side that is not a whole number of blocks: the grid rounds 11 down to
	// two columns, and the pixels past them keep the last column's blue
	// without a report (off the grid they would take block 0's red).
	ErrorCapture capture;
	std::vector<uint8_t> odd(11 * 8 * 4);
	decompress_pvrtc(blocks.data(), false, 11, 8, odd.data());
	EXPECT_EQ(capture.count(), 0u) << capture.last();
	for (int x : { 8, 9, 10 }) {
		EXPECT_EQ(odd[(6 * 11 + x) * 4], 0) << x;
		EXPECT_GT(odd[(6 * 11 + x) * 4 + 2], 200) << x;
	}
}

TEST_F(BlockCodecs, DDSLayoutsAndRefusals) {
	ASSERT_TRUE(make_image_fixtures(dir, R"(
def dds(name, w, h, pf_flags, fourcc=b'\0\0\0\0', bits=0, masks=(0, 0, 0, 0), data=b'', flags=0x1007, pitch=0, mips=0, hsize=124):
    hdr = struct.pack('<4sIIIIIII', b'DDS ', hsize, flags, h, w, pitch, 0, mips) + bytes(44)
    hdr += struct.pack('<II4sIIIII', 32, pf_flags, fourcc, bits, *masks) + bytes(20)
    open(name, 'wb').write(hdr + data)
dds('bgra.dds', 2, 2, 0x41, bits=32, masks=(0xff0000, 0xff00, 0xff, 0xff000000), data=bytes([1, 2, 3, 4]) * 4)
dds('bgr565.dds', 1, 1, 0x40, bits=16, masks=(0xf800, 0x7e0, 0x1f, 0), data=struct.pack('<H', 0xF800))
dds('bgr5a1.dds', 2, 1, 0x41, bits=16, masks=(0x7c00, 0x3e0, 0x1f, 0x8000), data=struct.pack('<HH', 0x8000, 0x7FFF))
dds('bgr10a2.dds', 2, 1, 0x41, bits=32, masks=(0x3ff00000, 0xffc00, 0x3ff, 0xc0000000), data=struct.pack('<II', 0xFFFFFFFF, 0x3FFFFFFF))
dds('gray.dds', 2, 1, 0x0, bits=8, masks=(0xff, 0xff, 0xff, 0), data=bytes([7, 9]))
dds('gray_bad.dds', 2, 1, 0x0, bits=8, masks=(0xff, 0, 0, 0), data=bytes([7, 9]))
dds('dxt1.dds', 256, 256, 0x4, fourcc=b'DXT1', flags=0xA1007, pitch=32768, mips=9, data=bytes(43704))
dds('dxt1_pitch.dds', 256, 256, 0x4, fourcc=b'DXT1', flags=0xA1007, pitch=32767, mips=9, data=bytes(43704))
dds('dxt1_linear.dds', 256, 256, 0x4, fourcc=b'DXT1', flags=0x21007, pitch=32768, mips=9, data=bytes(43704))
dds('six.dds', 6, 6, 0x4, fourcc=b'DXT1', flags=0x81007, pitch=32, data=bytes(32))
dds('eight_six_24.dds', 8, 6, 0x4, fourcc=b'DXT1', flags=0x81007, pitch=24, data=bytes(24))
dds('eight_six_16.dds', 8, 6, 0x4, fourcc=b'DXT1', flags=0x81007, pitch=16, data=bytes(16))
dds('dx10.dds', 4, 4, 0x4, fourcc=b'DX10', data=bytes(64))
dds('hsize.dds', 4, 4, 0x4, fourcc=b'DXT1', hsize=100)
dds('mips.dds', 4, 4, 0x41, bits=32, masks=(0xff0000, 0xff00, 0xff, 0xff000000), flags=0x21007, mips=0xFFFFFFFF, data=bytes(64))
dds('partial.dds', 64, 64, 0x41, bits=32, masks=(0xff0000, 0xff00, 0xff, 0xff000000), flags=0x21007, mips=4, data=bytes(64 * 64 * 4 * 2))
dds('palette.dds', 2, 2, 0x20, bits=8, data=bytes(1024 + 4))
dds('palette_gray.dds', 2, 1, 0x20, bits=8, masks=(0xff, 0xff, 0xff, 0), data=bytes([7, 9]))
dds('count0.dds', 2, 2, 0x41, bits=32, masks=(0xff0000, 0xff00, 0xff, 0xff000000), flags=0x21007, mips=0, data=bytes(16))
dds('zero.dds', 0, 2, 0x41, bits=32, masks=(0xff0000, 0xff00, 0xff, 0xff000000))
dds('huge.dds', 100000, 4, 0x41, bits=32, masks=(0xff0000, 0xff00, 0xff, 0xff000000))
dds('mips_past.dds', 4, 4, 0x41, bits=32, masks=(0xff0000, 0xff00, 0xff, 0xff000000), flags=0x21007, mips=5, data=bytes(88))
dds('wide_dxt1.dds', 20000, 4, 0x4, fourcc=b'DXT1', flags=0x81007, pitch=40000, data=bytes(40000))
dds('vast_dxt1.dds', 0x80000000, 4, 0x4, fourcc=b'DXT1', flags=0x81007, pitch=0)
open('short.dds', 'wb').write(b'DDS ' + struct.pack('<I', 124) + bytes(20))
Image.new('RGB', (8, 8), (200, 10, 10)).save('src.png')
)"));
	ASSERT_TRUE(run_in_dir(dir, "convert src.png -define dds:compression=dxt1 -define dds:mipmaps=0 magick.dds"));
	struct Case {
		const char *file;
		Image::Format format;
		std::vector<uint8_t> first;
	} cases[] = {
		{ "bgra.dds", Image::FORMAT_RGBA8, { 3, 2, 1, 4 } },
		{ "bgr565.dds", Image::FORMAT_RGB8, { 248, 0, 0 } },
		{ "bgr5a1.dds", Image::FORMAT_RGBA8, { 0, 0, 0, 255, 248, 248, 248, 0 } },
		{ "bgr10a2.dds", Image::FORMAT_RGBA8, { 255, 255, 255, 255, 255, 255, 255, 0 } },
		{ "gray.dds", Image::FORMAT_L8, { 7, 9 } },
		{ "palette_gray.dds", Image::FORMAT_L8, { 7, 9 } }, // the grey row comes before the palette row
		{ "dxt1.dds", Image::FORMAT_DXT1, {} },
		{ "magick.dds", Image::FORMAT_DXT1, {} }, // ImageMagick codes an opaque picture as DXT1
	};
	for (const Case &c : cases) {
		Error err = ERR_BUG;
		uint32_t flags = 0;
		Ref<Image> img = load_texture(dds, c.file, err, &flags);
		ASSERT_TRUE(img.is_valid()) << c.file;
		EXPECT_EQ(err, OK);
		EXPECT_EQ(flags, 7u);
		EXPECT_EQ(img->get_format(), c.format) << c.file;
		const std::vector<uint8_t> b = bytes_of(img);
		EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + c.first.size()), c.first) << c.file;
	}
	Error err;
	Ref<Image> dxt1 = load_texture(dds, "dxt1.dds", err);
	EXPECT_EQ(dxt1->get_data().size(), 43704);
	EXPECT_TRUE(dxt1->has_mipmaps());
	Ref<Image> magick = load_texture(dds, "magick.dds", err);
	ASSERT_TRUE(magick.is_valid());
	magick->decompress();
	EXPECT_NEAR(bytes_of(magick)[0], 200, 8);

	ErrorCapture errors;
	const struct {
		const char *file;
		Error error;
		const char *message;
	} bads[] = {
		{ "dxt1_pitch.dds", ERR_FILE_CORRUPT, "Condition \"size != pitch\" is true. Returned: RES()" },
		{ "dxt1_linear.dds", ERR_FILE_CORRUPT, "Condition \"!(flags & DDSD_LINEARSIZE)\" is true. Returned: RES()" },
		{ "six.dds", ERR_FILE_CORRUPT, "Condition \"size != pitch\" is true. Returned: RES()" },
		// 8x6: blocks across (2) times the height (6), over 4, times 8 is 24,
		// not 2 x 1 x 8; the pitch test passes 24 and refuses 16.
		{ "eight_six_24.dds", ERR_FILE_CORRUPT, "Condition \"p_data.size() != size\" is true." },
		{ "eight_six_16.dds", ERR_FILE_CORRUPT, "Condition \"size != pitch\" is true. Returned: RES()" },
		{ "dx10.dds", ERR_FILE_CORRUPT, "Method failed. Returning: RES()" },
		{ "hsize.dds", ERR_FILE_CORRUPT, "Method failed. Returning: RES()" },
		{ "gray_bad.dds", ERR_FILE_CORRUPT, "Method failed. Returning: RES()" },
		{ "mips.dds", ERR_FILE_CORRUPT, "DDS mipmap count out of range." },
		// A few levels past the chain, and sides past the image's limit: the
		// image refuses them itself.
		{ "mips_past.dds", ERR_FILE_CORRUPT, "Condition \"p_data.size() != size\" is true." },
		{ "wide_dxt1.dds", ERR_FILE_CORRUPT, "Condition \"p_width > MAX_WIDTH\" is true." },
		{ "vast_dxt1.dds", ERR_FILE_CORRUPT, "Condition \"size != pitch\" is true. Returned: RES()" },
		{ "partial.dds", ERR_FILE_CORRUPT, nullptr },
		{ "palette.dds", ERR_FILE_CORRUPT, "Palette DDS files are not supported." },
		{ "count0.dds", ERR_FILE_CORRUPT, "Condition \"p_data.size() != size\" is true." }, // a count of 0 sets the mipmaps flag
		{ "zero.dds", ERR_FILE_CORRUPT, "Condition \"p_width <= 0\" is true." },
		{ "huge.dds", ERR_FILE_CORRUPT, "Condition \"p_width > MAX_WIDTH\" is true." },
		{ "short.dds", ERR_FILE_CORRUPT, nullptr },
		{ "missing.dds", ERR_CANT_OPEN, nullptr },
	};
	for (const auto &b : bads) {
		errors.clear();
		Error e = OK;
		EXPECT_TRUE(load_texture(dds, b.file, e).is_null()) << b.file;
		EXPECT_EQ(e, b.error) << b.file;
		if (b.message) {
			// The report's condition text or the message that goes with it.
			const bool made = std::any_of(errors.errors.begin(), errors.errors.end(), [&](const CapturedError &r) { return r.error == b.message || r.message == b.message; });
			EXPECT_TRUE(made) << b.file;
		}
	}
	// Sides the image refuses are refused before any pixels are allocated:
	// a file of a few bytes claiming them would otherwise have the whole
	// size allocated first (1.6 MB here, gigabytes at the format's limits).
	if (AllocationProbe::available()) {
		for (const char *file : { "huge.dds", "wide_dxt1.dds" }) {
			AllocationProbe probe;
			Error e = OK;
			EXPECT_TRUE(load_texture(dds, file, e).is_null()) << file;
			EXPECT_LT(probe.get_largest(), 16384u) << file;
		}
	}
	EXPECT_EQ(dds->get_resource_type("a.DDS"), "ImageTexture");
	EXPECT_EQ(dds->get_resource_type("a.png"), "");
}

TEST_F(BlockCodecs, PVRFiles) {
	ASSERT_TRUE(make_image_fixtures(dir, R"(
def pvr(name, w, h, mips, flags, size, data=None, hsize=52, ident=b'PVR!'):
    data = bytes(size) if data is None else data
    hdr = struct.pack('<IIIIII', hsize, h, w, mips, flags, size) + bytes(20) + ident + struct.pack('<I', 1)
    open(name, 'wb').write(hdr + data)
pvr('pvrtc4a.pvr', 64, 64, 0, 0x8019, 2048)
pvr('pvrtc4.pvr', 64, 64, 0, 0x19, 2048)
pvr('pvrtc2.pvr', 64, 64, 0, 0x0C, 1024)
pvr('rgba.pvr', 4, 4, 0, 0x12, 64, data=bytes(range(64)))
pvr('chain.pvr', 4, 4, 2, 0x12, 84)
pvr('badchain.pvr', 4, 4, 2, 0x12, 64)
pvr('hsize.pvr', 4, 4, 0, 0x12, 64, hsize=44)
pvr('ident.pvr', 4, 4, 0, 0x12, 64, ident=b'PVR\0')
pvr('code.pvr', 4, 4, 0, 0x10, 64)
pvr('cut.pvr', 4, 4, 0, 0x12, 64, data=bytes(10))
pvr('liar.pvr', 4, 4, 0, 0x12, 0xFFFFFFF0, data=bytes(10))
pvr('empty.pvr', 4, 4, 0, 0x12, 0, data=b'')
pvr('wide.pvr', 16385, 1, 0, 0x16, 16385)
pvr('negative.pvr', 0x80000001, 1, 0, 0x16, 16)
)"));
	struct Case {
		const char *file;
		Image::Format format;
		uint32_t flags;
	} cases[] = {
		{ "pvrtc4a.pvr", Image::FORMAT_PVRTC4A, 6 },
		{ "pvrtc4.pvr", Image::FORMAT_PVRTC4, 6 },
		{ "pvrtc2.pvr", Image::FORMAT_PVRTC2, 6 },
		{ "rgba.pvr", Image::FORMAT_RGBA8, 6 },
		{ "chain.pvr", Image::FORMAT_RGBA8, 7 },
	};
	for (const Case &c : cases) {
		Error err = ERR_BUG;
		uint32_t flags = 0;
		Ref<Image> img = load_texture(pvr, c.file, err, &flags);
		ASSERT_TRUE(img.is_valid()) << c.file;
		EXPECT_EQ(err, OK);
		EXPECT_EQ(img->get_format(), c.format);
		EXPECT_EQ(flags, c.flags);
	}
	Error err;
	EXPECT_EQ(bytes_of(load_texture(pvr, "rgba.pvr", err))[63], 63);

	ErrorCapture errors;
	const struct {
		const char *file;
		const char *message;
	} bads[] = {
		{ "badchain.pvr", "Condition \"image->empty()\" is true. Returned: RES()" },
		{ "hsize.pvr", "Condition \"hsize != 52\" is true. Returned: RES()" },
		{ "ident.pvr", "Condition \"String((char *)pvrid) != \"PVR!\"\" is true. Returned: RES()" },
		{ "code.pvr", "Method failed. Returning: RES()" },
		{ "cut.pvr", "Condition \"err != OK\" is true. Returned: RES()" },
		{ "liar.pvr", "Condition \"err != OK\" is true. Returned: RES()" },
		{ "empty.pvr", "Condition \"data.size() == 0\" is true. Returned: RES()" },
		{ "wide.pvr", "Condition \"image->empty()\" is true. Returned: RES()" },
		{ "negative.pvr", "Condition \"image->empty()\" is true. Returned: RES()" },
	};
	for (const auto &b : bads) {
		errors.clear();
		Error e = OK;
		EXPECT_TRUE(load_texture(pvr, b.file, e).is_null()) << b.file;
		EXPECT_EQ(e, ERR_FILE_CORRUPT) << b.file;
		EXPECT_TRUE(errors.has(b.message)) << b.file << ": " << errors.last();
	}
	EXPECT_EQ(pvr->get_resource_type("a.PVR"), "Texture");
	EXPECT_FALSE(pvr->handles_type("Image"));
}

} // namespace QV_TEST_UNIT
