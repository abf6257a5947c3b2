#include "drivers/png/resource_saver_png.h"

#include "core/classes/image.h"
#include "core/io/file_access.h"
#include "core/io/file_swap.h"
#include "drivers/png/png_driver_common.h"

namespace {

// An image texture reached through its methods by name: the texture classes
// live above the drivers. Shaped like a reference to one, so the guards read
// as they do over the texture itself.
struct ImageTextureRef {
	RES res;

	bool is_valid() const { return res.is_valid() && res->is_class("ImageTexture"); }
	const ImageTextureRef *operator->() const { return this; }
	int get_width() const { return res->call("get_width"); }
	Ref<Image> get_data() const { return res->call("get_data"); }
};

} // namespace

Error ResourceSaverPNG::save(const String &p_path, const RES &p_resource, uint32_t p_flags) {
	const ImageTextureRef texture{ p_resource };
	ERR_FAIL_COND_V(!texture.is_valid(), ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(!texture->get_width(), ERR_INVALID_PARAMETER);
	const Ref<Image> img = texture->get_data();
	// A texture whose image is not kept has nothing to write.
	ERR_FAIL_COND_V(img.is_null(), ERR_UNAVAILABLE);
	return save_image(p_path, img);
}

Error ResourceSaverPNG::save_image(const String &p_path, const Ref<Image> &p_img) {
	PoolVector<uint8_t> buffer;
	Error err = PNGDriverCommon::image_to_png(p_img, buffer);
	ERR_FAIL_COND_V(err, err);

	// Written beside the file and swapped in only once every byte is on the
	// disk (the last ones go at close): a write that fails part way would
	// otherwise leave the old picture lost and a cut one in its place.
	FileSwap swap;
	err = swap.open_beside(p_path);
	ERR_FAIL_COND_V(err, err);
	{
		PoolVector<uint8_t>::Read reader = buffer.read();
		swap.get()->store_buffer(reader.ptr(), buffer.size());
	}
	return swap.commit() == OK ? OK : ERR_CANT_CREATE;
}

PoolVector<uint8_t> ResourceSaverPNG::save_image_to_buffer(const Ref<Image> &p_img) {
	PoolVector<uint8_t> buffer;
	Error err = PNGDriverCommon::image_to_png(p_img, buffer);
	ERR_FAIL_COND_V(err, PoolVector<uint8_t>());
	return buffer;
}

bool ResourceSaverPNG::recognize(const RES &p_resource) const {
	return p_resource.is_valid() && p_resource->is_class("ImageTexture");
}

void ResourceSaverPNG::get_recognized_extensions(const RES &p_resource, List<String> *p_extensions) const {
	if (recognize(p_resource)) {
		p_extensions->push_back("png");
	}
}

ResourceSaverPNG::ResourceSaverPNG() {
	Image::save_png_func = &save_image;
	Image::save_png_buffer_func = &save_image_to_buffer;
}
