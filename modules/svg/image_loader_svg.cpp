#include "modules/svg/image_loader_svg.h"

#include "core/base/mutex.h"
#include "core/io/file_access.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <dlfcn.h>
#include <mutex>

namespace {

// The library functions used, looked up once on the first load.
struct SVGLibrary {
	decltype(&rsvg_handle_new_from_data) new_from_data = nullptr;
	decltype(&rsvg_handle_get_intrinsic_size_in_pixels) intrinsic_size = nullptr;
	decltype(&rsvg_handle_get_intrinsic_dimensions) intrinsic_dimensions = nullptr;
	decltype(&rsvg_handle_set_dpi) set_dpi = nullptr;
	decltype(&rsvg_handle_render_document) render_document = nullptr;
	decltype(&g_object_unref) object_unref = nullptr;
	decltype(&g_error_free) error_free = nullptr;
	decltype(&cairo_image_surface_create) surface_create = nullptr;
	decltype(&cairo_image_surface_get_data) surface_get_data = nullptr;
	decltype(&cairo_image_surface_get_stride) surface_get_stride = nullptr;
	decltype(&cairo_surface_status) surface_status = nullptr;
	decltype(&cairo_surface_flush) surface_flush = nullptr;
	decltype(&cairo_surface_destroy) surface_destroy = nullptr;
	decltype(&cairo_create) create = nullptr;
	decltype(&cairo_destroy) destroy = nullptr;
	bool loaded = false;
};

SVGLibrary svg_library;
std::once_flag svg_library_once;

template <class F>
bool _symbol(void *p_lib, const char *p_name, F &r_fn) {
	r_fn = p_lib ? reinterpret_cast<F>(dlsym(p_lib, p_name)) : nullptr;
	return r_fn != nullptr;
}

// The libraries stay open until the process ends.
void _load_library() {
	void *rsvg = dlopen("librsvg-2.so.2", RTLD_NOW | RTLD_LOCAL);
	void *cairo = dlopen("libcairo.so.2", RTLD_NOW | RTLD_LOCAL);
	void *gobject = dlopen("libgobject-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
	void *glib = dlopen("libglib-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
	SVGLibrary &l = svg_library;
	l.loaded = _symbol(rsvg, "rsvg_handle_new_from_data", l.new_from_data) &&
			_symbol(rsvg, "rsvg_handle_get_intrinsic_size_in_pixels", l.intrinsic_size) &&
			_symbol(rsvg, "rsvg_handle_get_intrinsic_dimensions", l.intrinsic_dimensions) &&
			_symbol(rsvg, "rsvg_handle_set_dpi", l.set_dpi) &&
			_symbol(rsvg, "rsvg_handle_render_document", l.render_document) &&
			_symbol(gobject, "g_object_unref", l.object_unref) &&
			_symbol(glib, "g_error_free", l.error_free) &&
			_symbol(cairo, "cairo_image_surface_create", l.surface_create) &&
			_symbol(cairo, "cairo_image_surface_get_data", l.surface_get_data) &&
			_symbol(cairo, "cairo_image_surface_get_stride", l.surface_get_stride) &&
			_symbol(cairo, "cairo_surface_status", l.surface_status) &&
			_symbol(cairo, "cairo_surface_flush", l.surface_flush) &&
			_symbol(cairo, "cairo_surface_destroy", l.surface_destroy) &&
			_symbol(cairo, "cairo_create", l.create) &&
			_symbol(cairo, "cairo_destroy", l.destroy);
}

const SVGLibrary *_library() {
	std::call_once(svg_library_once, _load_library);
	return svg_library.loaded ? &svg_library : nullptr;
}

// cairo's premultiplied native-endian ARGB words to straight RGBA bytes.
void _unpremultiply(const uint8_t *p_src, int p_stride, int p_w, int p_h, uint8_t *p_dst) {
	for (int y = 0; y < p_h; y++) {
		const uint32_t *row = reinterpret_cast<const uint32_t *>(p_src + int64_t(y) * p_stride);
		for (int x = 0; x < p_w; x++) {
			const uint32_t argb = row[x];
			const uint32_t a = argb >> 24;
			uint8_t *out = p_dst + (int64_t(y) * p_w + x) * 4;
			const uint32_t c[3] = { (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF };
			for (int k = 0; k < 3; k++) {
				out[k] = a == 0 ? 0 : uint8_t(MIN(255u, (c[k] * 255 + a / 2) / a));
			}
			out[3] = uint8_t(a);
		}
	}
}

// One side in pixels at 96 dots per inch: a length in an absolute unit as
// it is, one in percent (the default when the side is not given) or in a
// font's units the viewBox's side, and 0 without a viewBox.
double _side_in_pixels(const RsvgLength &p_length, bool p_has_viewbox, double p_viewbox_side) {
	switch (p_length.unit) {
		case RSVG_UNIT_PX:
			return p_length.length;
		case RSVG_UNIT_IN:
			return p_length.length * 96.0;
		case RSVG_UNIT_CM:
			return p_length.length * 96.0 / 2.54;
		case RSVG_UNIT_MM:
			return p_length.length * 96.0 / 25.4;
		case RSVG_UNIT_PT:
			return p_length.length * 96.0 / 72.0;
		case RSVG_UNIT_PC:
			return p_length.length * 96.0 / 6.0;
		default:
			return p_has_viewbox ? p_viewbox_side : 0.0;
	}
}

} // namespace

Error ImageLoaderSVG::_create_image(Ref<Image> p_image, const PoolVector<uint8_t> *p_data, float p_scale) {
	const SVGLibrary *lib = _library();
	// The rasteriser is opened when the first drawing comes: without its
	// libraries every function of it is a null pointer, and calling one
	// would crash.
	ERR_FAIL_NULL_V_MSG(lib, ERR_UNAVAILABLE, "librsvg and cairo could not be opened.");

	double width = 0;
	double height = 0;
	RsvgHandle *handle = nullptr;
	{
		PoolVector<uint8_t>::Read r = p_data->read();
		const int size = p_data->size();
		// Compressed ".svgz" data is not read: as text it holds no drawing.
		const bool gzip = size >= 2 && r[0] == 0x1F && r[1] == 0x8B;
		GError *error = nullptr;
		handle = (size > 0 && !gzip) ? lib->new_from_data(r.ptr(), size_t(size), &error) : nullptr;
		if (error) {
			lib->error_free(error);
		}
	}
	if (handle) {
		lib->set_dpi(handle, 96.0);
		if (!lib->intrinsic_size(handle, &width, &height)) {
			// A side given in percent, or not given, has no size of its own:
			// the drawing is then as large as its viewBox says.
			gboolean has_width = false, has_height = false, has_viewbox = false;
			RsvgLength w_length = {}, h_length = {};
			RsvgRectangle viewbox = {};
			lib->intrinsic_dimensions(handle, &has_width, &w_length, &has_height, &h_length, &has_viewbox, &viewbox);
			width = _side_in_pixels(w_length, has_viewbox, viewbox.width);
			height = _side_in_pixels(h_length, has_viewbox, viewbox.height);
		}
	}
	auto release = [&]() {
		if (handle) {
			lib->object_unref(handle);
		}
	};

	const float w_f = float(width) * p_scale * 2.0f;
	const float h_f = float(height) * p_scale * 2.0f;
	// A size that is not a number, or below 0 (a scale a caller got wrong),
	// has no int to convert to: the conversion would be undefined.
	if (!(w_f >= 0.0f && h_f >= 0.0f)) {
		release();
		ERR_FAIL_V_MSG(ERR_PARAMETER_RANGE_ERROR, "SVG size is not a number.");
	}
	// Clamped before the conversion, which would overflow for huge sizes.
	const int w = w_f >= float(Image::MAX_WIDTH + 1) ? Image::MAX_WIDTH + 1 : int(w_f);
	const int h = h_f >= float(Image::MAX_HEIGHT + 1) ? Image::MAX_HEIGHT + 1 : int(h_f);
	if (w > Image::MAX_WIDTH || h > Image::MAX_HEIGHT) {
		release();
		handle = nullptr;
	}
	ERR_FAIL_COND_V(w > Image::MAX_WIDTH, ERR_PARAMETER_RANGE_ERROR);
	ERR_FAIL_COND_V(h > Image::MAX_HEIGHT, ERR_PARAMETER_RANGE_ERROR);
	// Text without a drawing, or a drawing that gives itself no size (such
	// as one whose outer element only holds another with the size), fails.
	// Handed on, the image's create would refuse the size and leave the
	// target as it was, and its halving would then shrink what the target
	// already held (an image a script loads into), with OK for an answer.
	if (w == 0 || h == 0) {
		release();
		ERR_FAIL_V_MSG(ERR_INVALID_DATA, "SVG has no size to draw at (" + itos(w) + " x " + itos(h) + " pixels).");
	}

	PoolVector<uint8_t> dst_image;
	if (handle) {
		cairo_surface_t *surface = lib->surface_create(CAIRO_FORMAT_ARGB32, w, h);
		if (lib->surface_status(surface) != CAIRO_STATUS_SUCCESS) {
			lib->surface_destroy(surface);
			release();
			ERR_FAIL_V(ERR_OUT_OF_MEMORY);
		}
		cairo_t *cr = lib->create(surface);
		const RsvgRectangle viewport = { 0, 0, width * double(p_scale) * 2.0, height * double(p_scale) * 2.0 };
		GError *error = nullptr;
		lib->render_document(handle, cr, &viewport, &error);
		if (error) {
			lib->error_free(error);
		}
		lib->destroy(cr);
		lib->surface_flush(surface);
		if (dst_image.resize(w * h * 4) == OK) {
			PoolVector<uint8_t>::Write dw = dst_image.write();
			_unpremultiply(lib->surface_get_data(surface), lib->surface_get_stride(surface), w, h, dw.ptr());
		}
		lib->surface_destroy(surface);
	}
	release();

	p_image->create(w, h, false, Image::FORMAT_RGBA8, dst_image);
	p_image->shrink_x2();
	return OK;
}

Error ImageLoaderSVG::load_image(Ref<Image> p_image, FileAccess *f, bool p_force_linear, float p_scale) {
	const uint64_t len = f->get_len();
	const uint64_t pos = f->get_position();
	const uint64_t size = len > pos ? len - pos : 0;
	// An int-sized array cannot hold 2 GiB or more: its size would wrap (a
	// length taken in 32 bits would read a file of 4 GiB cut short).
	ERR_FAIL_COND_V(size > uint64_t(INT32_MAX), ERR_FILE_CORRUPT);
	PoolVector<uint8_t> src_image;
	if (size) {
		Error err = src_image.resize(int(size));
		if (err != OK) {
			return err;
		}
		PoolVector<uint8_t>::Write w = src_image.write();
		const uint64_t got = f->get_buffer(w.ptr(), int(size));
		if (got < size) {
			memset(w.ptr() + got, 0, size_t(size - got));
		}
	}
	return _create_image(p_image, &src_image, p_scale);
}

void ImageLoaderSVG::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("svg");
	p_extensions->push_back("svgz");
}
