#include "modules/dds/texture_loader_dds.h"

#include "core/classes/image.h"
#include "core/io/file_access.h"
#include "core/object/class_db.h"
#include "modules/pvr/texture_loader_pvr.h"

#include <cstdio>

// Far past any chain (16384 a side has 15 levels), short of a loop that runs
// for a file's billions.
static const uint32_t MAX_DDS_LEVELS = 4096;

#define PF_FOURCC(s) ((uint32_t)(((s)[3] << 24U) | ((s)[2] << 16U) | ((s)[1] << 8U) | ((s)[0])))

enum {
	DDS_MAGIC = 0x20534444,
	DDSD_PITCH = 0x00000008,
	DDSD_LINEARSIZE = 0x00080000,
	DDSD_MIPMAPCOUNT = 0x00020000,
	DDPF_FOURCC = 0x00000004,
	DDPF_ALPHAPIXELS = 0x00000001,
	DDPF_INDEXED = 0x00000020,
	DDPF_RGB = 0x00000040,
};

enum DDSFormat {
	DDS_DXT1,
	DDS_DXT3,
	DDS_DXT5,
	DDS_ATI1,
	DDS_ATI2,
	DDS_A2XY,
	DDS_BGRA8,
	DDS_BGR8,
	DDS_RGBA8,
	DDS_RGB8,
	DDS_BGR5A1,
	DDS_BGR565,
	DDS_BGR10A2,
	DDS_LUMINANCE,
	DDS_LUMINANCE_ALPHA,
	DDS_MAX
};

struct DDSFormatInfo {
	const char *name;
	bool compressed;
	uint32_t divisor;
	uint32_t block_size;
	Image::Format format;
};

static const DDSFormatInfo dds_format_info[DDS_MAX] = {
	{ "DXT1/BC1", true, 4, 8, Image::FORMAT_DXT1 },
	{ "DXT3/BC2", true, 4, 16, Image::FORMAT_DXT3 },
	{ "DXT5/BC3", true, 4, 16, Image::FORMAT_DXT5 },
	{ "ATI1/BC4", true, 4, 8, Image::FORMAT_RGTC_R },
	{ "ATI2/3DC/BC5", true, 4, 16, Image::FORMAT_RGTC_RG },
	{ "A2XY/DXN/BC5", true, 4, 16, Image::FORMAT_RGTC_RG },
	{ "BGRA8", false, 1, 4, Image::FORMAT_RGBA8 },
	{ "BGR8", false, 1, 3, Image::FORMAT_RGB8 },
	{ "RGBA8", false, 1, 4, Image::FORMAT_RGBA8 },
	{ "RGB8", false, 1, 3, Image::FORMAT_RGB8 },
	{ "BGR5A1", false, 1, 2, Image::FORMAT_RGBA8 },
	{ "BGR565", false, 1, 2, Image::FORMAT_RGB8 },
	{ "BGR10A2", false, 1, 4, Image::FORMAT_RGBA8 },
	{ "GRAYSCALE", false, 1, 1, Image::FORMAT_L8 },
	{ "GRAYSCALE_ALPHA", false, 1, 2, Image::FORMAT_LA8 }
};

struct DDSPixelFormat {
	uint32_t flags, fourcc, bits, red, green, blue, alpha;
};

// The first test that holds chooses the layout; DDS_MAX when none does.
static DDSFormat _recognize(const DDSPixelFormat &p) {
	const bool fourcc = p.flags & DDPF_FOURCC;
	const bool rgb = p.flags & DDPF_RGB;
	const bool alpha = p.flags & DDPF_ALPHAPIXELS;
	static const char *fourccs[6] = { "DXT1", "DXT3", "DXT5", "ATI1", "ATI2", "A2XY" };
	for (int i = 0; i < 6 && fourcc; i++) {
		if (p.fourcc == PF_FOURCC(fourccs[i])) {
			return DDSFormat(DDS_DXT1 + i);
		}
	}
	struct MaskRow {
		bool alpha;
		uint32_t bits, red, green, blue, alpha_mask;
		bool check_alpha;
		DDSFormat format;
	};
	static const MaskRow rows[] = {
		{ true, 32, 0xff0000, 0xff00, 0xff, 0xff000000, true, DDS_BGRA8 },
		{ false, 24, 0xff0000, 0xff00, 0xff, 0, false, DDS_BGR8 },
		{ true, 32, 0xff, 0xff00, 0xff0000, 0xff000000, true, DDS_RGBA8 },
		{ false, 24, 0xff, 0xff00, 0xff0000, 0, false, DDS_RGB8 },
		{ true, 16, 0x7c00, 0x3e0, 0x1f, 0x8000, true, DDS_BGR5A1 },
		{ true, 32, 0x3ff00000, 0xffc00, 0x3ff, 0xc0000000, true, DDS_BGR10A2 },
		{ false, 16, 0xf800, 0x7e0, 0x1f, 0, false, DDS_BGR565 },
	};
	for (const MaskRow &r : rows) {
		if (rgb && alpha == r.alpha && p.bits == r.bits && p.red == r.red && p.green == r.green && p.blue == r.blue && (!r.check_alpha || p.alpha == r.alpha_mask)) {
			return r.format;
		}
	}
	if (!alpha && p.bits == 8 && p.red == 0xff && p.green == 0xff && p.blue == 0xff) {
		return DDS_LUMINANCE;
	}
	if (alpha && p.bits == 16 && p.red == 0xff && p.green == 0xff && p.blue == 0xff && p.alpha == 0xff00) {
		return DDS_LUMINANCE_ALPHA;
	}
	return DDS_MAX;
}

