/*
 * Each call to soon() replaces the waiting timer, so malloc_trim runs only after a quiet delay;
 * source is zero whenever no timer waits, which keeps a finished one from being removed again.
 */
#include "platform/linux/heap_trim.h"

#include <malloc.h>

namespace tumbleby::platform::linux_desktop {

HeapTrim::~HeapTrim() {
    if (source != 0) g_source_remove(source);
}

void HeapTrim::soon() {
    if (source != 0) g_source_remove(source);
    source = g_timeout_add_seconds(delay_seconds, &HeapTrim::on_due, this);
}

gboolean HeapTrim::on_due(gpointer self) {
    auto* trim = static_cast<HeapTrim*>(self);
    trim->source = 0;
    malloc_trim(0);
    return G_SOURCE_REMOVE;
}

}  // namespace tumbleby::platform::linux_desktop
