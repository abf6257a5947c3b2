// Stream texture files to the GPU: the image the QVST reader builds (raw
// and PNG-packed) uploaded into the GLES3 driver and drawn one texel per
// 2 x 2 pixels; every texel reads back exactly as the file stored it.

#include "tests/drivers/gles3/gl_test_context.h"

#include "core/io/file_access_memory.h"
#include "drivers/png/image_loader_png.h"
#include "scene/resources/texture_stream.h"

#include <string>

namespace {

typedef RasterizerCanvas::Item Item;

std::string u32(uint32_t v) {
	return std::string{ char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24) };
}

// A 4 x 3 RGBA8 picture whose every texel differs.
std::string texels() {
	std::string px;
	for (int y = 0; y < 3; y++) {
		for (int x = 0; x < 4; x++) {
			px += { char(x * 60), char(y * 100), char(200 - x * 40 - y * 10), char(255) };
		}
	}
	return px;
}

Ref<Image> read_stex(const std::string &p_bytes) {
	FileAccessMemory file;
	file.open_custom((const uint8_t *)p_bytes.data(), int(p_bytes.size()));
	StreamTexture::Header header;
	Ref<Image> image;
	EXPECT_EQ(StreamTexture::_load_data(&file, header, image), OK);
	return image;
}

TEST_F(GLDriverTest, StreamTextureImagesDrawTheirStoredTexels) {
	ImageLoaderPNG *png = memnew(ImageLoaderPNG); // installs the unpacker
	const std::string header = std::string("QVST") + std::string("\x04\x00\x00\x00\x03\x00\x00\x00", 8) + u32(0);
	const std::string raw = header + u32(Image::FORMAT_RGBA8) + texels();

	PoolVector<uint8_t> px;
	px.resize(48);
	memcpy(px.write().ptr(), texels().data(), 48);
	Ref<Image> src;
	src.instance();
	src->create(4, 3, false, Image::FORMAT_RGBA8, px);
	PoolVector<uint8_t> packed = ImageLoaderPNG::lossless_pack_png(src);
	const std::string blob((const char *)packed.read().ptr(), packed.size());
	const std::string png_file = header + u32(1 << 20) + u32(1) + u32(uint32_t(blob.size())) + blob;

	for (const std::string &file : { raw, png_file }) {
		Ref<Image> image = read_stex(file);
		ASSERT_TRUE(image.is_valid());
		const RID texture = storage->texture_create();
		storage->texture_allocate(texture, image->get_width(), image->get_height(), 0, image->get_format(), RedoruRezize::TEXTURE_TYPE_2D, 0);
		storage->texture_set_data(texture, image, 0);
		const RID rt = begin_target(8, 6, Color(0, 0, 0, 1));
		Item *item = new_item();
		add_rect(item, Rect2(0, 0, 8, 6), Color(1, 1, 1, 1), texture);
		draw_items({ item });
		const std::vector<Pixel> out = read_target(rt, 8, 6);
		for (int y = 0; y < 3; y++) {
			for (int x = 0; x < 4; x++) {
				const Pixel expected = { x * 60, y * 100, 200 - x * 40 - y * 10, 255 };
				EXPECT_TRUE(pixel_near(out[size_t(y * 2) * 8 + x * 2], expected, 0)) << x << "," << y;
			}
		}
		storage->free(rt);
		storage->free(texture);
	}
	memdelete(png);
}

} // namespace
