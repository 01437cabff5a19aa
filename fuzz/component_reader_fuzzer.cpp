// Reads arbitrary layouts into a component: the reader may refuse them with an rt::Exception,
// but must not crash, leak or leave a half-linked component tree behind.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "rt/Collection.h"
#include "rt/Streaming.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    rt::TComponent root;
    try {
        rt::LoadComponentFromText(&root, text);
    } catch (const rt::Exception&) {
    }
    // Every owned component must point back at the root and be findable by its name.
    for (int i = 0; i < root.ComponentCount(); ++i) {
        rt::TComponent* c = root.Components(i);
        if (c->Owner() != &root || (!c->Name().empty() && root.FindComponent(c->Name()) != c))
            __builtin_trap();
    }
    return 0;
}
