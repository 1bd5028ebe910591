#include "app/qt/qt_windows.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QPlainTextEdit>
#include <QScreen>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "app/qt/qt_keys.h"
#include "app/qt/qt_platform.h"
#include "terminal/window.h"
#include "util/clock.h"

namespace {

int rounded(double v) { return static_cast<int>(std::lround(v)); }

struct WindowLook {
  const char* title;
  int x, y, width, height;  // content geometry, y down
};

// Titles and first places of the windows 0-12; the program sizes and places
// the graphic windows itself.
constexpr WindowLook kLooks[t_WindowCount] = {
    {"Quorvel", 40, 60, 640, 400},        {"Quorvel", 70, 90, 640, 400},
    {"Quorvel", 100, 120, 640, 400},      {"Quorvel", 130, 150, 640, 400},
    {"Quorvel", 160, 180, 640, 400},      {"Quorvel", 190, 210, 640, 400},
    {"Quorvel", 220, 240, 640, 400},      {"Quorvel", 250, 270, 640, 400},
    {"Zwischenablage", 120, 120, 560, 360}, {"Drucker", 140, 100, 720, 480},
    {"Konsole", 160, 140, 720, 480},      {"Einstellungen", 200, 160, 420, 300},
    {"Quorvel", 80, 80, 480, 320},
};

// The side windows' text views and rulers: fixed-pitch, literal text.
QPlainTextEdit* makeTextView(QWidget* parent) {
  auto* text = new QPlainTextEdit(parent);
  text->setReadOnly(true);
  text->setLineWrapMode(QPlainTextEdit::NoWrap);
  text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  return text;
}

QLabel* makeRuler(QWidget* parent) {
  auto* ruler = new QLabel(parent);
  ruler->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  ruler->setTextFormat(Qt::PlainText);
  ruler->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return ruler;
}

}  // namespace

int app_QtPrimaryScreenHeight() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().height() : 0;
}

// ---- QtView ----

QtView::QtView(uint8_t number, QWidget* parent) : QWidget(parent), number_(number) {
  setFocusPolicy(Qt::StrongFocus);
  // Every redraw covers the whole view, with the picture or the background.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void QtView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const uint64_t changes = t_PixelChanges(number_);  // before the picture: a change during it paints again
  if (pictured_ != changes) {
    pictured_.reset();
    if (!t_ViewImageInto(number_, picture_, t_PixelOrder::Native32)) {
      painter.fillRect(rect(), palette().color(QPalette::Window));
      return;
    }
    pictured_ = changes;
  }
  const QImage image(picture_.Pixels.data(), static_cast<int>(picture_.Width), static_cast<int>(picture_.Height),
                     static_cast<qsizetype>(picture_.Width * 4), QImage::Format_RGB32);
  // The picture keeps its shape; bars of the window's colour fill the rest.
  const QRect shown = app_QtPictureRect(size(), picture_.Width, picture_.Height).toRect();
  const QRegion bars = QRegion(rect()).subtracted(shown);
  for (const QRect& bar : bars) painter.fillRect(bar, palette().color(QPalette::Window));
  const bool wholeScale = shown.width() % image.width() == 0 && shown.height() % image.height() == 0 &&
                          shown.width() / image.width() == shown.height() / image.height();
  if (wholeScale) {
    painter.drawImage(shown, image);  // each pixel a square of whole pixels, sharp
    return;
  }
  if (shown.width() > image.width()) {
    // Enlarged: blended between neighbours as it is drawn, with no copy as
    // large as the view.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(shown, image);
    return;
  }
  // Shrunk: what falls into each pixel is averaged (sampling would drop whole
  // rows and columns of the glyphs); the copy is smaller than the picture.
  if (scaledFrom_ != pictured_ || scaled_.size() != shown.size()) {
    scaled_ = image.scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    scaledFrom_ = pictured_;
  }
  painter.drawImage(shown.topLeft(), scaled_);
}

void QtView::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (app_QtIsModifierKey(key)) {
    modifiers_ = app_QtModifierWord(event->modifiers()) | app_QtModifierKeyBit(key);
    viewFlagsChanged(modifiers_);
    return;
  }
  auto description = app_QtKeyDescription(key, event->text(), event->modifiers());
  if (!description) {
    event->ignore();
    return;
  }
  description->Time = u_AbsoluteMillis();
  viewKeyDown(number_, *description);
}

void QtView::keyReleaseEvent(QKeyEvent* event) {
  const int key = event->key();
  if (app_QtIsModifierKey(key)) {
    modifiers_ = app_QtModifierWord(event->modifiers()) & ~app_QtModifierKeyBit(key);
    viewFlagsChanged(modifiers_);
    return;
  }
  // A held key repeats as release and press pairs; only the last release counts.
  if (event->isAutoRepeat()) return;
  viewKeyUp();
}

void QtView::mousePressEvent(QMouseEvent* event) {
  const bool right = event->button() == Qt::RightButton;
  // Like the classic views, only the left and right buttons make events.
  if (!right && event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  setFocus(Qt::MouseFocusReason);
  t_MouseDescription mouse =
      app_QtMouseDescription(number_, event->position(), size(), event->buttons(), event->modifiers());
  mouse.Time = u_AbsoluteMillis();
  viewMouseDown(number_, mouse, right);
}

void QtView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) {
    event->ignore();
    return;
  }
  viewMouseUp();
}

// ---- QtWindow ----

