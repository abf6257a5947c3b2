/*
 * Bakes the meshes around a probe into voxel data and attaches that data to the probe's instance
 * on the rendering server. A bake walks a node tree, collects the meshes whose boxes overlap the
 * probe's, plots them into a voxel grid and stores the result in a GIProbeData resource. The node
 * keeps its own copy of the lighting settings: the setters forward them to attached data, and a
 * bake writes them all again. A debug bake adds a visible multimesh instead and leaves the data
 * alone.
 */
#include "scene/3d/gi_probe.h"

#include "core/object/class_db.h"
#include "core/os/os.h"
#include "scene/3d/mesh_instance.h"
#include "scene/3d/multimesh_instance.h"
#include "scene/3d/voxel_light_baker.h"
#include "servers/redoru_rezize.h"

// Indexed by Subdiv, so the entries must keep the enum's order. Each is one more than the power of
// two in the constant's name: 64 is 2^6 and maps to 7, 512 is 2^9 and maps to 10.
const int GIProbe::subdiv_value[SUBDIV_MAX] = { 7, 8, 9, 10 };

GIProbe::GIProbe() {
	set_disable_scale(true);
}

GIProbe::~GIProbe() {
}

void GIProbe::set_probe_data(const Ref<GIProbeData> &p_data) {
	// Attached on the server only: the data is the probe's base there, and
	// the node's own base (get_base) stays empty, as for the other probes.
	RedoruRezize::get_singleton()->instance_set_base(get_instance(), p_data.is_valid() ? p_data->get_rid() : RID());
	// Replaced after the server has switched its base, so the old data isn't released while the
	// instance still refers to it. The node's energy, bias and other settings are not pushed into
	// the new data here; that takes a setter call or a bake.
	probe_data = p_data;
}

void GIProbe::set_subdiv(Subdiv p_subdiv) {
	// Compared as unsigned so negative values fail as well.
	if (unlikely(uint32_t(p_subdiv) >= uint32_t(SUBDIV_MAX))) {
		// A value of -1 turns into 4294967295 in the comparison and is refused like any number
		// past the end; the old setting stays.
		_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, p_subdiv, SUBDIV_MAX, "p_subdiv", "SUBDIV_MAX");
		return;
	}
	// bake uses this as an index into subdiv_value without checking it again.
	subdiv = p_subdiv;
}

// The lighting settings reach the data's server probe at once; the rest
// (extents, dynamic range) wait for the next bake.
void GIProbe::set_energy(float p_energy) {
	// Kept on the node even without data, so that a later bake can write it into the resource it
	// creates.
	energy = p_energy;
	if (probe_data.is_valid()) {
		probe_data->set_energy(energy);
	}
}

void GIProbe::set_bias(float p_bias) {
	bias = p_bias;
	if (probe_data.is_valid()) {
		probe_data->set_bias(bias);
	}
}

void GIProbe::set_normal_bias(float p_bias) {
	normal_bias = p_bias;
	if (probe_data.is_valid()) {
		probe_data->set_normal_bias(normal_bias);
	}
}

void GIProbe::set_propagation(float p_propagation) {
	propagation = p_propagation;
	if (probe_data.is_valid()) {
		probe_data->set_propagation(propagation);
	}
}

void GIProbe::set_interior(bool p_enable) {
	interior = p_enable;
	if (probe_data.is_valid()) {
		probe_data->set_interior(interior);
	}
}

void GIProbe::set_compress(bool p_enable) {
	compress = p_enable;
	if (probe_data.is_valid()) {
		probe_data->set_compress(compress);
	}
}

// Strict on every axis: a mesh box that only touches a face of the probe
// box stays out.
bool GIProbe::_overlaps_probe(const Transform &p_xform, const AABB &p_mesh_box) const {
	// The transform must lead into probe space. The box around a turned box is larger than the
	// mesh, so a mesh can pass although none of its triangles reach the probe; it then only costs
	// plotting time.
	return _probe_box().intersects(p_xform.xform(p_mesh_box));
}

