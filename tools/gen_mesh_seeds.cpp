// Writes the seeds of the mesh resource fuzz target with the engine's own
// savers, in both resource formats, so that no binary seed is kept in the
// tree: an array mesh with blend shapes, named surfaces, plain and
// compressed formats; every primitive mesh off its
// defaults; a multimesh with colours and custom data; a mesh library; a skin;
// a navigation mesh of two joined squares.
//   gen_mesh_seeds OUTPUT_FOLDER
// makes OUTPUT_FOLDER/mesh_resource_fuzzer.

#include "core/io/resource_saver.h"
#include "fuzz/scene_fuzz_support.h"
#include "scene/resources/mesh_library.h"
#include "scene/resources/multi_mesh.h"
#include "scene/resources/navigation_mesh.h"
#include "scene/resources/primitive_meshes.h"
#include "scene/resources/skin.h"
#include "scene/resources/surface_tool.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>

namespace {

std::string folder;
// Set by save and turned into exit code 1 by main; one failed save does not stop the remaining
// seeds.
bool failed = false;

// The extension picks the format, so each resource is written once as text and once as binary.
void save(const char *p_name, const Ref<Resource> &p_res) {
	const char *exts[] = { ".tres", ".res" };
	for (const char *ext : exts) {
		const String path = String((folder + "/" + p_name + ext).c_str());
		if (ResourceSaver::save(path, p_res) != OK) {
			fprintf(stderr, "could not write %s%s\n", p_name, ext);
			failed = true;
		}
	}
}

// A small indexed grid of n x n quads with every attribute a tool gives.
Ref<ArrayMesh> grid_mesh(int n, uint32_t p_flags, const Ref<ArrayMesh> &p_into = Ref<ArrayMesh>()) {
	Ref<SurfaceTool> st;
	st.instance();
	st->begin(Mesh::PRIMITIVE_TRIANGLES);
	// Colour, bones and weights are set once and stay in force for every vertex added later; only
	// the UVs change from vertex to vertex. The four weights of 0.25 add up to 1.
	st->add_color(Color(1, 0.5, 0.25, 1));
	Vector<int> bones;
	Vector<float> weights;
	for (int k = 0; k < 4; k++) {
		bones.push_back(k);
		weights.push_back(0.25);
	}
	st->add_bones(bones);
	st->add_weights(weights);
	st->add_smooth_group(true);
	for (int y = 0; y < n; y++) {
		for (int x = 0; x < n; x++) {
			const Vector3 p[4] = { Vector3(x, 0, y), Vector3(x + 1, 0, y), Vector3(x + 1, 0, y + 1), Vector3(x, 0, y + 1) };
			// Splits the quad into two triangles along the diagonal from corner 0 to corner 2.
			// With n = 3 this adds 54 vertices.
			for (int k : { 0, 1, 2, 0, 2, 3 }) {
				st->add_uv(Vector2(p[k].x / n, p[k].z / n));
				st->add_uv2(Vector2(p[k].z, p[k].x));
				st->add_vertex(p[k]);
			}
		}
	}
	// Attributes depend only on the corner's position, so shared corners merge: the 54 vertices of
	// a 3 x 3 grid come down to 16. Tangents are worked out from normals and UVs, so they have to
	// come last.
	st->index();
	st->generate_normals();
	st->generate_tangents();
	// With a null p_into the tool makes a new mesh; otherwise it adds a surface to the one given.
	return st->commit(p_into, p_flags);
}

void write_seeds(const uint8_t *, size_t) {
	Ref<ArrayMesh> mesh = grid_mesh(3, Mesh::ARRAY_COMPRESS_DEFAULT);
	// The return value is not needed, since the surface is added to mesh itself. It becomes
	// surface 1, the index named next, and flags of 0 leave it uncompressed beside the compressed
	// surface 0.
	grid_mesh(2, 0, mesh);
	mesh->surface_set_name(1, "plain");
	// The second vector is a size, not a corner: the box runs from -1 to 8 on each axis, well
	// beyond the grid.
	mesh->set_custom_aabb(AABB(Vector3(-1, -1, -1), Vector3(9, 9, 9)));
	save("array_mesh", mesh);

	Ref<ArrayMesh> shaped;
	shaped.instance();
	// Both shapes are declared before the surface, which then has to bring one set of arrays for
	// each. The name is repeated to cover duplicates.
	shaped->add_blend_shape("open");
	shaped->add_blend_shape("open");
	Array base = grid_mesh(1, 0)->surface_get_arrays(0);
	// Arrays share their contents when assigned, so without the copy, clearing the indices for the
	// shape would also clear them in base.
	Array shape = base.duplicate();
	shape[Mesh::ARRAY_INDEX] = Variant();
	Array shapes;
	shapes.push_back(shape);
	shapes.push_back(shape);
	shaped->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, base, shapes);
	save("blend_shapes", shaped);

