// Sanitizer builds only (see CMakeLists.txt): the program's copy of the shared_ptr release
// code, made without the sanitizer's type check.
#include <memory>

namespace tumbleby::sanitizer {

void emit_shared_ptr_release() {
    auto value = std::make_shared<int>(0);
    value.reset();
}

}  // namespace tumbleby::sanitizer
