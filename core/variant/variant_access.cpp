// Member access: v[key] and v.member on every type. Members of the math
// types and colors are looked up once into a member id, either by text (the
// indexed forms) or by interned-name identity (the named forms), and then
// read or written by one shared routine. Refusals set the flag false and
// change nothing; nothing is printed.

#include "core/string/core_string_names.h"
#include "core/object/property_info.h"
#include "core/variant/variant_types.h"

#include <cmath>

namespace {

enum Member {
	M_X,
	M_Y,
	M_Z,
	M_W,
	M_R,
	M_G,
	M_B,
	M_A,
	M_POSITION,
	M_SIZE,
	M_END,
	M_BASIS,
	M_ORIGIN,
	M_NORMAL,
	M_D,
	M_H,
	M_S,
	M_V,
	M_R8,
	M_G8,
	M_B8,
	M_A8,
	M_NONE
};

const char *const member_names[M_NONE] = {
	"x", "y", "z", "w", "r", "g", "b", "a", "position", "size", "end", "basis", "origin", "normal", "d", "h", "s", "v", "r8", "g8", "b8", "a8"
};

// The member a text names (compared by text), or M_NONE.
Member member_from_text(const String &p_name) {
	for (int i = 0; i < M_NONE; i++) {
		if (p_name == member_names[i]) {
			return (Member)i;
		}
	}
	return M_NONE;
}

// The member an interned name is (compared by identity), or M_NONE.
Member member_from_name(const StringName &p_name) {
	const CoreStringNames *n = CoreStringNames::get_singleton();
	const StringName *names[M_NONE] = {
		&n->x, &n->y, &n->z, &n->w, &n->r, &n->g, &n->b, &n->a, &n->position, &n->size, &n->end, &n->basis,
		&n->origin, &n->normal, &n->d, &n->h, &n->s, &n->v, &n->r8, &n->g8, &n->b8, &n->a8
	};
	for (int i = 0; i < M_NONE; i++) {
		if (p_name == *names[i]) {
			return (Member)i;
		}
	}
	return M_NONE;
}

// Whether a type has members in the table.
bool has_members(Variant::Type p_type) {
	switch (p_type) {
		case Variant::VECTOR2:
		case Variant::RECT2:
		case Variant::VECTOR3:
		case Variant::TRANSFORM2D:
		case Variant::PLANE:
		case Variant::QUAT:
		case Variant::AABB:
		case Variant::BASIS:
		case Variant::TRANSFORM:
		case Variant::COLOR:
			return true;
		default:
			return false;
	}
}

// The index a key gives into something of length p_len; false when refused.
bool key_to_index(const Variant &p_key, int p_len, bool p_allow_float, int &r_index) {
	if (p_key.get_type() != Variant::INT && !(p_allow_float && p_key.get_type() == Variant::REAL)) {
		return false;
	}
	int i = p_key;
	if (i < 0) {
		i += p_len;
	}
	if (i < 0 || i >= p_len) {
		return false;
	}
	r_index = i;
	return true;
}

// A channel times 255, to the nearest integer with halves away from zero.
int channel8(float p_channel) {
	double x = (double)p_channel * 255.0;
	return (int)(x < 0 ? -std::floor(0.5 - x) : std::floor(x + 0.5));
}

Vector3 basis_column(const Basis &p_basis, int p_col) {
	return Vector3(p_basis.elements[0][p_col], p_basis.elements[1][p_col], p_basis.elements[2][p_col]);
}

void set_basis_column(Basis &r_basis, int p_col, const Vector3 &p_value) {
	r_basis.elements[0][p_col] = p_value.x;
	r_basis.elements[1][p_col] = p_value.y;
	r_basis.elements[2][p_col] = p_value.z;
}

} // namespace

