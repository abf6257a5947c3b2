#ifndef QV_STORAGE_RENDER_TARGET_RECORDS_H
#define QV_STORAGE_RENDER_TARGET_RECORDS_H

// StorageGLRenderTargetRecords: the render target operations both GL
// drivers write alike over their own RenderTarget records, touching no GL
// (see storage_mesh_records.h for the T_DRIVER / T_BASE pattern). The
// driver provides:
//   render_target_owner;
//   RenderTarget  used_in_frame (set where its texture is drawn from),
//                 use_fxaa.
// Allocation, flags and multisampling stay with the driver: what its
// framebuffers hold differs.

#include "drivers/gles_common/rasterizer_storage_common.h"

template <class T_DRIVER, class T_BASE = RasterizerStorageCommon>
class StorageGLRenderTargetRecords : public T_BASE {
	T_DRIVER &d() { return static_cast<T_DRIVER &>(*this); }

public:
	bool render_target_was_used(RID p_render_target) override {
		const auto *rt = d().render_target_owner.get_or_null(p_render_target);
		ERR_FAIL_COND_V(!rt, false);
		return rt->used_in_frame;
	}
	void render_target_clear_used(RID p_render_target) override {
		auto *rt = d().render_target_owner.get_or_null(p_render_target);
		ERR_FAIL_COND(!rt);
		rt->used_in_frame = false;
	}
	void render_target_set_use_fxaa(RID p_render_target, bool p_fxaa) override {
		auto *rt = d().render_target_owner.get_or_null(p_render_target);
		ERR_FAIL_COND(!rt);
		rt->use_fxaa = p_fxaa;
	}
};

#endif // QV_STORAGE_RENDER_TARGET_RECORDS_H
