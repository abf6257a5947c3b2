// Control's theme lookups and the handing down of theme owners.

#include "core/object/class_db.h"
#include "core/templates/local_vector.h"
#include "scene/gui/control.h"

namespace {

using HasFn = bool (Theme::*)(const StringName &, const StringName &) const;

// The type a lookup searches: the given one, else the control's class.
const StringName &effective_type(const Control *p_control, const StringName &p_type) {
	return p_type == StringName() ? p_control->get_class_name() : p_type;
}

// The next owner up: the owner's parent control's owner, or none when the
// owner's parent is not a control.
Control *next_owner(const Control *p_owner) {
	const Control *parent = Object::cast_to<Control>(p_owner->get_parent());
	return parent ? parent->get_theme_owner() : nullptr;
}

// A type name and its ancestors' names, as the lookups walk them.
struct ClassChain {
	const StringName *names;
	uint32_t count;
};

// Parents never change once registered, so the chains of registered classes
// are kept: a lookup then walks them without taking the class registry's
// lock at every step. A name that is no class (a chain of itself alone) is
// not kept, as it may be registered later. Lookups run on the main thread
// only, with the rest of the GUI.
ClassChain class_chain(const StringName &p_type) {
	static HashMap<StringName, LocalVector<StringName>> chains;
	const LocalVector<StringName> *found = chains.find_value(p_type);
	if (!found) {
		LocalVector<StringName> chain;
		for (StringName c = p_type; c != StringName(); c = ClassDB::get_parent_class_nocheck(c)) {
			chain.push_back(c);
		}
		if (chain.size() == 1 && !ClassDB::class_exists(p_type)) {
			return { &p_type, 1 };
		}
		found = &(chains[p_type] = chain); // elements of the map never move
	}
	return { found->ptr(), found->size() };
}

// The owner walk: the first owner's theme holding the item under a name of
// the type's class chain (r_class points at that name, which lives as
// long as the chain or the given type). With r_default_font, an
// owner whose theme has a default font of its own ends the walk with it.
const Theme *owner_theme_with(const Control *p_control, HasFn p_has, const StringName &p_name, const StringName &p_type, const StringName *&r_class, Ref<Font> *r_default_font = nullptr) {
	const Control *owner = p_control->get_theme_owner();
	if (!owner) {
		return nullptr;
	}
	const ClassChain chain = class_chain(p_type);
	for (; owner; owner = next_owner(owner)) {
		const Theme *t = owner->get_theme_ref().ptr();
		for (uint32_t i = 0; i < chain.count; i++) {
			if ((t->*p_has)(p_name, chain.names[i])) {
				r_class = &chain.names[i];
				return t;
			}
		}
		if (r_default_font && t->get_default_theme_font().is_valid()) {
			*r_default_font = t->get_default_theme_font();
			return nullptr;
		}
	}
	return nullptr;
}

// An override's value, when the lookup's type lets overrides answer.
template <class T>
const T *override_of(const HashMap<StringName, T> &p_table, bool p_apply, const StringName &p_name) {
	return p_apply ? p_table.find_value(p_name) : nullptr;
}

// Icons, colours, constants: after the overrides and the owners, the
// project's theme for the type itself, then the built-in default theme
// (which gives the kind's missing-item value).
template <class T>
T theme_item(const Control *p_control, const T *p_override, HasFn p_has, T (Theme::*p_get)(const StringName &, const StringName &) const, const StringName &p_name, const StringName &p_type, const T &p_missing) {
	if (p_override) {
		return *p_override;
	}
	const StringName &type = effective_type(p_control, p_type);
	const StringName *c = nullptr;
	if (const Theme *t = owner_theme_with(p_control, p_has, p_name, type, c)) {
		return (t->*p_get)(p_name, *c);
	}
	const Ref<Theme> &project = Theme::get_project_default();
	if (project.is_valid() && (project.ptr()->*p_has)(p_name, type)) {
		return (project.ptr()->*p_get)(p_name, type);
	}
	const Ref<Theme> &builtin = Theme::get_default();
	return builtin.is_valid() ? (builtin.ptr()->*p_get)(p_name, type) : p_missing;
}

// The existence tests: the overrides, the owners along the chain, then
// both default themes for the type itself.
bool has_item(const Control *p_control, bool p_overridden, HasFn p_has, const StringName &p_name, const StringName &p_type) {
	if (p_overridden) {
		return true;
	}
	const StringName &type = effective_type(p_control, p_type);
	const StringName *c = nullptr;
	if (owner_theme_with(p_control, p_has, p_name, type, c)) {
		return true;
	}
	const Ref<Theme> &project = Theme::get_project_default();
	if (project.is_valid() && (project.ptr()->*p_has)(p_name, type)) {
		return true;
	}
	const Ref<Theme> &builtin = Theme::get_default();
	return builtin.is_valid() && (builtin.ptr()->*p_has)(p_name, type);
}

} // namespace

