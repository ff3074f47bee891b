// Publishing the texture services into HostContext (renderer start-up).
#pragma once

#include "host/host_context.h"

namespace vesk {

// Slots +0x160 and +0x1a0..+0x1c0 (texture slots, render targets) and
// +0x238..+0x250 (texture pages, screen pictures). The GL table must be
// filled before a module calls any of them.
void publishTextureServices(HostContext& c);

}  // namespace vesk