// Collects, depth first, the meshes under a node that overlap the probe, with transforms relative
// to the probe. A node can contribute as a MeshInstance, through a get_meshes method, or both.
void GIProbe::_find_meshes(Node *p_at_node, List<PlotMesh> &p_plot_meshes) {
	const Transform to_probe = get_global_transform().affine_inverse();
	MeshInstance *mi = Object::cast_to<MeshInstance>(p_at_node);
	// Only visible instances marked for baked light take part; a hidden one adds nothing of its
	// own.
	if (mi && mi->get_flag(GeometryInstance::FLAG_USE_BAKED_LIGHT) && mi->is_visible_in_tree()) {
		const Ref<Mesh> mesh = mi->get_mesh();
		if (mesh.is_valid()) {
			const Transform xf = to_probe * mi->get_global_transform();
			if (_overlaps_probe(xf, mesh->get_aabb())) {
				PlotMesh pm;
				pm.local_transform = xf;
				pm.mesh = mesh;
				// One entry is pushed per surface, whatever it holds, so that position i in the
				// list stays surface i.
				for (int i = 0; i < mesh->get_surface_count(); i++) {
					pm.surface_materials.push_back(mi->get_surface_material(i));
				}
				pm.material_override = mi->get_material_override();
				p_plot_meshes.push_back(pm);
			}
		}
	}

	Spatial *s = Object::cast_to<Spatial>(p_at_node);
	// Any spatial node offering this method is accepted by name, without the baked light flag
	// being asked for.
	if (s && s->is_visible_in_tree() && s->has_method("get_meshes")) {
		const Array meshes = s->call("get_meshes");
		// Pairs of transform and mesh; a last entry without a partner is left out.
		for (int i = 0; i + 1 < meshes.size(); i += 2) {
			const Ref<Mesh> mesh = meshes[i + 1];
			if (mesh.is_null()) {
				continue;
			}
			const Transform mxf = meshes[i];
			// The listed transforms are relative to the node, so they pass through its global
			// transform before going into probe space.
			const Transform xf = to_probe * (s->get_global_transform() * mxf);
			if (_overlaps_probe(xf, mesh->get_aabb())) {
				PlotMesh pm;
				pm.local_transform = xf;
				pm.mesh = mesh;
				// These entries carry neither surface materials nor an override.
				p_plot_meshes.push_back(pm);
			}
		}
	}

	// Children are visited even when this node is hidden, unsuitable or outside the box, since
	// each is tested by itself.
	for (int i = 0; i < p_at_node->get_child_count(); i++) {
		_find_meshes(p_at_node->get_child(i), p_plot_meshes);
	}
}

// Voxelizes the meshes under p_from_node, or under the probe's parent if it is null. The baker's
// calls depend on their order: begin, plot each mesh, finish, and only then read the results.
void GIProbe::bake(Node *p_from_node, bool p_create_visual_debug) {
	VoxelLightBaker baker;
	const AABB bounds = _probe_box();
	// Refused bounds (a side of no size would make the grid fitting halve it
	// forever) leave the baker without cells: plotting them would crash.
	ERR_FAIL_COND(baker.begin_bake(subdiv_value[subdiv], bounds) != OK);

	List<PlotMesh> mesh_list;
	Node *from = p_from_node ? p_from_node : get_parent();
	// A probe with neither a start node nor a parent finds no meshes.
	if (from) {
		_find_meshes(from, mesh_list);
	}
	for (List<PlotMesh>::Element *E = mesh_list.front(); E; E = E->next()) {
		PlotMesh &pm = E->get();
		baker.plot_mesh(pm.local_transform, pm.mesh, pm.surface_materials, pm.material_override);
	}
	baker.finish_plot();
	const PoolVector<int> cells = baker.build_probe_data();

	if (p_create_visual_debug) {
		MultiMeshInstance *mmi = memnew(MultiMeshInstance);
		mmi->set_multimesh(baker.create_debug_multimesh(VoxelLightBaker::DEBUG_COLOR));
		// Added before the owner is set, because an owner has to be an ancestor of the node.
		// Sharing the probe's owner lets the debug node be saved with the scene; each debug bake
		// adds another child.
		add_child(mmi);
		mmi->set_owner(get_owner());
		return;
	}

	// Existing data is refilled in place, so others holding the same resource get the new bake
	// too; a resource is created only for a probe that has none.
	Ref<GIProbeData> data = probe_data;
	if (data.is_null()) {
		data.instance();
	}
	data->set_bounds(bounds);
	data->set_cell_size(baker.get_cell_size());
	data->set_dynamic_data(cells);
	data->set_dynamic_range(dynamic_range);
	data->set_energy(energy);
	data->set_bias(bias);
	data->set_normal_bias(normal_bias);
	data->set_propagation(propagation);
	data->set_interior(interior);
	data->set_compress(compress);
	data->set_to_cell_xform(baker.get_to_cell_xform());
	// Attached last, once the data is completely filled; for reused data this sets the same base
	// again.
	set_probe_data(data);
}

