#ifndef QV_REGISTER_GUI_TYPES_H
#define QV_REGISTER_GUI_TYPES_H

// The controls, the viewports' GUI half, the GUI settings and the themes:
// the built-in default theme, and the project's custom font and theme when
// the settings name ones that load. Registered last of the scene areas, as
// loading those files may take any scene resource class.

void register_scene_gui_types();
void unregister_scene_gui_types();

#endif // QV_REGISTER_GUI_TYPES_H
