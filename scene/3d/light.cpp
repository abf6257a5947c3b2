/*
 * Keeps a local copy of a light's settings and mirrors them to a rendering-server light that is
 * the base of the node's instance. The base constructor creates the server light for the given
 * kind and fills in common defaults, and then the directional, omni and spot classes put their own
 * settings on top. Setters write the copy first and the server second, while getters and the
 * bounding box read the copy. Whether the instance is drawn is decided separately, from the tree's
 * visibility and the editor-only flag.
 */
#include "scene/3d/light.h"

#include "core/object/class_db.h"

#include <cmath>

// What the constructor stores and sends for parameters 0 to 13; the kinds
// change some of them afterwards. The split scale (14) is neither stored
// nor sent here.
static const float LIGHT_BASE_PARAMS[Light::PARAM_SHADOW_BIAS + 1] = {
	1.0f, // energy
	1.0f, // indirect energy
	0.5f, // specular
	5.0f, // range
	1.0f, // attenuation
	45.0f, // spot angle, degrees
	1.0f, // spot attenuation
	0.0f, // contact shadow size
	0.0f, // shadow max distance
	0.1f, // split 1
	0.2f, // split 2
	0.5f, // split 3
	0.0f, // normal bias
	0.15f, // bias
};

// The server light has to exist before the first setter runs, because each setter sends to its
// handle. The values assigned directly here (shadow colour, reverse culling, bake mode) are not
// sent, so the server keeps its own starting values for them until their setters are called.
Light::Light(RedoruRezize::LightType p_type) {
	color = Color(0, 0, 0, 1);
	shadow_color = Color(0, 0, 0, 1);
	light_type = p_type;
	switch (p_type) {
		case RedoruRezize::LIGHT_OMNI:
			light_rid = RedoruRezize::get_singleton()->omni_light_create();
			break;
		case RedoruRezize::LIGHT_SPOT:
			light_rid = RedoruRezize::get_singleton()->spot_light_create();
			break;
		// Any kind other than omni or spot gets a directional server light.
		default:
			light_rid = RedoruRezize::get_singleton()->directional_light_create();
			break;
	}
	RedoruRezize::get_singleton()->instance_set_base(get_instance(), light_rid);
	reverse_cull = false;
	editor_only = false;
	bake_mode = BAKE_INDIRECT;
	set_color(Color(1, 1, 1, 1));
	set_shadow(false);
	set_negative(false);
	set_cull_mask(0xFFFFFFFF);
	// The bound is inclusive and matches the table's size: indices 0 to 13, 14 entries. Adding a
	// parameter before the bias means adding its value at the same place in the table.
	for (int i = 0; i <= PARAM_SHADOW_BIAS; i++) {
		set_param(Param(i), LIGHT_BASE_PARAMS[i]);
	}
	// With scale disabled, a scaled parent does not stretch the light, so its range stays in world
	// units.
	set_disable_scale(true);
}

// The instance is detached first, so that it does not refer to a light that has already been
// freed.
Light::~Light() {
	RedoruRezize::get_singleton()->instance_set_base(get_instance(), RID());
	if (light_rid.is_valid()) {
		RedoruRezize::get_singleton()->free(light_rid);
	}
}

// An index outside the enum is refused before anything is written, leaving both the copy and the
// server as they were. The value itself is not clamped; the ranges given at registration are
// editor hints.
void Light::set_param(Param p_param, float p_value) {
	ERR_FAIL_INDEX(p_param, PARAM_MAX);
	param[p_param] = p_value;
	// The cast keeps the number, so Param must list its entries in the same order as the server's
	// enum. The same holds for the bake mode and for the shadow modes further down.
	RedoruRezize::get_singleton()->light_set_param(light_rid, RedoruRezize::LightParam(p_param), p_value);
}

// A bad index is reported and yields 0, which a caller cannot tell from a parameter that is really
// 0.
float Light::get_param(Param p_param) const {
	ERR_FAIL_INDEX_V(p_param, PARAM_MAX, 0);
	return param[p_param];
}

void Light::set_shadow(bool p_enable) {
	shadow = p_enable;
	RedoruRezize::get_singleton()->light_set_shadow(light_rid, p_enable);
}

void Light::set_negative(bool p_enable) {
	negative = p_enable;
	RedoruRezize::get_singleton()->light_set_negative(light_rid, p_enable);
}

// The mask has one bit per render layer; the constructor sets all 32, so a new light reaches every
// layer.
void Light::set_cull_mask(uint32_t p_cull_mask) {
	cull_mask = p_cull_mask;
	RedoruRezize::get_singleton()->light_set_cull_mask(light_rid, p_cull_mask);
}

