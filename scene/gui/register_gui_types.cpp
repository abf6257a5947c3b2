/*
 * Supplies the table through which the GUI classes reach ClassDB, and sets up the project settings
 * and themes that go with them. Each table entry pairs a name with a function; most register one
 * class, some also declare settings or install a hook. Two entries at the end are steps rather
 * than classes: the dialog button order, then the themes. The theme step reads its settings,
 * builds the default theme and then applies the project's own theme over it, and the unregister
 * function clears the default theme again.
 */
#include "scene/gui/register_gui_types.h"

#include "core/config/project_settings.h"
#include "core/io/resource_loader.h"
#include "core/object/class_db.h"
#include "core/os/os.h"
#include "scene/gui/base_button.h"
#include "scene/gui/box_container.h"
#include "scene/gui/button.h"
#include "scene/gui/button_group.h"
#include "scene/gui/center_container.h"
#include "scene/gui/check_box.h"
#include "scene/gui/check_button.h"
#include "scene/gui/color_picker.h"
#include "scene/gui/color_picker_button.h"
#include "scene/gui/color_rect.h"
#include "scene/gui/container.h"
#include "scene/gui/control.h"
#include "scene/gui/grid_container.h"
#include "scene/gui/item_list.h"
#include "scene/gui/graph_edit.h"
#include "scene/gui/graph_node.h"
#include "scene/gui/gui_router.h"
#include "scene/gui/label.h"
#include "scene/gui/line_edit.h"
#include "scene/gui/link_button.h"
#include "scene/gui/margin_container.h"
#include "scene/gui/menu_button.h"
#include "scene/gui/nine_patch_rect.h"
#include "scene/gui/option_button.h"
#include "scene/gui/panel.h"
#include "scene/gui/panel_container.h"
#include "scene/gui/popup.h"
#include "scene/gui/popup_menu.h"
#include "scene/gui/dialogs.h"
#include "scene/gui/file_dialog.h"
#include "scene/gui/progress_bar.h"
#include "scene/gui/range.h"
#include "scene/gui/reference_rect.h"
#include "scene/gui/rich_text_label.h"
#include "scene/gui/scroll_bar.h"
#include "scene/gui/scroll_container.h"
#include "scene/gui/separator.h"
#include "scene/gui/shortcut.h"
#include "scene/gui/slider.h"
#include "scene/gui/spin_box.h"
#include "scene/gui/split_container.h"
#include "scene/gui/tab_container.h"
#include "scene/gui/tabs.h"
#include "scene/gui/text_edit.h"
#include "scene/gui/texture_button.h"
#include "scene/gui/texture_progress.h"
#include "scene/gui/texture_rect.h"
#include "scene/gui/tree.h"
#include "scene/gui/video_player.h"
#include "scene/resources/video_stream.h"
#include "scene/gui/viewport_container.h"
#include "scene/main/viewport.h"
#include "scene/resources/default_theme.h"
#include "scene/resources/font.h"
#include "scene/resources/theme.h"

