/*
 * Sends every diagnostic line into this capture's text, under its lock, while the capture lives;
 * the destructor puts back the sink that was in place before.
 */
#include "tests/support/capture.h"

#include "app/headless/headless_platform.h"

DiagCapture::DiagCapture() {
  previous_ = u_SetDiagSink([this](std::string_view text) {
    std::lock_guard<std::mutex> hold(lock_);
    text_.append(text);
  });
}

DiagCapture::~DiagCapture() { u_SetDiagSink(std::move(previous_)); }

long testBeepCount() { return app_HeadlessPlatform().beepCount(); }
