#ifndef QV_REGISTER_GUI_TYPES_H
#define QV_REGISTER_GUI_TYPES_H

// The controls and the viewports' GUI half, registered last of the scene
// areas; the GUI settings and the themes: the built-in default theme, and
// the project's custom font and theme when the settings name ones that
// load, a step of their own after every scene class, as loading those
// files may take any scene resource class.

void register_scene_gui_types();
void unregister_scene_gui_types();

// Whether dialogs swap their OK and Cancel buttons: declared once every
// control is registered, which places it after the settings the controls
// declare and before the layer names among the settings.
void register_scene_dialog_settings();
// The theme settings and the themes: the last step of the registration.
void register_scene_gui_theme();

#endif // QV_REGISTER_GUI_TYPES_H
