#ifndef QV_CUBE_MAP_H
#define QV_CUBE_MAP_H

// CubeMap: six images, the sides of a cube, held as one cube-map texture of
// the rendering server (layers 0..5 in Side order). Not a Texture: it is not
// drawn into canvas items; materials take its RID. The first side set fixes
// the allocation (its size and format, the flags current then); later sides
// are uploaded as they are. Pixels live only in the server.

#include "core/classes/image.h"
#include "core/object/resource.h"

class CubeMap : public Resource {
	QVCLASS(CubeMap, Resource);

public:
	enum Side {
		SIDE_LEFT,
		SIDE_RIGHT,
		SIDE_BOTTOM,
		SIDE_TOP,
		SIDE_FRONT,
		SIDE_BACK
	};
	enum Storage {
		STORAGE_RAW,
		STORAGE_COMPRESS_LOSSY,
		STORAGE_COMPRESS_LOSSLESS
	};
	enum Flags {
		FLAG_MIPMAPS = 1,
		FLAG_REPEAT = 2,
		FLAG_FILTER = 4,
		FLAGS_DEFAULT = 7
	};

private:
	bool valid[6] = {}; // whether each side was set; never cleared
	RID cubemap; // made by the constructor, freed by the destructor
	Image::Format format = Image::FORMAT_BPTC_RGBA; // of the first side set
	uint32_t flags = FLAGS_DEFAULT;
	int w = 0; // of the first side set
	int h = 0;
	int storage = STORAGE_RAW; // a saved setting only; any value
	float lossy_storage_quality = 0.7f; // a saved setting only

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	static void _bind_methods();

public:
	int get_width() const { return w; }
	int get_height() const { return h; }
	void set_flags(uint32_t p_flags);
	uint32_t get_flags() const { return flags; }
	// Sides are ints: a value outside Side is refused, not converted.
	void set_side(int p_side, const Ref<Image> &p_image);
	Ref<Image> get_side(int p_side) const;
	void set_storage(int p_storage) { storage = p_storage; }
	int get_storage() const { return storage; }
	void set_lossy_storage_quality(float p_quality) { lossy_storage_quality = p_quality; }
	float get_lossy_storage_quality() const { return lossy_storage_quality; }

	RID get_rid() const override { return cubemap; }
	void set_path(const String &p_path, bool p_take_over = false) override;
	QV_RESOURCE_BASE_EXTENSION("cubemap")

	CubeMap();
	~CubeMap() override;
};

#endif // QV_CUBE_MAP_H
