// The text of a generated particles process shader: one table of
// fragments, each appended when its condition on the key holds, in table
// order, with nothing between them (two fragments end without a line
// feed, so the next statement follows on the same line, as in the shaders
// stored projects were made with). The text is a function of the key.

#include "scene/resources/particles_material.h"

#include "scene/resources/shader_fragments.h"

namespace {

using PM = ParticlesMaterial;
using Key = ParticlesMaterial::MaterialKey;

// A key taken apart for the row conditions.
struct KeyShape {
	// The raw key is all a row condition has to go on, since the lambdas in the table capture
	// nothing. So no row can depend on the value of a uniform, and what does depend on one is
	// tested in the shader itself, as trail_divisor > 1 is. generate_code() fills this struct as
	// an aggregate, so key has to stay the first member: a field put before it would take the
	// key's value.
	uint32_t key;

	// Moves the parameter's bit down to bit 0: if the shift and p_param add up to 5, key 0x20
	// gives true and 0x1F false. The numbering of PM::Parameter is thus part of the key layout.
	// Rows that declare a tex_ local come in pairs, tex() and !tex(), so that just one of the two
	// is in the text; a lone row would leave the name undeclared for half of the keys. The
	// fallback is 0.0 where the value is added and 1.0 for tex_scale, which is a factor.
	bool tex(PM::Parameter p_param) const { return (key >> (Key::PARAM_TEXTURE_SHIFT + p_param)) & 1; }
	// FLAG_DISABLE_Z and FLAG_ALIGN_Y_TO_VELOCITY together pick one of four ways to set the axes.
	// FLAG_ROTATE_Y is read only while Z is in use, so with Z disabled it leaves the text alone.
	// These rows have to come before the ones that multiply by base_scale: TRANSFORM is carried
	// from step to step, so the axes are first rebuilt or brought back to unit length. Without
	// that a scale of 0.5 would give 0.5, then 0.25, then 0.125.
	bool fl(PM::Flags p_flag) const { return (key >> (Key::FLAG_SHIFT + p_flag)) & 1; }
	// A field of several bits, unlike the single ones around it: the mask is applied in place,
	// then the shift brings the value down. With a mask of 0x1C and a shift of 2, key 0x0D gives
	// 0x0C >> 2 = 3. A shape that no row names gets no position statement. For the sphere, s is
	// drawn from -1 to 1 and sets the ring radius: s = 0.6 gives sqrt(1 - 0.36) = 0.8, so the
	// particle starts on the surface, not inside.
	uint32_t shape() const { return (key & Key::EMISSION_SHAPE_MASK) >> Key::EMISSION_SHAPE_SHIFT; }
	// Both point shapes read their positions from emission_texture_points; the directed one adds a
	// normal. emission_tex_ofs is worked out before the spawn branch because the emission colour
	// row, which follows both branches, reads it too. rand_from_seed() can return exactly 1.0,
	// hence the min(): with 300 points in a texture 256 wide, 1.0 gives 300, which is held at 299,
	// and that is texel (43, 1).
	bool points() const { return shape() == PM::EMISSION_SHAPE_POINTS || shape() == PM::EMISSION_SHAPE_DIRECTED_POINTS; }
	// Chooses where COLOR starts: the ramp at CUSTOM.y, or color_value. The ramp replaces
	// color_value rather than tinting it, though that uniform is declared in both cases. The hue
	// matrix is applied either way. The row has to stay ahead of those with COLOR *=, whose work
	// it would otherwise overwrite. At spawn CUSTOM.y is 0.0, the left end of the ramp; with a
	// LIFETIME of 4 the middle is reached after 2 seconds.
	bool ramp() const { return key & Key::COLOR_RAMP; }
	// A trail is made of trail_divisor particles in a row, and the place in it becomes the x of
	// the lookup: with a divisor of 4, NUMBER 4 to 7 give 0, 1/3, 2/3 and 1. The shader's test
	// trail_divisor > 1 prevents a division by zero when the divisor is 1. base_number is the same
	// for the whole trail, 1 in the example, so its particles start from the same random seed. The
	// factor has to be applied before base_scale is multiplied into the axes.
	bool trail_size() const { return key & Key::TRAIL_SIZE; }
	// Uses the same place in the trail as the size does, but multiplies the whole of COLOR, alpha
	// included, where the size takes the red channel alone. It works on top of the colour ramp()
	// has picked and of the emission colour, so its row follows both. If the modifier's alpha is
	// 1.0 at one end and 0.5 at the other, a COLOR alpha of 0.8 stays 0.8 at the first and becomes
	// 0.4 at the last.
	bool trail_color() const { return key & Key::TRAIL_COLOR; }
	// The key may carry this bit only together with a point shape. The uniform's row asks for
	// points() as well, but the COLOR row asks for this bit alone, and it reads
	// emission_texture_color and emission_tex_ofs, which are declared only under points(). With a
	// box the text would name both undeclared and fail to compile. The colour is fetched at the
	// same texel as the position, so the two textures need the same width and point order.
	bool emission_color() const { return key & Key::EMISSION_COLOR; }
};

// A row's text may span many literals, since the compiler joins neighbours into one m_text. Commas
// inside them or inside the parentheses of a call do not split the macro arguments, but a bare
// comma in a condition would. Rows depend on their order: uniforms and helpers are declared before
// use, and a block opened in one row can be closed in a later one. The spawn and process blocks
// are opened and closed by rows whose condition is true, so the braces balance for each key.
#define QV_ROW(m_condition, m_text) \
	FragmentRow<KeyShape> { [](const KeyShape &s) -> bool { return (m_condition); }, m_text }

// Uniforms, the random helpers, then vertex(): the spawn branch, the
// process branch, colour, orientation, scale and the end of life.
const FragmentRow<KeyShape> rows[] = {
	QV_ROW(true,
			"shader_type particles;\n"
			"uniform vec3 direction;\n"
			"uniform float spread;\n"
			"uniform float flatness;\n"),
	QV_ROW(true,
			"uniform float initial_linear_velocity;\n"
			"uniform float initial_angle;\n"
			"uniform float angular_velocity;\n"
			"uniform float orbit_velocity;\n"
			"uniform float linear_accel;\n"
			"uniform float radial_accel;\n"
			"uniform float tangent_accel;\n"
			"uniform float damping;\n"
			"uniform float scale;\n"
			"uniform float hue_variation;\n"
			"uniform float anim_speed;\n"
			"uniform float anim_offset;\n"),
	QV_ROW(true,
			"uniform float initial_linear_velocity_random;\n"
			"uniform float initial_angle_random;\n"
			"uniform float angular_velocity_random;\n"
			"uniform float orbit_velocity_random;\n"
			"uniform float linear_accel_random;\n"
			"uniform float radial_accel_random;\n"
			"uniform float tangent_accel_random;\n"
			"uniform float damping_random;\n"
			"uniform float scale_random;\n"
			"uniform float hue_variation_random;\n"
			"uniform float anim_speed_random;\n"
			"uniform float anim_offset_random;\n"),
	QV_ROW(true,
			"uniform float lifetime_randomness;\n"),
	QV_ROW(s.shape() == PM::EMISSION_SHAPE_SPHERE,
			"uniform float emission_sphere_radius;\n"),
	QV_ROW(s.shape() == PM::EMISSION_SHAPE_BOX,
			"uniform vec3 emission_box_extents;\n"),
	QV_ROW(s.shape() == PM::EMISSION_SHAPE_DIRECTED_POINTS,
			"uniform sampler2D emission_texture_normal : hint_black;\n"),
	QV_ROW(s.points(),
			"uniform sampler2D emission_texture_points : hint_black;\n"
			"uniform int emission_texture_point_count;\n"),
	QV_ROW(s.points() && s.emission_color(),
			"uniform sampler2D emission_texture_color : hint_white;\n"),
	QV_ROW(true,
			"uniform vec4 color_value : hint_color;\n"
			"uniform int trail_divisor;\n"
			"uniform vec3 gravity;\n"),
	QV_ROW(s.ramp(),
			"uniform sampler2D color_ramp;\n"),
	QV_ROW(s.tex(PM::PARAM_INITIAL_LINEAR_VELOCITY),
			"uniform sampler2D linear_velocity_texture;\n"),
	QV_ROW(s.tex(PM::PARAM_ORBIT_VELOCITY),
			"uniform sampler2D orbit_velocity_texture;\n"),
	QV_ROW(s.tex(PM::PARAM_ANGULAR_VELOCITY),
			"uniform sampler2D angular_velocity_texture;\n"),
	QV_ROW(s.tex(PM::PARAM_LINEAR_ACCEL),
			"uniform sampler2D linear_accel_texture;\n"),
	QV_ROW(s.tex(PM::PARAM_RADIAL_ACCEL),
			"uniform sampler2D radial_accel_texture;\n"),
	QV_ROW(s.tex(PM::PARAM_TANGENTIAL_ACCEL),
			"uniform sampler2D tangent_accel_texture;\n"),
	QV_ROW(s.tex(PM::PARAM_DAMPING),
			"uniform sampler2D damping_texture;\n"),
	QV_ROW(s.tex(PM::PARAM_ANGLE),
			"uniform sampler2D angle_texture;\n"),
	QV_ROW(s.tex(PM::PARAM_SCALE),
			"uniform sampler2D scale_texture;\n"),
	QV_ROW(s.tex(PM::PARAM_HUE_VARIATION),
			"uniform sampler2D hue_variation_texture;\n"),
	QV_ROW(s.tex(PM::PARAM_ANIM_SPEED),
			"uniform sampler2D anim_speed_texture;\n"),
	QV_ROW(s.tex(PM::PARAM_ANIM_OFFSET),
			"uniform sampler2D anim_offset_texture;\n"),
	QV_ROW(s.trail_size(),
			"uniform sampler2D trail_size_modifier;\n"),
	QV_ROW(s.trail_color(),
			"uniform sampler2D trail_color_modifier;\n"),
	QV_ROW(true,
			"\n\n"),
	QV_ROW(true,
			"float rand_from_seed(inout uint seed) {\n"
			"\tint k;\n"
			"\tint s = int(seed);\n"
			"\tif (s == 0)\n"
			"\ts = 305420679;\n"
			"\tk = s / 127773;\n"
			"\ts = 16807 * (s - k * 127773) - 2836 * k;\n"
			"\tif (s < 0)\n"
			"\t\ts += 2147483647;\n"
			"\tseed = uint(s);\n"
			"\treturn float(seed % uint(65536)) / 65535.0;\n"
			"}\n"
			"\n"),
	QV_ROW(true,
			"float rand_from_seed_m1_p1(inout uint seed) {\n"
			"\treturn rand_from_seed(seed) * 2.0 - 1.0;\n"
			"}\n"
			"\n"),
	QV_ROW(true,
			"uint hash(uint x) {\n"
			"\tx = ((x >> uint(16)) ^ x) * uint(73244475);\n"
			"\tx = ((x >> uint(16)) ^ x) * uint(73244475);\n"
			"\tx = (x >> uint(16)) ^ x;\n"
			"\treturn x;\n"
			"}\n"
			"\n"),
	QV_ROW(true,
			"void vertex() {\n"
			"\tuint base_number = NUMBER / uint(trail_divisor);\n"
			"\tuint alt_seed = hash(base_number + uint(1) + RANDOM_SEED);\n"
			"\tfloat angle_rand = rand_from_seed(alt_seed);\n"
			"\tfloat scale_rand = rand_from_seed(alt_seed);\n"
			"\tfloat hue_rot_rand = rand_from_seed(alt_seed);\n"
			"\tfloat anim_offset_rand = rand_from_seed(alt_seed);\n"
			"\tfloat pi = 3.14159;\n"
			"\tfloat degree_to_rad = pi / 180.0;\n"
			"\n"),
	QV_ROW(s.points(),
			"\tint point = min(emission_texture_point_count - 1, int(rand_from_seed(alt_seed) * float(emission_texture_point_count)));\n"
			"\tivec2 emission_tex_size = textureSize(emission_texture_points, 0);\n"
			"\tivec2 emission_tex_ofs = ivec2(point % emission_tex_size.x, point / emission_tex_size.x);\n"),
	QV_ROW(true,
			"\tbool restart = false;\n"
			"\tif (CUSTOM.y > CUSTOM.w) {\n"
			"\t\trestart = true;\n"
			"\t}\n\n"),
	QV_ROW(true,
			"\tif (RESTART || restart) {\n"),
	QV_ROW(s.tex(PM::PARAM_INITIAL_LINEAR_VELOCITY),
			"\t\tfloat tex_linear_velocity = textureLod(linear_velocity_texture, vec2(0.0, 0.0), 0.0).r;\n"),
	QV_ROW(!s.tex(PM::PARAM_INITIAL_LINEAR_VELOCITY),
			"\t\tfloat tex_linear_velocity = 0.0;\n"),
	QV_ROW(s.tex(PM::PARAM_ANGLE),
			"\t\tfloat tex_angle = textureLod(angle_texture, vec2(0.0, 0.0), 0.0).r;\n"),
	QV_ROW(!s.tex(PM::PARAM_ANGLE),
			"\t\tfloat tex_angle = 0.0;\n"),
	QV_ROW(s.tex(PM::PARAM_ANIM_OFFSET),
			"\t\tfloat tex_anim_offset = textureLod(anim_offset_texture, vec2(0.0, 0.0), 0.0).r;\n"),
	QV_ROW(!s.tex(PM::PARAM_ANIM_OFFSET),
			"\t\tfloat tex_anim_offset = 0.0;\n"),
	QV_ROW(true,
			"\t\tfloat spread_rad = spread * degree_to_rad;\n"
			"\t\tfloat angle1_rad = rand_from_seed_m1_p1(alt_seed) * spread_rad;\n"),
	QV_ROW(s.fl(PM::FLAG_DISABLE_Z),
			"\t\tangle1_rad += direction.x != 0.0 ? atan(direction.y, direction.x) : sign(direction.y) * (pi / 2.0);\n"
			"\t\tvec3 rot = vec3(cos(angle1_rad), sin(angle1_rad), 0.0);\n"
			"\t\tVELOCITY = rot * initial_linear_velocity * mix(1.0, rand_from_seed(alt_seed), initial_linear_velocity_random);\n"),
	QV_ROW(!s.fl(PM::FLAG_DISABLE_Z),
			"\t\tfloat angle2_rad = rand_from_seed_m1_p1(alt_seed) * spread_rad * (1.0 - flatness);\n"
			"\t\tangle1_rad += direction.z != 0.0 ? atan(direction.x, direction.z) : sign(direction.x) * (pi / 2.0);\n"
			// The elevation is the direction's own, against its whole
			// horizontal length: against |z| alone, a direction with both an
			// x and a z part would be taken as steeper than it is. The same
			// as on the CPU.
			"\t\tfloat direction_xz_length = length(direction.xz);\n"
			"\t\tfloat elevation_rad = direction_xz_length != 0.0 ? atan(direction.y, direction_xz_length) : sign(direction.y) * (pi / 2.0);\n"
			"\t\tangle2_rad += elevation_rad;\n"
			// The elevation with its spread is shaped towards the
			// horizontal (its cosine divided by the root of it). That pulls
			// every elevation but the level towards the level, the
			// direction's own too: without spread (0, 1, 1) would leave 40
			// degrees up, not 45, and an upright one 0.0002 off upright,
			// from the float cosine of a right angle. The particle is turned
			// back by that pull on the direction's own elevation, so it
			// leaves along the direction and its spread keeps the shaping; a
			// level direction has no pull. The same as on the CPU.
			"\t\tfloat angle2_cos = cos(angle2_rad);\n"
			"\t\tfloat elevation_cos = cos(elevation_rad);\n"
			"\t\tfloat lean_rad = atan(sin(elevation_rad), elevation_cos / max(0.0001, sqrt(abs(elevation_cos)))) - elevation_rad;\n"
			"\t\tangle2_rad = atan(sin(angle2_rad), angle2_cos / max(0.0001, sqrt(abs(angle2_cos)))) - lean_rad; // better uniform distribution\n"
			"\t\tvec3 vec_direction = vec3(sin(angle1_rad) * cos(angle2_rad), sin(angle2_rad), cos(angle1_rad) * cos(angle2_rad));\n"
			"\t\tVELOCITY = vec_direction * initial_linear_velocity * mix(1.0, rand_from_seed(alt_seed), initial_linear_velocity_random);\n"),
	QV_ROW(true,
			"\t\tfloat base_angle = (initial_angle + tex_angle) * mix(1.0, angle_rand, initial_angle_random);\n"
			"\t\tCUSTOM.x = base_angle * degree_to_rad;\n"
			"\t\tCUSTOM.y = 0.0;\n"
			"\t\tCUSTOM.w = (1.0 - lifetime_randomness * rand_from_seed(alt_seed));\n"
			"\t\tCUSTOM.z = (anim_offset + tex_anim_offset) * mix(1.0, anim_offset_rand, anim_offset_random);\n"),
	QV_ROW(s.shape() == PM::EMISSION_SHAPE_SPHERE,
			"\t\tfloat s = rand_from_seed(alt_seed) * 2.0 - 1.0;\n"
			"\t\tfloat t = rand_from_seed(alt_seed) * 2.0 * pi;\n"
			"\t\tfloat radius = emission_sphere_radius * sqrt(1.0 - s * s);\n"
			"\t\tTRANSFORM[3].xyz = vec3(radius * cos(t), radius * sin(t), emission_sphere_radius * s);\n"),
	QV_ROW(s.shape() == PM::EMISSION_SHAPE_BOX,
			"\t\tTRANSFORM[3].xyz = vec3(rand_from_seed(alt_seed) * 2.0 - 1.0, rand_from_seed(alt_seed) * 2.0 - 1.0, rand_from_seed(alt_seed) * 2.0 - 1.0) * emission_box_extents;\n"),
	QV_ROW(s.points(),
			"\t\tTRANSFORM[3].xyz = texelFetch(emission_texture_points, emission_tex_ofs, 0).xyz;\n"),
	QV_ROW(s.shape() == PM::EMISSION_SHAPE_DIRECTED_POINTS && s.fl(PM::FLAG_DISABLE_Z),
			"\t\tmat2 rotm;"
			"\t\trotm[0] = texelFetch(emission_texture_normal, emission_tex_ofs, 0).xy;\n"
			"\t\trotm[1] = rotm[0].yx * vec2(1.0, -1.0);\n"
			"\t\tVELOCITY.xy = rotm * VELOCITY.xy;\n"),
	QV_ROW(s.shape() == PM::EMISSION_SHAPE_DIRECTED_POINTS && !s.fl(PM::FLAG_DISABLE_Z),
			"\t\tvec3 normal = texelFetch(emission_texture_normal, emission_tex_ofs, 0).xyz;\n"
			"\t\tvec3 v0 = abs(normal.z) < 0.999 ? vec3(0.0, 0.0, 1.0) : vec3(0.0, 1.0, 0.0);\n"
			"\t\tvec3 tangent = normalize(cross(v0, normal));\n"
			"\t\tvec3 bitangent = normalize(cross(tangent, normal));\n"
			"\t\tVELOCITY = mat3(tangent, bitangent, normal) * VELOCITY;\n"),
	QV_ROW(true,
			"\t\tVELOCITY = (EMISSION_TRANSFORM * vec4(VELOCITY, 0.0)).xyz;\n"
			"\t\tTRANSFORM = EMISSION_TRANSFORM * TRANSFORM;\n"),
	QV_ROW(s.fl(PM::FLAG_DISABLE_Z),
			"\t\tVELOCITY.z = 0.0;\n"
			"\t\tTRANSFORM[3].z = 0.0;\n"),
	QV_ROW(true,
			"\t} else {\n"
			"\t\tCUSTOM.y += DELTA / LIFETIME;\n"),
	QV_ROW(s.tex(PM::PARAM_INITIAL_LINEAR_VELOCITY),
			"\t\tfloat tex_linear_velocity = textureLod(linear_velocity_texture, vec2(CUSTOM.y, 0.0), 0.0).r;\n"),
	QV_ROW(!s.tex(PM::PARAM_INITIAL_LINEAR_VELOCITY),
			"\t\tfloat tex_linear_velocity = 0.0;\n"),
	QV_ROW(s.fl(PM::FLAG_DISABLE_Z) && s.tex(PM::PARAM_ORBIT_VELOCITY),
			"\t\tfloat tex_orbit_velocity = textureLod(orbit_velocity_texture, vec2(CUSTOM.y, 0.0), 0.0).r;\n"),
	QV_ROW(s.fl(PM::FLAG_DISABLE_Z) && !s.tex(PM::PARAM_ORBIT_VELOCITY),
			"\t\tfloat tex_orbit_velocity = 0.0;\n"),
	QV_ROW(s.tex(PM::PARAM_ANGULAR_VELOCITY),
			"\t\tfloat tex_angular_velocity = textureLod(angular_velocity_texture, vec2(CUSTOM.y, 0.0), 0.0).r;\n"),
	QV_ROW(!s.tex(PM::PARAM_ANGULAR_VELOCITY),
			"\t\tfloat tex_angular_velocity = 0.0;\n"),
	QV_ROW(s.tex(PM::PARAM_LINEAR_ACCEL),
			"\t\tfloat tex_linear_accel = textureLod(linear_accel_texture, vec2(CUSTOM.y, 0.0), 0.0).r;\n"),
	QV_ROW(!s.tex(PM::PARAM_LINEAR_ACCEL),
			"\t\tfloat tex_linear_accel = 0.0;\n"),
	QV_ROW(s.tex(PM::PARAM_RADIAL_ACCEL),
			"\t\tfloat tex_radial_accel = textureLod(radial_accel_texture, vec2(CUSTOM.y, 0.0), 0.0).r;\n"),
	QV_ROW(!s.tex(PM::PARAM_RADIAL_ACCEL),
			"\t\tfloat tex_radial_accel = 0.0;\n"),
	QV_ROW(s.tex(PM::PARAM_TANGENTIAL_ACCEL),
			"\t\tfloat tex_tangent_accel = textureLod(tangent_accel_texture, vec2(CUSTOM.y, 0.0), 0.0).r;\n"),
	QV_ROW(!s.tex(PM::PARAM_TANGENTIAL_ACCEL),
			"\t\tfloat tex_tangent_accel = 0.0;\n"),
	QV_ROW(s.tex(PM::PARAM_DAMPING),
			"\t\tfloat tex_damping = textureLod(damping_texture, vec2(CUSTOM.y, 0.0), 0.0).r;\n"),
	QV_ROW(!s.tex(PM::PARAM_DAMPING),
			"\t\tfloat tex_damping = 0.0;\n"),
	QV_ROW(s.tex(PM::PARAM_ANGLE),
			"\t\tfloat tex_angle = textureLod(angle_texture, vec2(CUSTOM.y, 0.0), 0.0).r;\n"),
	QV_ROW(!s.tex(PM::PARAM_ANGLE),
			"\t\tfloat tex_angle = 0.0;\n"),
	QV_ROW(s.tex(PM::PARAM_ANIM_SPEED),
			"\t\tfloat tex_anim_speed = textureLod(anim_speed_texture, vec2(CUSTOM.y, 0.0), 0.0).r;\n"),
	QV_ROW(!s.tex(PM::PARAM_ANIM_SPEED),
			"\t\tfloat tex_anim_speed = 0.0;\n"),
	QV_ROW(s.tex(PM::PARAM_ANIM_OFFSET),
			"\t\tfloat tex_anim_offset = textureLod(anim_offset_texture, vec2(CUSTOM.y, 0.0), 0.0).r;\n"),
	QV_ROW(!s.tex(PM::PARAM_ANIM_OFFSET),
			"\t\tfloat tex_anim_offset = 0.0;\n"),
	QV_ROW(true,
			"\t\tvec3 force = gravity;\n"
			"\t\tvec3 pos = TRANSFORM[3].xyz;\n"),
	QV_ROW(s.fl(PM::FLAG_DISABLE_Z),
			"\t\tpos.z = 0.0;\n"),
	QV_ROW(true,
			"\t\t// apply linear acceleration\n"
			"\t\tforce += length(VELOCITY) > 0.0 ? normalize(VELOCITY) * (linear_accel + tex_linear_accel) * mix(1.0, rand_from_seed(alt_seed), linear_accel_random) : vec3(0.0);\n"),
	QV_ROW(true,
			"\t\t// apply radial acceleration\n"
			"\t\tvec3 org = EMISSION_TRANSFORM[3].xyz;\n"
			"\t\tvec3 diff = pos - org;\n"
			"\t\tforce += length(diff) > 0.0 ? normalize(diff) * (radial_accel + tex_radial_accel) * mix(1.0, rand_from_seed(alt_seed), radial_accel_random) : vec3(0.0);\n"),
	QV_ROW(true,
			"\t\t// apply tangential acceleration;\n"),
	QV_ROW(s.fl(PM::FLAG_DISABLE_Z),
			"\t\tforce += length(diff.yx) > 0.0 ? vec3(normalize(diff.yx * vec2(-1.0, 1.0)), 0.0) * ((tangent_accel + tex_tangent_accel) * mix(1.0, rand_from_seed(alt_seed), tangent_accel_random)) : vec3(0.0);\n"),
	QV_ROW(!s.fl(PM::FLAG_DISABLE_Z),
			"\t\tvec3 crossDiff = cross(normalize(diff), normalize(gravity));\n"
			"\t\tforce += length(crossDiff) > 0.0 ? normalize(crossDiff) * ((tangent_accel + tex_tangent_accel) * mix(1.0, rand_from_seed(alt_seed), tangent_accel_random)) : vec3(0.0);\n"),
	QV_ROW(true,
			"\t\t// apply attractor forces\n"
			"\t\tVELOCITY += force * DELTA;\n"
			"\t\t// orbit velocity\n"),
	QV_ROW(s.fl(PM::FLAG_DISABLE_Z),
			"\t\tfloat orbit_amount = (orbit_velocity + tex_orbit_velocity) * mix(1.0, rand_from_seed(alt_seed), orbit_velocity_random);\n"
			"\t\tif (orbit_amount != 0.0) {\n"
			"\t\t     float ang = orbit_amount * DELTA * pi * 2.0;\n"
			"\t\t     mat2 rot = mat2(vec2(cos(ang), -sin(ang)), vec2(sin(ang), cos(ang)));\n"
			"\t\t     TRANSFORM[3].xy -= diff.xy;\n"
			"\t\t     TRANSFORM[3].xy += rot * diff.xy;\n"
			"\t\t}\n"),
	QV_ROW(s.tex(PM::PARAM_INITIAL_LINEAR_VELOCITY),
			"\t\tVELOCITY = normalize(VELOCITY) * tex_linear_velocity;\n"),
	QV_ROW(true,
			"\t\tif (damping + tex_damping > 0.0) {\n"
			"\t\t\tfloat v = length(VELOCITY);\n"
			"\t\t\tfloat damp = (damping + tex_damping) * mix(1.0, rand_from_seed(alt_seed), damping_random);\n"
			"\t\t\tv -= damp * DELTA;\n"
			"\t\t\tif (v < 0.0) {\n"
			"\t\t\t\tVELOCITY = vec3(0.0);\n"
			"\t\t\t} else {\n"
			"\t\t\t\tVELOCITY = normalize(VELOCITY) * v;\n"
			"\t\t\t}\n"
			"\t\t}\n"),
	QV_ROW(true,
			"\t\tfloat base_angle = (initial_angle + tex_angle) * mix(1.0, angle_rand, initial_angle_random);\n"
			"\t\tbase_angle += CUSTOM.y * LIFETIME * (angular_velocity + tex_angular_velocity) * mix(1.0, rand_from_seed(alt_seed) * 2.0 - 1.0, angular_velocity_random);\n"
			"\t\tCUSTOM.x = base_angle * degree_to_rad;\n"
			"\t\tCUSTOM.z = (anim_offset + tex_anim_offset) * mix(1.0, anim_offset_rand, anim_offset_random) + CUSTOM.y * (anim_speed + tex_anim_speed) * mix(1.0, rand_from_seed(alt_seed), anim_speed_random);\n"
			"\t}\n"),
	QV_ROW(s.tex(PM::PARAM_SCALE),
			"\tfloat tex_scale = textureLod(scale_texture, vec2(CUSTOM.y, 0.0), 0.0).r;\n"),
	QV_ROW(!s.tex(PM::PARAM_SCALE),
			"\tfloat tex_scale = 1.0;\n"),
	QV_ROW(s.tex(PM::PARAM_HUE_VARIATION),
			"\tfloat tex_hue_variation = textureLod(hue_variation_texture, vec2(CUSTOM.y, 0.0), 0.0).r;\n"),
	QV_ROW(!s.tex(PM::PARAM_HUE_VARIATION),
			"\tfloat tex_hue_variation = 0.0;\n"),
	QV_ROW(true,
			"\tfloat hue_rot_angle = (hue_variation + tex_hue_variation) * pi * 2.0 * mix(1.0, hue_rot_rand * 2.0 - 1.0, hue_variation_random);\n"
			"\tfloat hue_rot_c = cos(hue_rot_angle);\n"
			"\tfloat hue_rot_s = sin(hue_rot_angle);\n"),
	QV_ROW(true,
			"\tmat4 hue_rot_mat = mat4(vec4(0.299, 0.587, 0.114, 0.0),\n"
			"\t\t\tvec4(0.299, 0.587, 0.114, 0.0),\n"
			"\t\t\tvec4(0.299, 0.587, 0.114, 0.0),\n"
			"\t\t\tvec4(0.000, 0.000, 0.000, 1.0)) +\n"
			"\t\tmat4(vec4(0.701, -0.587, -0.114, 0.0),\n"
			"\t\t\tvec4(-0.299, 0.413, -0.114, 0.0),\n"
			"\t\t\tvec4(-0.300, -0.588, 0.886, 0.0),\n"
			"\t\t\tvec4(0.000, 0.000, 0.000, 0.0)) * hue_rot_c +\n"
			"\t\tmat4(vec4(0.168, 0.330, -0.497, 0.0),\n"
			"\t\t\tvec4(-0.328, 0.035,  0.292, 0.0),\n"
			"\t\t\tvec4(1.250, -1.050, -0.203, 0.0),\n"
			"\t\t\tvec4(0.000, 0.000, 0.000, 0.0)) * hue_rot_s;\n"),
	QV_ROW(s.ramp(),
			"\tCOLOR = hue_rot_mat * textureLod(color_ramp, vec2(CUSTOM.y, 0.0), 0.0);\n"),
	QV_ROW(!s.ramp(),
			"\tCOLOR = hue_rot_mat * color_value;\n"),
	QV_ROW(s.emission_color(),
			"\tCOLOR *= texelFetch(emission_texture_color, emission_tex_ofs, 0);\n"),
	QV_ROW(s.trail_color(),
			"\tif (trail_divisor > 1) {\n"
			"\t\tCOLOR *= textureLod(trail_color_modifier, vec2(float(int(NUMBER) % trail_divisor) / float(trail_divisor - 1), 0.0), 0.0);\n"
			"\t}\n"),
	QV_ROW(true,
			"\n"),
	QV_ROW(s.fl(PM::FLAG_DISABLE_Z) && s.fl(PM::FLAG_ALIGN_Y_TO_VELOCITY),
			"\tif (length(VELOCITY) > 0.0) {\n"
			"\t\tTRANSFORM[1].xyz = normalize(VELOCITY);\n"
			"\t} else {\n"
			"\t\tTRANSFORM[1].xyz = normalize(TRANSFORM[1].xyz);\n"
			"\t}\n"
			"\tTRANSFORM[0].xyz = normalize(cross(TRANSFORM[1].xyz, TRANSFORM[2].xyz));\n"),
	QV_ROW(s.fl(PM::FLAG_DISABLE_Z) && !s.fl(PM::FLAG_ALIGN_Y_TO_VELOCITY),
			"\tTRANSFORM[0] = vec4(cos(CUSTOM.x), -sin(CUSTOM.x), 0.0, 0.0);\n"
			"\tTRANSFORM[1] = vec4(sin(CUSTOM.x), cos(CUSTOM.x), 0.0, 0.0);\n"),
	QV_ROW(s.fl(PM::FLAG_DISABLE_Z),
			"\tTRANSFORM[2] = vec4(0.0, 0.0, 1.0, 0.0);\n"),
	QV_ROW(!s.fl(PM::FLAG_DISABLE_Z) && s.fl(PM::FLAG_ALIGN_Y_TO_VELOCITY),
			"\tif (length(VELOCITY) > 0.0) {\n"
			"\t\tTRANSFORM[1].xyz = normalize(VELOCITY);\n"
			"\t} else {\n"
			"\t\tTRANSFORM[1].xyz = normalize(TRANSFORM[1].xyz);\n"
			"\t}\n"
			"\tif (TRANSFORM[1].xyz == normalize(TRANSFORM[0].xyz)) {\n"
			"\t\tTRANSFORM[0].xyz = normalize(cross(normalize(TRANSFORM[1].xyz), normalize(TRANSFORM[2].xyz)));\n"
			"\t\tTRANSFORM[2].xyz = normalize(cross(normalize(TRANSFORM[0].xyz), normalize(TRANSFORM[1].xyz)));\n"
			"\t} else {\n"
			"\t\tTRANSFORM[2].xyz = normalize(cross(normalize(TRANSFORM[0].xyz), normalize(TRANSFORM[1].xyz)));\n"
			"\t\tTRANSFORM[0].xyz = normalize(cross(normalize(TRANSFORM[1].xyz), normalize(TRANSFORM[2].xyz)));\n"
			"\t}\n"),
	QV_ROW(!s.fl(PM::FLAG_DISABLE_Z) && !s.fl(PM::FLAG_ALIGN_Y_TO_VELOCITY),
			"\tTRANSFORM[0].xyz = normalize(TRANSFORM[0].xyz);\n"
			"\tTRANSFORM[1].xyz = normalize(TRANSFORM[1].xyz);\n"
			"\tTRANSFORM[2].xyz = normalize(TRANSFORM[2].xyz);\n"),
	QV_ROW(!s.fl(PM::FLAG_DISABLE_Z) && s.fl(PM::FLAG_ROTATE_Y),
			"\tTRANSFORM = TRANSFORM * mat4(vec4(cos(CUSTOM.x), 0.0, -sin(CUSTOM.x), 0.0), vec4(0.0, 1.0, 0.0, 0.0), vec4(sin(CUSTOM.x), 0.0, cos(CUSTOM.x), 0.0), vec4(0.0, 0.0, 0.0, 1.0));\n"),
	QV_ROW(true,
			"\tfloat base_scale = tex_scale * mix(scale, 1.0, scale_random * scale_rand);\n"
			"\tif (base_scale < 0.000001) {\n"
			"\t\tbase_scale = 0.000001;\n"
			"\t}\n"),
	QV_ROW(s.trail_size(),
			"\tif (trail_divisor > 1) {\n"
			"\t\tbase_scale *= textureLod(trail_size_modifier, vec2(float(int(NUMBER) % trail_divisor) / float(trail_divisor - 1), 0.0), 0.0).r;\n"
			"\t}\n"),
	QV_ROW(true,
			"\tTRANSFORM[0].xyz *= base_scale;\n"
			"\tTRANSFORM[1].xyz *= base_scale;\n"
			"\tTRANSFORM[2].xyz *= base_scale;\n"),
	QV_ROW(s.fl(PM::FLAG_DISABLE_Z),
			"\tVELOCITY.z = 0.0;\n"
			"\tTRANSFORM[3].z = 0.0;\n"),
	QV_ROW(true,
			"\tif (CUSTOM.y > CUSTOM.w) {"
			"\t\tACTIVE = false;\n"
			"\t}\n"
			"}\n"
			"\n"),
};

#undef QV_ROW

} // namespace

String ParticlesMaterial::generate_code(uint32_t p_key) {
	// Row order also fixes which random number goes where, as each draw moves alt_seed on. The
	// four draws at the top of vertex() come before the conditional ones and before the branch, so
	// spawn and process work with the same angle_rand and anim_offset_rand and the angle carries
	// on from its start without a jump. A draw added above them would shift all the later ones. In
	// mix(1.0, r, randomness), 0 gives 1.0 and 1 gives r; 0.5 with r = 0.2 gives 0.6.
	return join_fragments(rows, KeyShape{ p_key });
}
