#!/bin/sh
# DDS files written by ImageMagick for the image tests: DXT1 and DXT5, 16 x 8, with mipmaps.
set -e
cd "$(dirname "$0")"
convert -size 16x8 gradient:red-blue -define dds:compression=dxt1 -define dds:mipmaps=4 dxt1-mipmaps.dds
convert -size 16x8 gradient:red-blue -alpha set -channel A -evaluate set 50% +channel \
  -define dds:compression=dxt5 -define dds:mipmaps=4 dxt5-mipmaps.dds
