// Filling the 3D render list from culled instances: the material each
// surface draws with, the range it lands in, depth-pass substitutes and
// the sort key's fields.

#include "tests/drivers/gles3/scene3d_fixture.h"

namespace QV_TEST_UNIT {

typedef RenderListGLES3 RL;
typedef RasterizerStorageGLES3 S;

// Opaque elements grow from the front of the list's pointer array and alpha ones from its end, so
// the two helpers slice the same array from opposite sides. Both return copies of pointers into
// the list, and a later fill clears that list, so they have to be called again after each fill.
class GLSceneListTest : public GLScene3DTest {
protected:
	// Empties the list, starts a pass and fills it from the instances.
	void fill(std::vector<RasterizerScene::InstanceBase *> p_instances, bool p_depth_pass, bool p_shadow_pass = false) {
		// Pending storage changes are applied before filling, so that materials, chains and
		// priorities a test has just set are the ones the fill sees.
		storage->update_dirty_resources();
		scene->render_list.clear();
		// A new pass number separates this fill from the one before. Sort indices are handed out
		// per pass, which is why the tests can expect the first geometry to get index 0 again.
		scene->render_pass++;
		scene->_fill_render_list(p_instances.data(), int(p_instances.size()), p_depth_pass, p_shadow_pass);
	}
	std::vector<RL::Element *> opaque() const {
		return std::vector<RL::Element *>(scene->render_list.elements, scene->render_list.elements + scene->render_list.element_count);
	}
	std::vector<RL::Element *> alpha() const {
		const RL &list = scene->render_list;
		// With one alpha element this is just the last slot, elements[capacity - 1].
		return std::vector<RL::Element *>(list.elements + list.capacity - list.alpha_element_count, list.elements + list.capacity);
	}
	// List elements hold material pointers rather than RIDs, so an expected RID has to be resolved
	// through its owner before it can be compared.
	S::Material *record(RID p_material) const { return storage->material_owner.get_or_null(p_material); }
};

// Covers the order in which a surface's material is looked up: the instance's override, then the
// instance's slot for that surface, then the mesh surface's own material. The chains of next
// passes follow from whichever one was picked.
TEST_F(GLSceneListTest, SurfacesTakeOverrideSlotOrOwnMaterialAndTheirChains) {
	const RID mesh = box(1, 3);
	const RID own = material("shader_type spatial; void fragment() { ALBEDO = vec3(1.0); }");
	const RID slot = material("shader_type spatial; void fragment() { ALBEDO = vec3(0.5); }");
	const RID over = material("shader_type spatial; void fragment() { ALBEDO = vec3(0.2); }");
	const RID broken = material("shader_type spatial; void fragment() { nope; }");
	const RID last = material("shader_type spatial; void fragment() { ALBEDO = vec3(0.1); }");
	for (int i = 0; i < 3; i++) {
		storage->mesh_surface_set_material(mesh, i, own);
	}
	Scene3DInstance *instance = instance_of(mesh);
	// Slot 1 stays empty, so the middle surface has to fall through to the material set on the
	// mesh.
	instance->materials.write[0] = slot;
	instance->materials.write[2] = slot;
	fill({ instance }, false);
	std::vector<RL::Element *> e = opaque();
	ASSERT_EQ(e.size(), 3u);
	EXPECT_EQ(e[0]->material, record(slot));
	EXPECT_EQ(e[1]->material, record(own));
	EXPECT_EQ(e[2]->material, record(slot));
	// Shared materials share an index; the first geometry met is 0.
	EXPECT_EQ(e[0]->sort_key >> RL::RL_KEY_MATERIAL_POS & 0xFFFF, e[2]->sort_key >> RL::RL_KEY_MATERIAL_POS & 0xFFFF);
	// The shift binds tighter than the mask, so the field is moved down first and then cut to its
	// width, 20 bits for geometry and 16 for material.
	EXPECT_EQ(e[0]->sort_key >> RL::RL_KEY_GEOMETRY_POS & 0xFFFFF, 0u);
	// Each surface counts as a geometry of its own, so the third one met gets index 2 even though
	// it shares its material with the first.
	EXPECT_EQ(e[2]->sort_key >> RL::RL_KEY_GEOMETRY_POS & 0xFFFFF, 2u);
	// The priority is the topmost field and needs no mask. It is stored with 128 added, so the
	// default priority of 0 reads as 128.
	EXPECT_EQ(e[0]->sort_key >> RL::RL_KEY_PRIORITY_POS, 128u);

	// An override draws all three, followed by its chain up to a pass that
	// cannot draw; a broken material falls back to the default.
	instance->material_override = over;
	storage->material_set_next_pass(over, own);
	storage->material_set_next_pass(own, broken);
	storage->material_set_next_pass(broken, last);
	fill({ instance }, false);
	e = opaque();
	// Three surfaces times two drawable passes. The chain is over, own, broken, last, and the
	// broken pass ends it, so the material after it does not appear either.
	ASSERT_EQ(e.size(), 6u);
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(e[i]->material, record(i % 2 ? own : over)) << i;
	}
	instance->material_override = broken;
	fill({ instance }, false);
	// Three elements and not six: the default stands in for the broken material, and the broken
	// material's own next pass is not followed.
	ASSERT_EQ(opaque().size(), 3u);
	EXPECT_EQ(opaque()[0]->material, record(scene->default_material));

