// Every row of the built-in method tables, checked against an independent
// list of signatures: name, argument types, defaults (value and type),
// result and const flag, type by type. A row missing, extra or different
// in any of these fails with its text.

#include "core/variant/variant.h"
#include "core/variant/variant_call.h"
#include "tests/core/variant/variant_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

// Signature form: [mut ]name(type[=default],...)->result. "Variant" is a
// value of any type, "void" no result, "mut" a row not flagged const;
// float defaults end in "f", Nil defaults read "null".
struct TypeRows {
	// Picks the method table to compare, as an index into type_funcs, and marks the type as
	// covered.
	Variant::Type type;
	// The order is free, since the test sorts both sides. Spelling is not: rows are compared as
	// whole strings, so an extra space is a mismatch.
	std::vector<const char *> rows;
};

// Adding, removing or changing a built-in method means editing its row here, and the total in the
// test if the number of rows changes. The mut mark mirrors the registered flag and does not say
// whether a call changes its receiver: set_euler of Quat has no mark, though it writes to the
// quaternion. A type may appear once only, because each group is compared with the complete table
// of its type.
const TypeRows expected_rows[] = {
{ Variant::STRING, {
		"casecmp_to(String)->int",
		"nocasecmp_to(String)->int",
		"length()->int",
		"substr(int,int=-1)->String",
		"find(String,int=0)->int",
		"count(String,int=0,int=0)->int",
		"countn(String,int=0,int=0)->int",
		"find_last(String)->int",
		"findn(String,int=0)->int",
		"rfind(String,int=-1)->int",
		"rfindn(String,int=-1)->int",
		"match(String)->bool",
		"matchn(String)->bool",
		"begins_with(String)->bool",
		"ends_with(String)->bool",
		"is_subsequence_of(String)->bool",
		"is_subsequence_ofi(String)->bool",
		"bigrams()->PoolStringArray",
		"similarity(String)->float",
		"format(Variant,String=\"{_}\")->String",
		"replace(String,String)->String",
		"replacen(String,String)->String",
		"repeat(int)->String",
		"insert(int,String)->String",
		"capitalize()->String",
		"split(String,bool=true,int=0)->PoolStringArray",
		"rsplit(String,bool=true,int=0)->PoolStringArray",
		"split_floats(String,bool=true)->PoolRealArray",
		"to_upper()->String",
		"to_lower()->String",
		"left(int)->String",
		"right(int)->String",
		"strip_edges(bool=true,bool=true)->String",
		"strip_escapes()->String",
		"lstrip(String)->String",
		"rstrip(String)->String",
		"get_extension()->String",
		"get_basename()->String",
		"plus_file(String)->String",
		"ord_at(int)->int",
		"dedent()->String",
		"erase(int,int)->void",
		"hash()->int",
		"md5_text()->String",
		"sha1_text()->String",
		"sha256_text()->String",
		"md5_buffer()->PoolByteArray",
		"sha1_buffer()->PoolByteArray",
		"sha256_buffer()->PoolByteArray",
		"empty()->bool",
		"humanize_size(int)->String",
		"is_abs_path()->bool",
		"is_rel_path()->bool",
		"get_base_dir()->String",
		"get_file()->String",
		"xml_escape()->String",
		"xml_unescape()->String",
		"http_escape()->String",
		"http_unescape()->String",
		"c_escape()->String",
		"c_unescape()->String",
		"json_escape()->String",
		"percent_encode()->String",
		"percent_decode()->String",
		"is_valid_identifier()->bool",
		"is_valid_integer()->bool",
		"is_valid_float()->bool",
		"is_valid_hex_number(bool=false)->bool",
		"is_valid_html_color()->bool",
		"is_valid_ip_address()->bool",
		"is_valid_filename()->bool",
		"to_int()->int",
		"to_float()->float",
		"hex_to_int()->int",
		"pad_decimals(int)->String",
		"pad_zeros(int)->String",
		"trim_prefix(String)->String",
		"trim_suffix(String)->String",
		"to_ascii()->PoolByteArray",
		"to_utf8()->PoolByteArray",
	} },
	{ Variant::VECTOR2, {
		"angle()->float",
		"angle_to(Vector2)->float",
		"angle_to_point(Vector2)->float",
		"direction_to(Vector2)->Vector2",
		"distance_to(Vector2)->float",
		"distance_squared_to(Vector2)->float",
		"length()->float",
		"length_squared()->float",
		"normalized()->Vector2",
		"is_normalized()->bool",
		"is_equal_approx(Vector2)->bool",
		"posmod(float)->Vector2",
		"posmodv(Vector2)->Vector2",
		"project(Vector2)->Vector2",
		"linear_interpolate(Vector2,float)->Vector2",
		"slerp(Vector2,float)->Vector2",
		"cubic_interpolate(Vector2,Vector2,Vector2,float)->Vector2",
		"move_toward(Vector2,float)->Vector2",
		"rotated(float)->Vector2",
		"tangent()->Vector2",
		"floor()->Vector2",
		"ceil()->Vector2",
		"round()->Vector2",
		"snapped(Vector2)->Vector2",
		"aspect()->float",
		"dot(Vector2)->float",
		"slide(Vector2)->Vector2",
		"bounce(Vector2)->Vector2",
		"reflect(Vector2)->Vector2",
		"cross(Vector2)->float",
		"abs()->Vector2",
		"clamped(float)->Vector2",
		"sign()->Vector2",
	} },
	{ Variant::RECT2, {
		"get_area()->float",
		"has_no_area()->bool",
		"has_point(Vector2)->bool",
		"is_equal_approx(Rect2)->bool",
		"intersects(Rect2,bool=false)->bool",
		"encloses(Rect2)->bool",
		"clip(Rect2)->Rect2",
		"merge(Rect2)->Rect2",
		"expand(Vector2)->Rect2",
		"grow(float)->Rect2",
		"grow_margin(int,float)->Rect2",
		"grow_individual(float,float,float,float)->Rect2",
		"abs()->Rect2",
	} },
	{ Variant::VECTOR3, {
		"min_axis()->int",
		"max_axis()->int",
		"angle_to(Vector3)->float",
		"direction_to(Vector3)->Vector3",
		"distance_to(Vector3)->float",
		"distance_squared_to(Vector3)->float",
		"length()->float",
		"length_squared()->float",
		"normalized()->Vector3",
		"is_normalized()->bool",
		"is_equal_approx(Vector3)->bool",
		"inverse()->Vector3",
		"snapped(Vector3)->Vector3",
		"rotated(Vector3,float)->Vector3",
		"linear_interpolate(Vector3,float)->Vector3",
		"slerp(Vector3,float)->Vector3",
		"cubic_interpolate(Vector3,Vector3,Vector3,float)->Vector3",
		"move_toward(Vector3,float)->Vector3",
		"dot(Vector3)->float",
		"cross(Vector3)->Vector3",
		"outer(Vector3)->Basis",
		"to_diagonal_matrix()->Basis",
		"abs()->Vector3",
		"floor()->Vector3",
		"ceil()->Vector3",
		"round()->Vector3",
		"posmod(float)->Vector3",
		"posmodv(Vector3)->Vector3",
		"project(Vector3)->Vector3",
		"slide(Vector3)->Vector3",
		"bounce(Vector3)->Vector3",
		"reflect(Vector3)->Vector3",
		"sign()->Vector3",
	} },
	{ Variant::TRANSFORM2D, {
		"inverse()->Transform2D",
		"affine_inverse()->Transform2D",
		"get_rotation()->float",
		"get_origin()->Vector2",
		"get_scale()->Vector2",
		"orthonormalized()->Transform2D",
		"rotated(float)->Transform2D",
		"scaled(Vector2)->Transform2D",
		"translated(Vector2)->Transform2D",
		"xform(Variant)->Variant",
		"xform_inv(Variant)->Variant",
		"basis_xform(Vector2)->Vector2",
		"basis_xform_inv(Vector2)->Vector2",
		"interpolate_with(Transform2D,float)->Transform2D",
		"is_equal_approx(Transform2D)->bool",
	} },
	{ Variant::PLANE, {
		"normalized()->Plane",
		"center()->Vector3",
		"get_any_point()->Vector3",
		"is_equal_approx(Plane)->bool",
		"is_point_over(Vector3)->bool",
		"distance_to(Vector3)->float",
		"has_point(Vector3,float=0.00001f)->bool",
		"project(Vector3)->Vector3",
		"intersect_3(Plane,Plane)->Vector3",
		"intersects_ray(Vector3,Vector3)->Vector3",
		"intersects_segment(Vector3,Vector3)->Vector3",
	} },
	{ Variant::QUAT, {
		"length()->float",
		"length_squared()->float",
		"normalized()->Quat",
		"is_normalized()->bool",
		"is_equal_approx(Quat)->bool",
		"inverse()->Quat",
		"dot(Quat)->float",
		"xform(Vector3)->Vector3",
		"slerp(Quat,float)->Quat",
		"slerpni(Quat,float)->Quat",
		"cubic_slerp(Quat,Quat,Quat,float)->Quat",
		"get_euler()->Vector3",
		"set_euler(Vector3)->void",
		"set_axis_angle(Vector3,float)->void",
	} },
	{ Variant::AABB, {
		"abs()->AABB",
		"get_area()->float",
		"has_no_area()->bool",
		"has_no_surface()->bool",
		"has_point(Vector3)->bool",
		"is_equal_approx(AABB)->bool",
		"intersects(AABB)->bool",
		"encloses(AABB)->bool",
		"intersects_plane(Plane)->bool",
		"intersects_segment(Vector3,Vector3)->bool",
		"intersection(AABB)->AABB",
		"merge(AABB)->AABB",
		"expand(Vector3)->AABB",
		"grow(float)->AABB",
		"get_support(Vector3)->Vector3",
		"get_longest_axis()->Vector3",
		"get_longest_axis_index()->int",
		"get_longest_axis_size()->float",
		"get_shortest_axis()->Vector3",
		"get_shortest_axis_index()->int",
		"get_shortest_axis_size()->float",
		"get_endpoint(int)->Vector3",
	} },
	{ Variant::BASIS, {
		"inverse()->Basis",
		"transposed()->Basis",
		"orthonormalized()->Basis",
		"determinant()->float",
		"rotated(Vector3,float)->Basis",
		"scaled(Vector3)->Basis",
		"get_scale()->Vector3",
		"get_euler()->Vector3",
		"tdotx(Vector3)->float",
		"tdoty(Vector3)->float",
		"tdotz(Vector3)->float",
		"xform(Vector3)->Vector3",
		"xform_inv(Vector3)->Vector3",
		"get_orthogonal_index()->int",
		"slerp(Basis,float)->Basis",
		"is_equal_approx(Basis,float=0.00001f)->bool",
		"get_rotation_quat()->Quat",
	} },
	{ Variant::TRANSFORM, {
		"inverse()->Transform",
		"affine_inverse()->Transform",
		"orthonormalized()->Transform",
		"rotated(Vector3,float)->Transform",
		"scaled(Vector3)->Transform",
		"translated(Vector3)->Transform",
		"looking_at(Vector3,Vector3)->Transform",
		"interpolate_with(Transform,float)->Transform",
		"is_equal_approx(Transform)->bool",
		"xform(Variant)->Variant",
		"xform_inv(Variant)->Variant",
	} },
	{ Variant::COLOR, {
		"to_argb32()->int",
		"to_abgr32()->int",
		"to_rgba32()->int",
		"to_argb64()->int",
		"to_abgr64()->int",
		"to_rgba64()->int",
		"gray()->float",
		"inverted()->Color",
		"contrasted()->Color",
		"linear_interpolate(Color,float)->Color",
		"blend(Color)->Color",
		"lightened(float)->Color",
		"darkened(float)->Color",
		"to_html(bool=true)->String",
		"from_hsv(float,float,float,float=1.0f)->Color",
		"is_equal_approx(Color)->bool",
	} },
	{ Variant::NODE_PATH, {
		"is_absolute()->bool",
		"get_name_count()->int",
		"get_name(int)->String",
		"get_subname_count()->int",
		"get_subname(int)->String",
		"get_concatenated_subnames()->String",
		"get_as_property_path()->NodePath",
		"is_empty()->bool",
	} },
	{ Variant::_RID, {
		"get_id()->int",
	} },
	{ Variant::DICTIONARY, {
		"size()->int",
		"empty()->bool",
		"mut clear()->void",
		"has(Variant)->bool",
		"has_all(Array)->bool",
		"mut erase(Variant)->bool",
		"hash()->int",
		"keys()->Array",
		"values()->Array",
		"duplicate(bool=false)->Dictionary",
		"get(Variant,Variant=null)->Variant",
	} },
	{ Variant::ARRAY, {
		"size()->int",
		"empty()->bool",
		"mut clear()->void",
		"hash()->int",
		"mut push_back(Variant)->void",
		"mut push_front(Variant)->void",
		"mut append(Variant)->void",
		"mut resize(int)->void",
		"mut insert(int,Variant)->void",
		"mut remove(int)->void",
		"mut erase(Variant)->void",
		"front()->Variant",
		"back()->Variant",
		"find(Variant,int=0)->int",
		"rfind(Variant,int=-1)->int",
		"find_last(Variant)->int",
		"count(Variant)->int",
		"has(Variant)->bool",
		"mut pop_back()->Variant",
		"mut pop_front()->Variant",
		"mut sort()->void",
		"mut sort_custom(Object,String)->void",
		"mut shuffle()->void",
		"bsearch(Variant,bool=true)->int",
		"bsearch_custom(Variant,Object,String,bool=true)->int",
		"mut invert()->void",
		"duplicate(bool=false)->Array",
		"slice(int,int,int=1,bool=false)->Array",
		"max()->Variant",
		"min()->Variant",
	} },
	{ Variant::POOL_BYTE_ARRAY, {
		"size()->int",
		"empty()->bool",
		"set(int,int)->void",
		"push_back(int)->void",
		"append(int)->void",
		"append_array(PoolByteArray)->void",
		"remove(int)->void",
		"insert(int,int)->int",
		"resize(int)->void",
		"invert()->void",
		"subarray(int,int)->PoolByteArray",
		"get_string_from_ascii()->String",
		"get_string_from_utf8()->String",
		"hex_encode()->String",
		"compress(int=0)->PoolByteArray",
		"decompress(int,int=0)->PoolByteArray",
	} },
	{ Variant::POOL_INT_ARRAY, {
		"size()->int",
		"empty()->bool",
		"set(int,int)->void",
		"push_back(int)->void",
		"append(int)->void",
		"append_array(PoolIntArray)->void",
		"remove(int)->void",
		"insert(int,int)->int",
		"resize(int)->void",
		"invert()->void",
	} },
	{ Variant::POOL_REAL_ARRAY, {
		"size()->int",
		"empty()->bool",
		"set(int,float)->void",
		"push_back(float)->void",
		"append(float)->void",
		"append_array(PoolRealArray)->void",
		"remove(int)->void",
		"insert(int,float)->int",
		"resize(int)->void",
		"invert()->void",
	} },
	{ Variant::POOL_STRING_ARRAY, {
		"size()->int",
		"empty()->bool",
		"set(int,String)->void",
		"push_back(String)->void",
		"append(String)->void",
		"append_array(PoolStringArray)->void",
		"remove(int)->void",
		"insert(int,String)->int",
		"resize(int)->void",
		"invert()->void",
		"join(String)->String",
	} },
	{ Variant::POOL_VECTOR2_ARRAY, {
		"size()->int",
		"empty()->bool",
		"set(int,Vector2)->void",
		"push_back(Vector2)->void",
		"append(Vector2)->void",
		"append_array(PoolVector2Array)->void",
		"remove(int)->void",
		"insert(int,Vector2)->int",
		"resize(int)->void",
		"invert()->void",
	} },
	{ Variant::POOL_VECTOR3_ARRAY, {
		"size()->int",
		"empty()->bool",
		"set(int,Vector3)->void",
		"push_back(Vector3)->void",
		"append(Vector3)->void",
		"append_array(PoolVector3Array)->void",
		"remove(int)->void",
		"insert(int,Vector3)->int",
		"resize(int)->void",
		"invert()->void",
	} },
	{ Variant::POOL_COLOR_ARRAY, {
		"size()->int",
		"empty()->bool",
		"set(int,Color)->void",
		"push_back(Color)->void",
		"append(Color)->void",
		"append_array(PoolColorArray)->void",
		"remove(int)->void",
		"insert(int,Color)->int",
		"resize(int)->void",
		"invert()->void",
	} },
};

