// What the raw GL peers of the drawing benchmarks share: a program compiled from two sources,
// and the shaders of the 2D quads they draw (positions in pixels, a viewport_size uniform).
#pragma once

#include <epoxy/gl.h>

#include <utility>

namespace tavrel::bench {

// Pixel positions to clip space; texture coordinates passed on.
inline constexpr const char* RawQuadVertexShader =
    "#version 140\nin vec2 vertex;\nin vec2 tex_coord;\nuniform vec2 viewport_size;\nout vec2 t;\nvoid main(void) "
    "{ gl_Position = vec4(vertex * 2.0 / viewport_size - vec2(1.0), 0.0, 1.0); t = tex_coord; }\n";

// A glyph atlas's red channel as the alpha of a uniform colour.
inline constexpr const char* RawGlyphFragmentShader =
    "#version 140\nin vec2 t;\nuniform sampler2D image_texture;\nuniform vec4 color;\nout vec4 o;\n"
    "void main(void) { o = vec4(color.rgb, color.a * texture(image_texture, t).r); }\n";

// Compiles and links the two sources and makes the program current.
inline GLuint RawGLProgram(const char* VertexSource, const char* FragmentSource) {
  GLuint P = glCreateProgram();
  for (auto [Type, Source] : {std::pair{GL_VERTEX_SHADER, VertexSource}, std::pair{GL_FRAGMENT_SHADER, FragmentSource}}) {
    GLuint S = glCreateShader(Type);
    glShaderSource(S, 1, &Source, nullptr);
    glCompileShader(S);
    glAttachShader(P, S);
    glDeleteShader(S);
  }
  glLinkProgram(P);
  glUseProgram(P);
  return P;
}

}  // namespace tavrel::bench
