// Writes the seeds of the environment fuzz target with the engine's own
// savers, in both resource formats, so that no binary seed is kept in the
// tree: an environment in sky mode with every feature switched on and
// values off their defaults, holding a procedural sky; a panorama sky; a
// world holding an environment in clear-colour mode (whose hidden rotation
// views are stored too). The binary forms also go to the binary resource
// reader's seeds.
//   gen_environment_seeds OUTPUT_FOLDER
// makes OUTPUT_FOLDER/environment_resource_fuzzer and adds to
// OUTPUT_FOLDER/resource_binary_fuzzer.

#include "core/io/resource_saver.h"
#include "fuzz/scene_fuzz_support.h"
#include "scene/resources/procedural_sky.h"
#include "scene/resources/texture_image.h"
#include "scene/resources/world.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>

namespace {

std::string root;
bool failed = false;

void save_as(const std::string &p_path, const Ref<Resource> &p_res, uint32_t p_flags = 0) {
	if (ResourceSaver::save(String(p_path.c_str()), p_res, p_flags) != OK) {
		fprintf(stderr, "could not write %s\n", p_path.c_str());
		failed = true;
	}
}

void save(const char *p_name, const Ref<Resource> &p_res) {
	const std::string own = root + "/environment_resource_fuzzer/" + p_name;
	save_as(own + ".tres", p_res);
	save_as(own + ".res", p_res);
	save_as(own + "_compressed.res", p_res, ResourceSaver::FLAG_COMPRESS);
	save_as(root + "/resource_binary_fuzzer/" + p_name + ".res", p_res);
}

Ref<Environment> full_environment() {
	Ref<ProceduralSky> sky;
	sky.instance();
	sky->set_texture_size(ProceduralSky::TEXTURE_SIZE_512);
	sky->set_radiance_size(Sky::RADIANCE_SIZE_256);
	sky->set_sky_curve(-0.5);
	sky->set_sun_latitude(70);
	sky->set_sun_angle_min(5);
	sky->set_sun_angle_max(5);
	sky->set_ground_energy(3);
	Ref<Environment> env;
	env.instance();
	env->set_background(Environment::BG_COLOR_SKY);
	env->set_sky(sky);
	env->set_sky_rotation_degrees(Vector3(10, 45, -5));
	env->set_bg_color(Color(0.2, 0.3, 0.4));
	env->set_fog_enabled(true);
	env->set_fog_height_enabled(true);
	env->set_fog_height_min(-30);
	env->set_tonemap_auto_exposure(true);
	env->set_ssr_enabled(true);
	env->set_ssr_max_steps(200);
	env->set_ssao_enabled(true);
	env->set_ssao_blur(Environment::SSAO_BLUR_1x1);
	env->set_dof_blur_far_enabled(true);
	env->set_dof_blur_near_enabled(true);
	env->set_glow_enabled(true);
	env->set_glow_level(6, true);
	env->set_adjustment_enable(true);
	env->set_adjustment_saturation(1.5);
	return env;
}

void write_seeds(const uint8_t *, size_t) {
	save("environment", full_environment());
	Ref<Image> img = memnew(Image);
	img->create(4, 2, false, Image::FORMAT_RGBA8);
	Ref<ImageTexture> tex;
	tex.instance();
	tex->create_from_image(img, 0);
	Ref<PanoramaSky> pano;
	pano.instance();
	pano->set_panorama(tex);
	pano->set_radiance_size(Sky::RADIANCE_SIZE_64);
	save("panorama_sky", pano);
	Ref<Environment> plain;
	plain.instance();
	plain->set_sky_rotation_degrees(Vector3(0, 90, 0));
	Ref<World> world;
	world.instance();
	world->set_environment(plain);
	world->set_fallback_environment(full_environment());
	save("world", world);
	MessageQueue::get_singleton()->flush();
}

} // namespace

int main(int argc, char **argv) {
	if (argc != 2) {
		fprintf(stderr, "usage: gen_environment_seeds OUTPUT_FOLDER\n");
		return 2;
	}
	root = argv[1];
	mkdir(root.c_str(), 0755);
	mkdir((root + "/environment_resource_fuzzer").c_str(), 0755);
	mkdir((root + "/resource_binary_fuzzer").c_str(), 0755);
	scene_fuzz::initialize();
	scene_fuzz::with_scene(write_seeds, nullptr, 0);
	return failed ? 1 : 0;
}
