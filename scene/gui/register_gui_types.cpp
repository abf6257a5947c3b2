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
	if (!ps) {
		make_default_theme(false, Ref<Font>());
		return;
	}
	const uint32_t usage = PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_RESTART_IF_CHANGED;
	const bool hidpi = GLOBAL_DEF("gui/theme/use_hidpi", false);
	ps->set_custom_property_info("gui/theme/use_hidpi", PropertyInfo(Variant::BOOL, "gui/theme/use_hidpi", PROPERTY_HINT_NONE, "", usage));
	const String theme_path = GLOBAL_DEF("gui/theme/custom", String());
	ps->set_custom_property_info("gui/theme/custom", PropertyInfo(Variant::STRING, "gui/theme/custom", PROPERTY_HINT_FILE, "*.tres,*.res,*.theme", usage));
	const String font_path = GLOBAL_DEF("gui/theme/custom_font", String());
	ps->set_custom_property_info("gui/theme/custom_font", PropertyInfo(Variant::STRING, "gui/theme/custom_font", PROPERTY_HINT_FILE, "*.tres,*.res,*.font", usage));
	Ref<Font> font;
	if (font_path != String()) {
		font = ResourceLoader::load(font_path);
		if (font.is_null()) {
			ERR_PRINT("Error loading custom font '" + font_path + "'");
		}
	}
	make_default_theme(hidpi, font);
	if (theme_path != String()) {
		Ref<Theme> theme = ResourceLoader::load(theme_path);
		if (theme.is_valid()) {
			Theme::set_project_default(theme);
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
	ClassDB::register_class<TextEdit>();
	ProjectSettings *ps = ProjectSettings::get_singleton();
	if (!ps) {
		return;
	}
	GLOBAL_DEF("gui/timers/text_edit_idle_detect_sec", 3);
	ps->set_custom_property_info("gui/timers/text_edit_idle_detect_sec", PropertyInfo(Variant::REAL, "gui/timers/text_edit_idle_detect_sec", PROPERTY_HINT_RANGE, "0,10,0.01,or_greater"));
	GLOBAL_DEF("gui/common/text_edit_undo_stack_max_size", 1024);
	ps->set_custom_property_info("gui/common/text_edit_undo_stack_max_size", PropertyInfo(Variant::INT, "gui/common/text_edit_undo_stack_max_size", PROPERTY_HINT_RANGE, "0,10000,1,or_greater"));
}

void register_scene_gui_types() {
	ClassDB::register_class<Control>();
	ClassDB::register_class<Label>();
	ClassDB::register_class<LineEdit>();
	ClassDB::register_class<RichTextLabel>();
	ClassDB::register_class<Container>();
	ClassDB::register_virtual_class<BoxContainer>();
	ClassDB::register_class<HBoxContainer>();
	ClassDB::register_class<VBoxContainer>();
	ClassDB::register_class<CenterContainer>();
	ClassDB::register_virtual_class<Range>();
	ClassDB::register_virtual_class<ScrollBar>();
	ClassDB::register_class<HScrollBar>();
	ClassDB::register_class<VScrollBar>();
	ClassDB::register_class<ProgressBar>();
	ClassDB::register_virtual_class<Slider>();
	ClassDB::register_class<HSlider>();
	ClassDB::register_class<VSlider>();
	ClassDB::register_virtual_class<Separator>();
	ClassDB::register_class<HSeparator>();
	ClassDB::register_class<VSeparator>();
	ClassDB::register_class<SpinBox>();
	GLOBAL_DEF("gui/common/default_scroll_deadzone", 0);
	ClassDB::register_class<ScrollContainer>();
	ClassDB::register_virtual_class<SplitContainer>();
	ClassDB::register_class<HSplitContainer>();
	ClassDB::register_class<VSplitContainer>();
	ClassDB::register_class<ViewportContainer>();
	ClassDB::register_class<PanelContainer>();
	ClassDB::register_class<MarginContainer>();
	ClassDB::register_class<GridContainer>();
	Viewport::gui_factory = &GuiRouter::create;
	ClassDB::register_class<ColorRect>();
	ClassDB::register_class<Panel>();
	ClassDB::register_class<ReferenceRect>();
	ClassDB::register_class<TextureRect>();
	ClassDB::register_virtual_class<VideoStream>();
	ClassDB::register_class<VideoPlayer>();
	ClassDB::register_class<NinePatchRect>();
	ClassDB::register_class<TextureProgress>();
	ClassDB::register_class<ShortCut>();
	ClassDB::register_virtual_class<BaseButton>();
	ClassDB::register_class<Button>();
	ClassDB::register_class<ToolButton>();
	ClassDB::register_class<ButtonGroup>();
	ClassDB::register_class<CheckBox>();
	ClassDB::register_class<CheckButton>();
	ClassDB::register_class<TextureButton>();
	ClassDB::register_class<LinkButton>();
	ClassDB::register_class<MenuButton>();
	ClassDB::register_class<OptionButton>();
	ClassDB::register_class<Popup>();
	ClassDB::register_class<PopupPanel>();
	ClassDB::register_class<PopupDialog>();
	ClassDB::register_class<PopupMenu>();
	ClassDB::register_class<WindowDialog>();
	ClassDB::register_class<AcceptDialog>();
	ClassDB::register_class<ConfirmationDialog>();
	// The item list declares its type-to-search setting when it is
	// registered: before the text editor's two in the settings' order.
	ClassDB::register_class<ItemList>();
	ClassDB::register_virtual_class<TreeItem>();
	ClassDB::register_class<Tree>();
	ClassDB::register_class<FileDialog>();
	_register_text_edit();
	ClassDB::register_class<Tabs>();
	ClassDB::register_class<TabContainer>();
	ClassDB::register_class<GraphNode>();
	ClassDB::register_class<GraphEdit>();
	ClassDB::register_class<ColorPicker>();
	ClassDB::register_class<ColorPickerButton>();
}

void register_scene_dialog_settings() {
	if (ProjectSettings::get_singleton()) {
		AcceptDialog::set_swap_ok_cancel(GLOBAL_DEF("gui/common/swap_ok_cancel", OS::get_singleton() ? OS::get_singleton()->get_swap_ok_cancel() : false));
	}
}

void unregister_scene_gui_types() {
	clear_default_theme();
}
