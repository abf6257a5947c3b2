// A procedural sky's panorama as the GL driver takes it: the shared-exponent
// words upload into an RGB9_E5 texture with the sky's own allocation (repeat
// and filter, no mipmaps) and read back from the GPU word for word.

#include "tests/drivers/gles3/gl_test_context.h"

#include "scene/resources/procedural_sky.h"

#include <cstring>

namespace QV_TEST_UNIT {

TEST_F(GLDriverTest, APanoramaUploadsAsSharedExponentTexelsAndReadsBackUnchanged) {
	ProceduralSky::Params p;
	p.texture_size = ProceduralSky::TEXTURE_SIZE_256;
	p.sun_energy = 40; // bright texels use the top exponents
	const Ref<Image> image = ProceduralSky::generate_image(p);
	const RID texture = storage->texture_create();
	storage->texture_allocate(texture, image->get_width(), image->get_height(), 0, Image::FORMAT_RGBE9995, RedoruRezize::TEXTURE_TYPE_2D,
			RedoruRezize::TEXTURE_FLAG_REPEAT | RedoruRezize::TEXTURE_FLAG_FILTER);
	storage->texture_set_data(texture, image, 0);
	const Ref<Image> back = storage->texture_get_data(texture, 0);
	ASSERT_TRUE(back.is_valid());
	EXPECT_EQ(back->get_format(), Image::FORMAT_RGBE9995);
	ASSERT_EQ(back->get_width(), 256);
	ASSERT_EQ(back->get_height(), 128);
	const PoolVector<uint8_t> want = image->get_data();
	const PoolVector<uint8_t> got = back->get_data();
	ASSERT_EQ(got.size(), want.size());
	EXPECT_EQ(memcmp(got.read().ptr(), want.read().ptr(), got.size()), 0);
	storage->free(texture);
}

} // namespace QV_TEST_UNIT
