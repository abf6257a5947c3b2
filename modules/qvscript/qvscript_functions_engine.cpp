// The built-ins that act on the engine: random numbers, object handles,
// printing, serialisation and resources.

#include "modules/qvscript/qvscript_functions.h"

#include "core/io/json.h"
#include "core/io/marshalls.h"
#include "core/io/resource_loader.h"
#include "core/math/color.h"
#include "core/string/node_path.h"
#include "core/math/math_funcs.h"
#include "core/object/class_db.h"
#include "core/object/func_ref.h"
#include "core/object/reference.h"
#include "core/os/os.h"
#include "core/string/print_string.h"
#include "core/variant/variant_parser.h"
#include "core/variant/variant_writer.h"
#include "modules/qvscript/qvscript.h"

typedef QVScriptFunctions Fns;

// The least and largest argument counts (-1: any number), and whether a
// call past the largest is refused: the built-ins whose count varies refuse
// it, the fixed-count ones read the arguments they take and ignore the rest.
static void _counts(Fns::Function p_func, int &r_min, int &r_max, bool &r_refuses_extra) {
	r_min = 1;
	r_max = 1;
	r_refuses_extra = false;
	switch (p_func) {
		case Fns::FUNC_RANDOMIZE:
		case Fns::FUNC_RANDI:
		case Fns::FUNC_RANDF:
		case Fns::FUNC_PRINT_STACK:
		case Fns::FUNC_GET_STACK:
			r_min = r_max = 0;
			break;
		case Fns::FUNC_RAND_RANGE:
		case Fns::FUNC_FUNCREF:
			r_min = r_max = 2;
			break;
		case Fns::FUNC_PRINT:
		case Fns::FUNC_PRINTT:
		case Fns::FUNC_PRINTS:
		case Fns::FUNC_PRINTERR:
		case Fns::FUNC_PRINTRAW:
		case Fns::FUNC_PRINT_DEBUG:
			r_min = 0;
			r_max = -1;
			break;
		case Fns::FUNC_RANGE:
			r_min = 1;
			r_max = 3;
			r_refuses_extra = true;
			break;
		case Fns::FUNC_VAR2BYTES:
		case Fns::FUNC_BYTES2VAR:
		case Fns::FUNC_COLORN:
			r_min = 1;
			r_max = 2;
			r_refuses_extra = true;
			break;
		default:
			break;
	}
}

static void _fail(Variant::CallError &r_error, int p_arg, Variant::Type p_expected, Variant &r_ret, const String &p_text = String()) {
	r_error.error = Variant::CallError::CALL_ARGUMENT_NOT_CONVERTIBLE;
	r_error.arg_index = p_arg;
	r_error.expected_type = p_expected;
	r_ret = p_text == String() ? Variant() : Variant(p_text);
}

static String _joined(const Variant **p_args, int p_count, const String &p_sep) {
	String s;
	for (int i = 0; i < p_count; i++) {
		if (i) {
			s += p_sep;
		}
		s += String(*p_args[i]);
	}
	return s;
}

static void _range(const Variant **p_args, int p_count, Variant &r_ret, Variant::CallError &r_error) {
	// Bounds are 32-bit ints, read with the conversions that never fail.
	int64_t from = 0, to, step = 1;
	if (p_count == 1) {
		to = int(*p_args[0]);
	} else {
		from = int(*p_args[0]);
		to = int(*p_args[1]);
		if (p_count == 3) {
			step = int(*p_args[2]);
		}
	}
	if (step == 0) {
		r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
		r_ret = RTR("Step argument is zero!");
		return;
	}
	Array arr;
	if ((step > 0 && from >= to) || (step < 0 && from <= to)) {
		r_ret = arr;
		return;
	}
	const uint64_t span = step > 0 ? uint64_t(to) - uint64_t(from) : uint64_t(from) - uint64_t(to);
	const uint64_t abs_step = step > 0 ? uint64_t(step) : uint64_t(0) - uint64_t(step);
	const uint64_t count = (span + abs_step - 1) / abs_step;
	// An array holds at most INT32_MAX elements; past memory its resize
	// refuses (and reports), and the range gives Nil either way.
	if (count > uint64_t(INT32_MAX) || arr.resize(int(count)) != OK) {
		r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
		r_ret = Variant();
		return;
	}
	int64_t v = from;
	for (uint64_t i = 0; i < count; i++) {
		arr[int(i)] = v;
		v = int64_t(uint64_t(v) + uint64_t(step));
	}
	r_ret = arr;
}