// Reads member p_member of a value of a type with members.
static Variant _get_member(const Variant &p_self, Member p_member, bool &r_valid) {
	r_valid = true;
	switch (p_self.get_type()) {
		case Variant::VECTOR2: {
			Vector2 v = p_self;
			if (p_member == M_X) {
				return v.x;
			} else if (p_member == M_Y) {
				return v.y;
			}
		} break;
		case Variant::RECT2: {
			Rect2 r = p_self;
			if (p_member == M_POSITION) {
				return r.position;
			} else if (p_member == M_SIZE) {
				return r.size;
			} else if (p_member == M_END) {
				return r.position + r.size;
			}
		} break;
		case Variant::VECTOR3: {
			Vector3 v = p_self;
			if (p_member == M_X) {
				return v.x;
			} else if (p_member == M_Y) {
				return v.y;
			} else if (p_member == M_Z) {
				return v.z;
			}
		} break;
		case Variant::TRANSFORM2D: {
			Transform2D t = p_self;
			if (p_member == M_X) {
				return t.elements[0];
			} else if (p_member == M_Y) {
				return t.elements[1];
			} else if (p_member == M_ORIGIN) {
				return t.elements[2];
			}
		} break;
		case Variant::PLANE: {
			Plane p = p_self;
			if (p_member == M_NORMAL) {
				return p.normal;
			} else if (p_member == M_X) {
				return p.normal.x;
			} else if (p_member == M_Y) {
				return p.normal.y;
			} else if (p_member == M_Z) {
				return p.normal.z;
			} else if (p_member == M_D) {
				return p.d;
			}
		} break;
		case Variant::QUAT: {
			Quat q = p_self;
			if (p_member == M_X) {
				return q.x;
			} else if (p_member == M_Y) {
				return q.y;
			} else if (p_member == M_Z) {
				return q.z;
			} else if (p_member == M_W) {
				return q.w;
			}
		} break;
		case Variant::AABB: {
			AABB a = p_self;
			if (p_member == M_POSITION) {
				return a.position;
			} else if (p_member == M_SIZE) {
				return a.size;
			} else if (p_member == M_END) {
				return a.position + a.size;
			}
		} break;
		case Variant::BASIS: {
			Basis b = p_self;
			if (p_member == M_X || p_member == M_Y || p_member == M_Z) {
				return basis_column(b, p_member - M_X);
			}
		} break;
		case Variant::TRANSFORM: {
			Transform t = p_self;
			if (p_member == M_BASIS) {
				return t.basis;
			} else if (p_member == M_ORIGIN) {
				return t.origin;
			}
		} break;
		case Variant::COLOR: {
			Color c = p_self;
			switch (p_member) {
				case M_R:
					return c.r;
				case M_G:
					return c.g;
				case M_B:
					return c.b;
				case M_A:
					return c.a;
				case M_H:
					return c.get_h();
				case M_S:
					return c.get_s();
				case M_V:
					return c.get_v();
				case M_R8:
					return channel8(c.r);
				case M_G8:
					return channel8(c.g);
				case M_B8:
					return channel8(c.b);
				case M_A8:
					return channel8(c.a);
				default:
					break;
			}
		} break;
		default:
			break;
	}
	r_valid = false;
	return Variant();
}

