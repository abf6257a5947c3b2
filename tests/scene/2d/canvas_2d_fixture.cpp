/*
 * Registers the two test classes once per process and builds the probes and textures of canvas
 * tests; each texture owns a server texture that its destructor frees.
 */
#include "tests/scene/2d/canvas_2d_fixture.h"

#include "core/object/class_db.h"
#include "servers/redoru_rezize.h"

SizedTexture::~SizedTexture() {
	// A texture whose last reference drops after the server is gone skips the free.
	if (rid.is_valid() && RedoruRezize::get_singleton()) {
		RedoruRezize::get_singleton()->free(rid);
	}
}

void Canvas2DFixture::SetUp() {
	SceneFixture::SetUp();
	static bool registered = false;
	if (!registered) {
		registered = true;
		ClassDB::register_class<DrawProbe>();
		ClassDB::register_class<SizedTexture>();
	}
}

DrawProbe *Canvas2DFixture::probe(Node *p_parent, const String &p_name) {
	DrawProbe *p = memnew(DrawProbe);
	p->set_name(p_name);
	p_parent->add_child(p);
	return p;
}

Ref<SizedTexture> Canvas2DFixture::texture(int p_width, int p_height, const Color &p_color, const std::vector<uint8_t> &p_texels, uint32_t p_flags) {
	Ref<SizedTexture> t;
	t.instance();
	t->width = p_width;
	t->height = p_height;
	t->flags = p_flags;
	PoolVector<uint8_t> data;
	data.resize(p_width * p_height * 4);
	{
		// Write access ends with this block, before the image takes the data.
		PoolVector<uint8_t>::Write w = data.write();
		for (int i = 0; i < p_width * p_height; i++) {
			// Texels, when given, must hold p_width x p_height x 4 bytes.
			if (!p_texels.empty()) {
				memcpy(&w[i * 4], &p_texels[i * 4], 4);
			} else {
				// The cast truncates: 0.5 gives 127, not 128.
				w[i * 4 + 0] = uint8_t(p_color.r * 255);
				w[i * 4 + 1] = uint8_t(p_color.g * 255);
				w[i * 4 + 2] = uint8_t(p_color.b * 255);
				w[i * 4 + 3] = uint8_t(p_color.a * 255);
			}
		}
	}
	Ref<Image> image;
	image.instance();
	image->create(p_width, p_height, false, Image::FORMAT_RGBA8, data);
	t->rid = server->texture_create_from_image(image, p_flags);
	return t;
}
