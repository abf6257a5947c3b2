#!/usr/bin/env python3
"""Writes the expected-outcome table of Variant::evaluate.

For every operator, left-operand type and right-operand type the table says
whether the combination is defined and, when it is, the type of the result.
It is derived here from the operator rules, independently of the C++ code,
reviewed once, and kept as test data (tests/core/variant/operator_table.inc).
Only defined combinations are listed; every other one of the 25 x 27 x 27
combinations must report r_valid false. (OP_IN writes the bool false on a
refusal; the test knows that rule.)

Value-dependent cases are fixed by the test's sample values: int operands
are non-zero and small (so / and % by an int and shifts are defined), and
String % x uses the template "%s" with a one-element Array sample.

Usage: python3 tools/gen_variant_operator_table.py > tests/core/variant/operator_table.inc
"""

TYPES = [
    "NIL", "BOOL", "INT", "REAL", "STRING", "VECTOR2", "RECT2", "VECTOR3",
    "TRANSFORM2D", "PLANE", "QUAT", "AABB", "BASIS", "TRANSFORM", "COLOR",
    "NODE_PATH", "_RID", "OBJECT", "DICTIONARY", "ARRAY", "POOL_BYTE_ARRAY",
    "POOL_INT_ARRAY", "POOL_REAL_ARRAY", "POOL_STRING_ARRAY",
    "POOL_VECTOR2_ARRAY", "POOL_VECTOR3_ARRAY", "POOL_COLOR_ARRAY",
]
assert len(TYPES) == 27

OPS = [
    "OP_EQUAL", "OP_NOT_EQUAL", "OP_LESS", "OP_LESS_EQUAL", "OP_GREATER",
    "OP_GREATER_EQUAL", "OP_ADD", "OP_SUBTRACT", "OP_MULTIPLY", "OP_DIVIDE",
    "OP_NEGATE", "OP_POSITIVE", "OP_MODULE", "OP_STRING_CONCAT",
    "OP_SHIFT_LEFT", "OP_SHIFT_RIGHT", "OP_BIT_AND", "OP_BIT_OR",
    "OP_BIT_XOR", "OP_BIT_NEGATE", "OP_AND", "OP_OR", "OP_XOR", "OP_NOT",
    "OP_IN",
]
assert len(OPS) == 25

POOLS = TYPES[20:]
NUM = ["INT", "REAL"]


def equal(l, r):
    # Nil on the left accepts everything; Nil on the right is accepted by all.
    if l == "NIL" or r == "NIL":
        return True
    if l == r:
        return True
    if l in NUM and r in NUM:
        return True
    if {l, r} == {"STRING", "NODE_PATH"}:
        return True
    return False


def less(l, r, strict):
    if l == "BOOL":
        return strict and r == "BOOL"
    if l in NUM:
        return r in NUM
    if l == "STRING":
        return r in ("STRING", "NODE_PATH")
    if l in ("VECTOR2", "VECTOR3", "_RID", "OBJECT"):
        return r == l
    if l == "ARRAY" or l in POOLS:
        return strict and r == l
    return False


def contains(l, r):
    # l in r: the container on the right decides.
    if r == "STRING":
        return l == "STRING"
    if r in ("OBJECT", "DICTIONARY", "ARRAY"):
        return True
    if r in ("POOL_BYTE_ARRAY", "POOL_INT_ARRAY", "POOL_REAL_ARRAY"):
        return l in NUM
    if r == "POOL_STRING_ARRAY":
        return l == "STRING"
    if r == "POOL_VECTOR2_ARRAY":
        return l == "VECTOR2"
    if r == "POOL_VECTOR3_ARRAY":
        return l == "VECTOR3"
    if r == "POOL_COLOR_ARRAY":
        return l == "COLOR"
    return False


def num_result(l, r):
    return "INT" if l == "INT" and r == "INT" else "REAL"


def add(l, r):
    if l in NUM and r in NUM:
        return num_result(l, r)
    if l == "STRING" and r in ("STRING", "NODE_PATH"):
        return "STRING"
    if l in ("VECTOR2", "VECTOR3", "QUAT", "COLOR", "ARRAY") + tuple(POOLS) and r == l:
        return l
    return None