// Writes member p_member of a value of a type with members. p_named: the
// named form, whose numeric members (Plane d included) want a number.
static bool _set_member(Variant &r_self, Member p_member, const Variant &p_value, bool p_named) {
	const Variant::Type vt = p_value.get_type();
	const bool number = vt == Variant::INT || vt == Variant::REAL;
	switch (r_self.get_type()) {
		case Variant::VECTOR2: {
			if (!number || (p_member != M_X && p_member != M_Y)) {
				return false;
			}
			Vector2 v = r_self;
			(p_member == M_X ? v.x : v.y) = p_value;
			r_self = v;
			return true;
		}
		case Variant::RECT2: {
			if (vt != Variant::VECTOR2) {
				return false;
			}
			Rect2 r = r_self;
			if (p_member == M_POSITION) {
				r.position = p_value;
			} else if (p_member == M_SIZE) {
				r.size = p_value;
			} else if (p_member == M_END) {
				r.size = Vector2(p_value) - r.position;
			} else {
				return false;
			}
			r_self = r;
			return true;
		}
		case Variant::VECTOR3: {
			if (!number || (p_member != M_X && p_member != M_Y && p_member != M_Z)) {
				return false;
			}
			Vector3 v = r_self;
			v[p_member - M_X] = p_value;
			r_self = v;
			return true;
		}
		case Variant::TRANSFORM2D: {
			if (vt != Variant::VECTOR2 || (p_member != M_X && p_member != M_Y && p_member != M_ORIGIN)) {
				return false;
			}
			Transform2D t = r_self;
			t.elements[p_member == M_ORIGIN ? 2 : p_member - M_X] = p_value;
			r_self = t;
			return true;
		}
		case Variant::PLANE: {
			Plane p = r_self;
			if (p_member == M_NORMAL) {
				if (vt != Variant::VECTOR3) {
					return false;
				}
				p.normal = p_value;
			} else if (p_member == M_D) {
				// The indexed form takes any value through the float conversion.
				if (p_named && !number) {
					return false;
				}
				p.d = p_value;
			} else if (p_member == M_X || p_member == M_Y || p_member == M_Z) {
				if (!number) {
					return false;
				}
				p.normal[p_member - M_X] = p_value;
			} else {
				return false;
			}
			r_self = p;
			return true;
		}
		case Variant::QUAT: {
			if (!number || p_member < M_X || p_member > M_W) {
				return false;
			}
			Quat q = r_self;
			real_t *c[] = { &q.x, &q.y, &q.z, &q.w };
			*c[p_member - M_X] = p_value;
			r_self = q;
			return true;
		}
		case Variant::AABB: {
			if (vt != Variant::VECTOR3) {
				return false;
			}
			AABB a = r_self;
			if (p_member == M_POSITION) {
				a.position = p_value;
			} else if (p_member == M_SIZE) {
				a.size = p_value;
			} else if (p_member == M_END) {
				a.size = Vector3(p_value) - a.position;
			} else {
				return false;
			}
			r_self = a;
			return true;
		}
		case Variant::BASIS: {
			if (vt != Variant::VECTOR3 || p_member < M_X || p_member > M_Z) {
				return false;
			}
			Basis b = r_self;
			set_basis_column(b, p_member - M_X, p_value);
			r_self = b;
			return true;
		}
		case Variant::TRANSFORM: {
			Transform t = r_self;
			if (p_member == M_BASIS && vt == Variant::BASIS) {
				t.basis = p_value;
			} else if (p_member == M_ORIGIN && vt == Variant::VECTOR3) {
				t.origin = p_value;
			} else {
				return false;
			}
			r_self = t;
			return true;
		}
		case Variant::COLOR: {
			if (!number) {
				return false;
			}
			Color c = r_self;
			switch (p_member) {
				case M_R:
				case M_G:
				case M_B:
				case M_A:
					c[p_member - M_R] = p_value;
					break;
				case M_H:
					c.set_hsv(p_value, c.get_s(), c.get_v(), c.a);
					break;
				case M_S:
					c.set_hsv(c.get_h(), p_value, c.get_v(), c.a);
					break;
				case M_V:
					c.set_hsv(c.get_h(), c.get_s(), p_value, c.a);
					break;
				case M_R8:
				case M_G8:
				case M_B8:
				case M_A8:
					c[p_member - M_R8] = p_named ? (float)((double)p_value / 255.0) : (float)p_value / 255.0f;
					break;
				default:
					return false;
			}
			r_self = c;
			return true;
		}
		default:
			return false;
	}
}

Variant Variant::get(const Variant &p_key, bool *r_valid) const {
	bool valid = false;
	Variant ret;
	int idx;

	switch (type) {
		case STRING: {
			const String &s = *_as<String>();
			if (key_to_index(p_key, s.length(), true, idx)) {
				valid = true;
				ret = s.substr(idx, 1);
			}
		} break;
		case VECTOR2:
		case VECTOR3:
		case TRANSFORM2D:
		case BASIS:
		case TRANSFORM:
		case COLOR: {
			if (p_key.type == INT || p_key.type == REAL) {
				int len = type == VECTOR2 ? 2 : ((type == TRANSFORM || type == COLOR) ? 4 : 3);
				if (!key_to_index(p_key, len, type != COLOR, idx)) {
					break;
				}
				valid = true;
				switch (type) {
					case VECTOR2:
						ret = idx == 0 ? _as<Vector2>()->x : _as<Vector2>()->y;
						break;
					case VECTOR3:
						ret = (*_as<Vector3>())[idx];
						break;
					case TRANSFORM2D:
						ret = _data._transform2d->elements[idx];
						break;
					case BASIS:
						ret = basis_column(*_data._basis, idx);
						break;
					case TRANSFORM:
						ret = idx == 3 ? _data._transform->origin : basis_column(_data._transform->basis, idx);
						break;
					default:
						ret = (*_as<Color>())[idx];
				}
				break;
			}
			if (p_key.type == STRING) {
				ret = _get_member(*this, member_from_text(*p_key._as<String>()), valid);
			}
		} break;
		case RECT2:
		case PLANE:
		case QUAT:
		case AABB: {
			if (p_key.type == STRING) {
				ret = _get_member(*this, member_from_text(*p_key._as<String>()), valid);
			}
		} break;
		case OBJECT: {
			Object *obj = _get_obj().obj;
			if (!obj || is_invalid_object()) {
				break;
			}
			if (p_key.type == STRING) {
				// The object sets the caller's flag itself.
				return obj->get(p_key.operator StringName(), r_valid);
			}
			return obj->getvar(p_key, r_valid);
		}
		case DICTIONARY: {
			const Variant *v = _as<Dictionary>()->getptr(p_key);
			if (v) {
				valid = true;
				ret = *v;
			}
		} break;
		case ARRAY: {
			const Array &arr = *_as<Array>();
			if (key_to_index(p_key, arr.size(), true, idx)) {
				valid = true;
				ret = arr[idx];
			}
		} break;
#define POOL_GET(m_type, m_elem)                                    \
	case m_type: {                                                  \
		const PoolVector<m_elem> &arr = *_as<PoolVector<m_elem>>(); \
		if (key_to_index(p_key, arr.size(), true, idx)) {           \
			valid = true;                                           \
			ret = arr[idx];                                         \
		}                                                           \
	} break;
			POOL_GET(POOL_BYTE_ARRAY, uint8_t)
			POOL_GET(POOL_INT_ARRAY, int)
			POOL_GET(POOL_REAL_ARRAY, real_t)
			POOL_GET(POOL_STRING_ARRAY, String)
			POOL_GET(POOL_VECTOR2_ARRAY, Vector2)
			POOL_GET(POOL_VECTOR3_ARRAY, Vector3)
			POOL_GET(POOL_COLOR_ARRAY, Color)
#undef POOL_GET
		default:
			break;
	}

	if (r_valid) {
		*r_valid = valid;
	}
	return valid ? ret : Variant();
}

