#include "scene/resources/canvas_item_material.h"

#include "core/base/mutex.h"
#include "core/object/class_db.h"
#include "servers/redoru_rezize.h"

Map<CanvasItemMaterial::MaterialKey, CanvasItemMaterial::ShaderData> CanvasItemMaterial::shader_map;
SelfList<CanvasItemMaterial>::List *CanvasItemMaterial::dirty_materials = nullptr;
CanvasItemMaterial::ShaderNames *CanvasItemMaterial::shader_names = nullptr;
Mutex *CanvasItemMaterial::material_mutex = nullptr;

namespace {

const char *const blend_words[] = { "blend_mix", "blend_add", "blend_sub", "blend_mul", "blend_premul_alpha", "blend_disabled" };

// The vertex function of particle sprite-sheet animation, fragment by
// fragment (the closing brace of the if has no line end of its own).
const char *const particles_fragments[] = {
	"uniform int particles_anim_h_frames;\n",
	"uniform int particles_anim_v_frames;\n",
	"uniform bool particles_anim_loop;\n",
	"void vertex() {\n",
	"\tfloat h_frames = float(particles_anim_h_frames);\n",
	"\tfloat v_frames = float(particles_anim_v_frames);\n",
	"\tVERTEX.xy /= vec2(h_frames, v_frames);\n",
	"\tfloat particle_total_frames = float(particles_anim_h_frames * particles_anim_v_frames);\n",
	"\tfloat particle_frame = floor(INSTANCE_CUSTOM.z * float(particle_total_frames));\n",
	"\tif (!particles_anim_loop) {\n",
	"\t\tparticle_frame = clamp(particle_frame, 0.0, particle_total_frames - 1.0);\n",
	"\t} else {\n",
	"\t\tparticle_frame = mod(particle_frame, particle_total_frames);\n",
	"\t}",
	"\tUV /= vec2(h_frames, v_frames);\n",
	"\tUV += vec2(mod(particle_frame, h_frames) / h_frames, floor(particle_frame / h_frames) / v_frames);\n",
	"}\n",
};

} // namespace

String CanvasItemMaterial::generate_code(int p_blend_mode, int p_light_mode, bool p_particles_animation) {
	String code = "shader_type canvas_item;\nrender_mode ";
	if (p_blend_mode >= 0 && p_blend_mode <= BLEND_MODE_DISABLED) {
		code += blend_words[p_blend_mode];
	}
	if (p_light_mode == LIGHT_MODE_UNSHADED) {
		code += ",unshaded";
	} else if (p_light_mode == LIGHT_MODE_LIGHT_ONLY) {
		code += ",light_only";
	}
	code += ";\n";
	if (p_particles_animation) {
		for (const char *fragment : particles_fragments) {
			code += fragment;
		}
	}
	return code;
}

CanvasItemMaterial::MaterialKey CanvasItemMaterial::_compute_key() const {
	MaterialKey k;
	k.key = (uint32_t(blend_mode) & 0xF) | ((uint32_t(light_mode) & 0xF) << 4) | (particles_animation ? 1 << 8 : 0);
	return k;
}

void CanvasItemMaterial::_update_shader() {
	dirty_materials->remove(&element);
	const MaterialKey mk = _compute_key();
	if (mk == current_key) {
		return;
	}
	RedoruRezize *rs = RedoruRezize::get_singleton();
	Map<MaterialKey, ShaderData>::Element *old = shader_map.find(current_key);
	if (old) {
		old->value().users--;
		if (old->value().users == 0) {
			rs->free(old->value().shader);
			shader_map.erase(old);
		}
	}
	current_key = mk;
	Map<MaterialKey, ShaderData>::Element *E = shader_map.find(mk);
	if (E) {
		rs->material_set_shader(get_rid(), E->value().shader);
		E->value().users++;
		return;
	}
	ShaderData shader_data;
	shader_data.shader = rs->shader_create();
	shader_data.users = 1;
	// The text comes from the key, not the settings: the key keeps four bits
	// of each mode, so a mode outside them (16, say) shares the key of one
	// inside, and the shader made for that key must serve both.
	rs->shader_set_code(shader_data.shader, generate_code(mk.key & 0xF, (mk.key >> 4) & 0xF, (mk.key >> 8) & 1));
	shader_map[mk] = shader_data;
	rs->material_set_shader(get_rid(), shader_data.shader);
}

void CanvasItemMaterial::flush_changes() {
	MutexLock lock(material_mutex);
	if (!dirty_materials) {
		return;
	}
	while (dirty_materials->first()) {
		dirty_materials->first()->self()->_update_shader();
	}
}

void CanvasItemMaterial::_queue_shader_update() {
	MutexLock lock(material_mutex);
	if (dirty_materials && !element.in_list()) {
		dirty_materials->add(&element);
	}
}

const CanvasItemMaterial::ShaderData *CanvasItemMaterial::get_cached_shader(uint32_t p_key) {
	MaterialKey k;
	k.key = p_key;
	const Map<MaterialKey, ShaderData>::Element *E = shader_map.find(k);
	return E ? &E->value() : nullptr;
}

// The fields the key is made of are written under the class mutex: a
// material made on a script thread is queued from birth, and the main
// thread's flush reads them under that mutex while the thread sets it up.

// Any integer is stored; the shader follows the four bits the key keeps.
void CanvasItemMaterial::set_blend_mode(BlendMode p_blend_mode) {
	MutexLock lock(material_mutex);
	blend_mode = p_blend_mode;
	_queue_shader_update();
}

void CanvasItemMaterial::set_light_mode(LightMode p_light_mode) {
	MutexLock lock(material_mutex);
	light_mode = p_light_mode;
	_queue_shader_update();
}

