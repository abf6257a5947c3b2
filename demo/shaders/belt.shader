shader_type canvas_item;

// The conveyor belt's slats: bands of two colours, "period" window pixels
// apart, drawn "offset" pixels to the right. The kitchen moves the offset
// with its dishes, so the slats ride at the dishes' speed and stop when the
// kitchen pauses.
uniform vec4 slat_dark : hint_color = vec4(0.25, 0.22, 0.2, 1.0);
uniform vec4 slat_light : hint_color = vec4(0.4, 0.35, 0.3, 1.0);
uniform float offset = 0.0;
uniform float period = 40.0;

void fragment() {
	float band = step(0.5, fract((FRAGCOORD.x - offset) / period));
	COLOR = mix(slat_dark, slat_light, band);
}
