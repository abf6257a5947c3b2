// The built-in default theme against a transcription of its tables
// (text/default_theme_items.txt): every item in fill order with its value at
// each scale, the objects several items share, the textures style boxes
// share by image, and the embedded images themselves.

#include "scene/resources/default_theme.h"
#include "scene/resources/texture_image.h"
#include "tests/scene/resources/text_fixture.h"

#include "default_theme_images.gen.h"

#include <charconv>
#include <map>
#include <set>
#include <sstream>

namespace QV_TEST_UNIT {

namespace {

// ---- the embedded images -------------------------------------------------------------------

// Name, size and PNG encoding of every image, as the tables give them.
struct ImageSpec {
	// This text is the key into image_arrays(), so it must match the array's identifier letter for
	// letter.
	const char *name;
	int width, height;
	int color_type; // 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
	int depth;
	// Set when the encoding has a tRNS chunk. decoded_format() turns it into an alpha channel for
	// grey, RGB and palette images; grey+alpha and RGBA rows leave it false because their pixels
	// carry alpha already.
	bool trns;
};

const ImageSpec IMAGE_SPECS[] = {
	{ "panel_bg_png", 8, 8, 3, 1, false },
	{ "button_normal_png", 16, 16, 3, 8, true },
	{ "button_pressed_png", 16, 16, 6, 8, false },
	{ "button_hover_png", 16, 16, 3, 8, true },
	{ "button_disabled_png", 16, 16, 4, 8, false },
	{ "button_focus_png", 16, 16, 3, 4, true },
	{ "focus_png", 12, 12, 3, 4, true },
	{ "option_button_normal_png", 32, 16, 3, 8, true },
	{ "option_button_pressed_png", 32, 16, 3, 8, true },
	{ "option_button_hover_png", 32, 16, 3, 8, true },
	{ "option_button_disabled_png", 32, 16, 3, 8, true },
	{ "option_arrow_png", 12, 12, 4, 8, false },
	{ "checked_png", 16, 16, 3, 8, true },
	{ "unchecked_png", 16, 16, 3, 8, true },
	{ "radio_checked_png", 16, 16, 3, 8, true },
	{ "radio_unchecked_png", 16, 16, 3, 4, true },
	{ "toggle_on_png", 64, 32, 3, 8, true },
	{ "toggle_on_disabled_png", 64, 32, 3, 8, true },
	{ "toggle_off_png", 64, 32, 3, 8, true },
	{ "toggle_off_disabled_png", 64, 32, 3, 8, true },
	{ "line_edit_png", 10, 10, 3, 4, true },
	{ "line_edit_disabled_png", 10, 10, 4, 8, false },
	{ "line_edit_clear_png", 16, 16, 4, 8, false },
	{ "progress_bar_png", 16, 16, 3, 4, true },
	{ "progress_fill_png", 16, 16, 4, 8, false },
	{ "tree_bg_png", 10, 10, 3, 4, true },
	{ "tree_bg_disabled_png", 10, 10, 4, 8, false },
	{ "tab_png", 8, 8, 4, 8, false },
	{ "space_png", 8, 8, 4, 8, false },
	{ "arrow_right_png", 12, 12, 4, 8, false },
	{ "arrow_down_png", 12, 12, 4, 8, false },
	{ "scroll_bg_png", 12, 12, 3, 8, true },
	{ "scroll_grabber_png", 12, 12, 3, 8, true },
	{ "scroll_grabber_hl_png", 12, 12, 3, 8, true },
	{ "scroll_grabber_pressed_png", 12, 12, 4, 8, false },
	{ "hslider_bg_png", 16, 16, 3, 8, true },
	{ "hslider_grabber_png", 16, 16, 4, 8, false },
	{ "hslider_grabber_hl_png", 16, 16, 3, 8, true },
	{ "hslider_grabber_disabled_png", 16, 16, 4, 8, false },
	{ "hslider_tick_png", 4, 16, 3, 4, true },
	{ "vslider_bg_png", 16, 16, 3, 8, true },
	{ "vslider_grabber_png", 16, 16, 4, 8, false },
	{ "vslider_grabber_hl_png", 16, 16, 3, 8, true },
	{ "vslider_grabber_disabled_png", 16, 16, 4, 8, false },
	{ "vslider_tick_png", 16, 4, 3, 4, true },
	{ "spinbox_updown_png", 16, 16, 4, 8, false },
	{ "popup_window_png", 42, 70, 3, 8, true },
	{ "close_png", 16, 16, 4, 8, false },
	{ "close_hl_png", 16, 16, 4, 8, false },
	{ "icon_parent_folder_png", 16, 16, 4, 8, false },
	{ "icon_reload_png", 16, 16, 4, 8, false },
	{ "icon_visibility_png", 16, 16, 3, 8, true },
	{ "popup_bg_png", 16, 16, 3, 8, true },
	{ "popup_bg_disabled_png", 16, 16, 3, 8, false },
	{ "selection_png", 16, 16, 3, 4, true },
	{ "vseparator_png", 8, 8, 3, 2, true },
	{ "submenu_png", 8, 8, 4, 8, false },
	{ "graph_node_png", 16, 64, 6, 8, false },
	{ "graph_node_selected_png", 16, 64, 3, 8, true },
	{ "graph_node_default_png", 16, 16, 3, 8, true },
	{ "graph_node_default_focus_png", 16, 16, 4, 8, false },
	{ "graph_node_comment_png", 16, 64, 3, 8, true },
	{ "graph_node_comment_focus_png", 16, 64, 3, 8, true },
	{ "graph_node_breakpoint_png", 16, 64, 3, 2, true },
	{ "graph_node_position_png", 16, 64, 3, 2, true },
	{ "graph_port_png", 10, 10, 4, 8, false },
	{ "graph_node_close_png", 12, 12, 4, 8, false },
	{ "window_resizer_png", 16, 16, 4, 8, false },
	{ "selection_oof_png", 16, 16, 3, 4, true },
	{ "tree_title_png", 16, 16, 3, 1, false },
	{ "tree_title_pressed_png", 16, 16, 3, 1, false },
	{ "updown_png", 8, 16, 4, 8, false },
	{ "dropdown_png", 8, 8, 4, 8, false },
	{ "tab_current_png", 16, 16, 3, 8, true },
	{ "tab_behind_png", 16, 16, 3, 8, true },
	{ "tab_disabled_png", 16, 16, 4, 8, false },
	{ "tab_container_bg_png", 16, 16, 3, 8, true },
	{ "scroll_button_right_png", 16, 16, 3, 4, true },
	{ "scroll_button_right_hl_png", 16, 16, 3, 8, true },
	{ "scroll_button_left_png", 16, 16, 3, 4, true },
	{ "scroll_button_left_hl_png", 16, 16, 3, 4, true },
	{ "tab_menu_png", 16, 16, 4, 8, false },
	{ "tab_menu_hl_png", 16, 16, 4, 8, false },
	{ "tab_close_png", 16, 16, 4, 8, false },
	{ "hseparator_png", 8, 8, 3, 2, true },
	{ "icon_close_png", 16, 16, 4, 8, false },
	{ "icon_folder_png", 16, 16, 4, 8, false },
	{ "icon_file_png", 16, 16, 3, 2, true },
	{ "icon_color_pick_png", 16, 16, 4, 8, false },
	{ "icon_add_png", 16, 16, 4, 8, false },
	{ "color_picker_hue_png", 1, 256, 2, 8, false },
	{ "color_picker_sample_png", 256, 20, 0, 8, false },
	{ "mini_checkerboard_png", 16, 16, 0, 8, false },
	{ "overbright_indicator_png", 16, 16, 3, 4, true },
	{ "tooltip_bg_png", 16, 16, 3, 4, true },
	{ "vsplit_bg_png", 8, 8, 3, 1, false },
	{ "hsplit_bg_png", 8, 8, 3, 1, false },
	{ "vsplitter_png", 64, 8, 0, 8, true },
	{ "hsplitter_png", 8, 64, 0, 8, true },
	{ "icon_zoom_less_png", 16, 16, 4, 8, false },
	{ "icon_zoom_reset_png", 16, 16, 4, 8, false },
	{ "icon_zoom_more_png", 16, 16, 4, 8, false },
	{ "icon_snap_grid_png", 16, 16, 3, 8, true },
	{ "error_icon_png", 16, 16, 4, 8, false },
};

// The images that must look the same; no others may.
const std::vector<std::set<std::string>> IDENTICAL = {
	{ "hsplit_bg_png", "vsplit_bg_png" },
	{ "icon_close_png", "close_png", "close_hl_png" },
	{ "tab_close_png", "line_edit_clear_png" },
	{ "tab_menu_png", "tab_menu_hl_png" },
	{ "tab_container_bg_png", "button_normal_png" },
	{ "tree_bg_png", "line_edit_png" },
	{ "tree_bg_disabled_png", "line_edit_disabled_png" },
};

// The generated list macro is expanded with an entry that yields the identifier twice, once as
// text and once as the array, so an image added to the header turns up here without an edit. The
// map is built on the first call and then reused.
const std::map<std::string, const uint8_t *> &image_arrays() {
#define QV_IMAGE_ENTRY(m_name) { #m_name, m_name },
	static const std::map<std::string, const uint8_t *> arrays = { QV_DEFAULT_THEME_IMAGES(QV_IMAGE_ENTRY) };
#undef QV_IMAGE_ENTRY
	return arrays;
}

// A name without a row records a test failure and yields the first row, so the caller still holds
// a valid reference. The search is linear, and with a repeated name the first row would win.
const ImageSpec &spec_of(const std::string &p_name) {
	for (const ImageSpec &s : IMAGE_SPECS) {
		if (p_name == s.name) {
			return s;
		}
	}
	ADD_FAILURE() << "no image " << p_name;
	return IMAGE_SPECS[0];
}

// PNG stores its integers with the high byte first. The casts come before the shifts because a
// plain byte would be promoted to signed int, where a shift by 24 can reach the sign bit. Bytes 0,
// 0, 1, 0 give 256.
uint32_t be32(const uint8_t *p) {
	return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// What the PNG decoder gives for an encoding, at scale 1.
Image::Format decoded_format(const ImageSpec &p_spec) {
	// Depth plays no part: a 1-bit and an 8-bit palette both give 8-bit channels. Transparency is
	// what changes the answer, so grey with tRNS becomes LA8 and a palette with tRNS becomes
	// RGBA8.
	switch (p_spec.color_type) {
		case 0:
			return p_spec.trns ? Image::FORMAT_LA8 : Image::FORMAT_L8;
		case 4:
			return Image::FORMAT_LA8;
		case 2:
		case 3:
			return p_spec.trns ? Image::FORMAT_RGBA8 : Image::FORMAT_RGB8;
		default:
			return Image::FORMAT_RGBA8;
	}
}

// The theme image rule, done again here from the array.
Ref<Image> image_at_scale(const uint8_t *p_png, float p_scale) {
	Ref<Image> img = memnew(Image(p_png, -1));
	const int w = img->get_width(), h = img->get_height();
	// At scale 1 the decoded format is kept. At any other scale the image becomes RGBA8 before it
	// is enlarged or shrunk, which is why image_of() expects RGBA8 there whatever the encoding
	// was.
	if (p_scale != 1.0f) {
		img->convert(Image::FORMAT_RGBA8);
		if (p_scale > 1) {
			img->expand_x2_hq2x();
		}
		// The target is worked out from the size before doubling. At 1.5 a 16-pixel side goes to
		// 32 and then down to 24; at 0.75 it goes straight from 16 to 12; at 2 the doubling has
		// already reached the target.
		if (p_scale != 2.0f) {
			img->resize(int(w * p_scale), int(h * p_scale), Image::INTERPOLATE_BILINEAR);
		}
	}
	return img;
}

// Two images get the same key exactly when width, height, format and every byte of pixel data
// agree. The pixel bytes are appended with an explicit length, since they may contain zeros that
// would otherwise end the string.
std::string image_key(const Ref<Image> &p_image) {
	if (p_image.is_null()) {
		return "none";
	}
	const PoolVector<uint8_t> data = p_image->get_data();
	PoolVector<uint8_t>::Read r = data.read();
	return std::to_string(p_image->get_width()) + "x" + std::to_string(p_image->get_height()) + "/" + std::to_string(p_image->get_format()) + "/" + std::string(reinterpret_cast<const char *>(r.ptr()), data.size());
}

// ---- the transcription -----------------------------------------------------------------------

std::string num(float p_value) {
	// to_chars without a precision writes the shortest text that reads back as the same float.
	// Equal floats therefore compare equal as text, and a transcribed 0.50 and a built 0.5 both
	// print as 0.5. It writes no terminator, so the returned end pointer sets the length.
	char buf[32];
	return std::string(buf, std::to_chars(buf, buf + sizeof(buf), p_value).ptr);
}

struct Expected {
	std::string path; // Type/kind/name
	std::string value; // as the transcription has it
};

// Items are a vector because their order is tested. The shared groups are sets of sets, so neither
// the order of the groups nor that of the paths inside one matters when they are compared with
// sharing().
struct Transcription {
	std::vector<Expected> items; // in fill order
	std::set<std::set<std::string>> shared; // item paths that hold one object
};

// Blank lines and lines starting with # are skipped. A line whose first word is "shared" has its
// next two words dropped and the rest taken as one group of paths; any other line is an item of
// type, kind, name, a separator word and a value.
Transcription read_transcription(const std::string &p_text) {
	Transcription t;
	std::istringstream in(p_text);
	std::string line;
	while (std::getline(in, line)) {
		if (line.empty() || line[0] == '#') {
			continue;
		}
		std::istringstream words(line);
		std::string first, second, third, eq;
		words >> first >> second;
		if (first == "shared") {
			words >> eq;
			std::set<std::string> group;
			std::string path;
			while (words >> path) {
				group.insert(path);
			}
			t.shared.insert(group);
			continue;
		}
		words >> third >> eq;
		std::string value;
		std::getline(words, value);
		// getline leaves the space after the separator at the front of the value, and substr(1)
		// drops it; an item line with nothing after the separator would make substr throw. A line
		// "Tree constants item_margin = 12*scale" would give the path Tree/constants/item_margin
		// and the value 12*scale.
		t.items.push_back({ first + "/" + second + "/" + third, value.substr(1) });
	}
	return t;
}

// Renders values the same way for the transcription and the built theme.
class Renderer {
	float scale;
	std::map<std::string, std::string> label_of_key; // image content -> names with that content
	// Goes with label_of_key: a name leads to its content key, and the key to the label shared by
	// every name with that content. Pixels alone cannot tell lookalikes apart, so both sides of a
	// comparison must use the joint label.
	std::map<std::string, std::string> key_of_name;

public:
	// Decodes and scales every embedded image once, so that a texture found in a theme can be
	// traced back to its name by content. This is costly, so make one renderer per scale and reuse
	// it for all items.
	explicit Renderer(float p_scale) :
			scale(p_scale) {
		std::map<std::string, std::set<std::string>> names;
		for (const auto &a : image_arrays()) {
			const std::string key = image_key(image_at_scale(a.second, scale));
			key_of_name[a.first] = key;
			names[key].insert(a.first);
		}
		for (const auto &n : names) {
			std::string label;
			for (const std::string &s : n.second) {
				// The names come out of a sorted set, so the label does not depend on the order of
				// insertion. At scale 1 the three identical close images give
				// close_hl_png=close_png=icon_close_png.
				label += (label.empty() ? "" : "=") + s;
			}
			label_of_key[n.first] = label;
		}
	}

	// Content that matches no embedded image at this scale gives a fixed text instead of throwing,
	// so a wrong texture ends as an ordinary mismatch that names the item.
	std::string image_label(const Ref<Image> &p_image) const {
		const auto it = label_of_key.find(image_key(p_image));
		return it == label_of_key.end() ? "unknown image" : it->second;
	}
	std::string image_of(const std::string &p_name) const {
		const ImageSpec &spec = spec_of(p_name);
		// The expected size comes from the spec table and not from the decoded image, so it checks
		// the built texture independently. Products are cut toward zero: a 10-pixel side at 0.75
		// is 7.
		int w = scale == 1.0f ? spec.width : int(spec.width * scale);
		int h = scale == 1.0f ? spec.height : int(spec.height * scale);
		// One side reaching zero is enough to keep both. A 1x256 image at 0.75 has a width of
		// int(0.75) = 0, so it is expected as 1x256 and not as 1x192.
		if (w <= 0 || h <= 0) { // an image cannot shrink to nothing: it keeps its size
			w = scale > 1 ? spec.width * 2 : spec.width;
			h = scale > 1 ? spec.height * 2 : spec.height;
		}
		const Image::Format f = scale == 1.0f ? decoded_format(spec) : Image::FORMAT_RGBA8;
		return label_of_key.at(key_of_name.at(p_name)) + " " + std::to_string(w) + "x" + std::to_string(h) + " format " + std::to_string(f);
	}
	// Values are written by index, and built() fills its arrays by Margin(0) to Margin(3), so the
	// transcription must list its four numbers in the order of that enum.
	std::string margins(const char *p_what, const float p_values[4]) const {
		return std::string(" ") + p_what + " " + num(p_values[0]) + " " + num(p_values[1]) + " " + num(p_values[2]) + " " + num(p_values[3]);
	}

	// The transcription's value at this scale.
	std::string expected(const Expected &p_item) const {
		std::istringstream in(p_item.value);
		// The kind is what stands between the first and the last slash. In
		// Tree/constants/item_margin these are at 4 and 14, so nine characters are taken from
		// position 5.
		const std::string kind = p_item.path.substr(p_item.path.find('/') + 1, p_item.path.rfind('/') - p_item.path.find('/') - 1);
		std::string word;
		in >> word;
		if (kind == "styles") {
			// These are the values expected of a box whose line leaves a part out: no texture or
			// expand margin, and -1 for content.
			float tex[4] = { 0, 0, 0, 0 }, content[4] = { -1, -1, -1, -1 }, expand[4] = { 0, 0, 0, 0 };
			std::string image;
			if (word == "texture") {
				in >> image >> tex[0] >> tex[1] >> tex[2] >> tex[3];
			}
			std::string part;
			bool content_given = false;
			while (in >> part) {
				// The parts may come in either order and either may be absent. Any word other than
				// "content" is read as the expand margins, so a new kind of part needs a branch of
				// its own here.
				float *into = part == "content" ? content : expand;
				content_given |= part == "content";
				in >> into[0] >> into[1] >> into[2] >> into[3];
			}
			// An empty box without content margins is made directly, not
			// scaled: its -1 stays -1.
			const bool scaled_content = word == "texture" || content_given;
			for (int i = 0; i < 4; i++) {
				// Margins stay floats and keep their fraction, so 3 at scale 1.5 is 4.5, unlike
				// constants and image sizes, which are truncated.
				tex[i] *= scale;
				content[i] *= scaled_content ? scale : 1;
				expand[i] *= scale;
			}
			if (word == "empty") {
				return "empty" + margins("content", content);
			}
			// Every texture box is expected to draw its centre. built() adds the same word only
			// when the box has it enabled, so a box with the centre off fails the comparison.
			return "texture " + image_of(image) + margins("margins", tex) + margins("content", content) + margins("expand", expand) + " centre";
		}
		if (kind == "icons") {
			return word == "empty_texture" ? "icon none 0x0" : "icon " + image_of(word);
		}
		if (kind == "fonts") {
			return "font " + word;
		}
		if (kind == "colors") {
			std::string out = "color";
			// The clear before each read ends the loop. Once the stream is at its end, a failed
			// extraction can leave the string untouched, and the last component would then be
			// appended forever.
			for (std::string v = word; !v.empty(); v.clear(), in >> v) {
				out += " " + num(std::strtof(v.c_str(), nullptr));
			}
			return out;
		}
		// stoi stops at the first character that is not part of the number, so the marker may stay
		// attached. 12*scale gives 18 at 1.5 and 9 at 0.75, while a plain 12 stays 12 at every
		// scale.
		const size_t star = word.find("*scale");
		const int k = std::stoi(word);
		return "constant " + std::to_string(star == std::string::npos ? k : int(k * scale));
	}

	// The built theme's value, rendered like expected().
	std::string built(const Theme &p_theme, const std::string &p_path, const Ref<Font> &p_default, const Ref<Font> &p_large) const {
		const size_t a = p_path.find('/'), b = p_path.rfind('/');
		const StringName type = p_path.substr(0, a).c_str(), name = p_path.substr(b + 1).c_str();
		const std::string kind = p_path.substr(a + 1, b - a - 1);
		if (kind == "styles") {
			const Ref<StyleBox> box = p_theme.get_stylebox(name, type);
			// Read as stored, with get_default_margin() and not get_margin(), so that negative
			// values such as -1, or -2 at scale 2, stay visible to the comparison.
			float content[4];
			for (int m = 0; m < 4; m++) {
				content[m] = box->get_default_margin(Margin(m));
			}
			const StyleBoxTexture *tex = Object::cast_to<StyleBoxTexture>(box.ptr());
			if (!tex) {
				return std::string(Object::cast_to<StyleBoxEmpty>(box.ptr()) ? "empty" : "other") + margins("content", content);
			}
			float margin[4], expand[4];
			for (int m = 0; m < 4; m++) {
				margin[m] = tex->get_margin_size(Margin(m));
				expand[m] = tex->get_expand_margin_size(Margin(m));
			}
			return "texture " + texture_text(tex->get_texture()) + margins("margins", margin) + margins("content", content) + margins("expand", expand) + (tex->is_draw_center_enabled() ? " centre" : "");
		}
		if (kind == "icons") {
			return "icon " + texture_text(p_theme.get_icon(name, type));
		}
		if (kind == "fonts") {
			const Ref<Font> f = p_theme.get_font(name, type);
			// Fonts are told apart by identity. The fixture's two fonts are both freshly made and
			// hold nothing to tell them by, so they must remain two separate objects.
			return std::string("font ") + (f == p_default ? "default" : f == p_large ? "large" : "other");
		}
		if (kind == "colors") {
			const Color c = p_theme.get_color(name, type);
			return "color " + num(c.r) + " " + num(c.g) + " " + num(c.b) + " " + num(c.a);
		}
		return "constant " + std::to_string(p_theme.get_constant(name, type));
	}

	std::string texture_text(const Ref<Texture> &p_texture) const {
		const ImageTexture *t = Object::cast_to<ImageTexture>(p_texture.ptr());
		if (!t) {
			return "not an image texture";
		}
		// A texture without an image answers here, before its data is asked for. The text must
		// match what expected() gives for empty_texture after the word "icon".
		if (t->get_width() == 0) {
			return "none 0x0";
		}
		// The flags are not part of the returned text, so they are checked on the side, once for
		// every texture rendered.
		EXPECT_EQ(t->get_flags(), uint32_t(Texture::FLAG_FILTER));
		return image_label(t->get_data()) + " " + std::to_string(t->get_width()) + "x" + std::to_string(t->get_height()) + " format " + std::to_string(t->get_format());
	}
};

// Every item path of a theme.
std::set<std::string> item_paths(const Theme &p_theme) {
	std::set<std::string> out;
	List<StringName> types;
	p_theme.get_type_list(&types);
	// The five listing methods share one signature, so a table of member pointers lets a single
	// loop cover every kind. The labels must be spelled as in the transcription, since they become
	// the middle of each path.
	typedef void (Theme::*Lister)(const StringName &, List<StringName> *) const;
	const std::pair<const char *, Lister> kinds[] = {
		{ "icons", &Theme::get_icon_list },
		{ "styles", &Theme::get_stylebox_list },
		{ "fonts", &Theme::get_font_list },
		{ "colors", &Theme::get_color_list },
		{ "constants", &Theme::get_constant_list },
	};
	for (const List<StringName>::Element *t = types.front(); t; t = t->next()) {
		for (const auto &kind : kinds) {
			List<StringName> names;
			(p_theme.*kind.second)(t->get(), &names);
			for (const List<StringName>::Element *n = names.front(); n; n = n->next()) {
				// The utf8() buffers are temporaries that live until the end of this statement.
				// The concatenation copies their bytes into a std::string, so nothing in the set
				// points into them.
				out.insert(String(t->get()).utf8().get_data() + std::string("/") + kind.first + "/" + String(n->get()).utf8().get_data());
			}
		}
	}
	return out;
}

// Records the order in which items appear: every new item emits "changed".
class FillOrder : public Object {
	QVCLASS(FillOrder, Object);

protected:
	static void _bind_methods() { ClassDB::bind_method("_changed", &FillOrder::_changed); }

public:
	const Theme *theme = nullptr;
	std::set<std::string> seen;
	std::vector<std::string> order;
	// Counts every signal, including those that bring no new item. The sharing test relies on this
	// to see that one change to a box arrives once.
	int calls = 0;
	void _changed() {
		calls++;
		// The whole theme is listed again at each signal and the paths not seen before are
		// appended. The list is sorted by name, so the recorded order is the fill order only while
		// each signal brings a single new item.
		for (const std::string &path : item_paths(*theme)) {
			if (seen.insert(path).second) {
				order.push_back(path);
			}
		}
	}
};

class DefaultThemeTest : public TextSceneFixture {
protected:
	Transcription table;
	Ref<BitmapFont> default_font, large_font;

	void SetUp() override {
		TextSceneFixture::SetUp();
		// SetUp runs before every test, while class registration belongs to the whole process, so
		// the static flag keeps it to one time.
		static bool registered = false;
		if (!registered) {
			registered = true;
			ClassDB::register_class<FillOrder>();
		}
		table = read_transcription(golden("default_theme_items.txt"));
		default_font.instance();
		large_font.instance();
	}

	// Fills a theme at the scale, recording the order of its items.
	Ref<Theme> fill(float p_scale, std::vector<std::string> *r_order = nullptr, Ref<Texture> *r_icon = nullptr, Ref<StyleBox> *r_style = nullptr) {
		Ref<Theme> theme;
		theme.instance();
		FillOrder order;
		order.theme = theme.ptr();
		// Connected before the fill, so that the first item is recorded too.
		theme->connect("changed", &order, "_changed");
		Ref<Texture> icon;
		Ref<StyleBox> style;
		fill_default_theme(theme, default_font, large_font, icon, style, p_scale);
		// The observer is a local and the theme is handed back to the caller, so the connection
		// must be cut before the observer goes out of scope.
		theme->disconnect("changed", &order, "_changed");
		if (r_order) {
			*r_order = order.order;
		}
		if (r_icon) {
			*r_icon = icon;
		}
		if (r_style) {
			*r_style = style;
		}
		return theme;
	}

	// Every item against the transcription at the scale.
	void check_items(const Theme &p_theme, float p_scale) {
		const Renderer render(p_scale);
		std::set<std::string> expected_paths;
		for (const Expected &e : table.items) {
			expected_paths.insert(e.path);
			EXPECT_EQ(render.built(p_theme, e.path, default_font, large_font), render.expected(e)) << e.path << " at scale " << p_scale;
		}
		// The loop above finds items that are missing or wrong. Comparing the two sets also finds
		// items the theme holds beyond the transcription.
		EXPECT_EQ(item_paths(p_theme), expected_paths) << "at scale " << p_scale;
	}

	// Which items hold one object, as groups of two or more.
	std::set<std::set<std::string>> sharing(const Theme &p_theme) {
		// Groups are formed by address. The raw pointers hold no reference, so the theme has to
		// outlive the map, which it does here as the caller's argument.
		std::map<const Object *, std::set<std::string>> holders;
		for (const Expected &e : table.items) {
			const size_t a = e.path.find('/'), b = e.path.rfind('/');
			const StringName type = e.path.substr(0, a).c_str(), name = e.path.substr(b + 1).c_str();
			const std::string kind = e.path.substr(a + 1, b - a - 1);
			// Only style boxes and icons are followed. Colors and constants are not objects, and
			// fonts give null and are skipped, so shared fonts form no group.
			const Object *o = kind == "styles" ? static_cast<const Object *>(p_theme.get_stylebox(name, type).ptr()) : kind == "icons" ? p_theme.get_icon(name, type).ptr() : nullptr;
			if (o) {
				holders[o].insert(e.path);
			}
		}
		std::set<std::set<std::string>> groups;
		for (const auto &h : holders) {
			if (h.second.size() > 1) {
				groups.insert(h.second);
			}
		}
		return groups;
	}
};

} // namespace

// Sizes and encodings straight from each array's header and chunks.
TEST(DefaultThemeImages, EveryImageHasItsSizeAndEncoding) {
	// With both counts equal and every spec name looked up below, no array is left without a row,
	// provided that no name is listed twice.
	ASSERT_EQ(sizeof(IMAGE_SPECS) / sizeof(IMAGE_SPECS[0]), 104u);
	ASSERT_EQ(image_arrays().size(), 104u);
	for (const ImageSpec &spec : IMAGE_SPECS) {
		ASSERT_TRUE(image_arrays().count(spec.name)) << spec.name;
		const uint8_t *png = image_arrays().at(spec.name);
		ASSERT_EQ(std::string(reinterpret_cast<const char *>(png), 8), "\x89PNG\r\n\x1a\n") << spec.name;
		ASSERT_EQ(std::string(reinterpret_cast<const char *>(png + 12), 4), "IHDR") << spec.name;
		// The header's fields sit at fixed offsets, because IHDR is checked to be the first chunk:
		// its type is at 12 and its data starts at 16 with the width.
		EXPECT_EQ(int(be32(png + 16)), spec.width) << spec.name;
		EXPECT_EQ(int(be32(png + 20)), spec.height) << spec.name;
		EXPECT_EQ(png[24], spec.depth) << spec.name;
		EXPECT_EQ(png[25], spec.color_type) << spec.name;
		EXPECT_EQ(png[28], 0) << spec.name << " is not interlaced";
		// Walk the chunks up to IEND (the arrays carry no length).
		bool trns = false;
		const uint8_t *p = png + 8;
		// The bound ends the walk after 64 chunks if no IEND turns up, so it cannot go on without
		// limit.
		for (int guard = 0; guard < 64; guard++) {
			const std::string type(reinterpret_cast<const char *>(p + 4), 4);
			trns |= type == "tRNS";
			if (type == "IEND") {
				break;
			}
			// A chunk has 12 bytes around its data: length, type and checksum at 4 each. IHDR
			// holds 13 bytes of data, so the first step is 25 and leads from offset 8 to 33.
			p += 12 + be32(p);
		}
		EXPECT_EQ(trns, spec.trns) << spec.name;
	}
}

// Decoded through the engine's PNG decoder: the format the encoding gives,
// and only the groups the theme names look alike.
TEST_F(DefaultThemeTest, ImagesDecodeToTheirFormatsAndOnlyTheNamedOnesMatch) {
	std::map<std::string, std::set<std::string>> by_content;
	for (const ImageSpec &spec : IMAGE_SPECS) {
		Ref<Image> img = image_at_scale(image_arrays().at(spec.name), 1);
		EXPECT_EQ(img->get_width(), spec.width) << spec.name;
		EXPECT_EQ(img->get_format(), decoded_format(spec)) << spec.name;
		by_content[image_key(img)].insert(spec.name);
	}
	std::set<std::set<std::string>> groups;
	for (const auto &c : by_content) {
		if (c.second.size() > 1) {
			groups.insert(c.second);
		}
	}
	// Comparing the complete sets works both ways: a listed group that no longer matches fails,
	// and so does a pair that looks alike without being listed.
	EXPECT_EQ(groups, std::set<std::set<std::string>>(IDENTICAL.begin(), IDENTICAL.end()));
	// The error image draws nothing.
	Ref<Image> error = image_at_scale(error_icon_png, 1);
	// The pixels are read between lock() and unlock(). Only alpha is looked at, since the grey
	// beneath a fully transparent pixel does not show.
	error->lock();
	for (int y = 0; y < 16; y++) {
		for (int x = 0; x < 16; x++) {
			EXPECT_EQ(error->get_pixel(x, y).a, 0) << x << "," << y;
		}
	}
	error->unlock();
}

// The 419 items in the tables' order, each with its value at scale 1, and
// the fallback icon and box.
TEST_F(DefaultThemeTest, ItemsAppearInFillOrderWithTheirValues) {
	ASSERT_EQ(table.items.size(), 419u);
	std::vector<std::string> order;
	Ref<Texture> icon;
	Ref<StyleBox> style;
	Ref<Theme> theme = fill(1, &order, &icon, &style);
	std::vector<std::string> expected;
	for (const Expected &e : table.items) {
		expected.push_back(e.path);
	}
	EXPECT_EQ(order, expected);
	check_items(*theme, 1);
	const Renderer render(1);
	EXPECT_EQ(render.texture_text(icon), render.image_of("error_icon_png"));
	const Ref<StyleBoxTexture> box = style;
	// The box arrives as a plain StyleBox reference. If it were not a texture box the narrowed
	// reference would be null, so the test stops here before using it.
	ASSERT_TRUE(box.is_valid());
	EXPECT_EQ(render.texture_text(box->get_texture()), render.image_of("error_icon_png"));
	for (int m = 0; m < 4; m++) {
		EXPECT_EQ(box->get_margin_size(Margin(m)), 2);
		EXPECT_EQ(box->get_default_margin(Margin(m)), -1);
	}
	EXPECT_NE(box->get_texture(), icon); // the icon is a texture of its own
}

// Margins, image sizes and the marked constants grow with the scale; a -1
// content margin stays negative (-2 at scale 2), products are truncated
// (1 x 1.5 is 1), images are doubled by hq2x and resized bilinearly.
TEST_F(DefaultThemeTest, EveryScaleGrowsTheScaledValuesOnly) {
	// The three scales take the three paths of image_at_scale(): doubling alone, doubling followed
	// by a resize, and a resize alone.
	for (float scale : { 2.0f, 1.5f, 0.75f }) {
		check_items(*fill(scale), scale);
	}
}

// Objects shared as the tables say, and no others; style boxes from one
// image array share its texture within a fill (arrays of equal content do
// not), icons never share.
TEST_F(DefaultThemeTest, SharedObjectsAndTexturesAreShared) {
	Ref<Theme> theme = fill(1);
	EXPECT_EQ(sharing(*theme), table.shared);

	std::map<std::string, const Texture *> texture_of_image;
	std::set<const Texture *> icon_textures;
	for (const Expected &e : table.items) {
		const size_t a = e.path.find('/'), b = e.path.rfind('/');
		const StringName type = e.path.substr(0, a).c_str(), name = e.path.substr(b + 1).c_str();
		std::istringstream in(e.value);
		std::string word, image;
		in >> word >> image;
		if (word == "texture") {
			const Ref<StyleBoxTexture> box = theme->get_stylebox(name, type);
			const Texture *t = box->get_texture().ptr();
			if (texture_of_image.count(image)) {
				EXPECT_EQ(texture_of_image[image], t) << e.path << " shares the texture of " << image;
			} else {
				// The first box seen with an image must have a texture that no earlier image has.
				// This separates tree_bg_png from line_edit_png, whose pixels are equal but which
				// are two arrays.
				for (const auto &other : texture_of_image) {
					EXPECT_NE(other.second, t) << e.path << " has the texture of " << other.first;
				}
				texture_of_image[image] = t;
			}
		} else if (e.path.find("/icons/") != std::string::npos && word != "empty_texture") {
			// insert() reports false when the pointer is already in the set, so two icon items
			// holding one texture fail at the second of them.
			EXPECT_TRUE(icon_textures.insert(theme->get_icon(name, type).ptr()).second) << e.path;
		}
	}
	for (const Texture *t : icon_textures) {
		for (const auto &s : texture_of_image) {
			EXPECT_NE(s.second, t) << s.first;
		}
	}
}

// A change to a shared object shows under every item and reaches the theme
// once; the focus box took its content margins at the CheckBox step, after
// LinkButton and ToolButton had registered it.
TEST_F(DefaultThemeTest, ChangesToSharedObjectsShowEverywhere) {
	Ref<Theme> theme = fill(2);
	const Ref<StyleBox> link_focus = theme->get_stylebox("focus", "LinkButton");
	EXPECT_EQ(link_focus->get_margin(MARGIN_LEFT), 8);
	FillOrder counter;
	counter.theme = theme.ptr();
	// Connected after the fill, so the count starts at zero and takes in only the change made
	// below.
	theme->connect("changed", &counter, "_changed");
	// The change goes in through Tree and is read back through RichTextLabel and through the
	// LinkButton reference taken earlier, so it also shows that the item was not replaced by a
	// copy.
	theme->get_stylebox("cursor", "Tree")->set_default_margin(MARGIN_TOP, 1);
	EXPECT_EQ(theme->get_stylebox("focus", "RichTextLabel")->get_margin(MARGIN_TOP), 1);
	EXPECT_EQ(link_focus->get_margin(MARGIN_TOP), 1);
	EXPECT_EQ(counter.calls, 1); // one connection, however many items hold the box
	theme->disconnect("changed", &counter, "_changed");

	// Two boxes of equal values are two objects.
	theme->get_stylebox("focus", "OptionButton")->set_default_margin(MARGIN_LEFT, 30);
	// The check is that a write of 30 to one box did not reach the other; the other's actual
	// margin does not matter.
	EXPECT_NE(theme->get_stylebox("focus", "Button")->get_margin(MARGIN_LEFT), 30);
	theme->get_stylebox("labeled_separator_left", "PopupMenu")->set_default_margin(MARGIN_LEFT, 30);
	EXPECT_NE(theme->get_stylebox("labeled_separator_right", "PopupMenu")->get_margin(MARGIN_LEFT), 30);
}

// The driver installs the theme with its icon, box and font, at scale 2 for
// high density also when the project gives the font.
TEST_F(DefaultThemeTest, MakeDefaultThemeInstallsTheThemeAndItsFallbacks) {
	Ref<BitmapFont> project_font;
	project_font.instance();
	for (bool hidpi : { false, true }) {
		make_default_theme(hidpi, project_font);
		// Fetched again in each round, because the call above installs a new default theme and a
		// reference from the first round would still show the old scale.
		const Ref<Theme> theme = Theme::get_default();
		ASSERT_TRUE(theme.is_valid());
		EXPECT_EQ(Theme::get_default_font(), Ref<Font>(project_font));
		EXPECT_EQ(theme->get_font("normal", "Fonts"), Ref<Font>(project_font));
		// One project font serves as both the normal and the large font, unlike in fill(), which
		// passes two.
		EXPECT_EQ(theme->get_font("large", "Fonts"), Ref<Font>(project_font));
		EXPECT_EQ(theme->get_font("title_font", "WindowDialog"), Ref<Font>(project_font));
		EXPECT_EQ(theme->get_constant("item_margin", "Tree"), hidpi ? 24 : 12);
		EXPECT_EQ(theme->get_stylebox("panel", "WindowDialog")->get_default_margin(MARGIN_LEFT), hidpi ? -2 : -1);
		EXPECT_EQ(Theme::get_default_icon()->get_size(), hidpi ? Size2(32, 32) : Size2(16, 16));
		// A name the theme lacks gives the installed fallback. The comparison is by identity, so
		// another texture with the same pixels would not pass.
		EXPECT_EQ(theme->get_icon("missing", "Button"), Theme::get_default_icon());
		EXPECT_EQ(theme->get_stylebox("missing", "Button"), Theme::get_default_style());
		// The arrows have no image at any scale.
		EXPECT_EQ(theme->get_icon("increment", "VScrollBar")->get_size(), Size2());
	}
	// Without a font the built-in one of the density serves both.
	make_default_theme(false, Ref<Font>());
	EXPECT_EQ(Theme::get_default()->get_font("normal", "Fonts"), Theme::get_default_font());
	EXPECT_EQ(Theme::get_default()->get_font("large", "Fonts"), Theme::get_default_font());
	// The theme and its fallbacks are static state that outlives the test, so they are released at
	// the end. Each of the four is a reference of its own and is checked separately.
	clear_default_theme();
	EXPECT_TRUE(Theme::get_default().is_null());
	EXPECT_TRUE(Theme::get_default_icon().is_null());
	EXPECT_TRUE(Theme::get_default_style().is_null());
	EXPECT_TRUE(Theme::get_default_font().is_null());
}

} // namespace QV_TEST_UNIT
