/* What the code of a screen effect can use: the screen's colour (and, with DEPTH, its depth) as
   textures, their size, and reading them at integer or float positions. With MULTI_SAMPLING every
   read averages the samples of the texel, except the "fast" depth reads (sample 0). The
   "#extension GL_ARB_texture_multisample" line that MULTI_SAMPLING needs comes before the
   defines, ahead of every declaration. */
#ifdef MULTI_SAMPLING
#if defined(MULTI_SAMPLING_16)
#define TAVREL_SCREEN_SAMPLES 16
#elif defined(MULTI_SAMPLING_8)
#define TAVREL_SCREEN_SAMPLES 8
#elif defined(MULTI_SAMPLING_4)
#define TAVREL_SCREEN_SAMPLES 4
#else
#define TAVREL_SCREEN_SAMPLES 2
#endif
uniform sampler2DMS screen;
#ifdef DEPTH
uniform sampler2DMS screen_depth;
#endif
#else
uniform sampler2D screen;
#ifdef DEPTH
uniform sampler2D screen_depth;
#endif
#endif

uniform int screen_width;
uniform int screen_height;
varying vec2 screenf_01_position;

vec2 screenf_position()
{
  return screenf_01_position * vec2(float(screen_width), float(screen_height));
}
float screenf_x() { return screenf_position().x; }
float screenf_y() { return screenf_position().y; }
ivec2 screen_position() { return ivec2(screenf_position()); }
int screen_x() { return screen_position().x; }
int screen_y() { return screen_position().y; }

#ifdef MULTI_SAMPLING

vec4 screen_get_color(ivec2 position)
{
  vec4 result = vec4(0.0);
  for (int i = 0; i < TAVREL_SCREEN_SAMPLES; i++)
    result += texelFetch(screen, position, i);
  return result / float(TAVREL_SCREEN_SAMPLES);
}
vec4 screenf_get_color(vec2 position) { return screen_get_color(ivec2(position)); }
vec4 screenf_01_get_color(vec2 position)
{
  return screenf_get_color(position * vec2(float(screen_width), float(screen_height)));
}
vec4 screenf_get_original_color() { return screenf_01_get_color(screenf_01_position); }

#ifdef DEPTH
float screen_get_depth(ivec2 position)
{
  float result = 0.0;
  for (int i = 0; i < TAVREL_SCREEN_SAMPLES; i++)
    result += texelFetch(screen_depth, position, i).r;
  return result / float(TAVREL_SCREEN_SAMPLES);
}
float screen_get_depth_fast(ivec2 position) { return texelFetch(screen_depth, position, 0).r; }
float screenf_get_depth(vec2 position) { return screen_get_depth(ivec2(position)); }
float screenf_get_depth_fast(vec2 position) { return screen_get_depth_fast(ivec2(position)); }
float screenf_01_get_depth(vec2 position)
{
  return screenf_get_depth(position * vec2(float(screen_width), float(screen_height)));
}
float screenf_get_original_depth() { return screenf_01_get_depth(screenf_01_position); }
#endif

#else

vec2 tavrel_screen_size() { return vec2(float(screen_width), float(screen_height)); }
vec4 screen_get_color(ivec2 position) { return texture2D(screen, (vec2(position) + vec2(0.5)) / tavrel_screen_size()); }
vec4 screenf_get_color(vec2 position) { return texture2D(screen, position / tavrel_screen_size()); }
vec4 screenf_01_get_color(vec2 position) { return texture2D(screen, position); }
vec4 screenf_get_original_color() { return texture2D(screen, screenf_01_position); }

#ifdef DEPTH
float screen_get_depth(ivec2 position)
{
  return texture2D(screen_depth, (vec2(position) + vec2(0.5)) / tavrel_screen_size()).r;
}
float screen_get_depth_fast(ivec2 position) { return screen_get_depth(position); }
float screenf_get_depth(vec2 position) { return texture2D(screen_depth, position / tavrel_screen_size()).r; }
float screenf_get_depth_fast(vec2 position) { return screenf_get_depth(position); }
float screenf_01_get_depth(vec2 position) { return texture2D(screen_depth, position).r; }
float screenf_get_original_depth() { return texture2D(screen_depth, screenf_01_position).r; }
#endif

#endif
