// MeshInstance on the CPU: when the process skins there, the decision
// taken once; the private copy of the mesh with its packed read and write
// data per surface; and the skinning of every vertex after each skeleton
// update.

#include "core/config/project_settings.h"
#include "core/object/class_db.h"
#include "scene/3d/mesh_instance.h"
#include "scene/resources/spatial_material.h"
#include "servers/redoru_rezize.h"

#include <atomic>
#include <cstring>
#include <mutex>

// -1 undecided, else 0 or 1.
static std::atomic<int> global_software_skinning{ -1 };
static std::mutex global_software_skinning_mutex;

bool MeshInstance::_is_software_skinning_enabled() const {
	int decided = global_software_skinning.load(std::memory_order_acquire);
	if (decided >= 0) {
		return decided;
	}
	std::lock_guard<std::mutex> lock(global_software_skinning_mutex);
	decided = global_software_skinning.load(std::memory_order_relaxed);
	if (decided < 0) {
		ProjectSettings *settings = ProjectSettings::get_singleton();
		bool enabled = false;
		if (settings && !settings->get("rendering/quality/skinning/force_software_skinning").is_zero()) {
			enabled = true;
		} else if (settings && !settings->get("rendering/quality/skinning/software_skinning_fallback").is_zero()) {
			enabled = RedoruRezize::get_singleton()->has_os_feature("skinning_fallback");
		}
		decided = enabled;
		global_software_skinning.store(decided, std::memory_order_release);
	}
	return decided;
}

void MeshInstance::_reset_software_skinning_decision() {
	std::lock_guard<std::mutex> lock(global_software_skinning_mutex);
	global_software_skinning.store(-1, std::memory_order_release);
}

void MeshInstance::set_software_skinning_transform_normals(bool p_enabled) {
	if (p_enabled == is_software_skinning_transform_normals_enabled()) {
		return;
	}
	if (p_enabled) {
		skinning_flags |= SKINNING_TRANSFORM_NORMALS;
	} else {
		skinning_flags &= ~SKINNING_TRANSFORM_NORMALS;
	}
	if (software_skinning) {
		_initialize_skinning(true);
	}
}

// ---- The record --------------------------------------------------------------------------

void MeshInstance::_clear_software_skinning() {
	if (!software_skinning) {
		return;
	}
	for (uint32_t i = 0; i < software_skinning->surface_data.size(); i++) {
		SoftwareSkinning::SurfaceData &d = software_skinning->surface_data[i];
		d.write_lock.release();
		d.write_buffer = PoolVector<uint8_t>();
		d.read_buffer = PoolVector<uint8_t>();
	}
	software_skinning->surface_data.clear();
	memdelete(software_skinning);
	software_skinning = nullptr;
}

bool MeshInstance::_software_set_up(bool p_force_reset, bool &r_stop) {
	QV_REPORTS_AS("_initialize_skinning"); // its software set-up
	r_stop = false;
	if (is_visible_in_tree()) {
		if (!skin_ref->get_skeleton_node()) {
			r_stop = true;
			ERR_PRINT("Condition \"!skin_ref->get_skeleton_node()\" is true.");
			return false;
		}
		Skeleton *skeleton = skin_ref->get_skeleton_node();
		if (!_skeleton_connected(skeleton)) {
			skeleton->connect("skeleton_updated", this, "_update_skinning");
		}
	}
	bool built = false;
	if (p_force_reset || !software_skinning) {
		_clear_software_skinning();
		_build_software_skinning();
		built = true;
	}
	RedoruRezize::get_singleton()->instance_attach_skeleton(get_instance(), RID());
	if (is_visible_in_tree() && (skinning_flags & SKINNING_BONES_READY)) {
		_update_skinning();
	}
	return built;
}

// Which of normals and tangents the surface's material needs skinned.
static void _skinning_needs(const Ref<Material> &p_material, bool &r_tangents, bool &r_correct_normals) {
	r_tangents = false;
	r_correct_normals = false;
	if (p_material.is_null()) {
		return;
	}
	if (SpatialMaterial *sm = Object::cast_to<SpatialMaterial>(p_material.ptr())) {
		r_tangents = sm->get_feature(SpatialMaterial::FEATURE_NORMAL_MAPPING);
		r_correct_normals = sm->get_flag(SpatialMaterial::FLAG_ENSURE_CORRECT_NORMALS);
	} else {
		RedoruRezize *rs = RedoruRezize::get_singleton();
		r_tangents = rs->material_uses_tangents(p_material->get_rid());
		r_correct_normals = rs->material_uses_ensure_correct_normals(p_material->get_rid());
	}
}

