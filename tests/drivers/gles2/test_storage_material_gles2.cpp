// Materials in the 2.1 driver's storage: values and their defaults, the
// texture list in unit order, the two answers cached from the shader (and
// their next passes), and the geometries and instances that use them.

#include "tests/drivers/gles2/storage_gles2_fixture.h"

#include <vector>

namespace QV_TEST_UNIT {

// Checks what a material record holds and when it is rebuilt, partly through public calls and
// partly by looking into the record with material_of. Giving a material a shader or a parameter
// puts it on a dirty list; update_dirty_resources takes it off, rebuilds its texture list and
// renews its cached shadow and animation answers. Asking a waiting material for an answer updates
// it at once, compiling its shader if need be. When an update changes an answer, the instances
// that use the material are told, and freeing a material clears it from them.
TEST_F(GLES2StorageTest, MaterialGuardsAndSimpleSettings) {
	GL2_TEST_REQUIRE_CONTEXT();
	const RID material = storage->material_create();
	S::Material *record = material_of(material);
	ASSERT_TRUE(record);
	EXPECT_FALSE(record->dirty_item.in_list());
	EXPECT_FALSE(storage->material_casts_shadows(material));
	EXPECT_FALSE(storage->material_is_animated(material));
	EXPECT_EQ(record->textures.size(), 0);

	const struct {
		int priority;
		// What the record holds after the call. A refused priority leaves the last accepted one,
		// so the order of rows matters: -129 and 128 are both expected to leave the 127 set by the
		// second row.
		int stored;
		const char *report;
	} priorities[] = {
		{ -128, -128, nullptr },
		{ 127, 127, nullptr },
		{ -129, 127, "Condition \"priority < RedoruRezize::MATERIAL_RENDER_PRIORITY_MIN\" is true." },
		{ 128, 127, "Condition \"priority > RedoruRezize::MATERIAL_RENDER_PRIORITY_MAX\" is true." },
	};
	for (const auto &p : priorities) {
		errors->clear();
		storage->material_set_render_priority(material, p.priority);
		EXPECT_EQ(record->render_priority, p.stored) << p.priority;
		// A row without a report must leave the error list empty, so an accepted priority that
		// complains fails as well.
		EXPECT_EQ(p.report ? errors->has(p.report) : errors->count() == 0, true) << p.priority;
	}
	storage->material_set_line_width(material, 3.0f);
	EXPECT_FLOAT_EQ(record->line_width, 3.0f);
	// Priority and line width feed neither the texture list nor the cached answers, so setting
	// them queues no update.
	EXPECT_FALSE(record->dirty_item.in_list());

	errors->clear();
	// The two readers fail differently: this one gives a Variant holding an empty RID, while
	// material_get_param_default gives a NIL one. Code that tests the result for NIL would miss a
	// failure here.
	const Variant missing = storage->material_get_param(RID(), "a");
	EXPECT_EQ(missing.get_type(), Variant::_RID);
	EXPECT_TRUE(errors->has("Condition \"!material\" is true. Returned: RID()"));
	EXPECT_EQ(storage->material_get_param_default(RID(), "a").get_type(), Variant::NIL);
	EXPECT_TRUE(errors->has("Condition \"!material\" is true. Returned: Variant()"));
	// Each query names itself in its report.
	const struct {
		const char *name;
		// A member pointer, as the four queries share one signature. Checking the function name in
		// the report tells their guards apart, since the text of all four is the same.
		bool (S::*query)(RID);
	} queries[] = {
		{ "material_casts_shadows", &S::material_casts_shadows },
		{ "material_is_animated", &S::material_is_animated },
		{ "material_uses_tangents", &S::material_uses_tangents },
		{ "material_uses_ensure_correct_normals", &S::material_uses_ensure_correct_normals },
	};
	for (const auto &q : queries) {
		errors->clear();
		EXPECT_FALSE((storage->*q.query)(RID())) << q.name;
		// The message guards against an empty list, because back() on an empty vector is
		// undefined.
		EXPECT_TRUE(errors->has_from(q.name, "Condition \"!material\" is true. Returned: false")) << q.name << ": " << (errors->errors.empty() ? std::string() : errors->errors.back().function);
	}
	storage->material_set_shader(RID(), RID());
	EXPECT_TRUE(errors->has("Condition \"!material\" is true."));
	errors->clear();
	storage->free(material);
}

TEST_F(GLES2StorageTest, ParamsDefaultsAndTheTextureList) {
	GL2_TEST_REQUIRE_CONTEXT();
	// f has a default to fall back on, and t1 has a hint but is never given a texture, so its slot
	// shows what an unset sampler looks like in the list.
	const RID shader = make_shader("shader_type spatial;\nuniform float f = 0.25;\nuniform sampler2D t0;\nuniform sampler2D t1 : hint_black;\nuniform sampler2D t2;\n"
								   "void fragment() { ALBEDO = texture(t0, UV).rgb + texture(t1, UV).rgb + texture(t2, UV).rgb * f; }\n");
	const RID material = make_material(shader);
	S::Material *record = material_of(material);
	// Having been given a shader is enough to queue the material; the update below takes it off
	// again.
	EXPECT_TRUE(record->dirty_item.in_list());
	storage->update_dirty_resources();
	EXPECT_FALSE(record->dirty_item.in_list());
	// One entry per sampler, in unit order, even with nothing set.
	ASSERT_EQ(record->textures.size(), 3);
	EXPECT_EQ(record->textures[0].first, StringName("t0"));
	EXPECT_EQ(record->textures[2].first, StringName("t2"));
	EXPECT_EQ(record->textures[1].second, RID());

	// Nothing is set on the material yet, so the value comes from the shader's declaration.
	EXPECT_FLOAT_EQ(float(storage->material_get_param(material, "f")), 0.25f);
	storage->material_set_param(material, "f", 0.75f);
	EXPECT_FLOAT_EQ(float(storage->material_get_param(material, "f")), 0.75f);
	// A NIL value erases the entry instead of storing it, which brings the shader's 0.25 back.
	storage->material_set_param(material, "f", Variant());
	EXPECT_FALSE(record->params.has("f"));
	EXPECT_FLOAT_EQ(float(storage->material_get_param(material, "f")), 0.25f);
	EXPECT_EQ(storage->material_get_param(material, "unknown").get_type(), Variant::NIL);

	const RID tex = make_texture(1, 1, Image::FORMAT_RGBA8, { 1, 2, 3, 4 });
	const RID fallback = make_texture(1, 1, Image::FORMAT_RGBA8, { 5, 6, 7, 8 });
	storage->shader_set_default_texture_param(shader, "t2", fallback);
	storage->material_set_param(material, "t0", tex);
	storage->material_set_param(material, "t2", 5); // no texture: the default
	storage->update_dirty_resources();
	// Three ways to fill a slot: t0 takes the material's own texture, t1 has neither a value nor a
	// default and stays empty, and t2 holds the number 5, which names no texture, so the shader's
	// default is used.
	EXPECT_EQ(record->textures[0].second, tex);
	EXPECT_EQ(record->textures[1].second, RID());
	EXPECT_EQ(record->textures[2].second, fallback);
	EXPECT_EQ(storage->material_get_shader(material), shader);

	// A freed shader leaves its materials without one; the next update
	// empties their texture lists.
	storage->free(shader);
	// The record keeps a plain pointer to its shader, so freeing the shader has to null it or the
	// next update would read freed memory.
	EXPECT_EQ(record->shader, nullptr);
	EXPECT_TRUE(record->dirty_item.in_list());
	storage->update_dirty_resources();
	EXPECT_EQ(record->textures.size(), 0);
	EXPECT_EQ(storage->material_get_shader(material), RID());
	storage->free(material);
	storage->free(tex);
	storage->free(fallback);
}

TEST_F(GLES2StorageTest, ShadowAndAnimationAnswersFollowTheShader) {
	GL2_TEST_REQUIRE_CONTEXT();
	const struct {
		const char *code;
		// A shader that blends or writes ALPHA casts no shadow, unless it asks for the depth
		// prepass. Animated means that TIME can change the shadow's shape, by moving vertices or
		// through discard: TIME in ALBEDO alone doesn't count, even when the vertices are shifted
		// by a constant.
		bool casts_shadows, animated;
	} cases[] = {
		{ "void fragment() { ALBEDO = vec3(1.0); }", true, false },
		{ "render_mode blend_add;\nvoid fragment() { ALBEDO = vec3(1.0); }", false, false },
		{ "void fragment() { ALPHA = 0.5; }", false, false },
		{ "render_mode depth_draw_alpha_prepass;\nvoid fragment() { ALPHA = 0.5; }", true, false },
		{ "void fragment() { if (sin(TIME) > 0.0) { discard; } }", true, true },
		{ "void vertex() { VERTEX.x += 1.0; }\nvoid fragment() { ALBEDO = vec3(sin(TIME)); }", true, false },
		{ "void vertex() { VERTEX.x += sin(TIME); }", true, true },
	};
	for (const auto &c : cases) {
		const RID shader = make_shader(String("shader_type spatial;\n") + c.code);
		const RID material = make_material(shader);
		// The query updates the waiting material (and compiles its shader,
		// which puts the material on the list again for the next flush).
		EXPECT_EQ(storage->material_casts_shadows(material), c.casts_shadows) << c.code;
		EXPECT_TRUE(material_of(material)->dirty_item.in_list()) << c.code;
		EXPECT_EQ(storage->material_is_animated(material), c.animated) << c.code;
		// Several rows expect false, which a shader that failed to compile could give as well.
		// This makes sure that the answer came from a working shader.
		EXPECT_TRUE(shader_of(shader)->valid) << c.code << errors->last();
		storage->free(material);
		storage->free(shader);
	}
}

TEST_F(GLES2StorageTest, NextPassesAnswerTooAndLoopsEnd) {
	GL2_TEST_REQUIRE_CONTEXT();
	const RID additive = make_shader("shader_type spatial;\nrender_mode blend_add;\nvoid fragment() { ALBEDO = vec3(1.0); }\n");
	const RID opaque = make_shader("shader_type spatial;\nvoid fragment() { ALBEDO = vec3(1.0); }\n");
	const RID a = make_material(additive);
	const RID b = make_material(opaque);
	EXPECT_FALSE(storage->material_casts_shadows(a));
	EXPECT_TRUE(material_of(a)->dirty_item.in_list()); // queued again by its shader's compile
	// Takes the material off the list, so that the check after the link shows that setting a next
	// pass queues nothing by itself.
	storage->update_dirty_resources();
	storage->material_set_next_pass(a, b);
	EXPECT_FALSE(material_of(a)->dirty_item.in_list());
	// The first pass alone answers false, as just seen; one shadow casting pass further on is
	// enough to turn the whole chain's answer to true.
	EXPECT_TRUE(storage->material_casts_shadows(a));

	// A chain that comes back to its start ends with a report.
	storage->material_set_shader(b, additive);
	storage->material_set_next_pass(b, a);
	EXPECT_FALSE(storage->material_casts_shadows(a));
	EXPECT_FALSE(storage->material_is_animated(a));
	EXPECT_GE(errors->count(), 1u);
	errors->clear();
	// A next pass that names no material reports its guard.
	storage->material_set_next_pass(b, RID());
	// This is a shader's handle, so the walk meets a next pass that isn't empty and yet finds no
	// material behind it.
	storage->material_set_next_pass(a, opaque);
	EXPECT_FALSE(storage->material_casts_shadows(a));
	EXPECT_TRUE(errors->has_from("material_casts_shadows", "Condition \"!material\" is true. Returned: false"));
	errors->clear();

	// A long chain is asked to its end; one that loops back into its middle
	// asks each of its materials once. Only the last of twenty casts
	// shadows and moves with time; the loop's are all plain additive ones.
	const RID moving = make_shader("shader_type spatial;\nvoid vertex() { VERTEX.x += sin(TIME); }\n");
	std::vector<RID> chain;
	for (int i = 0; i < 20; i++) {
		// Only number 19 differs, so a true answer at the head proves that the walk reached the
		// very end.
		chain.push_back(make_material(i == 19 ? moving : additive));
		if (i > 0) {
			storage->material_set_next_pass(chain[i - 1], chain[i]);
		}
	}
	EXPECT_TRUE(storage->material_casts_shadows(chain[0]));
	EXPECT_TRUE(storage->material_is_animated(chain[0]));
	// Relinks 18 to 10, which cuts number 19 off and leaves a ring of nine materials, 10 to 18,
	// that doesn't contain the head. A walk that only compared with its starting material would
	// never end here.
	storage->material_set_next_pass(chain[18], chain[10]);
	EXPECT_FALSE(storage->material_casts_shadows(chain[0]));
	EXPECT_FALSE(storage->material_is_animated(chain[0]));
	errors->clear();
	for (const RID &m : chain) {
		storage->free(m);
	}
	storage->free(moving);
	storage->free(a);
	storage->free(b);
	storage->free(additive);
	storage->free(opaque);
}

TEST_F(GLES2StorageTest, InstancesHearOfChangedAnswersAndLoseAFreedMaterial) {
	GL2_TEST_REQUIRE_CONTEXT();
	const RID shader = make_shader("shader_type spatial;\nvoid fragment() { ALBEDO = vec3(1.0); }\n");
	const RID material = make_material(shader);
	TestInstance instance;
	storage->material_add_instance_owner(material, &instance);
	storage->material_add_instance_owner(material, &instance);
	// Uses are counted per instance: two adds and one remove leave a count of 1, and the instance
	// stays known to the material.
	storage->material_remove_instance_owner(material, &instance);
	ASSERT_TRUE(material_of(material)->instance_owners.has(&instance));
	EXPECT_EQ(material_of(material)->instance_owners[&instance], 1);
	TestInstance stranger;
	storage->material_remove_instance_owner(material, &stranger);
	EXPECT_TRUE(errors->has("Condition \"!E\" is true."));
	errors->clear();

	// The first update changes the shadow answer: the instance hears of it;
	// an update that changes neither answer tells nobody.
	storage->update_dirty_resources();
	// Both answers start as false and the opaque shader makes the shadow answer true, which is one
	// change and one notice.
	EXPECT_EQ(instance.material_changes, 1);
	EXPECT_EQ(instance.aabb_changes, 0);
	// No uniform has this name, yet setting it queues the material. The update then finds the same
	// two answers and has nothing to tell.
	storage->material_set_param(material, "x", 1);
	storage->update_dirty_resources();
	EXPECT_EQ(instance.material_changes, 1);
	// Multiplying blend turns the shadow answer from true back to false, so the new code reaches
	// the instance through the material.
	storage->shader_set_code(shader, "shader_type spatial;\nrender_mode blend_mul;\nvoid fragment() { ALBEDO = vec3(1.0); }\n");
	storage->update_dirty_resources();
	EXPECT_EQ(instance.material_changes, 2);
	EXPECT_FALSE(storage->material_casts_shadows(material));

	// Fills the override and one slot of the list by hand, with an empty slot before it, so that
	// the free has to clear both places where the handle stands.
	instance.material_override = material;
	instance.materials.push_back(RID());
	instance.materials.push_back(material);
	storage->free(material);
	EXPECT_EQ(instance.material_override, RID());
	EXPECT_EQ(instance.materials[1], RID());
	storage->free(shader);
}

TEST_F(GLES2StorageTest, TangentAndNormalQueriesCompileFirst) {
	GL2_TEST_REQUIRE_CONTEXT();
	const RID shader = make_shader("shader_type spatial;\nrender_mode ensure_correct_normals;\nvoid fragment() { ALBEDO = TANGENT; }\n");
	const RID material = make_material(shader);
	const RID bare = storage->material_create();
	// No update has run since the material was made, so the shader is still uncompiled and the
	// query has to see to that itself to know about TANGENT.
	EXPECT_TRUE(storage->material_uses_tangents(material));
	EXPECT_TRUE(storage->material_uses_ensure_correct_normals(material));
	// With no shader at all there is nothing to compile, and the answer is a plain false.
	EXPECT_FALSE(storage->material_uses_tangents(bare));
	storage->free(bare);
	storage->free(material);
	storage->free(shader);
}

} // namespace QV_TEST_UNIT
