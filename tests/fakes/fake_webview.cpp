// A stand-in for kestro_webview.so: notes how it was called in the file named by
// FAKE_WEBVIEW_RECORD and returns FAKE_WEBVIEW_RESULT. Built twice, once without its
// entry point.

#include <cstdio>
#include <cstdlib>

#ifndef FAKE_WITHOUT_ENTRY_POINT
extern "C" __attribute__((visibility("default"))) int kestro_run_webview2(const char* title, const char* url,
                                                                          int width, int height,
                                                                          const char* appFolder,
                                                                          const char* iconPath) {
  if (FILE* record = std::fopen(std::getenv("FAKE_WEBVIEW_RECORD"), "w")) {
    std::fprintf(record, "%s\n%s\n%d\n%d\n%s\n%s\n", title, url, width, height, appFolder, iconPath);
    std::fclose(record);
  }
  return std::atoi(std::getenv("FAKE_WEBVIEW_RESULT"));
}
#endif