def subtract(l, r):
    if l in NUM and r in NUM:
        return num_result(l, r)
    if l in ("VECTOR2", "VECTOR3", "QUAT", "COLOR") and r == l:
        return l
    return None


def multiply(l, r):
    if l in NUM and r in NUM:
        return num_result(l, r)
    if l in NUM and r in ("VECTOR2", "VECTOR3"):
        return r
    if l in ("VECTOR2", "VECTOR3") and (r == l or r in NUM):
        return l
    if l == "TRANSFORM2D":
        return {"VECTOR2": "VECTOR2", "TRANSFORM2D": "TRANSFORM2D"}.get(r)
    if l == "QUAT":
        return {"VECTOR3": "VECTOR3", "QUAT": "QUAT", "REAL": "QUAT"}.get(r)
    if l == "BASIS":
        return {"VECTOR3": "VECTOR3", "BASIS": "BASIS"}.get(r)
    if l == "TRANSFORM":
        return {"VECTOR3": "VECTOR3", "TRANSFORM": "TRANSFORM"}.get(r)
    if l == "COLOR" and (r == "COLOR" or r in NUM):
        return "COLOR"
    return None


def divide(l, r):
    if l in NUM and r in NUM:
        return num_result(l, r)
    if l in ("VECTOR2", "VECTOR3", "COLOR") and (r == l or r in NUM):
        return l
    if l == "QUAT" and r == "REAL":
        return "QUAT"
    return None


def module(l, r):
    if l == "INT" and r == "INT":
        return "INT"
    if l == "STRING":
        return "STRING"
    return None


def outcome(op, l, r):
    """The result type of a defined combination, or None."""
    if op in ("OP_EQUAL", "OP_NOT_EQUAL"):
        return "BOOL" if equal(l, r) else None
    if op in ("OP_LESS", "OP_GREATER"):
        return "BOOL" if less(l, r, True) else None
    if op in ("OP_LESS_EQUAL", "OP_GREATER_EQUAL"):
        return "BOOL" if less(l, r, False) else None
    if op == "OP_IN":
        return "BOOL" if contains(l, r) else None
    if op in ("OP_AND", "OP_OR", "OP_XOR", "OP_NOT"):
        return "BOOL"
    if op == "OP_STRING_CONCAT":
        return "STRING"
    if op == "OP_ADD":
        return add(l, r)
    if op == "OP_SUBTRACT":
        return subtract(l, r)
    if op == "OP_MULTIPLY":
        return multiply(l, r)
    if op == "OP_DIVIDE":
        return divide(l, r)
    if op == "OP_MODULE":
        return module(l, r)
    if op == "OP_NEGATE":
        return l if l in ("INT", "REAL", "VECTOR2", "VECTOR3", "PLANE", "QUAT", "COLOR") else None
    if op == "OP_POSITIVE":
        return l if l in ("INT", "REAL", "VECTOR2", "VECTOR3", "PLANE", "QUAT") else None
    if op == "OP_BIT_NEGATE":
        return "INT" if l == "INT" else None
    if op in ("OP_SHIFT_LEFT", "OP_SHIFT_RIGHT", "OP_BIT_AND", "OP_BIT_OR", "OP_BIT_XOR"):
        return "INT" if l == "INT" and r == "INT" else None
    raise AssertionError(op)


def main():
    print("// Generated by tools/gen_variant_operator_table.py; reviewed, kept as test data.")
    print("// ROW(operator, left type, right type, result type): the defined combinations")
    print("// of Variant::evaluate. Every combination not listed is undefined.")
    count = 0
    for op in OPS:
        print("// %s" % op)
        for l in TYPES:
            for r in TYPES:
                res = outcome(op, l, r)
                if res is not None:
                    print("ROW(%s, %s, %s, %s)" % (op, l, r, res))
                    count += 1
    print("// %d defined combinations of %d." % (count, 25 * 27 * 27))


if __name__ == "__main__":
    main()
