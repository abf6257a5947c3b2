#ifndef QV_SHADER_GL_UNIFORMS_H
#define QV_SHADER_GL_UNIFORMS_H

// One value sent to a uniform location of the program in use, alike for
// both drivers' program managers; a location below 0 (a uniform the
// variant lacks) takes nothing. Matrices go column by column.
//
// GL thread only.

#include "drivers/gl_loader/gl_loader.h"

struct CameraMatrix;
struct Color;
struct Transform;
struct Transform2D;
struct Vector2;
struct Vector3;

void shader_gl_uniform(GLint p_location, int p_value);
void shader_gl_uniform(GLint p_location, uint32_t p_value);
void shader_gl_uniform(GLint p_location, bool p_value); // as the int 0 or 1
void shader_gl_uniform(GLint p_location, float p_value);
void shader_gl_uniform(GLint p_location, const Vector2 &p_value);
void shader_gl_uniform(GLint p_location, const Vector3 &p_value);
void shader_gl_uniform(GLint p_location, const Color &p_value);
void shader_gl_uniform(GLint p_location, const Transform2D &p_value);
void shader_gl_uniform(GLint p_location, const Transform &p_value);
void shader_gl_uniform(GLint p_location, const CameraMatrix &p_value);

// The 4x4 columns of a 3D transform: the three basis columns, then the origin.
void shader_gl_transform_columns(const Transform &p_transform, GLfloat r_columns[16]);

// A 3D transform as a 4x4 matrix (basis columns, then the origin).
CameraMatrix shader_gl_matrix_of(const Transform &p_transform);

#endif // QV_SHADER_GL_UNIFORMS_H