// NIL as a declared type stands for any value, so it is written Variant. It never means a missing
// result; signature settles that from has_return before it asks for the text.
std::string type_text(Variant::Type p_type) {
	return p_type == Variant::NIL ? "Variant" : S(Variant::get_type_name(p_type));
}

// The text has to carry the type of the default as well as its value, or a row could change from
// int to float unnoticed. The int 1 becomes 1, the float 1 becomes 1.0f and the string 1 appears
// in quotes.
std::string default_text(const Variant &p_value) {
	switch (p_value.get_type()) {
		case Variant::NIL:
			// A Nil default is a real default value, as in get(Variant,Variant=null), and differs
			// from an argument without one, which gets no equals sign at all.
			return "null";
		case Variant::BOOL:
			return p_value ? "true" : "false";
		case Variant::STRING:
			// The quotes keep a string apart from a bare word, so the text true cannot pass for
			// the bool. The contents are not escaped: the default of format appears as "{_}".
			return "\"" + T(p_value) + "\"";
		case Variant::REAL: {
			// A whole number may come back without a decimal point, so the next line adds one
			// where it is needed: 1 turns into 1.0f, as in from_hsv, while 0.00001 only gains the
			// f.
			std::string s = S(String::num(p_value));
			return (s.find('.') == std::string::npos ? s + ".0" : s) + "f";
		}
		default:
			// Of the defaults in the list only ints get here, such as the -1 of substr. A default
			// of some other type would be written as its plain text, with nothing to mark its
			// type.
			return T(p_value);
	}
}

