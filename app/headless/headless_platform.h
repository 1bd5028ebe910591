#pragma once
// The platform layer without a display: used by the tests and by --batch.
// Windows 0-12 and views 0-7 are plain records; the UI thread is whoever
// holds the one lock.
#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

struct HeadlessWindow {
  PlatformRect Frame{0, 0, 400, 300};
  std::string Title;
  bool Visible = false;
  bool TitleBarShown = true;
  bool Key = false;  // receives the keyboard
  t_RGBColor Background;
};

struct HeadlessTextView {
  std::string Text;
  std::string Ruler;      // windows 9 and 10
  bool Prepared = false;  // plain text in a fixed-pitch font
  long Redisplays = 0;
  long TextChanges = 0;
};

struct HeadlessView {
  HeadlessWindow* Window = nullptr;
  PlatformRect Frame;
  std::atomic<long> Redraws{0};   // requests to draw later
  std::atomic<long> Displays{0};  // requests to draw at once
};

class HeadlessPlatform : public Platform {
 public:
  HeadlessPlatform();

  void beep() override;
  void runAsync(std::function<void()> closure) override;
  void runOnUi(const std::function<void()>& work) override;
  void runOnUiLater(std::function<void()> work) override;
  t_PlatformRef windowOf(int n) override;
  t_PlatformRef viewOf(int n) override;
  t_PlatformRef windowOfView(t_PlatformRef view) override;
  PlatformRect frame(t_PlatformRef window) override;
  void setFrame(t_PlatformRef window, PlatformRect frame) override;
  void setViewFrame(t_PlatformRef view, PlatformRect frame) override;
  PlatformRect screenOf(t_PlatformRef window) override;
  void setTitle(t_PlatformRef window, const std::string& title) override;
  void setTitleBarShown(t_PlatformRef window, bool shown) override;
  void setBackground(t_PlatformRef window, t_RGBColor color) override;
  void setVisible(t_PlatformRef window, bool visible) override;
  void makeKey(t_PlatformRef window) override;
  void center(t_PlatformRef window) override;
  t_PlatformRef textViewOf(int n) override;
  void prepareTextView(t_PlatformRef textView) override;
  void setText(t_PlatformRef textView, const std::string& text) override;
  void appendText(t_PlatformRef textView, const std::string& text) override;
  void setRulerText(int n, const std::string& text) override;
  std::string text(t_PlatformRef textView) override;
  void textNeedsDisplay(t_PlatformRef textView) override;
  void setNeedsDisplay(t_PlatformRef view) override;
  void displayNow(t_PlatformRef view) override;
  std::optional<std::vector<std::string>> menuItems(const std::string& menu) override;
  void removeMenuItem(const std::string& menu, int index) override;
  // The window that has the keyboard (the last one made key), if any.
  t_PlatformRef mainWindow() override;
  std::string pasteboardText() override;
  // Each replaces what the pasteboard held, text or picture.
  void setPasteboardText(const std::string& text) override;
  bool setPasteboardImage(const uint8_t* argb, Int width, Int height) override;
  // The picture on the pasteboard: alpha, red, green, blue per pixel; empty
  // when it holds text or nothing.
  struct PasteboardImage {
    Int Width = 0;
    Int Height = 0;
    std::vector<uint8_t> Argb;
  };
  PasteboardImage pasteboardImage();
  // Both panels answer what the tests scripted ("" unless they did).
  std::string openPanel(const std::string& title, const std::string& message, const std::string& fileTypes,
                        bool files, bool directories) override;
  std::string savePanel(const std::string& name, const std::string& title, const std::string& message,
                        const std::string& fileTypes) override;
  void setPanelAnswer(const std::string& path);

  // Beeps so far; tests read it to see the alert.
  long beepCount() const { return beeps_.load(); }
  HeadlessWindow& window(int n) { return windows_[static_cast<size_t>(n)]; }
  HeadlessView& view(int n) { return views_[static_cast<size_t>(n)]; }
  HeadlessTextView& textView(int n) { return textViews_[static_cast<size_t>(n - t_PasteboardWindow)]; }
  // Removes a view, as an unconnected outlet would be (tests).
  void disconnectView(int n, bool disconnected) { viewMissing_[static_cast<size_t>(n)].store(disconnected); }
  // As the application quitting (tests).
  void setClosing(bool closing) { closing_.store(closing); }
  bool closing() override { return closing_.load(); }
  // Removes the text view of side window 8, 9 or 10 (tests).
  void disconnectTextView(int n, bool disconnected) {
    textViewMissing_[static_cast<size_t>(n - t_PasteboardWindow)].store(disconnected);
  }
  // Adds a menu with these items at the end of the bar (tests).
  void addMenu(const std::string& title, std::vector<std::string> items);

 private:
  std::atomic<long> beeps_{0};
  std::recursive_mutex ui_;
  std::array<HeadlessWindow, t_WindowCount> windows_;
  std::array<HeadlessView, t_GraphicWindows> views_;
  // Set by a test while the refresh thread asks for views.
  std::array<std::atomic<bool>, t_GraphicWindows> viewMissing_{};
  std::atomic<bool> closing_{false};
  std::string pasteboard_;
  PasteboardImage pasteboardImage_;
  std::string panelAnswer_;
  std::array<HeadlessTextView, 3> textViews_;  // windows 8, 9, 10
  std::array<std::atomic<bool>, 3> textViewMissing_{};
  // The menu bar: each menu's title and its items' titles, in order.
  std::vector<std::pair<std::string, std::vector<std::string>>> menus_;
};

HeadlessPlatform& app_HeadlessPlatform();
