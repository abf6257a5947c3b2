// The lightmap bake of a BakedLightmap: meshes and lights below a start
// node go into a voxel light baker, each mesh's lightmap is saved as an
// image texture beside the scene, and the capture octree and the users are
// installed as new data on the node.

#include "scene/3d/baked_lightmap.h"

#include "core/io/dir_access.h"
#include "core/io/resource_saver.h"
#include "core/math/math_funcs.h"
#include "core/os/os.h"
#include "core/templates/set.h"
#include "scene/3d/light.h"
#include "scene/3d/mesh_instance.h"
#include "scene/3d/multimesh_instance.h"
#include "scene/3d/voxel_light_baker.h"
#include "scene/resources/texture_image.h"

#include <cmath>
#include <cstring>

namespace {

// The most cells along the box's longest side whose count converts to an
// int and rounds up to a power of two without overflow. A grid of 2^30
// cells (one level past the baker's last) is refused by the baker itself.
const float LIGHTMAP_BAKE_MAX_CELLS = float(1 << 30);

} // namespace

uint16_t BakedLightmap::encode_half(float p_value) {
	uint32_t bits;
	memcpy(&bits, &p_value, 4);
	const uint32_t s = bits >> 31;
	const uint32_t e = (bits >> 23) & 0xFF;
	const uint32_t m = bits & 0x7FFFFF;
	if (e == 255 && m != 0) {
		return uint16_t((s << 15) | 0x7C00 | 0x3FF);
	}
	if (e >= 143) {
		return uint16_t((s << 15) | 0x7C00);
	}
	if (e <= 112) {
		return 0;
	}
	return uint16_t((s << 15) | ((e - 112) << 10) | (m >> 13));
}

uint8_t BakedLightmap::encode_srgb_byte(float p_value) {
	double v;
	if (double(p_value) < 0.0031308) {
		v = 12.92 * double(p_value);
	} else {
		v = 1.055 * double(Math::pow(p_value, 1.0f / 2.4f)) - 0.055;
	}
	const double w = v * 255.0;
	if (!(w > 0)) {
		return 0;
	}
	// Full white is 255: in double the curve gives 1.0 a hair under 1
	// (254.99…), which truncation would take to 254.
	return (w > 255 || p_value >= 1.0f) ? 255 : uint8_t(w);
}

String BakedLightmap::_save_directory(BakeError &r_error) const {
	QV_REPORTS_AS("bake"); // the bake's choice of folder
	r_error = BAKE_ERROR_NO_SAVE_PATH;
	String dir;
	if (image_path.begins_with("res://")) {
		dir = image_path;
	} else {
		if (get_filename() != "") {
			dir = get_filename().get_base_dir();
		} else if (get_owner() && get_owner()->get_filename() != "") {
			dir = get_owner()->get_filename().get_base_dir();
		}
		if (dir == "") {
			return String();
		}
		if (image_path != "") {
			dir = dir.plus_file(image_path);
		}
	}
	DirAccess *da = DirAccess::open(dir);
	if (!da) {
		ERR_PRINT("Invalid Save Path '" + dir + "'.");
		return String();
	}
	memdelete(da);
	r_error = BAKE_ERROR_OK;
	// The folder is checked as named, but the lightmaps get its simplified
	// form. The loader works ".." out of every project path before it looks
	// in the cache, so a scene naming "user://levels/../lm/Rock.tex" would
	// load a copy of its own under "user://lm/Rock.tex", and a later bake,
	// which refreshes only the texture cached under the path it saves to,
	// would never reach it: while that copy is in use, every scene opened,
	// even after the bake, shows the old lightmap though the file holds the
	// new one.
	return dir.simplify_path();
}

