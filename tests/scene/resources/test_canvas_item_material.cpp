// CanvasItemMaterial: generated canvas_item shaders shared by key through
// the class cache, deferred until the flush, and the parameters that skip it.

#include "scene/resources/canvas_item_material.h"

#include "servers/visual/shader_types.h"
#include "tests/scene/resources/material_server.h"

namespace QV_TEST_UNIT {

namespace {

using CanvasMaterial = MaterialServerFixture;

TEST_F(CanvasMaterial, GeneratedSourceFollowsTheFragmentTable) {
	EXPECT_EQ(CanvasItemMaterial::generate_code(0, 0, false), String("shader_type canvas_item;\nrender_mode blend_mix;\n"));
	EXPECT_EQ(CanvasItemMaterial::generate_code(1, 1, false), String("shader_type canvas_item;\nrender_mode blend_add,unshaded;\n"));
	EXPECT_EQ(CanvasItemMaterial::generate_code(5, 2, false), String("shader_type canvas_item;\nrender_mode blend_disabled,light_only;\n"));
	EXPECT_EQ(CanvasItemMaterial::generate_code(9, 7, false), String("shader_type canvas_item;\nrender_mode ;\n"));
	const String anim = CanvasItemMaterial::generate_code(0, 0, true);
	// The if's closing brace runs into the next statement on one line.
	EXPECT_NE(anim.find("particle_total_frames);\n\t}\tUV /= vec2(h_frames, v_frames);\n"), -1);
	EXPECT_TRUE(anim.ends_with("floor(particle_frame / h_frames) / v_frames);\n}\n"));
	EXPECT_TRUE(anim.begins_with("shader_type canvas_item;\nrender_mode blend_mix;\nuniform int particles_anim_h_frames;\n"));

	// Every reachable key gives source our shading language compiles.
	ShaderTypes *own = ShaderTypes::get_singleton() ? nullptr : new ShaderTypes;
	ShaderTypes *types = ShaderTypes::get_singleton();
	const RedoruRezize::ShaderMode mode = RedoruRezize::SHADER_CANVAS_ITEM;
	for (int blend = 0; blend <= CanvasItemMaterial::BLEND_MODE_DISABLED; blend++) {
		for (int light = 0; light < 3; light++) {
			for (bool particles : { false, true }) {
				ShaderLanguage language;
				const String code = CanvasItemMaterial::generate_code(blend, light, particles);
				EXPECT_EQ(language.compile(code, types->get_stage_functions(mode), types->get_render_modes(mode), types->get_type_names()), OK) << code.utf8().get_data() << language.get_error_text().utf8().get_data();
			}
		}
	}
	delete own;
}

TEST_F(CanvasMaterial, EqualSettingsShareOneShaderUntilTheLastUserGoes) {
	Ref<CanvasItemMaterial> a = memnew(CanvasItemMaterial);
	Ref<CanvasItemMaterial> b = memnew(CanvasItemMaterial);
	EXPECT_EQ(a->get_current_key(), 512u); // nothing before the flush
	EXPECT_EQ(CanvasItemMaterial::get_cached_shader(0), nullptr);
	CanvasItemMaterial::flush_changes();
	const CanvasItemMaterial::ShaderData *shared = CanvasItemMaterial::get_cached_shader(0);
	ASSERT_TRUE(shared);
	EXPECT_EQ(shared->users, 2);
	EXPECT_EQ(driver->param_storage.material_get_shader(a->get_rid()), shared->shader);
	EXPECT_EQ(driver->param_storage.shader_get_code(shared->shader), String("shader_type canvas_item;\nrender_mode blend_mix;\n"));

	// Changed and changed back before the flush: nothing happens.
	calls();
	a->set_blend_mode(CanvasItemMaterial::BLEND_MODE_ADD);
	a->set_blend_mode(CanvasItemMaterial::BLEND_MODE_MIX);
	CanvasItemMaterial::flush_changes();
	EXPECT_EQ(calls().size(), 0);

	a->set_blend_mode(CanvasItemMaterial::BLEND_MODE_ADD);
	a->set_light_mode(CanvasItemMaterial::LIGHT_MODE_UNSHADED);
	CanvasItemMaterial::flush_changes();
	EXPECT_EQ(a->get_current_key(), 1u + 16u);
	EXPECT_EQ(CanvasItemMaterial::get_cached_shader(0)->users, 1);
	EXPECT_EQ(CanvasItemMaterial::get_cached_shader(17)->users, 1);
	a.unref();
	b.unref();
	EXPECT_EQ(CanvasItemMaterial::get_cached_shader(0), nullptr);
	EXPECT_EQ(CanvasItemMaterial::get_cached_shader(17), nullptr);

	// Destroyed before its first flush: no cache entry, no shader call.
	Ref<CanvasItemMaterial> early = memnew(CanvasItemMaterial);
	calls();
	early.unref();
	EXPECT_EQ(calls().size(), 1); // only the material's own free
}

// A file or script gives the modes as numbers. One outside its enumeration
// is refused and changes nothing; the key keeps four bits of each mode, so a
// stored 1 << 20 would have given the Mix key a shader with no render mode.
// Any mode is stored. The key keeps four bits of each, so a mode outside
// them shares the key (and the shader, made from the key) of one inside.
TEST_F(CanvasMaterial, ModesOutsideTheirEnumerationAreStoredAndKeyedByFourBits) {
	const struct {
		int blend, light;
		uint32_t key;
		const char *code;
	} cases[] = {
		{ 6, 0, 6, "shader_type canvas_item;\nrender_mode ;\n" },
		{ 0, 9, 9 << 4, "shader_type canvas_item;\nrender_mode blend_mix;\n" },
		{ 1 << 20, 0, 0, "shader_type canvas_item;\nrender_mode blend_mix;\n" },
		{ 17, 18, 1 | 2 << 4, "shader_type canvas_item;\nrender_mode blend_add,light_only;\n" },
		{ -1, -1, 0xFF, "shader_type canvas_item;\nrender_mode ;\n" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.blend);
		Ref<CanvasItemMaterial> m = memnew(CanvasItemMaterial);
		errors.clear();
		m->set("blend_mode", c.blend);
		m->set("light_mode", c.light);
		EXPECT_EQ(errors.count(), 0u) << errors.last();
		EXPECT_EQ(int(m->get("blend_mode")), c.blend);
		EXPECT_EQ(int(m->get("light_mode")), c.light);
		CanvasItemMaterial::flush_changes();
		EXPECT_EQ(m->get_current_key(), c.key);
		EXPECT_EQ(driver->param_storage.shader_get_code(driver->param_storage.material_get_shader(m->get_rid())), String(c.code));
	}
	// A material of the mode the key stands for uses the same shader.
	Ref<CanvasItemMaterial> wide = memnew(CanvasItemMaterial);
	wide->set_blend_mode(CanvasItemMaterial::BlendMode(16 + CanvasItemMaterial::BLEND_MODE_ADD));
	Ref<CanvasItemMaterial> add = memnew(CanvasItemMaterial);
	add->set_blend_mode(CanvasItemMaterial::BLEND_MODE_ADD);
	CanvasItemMaterial::flush_changes();
	EXPECT_EQ(driver->param_storage.material_get_shader(wide->get_rid()), driver->param_storage.material_get_shader(add->get_rid()));
	EXPECT_EQ(driver->param_storage.shader_get_code(driver->param_storage.material_get_shader(add->get_rid())), String("shader_type canvas_item;\nrender_mode blend_add;\n"));
}

TEST_F(CanvasMaterial, AnimationParametersSkipTheCacheAndHideWhileOff) {
	Ref<CanvasItemMaterial> m = memnew(CanvasItemMaterial);
	EXPECT_EQ(int(driver->param_storage.material_get_param(m->get_rid(), "particles_anim_h_frames")), 1);
	m->set_particles_anim_h_frames(4);
	m->set_particles_anim_loop(true);
	EXPECT_EQ(int(driver->param_storage.material_get_param(m->get_rid(), "particles_anim_h_frames")), 4);
	EXPECT_TRUE(bool(driver->param_storage.material_get_param(m->get_rid(), "particles_anim_loop")));

	auto listed = [&](const char *p_name) {
		List<PropertyInfo> list;
		m->get_property_list(&list);
		for (List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
			if (E->get().name == p_name) {
				return E->get().usage != 0;
			}
		}
		return false;
	};
	EXPECT_FALSE(listed("particles_anim_h_frames"));
	EXPECT_TRUE(listed("next_pass")); // this kind lists its next pass
	m->set_particles_animation(true);
	EXPECT_TRUE(listed("particles_anim_h_frames")); // before any flush
	CanvasItemMaterial::flush_changes();
	EXPECT_EQ(m->get_current_key(), 256u);
	EXPECT_EQ(m->get_shader_mode(), Shader::MODE_CANVAS_ITEM);
}

} // namespace

} // namespace QV_TEST_UNIT
