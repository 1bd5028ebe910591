/*
 * Implements the platform interface with in-memory records, so the terminal runs without a
 * display. Windows, graphic views and three text views live in fixed arrays, and their addresses
 * serve as the opaque references; each setter casts the reference back and writes a field. One
 * recursive mutex stands for the UI thread: runOnUi and runOnUiLater run work at once under it.
 * Redraw and display counters are atomics updated without the lock. The test-set missing flags
 * make the lookups answer null.
 */
#include "app/headless/headless_platform.h"

#include <string_view>
#include <thread>

#include "app/menu_bar.h"

namespace {
// Valid only for references this class handed out, which point into windows_ and views_.
HeadlessWindow* asWindow(t_PlatformRef ref) { return static_cast<HeadlessWindow*>(ref); }
HeadlessView* asView(t_PlatformRef ref) { return static_cast<HeadlessView*>(ref); }
}  // namespace

HeadlessPlatform::HeadlessPlatform() {
  // Each graphic view belongs to the window of the same number, so windowOfView(viewOf(3)) is
  // &windows_[3].
  for (size_t i = 0; i < views_.size(); ++i) views_[i].Window = &windows_[i];
  // The same bar as the desktop's, so that menu operations answer alike.
  for (const char* title : app_MenuTitles()) {
    std::vector<std::string> items;
    for (const app_MenuRow& row : app_MenuRows())
      if (std::string_view(row.Menu) == title) items.emplace_back(row.Item);
    menus_.emplace_back(title, std::move(items));
  }
}

// Atomic, so any thread may beep without taking the UI lock.
void HeadlessPlatform::beep() { beeps_.fetch_add(1); }

// Detached: nothing joins the thread, so the closure must not refer to the caller's stack.
void HeadlessPlatform::runAsync(std::function<void()> closure) { std::thread(std::move(closure)).detach(); }

void HeadlessPlatform::runOnUi(const std::function<void()>& work) {
  // Work runs on the calling thread while the lock is held. The mutex is recursive, so setters
  // called from inside work do not deadlock.
  std::lock_guard<std::recursive_mutex> hold(ui_);
  work();
}

// Not deferred: the work has run before this returns.
void HeadlessPlatform::runOnUiLater(std::function<void()> work) { runOnUi(work); }

t_PlatformRef HeadlessPlatform::windowOf(int n) {
  // Out-of-range numbers answer null instead of indexing past the array.
  if (n < 0 || n >= t_WindowCount) return nullptr;
  // A graphic window whose view a test marked missing also answers null.
  if (t_IsGraphicWindow(n) && viewMissing_[static_cast<size_t>(n)]) return nullptr;
  return &windows_[static_cast<size_t>(n)];
}

t_PlatformRef HeadlessPlatform::viewOf(int n) {
  // Non-graphic numbers answer null before viewMissing_ is read.
  if (!t_IsGraphicWindow(n) || viewMissing_[static_cast<size_t>(n)]) return nullptr;
  return &views_[static_cast<size_t>(n)];
}

t_PlatformRef HeadlessPlatform::windowOfView(t_PlatformRef view) { return view ? asView(view)->Window : nullptr; }

PlatformRect HeadlessPlatform::frame(t_PlatformRef window) {
  std::lock_guard<std::recursive_mutex> hold(ui_);
  // A null window answers a zero rect.
  return window ? asWindow(window)->Frame : PlatformRect{};
}

void HeadlessPlatform::setFrame(t_PlatformRef window, PlatformRect frame) {
  std::lock_guard<std::recursive_mutex> hold(ui_);
  if (window) asWindow(window)->Frame = frame;
}

void HeadlessPlatform::setViewFrame(t_PlatformRef view, PlatformRect frame) {
  std::lock_guard<std::recursive_mutex> hold(ui_);
  if (view) asView(view)->Frame = frame;
}