// The theme settings, the built-in default theme, and the project's custom
// font and theme when they name one that loads.
void register_scene_gui_theme() {
	QV_REPORTS_AS("register_scene_types"); // a step of the scene types' registration
	ProjectSettings *ps = ProjectSettings::get_singleton();
	// With no project settings there are no paths to read, but a default theme is still made,
	// without hidpi and with a null font.
	if (!ps) {
		make_default_theme(false, Ref<Font>());
		return;
	}
	// The three settings below are read once, in this function, so a change to them takes effect
	// only at the next start; the restart flag tells the user so.
	const uint32_t usage = PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_RESTART_IF_CHANGED;
	// GLOBAL_DEF declares the setting with its default and returns the value in force, so a
	// project's own choice wins over the false given here.
	const bool hidpi = GLOBAL_DEF("gui/theme/use_hidpi", false);
	ps->set_custom_property_info("gui/theme/use_hidpi", PropertyInfo(Variant::BOOL, "gui/theme/use_hidpi", PROPERTY_HINT_NONE, "", usage));
	const String theme_path = GLOBAL_DEF("gui/theme/custom", String());
	ps->set_custom_property_info("gui/theme/custom", PropertyInfo(Variant::STRING, "gui/theme/custom", PROPERTY_HINT_FILE, "*.tres,*.res,*.theme", usage));
	const String font_path = GLOBAL_DEF("gui/theme/custom_font", String());
	ps->set_custom_property_info("gui/theme/custom_font", PropertyInfo(Variant::STRING, "gui/theme/custom_font", PROPERTY_HINT_FILE, "*.tres,*.res,*.font", usage));
	Ref<Font> font;
	// With no path set, nothing is loaded or reported. A path that fails to load is reported and
	// leaves the font null, as if none had been named, and the registration goes on.
	if (font_path != String()) {
		font = ResourceLoader::load(font_path);
		if (font.is_null()) {
			ERR_PRINT("Error loading custom font '" + font_path + "'");
		}
	}
	// Made before the custom theme is loaded and whether or not one is named, so the defaults are
	// already in place if that file fails to load.
	make_default_theme(hidpi, font);
	if (theme_path != String()) {
		Ref<Theme> theme = ResourceLoader::load(theme_path);
		if (theme.is_valid()) {
			Theme::set_project_default(theme);
			// The custom font is also made the default font once the project theme is set. A null
			// font is not passed on, so the default font stays as it was.
			if (font.is_valid()) {
				Theme::set_default_font(font);
			}
		} else {
			ERR_PRINT("Error loading custom theme '" + theme_path + "'");
		}
	}
}

// The editor's idle time (which closes an undo step) and history bound,
// read by each TextEdit when it is built.
static void _register_text_edit() {
	// Registered ahead of the settings check, so the class exists even when there are no project
	// settings.
	ClassDB::register_class<TextEdit>();
	ProjectSettings *ps = ProjectSettings::get_singleton();
	if (!ps) {
		return;
	}
	GLOBAL_DEF("gui/timers/text_edit_idle_detect_sec", 3);
	// The hint gives the editor a range of 0 to 10 seconds in hundredths; or_greater lets a larger
	// value be entered. The undo bound below is open at the top in the same way.
	ps->set_custom_property_info("gui/timers/text_edit_idle_detect_sec", PropertyInfo(Variant::REAL, "gui/timers/text_edit_idle_detect_sec", PROPERTY_HINT_RANGE, "0,10,0.01,or_greater"));
	GLOBAL_DEF("gui/common/text_edit_undo_stack_max_size", 1024);
	ps->set_custom_property_info("gui/common/text_edit_undo_stack_max_size", PropertyInfo(Variant::INT, "gui/common/text_edit_undo_stack_max_size", PROPERTY_HINT_RANGE, "0,10000,1,or_greater"));
}

// The platform's own button order is the default, or false when there is no OS object; a value set
// in the project overrides both. Without project settings the dialogs keep the order they already
// have.
void register_scene_dialog_settings() {
	if (ProjectSettings::get_singleton()) {
		AcceptDialog::set_swap_ok_cancel(GLOBAL_DEF("gui/common/swap_ok_cancel", OS::get_singleton() ? OS::get_singleton()->get_swap_ok_cancel() : false));
	}
}