// Widens or reorders the plain layouts in place, last pixel first.
static void _convert(DDSFormat p_format, uint8_t *wb, uint32_t p_size) {
	switch (p_format) {
		case DDS_BGR5A1: {
			const uint32_t colcount = p_size / 2;
			for (int64_t i = int64_t(colcount) - 1; i >= 0; i--) {
				const uint32_t src_ofs = uint32_t(i) * 2;
				const uint32_t dst_ofs = uint32_t(i) * 4;
				const uint16_t v = uint16_t(wb[src_ofs] | (wb[src_ofs + 1] << 8));
				wb[dst_ofs + 0] = uint8_t(((v >> 10) & 0x1F) << 3);
				wb[dst_ofs + 1] = uint8_t(((v >> 5) & 0x1F) << 3);
				wb[dst_ofs + 2] = uint8_t((v & 0x1F) << 3);
				wb[dst_ofs + 3] = (v & 0x8000) ? 0xFF : 0;
			}
		} break;
		case DDS_BGR565: {
			const uint32_t colcount = p_size / 2;
			for (int64_t i = int64_t(colcount) - 1; i >= 0; i--) {
				const uint32_t src_ofs = uint32_t(i) * 2;
				const uint32_t dst_ofs = uint32_t(i) * 3;
				const uint16_t v = uint16_t(wb[src_ofs] | (wb[src_ofs + 1] << 8));
				wb[dst_ofs + 0] = uint8_t(((v >> 11) & 0x1F) << 3);
				wb[dst_ofs + 1] = uint8_t(((v >> 5) & 0x3F) << 2);
				wb[dst_ofs + 2] = uint8_t((v & 0x1F) << 3);
			}
		} break;
		case DDS_BGR10A2: {
			const uint32_t colcount = p_size / 4;
			for (int64_t i = int64_t(colcount) - 1; i >= 0; i--) {
				const uint32_t ofs = uint32_t(i) * 4;
				const uint32_t w32 = uint32_t(wb[ofs]) | (uint32_t(wb[ofs + 1]) << 8) | (uint32_t(wb[ofs + 2]) << 16) | (uint32_t(wb[ofs + 3]) << 24);
				uint8_t a = uint8_t((w32 & 0xc0000000) >> 24);
				wb[ofs + 0] = uint8_t((w32 >> 22) & 0xFF);
				wb[ofs + 1] = uint8_t((w32 >> 12) & 0xFF);
				wb[ofs + 2] = uint8_t((w32 >> 2) & 0xFF);
				wb[ofs + 3] = a == 0xc0 ? 255 : a;
			}
		} break;
		case DDS_BGRA8: {
			for (uint32_t i = 0; i + 3 < p_size; i += 4) {
				SWAP(wb[i], wb[i + 2]);
			}
		} break;
		case DDS_BGR8: {
			for (uint32_t i = 0; i + 2 < p_size; i += 3) {
				SWAP(wb[i], wb[i + 2]);
			}
		} break;
		default:
			break;
	}
}

