#include "RenderBoxFmx.h"
