#ifndef QV_RENDER_LIST_GLES3_H
#define QV_RENDER_LIST_GLES3_H

// RenderListGLES3: the things one 3D pass draws (a surface or immediate
// object of a culled instance, with one material), each with a 64-bit key
// that packs everything the draw loop groups by, so sorting the opaque
// range costs one integer comparison per pair. The elements live in a
// RenderListPool (an opaque range from the front, an alpha range from the
// back).

#include "drivers/gles3/rasterizer_storage_gles3.h"
#include "drivers/gles_common/render_list_pool.h"

// What one element holds and how its sort key is packed.
struct RenderListGLES3Layout {
	// Fields of the sort key, from the top bit down.
	enum : uint64_t {
		RL_KEY_PRIORITY_POS = 56, // render priority + 128; 0 in depth and shadow passes
		RL_KEY_DEPTH_LAYER_POS = 52, // 0..15
		RL_KEY_UNSHADED = uint64_t(1) << 49,
		RL_KEY_NO_DIRECTIONAL = uint64_t(1) << 48,
		RL_KEY_LIGHTMAP_CAPTURE = uint64_t(1) << 47,
		RL_KEY_LIGHTMAP = uint64_t(1) << 46,
		RL_KEY_GI_PROBES = uint64_t(1) << 45,
		RL_KEY_VERTEX_LIT = uint64_t(1) << 44,
		RL_KEY_SHADING_POS = 44, // the six bits above read as one field: a change re-selects the lighting variant
		RL_KEY_MATERIAL_POS = 28, // per-pass material index, 16 bits
		RL_KEY_GEOMETRY_POS = 8, // per-pass geometry index, 20 bits
		RL_KEY_BASE_TYPE_POS = 5, // the instance's base type
		RL_KEY_ALPHA_PREPASS = 8,
		RL_KEY_NO_CULL = 4,
		RL_KEY_MIRRORED = 1, // drawn culling front faces
	};

	struct Element {
		RasterizerScene::InstanceBase *instance;
		RasterizerStorageGLES3::Geometry *geometry;
		RasterizerStorageGLES3::Material *material;
		RasterizerStorageGLES3::GeometryOwner *owner; // the multimesh or particles whose instance data is drawn; null otherwise
		uint64_t sort_key;
	};
};

class RenderListGLES3 : public RenderListGLES3Layout, public RenderListPool<RenderListGLES3Layout::Element> {
public:
	int max_lights = 0;
	int max_reflections = 0;

	// By key alone (unsigned, so the priority in the top bits leads);
	// elements of one key keep no order between them.
	struct SortByKey {
		QV_FORCE_INLINE bool operator()(const Element *A, const Element *B) const { return A->sort_key < B->sort_key; }
	};
	// Nearest first.
	struct SortByDepth {
		QV_FORCE_INLINE bool operator()(const Element *A, const Element *B) const { return A->instance->depth < B->instance->depth; }
	};
	// Priority first, then farthest first.
	struct SortByReverseDepthAndPriority {
		QV_FORCE_INLINE bool operator()(const Element *A, const Element *B) const {
			const uint32_t pa = uint32_t(A->sort_key >> RL_KEY_PRIORITY_POS);
			const uint32_t pb = uint32_t(B->sort_key >> RL_KEY_PRIORITY_POS);
			if (pa != pb) {
				return pa < pb;
			}
			return A->instance->depth > B->instance->depth;
		}
	};

	void sort_by_key(bool p_alpha) { _sort<SortByKey>(p_alpha); }
	void sort_by_depth(bool p_alpha) { _sort<SortByDepth>(p_alpha); }
	void sort_by_reverse_depth_and_priority(bool p_alpha) { _sort<SortByReverseDepthAndPriority>(p_alpha); }
};

#endif // QV_RENDER_LIST_GLES3_H
