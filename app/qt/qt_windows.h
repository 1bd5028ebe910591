#pragma once
// The interface objects of the desktop program: one top-level window per
// window number, the graphic views inside windows 0-7 and the text views
// of the side windows.
#include <QImage>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "menus/menus.h"
#include "platform/platform.h"
#include "terminal/image.h"

class QLabel;
class QMenuBar;
class QPlainTextEdit;
class QtPlatform;

// What the windows report to the rest of the program; the platform sets
// them to the delegate's and the event layer's functions, tests to probes.
struct QtHooks {
  std::function<void(Int window)> closeBoxClicked;
  std::function<void()> windowResized;
  std::function<void(const std::vector<std::string>& paths)> filesDropped;
  std::function<void(const t_MenuItemDescription& item)> menuChosen;
};

// The view of graphic window n: shows the window's picture, scaled to the
// view, and passes keys and clicks to the event layer.
class QtView : public QWidget {
 public:
  QtView(uint8_t number, QWidget* parent);
  uint8_t number() const { return number_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  // Tab and Backtab are keys of the terminal, not focus moves.
  bool focusNextPrevChild(bool) override { return false; }

 private:
  uint8_t number_;
  Int modifiers_ = 0;  // the modifier word as the modifier keys left it
  t_Image picture_;    // kept between redraws: no allocation per frame
  // The window's t_PixelChanges when picture_ was made; an expose or a
  // resize with nothing changed draws picture_ again without making it.
  std::optional<uint64_t> pictured_;
  // The picture shrunk smoothly, kept while neither the picture nor the size
  // changes.
  QImage scaled_;
  std::optional<uint64_t> scaledFrom_;
};

// A window of the program. Its platform frame has y growing upwards and
// includes the title bar; the menu bar at its top counts as part of the
// title bar, so that the area below it is the content the core lays out.
class QtWindow : public QWidget {
 public:
  QtWindow(int number, QtPlatform& platform);

  int number() const { return number_; }
  QtView* view() const { return view_; }
  QPlainTextEdit* textView() const { return textView_; }
  QLabel* ruler() const { return ruler_; }
  QMenuBar* menuBar() const { return menuBar_; }
  QWidget* content() const { return content_; }
  void attachMenuBar(QMenuBar* bar);

  PlatformRect frameRect() const;
  void setFrameRect(PlatformRect frame);
  // The view's frame in the content area, from its bottom left. The view
  // keeps its distances to the edges when the window is resized, so a larger
  // window shows the picture larger.
  void setViewFrame(PlatformRect frame);
  // The text view's and the ruler's frames in the content area (y up); a
  // ruler frame's origin is not used: the ruler sits centred above the text.
  void setSideLayout(PlatformRect scrollView, PlatformRect ruler);
  void setTitled(bool titled);
  bool titled() const { return titled_; }
  void setBackground(const QColor& color);
  // The menu bar's share of the title bar: 0 when it is hidden or shown by the desktop.
  int menuBarHeight() const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  struct Margins {
    int left = 0, top = 0, right = 0, bottom = 0;
  };
  void layoutContents();
  int contentHeight() const { return height() - menuBarHeight(); }
  Margins marginsFor(PlatformRect frame) const;

  int number_;
  QtPlatform& platform_;
  bool titled_ = true;
  QMenuBar* menuBar_ = nullptr;
  QWidget* content_ = nullptr;
  QtView* view_ = nullptr;
  QPlainTextEdit* textView_ = nullptr;
  QLabel* ruler_ = nullptr;
  Margins margins_;         // of the view or the text view
  int rulerInset_ = 0;      // on each side, against the text view
  int rulerHeight_ = 0;
  static constexpr int kRulerGap = 4;  // between the ruler and the text view
};

// The height of the primary screen: platform coordinates have their origin
// at its bottom left.
int app_QtPrimaryScreenHeight();
