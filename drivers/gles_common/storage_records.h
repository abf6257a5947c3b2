#ifndef QV_STORAGE_RECORDS_H
#define QV_STORAGE_RECORDS_H

// StorageRecords<T_DRIVER>: the layers of drivers/gles_common/storage_*_records.h
// stacked in the one order every storage derives through (both GL drivers
// and the recording storage of the tests), so that a layer added here
// reaches them all and none of them spells the stack out again. The
// driver provides what each layer's header lists.

#include "drivers/gles_common/storage_material_records.h"
#include "drivers/gles_common/storage_mesh_records.h"
#include "drivers/gles_common/storage_multimesh_records.h"
#include "drivers/gles_common/storage_render_target_records.h"
#include "drivers/gles_common/storage_shader_records.h"
#include "drivers/gles_common/storage_skeleton_records.h"
#include "drivers/gles_common/storage_texture_records.h"

template <class T_DRIVER>
using StorageRecords = StorageShaderRecords<T_DRIVER, StorageSkeletonRecords<T_DRIVER, StorageMaterialRecords<T_DRIVER, StorageMultimeshRecords<T_DRIVER, StorageMeshRecords<T_DRIVER>>>>>;

// The stack of the storages that compile their shaders and keep their
// textures and render targets on a GL context: both GL drivers.
template <class T_DRIVER>
using StorageGLRecords = StorageGLRenderTargetRecords<T_DRIVER, StorageGLTextureRecords<T_DRIVER, StorageCompiledMaterialRecords<T_DRIVER, StorageRecords<T_DRIVER>>>>;

#endif // QV_STORAGE_RECORDS_H
