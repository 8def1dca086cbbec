// Windows: the window's procedure is wrapped, so WM_ENDSESSION reaches us before GLFW's.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#define GLFW_EXPOSE_NATIVE_WIN32
#include <GLFW/glfw3.h>
#include <GLFW/glfw3native.h>

#include <utility>

#include "window/session_end.h"
#include "os/stop.h"

namespace qm {
namespace {

// GLFW's own procedure, saved when the window is subclassed so that every other message is
// forwarded to it.
WNDPROC glfw_procedure = nullptr;

std::function<void()>& finish_work() {
    // A function-local static holds the callback that the procedure calls.
    static std::function<void()> finish;
    return finish;
}

LRESULT CALLBACK session_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    // A nonzero wParam means the session really ends; the stop is requested before finish runs,
    // and GLFW never sees the message.
    if (message == WM_ENDSESSION && w) {
        os::request_stop();
        if (finish_work()) finish_work()();
        return 0;
    }
    return ::CallWindowProcW(glfw_procedure, window, message, w, l);
}

}  // namespace

void finish_before_session_end(GLFWwindow* window, std::function<void()> finish) {
    finish_work() = std::move(finish);
    const HWND handle = glfwGetWin32Window(window);
    // Without a native handle the callback is stored but never reached.
    if (handle == nullptr) return;
    glfw_procedure = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(session_procedure)));
}

}  // namespace qm
