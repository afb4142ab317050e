// The networking component: Anchor, Inline, InlineGeometry, InlineLoadControl, LoadSensor.
#pragma once

#include "x3d/nodes/generated/X3DNodesNetworking.h"
