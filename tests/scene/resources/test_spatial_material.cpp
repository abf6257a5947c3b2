// SpatialMaterial over the working rendering server: the key its shape
// settings pack into, the shared shader cache and the dirty list, the
// generated text (byte for byte where it matters, and compiled by our own
// shading language for every feature, flag, mode and 2D variant), the
// parameters it sends and its script interface.

#include "scene/resources/spatial_material.h"

#include "core/math/plane.h"
#include "core/object/class_db.h"
#include "scene/resources/texture_gradient.h"
#include "tests/scene/resources/material_server.h"

#include <functional>
#include <string>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

using SM = SpatialMaterial;
using SpatialMaterialTest = MaterialServerFixture;

// The cast comes before the shift because keys use bits up to 56, and shifting a plain int that
// far would be undefined.
uint64_t bit(int p_bit) {
	return uint64_t(1) << p_bit;
}

// Starts from the all-default key 0 and writes one field after another with key_with. Fields
// occupy separate bits, so the order of different fields does not matter. For example {
// KEY_DETAIL_UV, 1 } alone gives bit 12, which is 4096.
uint64_t key_of(std::initializer_list<std::pair<SM::KeyField, uint32_t>> p_fields) {
	uint64_t key = 0;
	for (const auto &f : p_fields) {
		key = SM::key_with(key, f.first, f.second);
	}
	return key;
}

// The logged driver calls, as one line.
std::string joined(const Vector<String> &p_calls) {
	std::string out;
	for (int i = 0; i < p_calls.size(); i++) {
		// The right operand is made a std::string first, since two character pointers cannot be
		// added. An empty log gives an empty string, so comparing the result with "free" also
		// proves that nothing else was logged.
		out += (i ? " " : "") + std::string(p_calls[i].utf8().get_data());
	}
	return out;
}

// Each call makes a new texture. The tests need only a non-null texture with an RID of its own, so
// what the gradient holds does not matter.
Ref<Texture> a_texture() {
	return Ref<Texture>(memnew(GradientTexture));
}

// The whole text for key 0, compared byte for byte, so tabs, blank lines and the order of the
// uniforms all count. The albedo texture is declared and read even when the material has none set.
const char *const default_code =
		"shader_type spatial;\n"
		"render_mode blend_mix,depth_draw_opaque,cull_back,diffuse_burley,specular_schlick_ggx;\n"
		"uniform vec4 albedo : hint_color;\n"
		"uniform sampler2D texture_albedo : hint_albedo;\n"
		"uniform float specular;\n"
		"uniform float metallic;\n"
		"uniform float roughness : hint_range(0,1);\n"
		"uniform float point_size : hint_range(0,128);\n"
		"uniform vec3 uv1_scale;\n"
		"uniform vec3 uv1_offset;\n"
		"uniform vec3 uv2_scale;\n"
		"uniform vec3 uv2_offset;\n"
		"\n"
		"\n"
		"void vertex() {\n"
		"\tUV=UV*uv1_scale.xy+uv1_offset.xy;\n"
		"}\n"
		"\n"
		"\n"
		"\n"
		"\n"
		"void fragment() {\n"
		"\tvec2 base_uv = UV;\n"
		"\tvec4 albedo_tex = texture(texture_albedo,base_uv);\n"
		"\tALBEDO = albedo.rgb * albedo_tex.rgb;\n"
		"\tMETALLIC = metallic;\n"
		"\tROUGHNESS = roughness;\n"
		"\tSPECULAR = specular;\n"
		"}\n";

