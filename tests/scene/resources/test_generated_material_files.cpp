// Generated materials in text resource files: hand-written .tres files
// load into the settings their property names stand for, and saving writes
// them back byte for byte. Properties that do not apply to the settings
// are left out; so are defaults, except of properties a new material hides
// (they have no recorded default, so the writer keeps them).

#include "scene/resources/particles_material.h"
#include "scene/resources/spatial_material.h"
#include "tests/scene/resources/text_fixture.h"

namespace QV_TEST_UNIT {

namespace {

using GeneratedMaterialFile = TextSceneFixture;

TEST_F(GeneratedMaterialFile, SpatialMaterialLoadsAndSavesBack) {
	install("spatial_material.tres", "spatial.tres");
	Error err = FAILED;
	Ref<SpatialMaterial> m = ResourceLoader::load("res://spatial.tres", "", false, &err);
	ASSERT_EQ(err, OK);
	ASSERT_TRUE(m.is_valid());
	EXPECT_TRUE(m->get_feature(SpatialMaterial::FEATURE_TRANSPARENT));
	EXPECT_EQ(m->get_cull_mode(), SpatialMaterial::CULL_DISABLED);
	EXPECT_EQ(m->get_billboard_mode(), SpatialMaterial::BILLBOARD_PARTICLES);
	EXPECT_EQ(m->get_particles_anim_h_frames(), 4);
	EXPECT_EQ(m->get_albedo(), Color(1, 0.5, 0, 1));
	EXPECT_EQ(m->get_emission_energy(), 2.0f);
	EXPECT_TRUE(m->get_flag(SpatialMaterial::FLAG_UV1_USE_TRIPLANAR));
	EXPECT_EQ(m->get_distance_fade(), SpatialMaterial::DISTANCE_FADE_PIXEL_ALPHA);
	EXPECT_EQ(m->get_distance_fade_min_distance(), 2.0f);

	// Its shader follows at the next flush, like any other material's.
	SpatialMaterial::flush_changes();
	EXPECT_EQ(m->get_current_key(), m->get_settings_key());

	// Emission hides while its feature is off, so it is not written then.
	ASSERT_EQ(ResourceSaver::save("res://copy.tres", m), OK);
	EXPECT_EQ(dir.read("copy.tres"), golden("spatial_material.tres"));
	m->set_feature(SpatialMaterial::FEATURE_EMISSION, false);
	ASSERT_EQ(ResourceSaver::save("res://off.tres", m), OK);
	EXPECT_EQ(dir.read("off.tres").find("emission"), std::string::npos);
}

TEST_F(GeneratedMaterialFile, ParticlesMaterialLoadsAndSavesBack) {
	install("particles_material.tres", "particles.tres");
	Error err = FAILED;
	Ref<ParticlesMaterial> m = ResourceLoader::load("res://particles.tres", "", false, &err);
	ASSERT_EQ(err, OK);
	ASSERT_TRUE(m.is_valid());
	EXPECT_EQ(m->get_trail_divisor(), 3);
	EXPECT_EQ(m->get_emission_shape(), ParticlesMaterial::EMISSION_SHAPE_BOX);
	EXPECT_EQ(m->get_emission_box_extents(), Vector3(2, 1, 1));
	EXPECT_TRUE(m->get_flag(ParticlesMaterial::FLAG_DISABLE_Z));
	EXPECT_EQ(m->get_spread(), 10.0f);
	EXPECT_EQ(m->get_gravity(), Vector3(0, 98, 0));
	EXPECT_EQ(m->get_param(ParticlesMaterial::PARAM_ORBIT_VELOCITY), 0.5f);
	EXPECT_EQ(m->get_param(ParticlesMaterial::PARAM_SCALE), 2.0f);
	EXPECT_EQ(m->get_color(), Color(1, 0.5, 0, 1));

	ASSERT_EQ(ResourceSaver::save("res://copy.tres", m), OK);
	EXPECT_EQ(dir.read("copy.tres"), golden("particles_material.tres"));
}

} // namespace

} // namespace QV_TEST_UNIT
