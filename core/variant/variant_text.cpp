// The text form of values: what printing a value shows. Meant for people,
// not for reading back (strings unquoted, no type marks).

#include "core/variant/variant_types.h"

// One dictionary entry as text, sorted by the key's text.
struct _VariantStrPair {
	String key;
	String value;

	bool operator<(const _VariantStrPair &p) const {
		return key < p.key;
	}
};

DECLARE_RELOCATABLE(_VariantStrPair)

// "(x, y)"
static String _vector2_text(const Vector2 &p_v) {
	return "(" + String::num(p_v.x) + ", " + String::num(p_v.y) + ")";
}

// "(x, y, z)"
static String _vector3_text(const Vector3 &p_v) {
	return "(" + String::num(p_v.x) + ", " + String::num(p_v.y) + ", " + String::num(p_v.z) + ")";
}

// Whether a container was printed before in this conversion (a linear search).
static bool _visited(const List<const void *> &p_stack, const void *p_id) {
	for (const List<const void *>::Element *E = p_stack.front(); E; E = E->next()) {
		if (E->get() == p_id) {
			return true;
		}
	}
	return false;
}

Variant::operator String() const {
	List<const void *> stack;

	return stringify(stack);
}

String Variant::stringify(List<const void *> &stack) const {
	switch (type) {
		case NIL:
			return "Null";
		case BOOL:
			return _data._bool ? "True" : "False";
		case INT:
			return itos(_data._int);
		case REAL:
			return String::num(_data._real);
		case STRING:
			return *_as<String>();
		case VECTOR2:
			return _vector2_text(*_as<Vector2>());
		case RECT2: {
			const Rect2 &r = *_as<Rect2>();
			return "(" + String::num(r.position.x) + ", " + String::num(r.position.y) + ", " + String::num(r.size.x) + ", " + String::num(r.size.y) + ")";
		}
		case TRANSFORM2D: {
			const Transform2D &mat32 = *_data._transform2d;
			return "(" + _vector2_text(mat32.elements[0]) + ", " + _vector2_text(mat32.elements[1]) + ", " + _vector2_text(mat32.elements[2]) + ")";
		}
		case VECTOR3:
			return _vector3_text(*_as<Vector3>());
		case PLANE: {
			const Plane &p = *_as<Plane>();
			return String::num(p.normal.x) + ", " + String::num(p.normal.y) + ", " + String::num(p.normal.z) + ", " + String::num(p.d);
		}
		case AABB: {
			const ::AABB &a = *_data._aabb;
			return String::num(a.position.x) + ", " + String::num(a.position.y) + ", " + String::num(a.position.z) + " - " + String::num(a.size.x) + ", " + String::num(a.size.y) + ", " + String::num(a.size.z);
		}
		case QUAT: {
			const Quat &q = *_as<Quat>();
			return "(" + String::num(q.x) + ", " + String::num(q.y) + ", " + String::num(q.z) + ", " + String::num(q.w) + ")";
		}
		case BASIS: {
			const Basis &mat3 = *_data._basis;

			String mtx("(");
			for (int i = 0; i < 3; i++) {
				if (i != 0) {
					mtx += ", ";
				}

				mtx += "(";

				for (int j = 0; j < 3; j++) {
					if (j != 0) {
						mtx += ", ";
					}

					mtx += String::num(mat3.elements[i][j]);
				}

				mtx += ")";
			}

			return mtx + ")";
		}
		case TRANSFORM: {
			const Transform &t = *_data._transform;
			String s;
			for (int i = 0; i < 3; i++) {
				for (int j = 0; j < 3; j++) {
					if (i != 0 || j != 0) {
						s += ", ";
					}
					s += String::num(t.basis.elements[i][j]);
				}
			}
			return s + " - " + String::num(t.origin.x) + ", " + String::num(t.origin.y) + ", " + String::num(t.origin.z);
		}
		case COLOR: {
			const Color &c = *_as<Color>();
			return String::num(c.r) + "," + String::num(c.g) + "," + String::num(c.b) + "," + String::num(c.a);
		}
		case NODE_PATH:
			return operator NodePath();
		case OBJECT: {
			Object *obj = _get_obj().obj;
			if (!obj) {
				return "[Object:null]";
			}
			// A raw pointer may outlive its object: ask the registry first.
			if (!_obj_reference() && !ObjectDB::get_instance(get_object_instance_id())) {
				return "[Deleted Object]";
			}
			return obj->to_string();
		}
		case DICTIONARY: {
			const Dictionary &d = *_as<Dictionary>();
			const void *id = d._get_identity();
			if (_visited(stack, id)) {
				return "{...}";
			}
			stack.push_back(id);

			String str("{");
			Vector<_VariantStrPair> pairs;
			for (const Variant *k = d.next(); k; k = d.next(k)) {
				_VariantStrPair sp;
				sp.key = k->stringify(stack);
				sp.value = d[*k].stringify(stack);
				pairs.push_back(sp);
			}

			// Ordered by key text; pairs with equal key texts keep their insertion order.
			_VariantStrPair *w = pairs.ptrw();
			for (int i = 1; i < pairs.size(); i++) {
				for (int j = i; j > 0 && w[j] < w[j - 1]; j--) {
					SWAP(w[j], w[j - 1]);
				}
			}

			for (int i = 0; i < pairs.size(); i++) {
				if (i > 0) {
					str += ", ";
				}
				str += pairs[i].key + ":" + pairs[i].value;
			}
			str += "}";

			return str;
		}
		case ARRAY: {
			const Array &arr = *_as<Array>();
			const void *id = arr._get_identity();
			if (_visited(stack, id)) {
				return "[...]";
			}
			stack.push_back(id);

			String str("[");
			for (int i = 0; i < arr.size(); i++) {
				if (i) {
					str += ", ";
				}
				str += arr[i].stringify(stack);
			}
			str += "]";
			return str;
		}
		case POOL_INT_ARRAY: {
			const PoolVector<int> &vec = *_as<PoolVector<int>>();
			String str("[");
			for (int i = 0; i < vec.size(); i++) {
				if (i > 0) {
					str += ", ";
				}
				str = str + itos(vec[i]);
			}
			str += "]";
			return str;
		}
		case POOL_REAL_ARRAY: {
			const PoolVector<real_t> &vec = *_as<PoolVector<real_t>>();
			String str("[");
			for (int i = 0; i < vec.size(); i++) {
				if (i > 0) {
					str += ", ";
				}
				str = str + String::num(vec[i]);
			}
			str += "]";
			return str;
		}
		case POOL_STRING_ARRAY: {
			const PoolVector<String> &vec = *_as<PoolVector<String>>();
			String str("[");
			for (int i = 0; i < vec.size(); i++) {
				if (i > 0) {
					str += ", ";
				}
				str = str + vec[i];
			}
			str += "]";
			return str;
		}
		case POOL_VECTOR2_ARRAY: {
			const PoolVector<Vector2> &vec = *_as<PoolVector<Vector2>>();
			String str("[");
			for (int i = 0; i < vec.size(); i++) {
				if (i > 0) {
					str += ", ";
				}
				str = str + _vector2_text(vec[i]);
			}
			str += "]";
			return str;
		}
		case POOL_VECTOR3_ARRAY: {
			const PoolVector<Vector3> &vec = *_as<PoolVector<Vector3>>();
			String str("[");
			for (int i = 0; i < vec.size(); i++) {
				if (i > 0) {
					str += ", ";
				}
				str = str + _vector3_text(vec[i]);
			}
			str += "]";
			return str;
		}
		default: {
			return "[" + get_type_name(type) + "]";
		}
	}

	return "";
}
