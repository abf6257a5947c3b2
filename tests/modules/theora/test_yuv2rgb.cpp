/*
 * Checks the planar YUV to RGBA converters pixel by pixel. Two sweeps send all Y, Cb, Cr triples
 * through the 4:4:4 and 4:2:0 converters and compare each pixel, alpha included, with
 * yuv_model_pixel. A table of literal colours does not use that model, so a mistake shared by
 * model and converter can still show there. The last test runs the three layouts over small and
 * empty sizes with padded rows. Each test builds its own planes, so they share no state and need
 * no order.
 */
#include "modules/theora/yuv2rgb.h"
#include "tests/modules/theora/yuv_model.h"

#include <gtest/gtest.h>

#include <vector>

namespace QV_TEST_UNIT {

// Arguments are the output, the Y, U and V planes, width and height in pixels, then the spans in
// bytes of luma, chroma and output rows.
typedef void (*YuvConverter)(uint8_t *, const uint8_t *, const uint8_t *, const uint8_t *, int, int, int, int, int);

TEST(YuvToRgba, EveryCodeTripleFollowsTheRule) {
	// One 256 x 256 picture per luma code: Cb runs along the row, Cr down the column.
	std::vector<uint8_t> y(256 * 256), u(256 * 256), v(256 * 256), out(256 * 256 * 4);
	for (int row = 0; row < 256; row++) {
		for (int col = 0; col < 256; col++) {
			u[row * 256 + col] = col;
			v[row * 256 + col] = row;
		}
	}
	int mismatches = 0;
	for (int code = 0; code < 256; code++) {
		std::fill(y.begin(), y.end(), (uint8_t)code);
		yuv444_2_rgb8888(out.data(), y.data(), u.data(), v.data(), 256, 256, 256, 256, 1024);
		// The cap of five is shared by all pictures: once reached, later ones are still converted
		// but no longer compared, so a broken converter does not flood the log.
		for (int i = 0; i < 256 * 256 && mismatches < 5; i++) {
			uint8_t want[4];
			yuv_model_pixel(code, u[i], v[i], want);
			if (memcmp(want, &out[i * 4], 4) != 0) {
				ADD_FAILURE() << "Y " << code << " U " << int(u[i]) << " V " << int(v[i]) << ": got "
							  << int(out[i * 4]) << "," << int(out[i * 4 + 1]) << "," << int(out[i * 4 + 2]) << " want "
							  << int(want[0]) << "," << int(want[1]) << "," << int(want[2]);
				mismatches++;
			}
		}
	}
}

// The same for the 4:2:0 converter, whose wide rows go sixteen pixels at a
// time: each chroma sample (Cb along, Cr down) serves a 2 x 2 block of four
// different luma codes, so 64 pictures cover every triple.
TEST(YuvToRgba, EveryCodeTripleFollowsTheRuleInSharedBlocks) {
	const int w = 512;
	std::vector<uint8_t> y(w * w), u(256 * 256), v(256 * 256), out(w * w * 4);
	for (int row = 0; row < 256; row++) {
		for (int col = 0; col < 256; col++) {
			u[row * 256 + col] = col;
			v[row * 256 + col] = row;
		}
	}
	int mismatches = 0;
	for (int pass = 0; pass < 64; pass++) {
		for (int row = 0; row < w; row++) {
			for (int col = 0; col < w; col++) {
				// Pass p gives each block the codes 4p to 4p + 3, so pass 63 ends at 252 + 2 + 1 =
				// 255.
				y[row * w + col] = pass * 4 + (row & 1) * 2 + (col & 1);
			}
		}
		yuv420_2_rgb8888(out.data(), y.data(), u.data(), v.data(), w, w, w, 256, w * 4);
		for (int i = 0; i < w * w && mismatches < 5; i++) {
			// Pixel to chroma index: i = 1539 is row 3, column 3, which uses sample 1 * 256 + 1 =
			// 257.
			const int c = (i / w / 2) * 256 + (i % w) / 2;
			uint8_t want[4];
			yuv_model_pixel(y[i], u[c], v[c], want);
			if (memcmp(want, &out[i * 4], 4) != 0) {
				ADD_FAILURE() << "Y " << int(y[i]) << " U " << int(u[c]) << " V " << int(v[c]) << ": got "
							  << int(out[i * 4]) << "," << int(out[i * 4 + 1]) << "," << int(out[i * 4 + 2]) << "," << int(out[i * 4 + 3]) << " want "
							  << int(want[0]) << "," << int(want[1]) << "," << int(want[2]);
				mismatches++;
			}
		}
	}
}

TEST(YuvToRgba, ReferencePoints) {
	const struct {
		uint8_t y, u, v, r, g, b;
	} cases[] = {
		{ 16, 128, 128, 0, 0, 0 },
		{ 235, 128, 128, 255, 255, 255 },
		{ 255, 128, 128, 255, 255, 255 },
		{ 126, 128, 128, 128, 128, 128 },
		{ 81, 90, 240, 255, 0, 1 },
		{ 145, 54, 34, 0, 255, 4 },
		{ 41, 240, 110, 0, 0, 250 },
		// Below black: every channel darkens, none wraps to bright blue.
		{ 0, 0, 128, 0, 30, 0 },
	};
	for (const auto &c : cases) {
		uint8_t out[4] = {};
		yuv444_2_rgb8888(out, &c.y, &c.u, &c.v, 1, 1, 1, 1, 4);
		EXPECT_EQ(out[0], c.r) << int(c.y) << "," << int(c.u) << "," << int(c.v);
		EXPECT_EQ(out[1], c.g) << int(c.y) << "," << int(c.u) << "," << int(c.v);
		EXPECT_EQ(out[2], c.b) << int(c.y) << "," << int(c.u) << "," << int(c.v);
		EXPECT_EQ(out[3], 255);
	}
}

// Each layout on odd sizes: every pixel takes its own chroma sample, spans
// may be negative, and nothing outside the picture is written.
TEST(YuvToRgba, LayoutsSpansAndBounds) {
	const struct {
		const char *name;
		YuvConverter convert;
		int shift_x, shift_y;
	} layouts[] = {
		{ "4:2:0", yuv420_2_rgb8888, 1, 1 },
		{ "4:2:2", yuv422_2_rgb8888, 1, 0 },
		{ "4:4:4", yuv444_2_rgb8888, 0, 0 },
	};
	const int sizes[][2] = { { 7, 5 }, { 1, 1 }, { 6, 1 }, { 0, 3 }, { 3, 0 } };
	for (const auto &l : layouts) {
		for (const auto &s : sizes) {
			const int w = s[0], h = s[1];
			const int ys = w + 3; // padded rows
			// Chroma sizes round up so that the last odd column or row has a sample: 7 x 5 in
			// 4:2:0 gives 4 x 3.
			const int cw = (w + (1 << l.shift_x) - 1) >> l.shift_x, ch = (h + (1 << l.shift_y) - 1) >> l.shift_y;
			const int cs = cw + 2;
			std::vector<uint8_t> y(ys * (h + 1)), u(cs * (ch + 1)), v(cs * (ch + 1));
			for (size_t i = 0; i < y.size(); i++) {
				// The odd factor makes neighbouring samples differ, so a read from the wrong
				// column can be noticed.
				y[i] = (uint8_t)(i * 37 + 11);
			}
			for (size_t i = 0; i < u.size(); i++) {
				u[i] = (uint8_t)(i * 53 + 7);
				v[i] = (uint8_t)(i * 29 + 90);
			}
			const int ds = w * 4 + 8;
			// The spare row and the 8 bytes after each row keep the 0xAB filler unless the
			// converter writes past the picture.
			std::vector<uint8_t> out(ds * (h + 1), 0xAB);
			l.convert(out.data(), y.data(), u.data(), v.data(), w, h, ys, cs, ds);
			for (int row = 0; row <= h; row++) {
				for (int x = 0; x < ds; x++) {
					const uint8_t *px = &out[row * ds + x];
					if (row == h || x >= w * 4) {
						ASSERT_EQ(*px, 0xAB) << l.name << " " << w << "x" << h << " wrote outside at row " << row << " byte " << x;
						continue;
					}
					// The comparison at a pixel's first byte covers all four.
					if (x % 4) {
						continue;
					}
					const int col = x / 4;
					const int ci = (row >> l.shift_y) * cs + (col >> l.shift_x);
					uint8_t want[4];
					yuv_model_pixel(y[row * ys + col], u[ci], v[ci], want);
					ASSERT_EQ(memcmp(px, want, 4), 0) << l.name << " " << w << "x" << h << " at " << col << "," << row;
				}
			}
			// With no rows, the start offset (h - 1) * ys below would fall before the buffer.
			if (w == 0 || h == 0) {
				continue;
			}
			// The same planes stored bottom-up, passed by their top row with negative spans.
			std::vector<uint8_t> yf(y.size()), uf(u.size()), vf(v.size());
			for (int row = 0; row < h; row++) {
				memcpy(&yf[(h - 1 - row) * ys], &y[row * ys], ys);
			}
			for (int row = 0; row < ch; row++) {
				memcpy(&uf[(ch - 1 - row) * cs], &u[row * cs], cs);
				memcpy(&vf[(ch - 1 - row) * cs], &v[row * cs], cs);
			}
			std::vector<uint8_t> flipped(ds * (h + 1), 0xAB);
			// Stored row h - 1 holds picture row 0, and the negative spans step back from there.
			// Chroma is mirrored over its own ch rows. The output span stays positive, so the
			// result must equal out, filler included.
			l.convert(flipped.data(), &yf[(h - 1) * ys], &uf[(ch - 1) * cs], &vf[(ch - 1) * cs], w, h, -ys, -cs, ds);
			EXPECT_EQ(flipped, out) << l.name << " " << w << "x" << h;
		}
	}
}

} // namespace QV_TEST_UNIT