void CanvasItemMaterial::set_particles_animation(bool p_particles_anim) {
	{
		MutexLock lock(material_mutex);
		particles_animation = p_particles_anim;
		_queue_shader_update();
	}
	property_list_changed_notify();
}

void CanvasItemMaterial::set_particles_anim_h_frames(int p_frames) {
	particles_anim_h_frames = p_frames;
	RedoruRezize::get_singleton()->material_set_param(get_rid(), shader_names->particles_anim_h_frames, p_frames);
}

void CanvasItemMaterial::set_particles_anim_v_frames(int p_frames) {
	particles_anim_v_frames = p_frames;
	RedoruRezize::get_singleton()->material_set_param(get_rid(), shader_names->particles_anim_v_frames, p_frames);
}

void CanvasItemMaterial::set_particles_anim_loop(bool p_loop) {
	particles_anim_loop = p_loop;
	RedoruRezize::get_singleton()->material_set_param(get_rid(), shader_names->particles_anim_loop, p_loop);
}

void CanvasItemMaterial::_validate_property(PropertyInfo &p_property) const {
	if (p_property.name.begins_with("particles_anim_") && !particles_animation) {
		p_property.usage = 0;
	}
}

void CanvasItemMaterial::init_shaders() {
	dirty_materials = memnew(SelfList<CanvasItemMaterial>::List);
	shader_names = memnew(ShaderNames);
	shader_names->particles_anim_h_frames = "particles_anim_h_frames";
	shader_names->particles_anim_v_frames = "particles_anim_v_frames";
	shader_names->particles_anim_loop = "particles_anim_loop";
	material_mutex = Mutex::create();
}

void CanvasItemMaterial::finish_shaders() {
	if (dirty_materials) {
		memdelete(dirty_materials);
		dirty_materials = nullptr;
	}
	if (shader_names) {
		memdelete(shader_names);
		shader_names = nullptr;
	}
	if (material_mutex) {
		memdelete(material_mutex);
		material_mutex = nullptr;
	}
}

void CanvasItemMaterial::_bind_methods() {
	ClassDB::bind_method("set_blend_mode", &CanvasItemMaterial::set_blend_mode);
	ClassDB::bind_method("get_blend_mode", &CanvasItemMaterial::get_blend_mode);
	ClassDB::bind_method("set_light_mode", &CanvasItemMaterial::set_light_mode);
	ClassDB::bind_method("get_light_mode", &CanvasItemMaterial::get_light_mode);
	ClassDB::bind_method("set_particles_animation", &CanvasItemMaterial::set_particles_animation);
	ClassDB::bind_method("get_particles_animation", &CanvasItemMaterial::get_particles_animation);
	ClassDB::bind_method("set_particles_anim_h_frames", &CanvasItemMaterial::set_particles_anim_h_frames);
	ClassDB::bind_method("get_particles_anim_h_frames", &CanvasItemMaterial::get_particles_anim_h_frames);
	ClassDB::bind_method("set_particles_anim_v_frames", &CanvasItemMaterial::set_particles_anim_v_frames);
	ClassDB::bind_method("get_particles_anim_v_frames", &CanvasItemMaterial::get_particles_anim_v_frames);
	ClassDB::bind_method("set_particles_anim_loop", &CanvasItemMaterial::set_particles_anim_loop);
	ClassDB::bind_method("get_particles_anim_loop", &CanvasItemMaterial::get_particles_anim_loop);
	ADD_PROPERTY(PropertyInfo(Variant::INT, "blend_mode", PROPERTY_HINT_ENUM, "Mix,Add,Sub,Mul,Premult Alpha"), "set_blend_mode", "get_blend_mode");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "light_mode", PROPERTY_HINT_ENUM, "Normal,Unshaded,Light Only"), "set_light_mode", "get_light_mode");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "particles_animation"), "set_particles_animation", "get_particles_animation");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "particles_anim_h_frames", PROPERTY_HINT_RANGE, "1,128,1"), "set_particles_anim_h_frames", "get_particles_anim_h_frames");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "particles_anim_v_frames", PROPERTY_HINT_RANGE, "1,128,1"), "set_particles_anim_v_frames", "get_particles_anim_v_frames");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "particles_anim_loop"), "set_particles_anim_loop", "get_particles_anim_loop");
	BIND_CONSTANT(BLEND_MODE_MIX);
	BIND_CONSTANT(BLEND_MODE_ADD);
	BIND_CONSTANT(BLEND_MODE_SUB);
	BIND_CONSTANT(BLEND_MODE_MUL);
	BIND_CONSTANT(BLEND_MODE_PREMULT_ALPHA);
	BIND_CONSTANT(LIGHT_MODE_NORMAL);
	BIND_CONSTANT(LIGHT_MODE_UNSHADED);
	BIND_CONSTANT(LIGHT_MODE_LIGHT_ONLY);
}

CanvasItemMaterial::CanvasItemMaterial() :
		element(this) {
	// Held across the whole set-up, so that a flush on the main thread never
	// runs on a material a script thread is still making.
	MutexLock lock(material_mutex);
	set_particles_anim_h_frames(1);
	set_particles_anim_v_frames(1);
	set_particles_anim_loop(false);
	current_key.key = MaterialKey::INVALID;
	_queue_shader_update();
}

CanvasItemMaterial::~CanvasItemMaterial() {
	MutexLock lock(material_mutex);
	if (dirty_materials && element.in_list()) {
		dirty_materials->remove(&element);
	}
	Map<MaterialKey, ShaderData>::Element *E = shader_map.find(current_key);
	if (E) {
		E->value().users--;
		if (E->value().users == 0) {
			RedoruRezize::get_singleton()->free(E->value().shader);
			shader_map.erase(E);
		}
		RedoruRezize::get_singleton()->material_set_shader(get_rid(), RID());
	}
}