void Variant::set(const Variant &p_key, const Variant &p_value, bool *r_valid) {
	bool valid = false;
	int idx;
	const Type vt = p_value.type;
	const bool number = vt == INT || vt == REAL;

	switch (type) {
		case STRING: {
			String &s = *_as<String>();
			if (!key_to_index(p_key, s.length(), true, idx)) {
				break;
			}
			String chr;
			if (number) {
				chr = String::chr(p_value.operator unsigned int());
			} else if (vt == STRING) {
				chr = *p_value._as<String>();
			} else {
				break;
			}
			s = s.substr(0, idx) + chr + s.substr(idx + 1, s.length());
			valid = true;
		} break;
		case VECTOR2:
		case VECTOR3:
		case TRANSFORM2D:
		case BASIS:
		case TRANSFORM:
		case COLOR: {
			if (p_key.type == INT || p_key.type == REAL) {
				int len = type == VECTOR2 ? 2 : ((type == TRANSFORM || type == COLOR) ? 4 : 3);
				if (!key_to_index(p_key, len, type != COLOR, idx)) {
					break;
				}
				switch (type) {
					case VECTOR2:
					case VECTOR3:
					case COLOR: {
						if (!number) {
							break;
						}
						if (type == VECTOR2) {
							(idx == 0 ? _as<Vector2>()->x : _as<Vector2>()->y) = p_value;
						} else if (type == VECTOR3) {
							(*_as<Vector3>())[idx] = p_value;
						} else {
							(*_as<Color>())[idx] = p_value;
						}
						valid = true;
					} break;
					case TRANSFORM2D: {
						if (vt == VECTOR2) {
							_data._transform2d->elements[idx] = p_value;
							valid = true;
						}
					} break;
					case BASIS: {
						if (vt == VECTOR3) {
							set_basis_column(*_data._basis, idx, p_value);
							valid = true;
						}
					} break;
					default: {
						if (vt == VECTOR3) {
							if (idx == 3) {
								_data._transform->origin = p_value;
							} else {
								set_basis_column(_data._transform->basis, idx, p_value);
							}
							valid = true;
						}
					}
				}
				break;
			}
			if (p_key.type == STRING) {
				valid = _set_member(*this, member_from_text(*p_key._as<String>()), p_value, false);
			}
		} break;
		case RECT2:
		case PLANE:
		case QUAT:
		case AABB: {
			if (p_key.type == STRING) {
				valid = _set_member(*this, member_from_text(*p_key._as<String>()), p_value, false);
			}
		} break;
		case OBJECT: {
			Object *obj = _get_obj().obj;
			if (!obj || is_invalid_object()) {
				break;
			}
			if (p_key.type == STRING) {
				obj->set(p_key.operator StringName(), p_value, &valid);
			} else {
				obj->setvar(p_key, p_value, &valid);
			}
		} break;
		case DICTIONARY: {
			(*_as<Dictionary>())[p_key] = p_value;
			valid = true;
		} break;
		case ARRAY: {
			Array &arr = *_as<Array>();
			if (key_to_index(p_key, arr.size(), true, idx)) {
				arr[idx] = p_value;
				valid = true;
			}
		} break;
#define POOL_SET(m_type, m_elem, m_accept)                    \
	case m_type: {                                            \
		PoolVector<m_elem> &arr = *_as<PoolVector<m_elem>>(); \
		if ((m_accept) && key_to_index(p_key, arr.size(), true, idx)) { \
			arr.set(idx, p_value);                            \
			valid = true;                                     \
		}                                                     \
	} break;
			POOL_SET(POOL_BYTE_ARRAY, uint8_t, number)
			POOL_SET(POOL_INT_ARRAY, int, number)
			POOL_SET(POOL_REAL_ARRAY, real_t, number)
			POOL_SET(POOL_STRING_ARRAY, String, vt == STRING)
			POOL_SET(POOL_VECTOR2_ARRAY, Vector2, vt == VECTOR2)
			POOL_SET(POOL_VECTOR3_ARRAY, Vector3, vt == VECTOR3)
			POOL_SET(POOL_COLOR_ARRAY, Color, vt == COLOR)
#undef POOL_SET
		default:
			break;
	}

	if (r_valid) {
		*r_valid = valid;
	}
}

