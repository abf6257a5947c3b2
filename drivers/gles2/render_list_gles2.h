#ifndef QV_RENDER_LIST_GLES2_H
#define QV_RENDER_LIST_GLES2_H

// RenderListGLES2: the draw elements of one 3D pass of the 2.1 driver in
// a RenderListPool (an opaque half from the front, an alpha half from the
// back), each half sorted on its own.

#include "drivers/gles2/rasterizer_storage_gles2.h"
#include "drivers/gles_common/render_list_pool.h"
#include "servers/visual/rasterizer.h"

// What one element holds and how its sort key is packed.
struct RenderListGLES2Layout {
	enum LightMode {
		LIGHTMODE_NORMAL,
		LIGHTMODE_UNSHADED,
		LIGHTMODE_LIGHTMAP,
		LIGHTMODE_LIGHTMAP_CAPTURE,
	};
	// Fields of sort_key, from the least significant bit.
	enum : uint64_t {
		SORT_KEY_GEOMETRY_INDEX_SHIFT = 0, // 14 bits
		SORT_KEY_INSTANCING_FLAG = uint64_t(1) << 14,
		SORT_KEY_MATERIAL_INDEX_SHIFT = 26, // 10 bits
		SORT_KEY_LIGHT_INDEX_SHIFT = 36, // 8 bits, 255: no light
		SORT_KEY_LIGHT_TYPE_2_SHIFT = 44, // directional or spot
		SORT_KEY_REFPROBE_1_INDEX_SHIFT = 45, // 8 bits, 255: none
		SORT_KEY_REFPROBE_0_INDEX_SHIFT = 53, // 8 bits, 255: none
		SORT_KEY_LIGHT_TYPE_1_SHIFT = 61, // omni or spot
		SORT_KEY_LIGHT_MODE_SHIFT = 62, // 2 bits, LightMode
		SORT_KEY_NO_LIGHT_OR_PROBE = (uint64_t(255) << SORT_KEY_LIGHT_INDEX_SHIFT) | (uint64_t(255) << SORT_KEY_REFPROBE_1_INDEX_SHIFT) | (uint64_t(255) << SORT_KEY_REFPROBE_0_INDEX_SHIFT),
	};

	struct Element {
		RasterizerScene::InstanceBase *instance = nullptr;
		RasterizerStorageGLES2::Geometry *geometry = nullptr; // a mesh surface or an immediate
		RasterizerStorageGLES2::Material *material = nullptr; // of this pass
		RasterizerStorageGLES2::GeometryOwner *owner = nullptr; // the multimesh drawing the surface, else null
		bool use_accum = false; // the draw loop's: the group's first element was drawn
		bool *use_accum_ptr = nullptr; // the use_accum of the group's first element
		bool front_facing = false; // drawn culling the front faces (mirrored)
		uint32_t depth_key = 0; // depth_layer (low 16 bits) and priority (high), both signed
		uint64_t sort_key = 0;

		int16_t depth_layer() const { return int16_t(depth_key & 0xFFFF); }
		int16_t priority() const { return int16_t(depth_key >> 16); }
		void set_depth_layer(int p_layer) { depth_key = (depth_key & 0xFFFF0000u) | (uint32_t(p_layer) & 0xFFFFu); }
		void set_priority(int p_priority) { depth_key = (depth_key & 0xFFFFu) | ((uint32_t(p_priority) & 0xFFFFu) << 16); }

		uint32_t key_field(int p_shift, int p_bits) const { return uint32_t((sort_key >> p_shift) & ((uint64_t(1) << p_bits) - 1)); }
		void set_key_field(int p_shift, int p_bits, uint64_t p_value) {
			const uint64_t mask = ((uint64_t(1) << p_bits) - 1) << p_shift;
			sort_key = (sort_key & ~mask) | ((p_value << p_shift) & mask);
		}
		// The key and depth key of an element just handed out.
		void reset_keys() {
			sort_key = SORT_KEY_NO_LIGHT_OR_PROBE;
			depth_key = 0;
		}
	};
};

class RenderListGLES2 : public RenderListGLES2Layout, public RenderListPool<RenderListGLES2Layout::Element> {
public:
	// Depth key first (priority, then depth layer, as unsigned patterns),
	// then the sort key.
	struct SortByKey {
		QV_FORCE_INLINE bool operator()(const Element *A, const Element *B) const {
			if (A->depth_key != B->depth_key) {
				return A->depth_key < B->depth_key;
			}
			return A->sort_key < B->sort_key;
		}
	};
	// Near to far.
	struct SortByDepth {
		QV_FORCE_INLINE bool operator()(const Element *A, const Element *B) const { return A->instance->depth < B->instance->depth; }
	};
	// Priority (signed), then far to near.
	struct SortByReverseDepthAndPriority {
		QV_FORCE_INLINE bool operator()(const Element *A, const Element *B) const {
			if (A->priority() != B->priority()) {
				return A->priority() < B->priority();
			}
			return A->instance->depth > B->instance->depth;
		}
	};

	void sort_by_key(bool p_alpha) { _sort<SortByKey>(p_alpha); }
	void sort_by_depth(bool p_alpha) { _sort<SortByDepth>(p_alpha); }
	void sort_by_reverse_depth_and_priority(bool p_alpha) { _sort<SortByReverseDepthAndPriority>(p_alpha); }
};

#endif // QV_RENDER_LIST_GLES2_H