	Ref<CubeMesh> cube = memnew(CubeMesh);
	cube->set_subdivide_width(2);
	cube->set_flip_faces(true);
	Ref<PrismMesh> prism = memnew(PrismMesh);
	prism->set_left_to_right(0.2);
	prism->set_subdivide_height(1);
	Ref<PlaneMesh> plane = memnew(PlaneMesh);
	plane->set_subdivide_depth(3);
	Ref<QuadMesh> quad = memnew(QuadMesh);
	quad->set_size(Vector2(3, 1));
	Ref<SphereMesh> sphere = memnew(SphereMesh);
	sphere->set_radial_segments(8);
	sphere->set_rings(4);
	sphere->set_is_hemisphere(true);
	Ref<CylinderMesh> cylinder = memnew(CylinderMesh);
	// A top radius of zero turns the cylinder into a cone.
	cylinder->set_top_radius(0);
	cylinder->set_radial_segments(6);
	Ref<CapsuleMesh> capsule = memnew(CapsuleMesh);
	capsule->set_rings(2);
	capsule->set_radial_segments(5);
	save("cube", cube);
	save("prism", prism);
	save("plane", plane);
	save("quad", quad);
	save("sphere", sphere);
	save("cylinder", cylinder);
	save("capsule", capsule);
	save("point", Ref<PointMesh>(memnew(PointMesh)));

	Ref<MultiMesh> mm;
	mm.instance();
	// The formats must be set while the instance count is still zero, because they decide how much
	// is stored for each instance.
	mm->set_transform_format(MultiMesh::TRANSFORM_3D);
	mm->set_color_format(MultiMesh::COLOR_8BIT);
	mm->set_custom_data_format(MultiMesh::CUSTOM_DATA_FLOAT);
	mm->set_instance_count(3);
	mm->set_visible_instance_count(2);
	mm->set_mesh(quad);
	save("multimesh", mm);
	Ref<MultiMesh> flat;
	flat.instance();
	flat->set_instance_count(2);
	save("multimesh_2d", flat);

	Ref<MeshLibrary> lib;
	lib.instance();
	// Item ids are chosen by the caller and need not be consecutive or ascending. The library is
	// saved only after item 1 has also received its navigation mesh below.
	lib->create_item(4);
	lib->set_item_name(4, "floor");
	lib->set_item_mesh(4, plane);
	lib->create_item(1);
	lib->set_item_name(1, "wall");
	lib->set_item_mesh(1, mesh);

	Ref<NavigationMesh> walk;
	walk.instance();
	PoolVector<Vector3> corners;
	const Vector3 points[] = { Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 1), Vector3(1, 0, 0), Vector3(2, 0, 1), Vector3(2, 0, 0) };
	for (const Vector3 &p : points) {
		corners.push_back(p);
	}
	walk->set_vertices(corners);
	// Each row lists corners in order around a square, as indices into points. Both squares use 2
	// and 3, the edge at x = 1, and that sharing joins them.
	const int quads[2][4] = { { 0, 1, 2, 3 }, { 3, 2, 4, 5 } };
	for (const int *q : quads) {
		Vector<int> idx;
		for (int i = 0; i < 4; i++) {
			idx.push_back(q[i]);
		}
		walk->add_polygon(idx);
	}
	walk->set_parsed_geometry_type(NavigationMesh::PARSED_GEOMETRY_BOTH);
	save("navigation_mesh", walk);
	lib->set_item_navmesh(1, walk);
	lib->set_item_navmesh_transform(1, Transform(Basis(), Vector3(0, 0, 2)));
	save("mesh_library", lib);

	Ref<Skin> skin;
	skin.instance();
	skin->add_bind(2, Transform(Basis(), Vector3(0, 1, 0)));
	// Bind 1 has no bone index and is given a name instead. set_bind_name takes the position of
	// the bind, not the bone number, so the order of the two add_bind calls matters.
	skin->add_bind(-1, Transform());
	skin->set_bind_name(1, "hand");
	save("skin", skin);
}

} // namespace

int main(int argc, char **argv) {
	if (argc != 2) {
		fprintf(stderr, "usage: gen_mesh_seeds OUTPUT_FOLDER\n");
		return 2;
	}
	// mkdir makes one level at a time, so the outer folder comes first.
	mkdir(argv[1], 0755);
	folder = std::string(argv[1]) + "/mesh_resource_fuzzer";
	mkdir(folder.c_str(), 0755);
	scene_fuzz::initialize();
	scene_fuzz::with_scene(write_seeds, nullptr, 0);
	return failed ? 1 : 0;
}