// Builds the text of one registered row in the form used by the list, so that the two can be
// compared as strings. Any field left out here would go unchecked by the row comparison.
std::string signature(const StringName &p_name, const _VariantCall::FuncData &p_fd) {
	std::string s = p_fd.is_const ? "" : "mut ";
	s += S(p_name) + "(";
	// Defaults belong to the last arguments. For substr(int,int=-1) there are 2 arguments and 1
	// default, so this is 1: argument 0 has none and argument 1 takes default_args[0]. Without
	// defaults it equals arg_count and the branch below is never taken.
	const int first_default = p_fd.arg_count - p_fd.default_args.size();
	for (int i = 0; i < p_fd.arg_count; i++) {
		// The loop runs to arg_count but reads arg_types, so the two must agree in length. The
		// test checks that for each row before it asks for the signature.
		s += (i ? "," : "") + type_text(p_fd.arg_types[i]);
		if (i >= first_default) {
			s += "=" + default_text(p_fd.default_args[i - first_default]);
		}
	}
	s += ")->";
	// has_return decides, not return_type. A method that returns any value also has the type NIL,
	// so front of Array reads Variant while clear reads void.
	s += p_fd.has_return ? type_text(p_fd.return_type) : "void";
	return s;
}

} // namespace

// For each listed type the registered rows are turned into text, both sides are sorted and the
// differences are taken in both directions. A second pass then covers the types that the list
// leaves out. The checks inside are EXPECT, so one run reports the mismatches of every type and
// does not stop at the first.
TEST(VariantCallRows, EveryRowMatchesItsSignature) {
	int total = 0;
	// Starts all false. A type becomes true when its group is visited, and whatever stays false
	// must have an empty table.
	bool listed[Variant::VARIANT_MAX] = {};
	for (const TypeRows &t : expected_rows) {
		listed[t.type] = true;
		// Copies the C strings into std::string, so that sorting and comparing work on the
		// characters and not on the pointers.
		std::vector<std::string> want(t.rows.begin(), t.rows.end());
		std::vector<std::string> have;
		const Map<StringName, _VariantCall::FuncData> &funcs = _VariantCall::type_funcs[t.type].functions;
		// Walks the map in its own key order. The result does not depend on that order, because
		// the texts are sorted afterwards.
		for (const Map<StringName, _VariantCall::FuncData>::Element *e = funcs.front(); e; e = e->next()) {
			// The count is stored apart from the list of types, so the two could drift apart. The
			// signature alone would not show a list that is too long, since it stops at arg_count.
			EXPECT_EQ(e->value().arg_count, e->value().arg_types.size());
			// The function pointer is not part of the signature text. Without this check a row
			// could match in every visible field and still have nothing to call.
			EXPECT_NE(e->value().func, nullptr);
			have.push_back(signature(e->key(), e->value()));
		}
		// set_difference needs both ranges sorted by the same order; on unsorted input its result
		// would be meaningless.
		std::sort(want.begin(), want.end());
		std::sort(have.begin(), have.end());
		// A changed row shows up on both sides. If the default of find went from 0 to 1, missing
		// would hold find(String,int=0)->int and extra would hold find(String,int=1)->int.
		std::vector<std::string> missing, extra;
		// Repeated entries are matched one for one. A map holds each name once, so a row written
		// twice in the list leaves one copy in missing.
		std::set_difference(want.begin(), want.end(), have.begin(), have.end(), std::back_inserter(missing));
		std::set_difference(have.begin(), have.end(), want.begin(), want.end(), std::back_inserter(extra));
		// Comparing with an empty vector, rather than asking whether missing is empty, makes a
		// failure print the rows themselves. The type name is added because names such as size and
		// empty occur in several groups.
		EXPECT_EQ(missing, std::vector<std::string>()) << S(Variant::get_type_name(t.type));
		EXPECT_EQ(extra, std::vector<std::string>()) << S(Variant::get_type_name(t.type));
		EXPECT_EQ(have.size(), t.rows.size()) << S(Variant::get_type_name(t.type));
		// Counts the rows found in the tables, not those in the list, so the final check says
		// something about the registered methods.
		total += (int)have.size();
	}
	// The sum over all groups, for example 80 for String, 30 for Array and 77 for the seven pool
	// arrays together. It guards against a whole group being dropped from the list, and must be
	// changed along with any row that is added or removed.
	EXPECT_EQ(total, 392);

	// Nil, bool, int, float and Object have no built-in methods.
	for (int t = 0; t < Variant::VARIANT_MAX; t++) {
		// A type that gains its first method without getting a group in the list is caught here;
		// the loop above never looks at it.
		if (!listed[t]) {
			// The failure message prints the type as a number, its position among the Variant
			// types.
			EXPECT_EQ(_VariantCall::type_funcs[t].functions.size(), 0) << t;
		}
	}
}

} // namespace QV_TEST_UNIT