namespace {

enum class ThemeAnswerKind : uint8_t {
	ICON,
	STYLE,
	FONT,
	COLOR,
	CONSTANT,
	HAS_ICON,
	HAS_STYLE,
	HAS_FONT,
	HAS_COLOR,
	HAS_CONSTANT,
};

struct ThemeAnswer {
	StringName name;
	StringName type;
	ThemeAnswerKind kind = ThemeAnswerKind::ICON;
	Texture *icon = nullptr;
	StyleBox *style = nullptr;
	Font *font = nullptr;
	Color color;
	int number = 0; // a constant, or 1 and 0 for the has-lookups
};

} // namespace

template <>
struct is_relocatable<ThemeAnswer> : std::true_type {}; // two names, pointers and values

// Every draw and minimum size query asks for the same few items, and each
// lookup walks the owners and their themes along the class chain, so a
// control keeps its answers until Theme::get_lookup_generation rises. The
// resources are kept as plain pointers: whatever holds one for the lookup
// (a theme, an override, a fallback) holds it while the answer stands, as
// changing that holder raises the generation. Only the first answers are
// kept: a control asked for ever more names (made up by a script) would
// otherwise search a list that grows with each, and every lookup would cost
// more than the walk it saves.
struct Control::ThemeCache {
	static const uint32_t MAX_ANSWERS = 64;

	uint64_t generation = 0;
	LocalVector<ThemeAnswer> answers;
	ThemeAnswer unkept; // filled by a lookup past the kept answers

	// The kept answer, or false with r_answer a new, empty one to fill.
	bool find(ThemeAnswerKind p_kind, const StringName &p_name, const StringName &p_type, ThemeAnswer *&r_answer) {
		for (uint32_t i = 0; i < answers.size(); i++) {
			ThemeAnswer &a = answers[i];
			if (a.name == p_name && a.kind == p_kind && a.type == p_type) {
				r_answer = &a;
				return true;
			}
		}
		ThemeAnswer a;
		a.kind = p_kind;
		a.name = p_name;
		a.type = p_type;
		if (answers.size() >= MAX_ANSWERS) {
			unkept = a;
			r_answer = &unkept;
			return false;
		}
		answers.push_back(a);
		r_answer = &answers[answers.size() - 1];
		return false;
	}
};

Control::ThemeCache &Control::_theme_cache() const {
	if (!theme_cache) {
		theme_cache = memnew(ThemeCache);
	}
	const uint64_t now = Theme::get_lookup_generation();
	if (theme_cache->generation != now) {
		theme_cache->answers.clear();
		theme_cache->generation = now;
	}
	return *theme_cache;
}

void Control::_free_theme_cache() {
	if (theme_cache) {
		memdelete(theme_cache);
		theme_cache = nullptr;
	}
	// An owner going away changes the answers under it.
	Theme::note_lookups_changed();
}

bool Control::_overrides_apply(const StringName &p_type) const {
	return p_type == StringName() || p_type == get_class_name();
}

Ref<Texture> Control::get_icon(const StringName &p_name, const StringName &p_type) const {
	ThemeAnswer *a = nullptr;
	if (!_theme_cache().find(ThemeAnswerKind::ICON, p_name, p_type, a)) {
		a->icon = theme_item<Ref<Texture>>(this, override_of(icon_overrides, _overrides_apply(p_type), p_name), &Theme::has_icon, &Theme::get_icon, p_name, p_type, Theme::get_default_icon()).ptr();
	}
	return Ref<Texture>(a->icon);
}

Color Control::get_color(const StringName &p_name, const StringName &p_type) const {
	ThemeAnswer *a = nullptr;
	if (!_theme_cache().find(ThemeAnswerKind::COLOR, p_name, p_type, a)) {
		a->color = theme_item<Color>(this, override_of(color_overrides, _overrides_apply(p_type), p_name), &Theme::has_color, &Theme::get_color, p_name, p_type, Color(0, 0, 0, 1));
	}
	return a->color;
}

