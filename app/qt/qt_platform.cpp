/*
 * Implements the platform layer on Qt Widgets. Calls from any thread reach the UI thread through
 * runOnUi, which blocks, or runOnUiLater, which does not. Both post to one receiver object, and
 * shutDown deletes that receiver. The constructor builds every window, view, text view and menu
 * bar up front, so the handle lookups stay fixed. Each operation first maps a handle back with
 * asWindow, asView or asTextView, which answer null once the platform is no longer alive. That
 * turns every call after shutDown into a no-op. Menu actions are made once and shared by all the
 * windows' menu bars.
 */
#include "app/qt/qt_platform.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFont>
#include <QFontDatabase>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextCursor>
#include <QTimer>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string_view>

#include "app/delegate.h"
#include "app/qt/qt_frame.h"
#include "app/sound.h"
#include "input/event_handlers.h"

namespace {

// A synchronous hand-over: the caller waits until the posted call is gone,
// whether it ran or was dropped unrun when the interface shut down.
struct Handover {
  std::mutex lock;
  std::condition_variable done;
  bool finished = false;
};

// The posted call and the waiting caller share one Handover. Each posted closure holds a Finisher,
// so its destructor runs when the closure is destroyed. That happens after the closure has run, or
// when Qt drops it unrun. Either way the waiter is released.
class Finisher {
 public:
  explicit Finisher(std::shared_ptr<Handover> handover) : handover_(std::move(handover)) {}
  Finisher(const Finisher&) = delete;
  Finisher& operator=(const Finisher&) = delete;
  ~Finisher() {
    {
      std::lock_guard<std::mutex> hold(handover_->lock);
      handover_->finished = true;
    }
    handover_->done.notify_all();
  }

 private:
  std::shared_ptr<Handover> handover_;
};

// Runs f through runOnUi and hands back its result. For a non-void result, R must be
// default-constructible: it keeps that default value when the call is dropped, for example after
// shutDown.
template <class F>
auto onUi(Platform& platform, F&& f) {
  using R = std::invoke_result_t<F&>;
  if constexpr (std::is_void_v<R>) {
    platform.runOnUi(f);
  } else {
    R result{};
    platform.runOnUi([&] { result = f(); });
    return result;
  }
}

QString qString(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// "bin,obj" as the name filter "(*.bin *.obj)"; none for an empty list.
QStringList nameFilters(const std::string& fileTypes) {
  QStringList patterns;
  // Empty entries are skipped and each type is trimmed, so " bin,,obj" gives the same filter as
  // "bin,obj".
  for (const QString& type : qString(fileTypes).split(',', Qt::SkipEmptyParts)) patterns << "*." + type.trimmed();
  return patterns.isEmpty() ? QStringList() : QStringList{"(" + patterns.join(' ') + ")"};
}

// The dialog's own widgets rather than the desktop's: the same under every
// desktop and under a bare X server, and room for the message line.
void preparePanel(QFileDialog& dialog, const std::string& title, const std::string& message) {
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setWindowTitle(qString(title));
  // The message label goes in a new row below the existing ones and spans every column.
  if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()); grid && !message.empty())
    grid->addWidget(new QLabel(qString(message), &dialog), grid->rowCount(), 0, 1, -1);
}

// The path exactly as the file system spells it: Linux names are bytes, and
// a name recomposed to another normal form would name no file.
std::string chosenPath(const QFileDialog& dialog) {
  const QStringList files = dialog.selectedFiles();
  return files.isEmpty() ? "" : files.first().toStdString();
}

// Flips Qt's y-down rectangle into y-up coordinates measured from the bottom of the primary
// screen. For example, with a screen height of 1080, a rect at y=100 with height 200 becomes Y =
// 1080 - 100 - 200 = 780.
PlatformRect platformRect(const QRect& r) {
  return {static_cast<double>(r.x()), static_cast<double>(app_QtPrimaryScreenHeight() - r.y() - r.height()),
          static_cast<double>(r.width()), static_cast<double>(r.height())};
}

// Notes that the application is quitting: Qt then closes every window,
// which must not count as a click on a close box.
class QuitWatcher : public QObject {
 public:
  explicit QuitWatcher(std::atomic<bool>& quitting) : quitting_(quitting) {}
  // Returning false lets the Quit event go on to the application as usual.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) quitting_ = true;
    return false;
  }

 private:
  std::atomic<bool>& quitting_;
};

