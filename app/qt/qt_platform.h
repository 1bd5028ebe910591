#pragma once
// The platform layer on Qt 6 Widgets. The thread that made the QApplication
// is the UI thread; the platform is made there, after the QApplication.
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <span>
#include <thread>
#include <vector>

#include "app/menu_bar.h"
#include "app/qt/qt_windows.h"
#include "platform/platform.h"

class Bell;
class QAction;
class QObject;

class QtPlatform : public Platform {
 public:
  // Makes the windows 0-12 (all hidden), their views, text views and menu bars.
  QtPlatform();
  ~QtPlatform() override;
  QtPlatform(const QtPlatform&) = delete;
  QtPlatform& operator=(const QtPlatform&) = delete;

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
  t_PlatformRef mainWindow() override;
  void setSideWindowLayout(int n, PlatformRect scrollView, PlatformRect ruler) override;
  bool setPasteboardImage(const uint8_t* argb, Int width, Int height) override;
  std::optional<std::vector<std::string>> menuItems(const std::string& menu) override;
  void removeMenuItem(const std::string& menu, int index) override;
  std::string pasteboardText() override;
  void setPasteboardText(const std::string& text) override;
  std::string openPanel(const std::string& title, const std::string& message, const std::string& fileTypes,
                        bool files, bool directories) override;
  std::string savePanel(const std::string& name, const std::string& title, const std::string& message,
                        const std::string& fileTypes) override;

  // Where the windows report to; replaceable on the UI thread (tests).
  QtHooks hooks;

  QtWindow* window(int n) const { return n >= 0 && n < t_WindowCount ? windows_[static_cast<size_t>(n)] : nullptr; }
  // One action per menu row, in the order of the rows (null for separators).
  std::span<QAction* const> menuActions() const { return actions_; }

  // The title bar of a standard window: the desktop's decoration above the
  // window plus the menu bar inside it. The decoration is asked of the
  // desktop once, before any window is shown (app/qt/qt_frame.h).
  Int measureTitleBarHeight();
  Int titleBarHeight() const { return decorationHeight_ + menuBarHeight_; }
  int decorationHeight() const { return decorationHeight_; }
  int menuBarHeight() const { return menuBarHeight_; }

  // Ends the interface before the QApplication goes: deletes the windows and
  // releases every thread waiting in runOnUi. Afterwards hand-overs do
  // nothing and the platform's operations are no-ops. UI thread only.
  void shutDown();
  // The application is quitting: windows close for good.
  bool quitting() const { return quitting_; }
  bool closing() override { return quitting_ || !alive_; }

 private:
  bool onUiThread() const { return std::this_thread::get_id() == uiThread_; }
  QtWindow* asWindow(t_PlatformRef ref) const;
  QtView* asView(t_PlatformRef ref) const;
  QPlainTextEdit* asTextView(t_PlatformRef ref) const;
  void chosen(const app_MenuRow& row);
  QMenuBar* buildMenuBar(QtWindow* window);

  std::thread::id uiThread_;
  std::atomic<bool> alive_{true};
  // Held shared while a hand-over is posted, exclusively while shutting down.
  std::shared_mutex postLock_;
  // Qt's event queue hands a call to the UI thread through futexes that
  // ThreadSanitizer cannot see: taking this lock on both sides shows it the
  // order the queue keeps (what the caller wrote before is seen by the call).
  std::mutex handoverOrder_;
  void markHandover();
  QObject* receiver_ = nullptr;  // the hand-overs' target on the UI thread
  QObject* actionOwner_ = nullptr;
  QObject* quitWatcher_ = nullptr;
  std::atomic<bool> quitting_{false};
  std::vector<QAction*> actions_;
  std::array<QtWindow*, t_WindowCount> windows_{};
  std::array<QtView*, t_GraphicWindows> views_{};
  std::array<QPlainTextEdit*, 3> textViews_{};  // windows 8, 9, 10
  int decorationHeight_ = 0;
  int menuBarHeight_ = 0;
  // The bell sound, made on the first beep. Last, so that it goes first,
  // while the hand-over its fallback beep uses is still there.
  std::once_flag bellMade_;
  std::unique_ptr<Bell> bell_;
};
