#include "scene/register_scene_types.h"

#include "scene/2d/register_2d_types.h"
#include "scene/3d/register_3d_types.h"
#include "scene/animation/register_animation_types.h"
#include "scene/audio/register_audio_types.h"
#include "scene/gui/register_gui_types.h"
#include "scene/main/register_main_types.h"
#include "scene/navigation_2d/register_navigation_2d_types.h"
#include "scene/navigation_3d/register_navigation_3d_types.h"
#include "scene/particles/register_particles_types.h"
#include "scene/physics_3d/register_physics_3d_types.h"
#include "scene/resources/register_packed_types.h"
#include "scene/resources/register_resources_types.h"
#include "scene/tiles/register_tiles_types.h"
#include "scene/visual_shader/register_visual_shader_types.h"

// The text format goes to the front of the loader and saver lists before
// the shader format does, which leaves the shader format first; the GUI
// comes last, as its theme step loads the project's files.
void register_scene_types() {
	register_scene_main_types();
	register_scene_packed_types();
	register_scene_resources_types();
	register_scene_visual_shader_types();
	register_scene_2d_types();
	register_scene_3d_types();
	register_scene_physics_3d_types();
	register_scene_audio_types();
	register_scene_animation_types();
	register_scene_particles_types();
	register_scene_navigation_2d_types();
	register_scene_navigation_3d_types();
	register_scene_tiles_types();
	register_scene_gui_types();
	register_scene_dialog_settings();
	register_scene_layer_names();
	register_scene_gui_theme();
}

void unregister_scene_types() {
	unregister_scene_gui_types();
	unregister_scene_resources_types();
	unregister_scene_packed_types();
	unregister_scene_main_types();
}
