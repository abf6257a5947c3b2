// The mesh and multimesh scenes the 2.1 driver's canvas test draws
// (tests/drivers/canvas_mesh_scenes.h), on the 3.3 canvas: both drivers
// are held to the same pixels.

#include "tests/drivers/canvas_mesh_scenes.h"
#include "tests/drivers/gles3/gl_test_context.h"

#include "servers/visual/shader_types.h"

namespace QV_TEST_UNIT {

namespace mesh_scenes = canvas_mesh_scenes;

class GLCanvasMeshSceneTest : public GLDriverTest {
protected:
	// Draws the scene on an opaque black target, compares its probes and then frees the scene
	// along with the target. A scene can therefore be passed only once, and anything a test wants
	// to ask about its meshes must be asked before this call.
	void expect_scene(mesh_scenes::Scene &p_scene, const std::string &p_name) {
		const RID rt = begin_target(p_scene.width, p_scene.height, Color(0, 0, 0, 1));
		draw_items(p_scene.items);
		const std::vector<Pixel> px = read_target(rt, p_scene.width, p_scene.height);
		// Pixels are stored row by row: in a target 32 wide, a probe at (3, 2) would be element 2
		// * 32 + 3 = 67.
		for (const mesh_scenes::Probe &p : p_scene.probes) {
			EXPECT_TRUE(pixel_near(px[p.y * p_scene.width + p.x], { p.r, p.g, p.b, 255 }, mesh_scenes::kTolerance)) << p_name << " at (" << p.x << ", " << p.y << ")";
		}
		storage->free(rt);
		mesh_scenes::free_scene(storage, p_scene);
	}
};

TEST_F(GLCanvasMeshSceneTest, SharedMeshAndMultimeshScenes) {
	// Two texels, white on the left and opaque blue on the right, so the colour drawn tells which
	// half of the texture was sampled.
	const RID texture = make_texture(2, 1, { 255, 255, 255, 255, 0, 0, 255, 255 });
	mesh_scenes::Scene meshes = mesh_scenes::mesh_scene(storage, texture);
	expect_scene(meshes, "mesh");
	for (const mesh_scenes::MultimeshFormatCase &c : mesh_scenes::multimesh_format_cases()) {
		mesh_scenes::Scene scene = mesh_scenes::multimesh_2d_scene(storage, c);
		expect_scene(scene, "2D colour " + std::to_string(int(c.color)) + " custom " + std::to_string(int(c.custom)));
	}
	mesh_scenes::Scene turned = mesh_scenes::multimesh_3d_scene(storage);
	expect_scene(turned, "3D");
	storage->free(texture);
}

// A surface keeps the primitive it was given, one past the seven kinds
// too; drawn, it has no GL mode and shows nothing.
TEST_F(GLCanvasMeshSceneTest, SurfacesOfAnUnknownPrimitiveAreKeptAndDrawNothing) {
	for (const RedoruRezize::PrimitiveType primitive : { RedoruRezize::PRIMITIVE_MAX, RedoruRezize::PrimitiveType(9) }) {
		mesh_scenes::Scene scene = mesh_scenes::unknown_primitive_scene(storage, primitive);
		// Stops the test if the surface was not kept, since the next line reads surface 0.
		ASSERT_EQ(storage->mesh_get_surface_count(scene.meshes[0]), 1) << errors->last();
		EXPECT_EQ(storage->mesh_surface_get_primitive_type(scene.meshes[0], 0), primitive);
		expect_scene(scene, "primitive " + std::to_string(int(primitive)));
	}
	// Checked after both scenes were made, drawn and freed, so an error logged at any of those
	// steps fails the test.
	EXPECT_EQ(errors->count(), 0u) << errors->last();
}

TEST_F(GLCanvasMeshSceneTest, TransformCommandsPlaceTheMeshesAfterThemAroundTheirOwnTransform) {
	// The loop overwrites this canvas setting, so its value is kept and put back at the end.
	const bool saved = canvas->bdata.settings.use_batching;
	for (const bool batching : { true, false }) {
		canvas->bdata.settings.use_batching = batching;
		// Built anew for each mode because expect_scene frees it; both modes must match the probes
		// of the same scene.
		mesh_scenes::Scene scene = mesh_scenes::set_transform_scene(storage);
		expect_scene(scene, batching ? "after a transform command" : "after a transform command, one by one");
	}
	canvas->bdata.settings.use_batching = saved;
}

TEST_F(GLCanvasMeshSceneTest, VertexCodeSeesInstanceSpaceAndSetsThePointSize) {
	// Stays null when a ShaderTypes already exists, so only an instance made here is deleted, and
	// only after expect_scene has freed the scene.
	ShaderTypes *types = ShaderTypes::get_singleton() ? nullptr : memnew(ShaderTypes);
	mesh_scenes::Scene scene = mesh_scenes::program_scene(storage);
	expect_scene(scene, "vertex code");
	if (types) {
		memdelete(types);
	}
}

} // namespace QV_TEST_UNIT
