// Theme lookups, the question every control asks on each draw and size
// query, beside a standard two-level hash lookup of the same items: the
// built-in default theme's colours and constants (values) and style boxes
// (a reference taken), asked by interned names against std::unordered_map
// keyed by std::string (shared_ptr for the boxes). And a control asked for
// many names (4,096 constants of its theme, in turn) beside the same names
// asked of the theme itself: the control keeps only its first answers, so
// the names past them cost the walk to the theme and no more.

#include "bench/support/bench_ratio.h"
#include "bench/support/bench_scene.h"
#include "scene/gui/control.h"
#include "scene/main/viewport.h"
#include "scene/resources/default_theme.h"
#include "scene/resources/theme.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

template <class T>
using StdItems = std::unordered_map<std::string, std::unordered_map<std::string, T>>;

// The default theme's items of one kind, as (name, type) pairs in both forms
// and the standard map holding the same values.
struct Lookups {
	std::vector<std::pair<StringName, StringName>> names;
	std::vector<std::pair<std::string, std::string>> strings;
};

template <class T>
void collect(const Theme &p_theme, void (Theme::*p_list)(const StringName &, List<StringName> *) const, Lookups &r_lookups) {
	List<StringName> types;
	p_theme.get_type_list(&types);
	for (const List<StringName>::Element *t = types.front(); t; t = t->next()) {
		List<StringName> names;
		(p_theme.*p_list)(t->get(), &names);
		for (const List<StringName>::Element *n = names.front(); n; n = n->next()) {
			r_lookups.names.push_back({ n->get(), t->get() });
			r_lookups.strings.push_back({ String(n->get()).utf8().get_data(), String(t->get()).utf8().get_data() });
		}
	}
}

struct ThemeRows {
	BenchScene scene;
	Ref<Theme> theme;
	Lookups colors, styles;
	StdItems<Color> std_colors;
	StdItems<std::shared_ptr<int>> std_styles;

	ThemeRows() {
		make_default_theme(false, Ref<Font>());
		theme = Theme::get_default();
		collect<Color>(*theme, &Theme::get_color_list, colors);
		collect<Ref<StyleBox>>(*theme, &Theme::get_stylebox_list, styles);
		for (size_t i = 0; i < colors.names.size(); i++) {
			std_colors[colors.strings[i].second][colors.strings[i].first] = theme->get_color(colors.names[i].first, colors.names[i].second);
		}
		for (size_t i = 0; i < styles.names.size(); i++) {
			std_styles[styles.strings[i].second][styles.strings[i].first] = std::make_shared<int>(int(i));
		}
	}
	~ThemeRows() {
		theme.unref();
		clear_default_theme();
	}
};

void BM_ThemeColor_Engine(benchmark::State &state) {
	ThemeRows rows;
	const Theme &t = *rows.theme;
	size_t i = 0;
	for (auto _ : state) {
		const auto &key = rows.colors.names[i++ % rows.colors.names.size()];
		benchmark::DoNotOptimize(t.get_color(key.first, key.second));
	}
}
BENCHMARK(BM_ThemeColor_Engine);

void BM_ThemeColor_StdUnorderedMap(benchmark::State &state) {
	ThemeRows rows;
	size_t i = 0;
	for (auto _ : state) {
		const auto &key = rows.colors.strings[i++ % rows.colors.strings.size()];
		const auto type = rows.std_colors.find(key.second);
		const auto item = type->second.find(key.first);
		benchmark::DoNotOptimize(item == type->second.end() ? Color(0, 0, 0, 1) : item->second);
	}
}
BENCHMARK(BM_ThemeColor_StdUnorderedMap);

void BM_ThemeStyleBox_Engine(benchmark::State &state) {
	ThemeRows rows;
	const Theme &t = *rows.theme;
	size_t i = 0;
	for (auto _ : state) {
		const auto &key = rows.styles.names[i++ % rows.styles.names.size()];
		const Ref<StyleBox> box = t.get_stylebox(key.first, key.second);
		benchmark::DoNotOptimize(box.ptr());
	}
}
BENCHMARK(BM_ThemeStyleBox_Engine);

void BM_ThemeStyleBox_StdUnorderedMap(benchmark::State &state) {
	ThemeRows rows;
	size_t i = 0;
	for (auto _ : state) {
		const auto &key = rows.styles.strings[i++ % rows.styles.strings.size()];
		const auto type = rows.std_styles.find(key.second);
		const std::shared_ptr<int> box = type->second.find(key.first)->second;
		benchmark::DoNotOptimize(box.get());
	}
}
BENCHMARK(BM_ThemeStyleBox_StdUnorderedMap);

// A control under the root with a theme of MANY_NAMES constants.
const int MANY_NAMES = 4096;
struct ManyNames {
	BenchScene scene;
	Ref<Theme> theme;
	Control *control = nullptr;
	std::vector<StringName> names;
	const StringName type = "Control";

	ManyNames() {
		theme.instance();
		for (int i = 0; i < MANY_NAMES; i++) {
			names.push_back(StringName("c" + itos(i)));
			theme->set_constant(names.back(), type, i);
		}
		control = memnew(Control);
		control->set_theme(theme);
		scene.tree->get_root()->add_child(control);
	}
	~ManyNames() {
		memdelete(control);
		theme.unref();
	}
};

void BM_ControlConstant_ManyNames(benchmark::State &state) {
	ManyNames rows;
	size_t i = 0;
	for (auto _ : state) {
		benchmark::DoNotOptimize(rows.control->get_constant(rows.names[i++ % rows.names.size()], rows.type));
	}
}
BENCHMARK(BM_ControlConstant_ManyNames);

void BM_ThemeConstant_ManyNames(benchmark::State &state) {
	ManyNames rows;
	size_t i = 0;
	for (auto _ : state) {
		benchmark::DoNotOptimize(rows.theme->get_constant(rows.names[i++ % rows.names.size()], rows.type));
	}
}
BENCHMARK(BM_ThemeConstant_ManyNames);

} // namespace

QV_BENCH_RATIO("BM_ControlConstant_ManyNames", "BM_ThemeConstant_ManyNames");
QV_BENCH_RATIO("BM_ThemeColor_Engine", "BM_ThemeColor_StdUnorderedMap");
QV_BENCH_RATIO("BM_ThemeStyleBox_Engine", "BM_ThemeStyleBox_StdUnorderedMap");