void BakedLightmap::_find_meshes_and_lights(Node *p_at_node, List<PlotMesh> &r_meshes, List<PlotLight> &r_lights) {
	const Transform to_local = get_global_transform().affine_inverse();
	MeshInstance *mi = Object::cast_to<MeshInstance>(p_at_node);
	if (mi) {
		const Ref<Mesh> mesh = mi->get_mesh();
		bool all_uv2 = mesh.is_valid();
		for (int i = 0; all_uv2 && i < mesh->get_surface_count(); i++) {
			all_uv2 = (mesh->surface_get_format(i) & Mesh::ARRAY_FORMAT_TEX_UV2) != 0;
		}
		if (mi->get_flag(GeometryInstance::FLAG_USE_BAKED_LIGHT) && mi->is_visible_in_tree() && all_uv2) {
			const Transform xf = to_local * mi->get_global_transform();
			if (_box().intersects(xf.xform(mesh->get_aabb()))) {
				PlotMesh pm;
				pm.local_transform = xf;
				pm.mesh = mesh;
				pm.path = get_path_to(mi);
				pm.instance_index = -1;
				for (int i = 0; i < mesh->get_surface_count(); i++) {
					pm.surface_materials.push_back(mi->get_surface_material(i));
				}
				pm.material_override = mi->get_material_override();
				r_meshes.push_back(pm);
			}
		}
	} else if (Spatial *s = Object::cast_to<Spatial>(p_at_node)) {
		const Array meshes = s->has_method("get_bake_meshes") ? Array(s->call("get_bake_meshes")) : Array();
		// Pairs of mesh and transform; an odd array is no list of pairs.
		if (meshes.size() && meshes.size() % 2 == 0) {
			const Transform xf = to_local * s->get_global_transform();
			for (int k = 0; k < meshes.size() / 2; k++) {
				PlotMesh pm;
				pm.local_transform = xf * Transform(meshes[k * 2 + 1]);
				pm.mesh = meshes[k * 2];
				pm.instance_index = k;
				if (pm.mesh.is_valid()) {
					pm.path = get_path_to(s);
					r_meshes.push_back(pm);
				}
			}
		}
	}

	Light *light = Object::cast_to<Light>(p_at_node);
	if (light && light->get_bake_mode() != Light::BAKE_DISABLED) {
		PlotLight pl;
		pl.light = light;
		pl.local_transform = to_local * light->get_global_transform();
		r_lights.push_back(pl);
	}

	for (int i = 0; i < p_at_node->get_child_count(); i++) {
		Node *child = p_at_node->get_child(i);
		// Nodes a script added for itself (no owner) are not part of the level.
		if (child->get_owner()) {
			_find_meshes_and_lights(child, r_meshes, r_lights);
		}
	}
}

bool BakedLightmap::_bake_grid(AABB &r_bounds, int &r_bake_subdiv, int &r_capture_subdiv) const {
	// The longest side holds a power of two of cells, rounded up.
	r_bounds = _box();
	int longest = 0;
	if (r_bounds.size.z > MAX(r_bounds.size.x, r_bounds.size.y)) {
		longest = 2;
	} else if (r_bounds.size.y > r_bounds.size.x) {
		longest = 1;
	}
	const float cells_float = r_bounds.size[longest] / bake_cell_size;
	ERR_FAIL_COND_V_MSG(!(cells_float <= LIGHTMAP_BAKE_MAX_CELLS), false, "The bake cell size " + String::num(bake_cell_size) + " gives no countable number of cells along the longest side of the box.");
	const int n = int(MAX(cells_float, 0.0f));
	int m = n - 1;
	m |= m >> 1;
	m |= m >> 2;
	m |= m >> 4;
	m |= m >> 8;
	m |= m >> 16;
	// A cell larger than the box still gets one cell. With none (p = 0, the
	// plain rounding of n = 0) the box would have no size along its longest
	// side: the baker's fitting would halve that side forever, so it refuses
	// such a box, and every bake of a box smaller than one cell would fail.
	const int p = MAX(m + 1, 1);
	r_bounds.size[longest] = p * bake_cell_size;
	r_bake_subdiv = 1;
	for (int bit = 30; bit >= 0; bit--) {
		if (p & (1 << bit)) {
			r_bake_subdiv = bit + 2;
			break;
		}
	}
	r_capture_subdiv = r_bake_subdiv;
	float c = bake_cell_size;
	while (c < capture_cell_size && r_capture_subdiv > 2) {
		r_capture_subdiv--;
		c *= 2;
	}
	return true;
}