Variant Variant::get_named(const StringName &p_name, bool *r_valid) const {
	if (has_members(type)) {
		bool valid;
		Variant ret = _get_member(*this, member_from_name(p_name), valid);
		if (r_valid) {
			*r_valid = valid;
		}
		return ret;
	}
	if (type == OBJECT) {
		Object *obj = _get_obj().obj;
		if (!obj || is_invalid_object()) {
			if (r_valid) {
				*r_valid = false;
			}
			return Variant();
		}
		return obj->get(p_name, r_valid);
	}
	return get(Variant(String(p_name)), r_valid);
}

void Variant::set_named(const StringName &p_name, const Variant &p_value, bool *r_valid) {
	bool valid = false;
	if (has_members(type)) {
		valid = _set_member(*this, member_from_name(p_name), p_value, true);
	} else if (type == OBJECT) {
		Object *obj = _get_obj().obj;
		if (obj && !is_invalid_object()) {
			obj->set(p_name, p_value, &valid);
		}
	} else {
		set(Variant(String(p_name)), p_value, &valid);
	}
	if (r_valid) {
		*r_valid = valid;
	}
}

void Variant::get_property_list(List<PropertyInfo> *p_list) const {
	// Per type: runs of members sharing a type, names separated by spaces.
	auto add = [p_list](Type p_type, const char *p_names) {
		String names = p_names;
		Vector<String> list = names.split(" ");
		for (int i = 0; i < list.size(); i++) {
			p_list->push_back(PropertyInfo(p_type, list[i]));
		}
	};
	switch (type) {
		case VECTOR2:
			add(REAL, "x y");
			break;
		case RECT2:
			add(VECTOR2, "position size end");
			break;
		case VECTOR3:
			add(REAL, "x y z");
			break;
		case TRANSFORM2D:
			add(VECTOR2, "x y origin");
			break;
		case PLANE:
			add(VECTOR3, "normal");
			add(REAL, "x y z d");
			break;
		case QUAT:
			add(REAL, "x y z w");
			break;
		case AABB:
			add(VECTOR3, "position size end");
			break;
		case BASIS:
			add(VECTOR3, "x y z");
			break;
		case TRANSFORM:
			add(BASIS, "basis");
			add(VECTOR3, "origin");
			break;
		case COLOR:
			add(REAL, "r g b a h s v");
			add(INT, "r8 g8 b8 a8");
			break;
		case OBJECT: {
			Object *obj = _get_obj().obj;
			if (obj && !is_invalid_object()) {
				obj->get_property_list(p_list);
			}
		} break;
		case DICTIONARY: {
			const Dictionary &dic = *_as<Dictionary>();
			for (const Variant *k = dic.next(); k; k = dic.next(k)) {
				if (k->get_type() == STRING) {
					p_list->push_back(PropertyInfo(STRING, *k->_as<String>()));
				}
			}
		} break;
		default: {
		}
	}
}
