#!/bin/sh
# Fixtures written by ImageMagick. DDS files for the image tests: DXT1 and DXT5, 16 x 8, with mipmaps.
set -e
cd "$(dirname "$0")"
convert -size 16x8 gradient:red-blue -define dds:compression=dxt1 -define dds:mipmaps=4 dxt1-mipmaps.dds
convert -size 16x8 gradient:red-blue -alpha set -channel A -evaluate set 50% +channel \
  -define dds:compression=dxt5 -define dds:mipmaps=4 dxt5-mipmaps.dds
# PCX and GIF files written by ImageMagick: 4 x 2, top row red green blue white, bottom row black.
convert -size 4x2 xc:black -fill red -draw "point 0,0" -fill lime -draw "point 1,0" -fill blue -draw "point 2,0" \
  -fill white -draw "point 3,0" -type TrueColor rgb.pcx
convert -size 4x2 xc:black -fill red -draw "point 0,0" -fill lime -draw "point 1,0" -fill blue -draw "point 2,0" \
  -fill white -draw "point 3,0" -type Palette palette.pcx
convert -size 4x2 xc:black -fill red -draw "point 0,0" -fill lime -draw "point 1,0" -fill blue -draw "point 2,0" \
  -fill white -draw "point 3,0" small.gif
