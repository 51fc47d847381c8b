/*
 * Sets up EGL in steps, from display to API to current context, and undoes them in the destructor.
 * Failures between initialisation and the creation of the object terminate the display by hand;
 * once the object holds both handles, its destructor does the cleanup.
 */
#include "platform/gpu/gpu_egl_context.h"

#include <epoxy/egl.h>

#include <stdexcept>

namespace pelmo {

std::unique_ptr<GpuEglContext> GpuEglContext::create_surfaceless() {
  if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless"))
    throw std::runtime_error("EGL : no surfaceless platform");
  EGLDisplay display =
      eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0, minor = 0;
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor))
    throw std::runtime_error("EGL : cannot initialise the surfaceless display");
  // EGL's default API is OpenGL ES, so desktop OpenGL has to be bound before eglCreateContext.
  if (!eglBindAPI(EGL_OPENGL_API)) {
    eglTerminate(display);
    throw std::runtime_error("EGL : no OpenGL API");
  }
  const EGLint attribs[] = {EGL_CONTEXT_MAJOR_VERSION,
                            4,
                            EGL_CONTEXT_MINOR_VERSION,
                            1,
                            EGL_CONTEXT_OPENGL_PROFILE_MASK,
                            EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                            EGL_NONE};
  EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attribs);
  if (context == EGL_NO_CONTEXT) {
    eglTerminate(display);
    throw std::runtime_error("EGL : cannot create an OpenGL 4.1 core context");
  }
  std::unique_ptr<GpuEglContext> ctx(new GpuEglContext);
  ctx->display_ = display;
  ctx->context_ = context;
  // A throw from here destroys ctx, whose destructor releases context and display, so no
  // eglTerminate is needed in this branch.
  if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
    throw std::runtime_error("EGL : cannot make the context current");
  return ctx;
}

GpuEglContext::~GpuEglContext() {
  // A context that is still current is only marked for deletion, so it is unbound before it is
  // destroyed.
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(display_, context_);
  eglTerminate(display_);
}

void GpuEglContext::make_current() {
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_);
}

}  // namespace pelmo
