#include "RastSFXer.h"