	// A chain that loops back on itself stops at the depth the storage
	// follows chains to, instead of filling the list or never ending.
	const RID looped = material("shader_type spatial; void fragment() { ALBEDO = vec3(0.3); }");
	storage->material_set_next_pass(looped, looped);
	Scene3DInstance *single = instance_of(box(1));
	single->material_override = looped;
	errors->clear();
	fill({ single }, false);
	// The box has a single surface, so the element count is exactly the number of passes taken
	// from the chain.
	ASSERT_EQ(opaque().size(), size_t(S::MAX_NEXT_PASS_DEPTH));
	EXPECT_EQ(opaque().back()->material, record(looped));
	storage->material_set_next_pass(looped, RID());
	errors->clear();

	// A mesh instance without a mesh is reported and skipped.
	Scene3DInstance *ghost = instance_of(RID(), RedoruRezize::INSTANCE_MESH);
	// Cleared so that the report checked below can only come from this fill.
	errors->clear();
	fill({ ghost }, false);
	EXPECT_TRUE(errors->has("Condition \"!mesh\" is true. Continuing."));
	ASSERT_FALSE(errors->errors.empty());
	EXPECT_EQ(errors->errors.back().function, "_fill_render_list");
	EXPECT_EQ(opaque().size(), 0u);
}

