// What the base services share with the rest of the platform layer: the
// calling thread's id as the services number threads.
#pragma once

#include "platform/api/types.h"

// The calling thread's id: 1 for the process's main thread (the one whose
// kernel id is the process id), 2, 3, ... for the others in the order they were
// created by DosCreateThread or first called a service. Cheap after the first
// call on a thread.
TID platform_current_tid();
