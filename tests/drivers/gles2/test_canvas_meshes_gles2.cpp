// Mesh and multimesh commands on the 2.1 canvas, read back from the render
// target. The scenes are those the 3.3 driver's test draws
// (tests/drivers/canvas_mesh_scenes.h), so both show the same picture.

#include "tests/drivers/canvas_light_scenes.h"
#include "tests/drivers/canvas_mesh_scenes.h"
#include "tests/drivers/gles2/gl2_test_context.h"

#include "servers/visual/shader_types.h"

namespace QV_TEST_UNIT {

namespace mesh_scenes = canvas_mesh_scenes;
typedef RasterizerCanvas::Item Item;
typedef RedoruRezize RR;

// Each test builds a scene, renders it through draw and checks pixels of the result. The storage,
// driver, canvas and error log the helpers use come from the base fixture.
class GLES2CanvasMeshTest : public GLES2DriverTest {
protected:
	// Two texels side by side, opaque white then opaque blue. The caller frees the texture.
	RID white_blue() {
		return make_texture(2, 1, Image::FORMAT_RGBA8, { 255, 255, 255, 255, 0, 0, 255, 255 });
	}

	// Draws the items at one z level into a new target cleared to black,
	// batched or one by one; the target's pixels.
	std::vector<Pixel2> draw(const std::vector<Item *> &p_items, int p_width, int p_height, bool p_batching = true, RasterizerCanvas::Light *p_light = nullptr) {
		// The setting stays on the shared canvas after the call, so each draw sets it again rather
		// than inherit the last one's choice.
		canvas->bdata.settings.use_batching = p_batching;
		const RID rt = make_target(p_width, p_height);
		driver->set_current_render_target(rt);
		driver->clear_render_target(Color(0, 0, 0, 1));
		// The canvas takes the items as a linked list. Every next pointer is rewritten, the last
		// to null, so items drawn before in another list carry no old link into this one.
		for (size_t i = 0; i < p_items.size(); i++) {
			p_items[i]->next = i + 1 < p_items.size() ? p_items[i + 1] : nullptr;
		}
		canvas->canvas_begin();
		canvas->canvas_render_items_begin(Color(1, 1, 1, 1), p_light, Transform2D());
		// With no items there is no first one to pass. The begin and end calls still run, and the
		// cleared target is what gets read back.
		if (!p_items.empty()) {
			canvas->canvas_render_items(p_items[0], 0, Color(1, 1, 1, 1), p_light, Transform2D());
		}
		canvas->canvas_render_items_end();
		canvas->canvas_end();
		driver->set_current_render_target(RID());
		// The pixels must be copied out before the target is freed, since its framebuffer is
		// looked up through the same handle. They are stored row by row, so pixel (x, y) is at y *
		// p_width + x.
		const std::vector<Pixel2> px = read_fbo(storage->render_target_owner.get_or_null(rt)->fbo, p_width, p_height);
		storage->free(rt);
		return px;
	}

