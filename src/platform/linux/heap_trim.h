// Hands the main process's free heap pages back to the system a while after a burst of
// allocation ends (web views made or closed, pages loaded). glibc gives back only the top of
// each heap on its own; what is freed below live blocks, and in the arenas of the many
// threads, stays resident until malloc_trim. Main thread only.
#pragma once

#include <glib.h>

namespace tumbleby::platform::linux_desktop {

class HeapTrim {
public:
    explicit HeapTrim(unsigned delay_seconds) : delay_seconds(delay_seconds) {}
    ~HeapTrim();
    HeapTrim(const HeapTrim&) = delete;
    HeapTrim& operator=(const HeapTrim&) = delete;

    // One trim, delay_seconds after the last call: a burst of calls costs one trim, and
    // nothing is left waiting once it ran.
    void soon();

private:
    static gboolean on_due(gpointer self);

    unsigned delay_seconds;
    guint source = 0;
};

}  // namespace tumbleby::platform::linux_desktop