// Platforms whose windows carry a title bar that the desktop draws.
bool decoratedPlatform() {
  const QString name = QGuiApplication::platformName();
  return name == "xcb" || name.startsWith("wayland") || name == "windows" || name == "cocoa";
}

}  // namespace

// Must run on the thread that made the QApplication, because that thread is recorded as the UI
// thread.
QtPlatform::QtPlatform() : uiThread_(std::this_thread::get_id()) {
  hooks.closeBoxClicked = [](Int n) { t_MouseEventPostCloseBoxClick(n); };
  hooks.windowResized = [] { app_WindowDidResize(); };
  hooks.filesDropped = [](const std::vector<std::string>& paths) { app_OpenFiles(paths); };
  hooks.menuChosen = [](const t_MenuItemDescription& item) { t_MenuEventHandler(item); };

  receiver_ = new QObject;
  actionOwner_ = new QObject;
  quitWatcher_ = new QuitWatcher(quitting_);
  QCoreApplication::instance()->installEventFilter(quitWatcher_);
  // actions_ keeps one slot per menu row, with null for separators. buildMenuBar and actionOf both
  // pair rows with actions by index.
  for (const app_MenuRow& row : app_MenuRows()) {
    if (row.Role == app_MenuRole::Separator) {
      actions_.push_back(nullptr);
      continue;
    }
    auto* action = new QAction(QString::fromUtf8(row.Item), actionOwner_);
    action->setData(QVariant::fromValue<qlonglong>(row.Tag));
    if (row.KeyChar)
      action->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | static_cast<Qt::Key>(Qt::Key_A + (row.KeyChar - 'a'))));
    action->setMenuRole(row.Role == app_MenuRole::About  ? QAction::AboutRole
                        : row.Role == app_MenuRole::Quit ? QAction::QuitRole
                                                       : QAction::NoRole);
    // All the actions belong to actionOwner_, so they outlive any single menu bar and are deleted
    // together in shutDown.
    QObject::connect(action, &QAction::triggered, actionOwner_, [this, &row] { chosen(row); });
    actions_.push_back(action);
  }
  for (int n = 0; n < t_WindowCount; ++n) {
    auto* window = new QtWindow(n, *this);
    windows_[static_cast<size_t>(n)] = window;
    // views_ is indexed by window number, and textViews_ by the offset from the pasteboard window.
    if (t_IsGraphicWindow(n)) views_[static_cast<size_t>(n)] = window->view();
    if (t_HasTextView(n)) textViews_[static_cast<size_t>(n - t_PasteboardWindow)] = window->textView();
    QMenuBar* bar = buildMenuBar(window);
    // A native menu bar sits outside the window and adds no height. Window 0's bar stands for all
    // the others.
    if (n == 0) menuBarHeight_ = bar->isNativeMenuBar() ? 0 : bar->sizeHint().height();
    window->attachMenuBar(bar);
  }
}

QtPlatform::~QtPlatform() { shutDown(); }

// Adds each menu title in order, then puts under it the shared actions of the rows carrying that
// title, again in row order. A null slot becomes a separator owned by that menu.
QMenuBar* QtPlatform::buildMenuBar(QtWindow* window) {
  auto* bar = new QMenuBar(window);
  const auto rows = app_MenuRows();
  for (const char* title : app_MenuTitles()) {
    QMenu* menu = bar->addMenu(QString::fromUtf8(title));
    for (size_t i = 0; i < rows.size(); ++i) {
      if (std::string_view(rows[i].Menu) != title) continue;
      if (actions_[i])
        menu->addAction(actions_[i]);
      else
        menu->addSeparator();
    }
  }
  return bar;
}

