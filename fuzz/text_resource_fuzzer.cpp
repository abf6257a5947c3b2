// Text scenes and resources from files: any bytes load to a resource or a
// reported refusal, never a crash or a hang; a loaded scene instances (or
// is refused) and its nodes are freed, and a loaded animation or curve is
// sampled across and beyond its range, so keys and points from a file
// (NaN or huge times, odd counts) are read as the players read them. Both
// trust modes are exercised. The same bytes, as a file, are listed for their
// dependencies and have them renamed (a refused renaming leaves its partial
// "<file>.depren", removed here).

#include "core/io/file_access_memory.h"
#include "fuzz/fuzz_temp_file.h"
#include "fuzz/scene_fuzz_support.h"
#include "scene/main/node.h"
#include "scene/resources/animation.h"
#include "scene/resources/curve.h"
#include "scene/resources/curve_2d.h"
#include "scene/resources/curve_3d.h"
#include "scene/resources/gradient.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/resource_format_text.h"

#include <cmath>

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Under libFuzzer (the replay driver sets the engine up itself).
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	scene_fuzz::initialize();
	return 0;
}

// Every sampler and key-range query of each track, looping and not.
static void sample_animation(Animation *p_anim) {
	const float len = p_anim->get_length();
	const float times[] = { -1, 0, len * 0.37f, len, len * 2, NAN };
	for (int pass = 0; pass < 2; pass++) {
		for (int i = 0; i < p_anim->get_track_count(); i++) {
			for (float t : times) {
				switch (p_anim->track_get_type(i)) {
					case Animation::TYPE_VALUE:
						p_anim->value_track_interpolate(i, t);
						break;
					case Animation::TYPE_TRANSFORM: {
						Vector3 loc, scale;
						Quat rot;
						p_anim->transform_track_interpolate(i, t, &loc, &rot, &scale);
					} break;
					case Animation::TYPE_BEZIER:
						p_anim->bezier_track_interpolate(i, t);
						break;
					default:
						break;
				}
				List<int> keys;
				p_anim->track_get_key_indices_in_range(i, t, len * 0.5f, &keys);
				p_anim->track_get_key_indices_in_range(i, t, -len * 0.5f, &keys);
			}
		}
		p_anim->set_loop(!p_anim->has_loop());
	}
}

static void sample(const RES &p_res) {
	const float offsets[] = { -1, 0, 0.37f, 1, 2, NAN };
	if (Animation *anim = Object::cast_to<Animation>(p_res.ptr())) {
		sample_animation(anim);
	} else if (Curve *curve = Object::cast_to<Curve>(p_res.ptr())) {
		for (float o : offsets) {
			curve->interpolate(o);
			curve->interpolate_baked(o);
		}
	} else if (Gradient *gradient = Object::cast_to<Gradient>(p_res.ptr())) {
		for (float o : offsets) {
			gradient->get_color_at_offset(o);
		}
	} else if (Curve2D *path = Object::cast_to<Curve2D>(p_res.ptr())) {
		const float length = path->get_baked_length();
		for (float o : offsets) {
			path->interpolate_baked(o * length, true);
			path->interpolatef(o * path->get_point_count());
		}
		path->get_closest_offset(Vector2(1, 2));
		path->tessellate(3, 4);
	} else if (Curve3D *path3 = Object::cast_to<Curve3D>(p_res.ptr())) {
		const float length = path3->get_baked_length();
		for (float o : offsets) {
			path3->interpolate_baked(o * length, true);
			path3->interpolate_baked_up_vector(o * length, true);
			path3->interpolate_baked_tilt(o * length);
		}
		path3->get_closest_offset(Vector3(1, 2, 3));
		path3->tessellate(3, 4);
	}
}

static void run(const uint8_t *data, size_t size) {
	if (size > 1 << 16) {
		return;
	}
	FileAccessMemory *f = memnew(FileAccessMemory);
	f->open_custom(data, int(size));
	Ref<ResourceInteractiveLoaderText> loader;
	loader.instance();
	// Even sizes read as the game's own file, odd ones in safe mode.
	loader->open_as(f, size % 2 ? "user://fuzz.tscn" : "res://fuzz.tscn");
	// Each poll takes at least one tag, so the loop ends with the bytes.
	Error err = OK;
	for (size_t i = 0; i <= size + 1 && err == OK; i++) {
		err = loader->poll();
	}
	if (err != ERR_FILE_EOF) {
		return;
	}
	const RES res = loader->get_resource();
	Ref<PackedScene> scene = res;
	if (scene.is_valid()) {
		Node *n = scene->instance();
		if (n) {
			memdelete(n);
		}
	}
	sample(res);
}

static void dependencies(const uint8_t *data, size_t size) {
	ResourceFormatLoaderText *loader = ResourceFormatLoaderText::singleton;
	static FuzzTempFile file("fuzz.tscn");
	const String path = file.write(data, size);
	if (!loader || path.empty()) {
		return;
	}
	List<String> deps;
	loader->get_dependencies(path, &deps, size % 2);
	Map<String, String> map;
	map["res://a.png"] = "res://b.png";
	map[deps.empty() ? String("res://c.png") : deps.front()->get()] = "res://d/../e.png";
	loader->rename_dependencies(path, map);
	std::remove((path + ".depren").utf8().get_data());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 1 << 16) {
		return 0;
	}
	scene_fuzz::with_kept_scene(run, data, size);
	const scene_fuzz::ObjectValueSweep sweep(data, size); // the queries read the values of a tag
	dependencies(data, size);
	return 0;
}
