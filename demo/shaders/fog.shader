shader_type canvas_item;

// Steam over the kitchen wall: three layers of smooth value noise drifting
// slowly up and to the right, faint enough that the wall shows through.
// Counted in window pixels, so it does not depend on the size of what it
// covers.
uniform vec4 steam : hint_color = vec4(0.95, 0.93, 0.9, 1.0);
uniform float density = 0.12; // the thickest steam's opacity
uniform float scale = 0.006; // noise cells per window pixel
uniform vec2 drift = vec2(0.05, 0.08); // noise cells per second

float hash(vec2 p) {
	return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453);
}

float noise(vec2 p) {
	vec2 i = floor(p);
	vec2 f = fract(p);
	vec2 u = f * f * (3.0 - 2.0 * f);
	float bottom = mix(hash(i), hash(i + vec2(1.0, 0.0)), u.x);
	float top = mix(hash(i + vec2(0.0, 1.0)), hash(i + vec2(1.0, 1.0)), u.x);
	return mix(bottom, top, u.y);
}

void fragment() {
	vec2 p = FRAGCOORD.xy * scale - TIME * drift;
	float n = 0.5 * noise(p) + 0.3 * noise(p * 2.1 + vec2(3.7, 1.9)) + 0.2 * noise(p * 4.3 - vec2(1.3, 5.1));
	COLOR = vec4(steam.rgb, density * smoothstep(0.35, 0.85, n));
}