void Light::set_color(const Color &p_color) {
	color = p_color;
	RedoruRezize::get_singleton()->light_set_color(light_rid, p_color);
}

void Light::set_shadow_color(const Color &p_shadow_color) {
	shadow_color = p_shadow_color;
	RedoruRezize::get_singleton()->light_set_shadow_color(light_rid, p_shadow_color);
}

void Light::set_shadow_reverse_cull_face(bool p_enable) {
	reverse_cull = p_enable;
	RedoruRezize::get_singleton()->light_set_reverse_cull_face_mode(light_rid, p_enable);
}

void Light::set_bake_mode(BakeMode p_mode) {
	bake_mode = p_mode;
	RedoruRezize::get_singleton()->light_set_bake_mode(light_rid, RedoruRezize::LightBakeMode(p_mode));
}

void Light::set_editor_only(bool p_editor_only) {
	// The server has no such setting: the flag acts only through the visibility of the instance,
	// which is why it is applied again right away.
	editor_only = p_editor_only;
	_update_visibility();
}

// There is no editor in the run-time: an editor-only light stays hidden.
void Light::_update_visibility() {
	// Outside the tree there is nothing to show yet. A flag set early is not lost, because
	// entering the tree runs this method again.
	if (!is_inside_tree()) {
		return;
	}
	// Both conditions must hold: a light hidden by a parent stays hidden with the flag off, and an
	// editor-only light stays hidden under visible parents.
	RedoruRezize::get_singleton()->instance_set_visible(get_instance(), is_visible_in_tree() && !editor_only);
}

// A spot light's cone is bounded by the tangent of its angle; from 90
// degrees on the tangent no longer bounds it (negative, infinite, or past
// 180 positive again: in floats the tangent of 180 degrees is a tiny
// positive number, a flat slab), and the light reaches as far as its range
// every way. The angle itself decides, so every angle from 90 on does.
AABB Light::get_aabb() const {
	switch (light_type) {
		case RedoruRezize::LIGHT_DIRECTIONAL:
			// A directional light has no place or reach of its own, so it gets a fixed box of two
			// units around the origin, whatever its parameters are.
			return AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2));
		case RedoruRezize::LIGHT_OMNI: {
			// The base range of 5 gives a cube from -5 to 5 on each axis.
			const float r = param[PARAM_RANGE];
			return AABB(-Vector3(r, r, r), Vector3(r, r, r) * 2);
		}
		case RedoruRezize::LIGHT_SPOT: {
			const float len = param[PARAM_RANGE];
			const float degrees = param[PARAM_SPOT_ANGLE];
			// The conversion to radians is done in double and narrowed once at the end.
			const float angle = float(double(degrees) * Math_PI / 180.0);
			const float size = std::tan(angle) * len;
			// The comparison is written negated so that a NaN angle also takes the cube. The
			// second test catches a negative result, such as from a negative angle, and the third
			// an overflow to infinity.
			if (!(degrees < 90.0f) || !(size >= 0) || std::isinf(size)) {
				return AABB(-Vector3(len, len, len), Vector3(len, len, len) * 2);
			}
			// The cone opens along negative Z with its tip at the origin. At 45 degrees and range
			// 5 the tangent is 1, so the box starts at (-5, -5, -5), measures 10 by 10 by 5 and
			// ends at Z = 0.
			return AABB(Vector3(-size, -size, -len), Vector3(size * 2, size * 2, len));
		}
		default:
			return AABB();
	}
}

// The internal-property flag of the registry has no name of its own.
static const uint32_t LIGHT_USAGE_INTERNAL = 1048576;

// On low-end renderers the contact shadow setting is taken out of the inspector but still saved,
// so a scene keeps its value when it passes through such a machine. The assignment replaces all
// usage flags, which is what drops the editor one.
void Light::_validate_property(PropertyInfo &p_property) const {
	if (RedoruRezize::get_singleton()->is_low_end() && p_property.name == "shadow_contact") {
		p_property.usage = PROPERTY_USAGE_NOEDITOR | LIGHT_USAGE_INTERNAL;
	}
}

void Light::_notification(int p_what) {
	// These are the two moments at which the tree's answer can differ from what the instance was
	// last told: on entering it, and when this node or a parent is shown or hidden.
	if (p_what == NOTIFICATION_ENTER_TREE || p_what == NOTIFICATION_VISIBILITY_CHANGED) {
		_update_visibility();
	}
}