// The order matters. Control comes first, and a base stands ahead of what derives from it, as
// Range does for ProgressBar. Put a new control after its base class and before the two "step:"
// entries, because loading a custom theme or font may need classes registered earlier. An entry
// that must do more than register its class takes a function of its own in place of the macro.
static const SceneRegistrationEntry gui_entries[] = {
	{ "Control", [] {
		 ClassDB::register_class<Control>();
		 // Gives Viewport the function that creates its GUI router, in the same step that makes
		 // Control known.
		 Viewport::gui_factory = &GuiRouter::create;
	 } },
	QV_SCENE_CLASS(Label),
	QV_SCENE_CLASS(LineEdit),
	QV_SCENE_CLASS(RichTextLabel),
	QV_SCENE_CLASS(Container),
	QV_SCENE_VIRTUAL_CLASS(BoxContainer),
	QV_SCENE_CLASS(HBoxContainer),
	QV_SCENE_CLASS(VBoxContainer),
	QV_SCENE_CLASS(CenterContainer),
	QV_SCENE_VIRTUAL_CLASS(Range),
	QV_SCENE_VIRTUAL_CLASS(ScrollBar),
	QV_SCENE_CLASS(HScrollBar),
	QV_SCENE_CLASS(VScrollBar),
	QV_SCENE_CLASS(ProgressBar),
	QV_SCENE_VIRTUAL_CLASS(Slider),
	QV_SCENE_CLASS(HSlider),
	QV_SCENE_CLASS(VSlider),
	QV_SCENE_VIRTUAL_CLASS(Separator),
	QV_SCENE_CLASS(HSeparator),
	QV_SCENE_CLASS(VSeparator),
	QV_SCENE_CLASS(SpinBox),
	// The scroll dead zone, declared as the class is registered.
	{ "ScrollContainer", [] {
		 // Declared before the class is registered, so the setting already has its default when
		 // the first ScrollContainer can be created by name.
		 GLOBAL_DEF("gui/common/default_scroll_deadzone", 0);
		 ClassDB::register_class<ScrollContainer>();
	 } },
	QV_SCENE_VIRTUAL_CLASS(SplitContainer),
	QV_SCENE_CLASS(HSplitContainer),
	QV_SCENE_CLASS(VSplitContainer),
	QV_SCENE_CLASS(ViewportContainer),
	QV_SCENE_CLASS(PanelContainer),
	QV_SCENE_CLASS(MarginContainer),
	QV_SCENE_CLASS(GridContainer),
	QV_SCENE_CLASS(ColorRect),
	QV_SCENE_CLASS(Panel),
	QV_SCENE_CLASS(ReferenceRect),
	QV_SCENE_CLASS(TextureRect),
	QV_SCENE_VIRTUAL_CLASS(VideoStream),
	QV_SCENE_CLASS(VideoPlayer),
	QV_SCENE_CLASS(NinePatchRect),
	QV_SCENE_CLASS(TextureProgress),
	QV_SCENE_CLASS(ShortCut),
	QV_SCENE_VIRTUAL_CLASS(BaseButton),
	QV_SCENE_CLASS(Button),
	QV_SCENE_CLASS(ToolButton),
	QV_SCENE_CLASS(ButtonGroup),
	QV_SCENE_CLASS(CheckBox),
	QV_SCENE_CLASS(CheckButton),
	QV_SCENE_CLASS(TextureButton),
	QV_SCENE_CLASS(LinkButton),
	QV_SCENE_CLASS(MenuButton),
	QV_SCENE_CLASS(OptionButton),
	QV_SCENE_CLASS(Popup),
	QV_SCENE_CLASS(PopupPanel),
	QV_SCENE_CLASS(PopupDialog),
	QV_SCENE_CLASS(PopupMenu),
	QV_SCENE_CLASS(WindowDialog),
	QV_SCENE_CLASS(AcceptDialog),
	QV_SCENE_CLASS(ConfirmationDialog),
	QV_SCENE_CLASS(ItemList),
	QV_SCENE_VIRTUAL_CLASS(TreeItem),
	QV_SCENE_CLASS(Tree),
	QV_SCENE_CLASS(FileDialog),
	{ "TextEdit", &_register_text_edit },
	QV_SCENE_CLASS(Tabs),
	QV_SCENE_CLASS(TabContainer),
	QV_SCENE_CLASS(GraphNode),
	QV_SCENE_CLASS(GraphEdit),
	QV_SCENE_CLASS(ColorPicker),
	QV_SCENE_CLASS(ColorPickerButton),
	{ "step:swap_ok_cancel", &register_scene_dialog_settings },
	{ "step:theme", &register_scene_gui_theme },
};

// Registers nothing by itself: the entries' functions run when the caller works through the table.
// The array is static, so the entries outlive this call.
SceneRegistrationTable scene_gui_registration() {
	return make_scene_registration_table(gui_entries);
}


// Undoes the theme step only; the classes and settings registered above are left alone here.
void unregister_scene_gui_types() {
	clear_default_theme();
}