void GIProbe::_debug_bake() {
	// No start node is given, so the search begins at the probe's parent.
	bake(nullptr, true);
}

String GIProbe::get_configuration_warning() const {
	String warning = Node::get_configuration_warning();
	if (OS::get_singleton()->get_current_video_driver() == OS::VIDEO_DRIVER_GLES2 && !warning.empty()) {
		warning += "\n\n";
	}
	return warning;
}

void GIProbe::_bind_methods() {
	ClassDB::bind_method("set_probe_data", &GIProbe::set_probe_data);
	ClassDB::bind_method("get_probe_data", &GIProbe::get_probe_data);
	ClassDB::bind_method("set_subdiv", &GIProbe::set_subdiv);
	ClassDB::bind_method("get_subdiv", &GIProbe::get_subdiv);
	ClassDB::bind_method("set_extents", &GIProbe::set_extents);
	ClassDB::bind_method("get_extents", &GIProbe::get_extents);
	ClassDB::bind_method("set_dynamic_range", &GIProbe::set_dynamic_range);
	ClassDB::bind_method("get_dynamic_range", &GIProbe::get_dynamic_range);
	ClassDB::bind_method("set_energy", &GIProbe::set_energy);
	ClassDB::bind_method("get_energy", &GIProbe::get_energy);
	ClassDB::bind_method("set_bias", &GIProbe::set_bias);
	ClassDB::bind_method("get_bias", &GIProbe::get_bias);
	ClassDB::bind_method("set_normal_bias", &GIProbe::set_normal_bias);
	ClassDB::bind_method("get_normal_bias", &GIProbe::get_normal_bias);
	ClassDB::bind_method("set_propagation", &GIProbe::set_propagation);
	ClassDB::bind_method("get_propagation", &GIProbe::get_propagation);
	ClassDB::bind_method("set_interior", &GIProbe::set_interior);
	ClassDB::bind_method("is_interior", &GIProbe::is_interior);
	ClassDB::bind_method("set_compress", &GIProbe::set_compress);
	ClassDB::bind_method("is_compressed", &GIProbe::is_compressed);
	// The defaults belong to the last two arguments, so a script calling bake() gets no start node
	// and no debug view.
	ClassDB::bind_method("bake", &GIProbe::bake, Variant(), false);
	ClassDB::bind_method("debug_bake", &GIProbe::_debug_bake);
	ClassDB::set_method_flags("GIProbe", "debug_bake", METHOD_FLAGS_DEFAULT | METHOD_FLAG_EDITOR);

	// The labels follow the order of Subdiv; the stored number is the enum value, so 128 is saved
	// as 1.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "subdiv", PROPERTY_HINT_ENUM, "64,128,256,512"), "set_subdiv", "get_subdiv");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "extents"), "set_extents", "get_extents");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "dynamic_range", PROPERTY_HINT_RANGE, "1,16,1"), "set_dynamic_range", "get_dynamic_range");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "energy", PROPERTY_HINT_RANGE, "0,16,0.01,or_greater"), "set_energy", "get_energy");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "propagation", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_propagation", "get_propagation");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "bias", PROPERTY_HINT_RANGE, "0,4,0.001"), "set_bias", "get_bias");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "normal_bias", PROPERTY_HINT_RANGE, "0,4,0.001"), "set_normal_bias", "get_normal_bias");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "interior"), "set_interior", "is_interior");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "compress"), "set_compress", "is_compressed");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "data", PROPERTY_HINT_RESOURCE_TYPE, "GIProbeData", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_DUPLICATE_UNSHARED), "set_probe_data", "get_probe_data");

	BIND_CONSTANT(SUBDIV_64);
	BIND_CONSTANT(SUBDIV_128);
	BIND_CONSTANT(SUBDIV_256);
	BIND_CONSTANT(SUBDIV_512);
	BIND_CONSTANT(SUBDIV_MAX);
}
