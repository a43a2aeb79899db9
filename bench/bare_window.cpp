// bare_window: the floor under the client's whole-process figures. It opens the same 715 x 715
// window with an OpenGL 3.3 core context through GLFW and the same GL loader, prints the client's
// last start-up line and clears and swaps until closed or signalled; scripts/bench_client.py
// measures it exactly like the client (start-up time, resident memory), so the table shows what
// the window system and the driver cost before the client does anything.
#include <glad/gl.h>
// glad first: it provides the GL declarations GLFW would otherwise include.
#include <GLFW/glfw3.h>

#include <atomic>
#include <csignal>
#include <cstdio>

namespace {
std::atomic<bool> stop{false};
extern "C" void onSignal(int) { stop.store(true); }
}  // namespace

int main() {
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    if (!glfwInit()) return 1;
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    GLFWwindow* window = glfwCreateWindow(715, 715, "zVen bare window", nullptr, nullptr);
    if (window == nullptr) {
        glfwTerminate();
        return 1;
    }
    glfwMakeContextCurrent(window);
    if (gladLoadGL(glfwGetProcAddress) == 0) return 1;
    glfwSwapInterval(1);
    std::printf("> Graphical Environment running\n");
    std::fflush(stdout);
    while (!glfwWindowShouldClose(window) && !stop.load()) {
        glClear(GL_COLOR_BUFFER_BIT);
        glfwSwapBuffers(window);
        glfwPollEvents();
    }
    glfwTerminate();
    return 0;
}