RES ResourceFormatDDS::load(const String &p_path, const String &p_original_path, Error *r_error) {
	if (r_error) {
		*r_error = ERR_CANT_OPEN;
	}
	Error err;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ, &err);
	if (!f) {
		return RES();
	}
	FileAccessRef fref(f);
	if (r_error) {
		*r_error = ERR_FILE_CORRUPT;
	}
	ERR_FAIL_COND_V(err != OK, RES());

	const uint32_t magic = f->get_32();
	const uint32_t hsize = f->get_32();
	const uint32_t flags = f->get_32();
	const uint32_t height = f->get_32();
	const uint32_t width = f->get_32();
	const uint32_t pitch = f->get_32();
	/* uint32_t depth = */ f->get_32();
	const uint32_t mipmaps = f->get_32();
	for (int i = 0; i < 11; i++) {
		f->get_32();
	}
	if (magic != DDS_MAGIC || hsize != 124) {
		ERR_FAIL_V(RES());
	}

	/* uint32_t format_size = */ f->get_32();
	DDSPixelFormat pf;
	pf.flags = f->get_32();
	pf.fourcc = f->get_32();
	pf.bits = f->get_32();
	pf.red = f->get_32();
	pf.green = f->get_32();
	pf.blue = f->get_32();
	pf.alpha = f->get_32();
	for (int i = 0; i < 5; i++) {
		f->get_32(); // caps 1 to 4, reserved
	}
	while (f->get_position() < 128 && !f->eof_reached()) {
		f->get_8();
	}
	// A file that ends inside the header has no picture.
	ERR_FAIL_COND_V_MSG(f->get_position() < 128 || f->eof_reached(), RES(), "DDS header cut short.");

	const DDSFormat dds_format = _recognize(pf);
	// What no other row takes and is a palette file would be read as 16-bit
	// colours, a picture it does not hold: refused.
	ERR_FAIL_COND_V_MSG(dds_format == DDS_MAX && (pf.flags & DDPF_INDEXED) && pf.bits == 8, RES(), "Palette DDS files are not supported.");
	if (dds_format == DDS_MAX) {
		printf("unrecognized fourcc %x format_flags: %x - rgbbits %i - red_mask %x green mask %x blue mask %x alpha mask %x\n", pf.fourcc, pf.flags, pf.bits, pf.red, pf.green, pf.blue, pf.alpha);
		ERR_FAIL_V(RES());
	}

	// Sizes are counted in 64 bits and the arrays refuse what an int cannot
	// count, so the sides go to the image, which refuses its own way.
	const uint32_t mipmap_count = (flags & DDSD_MIPMAPCOUNT) ? mipmaps : 1;
	// A count of billions would keep the level loop below running that long;
	// a few past the full chain is a size the image refuses.
	ERR_FAIL_COND_V_MSG(mipmap_count > MAX_DDS_LEVELS, RES(), "DDS mipmap count out of range.");

	// Sides the image refuses go to it with no pixels, and it reports them:
	// read first, a file of a few bytes naming such sides had its whole
	// claimed size allocated (1.6 GB for 16711680 x 32 at 16 bits a pixel).
	const bool sides_fit = width >= 1 && height >= 1 && width <= uint32_t(Image::MAX_WIDTH) && height <= uint32_t(Image::MAX_HEIGHT);

	const DDSFormatInfo &info = dds_format_info[dds_format];
	uint32_t w = width;
	uint32_t h = height;
	PoolVector<uint8_t> src_data;
	if (info.compressed) {
		// A level's size: blocks across times the full height, divided once
		// (for sides that are not multiples of the divisor this is not blocks
		// across times blocks down; the pitch is held to this one). Counted
		// in 64 bits: wrapped at 32, a side of 2^31 would come to 0 and pass
		// a pitch of 0.
		const auto blocks_bytes = [&](uint32_t p_w, uint32_t p_h) {
			return uint64_t(MAX(info.divisor, p_w) / info.divisor) * MAX(info.divisor, p_h) / info.divisor * info.block_size;
		};
		uint64_t size = blocks_bytes(w, h);
		ERR_FAIL_COND_V(size != pitch, RES());
		ERR_FAIL_COND_V(!(flags & DDSD_LINEARSIZE), RES());
		for (uint32_t i = 1; i < mipmap_count; i++) {
			w = MAX(1u, w >> 1);
			h = MAX(1u, h >> 1);
			size += blocks_bytes(w, h);
		}
		// An int-sized array cannot count more: it would wrap instead.
		ERR_FAIL_COND_V(size > uint64_t(INT32_MAX), RES());
		if (sides_fit) {
			src_data.resize(int(size));
			PoolVector<uint8_t>::Write wb = src_data.write();
			memset(wb.ptr(), 0, size_t(size));
			f->get_buffer(wb.ptr(), size);
		}
	} else {
		uint64_t size = uint64_t(width) * height * info.block_size;
		for (uint32_t i = 1; i < mipmap_count; i++) {
			w = MAX(1u, w >> 1);
			h = MAX(1u, h >> 1);
			size += uint64_t(w) * h * info.block_size;
		}
		uint64_t alloc = size;
		if (dds_format == DDS_BGR565) {
			alloc = size * 3 / 2;
		} else if (dds_format == DDS_BGR5A1) {
			alloc = size * 2;
		}
		// An int-sized array cannot count more (out of reach within the
		// side limits): it would wrap instead.
		ERR_FAIL_COND_V(alloc > uint64_t(INT32_MAX), RES());
		if (sides_fit) {
			src_data.resize(int(alloc));
			PoolVector<uint8_t>::Write wb = src_data.write();
			memset(wb.ptr(), 0, size_t(alloc));
			f->get_buffer(wb.ptr(), size);
			_convert(dds_format, wb.ptr(), uint32_t(size));
		}
	}

	Ref<Image> img = memnew(Image(int(width), int(height), mipmap_count != 1, info.format, src_data));
	// A chain that does not fit the image would give an empty texture.
	ERR_FAIL_COND_V(img->empty(), RES());
	RES texture = make_image_texture(img, 7);
	if (texture.is_valid() && r_error) {
		*r_error = OK;
	}
	return texture;
}

void ResourceFormatDDS::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("dds");
}

bool ResourceFormatDDS::handles_type(const String &p_type) const {
	return ClassDB::is_parent_class(p_type, "Texture");
}

String ResourceFormatDDS::get_resource_type(const String &p_path) const {
	return p_path.get_extension().to_lower() == "dds" ? "ImageTexture" : "";
}