// A surface that cannot be skinned is left out of the copy; every other
// keeps the drawn index recorded for its source surface, so data,
// materials and vertex counts stay paired with the right surfaces.
void MeshInstance::_build_software_skinning() {
	QV_REPORTS_AS("_initialize_skinning"); // the record builder of its software set-up
	RedoruRezize *rs = RedoruRezize::get_singleton();
	software_skinning = memnew(SoftwareSkinning);
	if (mesh->get_blend_shape_count() > 0) {
		ERR_PRINT("Blend shapes are not supported for software skinning.");
	}
	Ref<ArrayMesh> software_mesh;
	software_mesh.instance();
	const RID mesh_rid = software_mesh->get_rid();
	const int surface_count = mesh->get_surface_count();
	software_skinning->drawn_surface.resize(surface_count);
	// Sized once and filled in place: the entries hold accesses to their buffers.
	software_skinning->surface_data.resize(surface_count);
	int drawn = 0;
	for (int surface_index = 0; surface_index < surface_count; surface_index++) {
		software_skinning->drawn_surface[surface_index] = -1;
		ERR_CONTINUE(Mesh::PRIMITIVE_TRIANGLES != mesh->surface_get_primitive_type(surface_index));
		// A slot left by a surface that failed part way is taken afresh.
		SoftwareSkinning::SurfaceData &data = software_skinning->surface_data[drawn];
		data = SoftwareSkinning::SurfaceData();
		data.source_surface = surface_index;
		uint32_t format = mesh->surface_get_format(surface_index);
		ERR_CONTINUE(0 == (format & Mesh::ARRAY_FORMAT_VERTEX));
		ERR_CONTINUE(0 == (format & Mesh::ARRAY_FORMAT_BONES));
		ERR_CONTINUE(0 == (format & Mesh::ARRAY_FORMAT_WEIGHTS));

		Array write_arrays = mesh->surface_get_arrays(surface_index);
		// A surface the server cannot read back (one stored without
		// vertices) comes as an empty list, reported there; indexing that
		// list below would read through a null pointer and crash.
		if (write_arrays.size() != Mesh::ARRAY_MAX) {
			continue;
		}
		Array read_arrays;
		read_arrays.resize(Mesh::ARRAY_MAX);
		read_arrays[Mesh::ARRAY_VERTEX] = write_arrays[Mesh::ARRAY_VERTEX];
		read_arrays[Mesh::ARRAY_BONES] = write_arrays[Mesh::ARRAY_BONES];
		read_arrays[Mesh::ARRAY_WEIGHTS] = write_arrays[Mesh::ARRAY_WEIGHTS];
		write_arrays[Mesh::ARRAY_BONES] = Variant();
		write_arrays[Mesh::ARRAY_WEIGHTS] = Variant();

		if (skinning_flags & SKINNING_TRANSFORM_NORMALS) {
			ERR_CONTINUE(0 == (format & Mesh::ARRAY_FORMAT_NORMAL));
			read_arrays[Mesh::ARRAY_NORMAL] = write_arrays[Mesh::ARRAY_NORMAL];
			_skinning_needs(get_active_material(surface_index), data.skin_tangents, data.correct_normals);
			if (data.skin_tangents) {
				ERR_CONTINUE(0 == (format & Mesh::ARRAY_FORMAT_TANGENT));
				format &= ~(Mesh::ARRAY_COMPRESS_VERTEX | Mesh::ARRAY_COMPRESS_NORMAL | Mesh::ARRAY_COMPRESS_TANGENT | Mesh::ARRAY_COMPRESS_WEIGHTS | Mesh::ARRAY_FLAG_USE_16_BIT_BONES);
				read_arrays[Mesh::ARRAY_TANGENT] = write_arrays[Mesh::ARRAY_TANGENT];
			} else {
				format &= ~(Mesh::ARRAY_COMPRESS_VERTEX | Mesh::ARRAY_COMPRESS_NORMAL | Mesh::ARRAY_COMPRESS_WEIGHTS | Mesh::ARRAY_FLAG_USE_16_BIT_BONES);
			}
		} else {
			format &= ~(Mesh::ARRAY_COMPRESS_VERTEX | Mesh::ARRAY_COMPRESS_WEIGHTS | Mesh::ARRAY_FLAG_USE_16_BIT_BONES);
		}
		format |= Mesh::ARRAY_FLAG_DYNAMIC_UPDATE;

		// The server packs the read data: added, copied and taken away again.
		// A refused add leaves no surface at `drawn`: going on, the skinning
		// would write a surface's vertices into empty buffers, past their end.
		software_mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, read_arrays, Array(), format);
		ERR_CONTINUE(software_mesh->get_surface_count() != drawn + 1);
		data.read_buffer.append_array(rs->mesh_surface_get_array(mesh_rid, drawn));
		data.read_format = software_mesh->surface_get_format(drawn);
		software_mesh->surface_remove(drawn);

		software_mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, write_arrays, Array(), format);
		ERR_CONTINUE(software_mesh->get_surface_count() != drawn + 1);
		software_mesh->surface_set_material(drawn, mesh->surface_get_material(surface_index));
		data.write_buffer = rs->mesh_surface_get_array(mesh_rid, drawn);
		data.write_lock = data.write_buffer.write();
		software_skinning->drawn_surface[surface_index] = drawn;
		drawn++;
	}
	software_skinning->surface_data.resize(drawn);
	software_skinning->skinned_mesh = software_mesh;
}