	void expect_scene(mesh_scenes::Scene &p_scene, bool p_batching, const char *p_name) {
		const std::vector<Pixel2> px = draw(p_scene.items, p_scene.width, p_scene.height, p_batching);
		// Alpha is expected to be 255 at each probe, drawn on or not, because the target starts as
		// opaque black.
		for (const mesh_scenes::Probe &p : p_scene.probes) {
			EXPECT_TRUE(pixel2_near(px[p.y * p_scene.width + p.x], { p.r, p.g, p.b, 255 }, mesh_scenes::kTolerance))
					<< p_name << " at (" << p.x << ", " << p.y << ")" << (p_batching ? "" : " one by one");
		}
	}
};

TEST_F(GLES2CanvasMeshTest, MeshesDrawWithVertexColoursTextureTransformAndModulate) {
	const RID texture = white_blue();
	for (const bool batching : { true, false }) {
		// The scene is built anew for each mode and freed after it, while the texture serves both
		// and so is freed after the loop.
		mesh_scenes::Scene scene = mesh_scenes::mesh_scene(storage, texture);
		expect_scene(scene, batching, "mesh");
		mesh_scenes::free_scene(storage, scene);
	}
	storage->free(texture);
	EXPECT_FALSE(errors->has("GL ERROR"));
}

TEST_F(GLES2CanvasMeshTest, TransformCommandsPlaceTheMeshesAfterThemAroundTheirOwnTransform) {
	for (const bool batching : { true, false }) {
		mesh_scenes::Scene scene = mesh_scenes::set_transform_scene(storage);
		expect_scene(scene, batching, "after a transform command");
		mesh_scenes::free_scene(storage, scene);
	}
	EXPECT_FALSE(errors->has("GL ERROR"));
}

TEST_F(GLES2CanvasMeshTest, MultimeshDrawsItsVisibleInstancesInEveryFormat) {
	for (const mesh_scenes::MultimeshFormatCase &c : mesh_scenes::multimesh_format_cases()) {
		mesh_scenes::Scene scene = mesh_scenes::multimesh_2d_scene(storage, c);
		const std::string name = "2D colour " + std::to_string(int(c.color)) + " custom " + std::to_string(int(c.custom));
		expect_scene(scene, true, name.c_str());
		mesh_scenes::free_scene(storage, scene);
	}
	mesh_scenes::Scene turned = mesh_scenes::multimesh_3d_scene(storage);
	expect_scene(turned, true, "3D");
	mesh_scenes::free_scene(storage, turned);
	EXPECT_FALSE(errors->has("GL ERROR"));
}

TEST_F(GLES2CanvasMeshTest, VertexCodeSeesInstanceSpaceAndSetsThePointSize) {
	// Only one ShaderTypes may stand as the singleton. One is made here if none exists yet;
	// otherwise the pointer stays null, and the end of the test deletes only what it made.
	ShaderTypes *types = ShaderTypes::get_singleton() ? nullptr : memnew(ShaderTypes);
	for (const bool batching : { true, false }) {
		mesh_scenes::Scene scene = mesh_scenes::program_scene(storage);
		expect_scene(scene, batching, "vertex code");
		mesh_scenes::free_scene(storage, scene);
	}
	if (types) {
		memdelete(types);
	}
}

TEST_F(GLES2CanvasMeshTest, AllInstancesDrawWhenNoneAreHidden) {
	mesh_scenes::Scene scene = mesh_scenes::multimesh_2d_scene(storage, mesh_scenes::multimesh_format_cases()[0]);
	// A count of -1 lifts the limit, so the instances the scene had hidden are drawn as well.
	storage->multimesh_set_visible_instances(scene.multimeshes[0], -1);
	const std::vector<Pixel2> px = draw(scene.items, scene.width, scene.height);
	// Pixel (18, 3). The 24 written here has to match the scene's width, or the index lands on
	// another pixel.
	EXPECT_TRUE(pixel2_near(px[3 * 24 + 18], { 255, 255, 255, 255 }));
	// One draw counts for the whole command (the instances are drawn apart).
	storage->info.current_counts.draw_calls_2d = 0;
	// The counter was reset just before, so it covers this second draw alone. The pixels are not
	// needed again.
	draw(scene.items, scene.width, scene.height);
	EXPECT_EQ(storage->info.current_counts.draw_calls_2d, 1u);
	mesh_scenes::free_scene(storage, scene);
}

TEST_F(GLES2CanvasMeshTest, ShadersReadEachInstancesCustomData) {
	ShaderTypes *types = ShaderTypes::get_singleton() ? nullptr : memnew(ShaderTypes);
	const RID shader = storage->shader_create();
	// The custom data is read in the vertex stage and handed on in a varying. COLOR is overwritten
	// outright, with alpha 1, so the instance colours, which are never set here, cannot affect the
	// result.
	storage->shader_set_code(shader, "shader_type canvas_item;\nvarying vec4 custom;\nvoid vertex() { custom = INSTANCE_CUSTOM; }\nvoid fragment() { COLOR = vec4(custom.rgb, 1.0); }\n");
	const RID material = storage->material_create();
	storage->material_set_shader(material, shader);
	const Color customs[2] = { Color(1, 0.5, 0, 1), Color(0, 0.25, 1, 1) };
	for (const RR::MultimeshCustomDataFormat format : { RR::MULTIMESH_CUSTOM_DATA_8BIT, RR::MULTIMESH_CUSTOM_DATA_FLOAT }) {
		mesh_scenes::Scene scene;
		const RID mm = storage->multimesh_create();
		// Listed in the scene so that free_scene releases it along with the mesh.
		scene.multimeshes.push_back(mm);
		storage->multimesh_set_mesh(mm, mesh_scenes::scene_square(scene, storage));
		// The instances must be allocated before their transforms and custom data can be set.
		storage->multimesh_allocate(mm, 2, RR::MULTIMESH_TRANSFORM_2D, RR::MULTIMESH_COLOR_8BIT, format);
		for (int i = 0; i < 2; i++) {
			// The square is 3 units wide, so instance 0 covers x 1 to 4 and instance 1 covers x 6
			// to 9. The probes at (2, 2) and (7, 2) fall inside one each.
			storage->multimesh_instance_set_transform_2d(mm, i, Transform2D(0, Vector2(1 + i * 5, 1)));
			storage->multimesh_instance_set_custom_data(mm, i, customs[i]);
		}
		Item *item = mesh_scenes::scene_item(scene, Vector2());
		item->material = material;
		item->alloc_command<Item::CommandMultiMesh>()->multimesh = mm;
		const std::vector<Pixel2> px = draw(scene.items, 16, 8);
		// A custom value of 0.5 reads back as about 128 and 0.25 as about 64, in both the 8 bit
		// and the float format.
		EXPECT_TRUE(pixel2_near(px[2 * 16 + 2], { 255, 128, 0, 255 })) << "format " << format;
		EXPECT_TRUE(pixel2_near(px[2 * 16 + 7], { 0, 64, 255, 255 })) << "format " << format;
		mesh_scenes::free_scene(storage, scene);
	}
	// The material goes before the shader it uses, and both after the scenes whose items point at
	// the material.
	storage->free(material);
	storage->free(shader);
	if (types) {
		memdelete(types);
	}
	EXPECT_FALSE(errors->has("GL ERROR"));
}

TEST_F(GLES2CanvasMeshTest, LightPassesReachAMeshWhereTheItemPlacesIt) {
	// A 0.5 grey mesh over (4, 4)-(28, 28) under each light mode, the light
	// covering x 0..16: the lit pass lands on the mesh alone. Last, the add
	// light again with the command's flat normal map: a light level with
	// the canvas (height 0) grazes the surface and adds nothing.
	const RID flat = make_texture(1, 1, Image::FORMAT_RGBA8, { 128, 128, 255, 255 });
	std::vector<canvas_light_scenes::LightModeCase> cases = canvas_light_scenes::light_mode_cases();
	cases.push_back(cases[0]);
	// The three colour channels expect the mesh's plain 0.5 grey, as if no light reached it.
	for (int i = 0; i < 3; i++) {
		cases.back().inside[i] = 0.5;
	}
	for (size_t k = 0; k < cases.size(); k++) {
		const canvas_light_scenes::LightModeCase &c = cases[k];
		mesh_scenes::Scene scene;
		Item *item = mesh_scenes::scene_item(scene, Vector2(4, 4));
		item->light_masked = c.masked;
		Item::CommandMesh *cmd = item->alloc_command<Item::CommandMesh>();
		cmd->mesh = mesh_scenes::scene_square(scene, storage);
		// The 3 unit square scaled by 8 is 24 wide, and the item's offset of 4 puts it over 4 to
		// 28 on both axes.
		cmd->transform = Transform2D(8, 0, 0, 8, 0, 0);
		cmd->modulate = Color(0.5, 0.5, 0.5, 1);
		// Only the last case, the one appended above, gets the normal map; the others pass an
		// empty handle.
		cmd->normal_map = k + 1 == cases.size() ? flat : RID();
		// Set by hand to the area the mesh covers on the canvas. It has to follow any change to
		// the item's position or the mesh's scale.
		item->global_rect_cache = Rect2(4, 4, 24, 24);
		RasterizerCanvas::Light light;
		light.mode = c.mode;
		light.color = Color(1, 0.5, 0.25, 1);
		light.energy = 0.8f;
		light.texture = make_texture(16, 32, Image::FORMAT_RGBA8, canvas_light_scenes::solid(16, 32, 255, 255, 255));
		// The 16 by 32 light is centred here, so it spans x 0 to 16 over the full height. The mesh
		// is lit from 4 to 16 and left unlit from 16 to 28.
		light.xform.elements[2] = Vector2(8, 16);
		canvas_light_scenes::prepare(&light, Size2(16, 32));
		const std::vector<Pixel2> px = draw(scene.items, 32, 32, true, &light);
		const Pixel2 inside = { canvas_light_scenes::byte_of(c.inside[0]), canvas_light_scenes::byte_of(c.inside[1]), canvas_light_scenes::byte_of(c.inside[2]), 255 };
		const Pixel2 outside = { canvas_light_scenes::byte_of(c.outside[0]), canvas_light_scenes::byte_of(c.outside[1]), canvas_light_scenes::byte_of(c.outside[2]), 255 };
		// Three probes on row 16: x 8 is under both mesh and light, x 24 under the mesh only, and
		// x 2 under the light only, where the background must stay black.
		EXPECT_TRUE(pixel2_near(px[16 * 32 + 8], inside)) << "case " << k;
		EXPECT_TRUE(pixel2_near(px[16 * 32 + 24], outside)) << "case " << k;
		EXPECT_TRUE(pixel2_near(px[16 * 32 + 2], { 0, 0, 0, 255 })) << "case " << k;
		storage->free(light.texture);
		mesh_scenes::free_scene(storage, scene);
	}
	storage->free(flat);
	EXPECT_FALSE(errors->has("GL ERROR"));
}

// A surface keeps the primitive it was given, one past the seven kinds
// too; drawn, it has no GL mode and shows nothing.
TEST_F(GLES2CanvasMeshTest, SurfacesOfAnUnknownPrimitiveAreKeptAndDrawNothing) {
	for (const RR::PrimitiveType primitive : { RR::PRIMITIVE_MAX, RR::PrimitiveType(9) }) {
		for (const bool batching : { true, false }) {
			mesh_scenes::Scene scene = mesh_scenes::unknown_primitive_scene(storage, primitive);
			// An assertion, since the next line reads surface 0 and means nothing if the surface
			// was dropped. The last logged error is printed to tell why.
			ASSERT_EQ(storage->mesh_get_surface_count(scene.meshes[0]), 1) << errors->last();
			EXPECT_EQ(storage->mesh_surface_get_primitive_type(scene.meshes[0], 0), primitive);
			expect_scene(scene, batching, ("primitive " + std::to_string(int(primitive))).c_str());
			mesh_scenes::free_scene(storage, scene);
		}
	}
	EXPECT_FALSE(errors->has("GL ERROR"));
}

TEST_F(GLES2CanvasMeshTest, GeometryThatNamesNothingDrawsNothingAndTheRestStillDraws) {
	mesh_scenes::Scene scene;
	const RID empty_mesh = storage->mesh_create();
	scene.meshes.push_back(empty_mesh);
	// A surface of no vertices.
	const RID hollow = mesh_scenes::scene_mesh(scene, storage, 0, {}, 0, {});
	// This multimesh has a mesh but is never allocated any instances; the next one is the reverse,
	// two instances and no mesh.
	const RID no_instances = storage->multimesh_create();
	storage->multimesh_set_mesh(no_instances, mesh_scenes::scene_square(scene, storage));
	const RID no_mesh = storage->multimesh_create();
	storage->multimesh_allocate(no_mesh, 2, RR::MULTIMESH_TRANSFORM_2D, RR::MULTIMESH_COLOR_NONE, RR::MULTIMESH_CUSTOM_DATA_NONE);
	scene.multimeshes = { no_instances, no_mesh };
	Item *item = mesh_scenes::scene_item(scene, Vector2());
	// The first mesh is made only to be freed at once, leaving a handle that was valid and no
	// longer is. It is used below both as a mesh and as a multimesh.
	const RID named[] = { storage->mesh_create(), empty_mesh, hollow };
	storage->free(named[0]); // a handle that names nothing now
	for (const RID &mesh : named) {
		item->alloc_command<Item::CommandMesh>()->mesh = mesh;
	}
	item->alloc_command<Item::CommandMultiMesh>()->multimesh = no_instances;
	item->alloc_command<Item::CommandMultiMesh>()->multimesh = no_mesh;
	item->alloc_command<Item::CommandMultiMesh>()->multimesh = named[0];
	// Left as allocated, with no particles named.
	item->alloc_command<Item::CommandParticles>();
	// Drawn after them all: the batch state is back.
	Item::CommandRect *rect = item->alloc_command<Item::CommandRect>();
	rect->rect = Rect2(4, 4, 4, 4);
	rect->modulate = Color(0, 1, 0, 1);
	for (const bool batching : { true, false }) {
		// Reset for each mode, as the total is checked exactly: three mesh commands, one multimesh
		// and one rect make 5. The multimesh without a mesh, the stale handle and the particles
		// add nothing.
		storage->info.current_counts.draw_calls_2d = 0;
		const std::vector<Pixel2> px = draw(scene.items, 16, 16, batching);
		// Pixel (1, 1) lies where a square at the item's origin would show, so black here means
		// none was drawn. Pixel (5, 5) is inside the rect.
		EXPECT_TRUE(pixel2_near(px[1 * 16 + 1], { 0, 0, 0, 255 }));
		EXPECT_TRUE(pixel2_near(px[5 * 16 + 5], { 0, 255, 0, 255 }));
		// Each mesh command counts, found or not; of the multimeshes only
		// the one with a mesh; and the rect.
		EXPECT_EQ(storage->info.current_counts.draw_calls_2d, 5u) << (batching ? "batched" : "one by one");
	}
	mesh_scenes::free_scene(storage, scene);
	EXPECT_FALSE(errors->has("GL ERROR"));
}

} // namespace QV_TEST_UNIT
