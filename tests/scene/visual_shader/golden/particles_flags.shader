shader_type particles;
render_mode disable_force, keep_data;




void vertex() {
// Output:0

}

void fragment() {
// Output:0

}

void light() {
// Output:0

}
