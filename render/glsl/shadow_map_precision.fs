/* The precision of shadow-map coordinates, where the program layer has not defined it. */
#ifndef shadowsPrecision
  #ifdef GL_ES
  #define shadowsPrecision highp
  #else
  #define shadowsPrecision
  #endif
#endif