// Every window reports the same fixed 1920x1080 screen.
PlatformRect HeadlessPlatform::screenOf(t_PlatformRef) { return {0, 0, 1920, 1080}; }

void HeadlessPlatform::setTitle(t_PlatformRef window, const std::string& title) {
  std::lock_guard<std::recursive_mutex> hold(ui_);
  if (window) asWindow(window)->Title = title;
}

void HeadlessPlatform::setTitleBarShown(t_PlatformRef window, bool shown) {
  std::lock_guard<std::recursive_mutex> hold(ui_);
  if (window) asWindow(window)->TitleBarShown = shown;
}

void HeadlessPlatform::setBackground(t_PlatformRef window, t_RGBColor color) {
  std::lock_guard<std::recursive_mutex> hold(ui_);
  if (window) asWindow(window)->Background = color;
}

void HeadlessPlatform::setNeedsDisplay(t_PlatformRef view) {
  // Only counted, atomically and without the UI lock.
  if (view) asView(view)->Redraws.fetch_add(1);
}

void HeadlessPlatform::setVisible(t_PlatformRef window, bool visible) {
  std::lock_guard<std::recursive_mutex> hold(ui_);
  if (window) asWindow(window)->Visible = visible;
}

t_PlatformRef HeadlessPlatform::mainWindow() {
  std::lock_guard<std::recursive_mutex> hold(ui_);
  // Answers the first window in number order that is both key and visible. makeKey leaves at most
  // one key window, so a hidden key window gives null.
  for (auto& w : windows_)
    if (w.Key && w.Visible) return &w;
  return nullptr;
}

void HeadlessPlatform::makeKey(t_PlatformRef window) {
  std::lock_guard<std::recursive_mutex> hold(ui_);
  // Every window is cleared first, so at most one is key; a null window leaves none key.
  for (auto& w : windows_) w.Key = false;
  if (window) asWindow(window)->Key = true;
}

void HeadlessPlatform::center(t_PlatformRef window) {
  std::lock_guard<std::recursive_mutex> hold(ui_);
  if (!window) return;
  PlatformRect& frame = asWindow(window)->Frame;
  const PlatformRect screen = screenOf(window);
  // Centres on the fixed screen: a 400x300 window gets X = 760 and Y = 390. A window wider than
  // the screen gets a negative origin.
  frame.X = (screen.Width - frame.Width) / 2;
  frame.Y = (screen.Height - frame.Height) / 2;
}

t_PlatformRef HeadlessPlatform::textViewOf(int n) {
  if (!t_HasTextView(n) || textViewMissing_[static_cast<size_t>(n - t_PasteboardWindow)]) return nullptr;
  return &textViews_[static_cast<size_t>(n - 8)];
}

void HeadlessPlatform::prepareTextView(t_PlatformRef textView) {
  std::lock_guard<std::recursive_mutex> hold(ui_);
  if (!textView) return;
  auto* view = static_cast<HeadlessTextView*>(textView);
  view->Prepared = true;
  // Preparing empties the text and counts a redisplay, so a reused view starts blank.
  view->Text.clear();
  view->Redisplays += 1;
}

void HeadlessPlatform::setRulerText(int n, const std::string& text) {
  std::lock_guard<std::recursive_mutex> hold(ui_);
  // Other window numbers are ignored; only the printer and console windows keep ruler text.
  if (n == t_PrinterWindow || n == t_ConsoleWindow) textViews_[static_cast<size_t>(n - t_PasteboardWindow)].Ruler = text;
}

std::optional<std::vector<std::string>> HeadlessPlatform::menuItems(const std::string& menu) {
  std::lock_guard<std::recursive_mutex> hold(ui_);
  // The first menu with that title answers. An unknown title gives nullopt, unlike a known menu
  // with no items.
  for (const auto& [title, items] : menus_)
    if (title == menu) return items;
  return std::nullopt;
}