// ---- Skinning -----------------------------------------------------------------------------

namespace {

// A bone transform as twelve floats: the basis rows, then the origin.
struct SkinBone {
	float m[12];
};

inline void _skin_read3(const uint8_t *p_at, float *r_v) {
	memcpy(r_v, p_at, sizeof(float) * 3);
}

inline void _skin_write3(uint8_t *p_at, const float *p_v) {
	memcpy(p_at, p_v, sizeof(float) * 3);
}

} // namespace

// Bone indices past the server skeleton's bones count as bones that do
// not move (the identity); a blended basis without an inverse keeps the
// stored normal when correct normals are asked for.
void MeshInstance::_update_skinning() {
	ERR_FAIL_COND(!_is_software_skinning_enabled());
	ERR_FAIL_COND(!is_visible());
	ERR_FAIL_COND(!software_skinning);
	const Ref<Mesh> software_skinning_mesh = software_skinning->skinned_mesh;
	ERR_FAIL_COND(!software_skinning_mesh.is_valid());
	const RID mesh_rid = software_skinning_mesh->get_rid();
	ERR_FAIL_COND(!mesh_rid.is_valid());
	ERR_FAIL_COND(!mesh.is_valid());
	const RID source_mesh_rid = mesh->get_rid();
	ERR_FAIL_COND(!source_mesh_rid.is_valid());
	ERR_FAIL_COND(skin_ref.is_null());
	const RID skeleton = skin_ref->get_skeleton();
	ERR_FAIL_COND(!skeleton.is_valid());
	RedoruRezize *rs = RedoruRezize::get_singleton();
	const int num_bones = rs->skeleton_get_bone_count(skeleton);
	ERR_FAIL_COND(num_bones <= 0);

	// 256 entries at least, so that any 8-bit index reads a bone, and one
	// past the bones that a 16-bit index out of range is sent to.
	LocalVector<SkinBone> bones;
	bones.resize(MAX(num_bones + 1, 256));
	static const SkinBone identity = { { 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0 } };
	for (uint32_t j = 0; j < bones.size(); j++) {
		if (int(j) < num_bones) {
			const Transform t = rs->skeleton_bone_get_transform(skeleton, j);
			SkinBone &b = bones[j];
			for (int r = 0; r < 3; r++) {
				b.m[r * 3 + 0] = t.basis.elements[r].x;
				b.m[r * 3 + 1] = t.basis.elements[r].y;
				b.m[r * 3 + 2] = t.basis.elements[r].z;
			}
			b.m[9] = t.origin.x;
			b.m[10] = t.origin.y;
			b.m[11] = t.origin.z;
		} else {
			bones[j] = identity;
		}
	}
	const SkinBone *bone_data = bones.ptr();
	const bool transform_normals = skinning_flags & SKINNING_TRANSFORM_NORMALS;

	for (int surface_index = 0; surface_index < software_skinning_mesh->get_surface_count(); surface_index++) {
		ERR_CONTINUE((uint32_t)surface_index >= software_skinning->surface_data.size());
		SoftwareSkinning::SurfaceData &data = software_skinning->surface_data[surface_index];

		uint32_t write_offsets[Mesh::ARRAY_MAX];
		const uint32_t format_write = software_skinning_mesh->surface_get_format(surface_index);
		const int vertex_count_write = software_skinning_mesh->surface_get_array_len(surface_index);
		const int index_count_write = software_skinning_mesh->surface_get_array_index_len(surface_index);
		const uint32_t write_stride = rs->mesh_surface_make_offsets_from_format(format_write, vertex_count_write, index_count_write, write_offsets);

		const uint32_t format_read = data.read_format;
		ERR_CONTINUE(0 == (format_read & Mesh::ARRAY_FORMAT_BONES));
		ERR_CONTINUE(0 == (format_read & Mesh::ARRAY_FORMAT_WEIGHTS));
		const int vertex_count = mesh->surface_get_array_len(data.source_surface);
		const int index_count = mesh->surface_get_array_index_len(data.source_surface);
		ERR_CONTINUE(vertex_count != vertex_count_write);
		uint32_t read_offsets[Mesh::ARRAY_MAX];
		const uint32_t read_stride = rs->mesh_surface_make_offsets_from_format(format_read, vertex_count, index_count, read_offsets);
		// The buffers must hold every record the strides promise: when the
		// server's packing and the counts disagree, the loop below would
		// read and write past the buffers' ends.
		ERR_CONTINUE(uint64_t(read_stride) * vertex_count > uint64_t(data.read_buffer.size()));
		ERR_CONTINUE(uint64_t(write_stride) * vertex_count > uint64_t(data.write_buffer.size()));

		const bool bones_16 = format_read & Mesh::ARRAY_FLAG_USE_16_BIT_BONES;
		const bool normals = transform_normals && (format_read & Mesh::ARRAY_FORMAT_NORMAL) && (format_write & Mesh::ARRAY_FORMAT_NORMAL);
		const bool tangents = normals && data.skin_tangents && (format_read & Mesh::ARRAY_FORMAT_TANGENT) && (format_write & Mesh::ARRAY_FORMAT_TANGENT);
		const bool correct = data.correct_normals;

		PoolVector<uint8_t>::Read read = data.read_buffer.read();
		const uint8_t *src = read.ptr();
		uint8_t *dst = data.write_lock.ptr();
		for (int v = 0; v < vertex_count; v++) {
			const uint8_t *in = src + size_t(v) * read_stride;
			uint8_t *out = dst + size_t(v) * write_stride;
			uint32_t b[4];
			if (bones_16) {
				uint16_t b16[4];
				memcpy(b16, in + read_offsets[Mesh::ARRAY_BONES], sizeof(b16));
				for (int k = 0; k < 4; k++) {
					b[k] = b16[k] < uint32_t(num_bones) ? b16[k] : uint32_t(num_bones);
				}
			} else {
				const uint8_t *b8 = in + read_offsets[Mesh::ARRAY_BONES];
				b[0] = b8[0];
				b[1] = b8[1];
				b[2] = b8[2];
				b[3] = b8[3];
			}
			float w[4];
			memcpy(w, in + read_offsets[Mesh::ARRAY_WEIGHTS], sizeof(w));

			float t[12];
			{
				const SkinBone &b0 = bone_data[b[0]];
				const SkinBone &b1 = bone_data[b[1]];
				const SkinBone &b2 = bone_data[b[2]];
				const SkinBone &b3 = bone_data[b[3]];
				for (int k = 0; k < 12; k++) {
					t[k] = b0.m[k] * w[0] + b1.m[k] * w[1] + b2.m[k] * w[2] + b3.m[k] * w[3];
				}
			}

			float p[3];
			_skin_read3(in + read_offsets[Mesh::ARRAY_VERTEX], p);
			const float q[3] = {
				t[0] * p[0] + t[1] * p[1] + t[2] * p[2] + t[9],
				t[3] * p[0] + t[4] * p[1] + t[5] * p[2] + t[10],
				t[6] * p[0] + t[7] * p[1] + t[8] * p[2] + t[11],
			};
			_skin_write3(out + write_offsets[Mesh::ARRAY_VERTEX], q);

			if (!normals) {
				continue;
			}
			Basis m(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8]);
			bool keep_normal = false;
			if (correct) {
				if (m.determinant() == 0) {
					keep_normal = true;
				} else {
					m.invert();
					m.transpose();
				}
			}
			float n[3];
			_skin_read3(in + read_offsets[Mesh::ARRAY_NORMAL], n);
			if (!keep_normal) {
				const Vector3 rn = m.xform(Vector3(n[0], n[1], n[2]));
				n[0] = rn.x;
				n[1] = rn.y;
				n[2] = rn.z;
			}
			_skin_write3(out + write_offsets[Mesh::ARRAY_NORMAL], n);
			if (tangents && !keep_normal) {
				float tg[3];
				_skin_read3(in + read_offsets[Mesh::ARRAY_TANGENT], tg);
				const Vector3 rt = m.xform(Vector3(tg[0], tg[1], tg[2]));
				tg[0] = rt.x;
				tg[1] = rt.y;
				tg[2] = rt.z;
				_skin_write3(out + write_offsets[Mesh::ARRAY_TANGENT], tg); // the sign stays
			}
		}
		rs->mesh_surface_update_region(mesh_rid, surface_index, 0, data.write_buffer);
	}
	skinning_flags |= SKINNING_BONES_READY;
}