// Many properties below share one accessor pair. The indexed form passes the Param value as the
// first argument, so setting light_energy calls set_param(PARAM_ENERGY, value).
void Light::_bind_methods() {
	ClassDB::bind_method("set_editor_only", &Light::set_editor_only);
	ClassDB::bind_method("is_editor_only", &Light::is_editor_only);
	ClassDB::bind_method("set_param", &Light::set_param);
	ClassDB::bind_method("get_param", &Light::get_param);
	ClassDB::bind_method("set_shadow", &Light::set_shadow);
	ClassDB::bind_method("has_shadow", &Light::has_shadow);
	ClassDB::bind_method("set_negative", &Light::set_negative);
	ClassDB::bind_method("is_negative", &Light::is_negative);
	ClassDB::bind_method("set_cull_mask", &Light::set_cull_mask);
	ClassDB::bind_method("get_cull_mask", &Light::get_cull_mask);
	ClassDB::bind_method("set_color", &Light::set_color);
	ClassDB::bind_method("get_color", &Light::get_color);
	ClassDB::bind_method("set_shadow_reverse_cull_face", &Light::set_shadow_reverse_cull_face);
	ClassDB::bind_method("get_shadow_reverse_cull_face", &Light::get_shadow_reverse_cull_face);
	ClassDB::bind_method("set_shadow_color", &Light::set_shadow_color);
	ClassDB::bind_method("get_shadow_color", &Light::get_shadow_color);
	ClassDB::bind_method("set_bake_mode", &Light::set_bake_mode);
	ClassDB::bind_method("get_bake_mode", &Light::get_bake_mode);

	ADD_GROUP("Light", "light_");
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "light_color", PROPERTY_HINT_COLOR_NO_ALPHA), "set_color", "get_color");
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "light_energy", PROPERTY_HINT_RANGE, "0,16,0.01,or_greater"), "set_param", "get_param", PARAM_ENERGY);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "light_indirect_energy", PROPERTY_HINT_RANGE, "0,16,0.01,or_greater"), "set_param", "get_param", PARAM_INDIRECT_ENERGY);
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "light_negative"), "set_negative", "is_negative");
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "light_specular", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_param", "get_param", PARAM_SPECULAR);
	// The hint names the modes by position, so its words must stay in the order of the BakeMode
	// values. The other enum hints in this file depend on their enums in the same way.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "light_bake_mode", PROPERTY_HINT_ENUM, "Disable,Indirect,All"), "set_bake_mode", "get_bake_mode");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "light_cull_mask", PROPERTY_HINT_LAYERS_3D_RENDER), "set_cull_mask", "get_cull_mask");
	ADD_GROUP("Shadow", "shadow_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "shadow_enabled"), "set_shadow", "has_shadow");
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "shadow_color", PROPERTY_HINT_COLOR_NO_ALPHA), "set_shadow_color", "get_shadow_color");
	// The bias may be negative, unlike the other parameters registered in this method.
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "shadow_bias", PROPERTY_HINT_RANGE, "-16,16,0.01"), "set_param", "get_param", PARAM_SHADOW_BIAS);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "shadow_contact", PROPERTY_HINT_RANGE, "0,16,0.01"), "set_param", "get_param", PARAM_CONTACT_SHADOW_SIZE);
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "shadow_reverse_cull_face"), "set_shadow_reverse_cull_face", "get_shadow_reverse_cull_face");
	ADD_GROUP("Editor", "");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "editor_only"), "set_editor_only", "is_editor_only");
	ADD_GROUP("", "");

	// The constants let scripts name a parameter when they call set_param directly. PARAM_MAX is
	// the count and is itself refused as an index.
	BIND_CONSTANT(PARAM_ENERGY);
	BIND_CONSTANT(PARAM_INDIRECT_ENERGY);
	BIND_CONSTANT(PARAM_SPECULAR);
	BIND_CONSTANT(PARAM_RANGE);
	BIND_CONSTANT(PARAM_ATTENUATION);
	BIND_CONSTANT(PARAM_SPOT_ANGLE);
	BIND_CONSTANT(PARAM_SPOT_ATTENUATION);
	BIND_CONSTANT(PARAM_CONTACT_SHADOW_SIZE);
	BIND_CONSTANT(PARAM_SHADOW_MAX_DISTANCE);
	BIND_CONSTANT(PARAM_SHADOW_SPLIT_1_OFFSET);
	BIND_CONSTANT(PARAM_SHADOW_SPLIT_2_OFFSET);
	BIND_CONSTANT(PARAM_SHADOW_SPLIT_3_OFFSET);
	BIND_CONSTANT(PARAM_SHADOW_NORMAL_BIAS);
	BIND_CONSTANT(PARAM_SHADOW_BIAS);
	BIND_CONSTANT(PARAM_SHADOW_BIAS_SPLIT_SCALE);
	BIND_CONSTANT(PARAM_MAX);
	BIND_CONSTANT(BAKE_DISABLED);
	BIND_CONSTANT(BAKE_INDIRECT);
	BIND_CONSTANT(BAKE_ALL);
}