static void _inst2dict(const Variant &p_value, Variant &r_ret, Variant::CallError &r_error) {
	if (p_value.get_type() != Variant::NIL && p_value.get_type() != Variant::OBJECT) {
		r_error.error = Variant::CallError::CALL_ARGUMENT_NOT_CONVERTIBLE;
		r_error.arg_index = 0;
		r_ret = Variant();
		return;
	}
	Object *obj = p_value.get_type() == Variant::OBJECT && !p_value.is_invalid_object() ? (Object *)p_value : nullptr;
	if (!obj) {
		r_ret = Variant();
		return;
	}
	ScriptInstance *si = obj->get_script_instance();
	if (!si || si->get_language() != QVScriptLanguage::get_singleton()) {
		_fail(r_error, 0, Variant::DICTIONARY, r_ret, RTR("Not a script with an instance"));
		return;
	}
	QVScriptInstance *ins = static_cast<QVScriptInstance *>(si);
	Ref<QVScript> base = ins->get_script();
	if (base.is_null()) {
		_fail(r_error, 0, Variant::DICTIONARY, r_ret, RTR("Not based on a script"));
		return;
	}
	// An inner class is saved as the names that lead to it from the file's
	// outermost class, outermost first.
	Vector<StringName> names;
	const QVScript *outermost = base.ptr();
	while (outermost->get_outer_script()) {
		names.push_back(outermost->get_script_class_name());
		outermost = outermost->get_outer_script();
	}
	names.invert();
	if (!outermost->get_path().is_resource_file()) {
		_fail(r_error, 0, Variant::DICTIONARY, r_ret, RTR("Not based on a resource file"));
		return;
	}
	Dictionary d;
	d["@subpath"] = NodePath(names, Vector<StringName>(), false);
	d["@path"] = outermost->get_path();
	for (const Map<StringName, QVScript::MemberInfo>::Element *E = base->get_member_indices().front(); E; E = E->next()) {
		if (!d.has(E->key())) {
			d[String(E->key())] = ins->get_member_ptr()[E->value().index];
		}
	}
	r_ret = d;
}

static void _dict2inst(const Variant &p_value, Variant &r_ret, Variant::CallError &r_error) {
	if (p_value.get_type() != Variant::DICTIONARY) {
		_fail(r_error, 0, Variant::DICTIONARY, r_ret);
		return;
	}
	Dictionary d = p_value;
	if (!d.has("@path")) {
		_fail(r_error, 0, Variant::OBJECT, r_ret, RTR("Invalid instance dictionary format (missing @path)"));
		return;
	}
	Ref<Script> loaded = ResourceLoader::load(d["@path"], "", false);
	if (loaded.is_null()) {
		_fail(r_error, 0, Variant::OBJECT, r_ret, RTR("Invalid instance dictionary format (can't load script at @path)"));
		return;
	}
	Ref<QVScript> script = loaded;
	if (script.is_null()) {
		_fail(r_error, 0, Variant::OBJECT, r_ret, RTR("Invalid instance dictionary format (invalid script at @path)"));
		return;
	}
	if (d.has("@subpath")) {
		const NodePath sub = d["@subpath"];
		for (int i = 0; i < sub.get_name_count(); i++) {
			const Map<StringName, Ref<QVScript>>::Element *S = script->get_subclasses().find(sub.get_name(i));
			if (!S) {
				_fail(r_error, 0, Variant::OBJECT, r_ret, RTR("Invalid instance dictionary (invalid subclasses)"));
				return;
			}
			script = S->value();
		}
	}
	r_ret = script->_new(nullptr, 0, r_error);
	if (r_error.error != Variant::CallError::CALL_OK) {
		r_ret = Variant();
		return;
	}
	Object *o = r_ret;
	if (!o) {
		return; // _new reported why it made nothing
	}
	// The saved values go straight into the members: loading restores a
	// state, so no setter runs and nothing is converted.
	// The new object's _init may have taken its script away (or put another
	// language's on): then there are no members to restore.
	ScriptInstance *si = o->get_script_instance();
	if (!si || si->get_language() != QVScriptLanguage::get_singleton()) {
		return;
	}
	QVScriptInstance *ins = static_cast<QVScriptInstance *>(si);
	for (const Map<StringName, QVScript::MemberInfo>::Element *E = ins->get_script_ptr()->get_member_indices().front(); E; E = E->next()) {
		const Variant *value = d.getptr(String(E->key()));
		if (value && E->value().index < ins->get_member_count()) {
			ins->get_member_ptr()[E->value().index] = *value;
		}
	}
}