void BakedLightmap::_plot_light(VoxelLightBaker &p_baker, const PlotLight &p_light) {
	const Light *l = p_light.light;
	const bool direct = l->get_bake_mode() == Light::BAKE_ALL;
	const Vector3 z_axis = p_light.local_transform.basis.get_axis(2);
	const Vector3 position = p_light.local_transform.origin;
	switch (l->get_light_type()) {
		case RedoruRezize::LIGHT_DIRECTIONAL:
			p_baker.plot_light_directional(-z_axis, l->get_color(), l->get_param(Light::PARAM_ENERGY), l->get_param(Light::PARAM_INDIRECT_ENERGY), direct);
			break;
		case RedoruRezize::LIGHT_OMNI:
			p_baker.plot_omni_light(position, l->get_color(), l->get_param(Light::PARAM_ENERGY), l->get_param(Light::PARAM_INDIRECT_ENERGY), l->get_param(Light::PARAM_RANGE), l->get_param(Light::PARAM_ATTENUATION), direct);
			break;
		case RedoruRezize::LIGHT_SPOT:
			p_baker.plot_spot_light(position, z_axis, l->get_color(), l->get_param(Light::PARAM_ENERGY), l->get_param(Light::PARAM_INDIRECT_ENERGY), l->get_param(Light::PARAM_RANGE), l->get_param(Light::PARAM_ATTENUATION), l->get_param(Light::PARAM_SPOT_ANGLE), l->get_param(Light::PARAM_SPOT_ATTENUATION), direct);
			break;
		default:
			break;
	}
}

// The lightmap as an image texture saved at p_file (".tex", the extension
// image textures save under); a texture already loaded from there is
// updated in place. Answers the save's result.
Error BakedLightmap::_save_lightmap(const VoxelLightBaker::LightMapData &p_lightmap, const String &p_file, Ref<ImageTexture> &r_texture) const {
	const VoxelLightBaker::LightMapData &lm = p_lightmap;
	PoolVector<uint8_t> bytes;
	PoolVector<float>::Read lr = lm.light.read();
	Ref<Image> image;
	image.instance();
	uint32_t flags = Texture::FLAGS_DEFAULT;
	if (hdr) {
		bytes.resize(lm.light.size() * 2);
		PoolVector<uint8_t>::Write w = bytes.write();
		for (int i = 0; i < lm.light.size(); i++) {
			const uint16_t h = encode_half(lr[i]);
			memcpy(w.ptr() + i * 2, &h, 2);
		}
		w = PoolVector<uint8_t>::Write();
		image->create(lm.width, lm.height, false, Image::FORMAT_RGBH, bytes);
	} else {
		bytes.resize(lm.light.size());
		PoolVector<uint8_t>::Write w = bytes.write();
		for (int i = 0; i < lm.light.size(); i++) {
			w[i] = encode_srgb_byte(lr[i]);
		}
		w = PoolVector<uint8_t>::Write();
		image->create(lm.width, lm.height, false, Image::FORMAT_RGB8, bytes);
		flags |= Texture::FLAG_CONVERT_TO_LINEAR;
	}

	Ref<ImageTexture> tex;
	bool set_path = true;
	if (ResourceCache::has(p_file)) {
		tex = ResourceCache::get_ref(p_file);
		set_path = false;
	}
	if (tex.is_null()) {
		tex.instance();
	}
	tex->create_from_image(image, flags);
	const Error err = ResourceSaver::save(p_file, tex, ResourceSaver::FLAG_CHANGE_PATH);
	if (set_path) {
		tex->set_path(p_file);
	}
	r_texture = tex;
	return err;
}