int Control::get_constant(const StringName &p_name, const StringName &p_type) const {
	ThemeAnswer *a = nullptr;
	if (!_theme_cache().find(ThemeAnswerKind::CONSTANT, p_name, p_type, a)) {
		a->number = theme_item<int>(this, override_of(constant_overrides, _overrides_apply(p_type), p_name), &Theme::has_constant, &Theme::get_constant, p_name, p_type, 0);
	}
	return a->number;
}

// Style boxes: after the owners, the project's theme for the type, and the
// built-in theme along the class chain (a type without its own box takes
// its base class's).
Ref<StyleBox> Control::get_stylebox(const StringName &p_name, const StringName &p_type) const {
	ThemeAnswer *a = nullptr;
	if (!_theme_cache().find(ThemeAnswerKind::STYLE, p_name, p_type, a)) {
		a->style = _lookup_stylebox(p_name, p_type).ptr();
	}
	return Ref<StyleBox>(a->style);
}

Ref<StyleBox> Control::_lookup_stylebox(const StringName &p_name, const StringName &p_type) const {
	if (const Ref<StyleBox> *o = override_of(style_overrides, _overrides_apply(p_type), p_name)) {
		return *o;
	}
	const StringName &type = effective_type(this, p_type);
	const StringName *c = nullptr;
	if (const Theme *t = owner_theme_with(this, &Theme::has_stylebox, p_name, type, c)) {
		return t->get_stylebox(p_name, *c);
	}
	const Ref<Theme> &project = Theme::get_project_default();
	if (project.is_valid() && project->has_stylebox(p_name, type)) {
		return project->get_stylebox(p_name, type);
	}
	const Ref<Theme> &builtin = Theme::get_default();
	if (builtin.is_null()) {
		return Ref<StyleBox>();
	}
	const ClassChain chain = class_chain(type);
	for (uint32_t i = 0; i < chain.count; i++) {
		if (builtin->has_stylebox(p_name, chain.names[i])) {
			return builtin->get_stylebox(p_name, chain.names[i]);
		}
	}
	return builtin->get_stylebox(p_name, type);
}

// Fonts: an owner's own default font ends the walk; the project's theme is
// not asked.
Ref<Font> Control::get_font(const StringName &p_name, const StringName &p_type) const {
	ThemeAnswer *a = nullptr;
	if (!_theme_cache().find(ThemeAnswerKind::FONT, p_name, p_type, a)) {
		a->font = _lookup_font(p_name, p_type).ptr();
	}
	return Ref<Font>(a->font);
}

Ref<Font> Control::_lookup_font(const StringName &p_name, const StringName &p_type) const {
	if (const Ref<Font> *o = override_of(font_overrides, _overrides_apply(p_type), p_name)) {
		return *o;
	}
	const StringName &type = effective_type(this, p_type);
	const StringName *c = nullptr;
	Ref<Font> owner_default;
	if (const Theme *t = owner_theme_with(this, &Theme::has_font, p_name, type, c, &owner_default)) {
		return t->get_font(p_name, *c);
	}
	if (owner_default.is_valid()) {
		return owner_default;
	}
	const Ref<Theme> &builtin = Theme::get_default();
	return builtin.is_valid() ? builtin->get_font(p_name, type) : Theme::get_default_font();
}

bool Control::_has_cached(int p_kind, bool p_overridden, HasFn p_has, const StringName &p_name, const StringName &p_type) const {
	ThemeAnswer *a = nullptr;
	if (!_theme_cache().find(ThemeAnswerKind(p_kind), p_name, p_type, a)) {
		a->number = has_item(this, p_overridden, p_has, p_name, p_type);
	}
	return a->number;
}

bool Control::has_icon(const StringName &p_name, const StringName &p_type) const {
	return _has_cached(int(ThemeAnswerKind::HAS_ICON), _overrides_apply(p_type) && icon_overrides.has(p_name), &Theme::has_icon, p_name, p_type);
}

bool Control::has_stylebox(const StringName &p_name, const StringName &p_type) const {
	return _has_cached(int(ThemeAnswerKind::HAS_STYLE), _overrides_apply(p_type) && style_overrides.has(p_name), &Theme::has_stylebox, p_name, p_type);
}

bool Control::has_font(const StringName &p_name, const StringName &p_type) const {
	return _has_cached(int(ThemeAnswerKind::HAS_FONT), _overrides_apply(p_type) && font_overrides.has(p_name), &Theme::has_font, p_name, p_type);
}

bool Control::has_color(const StringName &p_name, const StringName &p_type) const {
	return _has_cached(int(ThemeAnswerKind::HAS_COLOR), _overrides_apply(p_type) && color_overrides.has(p_name), &Theme::has_color, p_name, p_type);
}