void QVScriptFunctions::_call_engine(Function p_func, const Variant **p_args, int p_arg_count, Variant &r_ret, Variant::CallError &r_error) {
	// Split off from call for its length: its reports are call's.
	QV_REPORTS_AS("call");
	int least, most;
	bool refuses_extra;
	_counts(p_func, least, most, refuses_extra);
	if (p_arg_count < least) {
		r_error.error = Variant::CallError::CALL_TOO_FEW_ARGUMENTS;
		r_error.arg_index = least;
		r_ret = Variant();
		return;
	}
	if (most >= 0 && p_arg_count > most) {
		if (refuses_extra) {
			r_error.error = Variant::CallError::CALL_TOO_MANY_ARGUMENTS;
			r_error.arg_index = most;
			r_ret = Variant();
			return;
		}
		p_arg_count = most; // extra arguments are ignored
	}
	switch (p_func) {
		case FUNC_RANDOMIZE:
			Math::randomize();
			r_ret = Variant();
			return;
		case FUNC_RANDI:
			r_ret = int64_t(Math::rand());
			return;
		case FUNC_RANDF:
			r_ret = double(Math::randf());
			return;
		case FUNC_RAND_RANGE:
			r_ret = Math::random(double(*p_args[0]), double(*p_args[1]));
			return;
		case FUNC_SEED:
			// Any value seeds, through the conversion that never fails, as the
			// other numeric built-ins read theirs.
			Math::seed(uint64_t(*p_args[0]));
			r_ret = Variant();
			return;
		case FUNC_RAND_SEED: {
			uint64_t seed = uint64_t(*p_args[0]);
			const int64_t value = int32_t(Math::rand_from_seed(&seed)); // signed, as 32 bits
			Array reta;
			reta.push_back(value);
			reta.push_back(int64_t(seed));
			r_ret = reta;
			return;
		}
		case FUNC_WEAKREF: {
			if (p_args[0]->get_type() != Variant::OBJECT && p_args[0]->get_type() != Variant::NIL) {
				_fail(r_error, 0, Variant::OBJECT, r_ret);
				return;
			}
			Ref<WeakRef> wref = memnew(WeakRef); // of null: no target
			if (p_args[0]->get_type() == Variant::OBJECT) {
				if (p_args[0]->is_ref()) {
					Ref<Reference> r = *p_args[0];
					if (r.is_valid()) {
						wref->set_ref(r);
					}
				} else if (!p_args[0]->is_invalid_object()) {
					wref->set_obj(*p_args[0]);
				}
			}
			r_ret = wref;
			return;
		}
		case FUNC_FUNCREF: {
			if (p_args[0]->get_type() != Variant::OBJECT) {
				_fail(r_error, 0, Variant::OBJECT, r_ret);
				return;
			}
			if (p_args[1]->get_type() != Variant::STRING && p_args[1]->get_type() != Variant::NODE_PATH) {
				_fail(r_error, 1, Variant::STRING, r_ret);
				return;
			}
			Ref<FuncRef> fr = memnew(FuncRef);
			// A value that holds no object (or a freed one) leaves the
			// FuncRef without one, after set_instance's report.
			fr->set_instance(p_args[0]->is_invalid_object() ? nullptr : (Object *)*p_args[0]);
			fr->set_function(String(*p_args[1]));
			r_ret = fr;
			return;
		}
		case FUNC_PRINT:
			print_line(_joined(p_args, p_arg_count, ""));
			r_ret = Variant();
			return;
		case FUNC_PRINT_DEBUG: {
			String text = _joined(p_args, p_arg_count, "");
			ScriptLanguage *lang = QVScriptLanguage::get_singleton();
			if (lang && lang->debug_get_stack_level_count() > 0) {
				text += "\n   At: " + lang->debug_get_stack_level_source(0) + ":" + itos(lang->debug_get_stack_level_line(0)) + ":" + lang->debug_get_stack_level_function(0) + "()";
			}
			print_line(text);
			r_ret = Variant();
			return;
		}
		case FUNC_PRINTT:
			print_line(_joined(p_args, p_arg_count, "\t"));
			r_ret = Variant();
			return;
		case FUNC_PRINTS:
			print_line(_joined(p_args, p_arg_count, " "));
			r_ret = Variant();
			return;
		case FUNC_PRINTERR:
			print_error(_joined(p_args, p_arg_count, ""));
			r_ret = Variant();
			return;
		case FUNC_PRINTRAW:
			OS::get_singleton()->print("%s", _joined(p_args, p_arg_count, "").utf8().get_data());
			r_ret = Variant();
			return;
		case FUNC_PUSH_ERROR:
		case FUNC_PUSH_WARNING: {
			if (p_args[0]->get_type() != Variant::STRING) {
				_fail(r_error, 0, Variant::STRING, r_ret);
				return;
			}
			const String message = *p_args[0];
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, message, p_func == FUNC_PUSH_ERROR ? ERROR_TYPE_ERROR : ERROR_TYPE_WARNING);
			r_ret = Variant();
			return;
		}
		case FUNC_VAR2STR: {
			// Empty text when the value's text cannot be held (the allocator
			// reported it), where a text with parts missing was given.
			String vars;
			VariantWriter::write_to_string(*p_args[0], vars);
			r_ret = vars;
			return;
		}
		case FUNC_STR2VAR: {
			if (p_args[0]->get_type() != Variant::STRING) {
				_fail(r_error, 0, Variant::STRING, r_ret);
				return;
			}
			// The text itself, unless the reader stores what it reads: a
			// text holding no value gives itself back. The text may come from
			// a peer, so it reads as a configuration file does.
			r_ret = *p_args[0];
			VariantParser::StreamString ss;
			ss.text = *p_args[0];
			VariantParser::ResourceParser outside;
			VariantParser::set_up_outside_text(outside);
			String errs;
			int line = 1;
			VariantParser::parse(&ss, r_ret, errs, line, &outside);
			return;
		}
		case FUNC_VAR2BYTES: {
			if (p_arg_count > 1 && p_args[1]->get_type() != Variant::BOOL) {
				_fail(r_error, 1, Variant::BOOL, r_ret);
				return;
			}
			const bool full_objects = p_arg_count > 1 && p_args[1]->booleanize();
			PoolByteArray barr;
			int len;
			Error err = encode_variant(*p_args[0], nullptr, len, full_objects);
			if (err) {
				_fail(r_error, 0, Variant::NIL, r_ret, "Unexpected error encoding variable to bytes, likely unserializable type found (Object or RID).");
				return;
			}
			// A refusal of the buffer or of the writing (both reported) gives no bytes rather than part of them.
			if (barr.resize(len) != OK) {
				r_ret = PoolByteArray();
				return;
			}
			{
				PoolByteArray::Write w = barr.write();
				err = encode_variant(*p_args[0], w.ptr(), len, full_objects);
			}
			r_ret = err == OK ? barr : PoolByteArray();
			return;
		}
		case FUNC_BYTES2VAR: {
			if (p_arg_count > 1 && p_args[1]->get_type() != Variant::BOOL) {
				_fail(r_error, 1, Variant::BOOL, r_ret);
				return;
			}
			if (p_args[0]->get_type() != Variant::POOL_BYTE_ARRAY) {
				_fail(r_error, 0, Variant::POOL_BYTE_ARRAY, r_ret);
				return;
			}
			const bool allow_objects = p_arg_count > 1 && p_args[1]->booleanize();
			PoolByteArray varr = *p_args[0];
			Variant ret;
			{
				PoolByteArray::Read r = varr.read();
				Error err = decode_variant(ret, r.ptr(), varr.size(), nullptr, allow_objects);
				if (err != OK) {
					_fail(r_error, 0, Variant::POOL_BYTE_ARRAY, r_ret, RTR("Not enough bytes for decoding bytes, or invalid format."));
					return;
				}
			}
			r_ret = ret;
			return;
		}
		case FUNC_RANGE:
			_range(p_args, p_arg_count, r_ret, r_error);
			return;
		case FUNC_LOAD:
			if (p_args[0]->get_type() != Variant::STRING) {
				_fail(r_error, 0, Variant::STRING, r_ret);
				return;
			}
			{
				// Nothing loaded gives Nil, not an Object value holding no object.
				RES res = ResourceLoader::load(*p_args[0]);
				r_ret = res.is_valid() ? Variant(res) : Variant();
			}
			return;
		case FUNC_INST2DICT:
			_inst2dict(*p_args[0], r_ret, r_error);
			return;
		case FUNC_DICT2INST:
			_dict2inst(*p_args[0], r_ret, r_error);
			return;
		case FUNC_VALIDATE_JSON:
		case FUNC_PARSE_JSON: {
			if (p_args[0]->get_type() != Variant::STRING) {
				_fail(r_error, 0, Variant::STRING, r_ret);
				return;
			}
			String errs;
			int errl;
			Variant ret;
			Error err = JSON::parse(*p_args[0], ret, errs, errl);
			if (p_func == FUNC_VALIDATE_JSON) {
				r_ret = err != OK ? Variant(itos(errl) + ":" + errs) : Variant("");
			} else if (err != OK) {
				r_ret = Variant();
				ERR_PRINT(vformat("Error parsing JSON at line %s: %s", errl, errs));
			} else {
				r_ret = ret;
			}
			return;
		}
		case FUNC_TO_JSON:
			r_ret = JSON::_print_var(*p_args[0], "", 0, true);
			return;
		case FUNC_HASH:
			r_ret = int64_t(p_args[0]->hash());
			return;
		case FUNC_COLORN: {
			if (p_args[0]->get_type() != Variant::STRING) {
				// The expected type is left as the caller set it.
				r_error.error = Variant::CallError::CALL_ARGUMENT_NOT_CONVERTIBLE;
				r_error.arg_index = 0;
				r_ret = Variant();
				return;
			}
			Color color = Color::named(*p_args[0]);
			if (p_arg_count > 1) {
				color.a = float(*p_args[1]);
			}
			r_ret = color;
			return;
		}
		case FUNC_PRINT_STACK: {
			ScriptLanguage *lang = QVScriptLanguage::get_singleton();
			for (int i = 0; lang && i < lang->debug_get_stack_level_count(); i++) {
				print_line("Frame " + itos(i) + " - " + lang->debug_get_stack_level_source(i) + ":" + itos(lang->debug_get_stack_level_line(i)) + " in function '" + lang->debug_get_stack_level_function(i) + "'");
			}
			// Written, as every built-in's result is: left alone, the slot
			// would give the expression what an earlier one left there.
			r_ret = Variant();
			return;
		}
		case FUNC_GET_STACK: {
			ScriptLanguage *lang = QVScriptLanguage::get_singleton();
			Array stack;
			for (int i = 0; lang && i < lang->debug_get_stack_level_count(); i++) {
				Dictionary frame;
				frame["source"] = lang->debug_get_stack_level_source(i);
				frame["function"] = lang->debug_get_stack_level_function(i);
				frame["line"] = lang->debug_get_stack_level_line(i);
				stack.push_back(frame);
			}
			r_ret = stack;
			return;
		}
		case FUNC_INSTANCE_FROM_ID: {
			if (p_args[0]->get_type() != Variant::INT && p_args[0]->get_type() != Variant::REAL) {
				_fail(r_error, 0, Variant::INT, r_ret);
				return;
			}
			// The whole id is read: ids count up in 64 bits, and its low 32
			// bits alone would give an object for a number that is not its
			// id (id + 2^32), and another object (or none) once more than
			// 2^32 objects have been made.
			Object *obj = ObjectDB::get_instance(ObjectID(uint64_t(int64_t(*p_args[0]))));
			r_ret = obj; // the object alone: a counted one is not kept alive by it
			return;
		}
		case FUNC_IS_INSTANCE_VALID:
			// By the id the value keeps, not by whether its pointer is among
			// the live objects: a freed object's address is soon taken by a
			// new one, which the pointer test would call the freed one.
			r_ret = p_args[0]->get_type() == Variant::OBJECT && !p_args[0]->is_invalid_object() && (Object *)*p_args[0] != nullptr;
			return;
		default:
			r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
			return;
	}
}
