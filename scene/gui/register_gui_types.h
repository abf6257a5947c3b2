#ifndef QV_REGISTER_GUI_TYPES_H
#define QV_REGISTER_GUI_TYPES_H

#include "scene/resources/scene_registration_entry.h"

// The controls and the viewports' GUI half; the GUI settings and the
// themes: the built-in default theme, and the project's custom font and
// theme when the settings name ones that load, a step of their own after
// every scene class, as loading those files may take any scene resource
// class. The area's registration table.

SceneRegistrationTable scene_gui_registration();
void unregister_scene_gui_types();

// Whether dialogs swap their OK and Cancel buttons: declared once the
// first two runs of classes are registered (every control among them),
// which places it after the settings the controls declare and before the
// layer names among the settings.
void register_scene_dialog_settings();
// The theme settings and the themes: the last step of the registration.
void register_scene_gui_theme();

#endif // QV_REGISTER_GUI_TYPES_H
