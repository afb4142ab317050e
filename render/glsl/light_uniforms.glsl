/* The uniforms of one light source. The symbols LIGHT<Light>_... defined above them choose
   the kind of the light and its optional terms. */

uniform vec3 tavrel_LightSource<Light>Color;
#if defined(LIGHT<Light>_TYPE_PUNCTUAL)
uniform vec3 tavrel_LightSource<Light>Position;
#endif
#ifdef LIGHT<Light>_TYPE_SPOT
uniform vec3 tavrel_LightSource<Light>SpotDirection;
uniform float tavrel_LightSource<Light>SpotCosCutoff;
#ifdef LIGHT<Light>_HAS_BEAM_WIDTH
uniform float tavrel_LightSource<Light>BeamWidth;
uniform float tavrel_LightSource<Light>SpotCutoff;
#endif
#ifdef LIGHT<Light>_HAS_SPOT_EXPONENT
uniform float tavrel_LightSource<Light>SpotExponent;
#endif
#endif
#ifdef LIGHT<Light>_HAS_AMBIENT
uniform vec3 tavrel_LightSource<Light>AmbientColor;
#endif
#ifdef LIGHT<Light>_HAS_ATTENUATION
uniform vec3 tavrel_LightSource<Light>Attenuation;
#endif
#ifdef LIGHT<Light>_HAS_RADIUS
uniform float tavrel_LightSource<Light>Radius;
#endif
#ifdef LIGHT<Light>_TYPE_ENVIRONMENT
uniform samplerCube diffuseTexture;
uniform samplerCube specularTexture;
#endif
