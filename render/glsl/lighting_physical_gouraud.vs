/* The physical lighting model is calculated per fragment only. */
#error The physical (metallic-roughness) lighting model has no Gouraud shading; render physical materials with Phong shading