BakedLightmap::BakeError BakedLightmap::bake(Node *p_from_node, bool p_create_visual_debug) {
	BakeError dir_error;
	const String save_dir = _save_directory(dir_error);
	if (dir_error != BAKE_ERROR_OK) {
		return dir_error;
	}

	Ref<BakedLightmapData> result;
	result.instance();

	AABB bounds;
	int bake_subdiv = 1;
	int capture_subdiv = 1;
	if (!_bake_grid(bounds, bake_subdiv, capture_subdiv)) {
		return BAKE_ERROR_NO_MESHES; // reported there
	}

	// A grid the baker cannot hold (more levels than it has, or a box of no
	// size) is refused there with its report. No result names that case, and
	// OK would pass the failed bake off as a success.
	VoxelLightBaker baker;
	if (baker.begin_bake(bake_subdiv, bounds) != OK) {
		return BAKE_ERROR_NO_MESHES;
	}

	List<PlotMesh> mesh_list;
	List<PlotLight> light_list;
	Node *from = p_from_node ? p_from_node : get_parent();
	// Without a start node or a parent there is nothing to search.
	if (from) {
		_find_meshes_and_lights(from, mesh_list, light_list);
	}
	for (List<PlotMesh>::Element *E = mesh_list.front(); E; E = E->next()) {
		PlotMesh &pm = E->get();
		baker.plot_mesh(pm.local_transform, pm.mesh, pm.surface_materials, pm.material_override);
	}

	baker.prepare_light_bake(bake_quality, bake_mode, propagation, energy);
	for (List<PlotLight>::Element *E = light_list.front(); E; E = E->next()) {
		_plot_light(baker, E->get());
	}
	baker.finish_plot();

	Set<String> used_names;
	for (List<PlotMesh>::Element *E = mesh_list.front(); E; E = E->next()) {
		PlotMesh &pm = E->get();
		String base = pm.mesh->get_name();
		if (base == "" || base.find(":") != -1 || base.find("/") != -1) {
			base = "LightMap";
		}
		String name = base;
		for (int k = 2; used_names.has(name); k++) {
			name = base + itos(k);
		}
		used_names.insert(name);

		VoxelLightBaker::LightMapData lm;
		if (baker.make_lightmap(pm.local_transform, pm.mesh, bake_default_texels_per_unit, lm) != OK) {
			continue;
		}
		Ref<ImageTexture> tex;
		const Error err = _save_lightmap(lm, save_dir.plus_file(name) + ".tex", tex);
		ERR_FAIL_COND_V(err != OK, BAKE_ERROR_CANT_CREATE_IMAGE);
		result->add_user(pm.path, tex, pm.instance_index);
	}

	result->set_cell_subdiv(capture_subdiv);
	result->set_bounds(_box());
	result->set_octree(baker.build_capture_octree(capture_subdiv));
	const real_t side = MAX(bounds.size.x, MAX(bounds.size.y, bounds.size.z));
	const real_t cells = real_t(1 << (capture_subdiv - 1));
	const Transform to_box(Basis().scaled(Vector3(side, side, side)), -extents);
	const Transform to_cells(Basis().scaled(Vector3(cells, cells, cells)), Vector3());
	result->set_cell_space_transform(to_cells * to_box.affine_inverse());

	if (p_create_visual_debug) {
		MultiMeshInstance *mmi = memnew(MultiMeshInstance);
		mmi->set_multimesh(baker.create_debug_multimesh(VoxelLightBaker::DEBUG_LIGHT));
		add_child(mmi);
		mmi->set_owner(get_owner());
	}

	set_light_data(result);
	return BAKE_ERROR_OK;
}

bool BakedLightmap::_bake_time(void *p_state, float p_secs, float p_progress) {
	BakeStepState *state = static_cast<BakeStepState *>(p_state);
	const uint64_t now = OS::get_singleton()->get_ticks_usec();
	if (now <= state->last_step + 1000000) {
		return false;
	}
	const int minutes = int(p_secs / 60);
	const int seconds = int(std::fmod(p_secs, 60.0f));
	const int percent = int(p_progress * 100);
	const String text = state->text + " " + vformat(RTR("%d%%"), percent) + " " + vformat(RTR("(Time Left: %d:%02d s)"), minutes, seconds);
	state->last_step = now;
	return bake_step_function ? bake_step_function(state->pass + percent, text) : false;
}