// Each row is filled three times with the same instance: as a colour pass, a depth pass and a
// shadow pass. An opaque material that leaves the vertices alone can be swapped for a shared
// default in the depth passes, while one that moves vertices has to draw its own depth to match
// its colour.
TEST_F(GLSceneListTest, RangesAndDepthPassesFollowTheMaterial) {
	const RID mesh = box(1);
	struct Case {
		const char *code;
		RedoruRezize::ShadowCastingSetting shadows;
		bool alpha; // colour pass: in the alpha range
		int depth; // depth pass: 0 absent, 1 own material, 2 the plain default, 3 two-sided default, 4 world default
		int shadow; // shadow pass, as depth
	};
	typedef RedoruRezize RR;
	const Case cases[] = {
		{ "shader_type spatial; void fragment() { ALBEDO = vec3(1.0); }", RR::SHADOW_CASTING_SETTING_ON, false, 2, 2 },
		{ "shader_type spatial; void fragment() { ALBEDO = vec3(1.0); }", RR::SHADOW_CASTING_SETTING_DOUBLE_SIDED, false, 3, 3 },
		{ "shader_type spatial; void fragment() { ALBEDO = vec3(1.0); }", RR::SHADOW_CASTING_SETTING_OFF, false, 0, 0 },
		{ "shader_type spatial; render_mode world_vertex_coords; void fragment() { }", RR::SHADOW_CASTING_SETTING_ON, false, 4, 2 },
		{ "shader_type spatial; render_mode blend_add; void fragment() { }", RR::SHADOW_CASTING_SETTING_ON, true, 0, 0 },
		{ "shader_type spatial; void fragment() { ALPHA = 0.5; }", RR::SHADOW_CASTING_SETTING_ON, true, 0, 0 },
		{ "shader_type spatial; render_mode depth_draw_alpha_prepass; void fragment() { ALPHA = 0.5; }", RR::SHADOW_CASTING_SETTING_OFF, true, 1, 1 },
		{ "shader_type spatial; void fragment() { ALBEDO = texture(SCREEN_TEXTURE, SCREEN_UV).rgb; }", RR::SHADOW_CASTING_SETTING_ON, true, 0, 0 },
		{ "shader_type spatial; void vertex() { VERTEX.x += 1.0; }", RR::SHADOW_CASTING_SETTING_ON, false, 1, 1 },
		{ "shader_type spatial; render_mode depth_test_disable; void fragment() { }", RR::SHADOW_CASTING_SETTING_ON, true, 0, 0 },
	};
	for (const Case &c : cases) {
		Scene3DInstance *instance = instance_of(mesh);
		instance->material_override = material(c.code);
		instance->cast_shadows_setting = c.shadows;
		fill({ instance }, false);
		EXPECT_EQ(alpha().size(), c.alpha ? 1u : 0u) << c.code;
		EXPECT_EQ(opaque().size(), c.alpha ? 0u : 1u) << c.code;
		// Indexed by the depth and shadow numbers of a row. Entry 0 is only a placeholder, as the
		// loop skips the lookup when nothing is expected.
		const RID expected[5] = { RID(), instance->material_override, scene->default_material, scene->default_two_sided_material, scene->default_world_coord_material };
		for (int shadow = 0; shadow < 2; shadow++) {
			fill({ instance }, true, shadow);
			const int want = shadow ? c.shadow : c.depth;
			// Depth passes put everything in the opaque range, including the alpha prepass
			// material whose colour element sits in the alpha range.
			EXPECT_EQ(alpha().size(), 0u) << c.code;
			ASSERT_EQ(opaque().size(), want ? 1u : 0u) << c.code << " shadow " << shadow;
			if (!want) {
				continue;
			}
			const RL::Element *e = opaque()[0];
			EXPECT_EQ(e->material, record(expected[want])) << c.code << " shadow " << shadow;
			EXPECT_TRUE(e->sort_key & RL::RL_KEY_UNSHADED) << c.code;
			// Only the two-sided default turns culling off here; no other material in the table
			// disables it.
			EXPECT_EQ(bool(e->sort_key & RL::RL_KEY_NO_CULL), want == 3) << c.code;
			// Depth passes leave the priority field at 0, without the 128 that a colour pass
			// stores for the default priority.
			EXPECT_EQ(e->sort_key >> RL::RL_KEY_PRIORITY_POS, 0u) << c.code;
		}
	}
	// The screen texture was asked for by a colour fill.
	Scene3DInstance *screen = instance_of(mesh);
	// One material reads the screen and writes scattering, so a single fill must raise both flags.
	// It does not read the depth texture, and that flag has to stay down.
	screen->material_override = material("shader_type spatial; void fragment() { ALBEDO = texture(SCREEN_TEXTURE, SCREEN_UV).rgb; SSS_STRENGTH = 1.0; }");
	fill({ screen }, false);
	EXPECT_TRUE(scene->state.used_screen_texture);
	EXPECT_TRUE(scene->state.used_sss);
	EXPECT_FALSE(scene->state.used_depth_texture);
}

