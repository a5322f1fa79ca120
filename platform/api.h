// The platform API as the program calls it: window, graphics and base
// services under their original names. Include this one header.
#pragma once

#include "platform/api/types.h"
#include "platform/api/win.h"
#include "platform/api/gpi.h"
#include "platform/api/dos.h"
