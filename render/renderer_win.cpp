#include "render/renderer.h"

#include "host/host_context.h"

namespace vesk {

// Six slots of the renderer's block are kept for the modules' sake and do nothing.
static void noOp() {}

// No render target is made yet: the window's client size stands in.
int32_t renderTargetWidth() { return 0; }
int32_t renderTargetHeight() { return 0; }

void startRenderer() {
    HostContext& c = hostContext;
    c.noOp35 = c.noOp36 = c.noOp48 = c.noOp49 = c.noOp55 = c.noOp56 = noOp;
}

}  // namespace vesk