// The table pins the bit layout of the key. Features take bits 0 to 11, detail UV 12, blend 13 and
// 14, depth draw 15 and 16, cull 17 and 18, flags 19 to 37, detail blend 38 and 39, diffuse 40 to
// 42, specular 43 to 45. Bit 46 marks a key as invalid, and the remaining settings follow from 47
// to 56. Moving a field breaks the expected numbers here and the raw bit numbers used in the other
// tests.
TEST_F(SpatialMaterialTest, SettingsPackIntoTheirKeyFields) {
	struct Case {
		const char *what;
		std::function<void(SM *)> change;
		uint64_t key;
	};
	// Twelve ones fill bits 0 to 11, giving 4095. The nineteen flags below are shifted up by 19,
	// so they end at bit 37, right under the detail blend field at 38.
	const uint64_t all_features = (bit(12) - 1);
	const uint64_t all_flags = (bit(19) - 1) << 19;
	const Case cases[] = {
		{ "defaults", [](SM *) {}, 0 },
		{ "detail feature", [](SM *m) { m->set_feature(SM::FEATURE_DETAIL, true); }, bit(11) },
		{ "detail uv 2", [](SM *m) { m->set_detail_uv(SM::DETAIL_UV_2); }, bit(12) },
		{ "blend mul", [](SM *m) { m->set_blend_mode(SM::BLEND_MODE_MUL); }, uint64_t(3) << 13 },
		{ "opaque prepass", [](SM *m) { m->set_depth_draw_mode(SM::DEPTH_DRAW_ALPHA_OPAQUE_PREPASS); }, uint64_t(3) << 15 },
		{ "cull disabled", [](SM *m) { m->set_cull_mode(SM::CULL_DISABLED); }, uint64_t(2) << 17 },
		{ "unshaded", [](SM *m) { m->set_flag(SM::FLAG_UNSHADED, true); }, bit(19) },
		{ "shadow to opacity", [](SM *m) { m->set_flag(SM::FLAG_USE_SHADOW_TO_OPACITY, true); }, bit(37) },
		{ "detail blend sub", [](SM *m) { m->set_detail_blend_mode(SM::BLEND_MODE_SUB); }, uint64_t(2) << 38 },
		{ "toon diffuse", [](SM *m) { m->set_diffuse_mode(SM::DIFFUSE_TOON); }, uint64_t(4) << 40 },
		{ "no specular", [](SM *m) { m->set_specular_mode(SM::SPECULAR_DISABLED); }, uint64_t(4) << 43 },
		{ "deep parallax", [](SM *m) { m->set_depth_deep_parallax(true); }, bit(47) },
		{ "particle billboard", [](SM *m) { m->set_billboard_mode(SM::BILLBOARD_PARTICLES); }, uint64_t(3) << 48 },
		{ "grow", [](SM *m) { m->set_grow_enabled(true); }, bit(50) },
		{ "proximity fade", [](SM *m) { m->set_proximity_fade(true); }, bit(51) },
		{ "object dither", [](SM *m) { m->set_distance_fade(SM::DISTANCE_FADE_OBJECT_DITHER); }, uint64_t(3) << 52 },
		{ "multiply emission", [](SM *m) { m->set_emission_operator(SM::EMISSION_OP_MULTIPLY); }, bit(54) },
		{ "metallic texture", [](SM *m) { m->set_texture(SM::TEXTURE_METALLIC, a_texture()); }, bit(55) },
		{ "roughness texture", [](SM *m) { m->set_texture(SM::TEXTURE_ROUGHNESS, a_texture()); }, bit(56) },
		{ "albedo texture", [](SM *m) { m->set_texture(SM::TEXTURE_ALBEDO, a_texture()); }, 0 },
		{ "out-of-range diffuse masked", [](SM *m) { m->set_diffuse_mode(SM::DiffuseMode(9)); }, uint64_t(1) << 40 },
		{ "out-of-range cull kept in its field", [](SM *m) { m->set_cull_mode(SM::CullMode(7)); }, uint64_t(3) << 17 },
		{ "every feature and flag", [](SM *m) {
			 for (int i = 0; i < SM::FEATURE_MAX; i++) {
				 m->set_feature(SM::Feature(i), true);
			 }
			 for (int i = 0; i < SM::FLAG_MAX; i++) {
				 m->set_flag(SM::Flags(i), true);
			 } },
				all_features | all_flags },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// A fresh material for each case keeps one case's settings out of the next one's key.
		Ref<SM> m = memnew(SM);
		EXPECT_EQ(m->get_current_key(), bit(46)); // only the invalid marker before the first update
		c.change(m.ptr());
		// The settings key follows a setter at once, while the current key holds the invalid
		// marker until the flush. Only after the flush do the two agree.
		EXPECT_EQ(m->get_settings_key(), c.key);
		SM::flush_changes();
		EXPECT_EQ(m->get_current_key(), c.key);
		// The server must hold exactly the text generated from the key alone. Materials with the
		// same key share a shader, so nothing outside the key may influence the text.
		EXPECT_EQ(SM::generate_code(c.key, false), driver->param_storage.shader_get_code(driver->param_storage.material_get_shader(m->get_rid())));
	}
	// A field is read without its neighbours: the marker in bit 46 does not leak into the diffuse
	// value 5. The next line starts from all ones and shows that writing 0 clears bits 17 and 18
	// and leaves every other bit set.
	EXPECT_EQ(SM::key_field(bit(46) | (uint64_t(5) << 40), SM::KEY_DIFFUSE_MODE), 5u);
	EXPECT_EQ(SM::key_with(~uint64_t(0), SM::KEY_CULL_MODE, 0), ~(uint64_t(3) << 17));
}

// Follows the user count of the cached shaders as two materials are made, changed and destroyed.
// The steps build on each other: every expected count depends on the keys the earlier steps left
// behind.
TEST_F(SpatialMaterialTest, EqualSettingsShareOneShaderThroughTheDirtyList) {
	Ref<SM> a = memnew(SM);
	Ref<SM> b = memnew(SM);
	// Construction alone queues a material. Until a flush it has no shader on the server and the
	// cache has no entry for its key.
	EXPECT_TRUE(a->is_queued_for_update());
	EXPECT_EQ(SM::get_cached_shader(0), nullptr); // nothing before the flush
	EXPECT_FALSE(driver->param_storage.material_get_shader(a->get_rid()).is_valid());
	SM::flush_changes();
	EXPECT_FALSE(a->is_queued_for_update());
	const SM::ShaderData *shared = SM::get_cached_shader(0);
	ASSERT_TRUE(shared);
	// Both materials have default settings and so key 0. One flush makes a single shader for them
	// and counts two users.
	EXPECT_EQ(shared->users, 2);
	const RID shader = shared->shader;
	EXPECT_EQ(driver->param_storage.material_get_shader(a->get_rid()), shader);
	EXPECT_EQ(driver->param_storage.material_get_shader(b->get_rid()), shader);
	EXPECT_EQ(driver->param_storage.shader_get_code(shader), String(default_code));

	// Queued once however often it changes; changed back: nothing happens.
	calls();
	// The last two calls undo the changes, so at the flush the settings key equals the current key
	// 0 again. The material is still in the queue, but the update finds nothing to do and makes no
	// driver call.
	a->set_flag(SM::FLAG_UNSHADED, true);
	a->set_flag(SM::FLAG_UNSHADED, true);
	a->set_cull_mode(SM::CULL_FRONT);
	a->set_flag(SM::FLAG_UNSHADED, false);
	a->set_cull_mode(SM::CULL_BACK);
	EXPECT_TRUE(a->is_queued_for_update());
	SM::flush_changes();
	EXPECT_EQ(calls().size(), 0);
	EXPECT_EQ(SM::get_cached_shader(0)->users, 2);

	// A new key: the old entry loses a user, the new one is made.
	a->set_flag(SM::FLAG_UNSHADED, true);
	// Only the first material moves to bit 19. The second still uses key 0, so both entries exist
	// now with one user each.
	SM::flush_changes();
	EXPECT_EQ(SM::get_cached_shader(0)->users, 1);
	ASSERT_TRUE(SM::get_cached_shader(bit(19)));
	EXPECT_EQ(SM::get_cached_shader(bit(19))->users, 1);

	// b follows a to the same key: the last user of key 0 frees it first.
	b->set_flag(SM::FLAG_UNSHADED, true);
	calls();
	// The only logged call is the free of the shader for key 0, whose last user leaves. The entry
	// for bit 19 already exists and just gains a second user.
	SM::flush_changes();
	EXPECT_EQ(joined(calls()), "free");
	EXPECT_EQ(SM::get_cached_shader(0), nullptr);
	EXPECT_EQ(SM::get_cached_shader(bit(19))->users, 2);
	// Destroying a material gives up its use of the shader at once, without a flush: the count
	// goes from 2 to 1, and then the entry disappears.
	a.unref();
	EXPECT_EQ(SM::get_cached_shader(bit(19))->users, 1);
	b.unref();
	EXPECT_EQ(SM::get_cached_shader(bit(19)), nullptr);

	// A mode outside its enumeration shares the key of its masked value, so
	// it shares that value's text too, whichever material came first.
	Ref<SM> odd = memnew(SM);
	// The blend field has two bits, so 5, binary 101, is stored as 1, the value of BLEND_MODE_ADD.
	// The text must be built from that masked value, or the cached shader would depend on which of
	// the two materials was updated first.
	odd->set_blend_mode(SM::BlendMode(5));
	SM::flush_changes();
	Ref<SM> add = memnew(SM);
	add->set_blend_mode(SM::BLEND_MODE_ADD);
	SM::flush_changes();
	EXPECT_EQ(odd->get_current_key(), add->get_current_key());
	EXPECT_EQ(SM::get_cached_shader(add->get_current_key())->users, 2);
	EXPECT_NE(driver->param_storage.shader_get_code(driver->param_storage.material_get_shader(add->get_rid())).find("render_mode blend_add,"), -1);
	odd.unref();
	add.unref();

	// Destroyed before its first update: only its own material is freed.
	Ref<SM> early = memnew(SM);
	// Empties the log after construction, so that only the calls made by the destruction are
	// compared.
	calls();
	early.unref();
	EXPECT_EQ(joined(calls()), "free");
	SM::flush_changes(); // the list no longer holds it
}