bool Control::has_constant(const StringName &p_name, const StringName &p_type) const {
	return _has_cached(int(ThemeAnswerKind::HAS_CONSTANT), _overrides_apply(p_type) && constant_overrides.has(p_name), &Theme::has_constant, p_name, p_type);
}

Control *Control::get_theme_owner() const {
	Control *owner = Object::cast_to<Control>(ObjectDB::get_instance(theme_owner));
	return owner && owner->theme.is_valid() ? owner : nullptr;
}

// ---- Handing owners down -----------------------------------------------------------------

void Control::_propagate_theme_changed(CanvasItem *p_at, Control *p_owner, bool p_assign) {
	// Post-order without recursion; each frame holds its item by id, so a
	// handler that frees part of the tree ends that branch instead of
	// reading freed memory.
	struct Frame {
		ObjectID id;
		int next; // the next child index; the count is re-read each step
	};
	auto enters = [p_owner](CanvasItem *p_item) {
		const Control *c = Object::cast_to<Control>(p_item);
		return !(c && c != p_owner && c->theme.is_valid());
	};
	if (!enters(p_at)) {
		return;
	}
	LocalVector<Frame> stack;
	stack.push_back({ p_at->get_instance_id(), 0 });
	while (stack.size()) {
		Frame &f = stack[stack.size() - 1];
		CanvasItem *item = Object::cast_to<CanvasItem>(ObjectDB::get_instance(f.id));
		if (item && f.next < item->get_child_count()) {
			CanvasItem *child = Object::cast_to<CanvasItem>(item->get_child(f.next++));
			if (child && enters(child)) {
				stack.push_back({ child->get_instance_id(), 0 });
			}
			continue;
		}
		stack.resize(stack.size() - 1);
		if (Control *c = Object::cast_to<Control>(item)) {
			if (p_assign) {
				c->theme_owner = p_owner ? p_owner->get_instance_id() : ObjectID();
				Theme::note_lookups_changed();
			}
			c->notification(NOTIFICATION_THEME_CHANGED);
		}
	}
}

void Control::set_theme(const Ref<Theme> &p_theme) {
	if (theme == p_theme) {
		return;
	}
	static const StringName changed = "changed";
	static const StringName method = "_theme_changed";
	if (theme.is_valid()) {
		theme->disconnect(changed, this, method);
	}
	theme = p_theme;
	Theme::note_lookups_changed();
	if (theme.is_valid()) {
		theme_owner = get_instance_id();
		_propagate_theme_changed(this, this, true);
		// Deferred: a run of edits reaches the controls once, at the next flush.
		theme->connect(changed, this, method, Vector<Variant>(), CONNECT_DEFERRED);
		return;
	}
	const Control *parent = Object::cast_to<Control>(get_parent());
	_propagate_theme_changed(this, parent ? parent->get_theme_owner() : nullptr, true);
}

void Control::_theme_changed() {
	_propagate_theme_changed(this, this, false);
}

// A child's parent takes part in the lookups under it (the owner after it).
void Control::add_child_notify(Node *p_child) {
	Theme::note_lookups_changed();
	Control *child = Object::cast_to<Control>(p_child);
	Control *owner = get_theme_owner();
	if (child && child->theme.is_null() && owner) {
		_propagate_theme_changed(child, owner, true);
	}
}

void Control::remove_child_notify(Node *p_child) {
	Theme::note_lookups_changed();
	Control *child = Object::cast_to<Control>(p_child);
	if (child && child->theme.is_null() && child->get_theme_owner()) {
		_propagate_theme_changed(child, nullptr, true);
	}
}

// On entering a canvas: take the owner of the nearest control above,
// passing canvas items that are neither controls nor top level.
void Control::_inherit_theme_owner_on_canvas_entry() {
	if (theme.is_valid()) {
		return;
	}
	Control *from = nullptr;
	if (is_set_as_toplevel()) {
		from = Object::cast_to<Control>(get_parent());
	} else {
		for (Node *n = get_parent(); n; n = n->get_parent()) {
			CanvasItem *ci = Object::cast_to<CanvasItem>(n);
			if (!ci || ci->is_set_as_toplevel()) {
				break;
			}
			if ((from = Object::cast_to<Control>(ci))) {
				break;
			}
		}
	}
	Control *owner = from ? from->get_theme_owner() : nullptr;
	if (owner) {
		theme_owner = owner->get_instance_id();
		Theme::note_lookups_changed();
		notification(NOTIFICATION_THEME_CHANGED);
	}
}