void QtPlatform::chosen(const app_MenuRow& row) {
  if (row.Role == app_MenuRole::About) {
    auto* box = new QMessageBox(QMessageBox::NoIcon, QString::fromUtf8("Über Quorvel"),
                                QString::fromUtf8("Quorvel " QUORVEL_VERSION
                                                  "\nMaschinensprache-Monitor für 68000 und 68010"),
                                QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
    return;
  }
  // quit() posts the Quit event that QuitWatcher sees, so the windows closing afterwards count as
  // quitting.
  if (row.Role == app_MenuRole::Quit) {
    QCoreApplication::quit();
    return;
  }
  // Reported before the window commands act, while the chosen window is still the main one.
  if (hooks.menuChosen) {
    t_MenuItemDescription item;
    item.MenuTitle = row.Menu;
    item.ItemTitle = row.Item;
    if (row.KeyChar) {
      item.KeyChar = std::string(1, row.KeyChar);
      // Matches the Ctrl+Shift shortcut the constructor gave the action.
      item.KeyMods = static_cast<uint64_t>(t_ControlBit | t_ShiftBit);
    }
    item.Tag = row.Tag;
    hooks.menuChosen(item);
  }
  // This is the active window if it is one of ours; otherwise it is null, and the window commands
  // do nothing.
  auto* main = static_cast<QtWindow*>(mainWindow());
  switch (row.Role) {
    case app_MenuRole::Minimize:
      if (main) main->showMinimized();
      break;
    case app_MenuRole::Zoom:
      if (main) main->isMaximized() ? main->showNormal() : main->showMaximized();
      break;
    case app_MenuRole::BringAllToFront:
      // Visible windows are raised first and the main window last, so the main window ends up on
      // top.
      for (QtWindow* w : windows_)
        if (w->isVisible()) w->raise();
      if (main) main->raise();
      break;
    default: break;
  }
}

// ---- hand-overs ----

void QtPlatform::beep() {
  // After shutDown nothing rings.
  if (!alive_) return;
  // The Bell is built on the first beep only. Its fallback posts Qt's own beep to the UI thread
  // without waiting.
  std::call_once(bellMade_, [this] {
    bell_ = std::make_unique<Bell>(app_BellSoundPath(), app_PulseSoundSink(),
                                   [this] { runOnUiLater([] { QApplication::beep(); }); });
  });
  bell_->ring();
}

// The thread is detached, so nothing joins it or waits for it to end.
void QtPlatform::runAsync(std::function<void()> closure) { std::thread(std::move(closure)).detach(); }

void QtPlatform::runOnUi(const std::function<void()>& work) {
  if (onUiThread()) {
    // Qt would wait forever for a blocking call to its own thread.
    if (alive_) work();
    return;
  }
  auto handover = std::make_shared<Handover>();
  {
    // Once this block ends, only the posted closure holds the Finisher. Its release is then the
    // only thing that can end the wait below.
    auto finisher = std::make_shared<Finisher>(handover);
    // The shared lock keeps shutDown from deleting receiver_ while a call is being posted. When
    // receiver_ is already gone, the function returns without waiting.
    std::shared_lock<std::shared_mutex> hold(postLock_);
    if (!receiver_) return;
    markHandover();
    QMetaObject::invokeMethod(
        receiver_,
        [this, finisher, &work] {
          markHandover();
          work();
        },
        Qt::QueuedConnection);
  }
  std::unique_lock<std::mutex> wait(handover->lock);
  handover->done.wait(wait, [&] { return handover->finished; });
}

// Locking and at once unlocking is enough to order the two sides. The poster and the posted call
// each pass through this lock.
void QtPlatform::markHandover() { std::lock_guard<std::mutex> hold(handoverOrder_); }

// Queues the work without waiting for it. The work is moved into the closure, so the caller's copy
// is not needed afterwards. After shutDown the work is dropped unrun.
void QtPlatform::runOnUiLater(std::function<void()> work) {
  std::shared_lock<std::shared_mutex> hold(postLock_);
  if (!receiver_) return;
  markHandover();
  QMetaObject::invokeMethod(
      receiver_,
      [this, work = std::move(work)] {
        markHandover();
        work();
      },
      Qt::QueuedConnection);
}

void QtPlatform::shutDown() {
  // exchange makes only the first call do anything. Later calls, including the one from the
  // destructor, return at once.
  if (!alive_.exchange(false)) return;
  {
    // Deleting the target drops its pending calls, which releases their callers.
    std::unique_lock<std::shared_mutex> hold(postLock_);
    delete receiver_;
    receiver_ = nullptr;
  }
  // The windows go after the receiver, so no queued call can reach a deleted window.
  for (QtWindow* w : windows_) delete w;
  delete actionOwner_;
  delete quitWatcher_;
  // Clearing the list leaves menuActions empty, so the tray finds no actions afterwards.
  actions_.clear();
}

// ---- lookups: fixed after construction, so any thread may ask. After the
// shut-down they still answer the same handles, which every operation then
// refuses: threads that outlive the interface see no missing windows.

t_PlatformRef QtPlatform::windowOf(int n) { return window(n); }

t_PlatformRef QtPlatform::viewOf(int n) { return t_IsGraphicWindow(n) ? views_[static_cast<size_t>(n)] : nullptr; }

// views_ is indexed by window number, so the position of a match is the number of its window.
t_PlatformRef QtPlatform::windowOfView(t_PlatformRef view) {
  if (!view) return nullptr;
  for (size_t n = 0; n < views_.size(); ++n)
    if (views_[n] == view) return windows_[n];
  return nullptr;
}

t_PlatformRef QtPlatform::textViewOf(int n) {
  return t_HasTextView(n) ? textViews_[static_cast<size_t>(n - t_PasteboardWindow)] : nullptr;
}

// Gives null for an unknown handle and for every handle after shutDown. This makes each operation
// below a no-op without a separate check.
QtWindow* QtPlatform::asWindow(t_PlatformRef ref) const {
  if (!alive_ || !ref) return nullptr;
  const auto it = std::find(windows_.begin(), windows_.end(), ref);
  return it == windows_.end() ? nullptr : *it;
}

QtView* QtPlatform::asView(t_PlatformRef ref) const {
  if (!alive_ || !ref) return nullptr;
  const auto it = std::find(views_.begin(), views_.end(), ref);
  return it == views_.end() ? nullptr : *it;
}

QPlainTextEdit* QtPlatform::asTextView(t_PlatformRef ref) const {
  if (!alive_ || !ref) return nullptr;
  const auto it = std::find(textViews_.begin(), textViews_.end(), ref);
  return it == textViews_.end() ? nullptr : *it;
}

// ---- windows (each runs on the UI thread, handed over when asked elsewhere) ----

PlatformRect QtPlatform::frame(t_PlatformRef window) {
  return onUi(*this, [&] {
    QtWindow* w = asWindow(window);
    return w ? w->frameRect() : PlatformRect{};
  });
}

void QtPlatform::setFrame(t_PlatformRef window, PlatformRect frame) {
  onUi(*this, [&] {
    if (QtWindow* w = asWindow(window)) w->setFrameRect(frame);
  });
}

void QtPlatform::setViewFrame(t_PlatformRef view, PlatformRect frame) {
  onUi(*this, [&] {
    // The view must be one of ours before its window is looked up and asked to lay the view out.
    if (!asView(view)) return;
    if (QtWindow* w = asWindow(windowOfView(view))) w->setViewFrame(frame);
  });
}

PlatformRect QtPlatform::screenOf(t_PlatformRef window) {
  return onUi(*this, [&] {
    QtWindow* w = asWindow(window);
    // An unknown window falls back to the primary screen. The geometry is flipped to y-up like
    // every frame.
    const QScreen* screen = w ? w->screen() : QGuiApplication::primaryScreen();
    return screen ? platformRect(screen->geometry()) : PlatformRect{};
  });
}

void QtPlatform::setTitle(t_PlatformRef window, const std::string& title) {
  onUi(*this, [&] {
    if (QtWindow* w = asWindow(window)) w->setWindowTitle(qString(title));
  });
}

void QtPlatform::setTitleBarShown(t_PlatformRef window, bool shown) {
  onUi(*this, [&] {
    if (QtWindow* w = asWindow(window)) w->setTitled(shown);
  });
}

void QtPlatform::setBackground(t_PlatformRef window, t_RGBColor color) {
  onUi(*this, [&] {
    if (QtWindow* w = asWindow(window)) w->setBackground(QColor(color.Red, color.Green, color.Blue));
  });
}

void QtPlatform::setVisible(t_PlatformRef window, bool visible) {
  onUi(*this, [&] {
    QtWindow* w = asWindow(window);
    if (!w) return;
    if (!visible) {
      w->hide();
      return;
    }
    w->show();
    w->raise();
  });
}

void QtPlatform::makeKey(t_PlatformRef window) {
  onUi(*this, [&] {
    QtWindow* w = asWindow(window);
    if (!w) return;
    // Shows and raises the window before activating it, since a hidden window cannot take focus.
    w->show();
    w->raise();
    w->activateWindow();
    w->setFocus(Qt::ActiveWindowFocusReason);
  });
}

void QtPlatform::center(t_PlatformRef window) {
  onUi(*this, [&] {
    QtWindow* w = asWindow(window);
    if (!w) return;
    PlatformRect frame = w->frameRect();
    // Called here on the UI thread, screenOf runs at once instead of posting again.
    const PlatformRect screen = screenOf(window);
    // For example, a screen at 0,0 sized 1920 by 1080 and a frame of 640 by 480 give X = 640 and Y
    // = 300.
    frame.X = screen.X + (screen.Width - frame.Width) / 2;
    frame.Y = screen.Y + (screen.Height - frame.Height) / 2;
    w->setFrameRect(frame);
  });
}

t_PlatformRef QtPlatform::mainWindow() {
  return onUi(*this, [&]() -> t_PlatformRef { return asWindow(QApplication::activeWindow()); });
}

void QtPlatform::setSideWindowLayout(int n, PlatformRect scrollView, PlatformRect ruler) {
  onUi(*this, [&] {
    // Only windows that have a text view accept a side layout.
    if (QtWindow* w = t_HasTextView(n) ? asWindow(window(n)) : nullptr) w->setSideLayout(scrollView, ruler);
  });
}

// ---- text views and views ----

void QtPlatform::setText(t_PlatformRef textView, const std::string& text) {
  onUi(*this, [&] {
    if (QPlainTextEdit* t = asTextView(textView)) t->setPlainText(qString(text));
  });
}

void QtPlatform::appendText(t_PlatformRef textView, const std::string& text) {
  onUi(*this, [&] {
    QPlainTextEdit* t = alive_ ? asTextView(textView) : nullptr;
    if (!t) return;
    QTextCursor end(t->document());
    end.movePosition(QTextCursor::End);
    end.insertText(qString(text));
  });
}

std::string QtPlatform::text(t_PlatformRef textView) {
  return onUi(*this, [&] {
    QPlainTextEdit* t = asTextView(textView);
    return t ? t->toPlainText().toStdString() : std::string();
  });
}

void QtPlatform::textNeedsDisplay(t_PlatformRef textView) {
  onUi(*this, [&] {
    if (QPlainTextEdit* t = asTextView(textView)) t->viewport()->update();
  });
}

void QtPlatform::setNeedsDisplay(t_PlatformRef view) {
  onUi(*this, [&] {
    if (QtView* v = asView(view)) v->update();
  });
}

void QtPlatform::displayNow(t_PlatformRef view) {
  onUi(*this, [&] {
    if (QtView* v = asView(view)) v->repaint();
  });
}

// ---- pasteboard ----

std::string QtPlatform::pasteboardText() {
  return onUi(*this, [&] { return alive_ ? QGuiApplication::clipboard()->text().toStdString() : std::string(); });
}

void QtPlatform::setPasteboardText(const std::string& text) {
  onUi(*this, [&] {
    if (!alive_) return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Clearing first drops whatever the clipboard held before the new text arrives.
    clipboard->clear();
    clipboard->setText(qString(text));
  });
}

bool QtPlatform::setPasteboardImage(const uint8_t* argb, Int width, Int height) {
  // These checks run before the hop to the UI thread, so a bad image never posts anything.
  if (!argb || width <= 0 || height <= 0 || width > 32767 || height > 32767) return false;
  return onUi(*this, [&] {
    if (!alive_) return false;
    // Format_RGB32 stores opaque pixels.
    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
    const uint8_t* p = argb;
    for (int y = 0; y < image.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      // Each source pixel is 4 bytes. Byte 0 (alpha) is skipped, and bytes 1 to 3 give red, green
      // and blue. For example, width 2 and height 1 read 8 bytes.
      for (int x = 0; x < image.width(); ++x, p += 4) line[x] = qRgb(p[1], p[2], p[3]);
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setImage(image);
    return true;
  });
}

// ---- the title bar ----

Int QtPlatform::measureTitleBarHeight() {
  // The desktop is asked only from the UI thread while alive, and only on a decorated platform.
  // Otherwise the cached sum is returned, which is the menu bar height alone if the decoration was
  // never measured.
  if (!alive_ || !onUiThread() || !decoratedPlatform()) return titleBarHeight();
  decorationHeight_ = app_QtDecorationHeight();
  return titleBarHeight();
}

std::string QtPlatform::openPanel(const std::string& title, const std::string& message, const std::string& fileTypes,
                                  bool files, bool directories) {
  return onUi(*this, [&]() -> std::string {
    if (!alive_) return "";
    QFileDialog dialog;
    preparePanel(dialog, title, message);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Directories are chosen only when files are not allowed. Every other combination picks one
    // existing file.
    dialog.setFileMode(directories && !files ? QFileDialog::Directory : QFileDialog::ExistingFile);
    dialog.setLabelText(QFileDialog::Accept, directories ? "Wählen" : "Öffnen");
    if (const QStringList filters = nameFilters(fileTypes); !filters.isEmpty()) dialog.setNameFilters(filters);
    // exec blocks in a modal loop. An empty string means the dialog was cancelled.
    return dialog.exec() == QDialog::Accepted ? chosenPath(dialog) : "";
  });
}

std::string QtPlatform::savePanel(const std::string& name, const std::string& title, const std::string& message,
                                  const std::string& fileTypes) {
  return onUi(*this, [&]() -> std::string {
    if (!alive_) return "";
    QFileDialog dialog;
    preparePanel(dialog, title, message);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setLabelText(QFileDialog::Accept, "Sichern");
    dialog.setLabelText(QFileDialog::FileName, "Sichern unter:");
    // The listed types first; any other type may still be chosen.
    QStringList filters = nameFilters(fileTypes);
    // The "*" pattern is added last, so the listed types stay the default filter.
    filters << "*";
    dialog.setNameFilters(filters);
    // Proposes the given name in the file name field.
    dialog.selectFile(qString(name));
    return dialog.exec() == QDialog::Accepted ? chosenPath(dialog) : "";
  });
}

void QtPlatform::prepareTextView(t_PlatformRef textView) {
  onUi(*this, [&] {
    QPlainTextEdit* t = alive_ ? asTextView(textView) : nullptr;
    if (!t) return;
    // Uses the system's fixed-width font at 12 points, then empties the view.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(12);
    t->setFont(font);
    t->setPlainText(QString());
    t->viewport()->update();
  });
}

void QtPlatform::setRulerText(int n, const std::string& text) {
  onUi(*this, [&] {
    // Only the printer and console windows have a ruler to set.
    QtWindow* w = alive_ && (n == t_PrinterWindow || n == t_ConsoleWindow) ? window(n) : nullptr;
    if (w && w->ruler()) w->ruler()->setText(qString(text));
  });
}

namespace {

// The menu of that title in a window's bar, or null.
QMenu* menuIn(const QtWindow* window, const std::string& title) {
  // The menu is found by an exact match of its title text in the window's menu bar.
  if (!window || !window->menuBar()) return nullptr;
  for (QAction* top : window->menuBar()->actions())
    if (top->menu() && top->text().toStdString() == title) return top->menu();
  return nullptr;
}

}  // namespace

std::optional<std::vector<std::string>> QtPlatform::menuItems(const std::string& title) {
  return onUi(*this, [&]() -> std::optional<std::vector<std::string>> {
    // Every window carries the same bar: window 0's speaks for all.
    const QMenu* menu = alive_ ? menuIn(window(0), title) : nullptr;
    if (!menu) return std::nullopt;
    std::vector<std::string> items;
    // Separators show up as empty strings, so the indexes match those used by removeMenuItem.
    for (const QAction* action : menu->actions()) items.push_back(action->isSeparator() ? "" : action->text().toStdString());
    return items;
  });
}

void QtPlatform::removeMenuItem(const std::string& title, int index) {
  onUi(*this, [&] {
    if (!alive_) return;
    for (QtWindow* w : windows_) {
      QMenu* menu = menuIn(w, title);
      // The same index applies to each window's bar. A window whose menu is missing, or too short
      // for the index, is skipped.
      if (!menu || index < 0 || index >= menu->actions().size()) continue;
      QAction* action = menu->actions().at(index);
      // A shared item is only taken off this bar; actionOwner_ still owns it.
      menu->removeAction(action);
      // A separator belongs to its menu alone; the items are shared by all bars.
      if (action->isSeparator() && action->parent() == menu) delete action;
    }
  });
}