void HeadlessPlatform::removeMenuItem(const std::string& menu, int index) {
  std::lock_guard<std::recursive_mutex> hold(ui_);
  for (auto& [title, items] : menus_)
    if (title == menu && index >= 0 && static_cast<size_t>(index) < items.size())
      items.erase(items.begin() + index);
}

void HeadlessPlatform::addMenu(const std::string& title, std::vector<std::string> items) {
  std::lock_guard<std::recursive_mutex> hold(ui_);
  // Appended at the end, so a duplicate title stays hidden behind the earlier menu in menuItems.
  menus_.emplace_back(title, std::move(items));
}

void HeadlessPlatform::setText(t_PlatformRef textView, const std::string& text) {
  std::lock_guard<std::recursive_mutex> hold(ui_);
  if (!textView) return;
  static_cast<HeadlessTextView*>(textView)->Text = text;
  // Counts every set, even of the same or an empty string.
  static_cast<HeadlessTextView*>(textView)->TextChanges += 1;
}

void HeadlessPlatform::appendText(t_PlatformRef textView, const std::string& text) {
  std::lock_guard<std::recursive_mutex> hold(ui_);
  if (!textView) return;
  static_cast<HeadlessTextView*>(textView)->Text += text;
  static_cast<HeadlessTextView*>(textView)->TextChanges += 1;
}

std::string HeadlessPlatform::text(t_PlatformRef textView) {
  std::lock_guard<std::recursive_mutex> hold(ui_);
  return textView ? static_cast<HeadlessTextView*>(textView)->Text : std::string();
}

void HeadlessPlatform::textNeedsDisplay(t_PlatformRef textView) {
  std::lock_guard<std::recursive_mutex> hold(ui_);
  if (textView) static_cast<HeadlessTextView*>(textView)->Redisplays += 1;
}

void HeadlessPlatform::displayNow(t_PlatformRef view) {
  if (view) asView(view)->Displays.fetch_add(1);
}

std::string HeadlessPlatform::pasteboardText() {
  std::lock_guard<std::recursive_mutex> hold(ui_);
  return pasteboard_;
}

void HeadlessPlatform::setPasteboardText(const std::string& text) {
  std::lock_guard<std::recursive_mutex> hold(ui_);
  pasteboard_ = text;
  // Setting text drops any picture, so the pasteboard holds one kind at a time.
  pasteboardImage_ = {};
}

bool HeadlessPlatform::setPasteboardImage(const uint8_t* argb, Int width, Int height) {
  // The bounds of a picture the desktop's pasteboard takes.
  if (!argb || width <= 0 || height <= 0 || width > 32767 || height > 32767) return false;
  std::lock_guard<std::recursive_mutex> hold(ui_);
  pasteboard_.clear();
  // Copies width*height*4 bytes, so a 2x3 picture takes 24 bytes from argb.
  pasteboardImage_ = {width, height, std::vector<uint8_t>(argb, argb + width * height * 4)};
  return true;
}

HeadlessPlatform::PasteboardImage HeadlessPlatform::pasteboardImage() {
  std::lock_guard<std::recursive_mutex> hold(ui_);
  return pasteboardImage_;
}

// The arguments are ignored: both panels answer the path last given to setPanelAnswer.
std::string HeadlessPlatform::openPanel(const std::string&, const std::string&, const std::string&, bool, bool) {
  std::lock_guard<std::recursive_mutex> hold(ui_);
  return panelAnswer_;
}

std::string HeadlessPlatform::savePanel(const std::string&, const std::string&, const std::string&,
                                        const std::string&) {
  std::lock_guard<std::recursive_mutex> hold(ui_);
  return panelAnswer_;
}

void HeadlessPlatform::setPanelAnswer(const std::string& path) {
  std::lock_guard<std::recursive_mutex> hold(ui_);
  panelAnswer_ = path;
}

HeadlessPlatform& app_HeadlessPlatform() {
  // Created on the first call and shared by every later one.
  static HeadlessPlatform* platform = new HeadlessPlatform;  // never freed: threads may outlive main
  return *platform;
}