// Checks that construction sends every parameter in the table without waiting for a flush, and
// that later changes to plain parameters go straight to the server instead of through the dirty
// list.
TEST_F(SpatialMaterialTest, DefaultsReachTheServerAsParameters) {
	Ref<SM> m = memnew(SM);
	const RID rid = m->get_rid();
	// Reads from the driver's storage and not from the material's getters, so a default that was
	// set in the material but never sent would fail.
	auto param = [&](const char *p_name) { return driver->param_storage.material_get_param(rid, p_name); };
	struct Case {
		const char *uniform;
		Variant value;
	};
	const Case defaults[] = {
		{ "albedo", Color(1, 1, 1, 1) },
		{ "specular", 0.5 },
		{ "roughness", 1.0 },
		{ "metallic", 0.0 },
		{ "emission", Color(0, 0, 0, 1) },
		{ "emission_energy", 1.0 },
		{ "normal_scale", 1.0 },
		{ "rim", 1.0 },
		{ "rim_tint", 0.5 },
		{ "clearcoat", 1.0 },
		{ "clearcoat_gloss", 0.5 },
		{ "anisotropy_ratio", 0.0 },
		{ "depth_scale", 0.05f },
		{ "subsurface_scattering_strength", 0.0 },
		{ "transmission", Color(0, 0, 0, 1) },
		{ "refraction", 0.05f },
		{ "point_size", 1.0 },
		{ "uv1_offset", Vector3(0, 0, 0) },
		{ "uv1_scale", Vector3(1, 1, 1) },
		{ "uv1_blend_sharpness", 1.0 },
		{ "uv2_offset", Vector3(0, 0, 0) },
		{ "uv2_scale", Vector3(1, 1, 1) },
		{ "uv2_blend_sharpness", 1.0 },
		{ "particles_anim_h_frames", 1 },
		{ "particles_anim_v_frames", 1 },
		{ "particles_anim_loop", false },
		{ "alpha_scissor_threshold", 0.98f },
		{ "proximity_fade_distance", 1.0 },
		{ "distance_fade_min", 0.0 },
		{ "distance_fade_max", 10.0 },
		{ "ao_light_affect", 0.0 },
		{ "metallic_texture_channel", Plane(1, 0, 0, 0) },
		{ "roughness_texture_channel", Plane(1, 0, 0, 0) },
		{ "ao_texture_channel", Plane(1, 0, 0, 0) },
		{ "refraction_texture_channel", Plane(1, 0, 0, 0) },
		{ "grow", 0.0 },
		{ "depth_flip", Vector2(1, 1) },
		{ "depth_min_layers", 8 },
		{ "depth_max_layers", 32 },
	};
	for (const Case &c : defaults) {
		SCOPED_TRACE(c.uniform);
		// The type is checked too: the frame counts and layer limits must arrive as integers, the
		// colours as Color and the channel masks as Plane.
		EXPECT_EQ(param(c.uniform).get_type(), c.value.get_type());
		EXPECT_EQ(param(c.uniform), c.value);
	}
	EXPECT_EQ(param("anisotropy").get_type(), Variant::NIL); // sent as "anisotropy_ratio"
	EXPECT_EQ(m->get_line_width(), 1.0f);

	// Plain parameters: stored and sent as given, no range check, no queueing.
	SM::flush_changes();
	// The property's editor range ends at 16, yet 20 is stored and sent. The range is only a hint
	// for the editor, and the setter does not clamp.
	m->set("params_grow_amount", 20);
	EXPECT_EQ(m->get_grow(), 20.0f);
	EXPECT_EQ(float(param("grow")), 20.0f);
	m->set_particles_anim_h_frames(-3);
	EXPECT_EQ(int(param("particles_anim_h_frames")), -3);
	m->set_anisotropy(0.5);
	EXPECT_EQ(float(param("anisotropy_ratio")), 0.5f);
	// Each flip negates one component of the same vector: the tangent flip turns (1, 1) into (-1,
	// 1), and the binormal flip then turns that into (-1, -1). The setter for one must keep the
	// state of the other.
	m->set_depth_deep_parallax_flip_tangent(true);
	EXPECT_EQ(Vector2(param("depth_flip")), Vector2(-1, 1));
	m->set_depth_deep_parallax_flip_binormal(true);
	EXPECT_EQ(Vector2(param("depth_flip")), Vector2(-1, -1));
	calls();
	// The line width has its own server call and is not a shader uniform, so exactly this one call
	// is expected.
	m->set_line_width(3);
	EXPECT_EQ(joined(calls()), "material_set_line_width");
	EXPECT_EQ(m->get_line_width(), 3.0f);
	// A channel is sent as four weights that the shader multiplies with the texture colour in a
	// dot product. Red is (1, 0, 0, 0), and grayscale weighs red, green and blue equally and
	// ignores alpha.
	m->set_metallic_texture_channel(SM::TEXTURE_CHANNEL_GRAYSCALE);
	const Plane grey = param("metallic_texture_channel");
	EXPECT_EQ(grey.normal.x, 0.3333333f); // the float nearest 0.3333333, not a third
	EXPECT_NE(grey.normal.x, float(1.0 / 3.0));
	EXPECT_EQ(grey, Plane(0.3333333f, 0.3333333f, 0.3333333f, 0));
	EXPECT_EQ(m->get_metallic_texture_channel(), SM::TEXTURE_CHANNEL_GRAYSCALE);
	EXPECT_FALSE(m->is_queued_for_update());

	// A texture is sent as its RID and queues even when it leaves the key.
	Ref<Texture> tex = a_texture();
	// The albedo texture is not part of the key, as the first test shows with its key of 0, but
	// setting it still queues an update. Clearing it sends an invalid RID, so the server does not
	// keep the old texture.
	m->set_texture(SM::TEXTURE_ALBEDO, tex);
	EXPECT_EQ(RID(param("texture_albedo")), tex->get_rid());
	EXPECT_TRUE(m->is_queued_for_update());
	m->set_texture(SM::TEXTURE_ALBEDO, Ref<Texture>());
	EXPECT_FALSE(RID(param("texture_albedo")).is_valid());
}