// ---- DirectionalLight -------------------------------------------------------------

DirectionalLight::DirectionalLight() :
		Light(RedoruRezize::LIGHT_DIRECTIONAL) {
	// The base constructor has already run, so these calls override its values: the normal bias
	// goes from 0 to 0.8, the bias from 0.15 to 0.1 and the maximum distance from 0 to 100.
	set_param(PARAM_SHADOW_NORMAL_BIAS, 0.8f);
	set_param(PARAM_SHADOW_BIAS, 0.1f);
	set_param(PARAM_SHADOW_MAX_DISTANCE, 100);
	// The base loop stops before this parameter, so this is where a directional light gets its
	// value.
	set_param(PARAM_SHADOW_BIAS_SPLIT_SCALE, 0.25f);
	set_shadow_mode(SHADOW_PARALLEL_4_SPLITS);
	set_shadow_depth_range(SHADOW_DEPTH_RANGE_STABLE);
	// This is assigned without a server call, unlike the two modes above; the server hears of it
	// once set_blend_splits is used.
	blend_splits = false;
}

// The handle is private to the base class's accessors, so the derived classes reach the server
// light through get_light_rid.
void DirectionalLight::set_shadow_mode(ShadowMode p_mode) {
	shadow_mode = p_mode;
	RedoruRezize::get_singleton()->light_directional_set_shadow_mode(get_light_rid(), RedoruRezize::LightDirectionalShadowMode(p_mode));
}

void DirectionalLight::set_shadow_depth_range(ShadowDepthRange p_range) {
	shadow_depth_range = p_range;
	RedoruRezize::get_singleton()->light_directional_set_shadow_depth_range_mode(get_light_rid(), RedoruRezize::LightDirectionalShadowDepthRangeMode(p_range));
}

void DirectionalLight::set_blend_splits(bool p_enable) {
	blend_splits = p_enable;
	RedoruRezize::get_singleton()->light_directional_set_blend_splits(get_light_rid(), p_enable);
}

void DirectionalLight::_bind_methods() {
	ClassDB::bind_method("set_shadow_mode", &DirectionalLight::set_shadow_mode);
	ClassDB::bind_method("get_shadow_mode", &DirectionalLight::get_shadow_mode);
	ClassDB::bind_method("set_shadow_depth_range", &DirectionalLight::set_shadow_depth_range);
	ClassDB::bind_method("get_shadow_depth_range", &DirectionalLight::get_shadow_depth_range);
	ClassDB::bind_method("set_blend_splits", &DirectionalLight::set_blend_splits);
	ClassDB::bind_method("is_blend_splits_enabled", &DirectionalLight::is_blend_splits_enabled);

	ADD_GROUP("Directional Shadow", "directional_shadow_");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "directional_shadow_mode", PROPERTY_HINT_ENUM, "Orthogonal (Fast),PSSM 2 Splits (Average),PSSM 4 Splits (Slow)"), "set_shadow_mode", "get_shadow_mode");
	// The split offsets and the other directional numbers live in the shared parameter array.
	// Their setters do not compare them, so the order split 1, 2, 3 is left to the caller.
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "directional_shadow_split_1", PROPERTY_HINT_RANGE, "0,1,0.001"), "set_param", "get_param", PARAM_SHADOW_SPLIT_1_OFFSET);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "directional_shadow_split_2", PROPERTY_HINT_RANGE, "0,1,0.001"), "set_param", "get_param", PARAM_SHADOW_SPLIT_2_OFFSET);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "directional_shadow_split_3", PROPERTY_HINT_RANGE, "0,1,0.001"), "set_param", "get_param", PARAM_SHADOW_SPLIT_3_OFFSET);
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "directional_shadow_blend_splits"), "set_blend_splits", "is_blend_splits_enabled");
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "directional_shadow_normal_bias", PROPERTY_HINT_RANGE, "0,16,0.01"), "set_param", "get_param", PARAM_SHADOW_NORMAL_BIAS);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "directional_shadow_bias_split_scale", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_param", "get_param", PARAM_SHADOW_BIAS_SPLIT_SCALE);
	ADD_PROPERTY(PropertyInfo(Variant::INT, "directional_shadow_depth_range", PROPERTY_HINT_ENUM, "Stable,Optimized"), "set_shadow_depth_range", "get_shadow_depth_range");
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "directional_shadow_max_distance", PROPERTY_HINT_EXP_RANGE, "0,8192,0.1,or_greater"), "set_param", "get_param", PARAM_SHADOW_MAX_DISTANCE);

	BIND_CONSTANT(SHADOW_ORTHOGONAL);
	BIND_CONSTANT(SHADOW_PARALLEL_2_SPLITS);
	BIND_CONSTANT(SHADOW_PARALLEL_4_SPLITS);
	BIND_CONSTANT(SHADOW_DEPTH_RANGE_STABLE);
	BIND_CONSTANT(SHADOW_DEPTH_RANGE_OPTIMIZED);
}

