/* Sanitizer builds only (linked into every executable by cmake/Sanitizers.cmake).
 * dlclose keeps the library loaded: a leak is reported when the process ends, and only a
 * library still mapped then can be named in the report (Mesa's driver and SDL's X11 and
 * audio back-ends are otherwise unloaded when the window closes). The suppressions file
 * (scripts/sanitizers/lsan.supp) matches system libraries by those names. */
int dlclose(void* handle);

int dlclose(void* handle) {
  (void)handle;
  return 0;
}
