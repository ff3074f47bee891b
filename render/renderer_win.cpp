#include "render/renderer.h"

#include "host/host_context.h"

namespace vesk {

// Six slots of the renderer's block are kept for the modules' sake and do nothing.
static void noOp() {}

void startRenderer() {
    HostContext& c = hostContext;
    c.noOp35 = c.noOp36 = c.noOp48 = c.noOp49 = c.noOp55 = c.noOp56 = noOp;
}

}  // namespace vesk