// ---- OmniLight ------------------------------------------------------------------

OmniLight::OmniLight() :
		Light(RedoruRezize::LIGHT_OMNI) {
	// Going through the setters stores both modes and sends them to the light the base constructor
	// has just created.
	set_shadow_mode(SHADOW_CUBE);
	set_shadow_detail(SHADOW_DETAIL_HORIZONTAL);
}

void OmniLight::set_shadow_mode(ShadowMode p_mode) {
	shadow_mode = p_mode;
	RedoruRezize::get_singleton()->light_omni_set_shadow_mode(get_light_rid(), RedoruRezize::LightOmniShadowMode(p_mode));
}

void OmniLight::set_shadow_detail(ShadowDetail p_detail) {
	shadow_detail = p_detail;
	RedoruRezize::get_singleton()->light_omni_set_shadow_detail(get_light_rid(), RedoruRezize::LightOmniShadowDetail(p_detail));
}

void OmniLight::_bind_methods() {
	ClassDB::bind_method("set_shadow_mode", &OmniLight::set_shadow_mode);
	ClassDB::bind_method("get_shadow_mode", &OmniLight::get_shadow_mode);
	ClassDB::bind_method("set_shadow_detail", &OmniLight::set_shadow_detail);
	ClassDB::bind_method("get_shadow_detail", &OmniLight::get_shadow_detail);

	ADD_GROUP("Omni", "omni_");
	// This is the same parameter that spot_range uses, and the one get_aabb reads, so a change
	// here also resizes the light's box.
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "omni_range", PROPERTY_HINT_EXP_RANGE, "0,4096,0.1,or_greater"), "set_param", "get_param", PARAM_RANGE);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "omni_attenuation", PROPERTY_HINT_EXP_EASING, "attenuation"), "set_param", "get_param", PARAM_ATTENUATION);
	ADD_PROPERTY(PropertyInfo(Variant::INT, "omni_shadow_mode", PROPERTY_HINT_ENUM, "Dual Paraboloid,Cube"), "set_shadow_mode", "get_shadow_mode");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "omni_shadow_detail", PROPERTY_HINT_ENUM, "Vertical,Horizontal"), "set_shadow_detail", "get_shadow_detail");

	BIND_CONSTANT(SHADOW_DUAL_PARABOLOID);
	BIND_CONSTANT(SHADOW_CUBE);
	BIND_CONSTANT(SHADOW_DETAIL_VERTICAL);
	BIND_CONSTANT(SHADOW_DETAIL_HORIZONTAL);
}

// ---- SpotLight ------------------------------------------------------------------

// The run-time carries no wording for the wide-angle shadow warning: the
// failed check adds the separator only.
String SpotLight::get_configuration_warning() const {
	// The threshold of 90 degrees is the one at which get_aabb gives up the cone for a cube. At
	// 89.9 degrees, or without a shadow, the base text is returned unchanged.
	String warning = Light::get_configuration_warning();
	if (has_shadow() && get_param(PARAM_SPOT_ANGLE) >= 90.0f && !warning.empty()) {
		warning += "\n\n";
	}
	return warning;
}

// A spot light adds no state or accessors of its own: its four properties go through the base
// class's set_param and get_param.
void SpotLight::_bind_methods() {
	ADD_GROUP("Spot", "spot_");
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "spot_range", PROPERTY_HINT_EXP_RANGE, "0,4096,0.1,or_greater"), "set_param", "get_param", PARAM_RANGE);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "spot_attenuation", PROPERTY_HINT_EXP_EASING, "attenuation"), "set_param", "get_param", PARAM_ATTENUATION);
	// The hint lets the angle go up to 180 degrees, so the bounding box has to cope with the whole
	// range from 90 on.
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "spot_angle", PROPERTY_HINT_RANGE, "0,180,0.1"), "set_param", "get_param", PARAM_SPOT_ANGLE);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "spot_angle_attenuation", PROPERTY_HINT_EXP_EASING, "attenuation"), "set_param", "get_param", PARAM_SPOT_ATTENUATION);
}