TEST_F(SpatialMaterialTest, IndexGuardsReportAndChangeNothing) {
	Ref<SM> m = memnew(SM);
	// With the list empty and the error log cleared, a queued material or a count other than six
	// can only come from the calls below.
	SM::flush_changes();
	errors.clear();
	m->set_flag(SM::FLAG_MAX, true);
	EXPECT_FALSE(m->get_feature(SM::FEATURE_MAX));
	m->set_feature(SM::Feature(-1), true);
	m->set_texture(SM::TEXTURE_MAX, a_texture());
	EXPECT_TRUE(m->get_texture(SM::TEXTURE_MAX).is_null());
	m->set_ao_texture_channel(SM::TextureChannel(5));
	// Six refused calls, two getters among them, give one error each. The getters fall back to
	// false and null, and the setters return before they store or queue anything.
	EXPECT_EQ(errors.count(), 6u);
	EXPECT_EQ(m->get_ao_texture_channel(), SM::TEXTURE_CHANNEL_RED);
	EXPECT_FALSE(m->is_queued_for_update());
	EXPECT_EQ(m->get_settings_key(), 0u);
}

// Looks for fragments in the generated text instead of comparing it whole. Many fragments include
// tabs and line ends, so they also pin the indentation and which lines follow each other.
TEST_F(SpatialMaterialTest, GeneratedTextFollowsTheFragmentTable) {
	EXPECT_EQ(SM::generate_code(0, false), String(default_code));
	// Nothing in the default key depends on the low-end answer, so the text is the same either
	// way.
	EXPECT_EQ(SM::generate_code(0, true), String(default_code));

	struct Case {
		const char *what;
		uint64_t key;
		std::vector<const char *> present;
		std::vector<const char *> absent;
	};
	// A feature's bit is its enumeration value, while a flag's bit is its value plus 19.
	const uint64_t refraction = bit(SM::FEATURE_REFRACTION);
	const uint64_t uv1_tri = bit(19 + SM::FLAG_UV1_USE_TRIPLANAR);
	const uint64_t uv2_tri = bit(19 + SM::FLAG_UV2_USE_TRIPLANAR);
	const uint64_t depth = bit(SM::FEATURE_DEPTH_MAPPING);
	// Several cases concern settings that override or need each other. Refraction wins over a
	// disabled depth draw, world triplanar has no effect until one of the triplanar flags is set,
	// and UV1 triplanar leaves no base_uv for the parallax to shift, so only the uniforms of depth
	// mapping remain.
	const Case cases[] = {
		{ "refraction forces depth draw always and opaque alpha",
				refraction | bit(SM::FEATURE_TRANSPARENT) | key_of({ { SM::KEY_DEPTH_DRAW_MODE, SM::DEPTH_DRAW_DISABLED } }),
				{ "render_mode blend_mix,depth_draw_always,cull_back", "\tALBEDO *= 1.0 - ref_amount;\n\tALPHA = 1.0;\n}\n", "\tvec3 ref_normal = NORMAL;\n" },
				{ "depth_draw_never", "ALPHA = albedo.a" } },
		{ "transparent without refraction", bit(SM::FEATURE_TRANSPARENT), { "\tALPHA = albedo.a * albedo_tex.a;\n" }, {} },
		{ "world triplanar alone adds nothing", bit(19 + SM::FLAG_TRIPLANAR_USE_WORLD), {}, { "world_vertex_coords", "triplanar" } },
		{ "world triplanar with uv2 triplanar", bit(19 + SM::FLAG_TRIPLANAR_USE_WORLD) | uv2_tri,
				{ ",world_vertex_coords;\n", "vec4 triplanar_texture(sampler2D p_sampler", "\tUV=UV*uv1_scale.xy" }, {} },
		{ "depth with uv1 triplanar declares but does not march", depth | uv1_tri,
				{ "uniform vec2 depth_flip;\n" }, { "view_dir", "base_uv" } },
		{ "deep parallax", depth | bit(47), { "\t\twhile(current_depth < depth) {\n", "\t\tbase_uv=ofs;\n\t}\n" }, { "float depth = texture(" } },
		{ "shallow parallax", depth, { "\t\tvec2 ofs = base_uv - view_dir.xy / view_dir.z * (depth * depth_scale);\n" }, { "num_layers" } },
		{ "point size reads POINT_COORD even triplanar", bit(19 + SM::FLAG_USE_POINT_SIZE) | uv1_tri | bit(SM::FEATURE_NORMAL_MAPPING),
				{ "\tPOINT_SIZE=point_size;\n", "texture(texture_albedo,POINT_COORD)", "\tNORMALMAP = triplanar_texture(texture_normal,uv1_power_normal,uv1_triplanar_pos).rgb;\n" }, {} },
		{ "detail uv2 without the feature", key_of({ { SM::KEY_DETAIL_UV, 1 } }), { "\tUV2=UV2*uv2_scale.xy+uv2_offset.xy;\n" }, { "base_uv2" } },
		{ "detail uv2 plain", bit(SM::FEATURE_DETAIL) | key_of({ { SM::KEY_DETAIL_UV, 1 } }),
				{ "\tvec2 base_uv2 = UV2;\n", "\tvec4 detail_tex = texture(texture_detail_albedo,base_uv2);\n\tvec4 detail_norm_tex = texture(texture_detail_normal,base_uv2);\n" }, {} },
		{ "detail uv1 triplanar", bit(SM::FEATURE_DETAIL) | uv1_tri,
				{ "\tvec4 detail_tex = triplanar_texture(texture_detail_albedo,uv1_power_normal,uv1_triplanar_pos);\n" }, {} },
		{ "ao on uv2 without detail uv2", bit(SM::FEATURE_AMBIENT_OCCLUSION) | bit(19 + SM::FLAG_AO_ON_UV2),
				{ "\tAO = dot(texture(texture_ambient_occlusion,base_uv2),ao_texture_channel);\n" }, { "UV2=UV2*uv2_scale" } },
		{ "multiplied emission", bit(SM::FEATURE_EMISSION) | bit(54), { "\tEMISSION = (emission.rgb*emission_tex)*emission_energy;\n" }, { "emission.rgb+emission_tex" } },
		{ "rim and clearcoat run on one line", bit(SM::FEATURE_RIM) | bit(SM::FEATURE_CLEARCOAT),
				{ "\tRIM = rim*rim_tex.x;\tRIM_TINT = rim_tint*rim_tex.y;\n", "\tCLEARCOAT = clearcoat*clearcoat_tex.x;\tCLEARCOAT_GLOSS = clearcoat_gloss*clearcoat_tex.y;\n" }, {} },
		{ "particle billboard closes its if on the next line", key_of({ { SM::KEY_BILLBOARD_MODE, SM::BILLBOARD_PARTICLES } }),
				{ "uniform bool particles_anim_loop;\n", "\t}\tUV /= vec2(h_frames, v_frames);\n" }, {} },
		{ "pixel dither", key_of({ { SM::KEY_DISTANCE_FADE, SM::DISTANCE_FADE_PIXEL_DITHER } }),
				{ "\t\tfloat fade_distance=-VERTEX.z;\n", "\t\t\tif (index == 15) limit = 0.375;\n\t\t}\n\n\tif (fade < limit)\n\t\tdiscard;\n\t}\n\n}\n" }, {} },
		{ "pixel alpha fade", key_of({ { SM::KEY_DISTANCE_FADE, SM::DISTANCE_FADE_PIXEL_ALPHA } }),
				{ "\tALPHA = albedo.a * albedo_tex.a;\n\tALPHA*=clamp(smoothstep(distance_fade_min,distance_fade_max,-VERTEX.z),0.0,1.0);\n" }, {} },
		{ "metallic texture", bit(55), { "uniform sampler2D texture_metallic : hint_white;\n", "\tMETALLIC = metallic_tex * metallic;\n" }, { "\tMETALLIC = metallic;\n" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		const String code = SM::generate_code(c.key, false);
		for (const char *text : c.present) {
			// The full text is printed on a failure, because a missing fragment alone does not
			// show what was generated in its place.
			EXPECT_NE(code.find(text), -1) << text << "\n---\n" << code.utf8().get_data();
		}
		for (const char *text : c.absent) {
			EXPECT_EQ(code.find(text), -1) << text;
		}
	}

	// A low-end server drops the parallax and the dither, not their uniforms.
	const uint64_t dither = key_of({ { SM::KEY_DISTANCE_FADE, SM::DISTANCE_FADE_OBJECT_DITHER } });
	// Both texts come from the same key, so every difference between them is due to the low-end
	// answer.
	const String full = SM::generate_code(dither | depth, false);
	const String low = SM::generate_code(dither | depth, true);
	// Finding the fragments in the full text first shows that they are spelled as the generator
	// writes them. Without that, their absence from the low-end text would prove nothing.
	EXPECT_NE(full.find("\t\tfloat fade_distance = abs((INV_CAMERA_MATRIX * WORLD_MATRIX[3]).z);\n"), -1);
	EXPECT_NE(full.find("view_dir"), -1);
	EXPECT_EQ(low.find("fade_distance"), -1);
	EXPECT_EQ(low.find("discard"), -1);
	EXPECT_NE(low.find("uniform float distance_fade_min;\n"), -1);
	EXPECT_EQ(low.find("view_dir"), -1);
	EXPECT_NE(low.find("uniform float distance_fade_max;\n"), -1);
}

// Keys that together set every feature, flag and mode value, alone and on
// top of everything else, plus the combinations that choose other reads.
std::vector<uint64_t> keys_to_compile() {
	const uint64_t all_features = bit(12) - 1;
	const uint64_t all_flags = (bit(19) - 1) << 19;
	// The last base leaves out the two triplanar flags. With them on, reads go through
	// triplanar_texture, and the plain UV code would never be compiled together with everything
	// else.
	const uint64_t bases[] = { 0, all_features, all_features | all_flags, all_features | (all_flags & ~bit(19 + SM::FLAG_UV1_USE_TRIPLANAR) & ~bit(19 + SM::FLAG_UV2_USE_TRIPLANAR)) };
	struct FieldRange {
		SM::KeyField field;
		uint32_t values;
	};
	// The counts are the full width of each field, not the number of named modes. Cull mode has
	// three names but four values here, because a setter can store the fourth and the generator
	// must still produce valid text for it.
	const FieldRange fields[] = {
		{ SM::KEY_DETAIL_UV, 2 }, { SM::KEY_BLEND_MODE, 4 }, { SM::KEY_DEPTH_DRAW_MODE, 4 }, { SM::KEY_CULL_MODE, 4 },
		{ SM::KEY_DETAIL_BLEND_MODE, 4 }, { SM::KEY_DIFFUSE_MODE, 8 }, { SM::KEY_SPECULAR_MODE, 8 }, { SM::KEY_DEEP_PARALLAX, 2 },
		{ SM::KEY_BILLBOARD_MODE, 4 }, { SM::KEY_GROW, 2 }, { SM::KEY_PROXIMITY_FADE, 2 }, { SM::KEY_DISTANCE_FADE, 4 },
		{ SM::KEY_EMISSION_OPERATOR, 2 }, { SM::KEY_METALLIC_TEXTURE, 2 }, { SM::KEY_ROUGHNESS_TEXTURE, 2 }
	};
	std::vector<uint64_t> keys;
	for (uint64_t base : bases) {
		for (int i = 0; i < 12; i++) {
			// The exclusive or turns a bit on where the base lacks it and off where the base has
			// it. One loop thus tests each feature alone and also everything without it.
			keys.push_back(base ^ bit(i));
		}
		for (int i = 0; i < SM::FLAG_MAX; i++) {
			keys.push_back(base ^ bit(19 + i));
		}
		for (const FieldRange &f : fields) {
			for (uint32_t v = 0; v < f.values; v++) {
				keys.push_back(SM::key_with(base, f.field, v));
			}
		}
	}
	// Which UV each read takes: detail UV x both triplanar flags x the
	// UV2 switches of emission and occlusion, with everything else on.
	for (uint32_t combo = 0; combo < 32; combo++) {
		// The five bits of combo are independent switches, so 32 values cover all their
		// combinations. For example 10, binary 01010, sets UV1 triplanar and occlusion on UV2 and
		// leaves the other three off.
		uint64_t key = all_features | key_of({ { SM::KEY_DETAIL_UV, combo & 1 }, { SM::KEY_DEEP_PARALLAX, 1 }, { SM::KEY_DISTANCE_FADE, SM::DISTANCE_FADE_PIXEL_DITHER } });
		key |= (combo & 2) ? bit(19 + SM::FLAG_UV1_USE_TRIPLANAR) : 0;
		key |= (combo & 4) ? bit(19 + SM::FLAG_UV2_USE_TRIPLANAR) : 0;
		key |= (combo & 8) ? bit(19 + SM::FLAG_AO_ON_UV2) : 0;
		key |= (combo & 16) ? bit(19 + SM::FLAG_EMISSION_ON_UV2) : 0;
		keys.push_back(key);
	}
	return keys;
}

TEST_F(SpatialMaterialTest, EveryVariantCompilesWithOurShadingLanguage) {
	// The check bites: a read of something undeclared is refused.
	EXPECT_NE(compile_with_shading_language(SM::generate_code(0, false).replace("ALBEDO = albedo.rgb", "ALBEDO = albedo_missing.rgb"), RedoruRezize::SHADER_SPATIAL, nullptr), OK);
	for (uint64_t key : keys_to_compile()) {
		// The low-end answer only changes parallax and dither text.
		const bool low_end_differs = (key & bit(SM::FEATURE_DEPTH_MAPPING)) || SM::key_field(key, SM::KEY_DISTANCE_FADE) >= SM::DISTANCE_FADE_PIXEL_DITHER;
		for (bool low_end : { false, true }) {
			// Pixel and object dither have the values 2 and 3, so they are compiled twice. Pixel
			// alpha fade, value 1, is compiled once unless depth mapping is also on.
			if (low_end && !low_end_differs) {
				continue;
			}
			const String code = SM::generate_code(key, low_end);
			String error;
			EXPECT_EQ(compile_with_shading_language(code, RedoruRezize::SHADER_SPATIAL, &error), OK)
					<< "key " << key << (low_end ? " low end" : "") << ": " << error.utf8().get_data() << "\n"
					<< code.utf8().get_data();
		}
	}
}

// First checks chosen combinations against their text, then walks through all of them to show that
// no two share a material.
TEST_F(SpatialMaterialTest, SpriteMaterialsAreMadeOncePerCombination) {
	struct Case {
		// The arguments in call order. As the cases show, the first drops unshaded, the second
		// writes alpha, the third disables culling, the fourth and fifth together give scissor and
		// prepass, and the last two choose the billboard and its upright form.
		bool args[7];
		std::vector<const char *> present;
		std::vector<const char *> absent;
	};
	const Case cases[] = {
		{ { false, false, false, false, false, false, false }, { "depth_draw_opaque,cull_back,diffuse_burley,specular_schlick_ggx,unshaded;", "\talbedo_tex *= COLOR;\n", "\tif (!OUTPUT_IS_SRGB) {\n" }, { "MODELVIEW_MATRIX", "ALPHA", "ALPHA_SCISSOR" } },
		{ { false, true, false, false, false, false, false }, { "unshaded;", "\tALPHA = albedo.a * albedo_tex.a;\n" }, {} },
		{ { true, false, true, false, false, false, false }, { "cull_disabled", "specular_schlick_ggx;" }, { "unshaded" } },
		{ { true, false, false, true, true, false, false }, { "depth_draw_alpha_prepass", "\tALPHA_SCISSOR=alpha_scissor_threshold;\n" }, {} },
		{ { true, false, false, false, false, true, false }, { "CAMERA_MATRIX[1],CAMERA_MATRIX[2],WORLD_MATRIX[3]", "length(WORLD_MATRIX[1].xyz), 0.0, 0.0" }, {} },
		{ { true, false, false, false, false, true, true }, { "CAMERA_MATRIX[0],WORLD_MATRIX[1]", "vec4(0.0, 1.0, 0.0, 0.0),vec4(0.0, 0.0, length(WORLD_MATRIX[2].xyz), 0.0), vec4" }, {} },
	};
	struct CacheReset {
		// The cached materials belong to this test's server.
		~CacheReset() {
			// This runs in a destructor so that a failed ASSERT, which returns early, still cleans
			// up. Finishing comes first and initialising second, so later tests start with a
			// working, empty state.
			SM::finish_shaders();
			SM::init_shaders();
		}
	} reset;

	// A material queued elsewhere is brought up to date on the way.
	Ref<SM> waiting = memnew(SM);
	EXPECT_TRUE(waiting->is_queued_for_update());
	for (const Case &c : cases) {
		const bool *a = c.args;
		const RID rid = SM::get_material_rid_for_2d(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
		EXPECT_FALSE(waiting->is_queued_for_update());
		ASSERT_TRUE(rid.is_valid());
		// Asking again with the same arguments must return the cached material, not a new one.
		EXPECT_EQ(SM::get_material_rid_for_2d(a[0], a[1], a[2], a[3], a[4], a[5], a[6]), rid);
		const String code = driver->param_storage.shader_get_code(driver->param_storage.material_get_shader(rid));
		for (const char *text : c.present) {
			EXPECT_NE(code.find(text), -1) << text << "\n" << code.utf8().get_data();
		}
		for (const char *text : c.absent) {
			EXPECT_EQ(code.find(text), -1) << text;
		}
	}

	// Every combination has its own material, and its shader compiles.
	Vector<RID> seen;
	for (int index = 0; index < SM::MATERIALS_FOR_2D; index++) {
		const auto on = [&](int p_bit) { return bool(index & (1 << p_bit)); };
		// The index bits are not in argument order: bit 2 goes to the fourth argument, bit 3 to
		// the fifth and bit 4 to the third. Index 16 therefore sets only the third argument. Each
		// bit feeds exactly one argument, so different indices are always different combinations.
		const RID rid = SM::get_material_rid_for_2d(on(0), on(1), on(4), on(2), on(3), on(5), on(6));
		EXPECT_EQ(seen.find(rid), -1);
		seen.push_back(rid);
		String error;
		const String code = driver->param_storage.shader_get_code(driver->param_storage.material_get_shader(rid));
		EXPECT_EQ(compile_with_shading_language(code, RedoruRezize::SHADER_SPATIAL, &error), OK) << index << ": " << error.utf8().get_data();
	}
}

// A property the current settings do not use is still listed, but with its usage reduced. Each
// part of the test switches on what a group of properties depends on and reads the usage again.
TEST_F(SpatialMaterialTest, PropertiesHideWhatTheSettingsDoNotUse) {
	Ref<SM> m = memnew(SM);
	auto usage = [&](const char *p_name) { return listed_usage(m.ptr(), p_name); };
	const int high_end = 1 << 22;
	EXPECT_EQ(usage("particles_anim_h_frames"), 0);
	EXPECT_EQ(usage("refraction_enabled"), PROPERTY_USAGE_DEFAULT | high_end);
	// Being hidden does not always mean a usage of 0. This property loses the default bits but
	// keeps the high-end one, while depth_min_layers below drops to 0 until deep parallax is on.
	EXPECT_EQ(usage("refraction_scale"), high_end);
	EXPECT_EQ(usage("normal_scale"), 0);
	EXPECT_EQ(usage("normal_enabled"), PROPERTY_USAGE_DEFAULT);
	EXPECT_EQ(usage("params_grow_amount"), 0);
	EXPECT_EQ(usage("params_alpha_scissor_threshold"), 0);
	EXPECT_EQ(usage("distance_fade_min_distance"), 0);
	EXPECT_EQ(usage("proximity_fade_distance"), 0);
	EXPECT_EQ(usage("metallic"), PROPERTY_USAGE_DEFAULT);
	EXPECT_EQ(usage("next_pass"), PROPERTY_USAGE_DEFAULT); // spatial materials chain passes

	m->set_billboard_mode(SM::BILLBOARD_PARTICLES);
	m->set_feature(SM::FEATURE_DEPTH_MAPPING, true);
	m->set_grow_enabled(true);
	m->set_flag(SM::FLAG_USE_ALPHA_SCISSOR, true);
	m->set_distance_fade(SM::DISTANCE_FADE_PIXEL_ALPHA);
	m->set_proximity_fade(true);
	EXPECT_EQ(usage("particles_anim_h_frames"), PROPERTY_USAGE_DEFAULT);
	EXPECT_EQ(usage("params_grow_amount"), PROPERTY_USAGE_DEFAULT);
	EXPECT_EQ(usage("params_alpha_scissor_threshold"), PROPERTY_USAGE_DEFAULT);
	EXPECT_EQ(usage("distance_fade_min_distance"), PROPERTY_USAGE_DEFAULT);
	EXPECT_EQ(usage("proximity_fade_distance"), PROPERTY_USAGE_DEFAULT);
	EXPECT_EQ(usage("depth_scale"), PROPERTY_USAGE_DEFAULT | high_end);
	EXPECT_EQ(usage("depth_min_layers"), 0); // no deep parallax yet
	// The layer limits need both depth mapping and deep parallax; with the first alone they stayed
	// hidden.
	m->set_depth_deep_parallax(true);
	EXPECT_EQ(usage("depth_min_layers"), PROPERTY_USAGE_DEFAULT | high_end);

	// Without shading the lighting properties go away, and even the switch for emission is hidden,
	// not just its values. The albedo colour is still used and stays.
	m->set_flag(SM::FLAG_UNSHADED, true);
	EXPECT_EQ(usage("metallic"), 0);
	EXPECT_EQ(usage("roughness_texture"), 0);
	EXPECT_EQ(usage("emission_enabled"), 0);
	EXPECT_EQ(usage("albedo_color"), PROPERTY_USAGE_DEFAULT);
}

TEST_F(SpatialMaterialTest, ScriptInterfaceIsTheStoredContract) {
	List<PropertyInfo> props;
	// The last argument leaves out inherited properties, so the counts below cover only what this
	// class registers itself.
	ClassDB::get_property_list("SpatialMaterial", &props, true);
	int groups = 0;
	int properties = 0;
	Vector<String> names;
	for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		(E->get().usage == PROPERTY_USAGE_GROUP ? groups : properties)++;
		names.push_back(E->get().name);
	}
	// The totals catch a property that was added, dropped or registered twice, which the checks by
	// name would not notice.
	EXPECT_EQ(groups, 22);
	EXPECT_EQ(properties, 101);
	ASSERT_GT(names.size(), 1);
	EXPECT_EQ(names[0], String("Flags"));
	EXPECT_LT(names.find("distance_fade_min_distance"), names.find("distance_fade_max_distance"));

	struct Hint {
		const char *name;
		Variant::Type type;
		PropertyHint hint;
		const char *hint_string;
	};
	// The last entry is a group: it has no type, and its hint string is the prefix shared by its
	// properties.
	const Hint hints[] = {
		{ "params_cull_mode", Variant::INT, PROPERTY_HINT_ENUM, "Back,Front,Disabled" },
		{ "params_grow_amount", Variant::REAL, PROPERTY_HINT_RANGE, "-16,16,0.001" },
		{ "emission", Variant::COLOR, PROPERTY_HINT_COLOR_NO_ALPHA, "" },
		{ "emission_energy", Variant::REAL, PROPERTY_HINT_RANGE, "0,16,0.01,or_greater" },
		{ "albedo_texture", Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "Texture" },
		{ "uv1_triplanar_sharpness", Variant::REAL, PROPERTY_HINT_EXP_EASING, "" },
		{ "distance_fade_mode", Variant::INT, PROPERTY_HINT_ENUM, "Disabled,PixelAlpha,PixelDither,ObjectDither" },
		{ "Vertex Color", Variant::NIL, PROPERTY_HINT_NONE, "vertex_color" },
	};
	for (const Hint &h : hints) {
		SCOPED_TRACE(h.name);
		const List<PropertyInfo>::Element *E = props.front();
		while (E && E->get().name != h.name) {
			E = E->next();
		}
		// The walk ends in null when the name is not registered, so this must stop the test before
		// the element is read.
		ASSERT_TRUE(E);
		EXPECT_EQ(E->get().type, h.type);
		EXPECT_EQ(E->get().hint, h.hint);
		EXPECT_EQ(E->get().hint_string, String(h.hint_string));
	}

	// Properties reach setters that are not named after them.
	Ref<SM> m = memnew(SM);
	// Writing by property name goes through the registered binding, so a property tied to the
	// wrong setter or index shows up here. "flags_transparent", for example, must reach a feature
	// and not a flag.
	m->set("params_cull_mode", 2);
	EXPECT_EQ(m->get_cull_mode(), SM::CULL_DISABLED);
	m->set("flags_transparent", true);
	EXPECT_TRUE(m->get_feature(SM::FEATURE_TRANSPARENT));
	m->set("ao_on_uv2", true);
	EXPECT_TRUE(m->get_flag(SM::FLAG_AO_ON_UV2));
	m->set("metallic_specular", 0.25);
	EXPECT_EQ(m->get_specular(), 0.25f);
	m->set("detail_uv_layer", 1);
	EXPECT_EQ(m->get_detail_uv(), SM::DETAIL_UV_2);
	m->set("proximity_fade_enable", true);
	EXPECT_TRUE(m->is_proximity_fade_enabled());
	Ref<Texture> tex = a_texture();
	m->set("anisotropy_flowmap", tex);
	EXPECT_EQ(m->get_texture(SM::TEXTURE_FLOWMAP), tex);
	EXPECT_EQ(Ref<Texture>(m->get("anisotropy_flowmap")), tex);
	EXPECT_EQ(m->get_shader_mode(), Shader::MODE_SPATIAL);
	// The class name used for saving differs from the real class name.
	EXPECT_EQ(m->get_save_class(), String("Material"));

	List<MethodInfo> methods;
	ClassDB::get_method_list("SpatialMaterial", &methods, true);
	EXPECT_EQ(methods.size(), 114);
	List<String> constants;
	ClassDB::get_integer_constant_list("SpatialMaterial", &constants, true);
	EXPECT_EQ(constants.size(), 88);
	// Scripts look constants up by their exact spelling, so the names are as fixed as the values.
	// FLAG_MAX is also the width of the flag field in the key: adding a flag would run into the
	// detail blend bits at 38.
	EXPECT_EQ(ClassDB::get_integer_constant("SpatialMaterial", "FEATURE_SUBSURACE_SCATTERING"), 8);
	EXPECT_EQ(ClassDB::get_integer_constant("SpatialMaterial", "FLAG_TRIPLANAR_USE_WORLD"), 10);
	EXPECT_EQ(ClassDB::get_integer_constant("SpatialMaterial", "FLAG_MAX"), 19);
	EXPECT_EQ(ClassDB::get_integer_constant("SpatialMaterial", "DISTANCE_FADE_OBJECT_DITHER"), 3);

	// Files that name the class by its older name get one.
	Object *old = ClassDB::instance("FixedSpatialMaterial");
	ASSERT_TRUE(old);
	EXPECT_EQ(old->get_class(), String("SpatialMaterial"));
	// The object came as a raw pointer, so it is handed to a reference that frees it at the end of
	// the test.
	Ref<SM> owned = Object::cast_to<SM>(old);
}

} // namespace

} // namespace QV_TEST_UNIT
