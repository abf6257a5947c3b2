shader_type canvas_item;

// The splash's sweep: a glowing edge runs across the logo from left to
// right, ragged (its texels are passed by a threshold that varies from cell
// to cell), as "progress" goes from 0 to 1. The logo itself is drawn whole
// all along, as the boot splash showed it before this scene took over; at 0
// and at 1 it is exactly as drawn.
uniform float progress : hint_range(0, 1) = 0.0;
uniform vec4 glow : hint_color = vec4(1.0, 0.85, 0.45, 1.0);
uniform float edge = 0.12; // the glowing edge's width, in parts of the logo

float grain(vec2 cell) {
	return fract(sin(dot(cell, vec2(12.9898, 78.233))) * 43758.5453);
}

void fragment() {
	vec4 texel = texture(TEXTURE, UV);
	float front = progress * (1.0 + 2.0 * edge) - edge;
	float threshold = UV.x + (grain(floor(UV * vec2(48.0, 16.0))) - 0.5) * edge;
	float passed = step(threshold, front);
	float near = (1.0 - smoothstep(0.0, edge, front - threshold)) * (1.0 - step(1.0, progress));
	COLOR = vec4(mix(texel.rgb, glow.rgb, near * passed), texel.a);
}