QtWindow::QtWindow(int number, QtPlatform& platform) : QWidget(nullptr, Qt::Window), number_(number), platform_(platform) {
  const WindowLook& look = kLooks[number];
  setWindowTitle(QString::fromUtf8(look.title));
  setAcceptDrops(true);
  content_ = new QWidget(this);
  if (t_IsGraphicWindow(number)) {
    view_ = new QtView(static_cast<uint8_t>(number), content_);
    setFocusProxy(view_);
  } else if (t_HasTextView(number)) {
    textView_ = makeTextView(content_);
    setFocusProxy(textView_);
    // The pasteboard text sits 10 points inside its window; the printer and
    // console text 20 points, below a 19-point ruler.
    if (number == t_PasteboardWindow) {
      margins_ = {10, 10, 10, 10};
    } else {
      ruler_ = makeRuler(content_);
      margins_ = {20, 35, 20, 20};
      rulerInset_ = 4;
      rulerHeight_ = 19;
    }
  }
  setGeometry(look.x, look.y, look.width, look.height);
  layoutContents();
}

void QtWindow::attachMenuBar(QMenuBar* bar) {
  menuBar_ = bar;
  menuBar_->setParent(this);
  menuBar_->setHidden(!titled_);
  layoutContents();
}

int QtWindow::menuBarHeight() const {
  if (!menuBar_ || !titled_ || menuBar_->isNativeMenuBar()) return 0;
  return platform_.menuBarHeight();
}

PlatformRect QtWindow::frameRect() const {
  const QRect geometry = this->geometry();
  const int decoration = titled_ ? platform_.decorationHeight() : 0;
  // The frame's bottom is the client area's bottom; the decoration adds on top.
  return {static_cast<double>(geometry.x()),
          static_cast<double>(app_QtPrimaryScreenHeight() - geometry.y() - geometry.height()),
          static_cast<double>(geometry.width()), static_cast<double>(geometry.height() + decoration)};
}

void QtWindow::setFrameRect(PlatformRect frame) {
  const int decoration = titled_ ? platform_.decorationHeight() : 0;
  const int width = std::max(1, rounded(frame.Width));
  const int height = std::max(1, rounded(frame.Height) - decoration);
  const int bottom = app_QtPrimaryScreenHeight() - rounded(frame.Y);
  setGeometry(rounded(frame.X), bottom - height, width, height);
  layoutContents();
}

QtWindow::Margins QtWindow::marginsFor(PlatformRect frame) const {
  const int x = rounded(frame.X), y = rounded(frame.Y);
  const int w = rounded(frame.Width), h = rounded(frame.Height);
  return {x, contentHeight() - y - h, width() - x - w, y};
}

void QtWindow::setViewFrame(PlatformRect frame) {
  if (!view_) return;
  margins_ = marginsFor(frame);
  layoutContents();
}

void QtWindow::setSideLayout(PlatformRect scrollView, PlatformRect ruler) {
  if (!textView_) return;
  margins_ = marginsFor(scrollView);
  if (ruler_) {
    rulerInset_ = std::max(0, rounded((scrollView.Width - ruler.Width) / 2));
    rulerHeight_ = std::max(0, rounded(ruler.Height));
  }
  layoutContents();
}

void QtWindow::layoutContents() {
  const int menu = menuBarHeight();
  if (menuBar_ && menu > 0) menuBar_->setGeometry(0, 0, width(), menu);
  const int w = width(), h = contentHeight();
  content_->setGeometry(0, menu, w, h);
  const QRect inner(margins_.left, margins_.top, std::max(1, w - margins_.left - margins_.right),
                    std::max(1, h - margins_.top - margins_.bottom));
  if (view_) view_->setGeometry(inner);
  if (textView_) textView_->setGeometry(inner);
  if (ruler_)
    ruler_->setGeometry(inner.x() + rulerInset_, inner.y() - kRulerGap - rulerHeight_,
                        std::max(1, inner.width() - 2 * rulerInset_), rulerHeight_);
}

void QtWindow::setTitled(bool titled) {
  if (titled == titled_) return;
  titled_ = titled;
  const QRect keep = geometry();
  const bool shown = isVisible();
  // Changing the window flags hides the window; it comes back where it was.
  setWindowFlag(Qt::FramelessWindowHint, !titled);
  if (menuBar_) menuBar_->setHidden(!titled);
  setGeometry(keep);
  if (shown) show();
  layoutContents();
}

void QtWindow::setBackground(const QColor& color) {
  QPalette palette = content_->palette();
  palette.setColor(QPalette::Window, color);
  content_->setPalette(palette);
  content_->setAutoFillBackground(true);
}

void QtWindow::closeEvent(QCloseEvent* event) {
  if (platform_.quitting()) {
    event->accept();
    return;
  }
  // The close box only hides a window; the event layer does the hiding.
  event->ignore();
  if (platform_.hooks.closeBoxClicked) platform_.hooks.closeBoxClicked(number_);
}

void QtWindow::resizeEvent(QResizeEvent*) {
  layoutContents();
  if (platform_.hooks.windowResized) platform_.hooks.windowResized();
}

void QtWindow::showEvent(QShowEvent*) {
  if (view_) view_->setFocus(Qt::ActiveWindowFocusReason);
  if (textView_) textView_->setFocus(Qt::ActiveWindowFocusReason);
}

void QtWindow::dragEnterEvent(QDragEnterEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); }))
    event->acceptProposedAction();
}

void QtWindow::dropEvent(QDropEvent* event) {
  std::vector<std::string> paths;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
  if (paths.empty()) return;
  event->acceptProposedAction();
  if (platform_.hooks.filesDropped) platform_.hooks.filesDropped(paths);
}