// The mirrored bit is the instance's mirroring combined by exclusive or with front culling: either
// one alone sets it and both together cancel out. Disabled culling sets the no-cull bit and leaves
// the mirrored bit clear whatever the instance says.
TEST_F(GLSceneListTest, KeyBitsForCullingLayersPriorityAndLighting) {
	const RID mesh = box(1);
	struct Case {
		const char *code;
		bool mirrored;
		uint64_t set;
		uint64_t clear;
	};
	const Case cases[] = {
		{ "shader_type spatial; render_mode cull_front; void fragment() { }", true, 0, RL::RL_KEY_MIRRORED | RL::RL_KEY_NO_CULL },
		{ "shader_type spatial; render_mode cull_front; void fragment() { }", false, RL::RL_KEY_MIRRORED, RL::RL_KEY_NO_CULL },
		{ "shader_type spatial; render_mode cull_disabled; void fragment() { }", true, RL::RL_KEY_NO_CULL, RL::RL_KEY_MIRRORED },
		{ "shader_type spatial; void fragment() { }", true, RL::RL_KEY_MIRRORED, RL::RL_KEY_UNSHADED | RL::RL_KEY_VERTEX_LIT },
		{ "shader_type spatial; render_mode unshaded, vertex_lighting; void fragment() { }", false, RL::RL_KEY_UNSHADED | RL::RL_KEY_VERTEX_LIT, 0 },
	};
	for (const Case &c : cases) {
		Scene3DInstance *instance = instance_of(mesh);
		instance->material_override = material(c.code);
		instance->mirrored = c.mirrored;
		fill({ instance }, false);
		ASSERT_EQ(opaque().size(), 1u);
		const uint64_t key = opaque()[0]->sort_key;
		// A row whose set mask is 0 passes this check trivially and is decided by its clear mask.
		EXPECT_EQ(key & c.set, c.set) << c.code;
		EXPECT_EQ(key & c.clear, 0u) << c.code;
		// No directional light current: never the no-directional bit.
		EXPECT_EQ(key & RL::RL_KEY_NO_DIRECTIONAL, 0u) << c.code;
	}

	// Priority, depth layer, base type and the instance's extra lighting.
	Scene3DInstance *instance = instance_of(mesh);
	instance->material_override = material("shader_type spatial; void fragment() { }");
	// Stored with the offset of 128, so -28 becomes the 100 expected below.
	storage->material_set_render_priority(instance->material_override, -28);
	instance->depth_layer = 5;
	// An empty RID and a default colour are enough, because the key bits tell only whether the
	// instance has such entries.
	instance->gi_probe_instances.push_back(RID());
	instance->lightmap_capture_data.push_back(Color());
	fill({ instance }, false);
	const uint64_t key = opaque()[0]->sort_key;
	EXPECT_EQ(key >> RL::RL_KEY_PRIORITY_POS, 100u);
	EXPECT_EQ(key >> RL::RL_KEY_DEPTH_LAYER_POS & 15, 5u);
	EXPECT_EQ(key >> RL::RL_KEY_BASE_TYPE_POS & 7, uint64_t(RedoruRezize::INSTANCE_MESH));
	EXPECT_TRUE(key & RL::RL_KEY_GI_PROBES);
	EXPECT_TRUE(key & RL::RL_KEY_LIGHTMAP_CAPTURE);
	EXPECT_FALSE(key & RL::RL_KEY_LIGHTMAP);

	// A directional light that does not reach the instance's layers.
	const RID light = keep(storage->light_create(RedoruRezize::LIGHT_DIRECTIONAL));
	// Mask 2 holds only the second layer bit, which leaves out the layer the instance is on.
	storage->light_set_cull_mask(light, 2);
	const RID light_instance = scene->light_instance_create(light);
	scene->directional_light = scene->light_instance_owner.get_or_null(light_instance);
	fill({ instance }, false);
	EXPECT_TRUE(opaque()[0]->sort_key & RL::RL_KEY_NO_DIRECTIONAL);
	fill({ instance }, true);
	// The same light is still current, but a depth pass does no lighting and leaves the bit out.
	EXPECT_FALSE(opaque()[0]->sort_key & RL::RL_KEY_NO_DIRECTIONAL);
	// The scene holds a bare pointer to the light instance, so it is dropped before the instance
	// is freed.
	scene->directional_light = nullptr;
	scene->free(light_instance);

	// The overdraw view draws everything additively, so all of it is alpha.
	scene->set_debug_draw_mode(RedoruRezize::VIEWPORT_DEBUG_DRAW_OVERDRAW);
	fill({ instance }, false);
	ASSERT_EQ(alpha().size(), 1u);
	EXPECT_EQ(alpha()[0]->material, record(scene->overdraw_material));
	// The mode is state of the scene and stays until it is changed, so it is put back.
	scene->set_debug_draw_mode(RedoruRezize::VIEWPORT_DEBUG_DRAW_DISABLED);
}

} // namespace QV_TEST_UNIT
